// The native Go lowering of real Go source (answers from the Go helper):
// expressions, statements, assignments, switches and functions, as compact
// texts of the lowered trees, and the exact failures of constructs outside
// the lowered subset.
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <string>

#include "go_lowering_fixture.h"

namespace qm {
namespace {

using gotest::LoweredGo;

// A file of package main using fmt, with `decls` at top level and `body` as
// main's body.
std::string Program(const std::string& decls, const std::string& body) {
  return "package main\n\nimport \"fmt\"\n\nvar _ = fmt.Println\n\n" + decls + "\n\nfunc main() {\n" + body + "\n}\n";
}

// One row of a table for RunCases: a small Go program in two pieces and the exact text its main
// body must lower to.
struct Case {
  // Used only to label the messages and the printed output, so that a failing row can be found in
  // its table.
  const char* name;
  // Go source placed before main: types, functions, methods and package constants. Empty where the
  // row needs none.
  const char* decls;
  const char* body;
  // Compared character by character, so a change in temporary numbering or in spacing fails the
  // row just as a changed meaning does.
  const char* want;
};

// Lowers the rows one after another. A failed ASSERT returns from this function and drops the
// remaining rows, while a failed EXPECT lets the next row run, so one changed lowering still
// reports the others.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // A new object for each row, so the numbering of native_var_, native_function_ and the
    // temporaries starts again at 0 and a row's text does not depend on the rows before it.
    LoweredGo g(Program(c.decls, c.body));
    // Must hold before answer is dereferenced in the next check.
    ASSERT_TRUE(g.ok()) << c.name << ": " << g.error;
    // A type error is tolerated only when the answer also marks it as a boundary error; otherwise
    // a typing mistake in a row's Go source stops here and is not mistaken for a lowering
    // difference.
    ASSERT_TRUE(g.answer->type_error.empty() || g.answer->boundary_error) << c.name << ": " << g.answer->type_error;
    // The text is taken before Failure() is read below, because the failure to look for is one
    // that arises while the body is lowered.
    const std::string got = g.BodyText();
    // Setting QM_PRINT_LOWERING prints the text in the shape of a table row, ready to be copied
    // after an intended change. Only the name and the text are real; the source columns come out
    // as "...". The row is still compared afterwards.
    if (getenv("QM_PRINT_LOWERING")) std::cout << "      {\"" << c.name << "\", ..., R\"(" << got << ")\"},\n";
    EXPECT_EQ(got, c.want) << c.name;
    // A matching text alone is not enough: the lowering must also have kept no failure.
    EXPECT_EQ(g.Failure(), "") << c.name;
  }
}

// The type inside the angle brackets is the Go type of the result, with int and uint shown as 64
// bits wide. Reading an integer variable wraps it in integer.value, and an untyped constant takes
// its operand's type: in x + 1 with an int8 x, the 1 is an int8 literal. Floats stay plain, so f <
// g is an ordinary comparison.
TEST(GoLowering, FixedWidthIntegerExpressions) {
  // Comes first because the programs built below get their parsed and checked form from the Go
  // helper.
  QM_REQUIRE_GO_HELPER();
  // Slice positions move from Go's base 0 to base 1, while map keys stay as they are: with i = 2,
  // a[i] reads position i + 1 = 3, but m[k] uses k unchanged. In the shift, the count keeps its
  // own uint64 type and the result keeps the int32 of the left operand.
  RunCases({
      {"hex literal", "", "var x int64 = 0x1F\n_ = x", R"(block[native_var_0 <- integer.literal<int64>:31; _ <- integer.value<int64>(native_var_0)])"},
      {"int8 add", "", "var x int8\ny := x + 1\n_ = y", R"(block[native_var_0 <- integer.literal<int8>:0; native_var_1 <- integer.add<int8>(integer.value<int8>(native_var_0), integer.literal<int8>:1); _ <- integer.value<int8>(native_var_1)])"},
      {"unary", "", "var x int16\n_ = -x\n_ = ^x\n_ = +x", R"(block[native_var_0 <- integer.literal<int16>:0; _ <- integer.negate<int16>(integer.value<int16>(native_var_0)); _ <- integer.complement<int16>(integer.value<int16>(native_var_0)); _ <- integer.value<int16>(integer.value<int16>(native_var_0))])"},
      {"slice element", "", "var a []uint16\ni := 2\n_ = a[i]", R"(block[native_var_0 <- string:""; native_var_1 <- integer.literal<int64>:2; _ <- integer.value<uint16>(native_var_0[(integer.value<int64>(native_var_1) + integer.literal<int64>:1)])])"},
      {"map element", "", "var m map[uint16]uint16\nvar k uint16\n_ = m[k]", R"(block[native_var_0 <- string:""; native_var_1 <- integer.literal<uint16>:0; _ <- integer.value<uint16>(native_var_0[integer.value<uint16>(native_var_1)])])"},
      {"conversion", "", "f := 2.5\n_ = (int32(f))\n_ = int32(f) + 1", R"(block[native_var_0 <- number:2.5; _ <- integer.convert<int32>(native_var_0); _ <- integer.add<int32>(integer.convert<int32>(native_var_0), integer.literal<int32>:1)])"},
      {"shift in own width", "", "var x int32\nvar s uint\n_ = x << s", R"(block[native_var_0 <- integer.literal<int32>:0; native_var_1 <- integer.literal<uint64>:0; _ <- integer.shift_left<int32>(integer.value<int32>(native_var_0), integer.value<uint64>(native_var_1))])"},
      {"comparisons", "", "var a, b int32\n_ = a < b\nvar f, g float64\n_ = f < g", R"(block[tblock[native_var_0 <- integer.literal<int32>:0; native_var_1 <- integer.literal<int32>:0]; _ <- integer.less<int32>(integer.value<int32>(native_var_0), integer.value<int32>(native_var_1)); tblock[native_var_2 <- number:0; native_var_3 <- number:0]; _ <- (native_var_2 < native_var_3)])"},
      {"call in parentheses", "func g() int { return 1 }", "_ = (g())", R"(block[_ <- integer.value<int64>(native_function_0())])"},
      {"defined type over int is int's width", "type ID int", "var v ID = 3\n_ = v + 1", R"(block[native_var_0 <- integer.literal<int64>:3; _ <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1)])"},
  });
}

