// The primitive closure: what is copied and what is stamped in place, the
// closure and resolution metadata, the applied list, and the errors that
// stop it.
#include "backend/projection/primitive_closure.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../lowering/rewrite_fixtures.h"
#include "../../testing/crossprobe_run.h"
#include "backend/exec/canonical.h"
#include "backend/frontend/lower_source.h"
#include "backend/lowering/lowering_clone.h"
#include "support/format.h"
#include "support/json.h"
#include "backend/projection/emit.h"

namespace qm {
namespace {

using namespace rewritefix;
// The variable exists for its initialiser: it registers the environment while the program loads,
// before the tests are run. GoogleTest then owns the object and deletes it, so nothing here may do
// so.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ExecutionCheck);

// x <- 2; print(x).
SemanticDocument OnePrint() { return Prints({{"x", "2"}}); }

// Collects the closure's stamp. rfind with position 0 matches at the start of the key only, and
// the prefix has no final dot, so the bare "primitive.closure" is found as well as its ".count"
// and ".target".
std::map<std::string, std::string> ClosureKeys(const UniversalASTDocument& u) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : u.Metadata) {
    if (key.rfind("primitive.closure", 0) == 0) out.emplace(key, value);
  }
  return out;
}

// One key per operation id, such as "primitive.resolution.ADD". The final dot keeps the stamp of
// ClosureKeys out, so the two helpers split the metadata without overlap.
std::map<std::string, std::string> Resolutions(const UniversalASTDocument& u) {
  std::map<std::string, std::string> out;
  for (const auto& [key, value] : u.Metadata) {
    if (key.rfind("primitive.resolution.", 0) == 0) out.emplace(key, value);
  }
  return out;
}

// Even without a rewrite the result carries a full stamp: the count is the text "0", and the
// target is the canonical "cpp" for the "C++" that was passed.
TEST(PrimitiveClosure, NothingToRewriteIsStampedOnACopy) {
  UniversalASTDocument u = WithDerived(OnePrint(), "double", {});
  // Taken before the call and compared after it: an equal digest shows that the stamp went on a
  // copy and the caller's document stayed as it was.
  const std::string before = loweringDigest(&u);
  PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, "C++");
  ASSERT_FALSE(closed.Err) << closed.Err.Text();
  ASSERT_TRUE(closed.Document.has_value());
  EXPECT_TRUE(closed.Applied.empty());
  EXPECT_EQ(ClosureKeys(*closed.Document), (std::map<std::string, std::string>{{"primitive.closure", "generated"},
                                                                              {"primitive.closure.count", "0"},
                                                                              {"primitive.closure.target", "cpp"}}));
  EXPECT_EQ(loweringDigest(&u), before);
  EXPECT_EQ(closed.Document->Nodes.size(), u.Nodes.size());
}

// Merged graphs are the exception to copying: with nothing to rewrite, the stamp goes on the
// caller's own document. A caller that passes such a document must expect its metadata to change.
TEST(PrimitiveClosure, LinkedGraphs) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> metadata;
    bool withDouble;
    bool inPlace;
  };
  // The frontend name counts together with the source "uast-graph"; with the source "r" the
  // document is copied. The last case has the merge mark and a DOUBLE call, and the rewrite brings
  // the copy back.
  const std::vector<Case> cases = {
      {"disjoint namespace merge without a derived call", {{"graph_merge", "uast-disjoint-namespace-v1"}}, false, true},
      {"graph merge frontend without a derived call",
       {{"frontend", "semantic-uast-graph-merge-v1"}, {"source", "uast-graph"}},
       false,
       true},
      {"graph merge frontend of another source", {{"frontend", "semantic-uast-graph-merge-v1"}, {"source", "r"}}, false,
       false},
      {"disjoint namespace merge with a DOUBLE call", {{"graph_merge", "uast-disjoint-namespace-v1"}}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The numbers are statement positions. In `x <- 2; print(x)` position 1 is the print, so {1}
    // wraps its argument in a DOUBLE call and the empty list leaves the program without one.
    UniversalASTDocument u = WithDerived(OnePrint(), "double", c.withDouble ? std::vector<std::size_t>{1} : std::vector<std::size_t>{});
    for (const auto& [key, value] : c.metadata) u.Metadata[key] = value;
    const std::string before = loweringDigest(&u);
    PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, "go");
    ASSERT_FALSE(closed.Err) << closed.Err.Text();
    ASSERT_TRUE(closed.Document.has_value());
    EXPECT_EQ(closed.Applied.size(), c.withDouble ? 1u : 0u);
    EXPECT_EQ(ClosureKeys(*closed.Document).at("primitive.closure.count"), c.withDouble ? "1" : "0");
    // In place means that the caller's document and the returned one are equal in stamp and
    // digest. Otherwise the caller's document must have no closure key and its old digest.
    if (c.inPlace) {
      EXPECT_EQ(ClosureKeys(u), ClosureKeys(*closed.Document));
      EXPECT_EQ(loweringDigest(&u), loweringDigest(&*closed.Document));
    } else {
      EXPECT_TRUE(ClosureKeys(u).empty());
      EXPECT_EQ(loweringDigest(&u), before);
    }
  }
}

