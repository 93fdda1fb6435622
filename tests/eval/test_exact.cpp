// The parts of the evaluator that only trees built outside the parser reach:
// exact-signature closures, the exact-call switch, typed operations, typed
// parameters, call resolutions and unsupported nodes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "eval/parser.h"
#include "eval/run.h"

namespace qm::eval {
namespace {

// A parse failure is recorded as a test failure and yields an empty block, so callers get a
// non-null tree either way. The error text is read only when the check fails.
std::unique_ptr<BlockStmt> ParseOrDie(const std::string& code) {
  auto parsed = parseWithFactSink(code, nullptr);
  EXPECT_TRUE(parsed.ok()) << parsed.error().Text();
  return parsed.ok() ? std::move(parsed).value() : std::make_unique<BlockStmt>();
}

// The function expression assigned by statement `index` of the block.
FunctionExpr* FunctionAt(BlockStmt& block, size_t index) {
  // The index must name an assignment whose value is a function expression. The block keeps
  // ownership, so edits through the pointer change what the next RunTree of that block executes.
  return block.List[index]->As<AssignStmt>()->Value->As<FunctionExpr>();
}

// Name stays empty because typed operations reject an annotated integer type, as ValidationErrors
// shows.
SemanticType IntType(int bits, bool isSigned) {
  SemanticType t;
  t.Kind = "integer";
  t.Bits = bits;
  t.Signed = isSigned;
  t.TypeOrigin = "explicit";
  return t;
}

// Output printed before a failure comes first, with nothing inserted between it and "error: ", so
// one string pins both what ran and where it stopped.
std::string Outcome(const RunResult& r) {
  return r.error ? r.output + "error: " + r.error.Text() : r.output;
}

TEST(ExactClosures, VariadicPositional) {
  // In f(1, 2, 3) the 1 binds to a and the surplus values collect in rest as [2, 3]. f() leaves a
  // without a value, which ends the program.
  auto block = ParseOrDie("f <- function(a, rest) { print(a); print(rest) }\nf(1, 2, 3)\nf()");
  FunctionExpr* fn = FunctionAt(*block, 0);
  fn->Binding = "exact_v1";
  fn->DefaultEvaluation = "call";
  fn->Params[0].Mode = "positional_or_keyword";
  fn->Params[1].Mode = "variadic_positional";
  EXPECT_EQ(Outcome(RunTree(*block)), "1\n[2, 3]\nerror: missing required parameter \"a\"");
}

TEST(ExactClosures, KeywordsAndDefaults) {
  // In the first call, b = 4 matches by name while x and y match no parameter and gather in kw in
  // call order. In f(a = 7), b falls back to n, which is 2 by then. In f(1, 2, 3) the last value
  // has no place, since kw takes only named arguments; the message counts from zero, hence
  // argument 2.
  auto block = ParseOrDie(
      "n <- 1\n"
      "f <- function(a, b = n, kw) { print(c(a, b)); print(kw) }\n"
      "n <- 2\n"
      "f(1, x = 3, b = 4, y = 5)\n"
      "f(a = 7)\n"
      "f(1, 2, 3)");
  FunctionExpr* fn = FunctionAt(*block, 1);
  fn->Binding = "exact_v1";
  fn->DefaultEvaluation = "call";
  fn->Params[0].Mode = "positional_or_keyword";
  fn->Params[1].Mode = "positional_or_keyword";
  fn->Params[2].Mode = "variadic_keyword";
  EXPECT_EQ(Outcome(RunTree(*block)),
            "[1, 4]\n{x = 3, y = 5}\n[7, 2]\n{}\nerror: argument 2 has no accepting parameter");
  // Definition-time defaults are computed once, when the function is made.
  fn->DefaultEvaluation = "definition";
  // Only the second call changes: n was still 1 when the function was made, so b is 1 there
  // instead of 2.
  EXPECT_EQ(Outcome(RunTree(*block)),
            "[1, 4]\n{x = 3, y = 5}\n[7, 1]\n{}\nerror: argument 2 has no accepting parameter");
}

TEST(ExactClosures, BindingErrorsAndLoopControl) {
  // The positional 1 fills a because b can be given only by name, so a = 2 is a second value for
  // a. That error is the one reported, although b has no value either.
  auto block = ParseOrDie("f <- function(a, b) { a }\nf(1, a = 2)");
  FunctionExpr* fn = FunctionAt(*block, 0);
  fn->Binding = "exact_v1";
  fn->DefaultEvaluation = "call";
  fn->Params[0].Mode = "positional_or_keyword";
  fn->Params[1].Mode = "keyword_only";
  EXPECT_EQ(Outcome(RunTree(*block)), "error: parameter \"a\" supplied more than once");

  // The break runs in a function called from the loop, not in the loop body itself, so it must not
  // end the caller's loop and becomes an error.
  auto loop = ParseOrDie("f <- function() { break }\nfor (i in 1) f()");
  FunctionExpr* g = FunctionAt(*loop, 0);
  g->Binding = "exact_v1";
  g->DefaultEvaluation = "call";
  EXPECT_EQ(Outcome(RunTree(*loop)), "error: loop control escaped function");
}

TEST(TypedParameters, CheckedButNotConverted) {
  // The value 300 is outside the signed 8-bit range yet passes unchanged, where a conversion would
  // wrap it to 44: an untyped number need only be an exact integer. That is why 2.5 fails.
  auto block = ParseOrDie("f <- function(a) { print(a) }\nf(300)\nf(native_symbol_int8(3))\nf(2.5)");
  FunctionExpr* fn = FunctionAt(*block, 0);
  fn->Params[0].Type = std::make_shared<SemanticType>(IntType(8, true));
  EXPECT_EQ(Outcome(RunTree(*block)),
            "300\n3\nerror: parameter a: integer.value operand 0 is not an exact integer (runtime type double)");

  // A value that already carries an integer type must match the parameter's type, signedness
  // included. The unsigned 1 is refused although it would fit.
  auto mismatch = ParseOrDie("f <- function(a) { a }\nf(native_symbol_uint8(1))");
  FunctionAt(*mismatch, 0)->Params[0].Type = std::make_shared<SemanticType>(IntType(8, true));
  EXPECT_EQ(Outcome(RunTree(*mismatch)), "error: parameter a: integer.value operand type mismatch");
}

TEST(ExactCallSwitch, CalleeFirstAndNoHiding) {
  // The second argument of RunTree turns exact calls on. Without it, a call skips the variable c
  // that holds a number and finds the builtin; with it, the variable hides the builtin and the
  // call fails.
  auto hide = ParseOrDie("c <- 1\nprint(c(2))");
  EXPECT_EQ(Outcome(RunTree(*hide, false)), "[2]\n");
  EXPECT_EQ(Outcome(RunTree(*hide, true)), "error: attempt to call non-function");

  // Both the callee and the argument print when evaluated, so the output shows their order:
  // argument first by default, callee first with exact calls.
  auto order = ParseOrDie(
      "g <- function() { print(\"callee\"); function(x) { x } }\n"
      "(g())(print(\"argument\"))");
  EXPECT_EQ(Outcome(RunTree(*order, false)), "argument\ncallee\n");
  EXPECT_EQ(Outcome(RunTree(*order, true)), "callee\nargument\n");

  // The empty second argument does no harm by default because b is never read. Exact calls refuse
  // it before the function body runs.
  auto missing = ParseOrDie("f <- function(a, b) { a }\nprint(f(1, ))");
  EXPECT_EQ(Outcome(RunTree(*missing, false)), "1\n");
  EXPECT_EQ(Outcome(RunTree(*missing, true)),
            "error: missing/spread arguments require explicit expansion before exact call");

  // Plain closures and builtins still work with the switch on. A typed integer plus an untyped 1
  // gives NA, and comparing that with NA gives TRUE here, not NA.
  auto builtins = ParseOrDie("f <- function(x) { x + 1 }\nprint(f(native_symbol_int8(1)) == NA)\nprint(sum(c(1, 2)))");
  EXPECT_EQ(Outcome(RunTree(*builtins, true)), "TRUE\n3\n");
}

// The text is stored as it stands and checked only when the node is evaluated, so a test can build
// a literal that is out of range for its type.
ExprPtr TypedLiteral(const char* text, int bits, bool isSigned) {
  auto op = std::make_unique<OperationExpr>();
  op->Operation.Name = "integer.literal";
  op->Operation.Type = IntType(bits, isSigned);
  op->Operation.Text = text;
  return op;
}

// Takes ownership of the expression and wraps it in a print call, so that its value appears in the
// captured output.
StmtPtr PrintOf(ExprPtr x) {
  auto call = std::make_unique<CallExpr>();
  call->Fun = std::make_unique<IdentExpr>("print");
  Arg arg;
  arg.Value = std::move(x);
  call->Args.push_back(std::move(arg));
  return std::make_unique<ExprStmt>(std::move(call));
}

// All statements share one block and one run, so the failing division must come last: its error
// ends the program after the earlier results have been printed.
TEST(TypedOperations, Evaluate) {
  BlockStmt block;
  auto add = std::make_unique<OperationExpr>();
  add->Operation.Name = "integer.add";
  add->Operation.Type = IntType(8, true);
  // The sum 128 does not fit in signed 8 bits and wraps to -128.
  add->Operands.push_back(TypedLiteral("127", 8, true));
  add->Operands.push_back(TypedLiteral("1", 8, true));
  block.List.push_back(PrintOf(std::move(add)));

  auto less = std::make_unique<OperationExpr>();
  less->Operation.Name = "integer.less";
  less->Operation.Type = IntType(8, false);
  // The comparison must respect the unsigned type: read as signed 8-bit, 255 would be -1 and the
  // result FALSE.
  less->Operands.push_back(TypedLiteral("1", 8, false));
  less->Operands.push_back(TypedLiteral("255", 8, false));
  block.List.push_back(PrintOf(std::move(less)));

  auto format = std::make_unique<OperationExpr>();
  format->Operation.Name = "integer.format";
  format->Operation.Type = IntType(16, true);
  format->Operands.push_back(TypedLiteral("-7", 16, true));
  block.List.push_back(PrintOf(std::move(format)));

  // An open integer type is taken as signed 64-bit.
  auto open = std::make_unique<OperationExpr>();
  open->Operation.Name = "integer.negate";
  open->Operands.push_back(TypedLiteral("5", 64, true));
  block.List.push_back(PrintOf(std::move(open)));

  auto divide = std::make_unique<OperationExpr>();
  divide->Operation.Name = "integer.divide";
  divide->Operation.Type = IntType(32, true);
  divide->Operands.push_back(TypedLiteral("1", 32, true));
  divide->Operands.push_back(TypedLiteral("0", 32, true));
  block.List.push_back(PrintOf(std::move(divide)));
  EXPECT_EQ(Outcome(RunTree(block)), "-128\nTRUE\n-7\n-5\nerror: integer.divide by zero");
}

TEST(TypedOperations, ValidationErrors) {
  struct Case {
    const char* name;
    int operands;
    SemanticType type;
    const char* text;
    const char* want;
  };
  SemanticType annotated = IntType(8, true);
  annotated.Name = "i8";
  SemanticType badOrigin = IntType(8, true);
  badOrigin.TypeOrigin = "declared";
  SemanticType badWidth = IntType(12, true);
  // The name, operand count, type and text are each broken in turn. The 12-bit case still has
  // 8-bit operands, yet the width is what gets reported. "+5" is in range but not canonical, while
  // "300" is canonical but above the unsigned 8-bit maximum of 255, so the two literals fail with
  // different messages.
  const Case cases[] = {
      {"integer.pow", 2, IntType(8, true), "", "error: unsupported typed operation \"integer.pow\""},
      {"integer.add", 1, IntType(8, true), "", "error: integer.add expects 2 operands, got 1"},
      {"integer.add", 2, badWidth, "", "error: invalid fixed-width integer type"},
      {"integer.add", 2, badOrigin, "", "error: integer type origin must be explicit or inferred"},
      {"integer.add", 2, annotated, "", "error: unsupported integer type annotations"},
      {"integer.add", 2, IntType(8, true), "1", "error: unexpected text on integer.add"},
      {"integer.literal", 0, IntType(8, true), "+5", "error: integer literal must use canonical decimal text"},
      {"integer.literal", 0, IntType(8, false), "300", "error: invalid integer(8,false) literal \"300\""},
  };
  for (const Case& c : cases) {
    BlockStmt block;
    // Each case needs a new node, since PrintOf moves the operation into the block.
    auto op = std::make_unique<OperationExpr>();
    op->Operation.Name = c.name;
    op->Operation.Type = c.type;
    op->Operation.Text = c.text;
    for (int i = 0; i < c.operands; ++i) op->Operands.push_back(TypedLiteral("1", 8, true));
    block.List.push_back(PrintOf(std::move(op)));
    EXPECT_EQ(Outcome(RunTree(block)), c.want) << c.name;
  }
}

TEST(CallResolution, CallsTheSelectedDeclaration) {
  auto block = ParseOrDie("alias(\"resolved\")\nalias(\"no selection\")");
  auto resolution = std::make_shared<SemanticCallResolution>();
  // Selected is an index into this list, counted from zero. When the second field is filled, as
  // with "print", that is the function called; when it is empty, the first field is used.
  resolution->Candidates.push_back({"cat", "", SemanticType()});
  resolution->Candidates.push_back({"alias", "print", SemanticType()});
  resolution->Selected = 1;
  auto* first = block->List[0]->As<ExprStmt>()->X->As<CallExpr>();
  first->Resolution = resolution;
  // A copy, so that changing its selection leaves the resolution already attached to the call as
  // it was for the first run.
  auto byName = std::make_shared<SemanticCallResolution>(*resolution);
  byName->Selected = 0;
  EXPECT_EQ(Outcome(RunTree(*block)), "resolved\nerror: could not find function \"alias\"");
  first->Resolution = byName;
  // The call now reaches cat, which adds no newline, so the error follows directly. The second
  // statement carries no resolution in either run and fails on its own name.
  EXPECT_EQ(Outcome(RunTree(*block)), "resolvederror: could not find function \"alias\"");
}

TEST(UnsupportedNodes, Messages) {
  BlockStmt block;
  // The operand x is undefined, but the error names the node type, so the node is rejected before
  // its operand is looked up.
  auto iteration = std::make_unique<IterationExpr>();
  iteration->Kind = "size";
  iteration->Value = std::make_unique<IdentExpr>("x");
  block.List.push_back(std::make_unique<ExprStmt>(std::move(iteration)));
  EXPECT_EQ(Outcome(RunTree(block)), "error: embedded runtime: unsupported expression IterationExpr");

  BlockStmt empty;
  empty.List.push_back(std::make_unique<ExprStmt>());
  EXPECT_EQ(Outcome(RunTree(empty)), "error: embedded runtime: unsupported expression <nil>");

  // The condition is true, so the evaluator goes on to the absent body and must report it as a
  // missing statement instead of dereferencing null.
  BlockStmt holes;
  auto ifs = std::make_unique<IfStmt>();
  ifs->Cond = std::make_unique<IdentExpr>("TRUE");
  holes.List.push_back(std::move(ifs));
  EXPECT_EQ(Outcome(RunTree(holes)), "error: embedded runtime: unsupported statement <nil>");

  BlockStmt noCallee;
  noCallee.List.push_back(std::make_unique<ExprStmt>(std::make_unique<CallExpr>()));
  EXPECT_EQ(Outcome(RunTree(noCallee)), "error: embedded runtime: unsupported expression <nil>");
}

}  // namespace
}  // namespace qm::eval