// Covers literals, the built-in calls, selectors, function literals and assertions. The rows also
// pin down what is told apart by meaning and not by name: Println becomes print only when it is
// fmt's, while a method called Println is an ordinary function call with its receiver as first
// argument.
TEST(GoLowering, Expressions) {
  QM_REQUIRE_GO_HELPER();
  // A constant index is shifted at once, so xs[1] reads number:2 and s[0] reads number:1, but the
  // bound in xs[1:] stays 1 and the open end is _missing. Numeric slices are made by
  // __make_float64, others by __make with the type as first argument. A function literal shares
  // the counter of its surroundings: its parameters take 1 and 2, so the next local is
  // native_var_3.
  RunCases({
      {"constants", "", "_ = true\n_ = 2.0\n_ = 0.5\n_ = \"a\\nb\"", R"(block[_ <- boolean:TRUE; _ <- number:2.0; _ <- number:0.5; _ <- string:"a\nb"])"},
      // len gives a Go int: the count taken in as an exact integer.
      {"len", "const c = \"abc\"", "s := []string{}\n_ = len(s)\n_ = len(c)",
       R"(block[native_var_0 <- {}; _ <- integer.value<int64>(length(native_var_0)); )"
       R"(_ <- integer.value<int64>(length(string:"abc"))])"},
      // append over a slice of single values joins like c(); the variadic
      // form passes the slice.
      {"append", "", "xs := []float64{}\nys := []float64{2}\nxs = append(xs, 1)\nxs = append(xs, ys...)",
       R"(block[native_var_0 <- {}; native_var_1 <- {number:2.0}; native_var_0 <- c(native_var_0, number:1.0); native_var_0 <- c(native_var_0, native_var_1)])"},
      {"nil forms", "type T struct{}", "var p *T = nil\n_ = p\n_ = []int(nil)\n_ = map[string]int(nil)\n_ = (*T)(nil)", R"(block[native_var_0 <- null:null; _ <- native_var_0; _ <- null:null; _ <- null:null; _ <- null:null])"},
      {"struct literal", "type P struct{ X int }", "k := \"a\"\n_ = P{X: 1}\n_ = k", R"(block[native_var_0 <- string:"a"; _ <- {{string:"X", integer.literal<int64>:1}}; _ <- native_var_0])"},
      {"index and slice", "", "xs := []int{1, 2}\n_ = xs[1]\n_ = xs[1:]\ns := \"ab\"\n_ = s[0]", R"(block[native_var_0 <- {integer.literal<int64>:1, integer.literal<int64>:2}; _ <- integer.value<int64>(native_var_0[number:2]); _ <- native_var_0[slice integer.literal<int64>:1, _missing]; native_var_1 <- string:"ab"; _ <- integer.value<uint8>(native_var_1[number:1])])"},
      {"selectors", "type P struct{ X int }", "p := P{}\n_ = p.X\n_ = fmt.Sprint", R"(block[native_var_0 <- {}; _ <- native_var_0.X; _ <- fmt.Sprint])"},
      {"make", "", "n := 3\n_ = make([]int, n, 4)\n_ = make([]float64, n)\n_ = make(map[string]int)\n_ = make([]string, n)", R"(block[native_var_0 <- integer.literal<int64>:3; _ <- __make_float64(integer.value<int64>(native_var_0), integer.literal<int64>:4); _ <- __make_float64(integer.value<int64>(native_var_0)); _ <- __make(type:map(native_symbol_string, native_symbol_int)); _ <- __make(type:array(native_symbol_string), integer.value<int64>(native_var_0))])"},
      {"println only from fmt", "type L struct{}\nfunc (L) Println(v int) {}", "var l L\nfmt.Println(1, \"a\")\nl.Println(2)", R"(block[native_var_0 <- string:""; print(integer.literal<int64>:1, string:"a"); native_function_0(native_var_0, integer.literal<int64>:2)])"},
      {"function literal", "", "f := func(a, b int) int { return a + b }\n_ = f(1, 2)\ng := func(int) {}\n_ = g", R"(block[native_var_0 <- func(native_var_1, native_var_2) block[return integer.add<int64>(integer.value<int64>(native_var_1), integer.value<int64>(native_var_2))]; _ <- native_var_0(integer.literal<int64>:1, integer.literal<int64>:2); native_var_3 <- func() block[]; _ <- native_var_3])"},
      {"type assertion", "", "var v interface{} = 1\n_ = v.(int)", R"(block[native_var_0 <- integer.literal<int64>:1; _ <- __type_assert(native_var_0)])"},
      {"first local is numbered 0", "type P struct{ X int }", "a := 1\n_ = P{X: a}", R"(block[native_var_0 <- integer.literal<int64>:1; _ <- {{string:"X", integer.value<int64>(native_var_0)}}])"},
  });
}

// Constants are their values wherever they are used: iota and the implicit
// repetition of a group's previous expression, skipped names and typed
// constants, at package and at function level; the declaration itself runs
// nothing (an empty block). Untyped arithmetic is exact, then a float
// value is its nearest float64 as a floating literal.
TEST(GoLowering, ConstantsAreTheirValues) {
  QM_REQUIRE_GO_HELPER();
  // Worked values: KB is 1 << 10 = 1024 and MB is 1 << 20 = 1048576, together 1049600. The local x
  // is 0 and y, two places later, is 20. Mon repeats "Day = iota + 1" with iota 1, giving an int8
  // 2, and S repeats -iota, giving -1. 5 / 2 is integer division, 2, but 5 / 2.0 is 2.5; 0.1 + 0.2
  // gives 0.3, where float64 addition would give 0.30000000000000004.
  RunCases({
      {"iota repeated", "const (\nA = iota\nB\nC\n)", "_, _, _ = A, B, C",
       R"(block[tblock[native_parallel_0_0 <- integer.literal<int64>:0; native_parallel_0_1 <- integer.literal<int64>:1; native_parallel_0_2 <- integer.literal<int64>:2; _ <- native_parallel_0_0; _ <- native_parallel_0_1; _ <- native_parallel_0_2]])"},
      {"iota arithmetic and skipped names", "const (\n_ = iota\nKB = 1 << (10 * iota)\nMB\n)",
       "const (\nx = iota * 10\n_\ny\n)\n_ = MB + KB\n_ = y - x",
       R"(block[block[]; _ <- integer.literal<int64>:1049600; _ <- integer.literal<int64>:20])"},
      {"typed and paired", "type Day int8\nconst (\nSun Day = iota + 1\nMon\n)\nconst (\nP, Q = iota, -iota\nR, S\n)",
       "var d Day = Mon\n_ = d + Sun\n_ = S",
       R"(block[native_var_0 <- integer.literal<int8>:2; _ <- integer.add<int8>(integer.value<int8>(native_var_0), integer.literal<int8>:1); _ <- integer.literal<int64>:-1])"},
      {"floats folded exactly", "", "_ = 1_000.5\n_ = 5 / 2.0\n_ = 5 / 2\n_ = 0.1 + 0.2\n_ = 1 / 3.0",
       R"(block[_ <- number:1000.5; _ <- number:2.5; _ <- integer.literal<int64>:2; _ <- number:0.3; _ <- number:0.3333333333333333])"},
      {"float forms", "const big = 1e300", "_ = big * 1e8\n_ = 1e-7\n_ = float32(0.1)\nvar f float64 = 3\n_ = f",
       R"(block[_ <- number:1.0e+308; _ <- number:1.0e-07; _ <- number:0.10000000149011612; native_var_0 <- number:3.0; _ <- native_var_0])"},
  });
}