TEST(PrimitiveClosure, RewritesAreAppliedAndStamped) {
  // Statements 0 and 1 are the assignments, 2 and 3 the prints, so both printed values become
  // DOUBLE calls.
  UniversalASTDocument u = WithDerived(Prints({{"x", "2"}, {"y", "3"}}), "double", {2, 3});
  PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, "python");
  ASSERT_FALSE(closed.Err) << closed.Err.Text();
  // One entry per rewrite, repeats included, so the length of the list agrees with the count in
  // the stamp.
  EXPECT_EQ(closed.Applied, (std::vector<std::string>{"recipe.double", "recipe.double"}));
  const UniversalASTDocument& d = *closed.Document;
  EXPECT_EQ(ClosureKeys(d).at("primitive.closure.count"), "2");
  EXPECT_EQ(ClosureKeys(d).at("primitive.closure.target"), "python");
  EXPECT_EQ(d.Metadata.at("lowering.recipe"), "recipe.double");
  EXPECT_EQ(d.Metadata.at("lowering.proof"), "EXACT");
  // The recipe turns each DOUBLE into an addition, so the closed document uses ADD although the
  // source had none, and the resolution is recorded for the rewritten form.
  EXPECT_EQ(d.Metadata.at("primitive.resolution.ADD"), "EXISTING_28_MAP");
  EXPECT_TRUE(nativeRecipeMatches(d, RecipeOf("DOUBLE")).empty());
  // The source has no binary node, so the two found here are the sums x + x and y + y that
  // replaced the calls.
  EXPECT_EQ(OfKind(d, "binary").size(), 2u);
}

