/*
 * Pins the language itself: parsing, control flow, name lookup, argument passing, operators,
 * indexing and number formatting. Programs go through the shared helper, which compares the
 * printed text and the final error, so a case can show both what ran before a failure and how it
 * failed. Parsing comes before evaluation, so a syntax error leaves no output, while an error
 * during evaluation keeps what was already printed. Many results differ from R on purpose of the
 * table and are to be read as this evaluator's rules.
 */
#include <gtest/gtest.h>

#include "eval/run.h"
#include "eval_test_util.h"

namespace qm::eval {
namespace {

using testing::Case;
using testing::ExpectRun;

// A loop signal does not cross a function call: next inside f fails even when f is called from a
// loop, with a message other than the one for a loop control at top level. A return at top level
// ends the program quietly.
TEST(EvalCore, Statements) {
  // NULL is a single value, so a for loop over it runs once, while c() gives no rounds. Conditions
  // follow the same rule as as.logical: non-empty text is true, even "FALSE". A list has to hold
  // exactly one element to serve as a condition. The loop variable keeps its last value, so it is
  // 3 after a break at 3.
  const Case cases[] = {
      {"x <- 5; print(x)", "5\n"},
      {"x <- 5", ""},
      {"x = 1; 2 -> y; z <<- 3; 4 ->> w; print(c(x, y, z, w))", "[1, 2, 3, 4]\n"},
      {"x <- 1\nx <- x + 1\nprint(x)", "2\n"},
      {"if (TRUE) print(1) else print(2)", "1\n"},
      {"if (FALSE) print(1) else print(2)", "2\n"},
      // Keywords are keywords only at the start of a statement: here `if` is
      // a call of the primitive-table name "if", which gives its first argument.
      {"x <- if (FALSE) 1\nprint(x)", "FALSE\n"},
      {"if (NULL) print(1) else print(2)", "2\n"},
      {"if (\"no\") print(1)", "1\n"},
      {"if (\"FALSE\") print(1)", "1\n"},
      {"if (0) print(1) else print(2)", "2\n"},
      {"if (NA) print(1) else print(2)", "2\n"},
      {"if (list(TRUE)) print(1)", "1\n"},
      {"if (c(TRUE, FALSE)) 1", "", "condition has length 2"},
      {"if (c()) 1", "", "condition has length 0"},
      {"i <- 0; while (i < 3) { i <- i + 1; print(i) }", "1\n2\n3\n"},
      {"i <- 0; while (TRUE) { i <- i + 1; if (i > 2) break }; print(i)", "3\n"},
      {"i <- 0; repeat { i <- i + 1; if (i == 4) break }; print(i)", "4\n"},
      {"for (i in 1:3) print(i)", "1\n2\n3\n"},
      {"for (i in 3:1) print(i)", "3\n2\n1\n"},
      {"for (i in NULL) print(1)", "1\n"},
      {"for (i in c()) print(1)", ""},
      {"for (i in list(1, \"a\", TRUE)) print(i)", "1\na\nTRUE\n"},
      {"for (i in 5) print(i)", "5\n"},
      {"for (i in 1:3) { if (i == 2) next; print(i) }", "1\n3\n"},
      {"for (i in 1:5) { if (i == 3) break; print(i) }; print(i)", "1\n2\n3\n"},
      {"for (i in 1:2) {}; print(i)", "2\n"},
      {"print(1); break", "1\n", "loop control used outside loop"},
      {"next", "", "loop control used outside loop"},
      {"print(1); return(2); print(3)", "1\n"},
      {"f <- function() { break }; f()", "", "loop control escaped function"},
      {"f <- function() { next }; for (i in 1:2) f()", "", "loop control escaped function"},
      {"print(undefined_name)", "", "object \"undefined_name\" not found"},
      {"x <- 1; x()", "", "could not find function \"x\""},
      {"(function(x) { x })(1)(2)", "", "attempt to call non-function"},
      {"foo()", "", "could not find function \"foo\""},
      {"print(1); stop(\"boom\"); print(2)", "1\n", "boom"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Names such as T and pi are constants: assigning to them is accepted, but reading them still
// gives the constant.
TEST(EvalCore, Constants) {
  // A malformed number is an error only when it is evaluated, so 1abc in a branch that is not
  // taken does no harm. 0x1p4 fails earlier, because the number ends before p4 and the parser
  // meets a stray name.
  const Case cases[] = {
      {"print(c(T, F, TRUE, FALSE))", "[TRUE, FALSE, TRUE, FALSE]\n"},
      {"print(c(NA, NaN, NA_real_, NA_integer_, NA_complex_))", "[NA, NA, NA, NA, NA]\n"},
      {"print(c(Inf, -Inf, pi))", "[Inf, -Inf, 3.141592653589793]\n"},
      {"print(NULL); print(NA_character_)", "NULL\nNULL\n"},
      {"T <- 0; print(T)", "TRUE\n"},
      {"pi <- 3; print(pi)", "3.141592653589793\n"},
      {"print(5L); print(typeof(5L))", "5\ndouble\n"},
      {"print(2i)", "(0+2i)\n"},
      {"print(1.5e3)", "1500\n"},
      {"print(0x1F)", "", "parsing \"0x1F\": invalid syntax"},
      {"print(0x1p4)", "", "expected \"\" near \"p4\""},
      {"print(1.5.3)", "", "parsing \"1.5.3\": invalid syntax"},
      {"x <- 1; if (FALSE) print(1abc); print(x)", "1\n"},
      {"print(1e999)", "", "parsing \"1e999\": value out of range"},
      {"print('a\\tb')", "a\tb\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

TEST(EvalCore, NumberPrinting) {
  // The exponent form starts at 1000000 and below 0.0001: 123456 prints in full, 1234567 as
  // 1.234567e+06 and 0.00001 as 1e-05. The exponent has at least two digits. Negative zero keeps
  // its sign, and a minus before an imaginary number gives NA.
  const Case cases[] = {
      {"print(100000)", "100000\n"},
      {"print(1000000)", "1e+06\n"},
      {"print(1234567)", "1.234567e+06\n"},
      {"print(123456)", "123456\n"},
      {"print(0.0001)", "0.0001\n"},
      {"print(0.00001)", "1e-05\n"},
      {"print(0.1 + 0.2)", "0.30000000000000004\n"},
      {"print(-0)", "-0\n"},
      {"print(0)", "0\n"},
      {"print(1/3)", "0.3333333333333333\n"},
      {"print(-1.5e-10)", "-1.5e-10\n"},
      {"print(1e21)", "1e+21\n"},
      {"print(2^70)", "1.1805916207174113e+21\n"},
      {"print(1e100)", "1e+100\n"},
      {"print(1/0); print(-1/0); print(0/0)", "Inf\n-Inf\nNA\n"},
      {"print(3i); print(-2i)", "(0+3i)\nNA\n"},
      {"print(1.5i)", "(0+1.5i)\n"},
      {"print(c(1, c(2, 3)))", "[1, [2, 3]]\n"},
      {"print(list())", "[]\n"},
      {"print(list(\"a\", NULL, TRUE))", "[a, NULL, TRUE]\n"},
      {"f <- function(a, b) { a }; print(f)", "function(a, b)\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// An argument without a name belongs to the parameter at its own place in the call, counting named
// ones. In f(b = 1, 2) the 2 stands second, so a stays NULL. In f(2, a = 1) the name wins over the
// 2, which does not move on to b.
TEST(EvalCore, ArgumentMatching) {
  // Names have to match in full, and unknown names and surplus arguments are dropped without an
  // error. A default is worked out with the parameters in view, so y = x * 2 gives 6 for f(3). A
  // variable holding a number does not hide a builtin of the same name in a call.
  const Case cases[] = {
      {"f <- function(a, b) { a }; print(f(b = 1, 2))", "NULL\n"},
      {"f <- function(a, b) { a }; print(f(2, a = 1))", "1\n"},
      {"f <- function(a, b) { b }; print(f(2, a = 1))", "NULL\n"},
      {"f <- function(a, b) { c(a, b) }; print(f(1, 2))", "[1, 2]\n"},
      {"f <- function(a, b) { c(a, b) }; print(f(b = 1, a = 2))", "[2, 1]\n"},
      {"f <- function(x, y = x * 2) { y }; print(f(3))", "6\n"},
      {"f <- function(x, y = x * 2) { y }; print(f(3, 4))", "4\n"},
      {"f <- function(x) { x }; print(f())", "NULL\n"},
      {"f <- function(x) { x }; print(f(1, 2, 3))", "1\n"},
      {"f <- function(x) { x }; print(f(y = 1))", "NULL\n"},
      {"f <- function(abc) { abc }; print(f(ab = 1))", "NULL\n"},
      {"f <- function(...) { ... }; print(f(7))", "7\n"},
      {"f <- function(a) { a }; print(f(, 2))", "NULL\n"},
      {"f <- function(n) { if (n <= 1) return(1); n * f(n - 1) }; print(f(10))", "3.6288e+06\n"},
      {"f <- function() { return() }", "", "expected expression near \")\""},
      {"f <- function() { 1; 2 }; print(f())", "2\n"},
      {"f <- function() {}; print(f())", "NULL\n"},
      {"c <- 1; print(c(2, 3))", "[2, 3]\n"},
      {"print <- 5; print(1)", "1\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// A function keeps the scope it was made in and looks names up there when it is called, so add2(5)
// finds n = 2 and gives 7.
TEST(EvalCore, Closures) {
  // In the counter each call makes its own i from the captured 0, so the count stays at 1.
  // Builtins can be called but are not values, so passing sqrt as an argument fails as an unknown
  // object.
  const Case cases[] = {
      {"make <- function(n) { function(x) { x + n } }; add2 <- make(2); print(add2(5))", "7\n"},
      // The captured scope is shared: later assignments there are visible.
      {"n <- 1; f <- function() { n }; n <- 2; print(f())", "2\n"},
      // Assignment always binds in the current scope, "<<-" included.
      {"x <- 1; f <- function() { x <<- 5; x }; print(f()); print(x)", "5\n1\n"},
      {"counter <- function() { i <- 0; function() { i <- i + 1; i } }; g <- counter(); g(); print(g())",
       "1\n"},
      {"f <- function(g) { g(3) }; print(f(function(v) { v * v }))", "9\n"},
      {"compose <- function(f, g) { function(x) { f(g(x)) } }; h <- compose(sqrt, abs); print(h(-16))", "",
       "object \"sqrt\" not found"},
      {"f <- function() { y <- 10; g <- function() { y }; g() }; print(f())", "10\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Equality compares printed text, while the order operators compare numbers. Hence 1 == "1" holds,
// TRUE == 1 and 0 == -0 do not, and "10" < "9" is false. NA equals itself as text, yet any order
// test on it is false.
TEST(EvalCore, Operators) {
  // The shorter operand is repeated: 3 + 10 closes the first case with 13. Division rounds down
  // and the remainder takes the sign of the divisor: -5 %/% 3 is -2, so -5 %% 3 is -5 + 6 = 1. &&
  // skips its right side only for a logical FALSE on the left, so 0 && f() still calls f. An
  // unsupported operator fails when it meets a pair of values, so c() << 2 is just empty.
  const Case cases[] = {
      {"print(c(1, 2, 3) + c(10, 20))", "[11, 22, 13]\n"},
      {"print(c() + 1)", "[]\n"},
      {"print(NULL + 1)", "NA\n"},
      {"print(1:3 == c(1, 5, 3))", "[TRUE, FALSE, TRUE]\n"},
      {"print(\"10\" < \"9\")", "FALSE\n"},
      {"print(1 == \"1\"); print(NA == NA); print(TRUE == 1)", "TRUE\nTRUE\nFALSE\n"},
      {"print(5 %% 0); print(-5 %% 3); print(5 %% -3); print(-5 %/% 3); print(5 %/% -3)", "NA\n1\n-1\n-2\n-2\n"},
      {"print(5.5 %% 2); print(-7 %/% 2); print(7 %/% 2)", "1.5\n-4\n3\n"},
      {"print(3:1); print(1.5:3); print(-1:1)", "[3, 2, 1]\n[1, 2, 3]\n[-1, 0, 1]\n"},
      {"print(2 ^ 10); print(2 ** 3); print(-2^2)", "1024\n8\n-4\n"},
      {"print(c(1, 2) * 2); print(2 / c(1, 4))", "[2, 4]\n[2, 0.5]\n"},
      {"print(TRUE + TRUE); print(\"3\" * 2); print(\"abc\" + 1)", "2\n6\n1\n"},
      {"print(c(TRUE, FALSE) & TRUE); print(c(TRUE, FALSE) | FALSE)", "[TRUE, FALSE]\n[TRUE, FALSE]\n"},
      {"print(c(TRUE, FALSE) && c(TRUE, TRUE))", "[TRUE, FALSE]\n"},
      {"f <- function() { stop(\"evaluated\") }; print(FALSE && f()); print(TRUE || f())", "FALSE\nTRUE\n"},
      {"f <- function() { stop(\"evaluated\") }; print(0 && f())", "", "evaluated"},
      {"print(!TRUE); print(!c(TRUE, FALSE)); print(!0); print(!\"\")", "FALSE\n[FALSE, TRUE]\nTRUE\nTRUE\n"},
      {"print(!c(1, 2))", "[FALSE, FALSE]\n"},
      {"print(!list(c(1, 2)))", "[TRUE]\n"},
      {"print(-c(1, -2)); print(+\"4\"); print(-\"x\")", "[-1, 2]\n4\n-0\n"},
      {"print(~ 5)", "5\n"},
      {"print(3 %in% c(1, 3)); print(c(1, 4) %in% c(4, \"1\")); print(\"a\" %in% \"b\")",
       "TRUE\n[TRUE, TRUE]\nFALSE\n"},
      {"print(\"a\" :: \"b\")", "a::b\n"},
      {"a <- \"x\"; b <- 2; print(a ::: b)", "x::2\n"},
      {"base::paste(\"a\")", "", "object \"base\" not found"},
      {"x <- 1; y <- 2; x$y", "", "$ access requires structured object"},
      {"x <- 1; y <- 2; x@y", "", "@ access requires structured object"},
      {"print(1 << 2)", "", "unsupported operator \"<<\""},
      {"print(1 ~ 2)", "", "unsupported operator \"~\""},
      {"print(c() << 2)", "[]\n"},
      {"print(c(1, 2) < c(2, 1)); print(NA < 1); print(NA >= NA)", "[TRUE, FALSE]\nFALSE\nFALSE\n"},
      {"print(0 == -0)", "FALSE\n"},
      {"print(list(1, \"a\") == list(\"1\", \"a\"))", "[TRUE, TRUE]\n"},
      {"print(list(c(1, 2)) == \"[1, 2]\")", "[TRUE]\n"},
      {"print(1:NA)", "", "NA/NaN argument"},
      {"print(1:list(1, 2))", "", "NA/NaN argument"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Single brackets give a list, double brackets one element, and a lone value acts as a list of
// length one. Only the first index counts, so x[1, 2] is x[1].
TEST(EvalCore, Subsetting) {
  // Indexes start at 1 and are cut to whole numbers, so 2.9 means 2. Positions outside the list
  // are dropped: 3, 0, 1, 9 on three elements leaves the third and the first. A negative index is
  // outside as well and excludes nothing. TRUE counts as position 1, not as a mask.
  const Case cases[] = {
      {"x <- list(10, 20, 30); print(x[c(3, 0, 1, 9)])", "[30, 10]\n"},
      {"x <- list(10, 20, 30); print(x[[5]])", "[]\n"},
      {"x <- list(10, 20, 30); print(x[2]); print(x[[2]])", "[20]\n20\n"},
      {"x <- c(1, 2, 3); print(x[c(1, 1)])", "[1, 1]\n"},
      {"x <- c(1, 2, 3); print(x[TRUE]); print(x[FALSE])", "[1]\n[]\n"},
      {"x <- c(1, 2, 3); print(x[-1]); print(x[NA]); print(x[\"b\"]); print(x[\"2\"])", "[]\n[]\n[]\n[2]\n"},
      {"x <- c(1, 2, 3); print(x[2.9])", "[2]\n"},
      {"x <- c(1, 2, 3); print(x[])", "[1, 2, 3]\n"},
      {"x <- 7; print(x[1]); print(x[[1]]); print(x[2])", "[7]\n7\n[]\n"},
      {"x <- list(list(1, 2), 3); print(x[[1]][[2]])", "2\n"},
      {"x <- c(\"a\", \"b\"); print(x[c(2, 1)])", "[b, a]\n"},
      {"x <- c(1, 2); print(x[1, 2])", "[1]\n"},
      {"x <- c(1, 2); x[, 1]", "", "embedded runtime: unsupported expression <nil>"},
      {"x <- c(1, 2); x[[c(2, 1)]]", ""},
      {"x <- c(1, 2); print(x[[c(2, 1)]])", "2\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Empty loops have to count as well, or they would never reach the bound. Output printed before
// the stop is kept.
TEST(EvalCore, StepLimit) {
  // The last two cases differ only in the braces. Both go round 2000000 times, twice the bound,
  // but only the braced body spends steps on each round.
  const Case cases[] = {
      {"while (TRUE) {}", "", "embedded R runtime stopped after 1000000 evaluation steps"},
      {"repeat {}", "", "embedded R runtime stopped after 1000000 evaluation steps"},
      {"print(1); repeat { x <- 1 }", "1\n", "embedded R runtime stopped after 1000000 evaluation steps"},
      // An unbraced for body takes no steps of its own.
      {"s <- 0; for (i in 1:2000000) s <- s + 1; print(s)", "2e+06\n"},
      {"s <- 0; for (i in 1:2000000) { s <- s + 1 }", "", "embedded R runtime stopped after 1000000 evaluation steps"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// The print comes first in both programs, so its missing output shows that the whole text is
// parsed before anything runs.
TEST(EvalCore, ParseErrorsGiveNoOutput) {
  ExpectRun({"print(1)\nx[1] <- 2", "", "expected expression near \"<-\""});
  // The position counts from zero: "print(1); " fills 0 to 9, so the backquote is at 10.
  ExpectRun({"print(1); `x`", "", "unexpected character '`' at 10"});
}

// Variables and random state both start anew, so the order in which programs run cannot change
// their results.
TEST(EvalCore, FreshStatePerRun) {
  ExpectRun({"x <- 42", ""});
  ExpectRun({"print(x)", "", "object \"x\" not found"});
  RunResult a = eval::Run("print(runif(1))");
  RunResult b = eval::Run("print(runif(1))");
  EXPECT_EQ(a.output, b.output);
  // Two runs that both failed would also have equal outputs, so the equality above counts only if
  // something was printed.
  EXPECT_FALSE(a.output.empty());
}

}  // namespace
}  // namespace qm::eval