// A Go for becomes a while inside its own block, which holds the init statement and so keeps the
// loop variable local. The post statement moves to the end of the loop body, and a range loop
// becomes a for over the values.
TEST(GoLowering, Statements) {
  QM_REQUIRE_GO_HELPER();
  // A continue would jump over the post statement at the end of the body, so a copy of it runs
  // first: without it, the loop with "if i == 1" would stay at 1 forever. The labelled continue
  // copies the outer loop's i++ even though it stands in the inner range loop. A plain continue in
  // that range loop needs no copy, as there is no post statement.
  RunCases({
      {"endless loop", "", "for {\nbreak\n}", R"(block[block[while boolean:TRUE block[break]]])"},
      {"counting loop", "", "n := 3\nfor i := 0; i < n; i++ {\nfmt.Println(i)\n}", R"(block[native_var_0 <- integer.literal<int64>:3; block[native_var_1 <- integer.literal<int64>:0; while integer.less<int64>(integer.value<int64>(native_var_1), integer.value<int64>(native_var_0)) block[print(integer.value<int64>(native_var_1)); native_var_1 <- integer.add<int64>(integer.value<int64>(native_var_1), integer.literal<int64>:1)]]])"},
      {"continue runs the post statement", "", "for i := 0; i < 3; i++ {\nif i == 1 {\ncontinue\n}\n}", R"(block[block[native_var_0 <- integer.literal<int64>:0; while integer.less<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:3) block[if integer.equal<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1) block[tblock[native_var_0 <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1); continue]]; native_var_0 <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1)]]])"},
      {"labelled continue to the outer loop", "",
       "outer:\nfor i := 0; i < 2; i++ {\nfor _, v := range []int{1} {\nif v > i {\ncontinue outer\n}\ncontinue\n}\n}", R"(block[block[native_var_0 <- integer.literal<int64>:0; while integer.less<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:2) block[for native_var_1 in {integer.literal<int64>:1} block[if integer.greater<int64>(integer.value<int64>(native_var_1), integer.value<int64>(native_var_0)) block[tblock[native_var_0 <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1); continue]]; continue]; native_var_0 <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1)]]])"},
      {"labelled break", "", "outer:\nfor {\nbreak outer\n}", R"(block[block[while boolean:TRUE block[break]]])"},
      {"if with init", "func f() int { return 1 }", "if x := f(); x > 0 {\n} else if x < 0 {\n} else {\n}", R"(block[block[native_var_0 <- native_function_0(); if integer.greater<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:0) block[] else if integer.less<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:0) block[] else block[]]])"},
      {"range forms", "", "xs := []string{\"a\"}\nfor _, v := range xs {\n_ = v\n}\nfor i := range xs {\n_ = i\n}", R"(block[native_var_0 <- {string:"a"}; for native_var_1 in native_var_0 block[_ <- native_var_1]; for _ in native_var_0 block[_ <- integer.value<int64>(native_var_2)]])"},
      {"returns", "func two() (int, int) { return 1, 2 }", "a, b := two()\n_, _ = a, b\nreturn", R"(block[tblock[native_result_product_0 <- native_function_0(); native_var_0 <- native_result_product_0[number:1]; native_var_1 <- native_result_product_0[number:2]]; tblock[native_parallel_1_0 <- integer.value<int64>(native_var_0); native_parallel_1_1 <- integer.value<int64>(native_var_1); _ <- native_parallel_1_0; _ <- native_parallel_1_1]; return])"},
      {"empty statement and block", "", ";\n{\n}", R"(block[block[]; block[]])"},
      {"fallthrough", "", "switch 1 {\ncase 1:\nfallthrough\ncase 2:\n}", R"(block[switch integer.literal<int64>:1 [switch_case(integer.literal<int64>:1) block[goto]; switch_case(integer.literal<int64>:2) block[]]])"},
  });
}

