// Program validation and the four emission entry points, on programs written
// by the matrix frontend and the projection doubles.
#include "backend/projection/emit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "../semantic/tree_builders.h"
#include "backend/exec/canonical.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_json.h"
#include "manytomany/startup.h"
#include "support/json.h"
#include "projection_doubles.h"

namespace qm {
namespace {

using namespace testproj;

// Folds a result into one string, so a test compares text and refusal with a single equality. The
// "error: " prefix keeps a refusal from passing for emitted text with the same words.
std::string Out(const Result<std::string>& r) { return r.ok() ? *r : "error: " + r.error().Text(); }

// All entry points give the same message for a null program. The lowered entry also leaves a trace
// of the refused attempt: Attempted and Target are filled in although there was no program to
// lower.
TEST(EmitEntries, MissingProgram) {
  Doubles d;
  ProjectionServices s = d.Services();
  LoweringTrace trace;
  EXPECT_EQ(ValidateSemanticProgram(nullptr).Text(), "missing semantic program");
  EXPECT_EQ(Out(EmitSemantic("go", nullptr, s)), "error: missing semantic program");
  EXPECT_EQ(Out(EmitSemanticDirect("go", nullptr, s)), "error: missing semantic program");
  EXPECT_EQ(Out(EmitSemanticCompatibility("go", nullptr, s)), "error: missing semantic program");
  EXPECT_EQ(Out(EmitSemanticLoweredDirect("go", nullptr, trace, s)), "error: missing semantic program");
  EXPECT_TRUE(trace.Attempted);
  EXPECT_EQ(trace.Target, "go");
}

// Every case is checked twice: on validateExecutableDialects itself and through
// EmitSemanticCompatibility, which has to pass the same message on. An empty error text stands for
// acceptance.
TEST(EmitEntries, ExecutableDialects) {
  struct Case {
    std::string name;
    std::vector<SemanticDialect> doc_dialects;
    std::vector<SemanticDialect> own_dialects;
    std::string error;
  };
  SemanticDialect core{"core", {"core"}, {}};
  // The name "core" does not exempt a dialect. With one operation and no lowerer for it, the
  // dialect is refused, even when a "core" without operations precedes it in the list.
  SemanticDialect core_op{"core", {}, {SemanticDialectOperation{"op1", "k", {}}}};
  // Has neither capabilities nor operations, so a refusal can come from its name alone.
  SemanticDialect gpu{"gpu", {}, {}};
  std::vector<Case> cases = {
      {"core without operations", {core}, {}, ""},
      {"core with an operation", {core, core_op}, {}, "unsupported executable dialect \"core\": no operation lowerer registered"},
      {"another name", {gpu}, {}, "unsupported executable dialect \"gpu\": no operation lowerer registered"},
      {"the document's dialects alone count", {core}, {gpu}, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = ParseR("print(1)\n");
    // Both lists are overwritten after parsing, so the verdict depends on the case and not on what
    // the frontend put there. The last case gives the program a "gpu" dialect that would be
    // refused in the document, and it still passes.
    p.doc->Dialects = c.doc_dialects;
    p.program->Dialects = c.own_dialects;
    EXPECT_EQ(validateExecutableDialects(*p.program).Text(), c.error);
    Doubles d;
    ProjectionServices s = d.Services();
    std::string want = c.error.empty() ? "native text\n" : "error: " + c.error;
    EXPECT_EQ(Out(EmitSemanticCompatibility("go", p.program.get(), s)), want);
  }
}

// Each case runs through two entries. The direct one asks for target capabilities and preservation
// and then checks the document's evaluation, index base and value model. The compatibility one
// yields text in every case here, so none of these faults may stop it.
TEST(EmitEntries, DirectChecksInOrder) {
  struct Case {
    std::string name;
    std::function<void(Parsed&, Doubles&)> setup;
    std::string direct;  // EmitSemanticDirect
    std::string compat;  // EmitSemanticCompatibility
  };
  std::vector<Case> cases = {
      {"all pass", [](Parsed&, Doubles&) {}, "native text\n", "native text\n"},
      {"capabilities", [](Parsed& p, Doubles& d) {
         // Two faults at once: the direct entry must name the capability error and not the
         // evaluation "eager", which shows that the target is asked before the evaluation contract
         // is read.
         d.capabilityError = Error::New("target \"go\" does not support UAST structures [X]");
         p.doc->Evaluation = "eager";
       },
       "error: target \"go\" does not support UAST structures [X]", "native text\n"},
      {"preservation", [](Parsed&, Doubles& d) {
         // Preservation is the one fault in this case, so it shows that the direct entry asks for
         // it, not where it stands among the other checks.
         d.preservationError = Error::New("target \"go\" has no preservation path for UAST facets [UASF_0001]");
       },
       "error: target \"go\" has no preservation path for UAST facets [UASF_0001]", "native text\n"},
      {"evaluation after the target checks", [](Parsed& p, Doubles&) { p.doc->Evaluation = "eager"; },
       "error: unknown evaluation contract \"eager\"", "native text\n"},
      {"index base", [](Parsed& p, Doubles&) { p.doc->IndexBase = 0; },
       "error: unmodeled value or indexing contract", "native text\n"},
      {"value model", [](Parsed& p, Doubles&) { p.doc->ValueModel = "boxed"; },
       "error: unmodeled value or indexing contract", "native text\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = ParseR("print(1)\n");
    Doubles d;
    // Runs before Services(), so the record is made from doubles that are already configured.
    // Edits to p.doc reach the emission because the program holds that same document.
    c.setup(p, d);
    ProjectionServices s = d.Services();
    // Both entries use the same program and doubles, direct first, so the second expectation also
    // shows that a direct refusal leaves the program fit for the compatibility entry.
    EXPECT_EQ(Out(EmitSemanticDirect("go", p.program.get(), s)), c.direct);
    EXPECT_EQ(Out(EmitSemanticCompatibility("go", p.program.get(), s)), c.compat);
  }
}

// The trace tells how far a lowered emission came. The blocks below stop it in the closure, let it
// finish with one rewrite, and stop it at an unknown target. Each emission starts with a fresh
// trace, so no field can be left over from an earlier one.
TEST(EmitEntries, LoweredDirectTrace) {
  // Closure failure.
  {
    Parsed p = ParseR("print(1)\n");
    Doubles d;
    d.closure = [](UniversalASTDocument&, std::string_view) -> Result<PrimitiveClosureResult> {
      return Error::New("primitive closure is not available");
    };
    ProjectionServices s = d.Services();
    LoweringTrace trace;
    EXPECT_EQ(Out(EmitSemanticLoweredDirect("go", p.program.get(), trace, s)),
              "error: primitive closure is not available");
    EXPECT_TRUE(trace.Attempted);
    EXPECT_EQ(trace.Target, "go");
    // A closure failure has an error class of its own, and no rule is listed because the
    // projection was not reached.
    EXPECT_EQ(trace.ErrorClass, "PRIMITIVE_CLOSURE_FAILED");
    EXPECT_FALSE(trace.Success);
    EXPECT_TRUE(trace.Rules.empty());
    // A record without a closure stops there with the same class.
    ProjectionServices none = d.Services();
    // The slot is cleared on a second record and not on the doubles, so it is the empty slot that
    // stops the emission here and not the failing closure double from above.
    none.PrimitiveClosure = nullptr;
    LoweringTrace stopped;
    EXPECT_EQ(Out(EmitSemanticLoweredDirect("go", p.program.get(), stopped, none)),
              "error: primitive closure is not available");
    EXPECT_EQ(stopped.ErrorClass, "PRIMITIVE_CLOSURE_FAILED");
    // The system's record closes the program (nothing to rewrite in it) and
    // projects the stamped copy natively; the caller's document is not
    // stamped.
    LoweringTrace real;
    // An R program's print writes R's digits through the helper.
    const std::string goText = Out(EmitSemanticLoweredDirect("go", p.program.get(), real));
    // Only the start and the end of the text are compared; the imports and the digits helper stand
    // between them and may change without breaking this test.
    EXPECT_TRUE(goText.starts_with("package main\n")) << goText;
    EXPECT_TRUE(goText.ends_with("func main() {\n    fmt.Println(uastRDigits(float64(1.0)));\n}\n")) << goText;
    EXPECT_TRUE(real.Success);
    EXPECT_EQ(real.ErrorClass, "");
    EXPECT_EQ(p.program->UniversalAST->Metadata.count("primitive.closure"), 0u);
  }
  // Success: the projector's rules, then the closure's proofs.
  {
    Parsed p = ParseR("x <- 2\nif (x > 1) print(x)\n");
    Doubles d;
    // Reports greater_than while the first binary node still carries that operation, and nothing
    // once it is gone. For `x > 1` the first question gives one unsupported operation, the rewrite
    // removes it, and the next question gives none, hence Iterations of 1.
    d.unsupported = [](UniversalASTDocument& u) {
      std::vector<int64_t> b = NodesOfKind(u, "binary");
      return !b.empty() && OperationOf(u, b[0]) == "greater_than" ? std::vector<std::string>{"greater_than"}
                                                                  : std::vector<std::string>{};
    };
    // A rule of the real table is taken and aimed at greater_than by its SourceSemantic alone. Its
    // name stays, which is why the trace lists "control.short_circuit" for a comparison. The index
    // 4 and that name belong together: if the table is reordered, this line has to follow.
    UniversalLoweringRule rule = UniversalLoweringRules()[4];
    rule.SourceSemantic = "greater_than";
    d.registry = [&] { return std::vector<UniversalLoweringRule>{rule}; };
    // Hands the document back unchanged with two proof strings. They must turn up in trace.Rules
    // in this order, after the projector's own rule.
    d.closure = [](UniversalASTDocument& u, std::string_view) -> Result<PrimitiveClosureResult> {
      return PrimitiveClosureResult{u, {"DOUBLE:proof-1", "MEAN:proof-2"}};
    };
    ProjectionServices s = d.Services();
    LoweringTrace trace;
    EXPECT_EQ(Out(EmitSemanticLoweredDirect("c++", p.program.get(), trace, s)), "native text\n");
    EXPECT_TRUE(trace.Success);
    // The caller passes "c++" and the trace holds the canonical "cpp". A name without a canonical
    // form, such as "cobol" below, is kept as it was passed.
    EXPECT_EQ(trace.Target, "cpp");
    EXPECT_EQ(trace.Iterations, 1);
    EXPECT_EQ(trace.Rules, (std::vector<std::string>{"control.short_circuit", "DOUBLE:proof-1", "MEAN:proof-2"}));
    EXPECT_EQ(trace.Status, "LOWERING_PROVEN");
  }
  // Unknown target after the closure and target checks.
  {
    Parsed p = ParseR("print(1)\n");
    Doubles d;
    ProjectionServices s = d.Services();
    LoweringTrace trace;
    EXPECT_EQ(Out(EmitSemanticLoweredDirect("cobol", p.program.get(), trace, s)), "error: unknown target \"cobol\"");
    EXPECT_EQ(trace.Target, "cobol");
    // Unlike a closure failure, an unknown target sets no error class, so a reader of the trace
    // has to look at the returned error as well.
    EXPECT_TRUE(trace.ErrorClass.empty());
  }
}

// The refusal an unknown target gets depends on the first check that notices it: with requirements
// set, "cobol" is an unknown target, but with a dialect set it lacks even the capability "core".
// Aliases are not resolved on this chain, so "c++" is refused although the lowered entry accepts
// it.
TEST(EmitEntries, LegacyChain) {
  struct Case {
    std::string name;
    std::string target;
    std::function<void(Parsed&, Doubles&)> setup;
    std::string want;
  };
  std::vector<Case> cases = {
      {"generator target", "go", [](Parsed&, Doubles&) {}, "native text\n"},
      {"r gives the R view", "r", [](Parsed&, Doubles&) {}, "R"},
      {"an alias is no generator target", "c++", [](Parsed&, Doubles&) {}, "error: unknown target \"c++\""},
      {"two unsupported requirements", "go",
       [](Parsed& p, Doubles&) { p.doc->Contracts.Requires = {"core", "made.up", "also.made.up"}; },
       "error: target \"go\" has 2 unsupported semantic requirements: [core made.up also.made.up]"},
      {"supported requirements", "python", [](Parsed& p, Doubles&) { p.doc->Contracts.Requires = {"core"}; },
       "native text\n"},
      {"requirements of an unknown target", "cobol", [](Parsed& p, Doubles&) { p.doc->Contracts.Requires = {"core"}; },
       "error: unknown target \"cobol\""},
      {"dialect capability", "go",
       [](Parsed& p, Doubles&) { p.doc->Dialects = {SemanticDialect{"core", {"core", "simd"}, {}}}; },
       "error: target \"go\" does not support dialect \"core\" capability \"simd\""},
      {"dialect capability of an unknown target", "cobol",
       [](Parsed& p, Doubles&) { p.doc->Dialects = {SemanticDialect{"core", {"core"}, {}}}; },
       "error: target \"cobol\" does not support dialect \"core\" capability \"core\""},
      {"evaluation", "go", [](Parsed& p, Doubles&) { p.doc->Evaluation = "eager"; },
       "error: unknown evaluation contract \"eager\""},
      {"capabilities first", "go",
       [](Parsed& p, Doubles& d) {
         d.capabilityError = Error::New("capability refused");
         p.doc->Evaluation = "eager";
       },
       "error: capability refused"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = ParseR("x <- 1\nprint(x)\n");
    Doubles d;
    c.setup(p, d);
    ProjectionServices s = d.Services();
    std::string got = Out(EmitSemantic(c.target, p.program.get(), s));
    // "R" is a mark in the table and not the expected text. The R view is searched for the
    // assignment line, and the empty call list shows that it was written without the projector
    // double.
    if (c.want == "R") {
      EXPECT_NE(got.find("x <- 1\n"), std::string::npos) << got;
      EXPECT_TRUE(d.calls.empty());
    } else {
      EXPECT_EQ(got, c.want);
    }
  }
}

// Adds `members` (a JSON object's text) to the operation record of the first
// node of `kind`; "parameter" names the first function's first parameter.
void SetOperation(UniversalASTDocument& doc, std::string_view kind, std::string_view members) {
  // A parameter is reached through its function, so the function is looked up first and `id` and
  // `node` are moved on to the parameter below.
  std::vector<int64_t> ids = NodesOfKind(doc, kind == "parameter" ? "function" : kind);
  // A failed ASSERT leaves this helper but not the test that called it, so the case would go on
  // with an unedited document and report a second failure.
  ASSERT_FALSE(ids.empty()) << kind;
  int64_t id = ids.front();
  auto node = std::find_if(doc.Nodes.begin(), doc.Nodes.end(), [&](const UniversalASTNode& n) { return n.ID == id; });
  ASSERT_NE(node, doc.Nodes.end());
  if (kind == "parameter") {
    const json::Value& parameters = node->Fields["parameters"];
    ASSERT_TRUE(parameters.is_array() && !parameters.items().empty());
    // The function's field holds references to its parameters, not the nodes themselves. The id is
    // read from the first reference, and the node that has it is searched in the document's list.
    id = std::stoll(parameters.items().front().Find("id")->text());
    node = std::find_if(doc.Nodes.begin(), doc.Nodes.end(), [&](const UniversalASTNode& n) { return n.ID == id; });
    ASSERT_NE(node, doc.Nodes.end());
  }
  // A reference into the node, so the members set below change the document itself. Anything that
  // is not an object is replaced by an empty one first; in an existing object the members not
  // named in the text stay.
  json::Value& operation = node->Fields["operation"];
  if (!operation.is_object()) operation = json::Value::Object();
  auto added = json::Parse(members);
  ASSERT_TRUE(added.ok()) << members;
  for (const auto& member : added->members()) operation.Set(member.first, member.second);
}

// The legacy chain reads the signature and call-resolution contracts from the
// execution graph after the target checks and before the typed operations:
// a contract no generator implements is refused with the contract's name, a
// malformed one with the check's own message.
TEST(EmitEntries, LegacyChainRefusesExactContracts) {
  RunBackendStartup();
  // A well-formed resolution, so that the refusal is about support and not about shape: one
  // candidate gives one row in each matrix, no obligations give zero columns and no data, and
  // `selected` 0 points at the only candidate.
  const std::string kResolution =
      R"j({"call_resolution":{"candidates":[{"name":"f","declaration":"f(a)","type":{}}],"obligations":[],)j"
      R"j("required":{"Rows":1,"Cols":0,"Data":null},"satisfied":{"Rows":1,"Cols":0,"Data":null},)j"
      R"j("conversion_cost":{"Rows":1,"Cols":1,"Data":[0]},"priority":[0],"selected":0}})j";
  // An exact binding also needs a mode on each parameter. Edited alone, the function fails with
  // "invalid signature parameter 0", counted from zero; together with kPositional it is well
  // formed and is refused as not implemented.
  const std::string kExact = R"({"function_binding":"exact_v1","default_evaluation":"definition"})";
  const std::string kPositional = R"({"parameter_mode":"positional_or_keyword"})";
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> edits;  // node kind, members added to its operation
    std::string target;
    std::function<void(Doubles&)> setup;
    std::string want;
  };
  std::vector<Case> cases = {
      {"plain program", {}, "go", [](Doubles&) {}, "native text\n"},
      {"exact signature", {{"function", kExact}, {"parameter", kPositional}}, "go", [](Doubles&) {},
       "error: target \"go\" does not implement function.signature.exact.v1"},
      {"exact signature, target quoted as passed",
       {{"function", R"({"function_binding":"exact_v1","default_evaluation":"call"})"}, {"parameter", kPositional}},
       "python", [](Doubles&) {}, "error: target \"python\" does not implement function.signature.exact.v1"},
      {"exact signature refused for r as well", {{"function", kExact}, {"parameter", kPositional}}, "r",
       [](Doubles&) {}, "error: target \"r\" does not implement function.signature.exact.v1"},
      {"exact signature with a parameter without a mode", {{"function", kExact}}, "go", [](Doubles&) {},
       "error: invalid signature parameter 0"},
      {"defaults without a binding", {{"function", R"({"default_evaluation":"call"})"}}, "go", [](Doubles&) {},
       "error: default evaluation requires an explicit function binding contract"},
      {"another binding with defaults",
       {{"function", R"({"function_binding":"loose","default_evaluation":"call"})"}}, "go", [](Doubles&) {},
       "error: unsupported function binding/default contract"},
      {"another binding alone passes", {{"function", R"({"function_binding":"loose"})"}}, "go", [](Doubles&) {},
       "native text\n"},
      {"call resolution", {{"call", kResolution}}, "go", [](Doubles&) {},
       "error: target \"go\" does not implement call.resolution.exact.v1"},
      {"signatures before call resolutions", {{"function", kExact}, {"parameter", kPositional}, {"call", kResolution}},
       "go", [](Doubles&) {}, "error: target \"go\" does not implement function.signature.exact.v1"},
      {"target checks come first", {{"function", kExact}, {"parameter", kPositional}}, "go",
       [](Doubles& d) { d.preservationError = Error::New("preservation refused"); }, "error: preservation refused"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has a function, a parameter and calls, so every kind named in the edits finds a node.
    Parsed p = ParseR("f <- function(a) {\n  return(a + 1)\n}\nprint(f(2))\n");
    ASSERT_NE(p.doc, nullptr);
    for (const auto& [kind, members] : c.edits) SetOperation(*p.doc, kind, members);
    Doubles d;
    c.setup(d);
    ProjectionServices s = d.Services();
    EXPECT_EQ(Out(EmitSemantic(c.target, p.program.get(), s)), c.want);
    EXPECT_EQ(d.calls.size(), c.want == "native text\n" ? 1u : 0u) << "a refusal comes before any text";
  }
}

TEST(EmitEntries, ProgramWithoutUniversalASTIsValidatedThroughItsDocument) {
  RunBackendStartup();  // the document of a statement tree runs the execution-contract check
  using namespace treebuild;
  // x <- 1; print(x), as a statement tree only.
  auto call = std::make_unique<CallExpr>();
  call->Fun = Id("print");
  call->Args.push_back(Arg{"", Id("x"), false});
  // release() gives up the unique owner and the shared_ptr takes the tree over, so it has one
  // owner at a time.
  auto program = NewSemanticProgram(
      std::shared_ptr<BlockStmt>(Block(Assign("x", Num("1")), Do(std::move(call))).release()), "eager_left_to_right");
  // The precondition of the test: with a document already present, the validation below would not
  // have to build one.
  ASSERT_TRUE(program->UniversalAST == nullptr);
  ASSERT_FALSE(ValidateSemanticProgram(program.get())) << "the round trip is the check";
  ASSERT_TRUE(program->UniversalAST != nullptr) << "validation leaves the document's projection";
  // The projection name shows that the document came from the statement tree by way of the
  // semantic document and not from a frontend.
  EXPECT_EQ(program->UniversalAST->Projection, "semantic_document.v1");
  Doubles d;
  ProjectionServices s = d.Services();
  EXPECT_EQ(Out(EmitSemanticCompatibility("go", program.get(), s)), "native text\n");
}

}  // namespace
}  // namespace qm
