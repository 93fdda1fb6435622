// Target analysis: the failures in their order with what the decision
// carries after each, the sorting of a clean document into the six lists,
// what a document requires, and the facet preservation check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/codegen/capability/target_analysis.h"
#include "backend/codegen/capability/target_capability.h"

namespace qm {
namespace {

// Fields and facets are given by name alone, and FieldMask stays at its default, so a test that
// needs a mask sets it on the node afterwards.
UniversalASTNode Node(int64_t id, std::string kind, std::vector<std::string> facets = {},
                      std::vector<std::string> fields = {}) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(kind);
  n.SemanticFacets = std::move(facets);
  // A default value is enough, since what the tests expect back is field names; the key's presence
  // is what makes a field required.
  for (const std::string& f : fields) n.Fields[f] = json::Value();
  return n;
}

// Only the kind is set and the endpoints keep their defaults, so two calls with one kind give
// duplicates, which the sorting test uses.
UniversalASTRelation Relation(std::string kind) {
  UniversalASTRelation r;
  r.Kind = std::move(kind);
  return r;
}

TargetSpec Spec(std::string id) {
  TargetSpec spec;
  spec.ID = std::move(id);
  return spec;
}

// A facet of the shipped catalogue with the given preservation mode on the
// target that the capability matrix lets through ("direct" facet plane).
std::string FacetWithMode(const std::string& target, const std::string& mode) {
  // An empty result means that a matrix could not be built or that no facet fits both conditions.
  auto p = UniversalTargetPreservationMatrix();
  auto m = UniversalTargetCapabilityMatrix();
  if (!p.ok() || !m.ok()) return "";
  // Each matrix has its own column list, so the target is looked up in both. A target absent from
  // the first would give the index one past its last column, so callers pass shipped ids.
  const int64_t pc = std::find(p->Targets.begin(), p->Targets.end(), target) - p->Targets.begin();
  const int64_t mc = (*m)->Facets.targetOf(target);
  for (std::size_t r = 0; r < p->Capabilities.size(); ++r) {
    // The loop index is a row of the preservation matrix only; the facet plane's row is found
    // again by name.
    const int64_t row = (*m)->Facets.rowOf(p->Capabilities[r]);
    // Both tests are needed: a facet that the capability plane does not mark direct is refused as
    // one the target cannot execute, whatever its preservation mode.
    if (p->Status(static_cast<int64_t>(r), pc) == mode && (*m)->Facets.Status(row, mc) == "direct") {
      return p->Capabilities[r];
    }
  }
  return "";
}

TEST(TargetAnalysis, SortsACleanDocument) {
  const std::string direct = FacetWithMode("go", "DIRECT");
  const std::string runtime = FacetWithMode("go", "RUNTIME");
  ASSERT_FALSE(direct.empty());
  ASSERT_FALSE(runtime.empty());
  UniversalASTDocument d;
  // Scope and the direct facet both occur twice, and Scope comes before FunctionDecl, so the
  // expected lists prove removal of duplicates as well as sorting.
  d.Nodes = {Node(0, "Scope", {direct}, {"name", "source_span"}), Node(1, "FunctionDecl", {runtime, direct}),
             Node(2, "Scope")};
  d.Nodes[2].FieldMask = {"symbol"};  // a mask-only field is not required
  d.Relations = {Relation("scope.parent"), Relation("syntax.child"), Relation("scope.parent")};
  TargetAnalysis a = AnalyzeTarget(&d, Spec("go"));
  ASSERT_FALSE(a.Failure) << a.Failure.Text();
  EXPECT_EQ(a.Required.Structures, (std::vector<std::string>{"FunctionDecl", "Scope"}));
  EXPECT_EQ(a.Required.Relations, (std::vector<std::string>{"scope.parent", "syntax.child"}));
  EXPECT_EQ(a.Required.Fields, (std::vector<std::string>{"name", "source_span"}));
  EXPECT_EQ(a.Required.Facets, uniqueSorted({direct, runtime}));
  // One list takes names from all four planes: two structures, two relations, two fields and one
  // facet. The runtime facet is absent although its capability status is direct, because a facet
  // is sorted by its preservation mode.
  EXPECT_EQ(a.Decision.Direct,
            uniqueSorted({"FunctionDecl", "Scope", "scope.parent", "syntax.child", "name", "source_span", direct}));
  EXPECT_EQ(a.Decision.Runtime, (std::vector<std::string>{runtime}));
  EXPECT_TRUE(a.Decision.Rewrite.empty());
  EXPECT_TRUE(a.Decision.Helper.empty());
  EXPECT_TRUE(a.Decision.Emulate.empty());
  EXPECT_TRUE(a.Decision.Unsupported.empty());

  // A name that is no label of a plane cannot be classified: unsupported.
  UniversalASTDocument odd;
  odd.Nodes = {Node(0, "Foo")};
  TargetAnalysis b = AnalyzeTarget(&odd, Spec("python"));
  // An unknown structure is listed without failing the analysis, whereas an unknown facet makes it
  // fail, as the next test shows.
  ASSERT_FALSE(b.Failure) << b.Failure.Text();
  EXPECT_EQ(b.Decision.Unsupported, (std::vector<std::string>{"Foo"}));
}

TEST(TargetAnalysis, FailuresInOrder) {
  const std::string runtime = FacetWithMode("rust", "RUNTIME");
  UniversalASTDocument clean;
  clean.Nodes = {Node(0, "Scope")};
  UniversalASTDocument abi = clean;
  abi.Relations = {Relation("abi.calls")};
  UniversalASTDocument unknownFacet = clean;
  // The real facet between the two unknown ones must stay out of the message, which also lists the
  // unknown ones sorted rather than in document order.
  unknownFacet.Nodes[0].SemanticFacets = {"NOT_A_FACET", runtime, "ALSO_NOT"};
  struct Case {
    const UniversalASTDocument* doc;
    std::string target;
    std::string error;
    std::vector<std::string> unsupported;
  };
  // Each row has a single cause of failure. Afterwards the unsupported list is empty for a null
  // document, holds "uast.core" for an unknown target, and otherwise holds the error text itself
  // as its one entry.
  const std::vector<Case> cases = {
      {nullptr, "go", "missing universal AST", {}},
      {&clean, "fortran", "UNSUPPORTED_TARGET_SEMANTICS: fortran", {"uast.core"}},
      {&clean, "", "UNSUPPORTED_TARGET_SEMANTICS: ", {"uast.core"}},
      {&clean, "Go", "UNSUPPORTED_TARGET_SEMANTICS: Go", {"uast.core"}},  // ids compare exactly
      {&abi,
       "rust",
       "target \"rust\" cannot execute UAST relations [abi.calls]",
       {"target \"rust\" cannot execute UAST relations [abi.calls]"}},
      {&unknownFacet,
       "rust",
       "target \"rust\" has no preservation path for UAST facets [ALSO_NOT NOT_A_FACET]",
       {"target \"rust\" has no preservation path for UAST facets [ALSO_NOT NOT_A_FACET]"}},
  };
  for (const Case& c : cases) {
    TargetAnalysis a = AnalyzeTarget(c.doc, Spec(c.target));
    EXPECT_EQ(a.Failure.Text(), c.error) << c.target;
    EXPECT_EQ(a.Decision.Unsupported, c.unsupported) << c.target;
    // A failed analysis must not leave partly sorted lists that a caller could take for a result.
    EXPECT_TRUE(a.Required.Structures.empty() && a.Required.Facets.empty());
    EXPECT_TRUE(a.Decision.Direct.empty() && a.Decision.Runtime.empty());
  }
}

TEST(TargetAnalysis, PreservationCheck) {
  const std::string runtime = FacetWithMode("csharp", "RUNTIME");
  UniversalASTDocument d;
  // This check looks at facets alone, so the kind Foo does not matter; ZZ is given twice but
  // reported once.
  d.Nodes = {Node(0, "Scope", {runtime}), Node(1, "Foo", {"ZZ", "ZZ"})};
  struct Case {
    const UniversalASTDocument* doc;
    std::string target, error;
  };
  const UniversalASTDocument empty;
  // The target is checked even without a document: null passes for java but not for Fortran.
  // Spaces, case and the c# spelling are accepted here, unlike in the analysis, and the message
  // quotes the target as the caller wrote it.
  const std::vector<Case> cases = {
      {&empty, "c#", ""},
      {nullptr, "java", ""},
      {&d, " C# ", "target \" C# \" has no preservation path for UAST facets [ZZ]"},
      {&empty, "Fortran", "unknown target \"Fortran\""},
      {nullptr, "Fortran", "unknown target \"Fortran\""},
  };
  for (const Case& c : cases) EXPECT_EQ(validateUASTTargetPreservation(c.doc, c.target).Text(), c.error) << c.target;
  // Removing the node with ZZ leaves only the runtime facet. This has to follow the loop, because
  // the cases point at d itself.
  d.Nodes.pop_back();
  EXPECT_FALSE(validateUASTTargetPreservation(&d, "c#"));  // runtime is a preservation path
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Every mode against a hand-made matrix of five facets and two targets; the
// shipped matrix has no "ERROR" cell.
TEST(TargetAnalysis, PreservationCheckAgainstAMatrix) {
  UASTTargetPreservationMatrix m;
  m.Capabilities = {"D", "R", "H", "E", "X"};
  m.Targets = {"go", "csharp"};
  // All six parts need the same shape, five facets by two targets, before any cell is set.
  for (matrix::SparseMatrix* part : {&m.Direct, &m.Rewrite, &m.Helper, &m.Emulate, &m.Runtime, &m.Error}) {
    *part = matrix::NewSparseMatrix(5, 2);
  }
  const char* go_modes[] = {"DIRECT", "REWRITE", "HELPER", "EMULATE", "RUNTIME"};
  // Row r gets mode r on go, from D as DIRECT to X as RUNTIME, so each of the five modes must
  // count as a preservation path there.
  for (int64_t r = 0; r < 5; ++r) m.set(r, 0, go_modes[r]);
  m.set(0, 1, "DIRECT");
  m.set(1, 1, "ERROR");
  m.set(2, 1, "RUNTIME");
  // E on csharp carries no mark at all; X carries EMULATE and ERROR, and
  // the mode wins over the ERROR mark.
  m.set(4, 1, "EMULATE");
  m.set(4, 1, "ERROR");

  UniversalASTDocument all;
  all.Nodes = {Node(0, "Scope", {"X", "D"}), Node(1, "Foo", {"R", "H", "E", "R"})};
  UniversalASTDocument unknown = all;
  // Q has no row in the matrix, so it is refused even on go, where every listed facet passes.
  unknown.Nodes[1].SemanticFacets.push_back("Q");
  struct Case {
    const UniversalASTDocument* doc;
    std::string target, error;
  };
  // On csharp, D, H and X have a mode, R has only ERROR and E has nothing, which gives [E R]. R
  // occurs twice in the document but is named once, and adding Q sorts it between them.
  const std::vector<Case> cases = {
      {&all, "go", ""},
      {&all, "golang", "unknown target \"golang\""},
      {&all, "csharp", "target \"csharp\" has no preservation path for UAST facets [E R]"},
      {&all, "C#", "target \"C#\" has no preservation path for UAST facets [E R]"},
      {&unknown, "go", "target \"go\" has no preservation path for UAST facets [Q]"},
      {&unknown, "csharp", "target \"csharp\" has no preservation path for UAST facets [E Q R]"},
      {nullptr, "csharp", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(validateUASTTargetPreservationWith(m, c.doc, c.target).Text(), c.error) << c.target;
  }
}

}  // namespace
}  // namespace qm