// Each case edits the operation record of one identifier and looks at the resolution keys this
// adds. The closure takes the id from the semantics, or from the operator when the semantics name
// none, trims it and puts it in upper case: " eq " ends as primitive.resolution.EQ. A blank id
// adds no key.
TEST(PrimitiveClosure, ResolutionOfEveryOperationId) {
  UniversalASTDocument u = WithDerived(OnePrint(), "double", {});
  const std::vector<int64_t> ids = OfKind(u, "identifier");
  ASSERT_GE(ids.size(), 1u);
  // The operation record of the first identifier is replaced, case by case.
  struct Case {
    std::string operation;
    std::map<std::string, std::string> want;
  };
  const std::vector<Case> cases = {
      {R"({"semantics":{"operation":"add"}})", {{"primitive.resolution.ADD", "EXISTING_28_MAP"}}},
      {R"({"semantics":{"operation":"mod"}})", {{"primitive.resolution.MOD", "EXISTING_28_MAP"}}},
      // An operation id by its operator only: no RMS call, a recipe's id.
      {R"({"semantics":{},"operator":"rms"})", {{"primitive.resolution.RMS", "GENERATED_RECIPE"}}},
      {R"({"semantics":{"operation":"concat"}})", {}},
      {R"({"semantics":{},"operator":" eq "})", {{"primitive.resolution.EQ", "EXISTING_28_MAP"}}},
      {R"({"semantics":{"operation":" "},"operator":""})", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.operation);
    // A new copy for every case, so an operation set by one case cannot leave a key for the next.
    UniversalASTDocument edited = u;
    for (auto& node : edited.Nodes) {
      if (node.ID == ids[0]) node.Fields["operation"] = json::Parse(c.operation).value();
    }
    PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&edited, "go");
    ASSERT_FALSE(closed.Err) << closed.Err.Text();
    std::map<std::string, std::string> got = Resolutions(*closed.Document);
    // operator[] gives an empty string for a missing key, so a lost resolution fails as a plain
    // difference. Further keys are allowed, because the rest of the program has operations of its
    // own.
    for (const auto& [key, value] : c.want) EXPECT_EQ(got[key], value) << key;
    if (c.want.empty()) {
      // Without a wanted key, the edit must add nothing: the resolutions have to equal those of
      // the unedited document.
      EXPECT_EQ(got, Resolutions(*ApplyPrimitiveClosure(&u, "go").Document));
    }
  }
}

