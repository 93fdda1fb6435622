// The semantic JSON entry points: shape choice, strict readers, exactly one
// document and the header checks of the document reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "backend/exec/audit.h"
#include "backend/frontend/lower_source.h"
#include "backend/projection/rsource.h"
#include "backend/uast/outside_document.h"
#include "backend/uast/semantic_json.h"
#include "backend/exec/function_flow.h"
#include "backend/uast/syntax_cycle.h"
#include "manytomany/startup.h"
#include "support/json.h"
#include "uast_builders.h"

namespace qm {
namespace {

std::string ErrorOf(std::string_view input) {
  auto r = ParseSemanticJSON(input);
  return r.ok() ? std::string("<ok>") : r.error().Text();
}

const char* kStandardHeader =
    R"({"schema_version":1,"schema":"zendro.semantic-program","evaluation":"%s","value_model":"tagged_dynamic_binary64",)"
    R"("index_base":1,"type_contract":{"schema_version":1,"numeric":"binary64","integer_width":"unknown","text":"utf8",)"
    R"("truth":"r_compatible","null":"explicit","collection":"dynamic_vector","pointer":"unknown","ownership":"unknown",)"
    R"("abi":"unknown"},"origin":{"source_language":"r","entry_point":"main","modules":null},"contracts":{}})";

std::string StandardDocument(const std::string& evaluation) {
  std::string s = kStandardHeader;
  s.replace(s.find("%s"), 2, evaluation);
  return s;
}

TEST(ParseSemanticJSON, RefusalsOfTheDocumentReader) {
  struct Case {
    std::string input;
    std::string error;
  };
  const Case cases[] = {
      {"{}", R"(unsupported semantic document schema "" version 0)"},
      {"{} {}", "semantic document JSON: expected exactly one document"},
      {R"({"schema_version":1} [])", "semantic document JSON: expected exactly one document"},
      {R"({"schema_version":1,"bogus":true})", R"(semantic document JSON: json: unknown field "bogus")"},
      {R"({"root":{"kind":"block","nope":1}})", "semantic document JSON: json: unknown field"},
      {R"({"schema_version":"1"})", "semantic document JSON: json: cannot unmarshal string"},
      {"", "semantic document JSON: "},
      {R"({"schema_version":2,"schema":"zendro.semantic-program"})",
       R"(unsupported semantic document schema "zendro.semantic-program" version 2)"},
      {StandardDocument("eager"), R"(unknown semantic evaluation contract "eager")"},
      {StandardDocument("lazy_demand").replace(StandardDocument("lazy_demand").find(R"("index_base":1)"), 14,
                                               R"("index_base":0)"),
       "unmodeled semantic value contract"},
      // A UAST document with an empty basis digest is read as a semantic document.
      {R"({"schema_version":1,"basis_sha256":"","nodes":null})", R"(semantic document JSON: json: unknown field "basis_sha256")"},
  };
  for (const Case& c : cases) {
    std::string got = ErrorOf(c.input);
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << "input: " << c.input << "\n got: " << got;
  }
}

TEST(ParseSemanticJSON, TrailingWhiteSpaceIsAccepted) {
  // The document is read (and fails later, on its schema) rather than being
  // refused as a second value.
  EXPECT_EQ(ErrorOf("{} \n\t "), R"(unsupported semantic document schema "" version 0)");
}

TEST(ParseSemanticJSON, StandardHeaderReachesTheUniversalASTStep) {
  // Every header check passes; the projection of the document then finds a
  // root without a kind.
  EXPECT_EQ(ErrorOf(StandardDocument("eager_left_to_right")),
            "crosswalk node 0: universal node 0 lacks semantic kind crosswalk");
}

TEST(ParseSemanticJSON, NonEmptyBasisDigestSelectsTheUniversalASTReader) {
  EXPECT_EQ(ErrorOf(R"({"basis_sha256":"abc","schema_version":1})"), "unsupported or modified universal AST basis");
  EXPECT_EQ(ErrorOf(R"({"basis_sha256":"abc","surprise":1})"), R"(universal AST JSON: json: unknown field "surprise")");
  // The probe reads the whole input as one value: two values go to the
  // document reader, which refuses the member before it looks further.
  EXPECT_EQ(ErrorOf(R"({"basis_sha256":"abc"} {})"), R"(semantic document JSON: json: unknown field "basis_sha256")");
  // A digest that is not a string is no probe hit.
  EXPECT_EQ(ErrorOf(R"({"basis_sha256":5})").rfind("semantic document JSON: json: unknown field", 0), 0u);
  // The probe is an ordinary record read: its key is matched without regard
  // to letter case, as the strict UAST reader then matches it too.
  EXPECT_EQ(ErrorOf(R"({"Basis_SHA256":"abc","schema_version":1})"), "unsupported or modified universal AST basis");
  EXPECT_EQ(ErrorOf(R"({"basis_sha256":"abc","BASIS_SHA256":""})").rfind("semantic document JSON: ", 0), 0u);
}

TEST(ParseUniversalASTJSON, StrictAndExactlyOne) {
  auto two = ParseUniversalASTJSON(R"({"schema_version":1} {"schema_version":1})");
  ASSERT_FALSE(two.ok());
  EXPECT_EQ(two.error().Text(), "universal AST JSON: expected exactly one document");
  auto nested = ParseUniversalASTJSON(R"({"nodes":[{"id":1,"fields":{"a":1},"x":2}]})");
  ASSERT_FALSE(nested.ok());
  EXPECT_EQ(nested.error().Text(), R"(universal AST JSON: json: unknown field "x")");
}

// A document from outside names only semantic kinds the system knows, gives
// no relation twice and holds a bounded number of relations.
TEST(ParseUniversalASTJSON, OutsideDocumentsKnownKindsDistinctAndBoundedRelations) {
  using namespace testuast;
  auto document = [](const std::string& callKind, bool repeat) {
    UniversalASTDocument doc = NewDoc("python");
    doc.Evaluation = "eager_left_to_right";
    doc.Projection = "frontend_facts.v1";
    doc.Nodes.push_back(Node(0, "Scope", {{"kind", Text("block")}}));
    doc.Nodes.push_back(Node(1, "CallExpr", {{"kind", Text(callKind)}}));
    doc.Nodes.push_back(Node(2, "SymbolRef", {{"kind", Text("identifier")}, {"name", Text("print")}}));
    doc.Nodes.push_back(
        Node(3, "LiteralExpr", {{"kind", Text("literal")}, {"operation", J(R"({"literal_kind":"number","text":"1.0"})")}}));
    doc.Relations.push_back(Child(0, 1, "statement", 0));
    doc.Relations.push_back(Child(1, 2, "callee", 0));
    doc.Relations.push_back(Child(1, 3, "argument", 0));
    if (repeat) {
      for (int i = 0; i < 3; ++i) doc.Relations.push_back(Rel("control.next", 2, "node", "3"));
    }
    auto text = json::Marshal(doc);
    EXPECT_TRUE(text.ok());
    return text.ok() ? *text : std::string();
  };
  auto plain = ParseUniversalASTJSON(document("call", false));
  ASSERT_TRUE(plain.ok()) << plain.error().Text();
  struct Case {
    std::string kind;
    bool repeat;
    std::string error;
  } cases[] = {
      {"bogus_kind", false, R"(node 1 semantic kind "bogus_kind" is no kind of the universal AST basis)"},
      // The lower-case form of a structural kind of the basis is a kind.
      {"callexpr", false, ""},
      {"call", true, R"(relation 4 repeats relation 3 ("control.next" from node 2 to node "3"))"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseUniversalASTJSON(document(c.kind, c.repeat));
    EXPECT_EQ(parsed.ok() ? std::string() : parsed.error().Text(), c.error) << c.kind;
  }
  // The same relation with other attributes is another relation.
  UniversalASTDocument doc = NewDoc("python");
  doc.Nodes.push_back(Node(0, "Scope", {{"kind", Text("block")}}));
  doc.Relations.push_back(Rel("control.next", 0, "node", "1", {{"ordinal", Int(0)}}));
  doc.Relations.push_back(Rel("control.next", 0, "node", "1", {{"ordinal", Int(1)}}));
  EXPECT_FALSE(checkOutsideUniversalAST(doc));
  EXPECT_EQ(checkOutsideUniversalAST(doc, 1).Text(), "universal AST holds 2 relations, more than 1");
}

TEST(UniversalSyntaxCycles, ADeepChainIsWalkedWithoutRecursion) {
  // 300,000 levels: a recursive walk would exhaust the stack long before.
  constexpr int64_t kDepth = 300000;
  UniversalASTDocument doc;
  doc.Nodes.reserve(kDepth);
  for (int64_t i = 0; i < kDepth; ++i) {
    UniversalASTNode node;
    node.ID = i;
    doc.Nodes.push_back(std::move(node));
    if (i > 0) doc.Relations.push_back(testuast::Child(i - 1, i, "statement", 0));
  }
  // Relations to no node of the document, or to another domain, are left to
  // the document check.
  doc.Relations.push_back(testuast::Child(kDepth - 1, kDepth + 5, "statement", 1));
  doc.Relations.push_back(testuast::Rel("syntax.child", kDepth - 1, "scope", "0"));
  doc.Relations.push_back(testuast::Rel("control.next", kDepth - 1, "node", "0"));
  EXPECT_FALSE(checkUniversalSyntaxAcyclic(doc));
  doc.Relations.push_back(testuast::Child(kDepth - 1, kDepth / 2, "statement", 2));
  EXPECT_EQ(checkUniversalSyntaxAcyclic(doc).Text(), "universal syntax cycle at node 150000");
}

TEST(MarshalSemanticJSON, AnswersWithoutAProgramOrAUniversalAST) {
  auto none = MarshalSemanticJSON(nullptr);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().Text(), "missing semantic program");

  SemanticProgram bare;
  auto no_body = MarshalSemanticJSON(&bare);
  ASSERT_FALSE(no_body.ok());
  EXPECT_EQ(no_body.error().Text(), "missing semantic program body");

  auto uast = MarshalUniversalASTJSON(&bare);
  ASSERT_FALSE(uast.ok());
  EXPECT_EQ(uast.error().Text(), "semantic program has no universal AST");

  bare.UniversalAST = std::make_shared<UniversalASTDocument>();
  auto unchecked = MarshalSemanticJSON(&bare);
  ASSERT_FALSE(unchecked.ok());
  EXPECT_EQ(unchecked.error().Text(), "unsupported or modified universal AST basis");
}

// The canonical JSON of a document follows every change of it, and a
// document written again after a change back gives its first text again.
TEST(MarshalUniversalASTJSON, CanonicalTextFollowsTheDocument) {
  RunBackendStartup();
  auto program = LowerSource("r", "", "x <- 2\nprint(x * 3)\n");
  ASSERT_TRUE(program.ok()) << program.error().Text();
  SemanticProgram* p = program->get();
  UniversalASTDocument& doc = *p->UniversalAST;
  auto fresh = [&]() {
    auto text = json::Marshal(doc);
    EXPECT_TRUE(text.ok());
    auto canonical = json::CanonicalJSONBytes(text.ok() ? *text : "");
    EXPECT_TRUE(canonical.ok());
    return canonical.ok() ? *canonical : "";
  };
  auto first = MarshalUniversalASTJSON(p);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  EXPECT_EQ(*first, fresh());
  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"node attribute", [&] { doc.Nodes.back().Attributes["note"] = json::Value::String("changed"); }},
      {"same attribute, another value", [&] { doc.Nodes.back().Attributes["note"] = json::Value::String("again"); }},
      {"metadata", [&] { doc.Metadata["note"] = "changed"; }},
  };
  std::vector<std::string> seen = {*first};
  for (const Change& change : changes) {
    change.apply();
    auto text = MarshalUniversalASTJSON(p);
    ASSERT_TRUE(text.ok()) << change.what << ": " << text.error().Text();
    EXPECT_EQ(*text, fresh()) << change.what;
    for (const std::string& before : seen) EXPECT_NE(*text, before) << change.what;
    seen.push_back(*text);
  }
  doc.Metadata.erase("note");
  doc.Nodes.back().Attributes.erase("note");
  auto back = MarshalUniversalASTJSON(p);
  ASSERT_TRUE(back.ok()) << back.error().Text();
  EXPECT_EQ(*back, *first);
}