// Compound assignments and increments turn into a plain store of an operation, done in the
// target's own type so that an int8 wraps as int8. Stores to elements, fields and pointers go
// through __index_set, __member_set and __assign_target or __incdec_target.
TEST(GoLowering, AssignmentsAndDeclarations) {
  QM_REQUIRE_GO_HELPER();
  // A parallel assignment reads its right sides into native_parallel_ temporaries before it stores
  // anything. For the swap with a = 1 and b = 2 this gives 2 and 1; storing directly would leave 2
  // in both. A var declaration such as "var e, g int = 1, 2" needs no temporaries, since its new
  // names are not yet in scope on the right. Several results go into one native_result_product_
  // and are read from positions 1 and 2; both kinds of temporary share one counter.
  RunCases({
      {"compound on int", "", "x := 1\nx += 2", R"(block[native_var_0 <- integer.literal<int64>:1; native_var_0 <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:2)])"},
      {"compound on int8 wraps", "", "var x int8\nx += 100\nx -= 1\nx <<= 1", R"(block[native_var_0 <- integer.literal<int8>:0; native_var_0 <- integer.add<int8>(integer.value<int8>(native_var_0), integer.literal<int8>:100); native_var_0 <- integer.subtract<int8>(integer.value<int8>(native_var_0), integer.literal<int8>:1); native_var_0 <- integer.shift_left<int8>(integer.value<int8>(native_var_0), number:1)])"},
      {"compound on float", "", "f := 1.5\nf *= 2", R"(block[native_var_0 <- number:1.5; native_var_0 <- (native_var_0 * number:2.0)])"},
      {"element stores", "func table() map[string]int { return nil }", "a := []int{1}\ni := 0\nv := 2\na[i] += v\nm := table()\nk := \"k\"\nm[k] = v", R"(block[native_var_0 <- {integer.literal<int64>:1}; native_var_1 <- integer.literal<int64>:0; native_var_2 <- integer.literal<int64>:2; __index_set(native_var_0, (integer.value<int64>(native_var_1) + integer.literal<int64>:1), integer.add<int64>(integer.value<int64>(native_var_0[(integer.value<int64>(native_var_1) + integer.literal<int64>:1)]), integer.value<int64>(native_var_2))); native_var_3 <- native_function_0(); native_var_4 <- string:"k"; __index_set(native_var_3, native_var_4, integer.value<int64>(native_var_2))])"},
      {"field stores", "type P struct{ n int; s string }", "p := &P{}\np.n -= 1\np.s += \"x\"\np.n++", R"(block[native_var_0 <- &{}; __member_set(native_var_0, string:"n", integer.subtract<int64>(native_var_0.n, integer.literal<int64>:1)); __member_set(native_var_0, string:"s", (__member_get(native_var_0, string:"s") + string:"x")); __member_set(native_var_0, string:"n", integer.add<int64>(native_var_0.n, integer.literal<int64>:1))])"},
      {"pointer targets", "", "n := 1\np := &n\n*p = 2\n*p++", R"(block[native_var_0 <- integer.literal<int64>:1; native_var_1 <- &native_var_0; __assign_target(*native_var_1, integer.literal<int64>:2); __incdec_target(*native_var_1, string:"+")])"},
      {"increments", "", "var a int32\na++\nvar f float64\nf--\nxs := []uint8{1}\nxs[0]++", R"(block[native_var_0 <- integer.literal<int32>:0; native_var_0 <- integer.add<int32>(integer.value<int32>(native_var_0), integer.literal<int32>:1); native_var_1 <- number:0; native_var_1 <- (native_var_1 - number:1); native_var_2 <- {integer.literal<uint8>:1}; __index_set(native_var_2, number:1, integer.add<uint8>(integer.value<uint8>(native_var_2[number:1]), integer.literal<uint8>:1))])"},
      {"multiple results", "func f() (int, error) { return 1, nil }", "q, r := f()\n_, err := f()\n_, _, _ = q, r, err", R"(block[tblock[native_result_product_0 <- native_function_0(); native_var_0 <- native_result_product_0[number:1]; native_var_1 <- native_result_product_0[number:2]]; tblock[native_result_product_1 <- native_function_0(); _ <- native_result_product_1[number:1]; native_var_2 <- native_result_product_1[number:2]]; tblock[native_parallel_2_0 <- integer.value<int64>(native_var_0); native_parallel_2_1 <- native_var_1; native_parallel_2_2 <- native_var_2; _ <- native_parallel_2_0; _ <- native_parallel_2_1; _ <- native_parallel_2_2]])"},
      {"comma ok", "func table() map[string]int { return nil }", "m := table()\nv, ok := m[\"a\"]\n_, _ = v, ok", R"(block[native_var_0 <- native_function_0(); tblock[native_result_product_0 <- native_var_0[string:"a"]; native_var_1 <- native_result_product_0[number:1]; native_var_2 <- native_result_product_0[number:2]]; tblock[native_parallel_1_0 <- integer.value<int64>(native_var_1); native_parallel_1_1 <- native_var_2; _ <- native_parallel_1_0; _ <- native_parallel_1_1]])"},
      {"swap", "", "a, b := 1, 2\na, b = b, a", R"(block[tblock[native_parallel_0_0 <- integer.literal<int64>:1; native_parallel_0_1 <- integer.literal<int64>:2; native_var_0 <- native_parallel_0_0; native_var_1 <- native_parallel_0_1]; tblock[native_parallel_1_0 <- integer.value<int64>(native_var_1); native_parallel_1_1 <- integer.value<int64>(native_var_0); native_var_0 <- native_parallel_1_0; native_var_1 <- native_parallel_1_1]])"},
      {"zero values", "", "var s string\nvar n int32\nvar ok bool\nvar f float64\nvar c complex128\n_, _, _, _, _ = s, n, ok, f, c", R"(block[native_var_0 <- string:""; native_var_1 <- integer.literal<int32>:0; native_var_2 <- boolean:FALSE; native_var_3 <- number:0; native_var_4 <- number:0; tblock[native_parallel_0_0 <- native_var_0; native_parallel_0_1 <- integer.value<int32>(native_var_1); native_parallel_0_2 <- native_var_2; native_parallel_0_3 <- native_var_3; native_parallel_0_4 <- native_var_4; _ <- native_parallel_0_0; _ <- native_parallel_0_1; _ <- native_parallel_0_2; _ <- native_parallel_0_3; _ <- native_parallel_0_4]])"},
      {"zero value of a function is nil", "", "var f func(int) int\nvar g func()\n_, _ = f, g", R"(block[native_var_0 <- null:null; native_var_1 <- null:null; tblock[native_parallel_0_0 <- native_var_0; native_parallel_0_1 <- native_var_1; _ <- native_parallel_0_0; _ <- native_parallel_0_1]])"},
      {"several names", "func f() (int, int) { return 1, 2 }", "var a, b string\nvar c, d = f()\nvar e, g int = 1, 2\n_, _, _, _, _, _ = a, b, c, d, e, g", R"(block[tblock[native_var_0 <- string:""; native_var_1 <- string:""]; tblock[native_result_product_0 <- native_function_0(); native_var_2 <- native_result_product_0[number:1]; native_var_3 <- native_result_product_0[number:2]]; tblock[native_var_4 <- integer.literal<int64>:1; native_var_5 <- integer.literal<int64>:2]; tblock[native_parallel_1_0 <- native_var_0; native_parallel_1_1 <- native_var_1; native_parallel_1_2 <- integer.value<int64>(native_var_2); native_parallel_1_3 <- integer.value<int64>(native_var_3); native_parallel_1_4 <- integer.value<int64>(native_var_4); native_parallel_1_5 <- integer.value<int64>(native_var_5); _ <- native_parallel_1_0; _ <- native_parallel_1_1; _ <- native_parallel_1_2; _ <- native_parallel_1_3; _ <- native_parallel_1_4; _ <- native_parallel_1_5]])"},
      {"groups", "", "var (\nx = 1\ny = x + 1\n)\nconst (\nA = iota\nB\n)\n_, _, _, _ = x, y, A, B", R"(block[tblock[native_var_0 <- integer.literal<int64>:1; native_var_1 <- integer.add<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:1)]; block[]; tblock[native_parallel_0_0 <- integer.value<int64>(native_var_0); native_parallel_0_1 <- integer.value<int64>(native_var_1); native_parallel_0_2 <- integer.literal<int64>:0; native_parallel_0_3 <- integer.literal<int64>:1; _ <- native_parallel_0_0; _ <- native_parallel_0_1; _ <- native_parallel_0_2; _ <- native_parallel_0_3]])"},
      {"local type declaration", "", "type T int\nvar t T\n_ = t", R"(block[block[]; native_var_0 <- integer.literal<int64>:0; _ <- integer.value<int64>(native_var_0)])"},
  });
}