// Lowered emission with the system's services: the closure's copy goes to
// the lowered projection, whose rules end with the applied recipes.
TEST(PrimitiveClosure, LoweredEmission) {
  SemanticDocument doubled = Prints({{"x", "21"}});
  // Statement 1 is the print. Its argument x is wrapped where it stands, so the program prints
  // DOUBLE of x, which the recipe writes as (x + x).
  PrintedOf(doubled, 1) = UnaryDerived("double", PrintedOf(doubled, 1));
  struct Case {
    std::string name;
    UniversalASTDocument document;
    std::string target;
    std::string text;  // or the error
    std::vector<std::string> rules;
  };
  // The rewritten cases end with their recipe in the rules. The two error cases show that a
  // closure without error is not yet a projection: `all` becomes reduce_and and `rms` stays a
  // call, and the target then has no native contract for either.
  const std::vector<Case> cases = {
      {"DOUBLE, python", Project(doubled), "python", "\nx = 21\nprint((x + x))\n", {"recipe.double"}},
      {"DOUBLE, go", Project(doubled), "go",
       "package main\n\nimport (\n    \"fmt\"\n)\n\n\nfunc main() {\n    x := 21.0\n    fmt.Println((x + x));\n}\n",
       {"recipe.double"}},
      {"AVERAGE2, python", WithDerived(Prints({{"x", "21"}, {"y", "3"}}), "average2", {2}, 2), "python",
       "\nx = 21\ny = 3\nprint(((y + x) / 2))\nprint(y)\n", {"recipe.average2"}},
      {"MEAN of a frontend document, python", FrontendWithDerived("xs <- c(1, 2)\nprint(mean(xs))\n", "mean", "mean"),
       "python",
       // The R digits helper comes first: an R program prints its mean.
       // R's mean of no values is NaN: the count may be zero, so the
       // quotient goes through the helper that gives NaN there.
       "def uast_quotient(a, b):\n    if b == 0:\n        import math\n        if a != a or a == 0:\n            return math.nan\n        return math.copysign(math.inf, a) * math.copysign(1.0, b)\n    return a / b\n\n"
       "def uast_r_digits(x):\n    if x != x:\n        return \"NaN\"\n    if x in (float(\"inf\"), float(\"-inf\")):\n        return \"Inf\" if x > 0 else \"-Inf\"\n    if x == 0:\n        return \"0\"\n    sci = \"%.6e\" % abs(x)\n    nsig = len(sci[:8].replace(\".\", \"\").rstrip(\"0\"))\n    e = int(sci[9:])\n    rgt = max(0, nsig - e - 1)\n    fixed = (e + 1 if e >= 0 else 1) + (rgt + 1 if rgt > 0 else 0)\n    width = (nsig + 1 if nsig > 1 else 1) + (5 if abs(e) >= 100 else 4)\n    return \"%.*f\" % (rgt, x) if fixed <= width else \"%.*e\" % (nsig - 1, x)\n\nxs = [1, 2]\nprint(uast_r_digits(uast_quotient(sum(xs), len(xs))))\n",
       {"recipe.mean"}},
      {"ALL: no target knows reduce_and",
       FrontendWithDerived("xs <- c(TRUE, FALSE)\nprint(all(xs))\n", "all", "all"), "python",
       "error: DIRECT_NATIVE_UNAVAILABLE: call \"reduce_and\" has no native contract for target \"python\" "
       "(arguments: xs)",
       {}},
      {"RMS: no target knows rms", FrontendWithDerived("xs <- c(1, 2)\nprint(rms(xs))\n", "rms", "rms"), "go",
       "error: DIRECT_NATIVE_UNAVAILABLE: call \"rms\" has no native contract for target \"go\" (arguments: xs)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The program gets a document of its own, copied from the table, so emission cannot change the
    // case.
    auto program = programAroundUniversalAST(std::make_shared<UniversalASTDocument>(c.document));
    LoweringTrace trace;
    auto text = EmitSemanticLoweredDirect(c.target, program.get(), trace);
    EXPECT_EQ(text.ok() ? *text : "error: " + text.error().Text(), c.text);
    EXPECT_EQ(trace.Success, text.ok());
    if (text.ok()) {
      // Must hold before the next line: with fewer rules than expected, end() minus the size would
      // point before the first element.
      ASSERT_GE(trace.Rules.size(), c.rules.size());
      // Only the tail is compared, since rules of the projector may stand before the recipes.
      EXPECT_EQ(std::vector<std::string>(trace.Rules.end() - static_cast<std::ptrdiff_t>(c.rules.size()), trace.Rules.end()),
                c.rules);
    }
  }
}

// Each relation in its JSON form, in stored order.
std::vector<std::string> RelationForms(const UniversalASTDocument& u) {
  // The JSON form makes a relation comparable as a whole, and the stored order is kept, so
  // comparing two lists also notices a relation that has moved.
  std::vector<std::string> out;
  for (const UniversalASTRelation& r : u.Relations) {
    auto form = json::Marshal(r);
    EXPECT_TRUE(form.ok());
    out.push_back(form.ok() ? *form : "");
  }
  return out;
}

// The relation forms held more than once.
std::vector<std::string> Repeated(const std::vector<std::string>& forms) {
  // insert reports false for a form already seen. A form held three times is therefore listed
  // twice, and an empty result means that all forms differ.
  std::set<std::string> seen;
  std::vector<std::string> twice;
  for (const std::string& form : forms) {
    if (!seen.insert(form).second) twice.push_back(form);
  }
  return twice;
}

// The closure works on a copy that the fixed point canonicalises again: the
// structural and semantic closures must find their relations in the copy
// and add none a second time, for the frontends' documents as the ladder
// prepares them and for a document a rewrite has just closed.
TEST(PrimitiveClosure, CanonicalisingTheCopyAddsNoRelationTwice) {
  struct Case {
    std::string name;
    std::function<UniversalASTDocument()> document;
    std::size_t rewrites;
  };
  auto source = [](std::string language, std::string file) {
    // Captures by value, because the returned function runs in the loop below, long after the
    // parameters of the outer one are gone. The file is read there too, under the trace of its
    // case.
    return [language, file]() -> UniversalASTDocument {
      const std::string code = testutil::ReadFile(std::filesystem::path(QM_SOURCE_DIR) / file);
      EXPECT_FALSE(code.empty()) << file;
      auto program = LowerSource(language, "", code);
      EXPECT_TRUE(program.ok()) << program.error().Text();
      // A function that returns a value cannot use ASSERT, so a failure gives an empty document,
      // which the check for nodes at the start of the loop turns into a stop.
      if (!program.ok()) return {};
      // What the ladder hands every rung: the canonical document.
      auto canonical = canonicalUniversalAST(program->get());
      EXPECT_TRUE(canonical.ok()) << canonical.error().Text();
      return canonical.ok() ? **canonical : UniversalASTDocument{};
    };
  };
  const std::vector<Case> cases = {
      {"R loops and calls", source("r", "tests/golden/translation/function_params/input.r"), 0},
      {"Python conditionals", source("python", "tests/golden/translation/if_chain/input.py"), 0},
      {"C counting loop", source("c", "tests/golden/translation/counting_for/input.c"), 0},
      {"Go range loops", source("go", "tests/golden/translation/range_loops/input.go"), 0},
      {"statement document with two DOUBLE calls",
       [] { return WithDerived(Prints({{"x", "2"}, {"y", "3"}}), "double", {2, 3}); }, 2},
      {"frontend document with a MEAN call",
       [] { return FrontendWithDerived("xs <- c(1, 2)\nprint(mean(xs))\n", "mean", "mean"); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UniversalASTDocument u = c.document();
    ASSERT_FALSE(u.Nodes.empty());
    ASSERT_FALSE(validateUniversalASTDocument(&u)) << validateUniversalASTDocument(&u).Text();
    const std::vector<std::string> before = RelationForms(u);
    // The starting point has to be free of repeats; otherwise a repeat found later could not be
    // laid to the closure.
    EXPECT_EQ(Repeated(before), std::vector<std::string>{});

    // The copy, canonicalised the way each pass of the fixed point does.
    auto copy = cloneUniversalASTForLowering(&u);
    ASSERT_TRUE(copy.ok()) << copy.error().Text();
    auto program = programAroundUniversalAST(std::make_shared<UniversalASTDocument>(std::move(copy).value()));
    auto canonical = canonicalUniversalAST(program.get());
    ASSERT_TRUE(canonical.ok()) << canonical.error().Text();
    // Equality of the whole lists asks for more than no repeats: canonicalising the copy may not
    // drop, add or reorder a relation either.
    EXPECT_EQ(RelationForms(**canonical), before);

    // The closed document, and that document canonicalised once more.
    PrimitiveClosureOutcome closed = ApplyPrimitiveClosure(&u, "python");
    ASSERT_FALSE(closed.Err) << closed.Err.Text();
    ASSERT_EQ(closed.Applied.size(), c.rewrites);
    const std::vector<std::string> after = RelationForms(*closed.Document);
    EXPECT_EQ(Repeated(after), std::vector<std::string>{});
    // Without a rewrite the closure must keep the relations exactly. A rewrite changes nodes and
    // so their relations, and for those cases the checks are the one for repeats and the second
    // canonicalisation below.
    if (c.rewrites == 0) {
      EXPECT_EQ(after, before);
    }
    // Works on a copy of the closed document. Its relations must come back unchanged, which means
    // that the closure returns a document already in canonical form.
    auto again = programAroundUniversalAST(std::make_shared<UniversalASTDocument>(*closed.Document));
    auto recanonical = canonicalUniversalAST(again.get());
    ASSERT_TRUE(recanonical.ok()) << recanonical.error().Text();
    EXPECT_EQ(RelationForms(**recanonical), after);
  }
}

// A program from the C frontend with truncating remainders over calls: the
// direct rung writes them for r through a helper that reads each operand
// once; the lowered rung, asked for the same program, hands the lowered
// projection a copy stamped by the closure, with nothing rewritten, and
// leaves the program's own document as it was.
TEST(PrimitiveClosure, LoweredRungProjectsAStampedCopy) {
  const std::string code =
      testutil::ReadFile(std::filesystem::path(QM_SOURCE_DIR) / "tests/golden/lowered_rung/remainder.c");
  ASSERT_FALSE(code.empty());
  auto program = LowerSource("c", "", code);
  ASSERT_TRUE(program.ok()) << program.error().Text();
  auto direct = EmitSemanticDirect("r", program->get());
  ASSERT_TRUE(direct.ok()) << direct.error().Text();
  // The formula for C's remainder, which takes the sign of the dividend, while R's %% takes that
  // of the divisor. For -7 and 3, trunc(a / b) * b is -6 and the remainder -1, where %% would give
  // 2.
  EXPECT_NE(direct->find("trunc(a / b) * b"), std::string::npos) << *direct;

  ProjectionServices services = DefaultProjectionServices();
  std::vector<std::map<std::string, std::string>> analysed;
  // Wraps the system's Analyze to record the stamp of each document it is given. The capture
  // copies the old function before the slot is overwritten; reading the slot inside the body would
  // make the wrapper call itself.
  services.Analyze = [&, analyze = services.Analyze](UniversalASTDocument& u, const TargetSpec& spec) {
    analysed.push_back(ClosureKeys(u));
    return analyze(u, spec);
  };
  LoweringTrace trace;
  auto lowered = EmitSemanticLoweredDirect("r", program->get(), trace, services);
  ASSERT_TRUE(lowered.ok()) << lowered.error().Text();
  EXPECT_TRUE(trace.Success);
  ASSERT_FALSE(analysed.empty());
  // The first document analysed already has the stamp, so the closure ran before the projection,
  // and its count of "0" says that it rewrote nothing.
  EXPECT_EQ(analysed.front(), (std::map<std::string, std::string>{{"primitive.closure", "generated"},
                                                                  {"primitive.closure.count", "0"},
                                                                  {"primitive.closure.target", "r"}}));
  // Applied recipes would be listed under names that start with "recipe.", so none may appear when
  // nothing was rewritten.
  for (const std::string& rule : trace.Rules) EXPECT_EQ(rule.rfind("recipe.", 0), std::string::npos) << rule;
  EXPECT_TRUE(ClosureKeys(*(*program)->UniversalAST).empty());
}

// A failed closure reports through Err and leaves Document empty, so a caller must look at Err
// before it reads the document.
TEST(PrimitiveClosure, Errors) {
  PrimitiveClosureOutcome none = ApplyPrimitiveClosure(nullptr, "go");
  EXPECT_EQ(none.Err.Text(), "missing universal AST");
  EXPECT_FALSE(none.Document.has_value());

  UniversalASTDocument broken = WithDerived(OnePrint(), "double", {1});
  // Repeats an existing relation and changes its kind alone, so the unknown kind is what the
  // closure has to name.
  broken.Relations.push_back(broken.Relations.front());
  broken.Relations.back().Kind = "made.up";
  PrimitiveClosureOutcome invalid = ApplyPrimitiveClosure(&broken, "go");
  EXPECT_EQ(invalid.Err.Text(), "unknown concrete relation \"made.up\"");
  EXPECT_FALSE(invalid.Document.has_value());

  // A DOUBLE call over a call: the fixed point's error, and no document.
  SemanticDocument document = DocumentOf(treebuild::Block(
      treebuild::Do(treebuild::Call(treebuild::Id("print"), false, treebuild::Call(treebuild::Id("sqrt"), false, treebuild::Num("4"))))));
  // Makes the program print DOUBLE of sqrt(4). The recipe would write its operand twice and so
  // call sqrt twice, which is why a call is refused as operand where the plain x of the other
  // tests is accepted.
  PrintedOf(document, 0) = Derived("double", {PrintedOf(document, 0)});
  UniversalASTDocument impure = Project(document);
  // The id of the DOUBLE call is read before the closure runs, because the expected message names
  // that node.
  const int64_t call = nativeRecipeMatches(impure, RecipeOf("DOUBLE")).at(0);
  PrimitiveClosureOutcome refused = ApplyPrimitiveClosure(&impure, "go");
  EXPECT_FALSE(refused.Document.has_value());
  // Compares the start of the message; the number of the operand's node that follows is left open.
  EXPECT_EQ(refused.Err.Text().rfind(Sprintf("native rewrite recipe \"recipe.double\" node %d: DOUBLE rewrite operand is "
                                             "not safely duplicable: node ", call), 0), 0u) << refused.Err.Text();
}

}  // namespace
}  // namespace qm

