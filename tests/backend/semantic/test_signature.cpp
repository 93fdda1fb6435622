// Signature binding: which argument goes to which parameter, defaults, and
// every refusal of the parameter modes, as one table of calls; and the
// signature-contract check of documents.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/semantic/signature.h"
#include "backend/uast/semantic_document.h"
#include "support/json.h"

namespace qm {
namespace {
namespace signature_test {

// Spelled exactly as the binder expects them: the table below refuses "Positional_Only" as an
// invalid parameter. They stand in the order in which parameters must appear, which ModeRanks pins
// as ranks 0 to 4.
constexpr const char* PO = "positional_only";
constexpr const char* PK = "positional_or_keyword";
constexpr const char* VP = "variadic_positional";
constexpr const char* KO = "keyword_only";
constexpr const char* VK = "variadic_keyword";

SignatureParameter P(const char* name, const char* mode, bool hasDefault = false) {
  return {name, mode, hasDefault};
}
// An empty name is what marks an argument as positional; Kw differs only in filling the name.
SignatureArgument Pos() { return {"", false}; }
SignatureArgument Kw(const char* name) { return {name, false}; }
SignatureArgument Spread() { return {"", true}; }

struct Call {
  std::string label;
  std::vector<SignatureParameter> parameters;
  std::vector<SignatureArgument> arguments;
  // Either an error text, or the binding written as
  // "p<row>=a<col>,... | defaults | counts".
  std::string want;
};

// Flattens success and failure into one string, so a table row needs a single comparison. One
// positional for a, with b left to its default, gives "2x1: p0=a0 | defaults 0 1 | counts 1 0":
// two parameter rows by one argument column, then a default flag and an argument count per
// parameter.
std::string Show(const Result<SignatureBinding>& result) {
  if (!result.ok()) return "error:" + result.error().Text();
  const SignatureBinding& b = result.value();
  std::string out = std::to_string(b.ParameterArguments.Rows) + "x" +
                    std::to_string(b.ParameterArguments.Cols) + ":";
  b.ParameterArguments.Each([&](int64_t r, int64_t c, double v) {
    out += " p" + std::to_string(r) + "=a" + std::to_string(c);
    // The expected strings carry no weights, so an entry other than 1 adds text such as
    // "(2.000000)" and the comparison fails.
    if (v != 1) out += "(" + std::to_string(v) + ")";
  });
  out += " | defaults";
  // Flags and counts line up with the parameter rows. Both are 0 for an empty variadic, which
  // takes no argument and has no default to fall back on.
  for (int d : b.UseDefaults) out += " " + std::to_string(d);
  out += " | counts";
  for (int c : b.ArgumentCounts) out += " " + std::to_string(c);
  return out;
}

// Rows about a malformed parameter list pass no arguments, which shows that the list is checked
// even when there is nothing to bind. Some rows break two rules and so fix which one is reported:
// Kw("a") twice gives "duplicate keyword", not "supplied more than once".
TEST(Signature, BindingTable) {
  // In "keyword before positional", Kw("b") is argument 0 and Pos() is argument 1. The positional
  // goes to a and the keyword to b, hence p0=a1 and p1=a0. Positionals do not skip parameters that
  // a keyword has taken: with Kw("a") then Pos(), the positional also goes to a, and the call is
  // refused instead of filling b.
  const std::vector<Call> calls = {
      {"positional then keyword to default",
       {P("a", PK), P("b", PK, true)},
       {Pos(), Kw("b")},
       "2x2: p0=a0 p1=a1 | defaults 0 0 | counts 1 1"},
      {"default taken",
       {P("a", PK), P("b", PK, true)},
       {Pos()},
       "2x1: p0=a0 | defaults 0 1 | counts 1 0"},
      {"keyword before positional",
       {P("a", PK), P("b", KO)},
       {Kw("b"), Pos()},
       "2x2: p0=a1 p1=a0 | defaults 0 0 | counts 1 1"},
      {"positional and keyword for one parameter",
       {P("a", PK)},
       {Pos(), Kw("a")},
       "error:parameter \"a\" supplied more than once"},
      {"keyword for positional-only parameter",
       {P("a", PO)},
       {Kw("a")},
       "error:argument 0 has no accepting parameter"},
      {"keyword for positional-only goes to variadic keyword",
       {P("a", PO, true), P("kw", VK)},
       {Kw("a")},
       "2x1: p1=a0 | defaults 1 0 | counts 0 1"},
      {"variadics collect the rest",
       {P("args", VP), P("kw", VK)},
       {Pos(), Pos(), Pos(), Kw("x"), Kw("y")},
       "2x5: p0=a0 p0=a1 p0=a2 p1=a3 p1=a4 | defaults 0 0 | counts 3 2"},
      {"variadic positional after positional",
       {P("a", PK), P("rest", VP)},
       {Pos(), Pos(), Pos()},
       "2x3: p0=a0 p1=a1 p1=a2 | defaults 0 0 | counts 1 2"},
      {"empty variadics",
       {P("rest", VP), P("kw", VK)},
       {},
       "2x0: | defaults 0 0 | counts 0 0"},
      {"no parameters, no arguments", {}, {}, "0x0: | defaults | counts"},
      {"keyword-only by name",
       {P("a", PO), P("k", KO, true), P("m", KO)},
       {Pos(), Kw("m")},
       "3x2: p0=a0 p2=a1 | defaults 0 1 0 | counts 1 0 1"},
      {"unknown keyword without variadic keyword",
       {P("a", PK)},
       {Kw("z")},
       "error:argument 0 has no accepting parameter"},
      {"too many positionals",
       {P("a", PK)},
       {Pos(), Pos()},
       "error:argument 1 has no accepting parameter"},
      {"missing required", {P("a", PK), P("rest", VP)}, {}, "error:missing required parameter \"a\""},
      {"missing keyword-only", {P("k", KO)}, {}, "error:missing required parameter \"k\""},
      {"duplicate keyword",
       {P("a", PK), P("kw", VK)},
       {Kw("x"), Kw("x")},
       "error:duplicate keyword \"x\""},
      {"spread argument",
       {P("rest", VP)},
       {Pos(), Spread()},
       "error:argument 1 requires runtime spread expansion"},
      {"spread checked before keyword duplication",
       {P("kw", VK)},
       {Kw("x"), {"x", true}},
       "error:argument 1 requires runtime spread expansion"},
      {"mode order", {P("a", KO), P("b", PO)}, {}, "error:parameter \"b\" has invalid mode order"},
      {"rank check before required-after-default",
       {P("a", PK, true), P("b", PO)},
       {},
       "error:parameter \"b\" has invalid mode order"},
      {"required after default",
       {P("a", PO, true), P("b", PK)},
       {},
       "error:required positional parameter after default"},
      {"keyword-only without default after a default is fine",
       {P("a", PK, true), P("k", KO)},
       {Kw("k")},
       "2x1: p1=a0 | defaults 1 0 | counts 0 1"},
      {"unknown mode", {P("a", PK), P("b", "positional")}, {}, "error:invalid signature parameter 1"},
      {"empty mode", {P("a", "")}, {}, "error:invalid signature parameter 0"},
      {"empty name", {P("", PK)}, {}, "error:invalid signature parameter 0"},
      {"duplicate parameter", {P("a", PO), P("a", PK)}, {}, "error:duplicate parameter \"a\""},
      {"second variadic positional",
       {P("r", VP), P("s", VP)},
       {},
       "error:invalid variadic positional parameter"},
      {"variadic positional with default",
       {P("r", VP, true)},
       {},
       "error:invalid variadic positional parameter"},
      {"second variadic keyword",
       {P("k", VK), P("l", VK)},
       {},
       "error:invalid variadic keyword parameter"},
      {"variadic keyword with default",
       {P("k", VK, true)},
       {},
       "error:invalid variadic keyword parameter"},
      {"mode names are exact", {P("a", "Positional_Only")}, {}, "error:invalid signature parameter 0"},
      {"keyword naming the variadic positional parameter",
       {P("args", VP)},
       {Kw("args")},
       "error:argument 0 has no accepting parameter"},
      {"keyword naming the variadic keyword parameter",
       {P("kw", VK)},
       {Kw("kw")},
       "1x1: p0=a0 | defaults 0 | counts 1"},
      {"repeated keyword for a named parameter",
       {P("a", PK)},
       {Kw("a"), Kw("a")},
       "error:duplicate keyword \"a\""},
      {"a positional after a keyword still takes the next positional parameter",
       {P("a", PK), P("b", PK, true)},
       {Kw("a"), Pos()},
       "error:parameter \"a\" supplied more than once"},
      {"parameters are checked in order: supplied twice before a later missing one",
       {P("a", PK), P("b", PK)},
       {Pos(), Kw("a")},
       "error:parameter \"a\" supplied more than once"},
      {"quoted names are escaped",
       {P("a\"b", PK)},
       {},
       "error:missing required parameter \"a\\\"b\""},
  };
  for (const Call& call : calls) {
    EXPECT_EQ(Show(BindSignature(call.parameters, call.arguments)), call.want) << call.label;
  }
}

TEST(Signature, JSONForms) {
  // The positional is argument 0 and binds to a; x matches no named parameter and goes to kw in
  // row 2. Parameter b takes its default, so no entry has row 1. The entries, written as row,
  // column, value, are therefore [0,0,1] and [2,1,1].
  auto bound = BindSignature({P("a", PK), P("b", PK, true), P("kw", VK)}, {Pos(), Kw("x")});
  ASSERT_TRUE(bound.ok()) << bound.error().Text();
  EXPECT_EQ(*json::Marshal(*bound),
            R"({"parameter_arguments":{"rows":3,"cols":2,"storage":"coo","entries":[[0,0,1],[2,1,1]]},)"
            R"("use_defaults":[0,1,0],"argument_counts":[1,0,1]})");
  auto empty = BindSignature({}, {});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*json::Marshal(*empty),
            R"({"parameter_arguments":{"rows":0,"cols":0,"storage":"coo","entries":[]},)"
            R"("use_defaults":[],"argument_counts":[]})");
  EXPECT_EQ(*json::Marshal(P("a", KO, true)),
            R"({"name":"a","passing":"keyword_only","has_default":true})");
  EXPECT_EQ(*json::Marshal(P("a", PO)),
            R"({"name":"a","passing":"positional_only","has_default":false})");
  // Arguments drop an empty name and a false spread, so a plain positional is an empty object,
  // whereas the parameters above keep a false has_default.
  EXPECT_EQ(*json::Marshal(Pos()), "{}");
  EXPECT_EQ(*json::Marshal(SignatureArgument{"k", true}), R"({"name":"k","spread":true})");
  SignatureBinding back;
  // Unmarshal returns something that tests false on success. Comparing the two marshalled texts
  // then checks the round trip without an equality operator on SignatureBinding.
  ASSERT_FALSE(json::Unmarshal(*json::Marshal(*bound), back));
  EXPECT_EQ(*json::Marshal(back), *json::Marshal(*bound));
}

// Ranks may not fall along a signature: keyword_only (3) followed by positional_only (0) is the
// "invalid mode order" of BindingTable. Equal ranks may follow each other, as two
// positional_or_keyword parameters do. A string that is no mode, the empty one included, ranks -1.
TEST(Signature, ModeRanks) {
  EXPECT_EQ(SignatureModeRank(PO), 0);
  EXPECT_EQ(SignatureModeRank(PK), 1);
  EXPECT_EQ(SignatureModeRank(VP), 2);
  EXPECT_EQ(SignatureModeRank(KO), 3);
  EXPECT_EQ(SignatureModeRank(VK), 4);
  EXPECT_EQ(SignatureModeRank("value"), -1);
  EXPECT_EQ(SignatureModeRank(""), -1);
}

}  // namespace signature_test
}  // namespace
}  // namespace qm