// A switch without a tag compares its cases with TRUE, and an init statement adds a surrounding
// block. For select, the communication of a clause is shown after the bar, and a received variable
// is bound there, before the clause's block.
TEST(GoLowering, SwitchesSelectAndConcurrency) {
  QM_REQUIRE_GO_HELPER();
  // A type switch variable is declared anew in each clause that uses it. With the single type int,
  // the clause asserts the value, so v + 1 is integer arithmetic; with several types, or in
  // default, v is the unchanged interface value. When the operand is a call, its result is first
  // kept in native_type_switch_0, so that testing the clauses and binding the variable do not run
  // the call again.
  RunCases({
      {"expressionless", "", "a := 1\nswitch {\ncase a > 0:\nfmt.Println(a)\n}", R"(block[native_var_0 <- integer.literal<int64>:1; switch boolean:TRUE [switch_case(integer.greater<int64>(integer.value<int64>(native_var_0), integer.literal<int64>:0)) block[print(integer.value<int64>(native_var_0))]]])"},
      {"tag with several patterns", "", "x := 1\nswitch x {\ncase 1, 2:\ndefault:\n}", R"(block[native_var_0 <- integer.literal<int64>:1; switch integer.value<int64>(native_var_0) [switch_case(integer.literal<int64>:1, integer.literal<int64>:2) block[]; switch_default block[]]])"},
      {"switch with init", "func f() int { return 2 }", "switch k := f(); k {\ncase 2:\nfmt.Println(k)\n}", R"(block[block[native_var_0 <- native_function_0(); switch integer.value<int64>(native_var_0) [switch_case(integer.literal<int64>:2) block[print(integer.value<int64>(native_var_0))]]]])"},
      {"type switch without a variable", "", "var x interface{} = 1\nswitch x.(type) {\ncase string:\ncase nil:\n}", R"(block[native_var_0 <- integer.literal<int64>:1; switch native_var_0 [switch_case(native_symbol_string) block[]; switch_case(null:null) block[]]])"},
      {"type switch binds its variable", "",
       "var x interface{} = 1\nswitch v := x.(type) {\ncase int:\nfmt.Println(v + 1)\ncase string, bool:\nfmt.Println(v)\ndefault:\n_ = v\n}",
       R"(block[native_var_0 <- integer.literal<int64>:1; switch native_var_0 [switch_case(native_symbol_int) block[native_var_1 <- __type_assert(native_var_0); print(integer.add<int64>(integer.value<int64>(native_var_1), integer.literal<int64>:1))]; switch_case(native_symbol_string, native_symbol_bool) block[native_var_2 <- native_var_0; print(native_var_2)]; switch_default block[native_var_3 <- native_var_0; _ <- native_var_3]]])"},
      {"type switch on a call", "func get() interface{} { return 1 }",
       "switch v := get().(type) {\ncase int:\n_ = v\n}", R"(block[block[native_type_switch_0 <- native_function_0(); switch native_type_switch_0 [switch_case(native_symbol_int) block[native_var_0 <- __type_assert(native_type_switch_0); _ <- integer.value<int64>(native_var_0)]]]])"},
      {"select", "", "var ch chan string\nselect {\ncase ch <- \"a\":\ncase v := <-ch:\n_ = v\ndefault:\n}", R"(block[native_var_0 <- string:""; switch <none> [select_case( | __channel_send(native_var_0, string:"a")) block[]; select_case( | native_var_1 <- <-native_var_0) block[_ <- native_var_1]; select_default block[]]])"},
      {"go and send", "", "var ch chan int\ngo func() {\nch <- 1\n}()\nch <- 2", R"(block[native_var_0 <- string:""; func() block[__channel_send(native_var_0, integer.literal<int64>:1)](); __channel_send(native_var_0, integer.literal<int64>:2)])"},
      {"break inside a switch", "", "switch {\ncase true:\nbreak\n}", R"(block[switch boolean:TRUE [switch_case(boolean:TRUE) block[break]]])"},
  });
}

// There is no defer in the lowered text: the calls are written out at the exits of the function,
// last deferred first. What must be fixed at the defer statement is saved there in native_defer_
// temporaries.
TEST(GoLowering, DeferredCalls) {
  QM_REQUIRE_GO_HELPER();
  // In the first row x is 1 at the defer and 5 afterwards; the saved native_defer_0_0 makes show
  // receive 1. The constant 2 cannot change and is passed directly. A function variable is saved
  // too, since f is set to nil before it is called. In the last row the call is written twice,
  // before the return in the case and at the end of the body, so that both ways out run it once.
  RunCases({
      {"arguments are evaluated at the defer", "func show(a, b int) {}",
       "x := 1\ndefer show(x, 2)\nx = 5\nfmt.Println(x)", R"(block[native_var_0 <- integer.literal<int64>:1; tblock[native_defer_0_0 <- integer.value<int64>(native_var_0)]; native_var_0 <- integer.literal<int64>:5; print(integer.value<int64>(native_var_0)); native_function_0(native_defer_0_0, integer.literal<int64>:2)])"},
      {"function values are evaluated at the defer", "",
       "f := func() {}\ndefer f()\nf = nil", R"(block[native_var_0 <- func() block[]; tblock[native_defer_0_callee <- native_var_0]; native_var_0 <- null:null; native_defer_0_callee()])"},
      {"two defers run last first", "func a() {}\nfunc b() {}", "defer a()\ndefer b()", R"(block[native_function_1(); native_function_0()])"},
      {"returns inside switch cases", "func a() {}",
       "defer a()\nswitch 1 {\ncase 1:\nreturn\n}\nfmt.Println(1)", R"(block[switch integer.literal<int64>:1 [switch_case(integer.literal<int64>:1) block[tblock[native_function_0(); return]]]; print(integer.literal<int64>:1); native_function_0()])"},
  });
}

