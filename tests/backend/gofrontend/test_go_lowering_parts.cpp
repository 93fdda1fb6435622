// Pieces of the native Go lowering that work on the statement tree alone:
// the operator table of typed integer operations, fixed-width basic kinds,
// deferred calls as cleanups, the callee-first order and the type budget.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/gofrontend/go_call_order.h"
#include "backend/gofrontend/go_cleanup.h"
#include "backend/gofrontend/go_integer_ops.h"
#include "backend/gofrontend/go_shapes.h"
#include "backend/gofrontend/go_type_budget.h"

namespace qm {
namespace {

TEST(GoIntegerOperators, EveryOperatorMapsToItsOperation) {
  struct Case {
    const char* op;
    bool unary;
    // An empty string means that the operator has no integer operation.
    const char* want;
  };
  // The unary flag decides between two meanings of one sign: "^" is the complement with one
  // operand and xor with two, and "&" maps to and with two operands but to nothing with one.
  const Case cases[] = {
      {"+", true, "integer.value"},      {"-", true, "integer.negate"},       {"^", true, "integer.complement"},
      {"!", true, ""},                   {"<-", true, ""},                    {"&", true, ""},
      {"+", false, "integer.add"},       {"-", false, "integer.subtract"},    {"*", false, "integer.multiply"},
      {"/", false, "integer.divide"},    {"%", false, "integer.remainder"},   {"&", false, "integer.and"},
      {"|", false, "integer.or"},        {"^", false, "integer.xor"},         {"&^", false, "integer.and_not"},
      {"<<", false, "integer.shift_left"}, {">>", false, "integer.shift_right"}, {"==", false, "integer.equal"},
      {"!=", false, "integer.not_equal"}, {"<", false, "integer.less"},       {"<=", false, "integer.less_equal"},
      {">", false, "integer.greater"},   {">=", false, "integer.greater_equal"}, {"&&", false, ""},
      {"||", false, ""},                 {"", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nativeGoIRIntegerOperation(c.op, c.unary), c.want) << c.op << " unary=" << c.unary;
  }
}

TEST(GoIntegerOperators, FixedWidthBasicKinds) {
  struct Case {
    const char* kind;
    // The expected return value; bits and isSigned describe the record that is filled in besides
    // it.
    bool fixed;
    int64_t bits;
    bool isSigned;
  };
  const Case cases[] = {
      {"int", true, 64, true},      {"int8", true, 8, true},       {"int16", true, 16, true},
      {"int32", true, 32, true},    {"rune", true, 32, true},      {"int64", true, 64, true},
      {"uint", true, 64, false},    {"uint8", true, 8, false},     {"byte", true, 8, false},
      {"uint16", true, 16, false},  {"uint32", true, 32, false},   {"uint64", true, 64, false},
      {"uintptr", true, 64, false}, {"float64", false, 0, true},   {"untyped int", false, 0, true},
      {"bool", false, 0, true},
  };
  // The record is filled even for a refused kind: float64 returns false, yet leaves kind integer,
  // width 0 and signed true. A caller must therefore go by the return value and not by the record.
  for (const Case& c : cases) {
    SemanticType t;
    EXPECT_EQ(nativeFixedIntegerBasic(c.kind, t), c.fixed) << c.kind;
    EXPECT_EQ(t.Kind, "integer") << c.kind;
    EXPECT_EQ(t.TypeOrigin, "explicit") << c.kind;
    EXPECT_EQ(t.Bits, c.bits) << c.kind;
    // Stops the test here if the sign is unset, because the next line dereferences it.
    ASSERT_TRUE(t.Signed.has_value()) << c.kind;
    EXPECT_EQ(*t.Signed, c.isSigned) << c.kind;
  }
}

TEST(GoIntegerOperators, OperationCarriesTypeOriginAndRecordsFeatures) {
  // One set is passed to all three operations, so it shows what they record together.
  std::set<std::string> features;
  SemanticType i8;
  ASSERT_TRUE(nativeFixedIntegerBasic("int8", i8));
  SemanticType u32;
  ASSERT_TRUE(nativeFixedIntegerBasic("uint32", u32));
  ExprRef lit = goIntegerOperation(features, "integer.literal", i8, {}, nullptr, "1");
  ExprRef conv = goIntegerOperation(features, "integer.convert", u32, {goIdentifier("f", nullptr)}, nullptr);
  ExprRef add = goIntegerOperation(features, "integer.add", i8, {goIdentifier("x", nullptr), lit}, nullptr);
  // The type handed in has origin explicit. The literal changes that to inferred in its own
  // operation, while the conversion below keeps explicit, since there the type was written out in
  // the source.
  EXPECT_EQ(lit->TypedOperation->Type.TypeOrigin, "inferred");
  EXPECT_EQ(lit->TypedOperation->Text, "1");
  EXPECT_TRUE(lit->Arguments.empty());
  EXPECT_EQ(conv->TypedOperation->Type.TypeOrigin, "explicit");
  EXPECT_EQ(add->Kind, "typed_operation");
  ASSERT_EQ(add->Arguments.size(), 2u);
  EXPECT_EQ(add->Arguments[0].Value->Name, "x");
  EXPECT_TRUE(add->Type.Kind.empty()) << "the type lives in the operation only";
  // Three operations leave two entries, because the literal and the addition both record int8.
  EXPECT_EQ(features, (std::set<std::string>{"integer.int8.exact", "integer.uint32.exact"}));
}

// ---- cleanups

SemanticStatement deferStmt(const std::string& callee) {
  // Builds a call without arguments and marks it with go_defer, the attribute that the cleanup
  // pass looks for.
  SemanticStatement s = goExpressionStatement(goCall(goIdentifier(callee, nullptr), {}, nullptr), nullptr);
  s.Attributes["go_defer"] = json::Value::Bool(true);
  return s;
}

// A null value stands for a bare return.
SemanticStatement returnStmt(ExprRef value) {
  SemanticStatement s;
  s.Kind = "return";
  s.Expression = std::move(value);
  return s;
}

SemanticStatement block(std::vector<SemanticStatement> statements) {
  SemanticStatement s;
  s.Kind = "block";
  s.Statements = std::move(statements);
  return s;
}

// Gives an empty name when the statement has no expression or the expression has no callee, so a
// wrong shape fails the comparison instead of crashing the test.
std::string calleeOf(const SemanticStatement& s) {
  return s.Expression && s.Expression->Value ? s.Expression->Value->Name : "";
}

TEST(GoCleanup, ReturnsRunTheCleanupsLastFirstWithTheValueStoredBefore) {
  SemanticStatement ifStmt;
  ifStmt.Kind = "if";
  ifStmt.Condition = goIdentifier("c", nullptr);
  ifStmt.Then = std::make_shared<SemanticStatement>(block({returnStmt(goLiteral("number", "1", nullptr))}));
  // The top level holds four statements, two of them defers. The defers leave their places, and
  // the bare cleanups are added again after the last statement.
  SemanticStatement body = block({deferStmt("a"), ifStmt, deferStmt("b"), returnStmt(goIdentifier("x", nullptr))});

  SemanticStatement out = materializeFunctionCleanup(body);
  ASSERT_EQ(out.Statements.size(), 4u);  // if, rewritten return, cleanup b, cleanup a
  EXPECT_EQ(out.Attributes["cleanup_count"].integer(), 2);
  EXPECT_EQ(out.Attributes["cleanup_contract"].text(), "function_lifo_exit");

  const SemanticStatement& nested = out.Statements[0].Then->Statements[0];
  ASSERT_TRUE(goIsTransparentBlock(nested));
  ASSERT_EQ(nested.Statements.size(), 4u);
  // The result is stored before the cleanups run, so nothing they do can change the value that is
  // returned. The return then reads the stored name instead of evaluating the expression a second
  // time.
  EXPECT_EQ(nested.Statements[0].Kind, "assign");
  EXPECT_EQ(nested.Statements[0].Name, "__defer_result_2");
  EXPECT_TRUE(goAttributeTrue(nested.Statements[0].Attributes, "synthetic"));
  EXPECT_TRUE(goAttributeTrue(nested.Statements[0].Attributes, "evaluate_once"));
  EXPECT_EQ(calleeOf(nested.Statements[1]), "b");
  EXPECT_EQ(calleeOf(nested.Statements[2]), "a");
  EXPECT_EQ(nested.Statements[3].Kind, "return");
  EXPECT_EQ(nested.Statements[3].Expression->Name, "__defer_result_2");

  // These two follow the rewritten return at the top level, in reverse order of the defers: b was
  // written last and runs first.
  EXPECT_EQ(calleeOf(out.Statements[2]), "b");
  EXPECT_EQ(calleeOf(out.Statements[3]), "a");
  for (const SemanticStatement& cleanup : {out.Statements[2], nested.Statements[1]}) {
    // A copy that kept the mark would still look like a defer to be moved.
    EXPECT_FALSE(cleanup.Attributes.contains("go_defer"));
    EXPECT_EQ(cleanup.Attributes.at("cleanup_contract").text(), "function_lifo_exit");
  }
  // Every copy has nodes of its own, so numbering the tree gives distinct ids.
  EXPECT_NE(nested.Statements[1].Expression.get(), out.Statements[2].Expression.get());
  // The callee node is compared as well, which shows that the copy goes below the outer
  // expression.
  EXPECT_NE(nested.Statements[1].Expression->Value.get(), out.Statements[2].Expression->Value.get());
}

TEST(GoCleanup, BodiesWithoutTopLevelDefersStayAsTheyAre) {
  SemanticStatement ifStmt;
  ifStmt.Kind = "if";
  ifStmt.Then = std::make_shared<SemanticStatement>(block({deferStmt("a")}));
  // An empty block, a block whose only defer is nested under an if, and a statement that is not a
  // block. None has a defer directly at its top level.
  const std::vector<SemanticStatement> bodies = {
      block({}),
      block({ifStmt, returnStmt(nullptr)}),
      goExpressionStatement(goIdentifier("x", nullptr), nullptr),
  };
  for (const SemanticStatement& body : bodies) {
    SemanticStatement out = materializeFunctionCleanup(body);
    // Comparing the JSON texts covers the tree in one step, without naming each field.
    EXPECT_EQ(*json::Marshal(out), *json::Marshal(body));
  }
}

TEST(GoCleanup, ReturnsInsideSwitchCasesAndLoopsAreRewrittenButNotInsideFunctionValues) {
  SemanticStatement caseStmt;
  caseStmt.Kind = "switch_case";
  caseStmt.Body = std::make_shared<SemanticStatement>(block({returnStmt(nullptr)}));
  SemanticStatement sw;
  sw.Kind = "switch";
  sw.Statements.push_back(caseStmt);
  SemanticStatement loop;
  loop.Kind = "while";
  loop.Body = std::make_shared<SemanticStatement>(block({returnStmt(nullptr)}));
  auto fn = std::make_shared<SemanticExpression>();
  fn->Kind = "function";
  fn->Function = std::make_shared<SemanticFunction>();
  fn->Function->Body = std::make_shared<SemanticStatement>(block({returnStmt(nullptr)}));
  // The return in here leaves g and not the surrounding function, so the outer cleanup must not
  // run at that point.
  SemanticStatement bindFn = goAssign("g", fn, nullptr);

  SemanticStatement out = materializeFunctionCleanup(block({deferStmt("a"), sw, loop, bindFn}));
  // Once the defer is taken out, the indices move down by one: the switch is at 0, the loop at 1
  // and the assignment of the function value at 2.
  EXPECT_TRUE(goIsTransparentBlock(out.Statements[0].Statements[0].Body->Statements[0]));
  EXPECT_TRUE(goIsTransparentBlock(out.Statements[1].Body->Statements[0]));
  const auto& inner = out.Statements[2].Expression->Function->Body->Statements[0];
  EXPECT_EQ(inner.Kind, "return");
  // A bare return gets no stored value.
  const auto& rewritten = out.Statements[1].Body->Statements[0];
  // The two statements are the cleanup and the return itself; a stored result would make it three.
  ASSERT_EQ(rewritten.Statements.size(), 2u);
  EXPECT_EQ(calleeOf(rewritten.Statements[0]), "a");
}

TEST(GoCleanup, OperandStoresStayWhereTheDeferWasWritten) {
  // Go evaluates the arguments of a deferred call when the defer is executed. This store captures
  // x at that point, and the call reads the captured name later.
  SemanticStatement store = goAssign("native_defer_0_0", goIdentifier("x", nullptr), nullptr);
  SemanticStatement deferred = deferStmt("show");
  deferred.Expression->Arguments.push_back(SemanticArgument{"", false, goIdentifier("native_defer_0_0", nullptr)});
  SemanticStatement site = goTransparentBlock({store, deferred}, nullptr);
  // Changes x after the defer. The deferred call must not see the 2, which holds because its
  // argument is the stored name and not x.
  SemanticStatement later = goAssign("x", goLiteral("number", "2", nullptr), nullptr);

  SemanticStatement out = materializeFunctionCleanup(block({site, later}));
  ASSERT_EQ(out.Statements.size(), 3u);
  ASSERT_TRUE(goIsTransparentBlock(out.Statements[0]));
  // Only the call was moved out of the block; the store stays, ahead of the later assignment.
  ASSERT_EQ(out.Statements[0].Statements.size(), 1u);
  EXPECT_EQ(out.Statements[0].Statements[0].Name, "native_defer_0_0");
  EXPECT_EQ(out.Statements[1].Name, "x");
  EXPECT_EQ(calleeOf(out.Statements[2]), "show");
  EXPECT_EQ(out.Statements[2].Expression->Arguments[0].Value->Name, "native_defer_0_0");
}

// ---- call order

matrix::SparseMatrix graph(int64_t n, const std::vector<std::pair<int64_t, int64_t>>& edges) {
  // Row and column are function indices in declaration order, and a nonzero entry at (r, c) says
  // that r calls c.
  matrix::SparseMatrix m = matrix::NewSparseMatrix(n, n);
  for (auto [r, c] : edges) m.Set(r, c, 1.0);
  return m;
}

TEST(GoCallOrder, CalleesComeFirstAndCyclesKeepTheirDeclarationOrder) {
  struct Case {
    const char* name;
    int64_t n;
    std::vector<std::pair<int64_t, int64_t>> edges;
    std::vector<size_t> want;
  };
  // In the first row A is 0, B is 1 and C is 2. Starting from A, its callee C is placed first,
  // then A, then B, which gives 2, 0, 1. In the mutual recursion 0 leads to 1, whose call back to
  // 0 is not followed again, so 1 is placed before 0.
  const Case cases[] = {
      {"A calls C, B calls A", 3, {{0, 2}, {1, 0}}, {2, 0, 1}},
      {"self call", 2, {{0, 0}}, {0, 1}},
      {"mutual recursion: first declared comes last", 2, {{0, 1}, {1, 0}}, {1, 0}},
      {"no calls keep source order", 3, {}, {0, 1, 2}},
      {"callees in ascending order", 3, {{0, 2}, {0, 1}}, {1, 2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(goCallOrder(graph(c.n, c.edges)), c.want) << c.name;
  }
}

TEST(GoCallOrder, LongCallChainsNeedNoDeepRecursion) {
  // Each function calls the next one, so a walk that recursed once per call would need about
  // 200000 nested frames and could exhaust the stack.
  const int64_t n = 200000;
  std::vector<std::pair<int64_t, int64_t>> edges;
  for (int64_t i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
  std::vector<size_t> order = goCallOrder(graph(n, edges));
  ASSERT_EQ(order.size(), static_cast<size_t>(n));
  // The last function calls nothing and comes first; function 0 depends on the whole chain and
  // comes last.
  EXPECT_EQ(order.front(), static_cast<size_t>(n - 1));
  EXPECT_EQ(order.back(), 0u);
}

TEST(GoTypeBudget, StopsAtTheMappingBoundAndAtTheFileBound) {
  // The first number bounds one mapping and the second the whole file. With 100 for the file, the
  // bound of 3 is the one reached here.
  GoTypeBudget perMapping(3, 100);
  perMapping.beginMapping();
  EXPECT_TRUE(perMapping.take() && perMapping.take() && perMapping.take());
  EXPECT_FALSE(perMapping.take());
  EXPECT_EQ(perMapping.error().Text(), "Go type mapping exceeds 3 records");
  // Starting a new mapping resets the count of a mapping but not a failure that has already
  // happened.
  perMapping.beginMapping();
  EXPECT_FALSE(perMapping.take()) << "a passed bound stays passed";

  // Two mappings of two records use 4 of the 5 allowed for the file. In the third mapping the
  // first record is the fifth and passes, and the second is refused although that mapping is still
  // below its own bound of 3.
  GoTypeBudget perFile(3, 5);
  for (int i = 0; i < 2; ++i) {
    perFile.beginMapping();
    EXPECT_TRUE(perFile.take() && perFile.take());
  }
  perFile.beginMapping();
  EXPECT_TRUE(perFile.take());
  EXPECT_FALSE(perFile.take());
  EXPECT_EQ(perFile.error().Text(), "Go type mapping exceeds 5 records");
  EXPECT_EQ(GoTypeBudget::kPerMapping, 100000);
  EXPECT_EQ(GoTypeBudget::kPerFile, 1000000);
}

}  // namespace
}  // namespace qm