// The UAST JSON is written canonically in one pass; on the document of every
// golden program it is exactly the canonical bytes of the plain text.
TEST(MarshalUniversalASTJSON, GoldenDocumentsEqualTheCanonicalBytesOfTheirPlainText) {
  RunBackendStartup();
  namespace fs = std::filesystem;
  const std::map<std::string, std::string> languages = {
      {".r", "r"},      {".R", "r"},       {".py", "python"}, {".c", "c"},       {".go", "go"},
      {".java", "java"}, {".cpp", "cpp"},  {".cs", "csharp"}, {".rs", "rust"},   {".kt", "kotlin"},
      {".swift", "swift"}, {".jl", "julia"}, {".nim", "nim"}, {".zig", "zig"}};
  std::vector<fs::path> files;
  for (const char* folder : {"tests/golden", "tests/matrixir/golden"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(QM_SOURCE_DIR) / folder)) {
      if (entry.is_regular_file() && languages.count(entry.path().extension().string())) files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  size_t compared = 0;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::stringstream code;
    code << std::ifstream(file).rdbuf();
    auto program = LowerSource(languages.at(file.extension().string()), "", code.str());
    if (!program.ok() || !(*program)->UniversalAST) continue;
    auto direct = MarshalUniversalASTJSON(program->get());
    if (!direct.ok()) continue;
    auto plain = json::Marshal(*(*program)->UniversalAST);
    ASSERT_TRUE(plain.ok());
    auto canonical = json::CanonicalJSONBytes(*plain);
    ASSERT_TRUE(canonical.ok());
    EXPECT_EQ(*direct, *canonical);
    ++compared;
  }
  EXPECT_GE(compared, 50u);
}

TEST(CanonicalUASTConsumers, WrapOrPassOnTheCanonicalUASTError) {
  SemanticProgram bare;
  auto audit = AuditSemanticFactProvenance(&bare);
  ASSERT_FALSE(audit.ok());
  EXPECT_EQ(audit.error().Text(), "audit canonical UAST: semantic program has no canonical UniversalASTDocument");
  auto demand = AuditBackendFactDemandTrace(nullptr);
  ASSERT_FALSE(demand.ok());
  EXPECT_EQ(demand.error().Text(), "audit canonical UAST: missing semantic program");
  auto flows = AnalyzeSemanticFunctionFlows(&bare);
  ASSERT_FALSE(flows.ok());
  EXPECT_EQ(flows.error().Text(), "semantic program has no canonical UniversalASTDocument");
  auto r = RSource(&bare, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "semantic program has no canonical UniversalASTDocument");
}

}  // namespace
}  // namespace qm