// The kept failure of a construct outside the subset, with the position of
// the node that failed ("line:column" without a file name).
TEST(GoLowering, FailuresOfCheckedSource) {
  // These programs are valid Go, so the failure must come from the lowering and not from the type
  // checker.
  QM_REQUIRE_GO_HELPER();
  // The same columns as Case, except that want holds the expected failure and not a lowered text.
  struct FailCase {
    const char* name;
    const char* decls;
    const char* body;
    // The whole message, position included. The position is that of the smallest part that cannot
    // be lowered and not always that of the statement.
    const char* want;
  };
  // Lines count from the start of the generated program, so a body's first line is 10 and its
  // second 11. For "_ = new(chan int)" the position 10:9 is the word chan, after the eight
  // characters "_ = new(". In the slice of maps, 10:24 is the inner brace: the outer one is at
  // column 23.
  const FailCase cases[] = {
      {"channel type as a value", "", "_ = new(chan int)", "10:9: unsupported native Go semantics: expression *ast.ChanType"},
      {"and-not assignment", "", "x := 1\nx &^= 1", "11:1: unsupported native Go semantics: compound assignment"},
      {"field read in parentheses", "type P struct{ X int }", "p := P{}\n_ = (p.X) + 1",
       "11:6: unsupported native Go semantics: integer expression shape"},
      // No target writes a channel: the matrix frontend says what it reads.
      {"channel made", "", "_ = make(chan int)", "10:10: unsupported native Go semantics: channel type"},
      {"receive of an integer", "", "var ch chan int\nv := <-ch\n_ = v",
       "11:6: unsupported native Go semantics: integer expression shape"},
      {"complex constant", "", "_ = 1i", "10:5: unsupported native Go semantics: complex constant lowering"},
      {"defer below the top level", "func f() {}", "if true {\ndefer f()\n}",
       "11:1: unsupported native Go semantics: nested defer"},
      // c() would join the rows of a slice of slices.
      {"append to a slice of slices", "", "rows := [][]int{}\nrows = append(rows, []int{1})\n_ = rows",
       "11:8: unsupported native Go semantics: append to a slice of slice values"},
      // Read as a list of pairs, a map's entries would be found by position.
      {"map literal", "", "m := map[string]int{\"a\": 1}\n_ = m",
       "10:6: unsupported native Go semantics: a map literal has no counterpart in the universal AST"},
      {"map literal of a named map type", "type Table map[string]int", "t := Table{\"a\": 1}\n_ = t",
       "10:6: unsupported native Go semantics: a map literal has no counterpart in the universal AST"},
      {"map literal inside a slice literal", "", "ms := []map[string]int{{\"a\": 1}}\n_ = ms",
       "10:24: unsupported native Go semantics: a map literal has no counterpart in the universal AST"},
  };
  for (const FailCase& c : cases) {
    LoweredGo g(Program(c.decls, c.body));
    ASSERT_TRUE(g.ok()) << c.name << ": " << g.error;
    // Stricter than RunCases: even a boundary error is refused here, because it would leave open
    // where the failure came from.
    ASSERT_TRUE(g.answer->type_error.empty()) << c.name << ": " << g.answer->type_error;
    // Called only for its effect. The returned tree is dropped; what matters is the failure that
    // lowering the body leaves behind for Failure().
    g.Body();
    EXPECT_EQ(g.Failure(), c.want) << c.name;
  }
}

// Without the checker, branch statements are checked by the lowering alone.
TEST(GoLowering, BranchesOutsideLoopsWithoutTheChecker) {
  QM_REQUIRE_GO_HELPER();
  // Has to be set before the three programs are constructed, because their answers are obtained
  // then. With the checker on, the first two would be reported as type errors.
  setenv("UAST_GO_SKIP_TYPECHECK", "1", 1);
  LoweredGo outside(Program("", "break"));
  // A switch gives break a target but not continue, so this must fail although it is inside a
  // switch.
  LoweredGo inSwitch(Program("", "switch {\ncase true:\ncontinue\n}"));
  // The same switch inside a loop. Here continue belongs to the loop around it and is accepted.
  LoweredGo inLoopSwitch(Program("", "for {\nswitch {\ncase true:\ncontinue\n}\n}"));
  // Removed before the first ASSERT. A failed ASSERT leaves the test at once, and the variable
  // would then stay set for the tests that follow in this process.
  unsetenv("UAST_GO_SKIP_TYPECHECK");
  ASSERT_TRUE(outside.ok() && inSwitch.ok() && inLoopSwitch.ok());
  // Confirms that the variable took effect; otherwise the failures below would not prove that the
  // lowering checks branches by itself.
  EXPECT_FALSE(outside.answer->typechecked);
  // Lowering runs only now, after the variable is gone, which is enough because the answers
  // already exist.
  outside.Body();
  inSwitch.Body();
  inLoopSwitch.Body();
  EXPECT_EQ(outside.Failure(), "10:1: unsupported native Go semantics: break outside loop or switch");
  EXPECT_EQ(inSwitch.Failure(), "12:1: unsupported native Go semantics: continue outside loop");
  EXPECT_EQ(inLoopSwitch.Failure(), "");
}