namespace qm {
namespace {
namespace signature_test {

// The optional members come last so that most rows give just a name and a mode; an empty mode
// means that the parameter declares none. The pointers are not owned and refer to string constants
// here.
struct Param {
  const char* name;
  const char* mode;
  bool hasDefault = false;
  const char* passing = "";
};

// Builds the function without checking anything, so invalid combinations reach
// validateSignatureContracts unchanged. With binding and defaults both empty the function declares
// no contract and counts as plain, as long as its parameters have no modes.
std::shared_ptr<SemanticExpression> Function(const char* binding, const char* defaults,
                                             const std::vector<Param>& params) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "function";
  e->Function = std::make_shared<SemanticFunction>();
  e->Function->Binding = binding;
  e->Function->DefaultEvaluation = defaults;
  for (const Param& p : params) {
    SemanticParameter sp;
    sp.Name = p.name;
    sp.Mode = p.mode;
    sp.Passing = p.passing;
    // A semantic parameter is given its default as an expression, not as a flag. A bare literal is
    // enough for the tables; the walk test replaces it with a function.
    if (p.hasDefault) {
      sp.Default = std::make_shared<SemanticExpression>();
      sp.Default->Kind = "literal";
    }
    e->Function->Parameters.push_back(sp);
  }
  // The body is always present, because FirstErrorInWalkOrder appends to its Statements without a
  // null check.
  e->Function->Body = std::make_shared<SemanticStatement>();
  e->Function->Body->Kind = "block";
  return e;
}

// Shares ownership of the expression, so a test can keep its own pointer and edit the tree between
// checks. The expression may be null, which the pattern check below uses.
SemanticStatement ExprStmt(std::shared_ptr<SemanticExpression> e) {
  SemanticStatement s;
  s.Kind = "expression";
  s.Expression = std::move(e);
  return s;
}

SemanticDocument Doc(const char* evaluation, std::vector<SemanticStatement> statements) {
  SemanticDocument d;
  d.Evaluation = evaluation;
  d.Root.Kind = "block";
  d.Root.Statements = std::move(statements);
  return d;
}

std::string Contracts(const SemanticDocument& d) {
  auto r = validateSignatureContracts(d);
  if (!r.ok()) return "error:" + r.error().Text();
  // This is the boolean held by the result, not its success: false still means that the document
  // passed.
  return *r ? "exact" : "plain";
}

// An exact_v1 binding needs "call" or "definition" as its default evaluation and a valid mode on
// each parameter. The shape rules of BindSignature then apply with the same messages: a missing
// mode on the second parameter gives "invalid signature parameter 1", counted from 0.
TEST(SignatureContracts, FunctionTable) {
  // Under lazy_demand an exact function is refused, which would turn the rows that expect "exact"
  // into errors.
  const char* eager = "eager_left_to_right";
  const struct {
    const char* label;
    std::shared_ptr<SemanticExpression> function;
    std::string want;
  } cases[] = {
      {"plain function", Function("", "", {{"a", ""}}), "plain"},
      {"exact, call-time defaults",
       Function("exact_v1", "call", {{"a", PK}, {"b", PK, true}, {"rest", VP}, {"k", KO}, {"kw", VK}}),
       "exact"},
      {"exact, definition-time defaults", Function("exact_v1", "definition", {{"a", PO}}), "exact"},
      {"exact, parameter without a mode",
       Function("exact_v1", "call", {{"a", PK}, {"b", ""}}), "error:invalid signature parameter 1"},
      {"exact, no default evaluation", Function("exact_v1", "", {}),
       "error:unsupported function binding/default contract"},
      {"exact, lazy default evaluation", Function("exact_v1", "lazy", {}),
       "error:unsupported function binding/default contract"},
      {"other binding with default evaluation", Function("closure_v0", "call", {}),
       "error:unsupported function binding/default contract"},
      {"other binding with modes", Function("closure_v0", "", {{"a", PK}}),
       "error:parameter modes require exact binding"},
      {"other binding without modes", Function("closure_v0", "", {{"a", ""}}), "plain"},
      {"default evaluation without binding", Function("", "definition", {}),
       "error:default evaluation requires an explicit function binding contract"},
      {"modes without binding", Function("", "", {{"a", ""}, {"b", KO}}),
       "error:parameter modes require exact binding"},
      {"variadic positional passed by value",
       Function("exact_v1", "call", {{"rest", VP, false, "value"}}),
       "error:typed variadic parameters require aggregate element semantics"},
      {"variadic keyword passed by value",
       Function("exact_v1", "call", {{"kw", VK, false, "value"}}),
       "error:typed variadic parameters require aggregate element semantics"},
      {"variadic passed by reference",
       Function("exact_v1", "call", {{"rest", VP, false, "reference"}}), "exact"},
      {"positional passed by value", Function("exact_v1", "call", {{"a", PK, false, "value"}}),
       "exact"},
      {"required positional after default",
       Function("exact_v1", "call", {{"a", PO, true}, {"b", PK}}),
       "error:required positional parameter after default"},
      {"mode order", Function("exact_v1", "call", {{"a", KO}, {"b", PO}}),
       "error:parameter \"b\" has invalid mode order"},
      {"duplicate parameter", Function("exact_v1", "call", {{"a", PK}, {"a", KO}}),
       "error:duplicate parameter \"a\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Contracts(Doc(eager, {ExprStmt(c.function)})), c.want) << c.label;
  }
}

// Lazy evaluation is refused only together with an exact function. The same statement passes under
// eager evaluation, and a lazy document with a plain function, or with no statements, is plain.
TEST(SignatureContracts, EvaluationContract) {
  auto exact = [] { return ExprStmt(Function("exact_v1", "call", {{"a", PK}})); };
  EXPECT_EQ(Contracts(Doc("lazy_demand", {exact()})),
            "error:exact signatures currently require explicit eager evaluation");
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {exact()})), "exact");
  EXPECT_EQ(Contracts(Doc("lazy_demand", {ExprStmt(Function("", "", {}))})), "plain");
  EXPECT_EQ(Contracts(Doc("lazy_demand", {})), "plain");
}