// Attributes the compact texts leave out.
TEST(GoLowering, AttributesOfLoweredStatements) {
  QM_REQUIRE_GO_HELPER();
  // The positions used below follow from this source: 0 is the labelled loop, 1 the range loop, 2
  // the type declaration, 3 the variable x and 4 the type switch. The defer takes no position of
  // its own, since its constant argument needs no temporary; its call becomes the last statement.
  LoweredGo g(Program("func a(x int) {}",
                      "outer:\nfor i := 0; i < 2; i++ {\nswitch i {\ncase 0:\nfallthrough\ncase 1:\nbreak outer\n}\n}\n"
                      "for k := range []int{1} {\n_ = k\n}\n"
                      "defer a(3)\ntype T int\nvar x interface{} = 1\nswitch v := x.(type) {\ncase int:\n_ = v\n}"));
  ASSERT_TRUE(g.ok()) << g.error;
  // Kept as a local value because the references below point into this tree.
  const SemanticStatement body = g.Body();
  ASSERT_EQ(g.Failure(), "");
  // This is the block around the loop, with the init statement at 0 and the while at 1. The label
  // sits on this block, not on the while.
  const SemanticStatement& loop = body.Statements[0];
  EXPECT_EQ(loop.Attributes.at("label").text(), "outer");
  const SemanticStatement& sw = loop.Statements[1].Body->Statements[0];
  EXPECT_TRUE(goAttributeTrue(sw.Attributes, "go_switch"));
  // The switch has the tag i, so only the general flag is set. A switch without a tag would
  // otherwise look the same as one written "switch true".
  EXPECT_FALSE(goAttributeTrue(sw.Attributes, "go_switch_expressionless"));
  const SemanticStatement& fall = sw.Statements[0].Body->Statements[0];
  // The kind alone does not tell a fallthrough from a real goto; the flag checked next does.
  EXPECT_EQ(fall.Kind, "goto");
  EXPECT_TRUE(goAttributeTrue(fall.Attributes, "go_fallthrough"));
  const SemanticStatement& brk = sw.Statements[1].Body->Statements[0];
  // The break stands in a switch, so without this label it would be taken as leaving the switch
  // and not the loop.
  EXPECT_EQ(brk.Attributes.at("target_label").text(), "outer");
  // Only the key is asked for, so the element is bound to the blank name and the key's variable is
  // found in an attribute. It is native_var_1 because the first loop's i already took 0.
  EXPECT_EQ(body.Statements[1].Name, "_");
  EXPECT_EQ(body.Statements[1].Attributes.at("iteration.index_binding").text(), "native_var_1");
  // The index is a Go int, which the writers bind as an exact integer.
  const json::Value& indexType = body.Statements[1].Attributes.at("iteration.index_type");
  // Checked with ASSERT because the lines below dereference what Find returns.
  ASSERT_TRUE(indexType.is_object());
  EXPECT_EQ(indexType.Find("kind")->text(), "integer");
  EXPECT_EQ(indexType.Find("bits")->integer(), 64);
  EXPECT_TRUE(indexType.Find("signed")->bool_value());
  const SemanticStatement& typeDecl = body.Statements[2];
  EXPECT_TRUE(goAttributeTrue(typeDecl.Attributes, "go_type_declaration"));
  EXPECT_EQ(typeDecl.Attributes.at("count").integer(), 1);
  const SemanticStatement& typeSwitch = body.Statements[4];
  EXPECT_TRUE(goAttributeTrue(typeSwitch.Attributes, "go_type_switch"));
  EXPECT_EQ(typeSwitch.Attributes.at("assignment").text(), "*ast.AssignStmt");
  EXPECT_EQ(typeSwitch.Statements[0].Attributes.at("pattern_kind").text(), "type");
  // The first statement of the clause is the added binding of v, ahead of the clause's own code.
  const SemanticStatement& bind = typeSwitch.Statements[0].Body->Statements[0];
  EXPECT_EQ(bind.Expression->Type.Kind, "integer") << "the clause's variable has the clause's type";
  // Counts the deferred calls of the body, one here, and is kept on the body itself.
  EXPECT_EQ(body.Attributes.at("cleanup_count").integer(), 1);
  const SemanticStatement& cleanup = body.Statements.back();
  EXPECT_EQ(cleanup.Attributes.at("cleanup_contract").text(), "function_lifo_exit");
  // The call at the end is marked as cleanup work, not as a defer, so it is not deferred a second
  // time.
  EXPECT_FALSE(cleanup.Attributes.contains("go_defer"));
}

// Checks both results of orderFunctions: the order in which functions can be defined before they
// are used, and the call graph behind it.
TEST(GoLowering, HelpersAreOrderedCalleesFirst) {
  QM_REQUIRE_GO_HELPER();
  // M calls A but is a method and is not passed as a helper, so it has no row in the graph. C
  // calls itself, D and E call each other, and D's local B hides the function B.
  LoweredGo g(Program(R"(type P struct{}
func (P) M() { A() }
func A() { C() }
func B() { A(); fmt.Println(1) }
func C() { C() }
func D() { var B = func() {}; B(); E() }
func E() { D() }
func F() { var p P; p.M() })",
                      ""));
  ASSERT_TRUE(g.ok()) << g.error;
  std::vector<gofront::NodeId> helpers;
  // The position in this list is the function's row and column in the graph: A is 0, B is 1, up to
  // F at 5.
  for (const char* name : {"A", "B", "C", "D", "E", "F"}) helpers.push_back(g.decls.at(name));
  GoFunctionOrder order = orderFunctions(g.L, helpers);
  std::vector<std::string> names;
  // Goes from the declaration to its name node and then to the text, so the order can be compared
  // as readable names.
  for (gofront::NodeId decl : order.Order) names.push_back(std::string(g.answer->Node(g.answer->Node(decl).Child("Name")).Text("Name")));
  // D and E call each other: the one declared first comes last. A local
  // variable named like a helper adds an edge to it; a method call adds none.
  EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B", "E", "D", "F"}));
  std::vector<std::string> entries;
  order.Graph.Each([&](int64_t r, int64_t c, double v) {
    // The value is cast to int so that an entry reads "0,2=1" and not "0,2=1.000000".
    entries.push_back(std::to_string(r) + "," + std::to_string(c) + "=" + std::to_string(static_cast<int>(v)));
  });
  // The row is the caller and the column the callee: "0,2" is A calling C, "2,2" is C calling
  // itself, and "3,1" is the edge from D's local B. Row 5 is missing because F makes only a method
  // call.
  EXPECT_EQ(entries, (std::vector<std::string>{"0,2=1", "1,0=1", "2,2=1", "3,1=1", "3,4=1", "4,3=1"}));
}

// Gives an attribute as JSON text. A missing key yields "<absent>", where at() would throw, so a
// test can require that an attribute is not there. The JSON form also keeps types apart: a boolean
// reads false, a string would carry its quotes.
std::string Attribute(const SemanticStatement& s, const std::string& key) {
  auto it = s.Attributes.find(key);
  return it == s.Attributes.end() ? "<absent>" : *json::Write(it->second);
}

TEST(GoLowering, FunctionDeclarations) {
  QM_REQUIRE_GO_HELPER();
  LoweredGo g(Program(R"(type P struct{ x int }
func (p *P) Move(dx, dy int) { p.x += dx + dy }
func (P) Name() string { return "p" }
func f(int, string) {}
func g(a int, xs ...string) (n int, err error) { return len(xs), nil }
func h() int {
	defer f(1, "a")
	if h2() {
		return 1
	}
	return 2
}
func h2() bool { return true })",
                      "var p P\np.Move(1, 2)\nn, _ := g(1, []string{}...)\n_ = n"));
  ASSERT_TRUE(g.ok()) << g.error;

  // A declaration lowers to an assignment of a function value to its native_function_ name. The
  // result stays in a local because the reference to its function points into it.
  SemanticStatement move = g.Function("Move");
  EXPECT_EQ(move.Kind, "assign");
  EXPECT_EQ(move.Name, "native_function_0");
  const SemanticFunction& mv = *move.Expression->Function;
  // The receiver and then dx and dy. A method has no separate place for its receiver; only the
  // mode of the first parameter marks it.
  ASSERT_EQ(mv.Parameters.size(), 3u);
  EXPECT_EQ(mv.Parameters[0].Mode, "receiver");
  EXPECT_EQ(mv.Parameters[0].Passing, "receiver");
  EXPECT_EQ(mv.Parameters[0].Type.Kind, "pointer");
  EXPECT_EQ(mv.Parameters[1].Passing, "value");
  // The right side dx + dy is computed as one operand before it is added to the field. A return is
  // added at the end because Move has no results.
  EXPECT_EQ(gotest::Render(*mv.Body), "block[__member_set(native_var_0, string:\"x\", integer.add<int64>(native_var_0.x, "
                                      "integer.add<int64>(integer.value<int64>(native_var_1), integer.value<int64>(native_var_2)))); return]");
  EXPECT_EQ(Attribute(move, "variadic"), "false");
  // A function without results has no list at all, not an empty one.
  EXPECT_EQ(Attribute(move, "results"), "<absent>");
  EXPECT_EQ(g.L.types.at("native_var_0").TypeOrigin, "explicit");

  SemanticStatement name = g.Function("Name");
  ASSERT_EQ(name.Expression->Function->Parameters.size(), 1u);
  EXPECT_EQ(name.Expression->Function->Parameters[0].Name, "_") << "an unnamed receiver is still the first parameter";
  EXPECT_EQ(gotest::Render(*name.Expression->Function->Body), "block[return string:\"p\"]") << "no trailing return";

  SemanticStatement unnamed = g.Function("f");
  ASSERT_EQ(unnamed.Expression->Function->Parameters.size(), 2u);
  // Unnamed parameters get names made from their position, so they stay distinct and do not use up
  // numbers of the local counter.
  EXPECT_EQ(unnamed.Expression->Function->Parameters[0].Name, "native_var__p0");
  EXPECT_EQ(unnamed.Expression->Function->Parameters[1].Name, "native_var__p1");

  SemanticStatement variadic = g.Function("g");
  const auto& params = variadic.Expression->Function->Parameters;
  ASSERT_EQ(params.size(), 2u);
  // Only the last parameter, xs, carries this mode; the count above shows that it remains a single
  // parameter.
  EXPECT_EQ(params[1].Mode, "variadic");
  EXPECT_EQ(params[1].Passing, "variadic");
  EXPECT_EQ(Attribute(variadic, "variadic"), "true");
  const json::Value& signature = variadic.Attributes.at("go_signature");
  EXPECT_EQ(signature.Find("constraints")->items()[0].text(), "variadic");
  // Checked before items() is used. The list keeps the order and the names of the results, here n
  // and err.
  ASSERT_TRUE(variadic.Attributes.at("results").is_array());
  EXPECT_EQ(variadic.Attributes.at("results").items().size(), 2u);
  EXPECT_EQ(variadic.Attributes.at("results").items()[1].Find("name")->text(), "err");

  SemanticStatement deferring = g.Function("h");
  // At a return the value is saved first, then the deferred call runs, then the saved value is
  // returned, so the deferred call cannot change what was already computed. This is done
  // separately for return 1 and return 2, and the call also stands once more at the end of the
  // body.
  EXPECT_EQ(gotest::Render(*deferring.Expression->Function->Body),
            "block[if native_function_5() block[tblock[__defer_result_1 <- integer.literal<int64>:1; "
            "native_function_2(integer.literal<int64>:1, string:\"a\"); return __defer_result_1]]; "
            "tblock[__defer_result_1 <- integer.literal<int64>:2; native_function_2(integer.literal<int64>:1, string:\"a\"); "
            "return __defer_result_1]; native_function_2(integer.literal<int64>:1, string:\"a\")]");

  // Calls: a method call passes its receiver first; a call of a function
  // with results carries them.
  SemanticStatement body = g.Body();
  // Statement 0 is the declaration of p and statement 1 the method call.
  const SemanticExpression& call = *body.Statements[1].Expression;
  EXPECT_EQ(gotest::Render(&call), "native_function_0(native_var_5, integer.literal<int64>:1, integer.literal<int64>:2)");
  // Statement 2 is the block made for "n, _ := g(...)"; its first statement stores the call's
  // whole result before the parts are taken out.
  const SemanticExpression& multi = *body.Statements[2].Statements[0].Expression;
  EXPECT_EQ(multi.Attributes.at("result_arity").integer(), 2);
  EXPECT_EQ(multi.Attributes.at("result_product").text(), "ordered");
  // Both results are read from the stored value of one call, so the call must not be repeated for
  // each of them.
  EXPECT_TRUE(goAttributeTrue(multi.Attributes, "evaluate_once"));
  EXPECT_TRUE(goAttributeTrue(multi.Attributes, "variadic"));
  EXPECT_EQ(multi.Attributes.at("result_names").items()[1].text(), "err");
  // Read at the very end, so it covers the functions lowered above as well as main's body.
  EXPECT_EQ(g.Failure(), "");
}

}  // namespace
}  // namespace qm