// Two faulty functions with different messages go into one document, and the message that comes
// back tells which of them the walk met first.
TEST(SignatureContracts, FirstErrorInWalkOrder) {
  const auto noBinding = [] { return Function("", "definition", {}); };  // error A
  const auto modes = [] { return Function("", "", {{"a", PK}}); };        // error B
  const std::string errA = "error:default evaluation requires an explicit function binding contract";
  const std::string errB = "error:parameter modes require exact binding";

  // A parameter's default comes before the function's body.
  auto outer = Function("exact_v1", "call", {{"a", PK, true}});
  // Replaces the literal that Function stored for hasDefault. The outer function is valid in
  // itself, so the error has to come from one of the nested ones.
  outer->Function->Parameters[0].Default = noBinding();
  outer->Function->Body->Statements.push_back(ExprStmt(modes()));
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {ExprStmt(outer)})), errA);
  outer->Function->Parameters[0].Default = modes();
  // The two faults change places while the positions stay the same. The answer changes from A to
  // B, so it follows the position and not a fixed precedence between the messages.
  outer->Function->Body->Statements[0] = ExprStmt(noBinding());
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {ExprStmt(outer)})), errB);

  // The condition comes before the branches; left before right; the callee
  // before the arguments.
  SemanticStatement ifStmt;
  ifStmt.Kind = "if";
  // The branch is set before the condition, and below the right operand before the left, so the
  // order of assignment cannot pass for the order of the walk.
  ifStmt.Then = std::make_shared<SemanticStatement>(ExprStmt(noBinding()));
  ifStmt.Condition = modes();
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {ifStmt})), errB);

  auto binary = std::make_shared<SemanticExpression>();
  binary->Kind = "binary";
  binary->Right = modes();
  binary->Left = noBinding();
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {ExprStmt(binary)})), errA);

  auto call = std::make_shared<SemanticExpression>();
  call->Kind = "call";
  call->Arguments.push_back(SemanticArgument{"", true, nullptr});
  // This argument holds error A, while the callee, stored in Value, holds error B. B is expected
  // although the callee is assigned last.
  call->Arguments.push_back(SemanticArgument{"x", false, noBinding()});
  call->Value = modes();
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {ExprStmt(call)})), errB);

  // Patterns are not walked.
  SemanticStatement match = ExprStmt(nullptr);
  match.Patterns.push_back(*modes());
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {match})), "plain");

  // Statements of a block in order; nested blocks are walked.
  SemanticStatement block;
  block.Kind = "block";
  // A function without parameters still counts as exact. Under eager evaluation it passes, and the
  // walk goes on to the next statement and error B. Under lazy evaluation its refusal shows that
  // the walk went down into the nested block.
  block.Statements.push_back(ExprStmt(Function("exact_v1", "call", {})));
  EXPECT_EQ(Contracts(Doc("eager_left_to_right", {block, ExprStmt(modes())})), errB);
  EXPECT_EQ(Contracts(Doc("lazy_demand", {block})),
            "error:exact signatures currently require explicit eager evaluation");
}

}  // namespace signature_test
}  // namespace
}  // namespace qm
