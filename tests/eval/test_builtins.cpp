/*
 * Runs short programs through the evaluator and compares the printed text and the final error with
 * fixed expectations, so a builtin is judged by what a program can observe. A case is one program:
 * its statements share variables and random state, and their output is joined in order. The tables
 * pin this evaluator's own rules, which differ from R in many places, so an expected value should
 * not be corrected from knowledge of R. Where C strings or single runs are not enough, a test
 * calls the evaluator directly and compares the results itself.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "eval/builtins.h"
#include "eval/run.h"
#include "eval_test_util.h"

namespace qm::eval {
namespace {

using testing::Case;
using testing::ExpectRun;

// Adding or removing a builtin changes this number, so the change has to be made here as well.
TEST(Builtins, Count) { EXPECT_EQ(BuiltinCount(), 105u); }

// Combining values nests instead of flattening: c(1, c(2, 3)) has two elements, the second a list.
// Names given to elements do not show in print, and a call to force without an argument yields
// NULL.
TEST(Builtins, Construction) {
  const Case cases[] = {
      {"print(c(1, c(2, 3)))", "[1, [2, 3]]\n"},
      {"print(c()); print(list()); print(expression(1, \"a\"))", "[]\n[]\n[1, a]\n"},
      {"print(c(a = 1, b = 2))", "[1, 2]\n"},
      {"print(as.list(5)); print(as.list(NULL)); print(as.vector(c(1, 2)))", "[5]\n[NULL]\n[1, 2]\n"},
      {"print(invisible(3)); print(identity(\"x\")); print(force())", "3\nx\nNULL\n"},
  };
  // The checks do not stop the test, so one run reports every failing case together with its
  // program text.
  for (const Case& c : cases) ExpectRun(c);
}

// Rounding goes half away from zero, so 2.5 gives 3 and -0.5 gives -1, while as.integer cuts
// toward zero. Second arguments have no effect: log(100, 10) is the natural logarithm 4.605...,
// and round(3.14159, 2) is 3.
TEST(Builtins, Numeric) {
  // Text that is not a number converts to 0, and a leading blank is enough for that: " 5" gives 0.
  // Hexadecimal floats are read, so "0x1p3" is 1 times 2 to the 3, or 8. Text too large for a
  // double becomes Inf instead of an error.
  const Case cases[] = {
      {"print(abs(c(-1, 2))); print(sqrt(16)); print(exp(0)); print(expm1(0)); print(log1p(0))",
       "[1, 2]\n4\n1\n0\n0\n"},
      {"print(log(1)); print(log(100, 10)); print(log10(1000)); print(log2(8))", "0\n4.605170185988092\n3\n3\n"},
      {"print(sin(0)); print(cos(0)); print(tan(0)); print(asin(1)); print(acos(1)); print(atan(0))",
       "0\n1\n0\n1.5707963267948966\n0\n0\n"},
      {"print(sinh(0)); print(cosh(0)); print(tanh(0))", "0\n1\n0\n"},
      {"print(floor(-1.5)); print(ceiling(-1.5)); print(trunc(-1.5)); print(trunc(1.7))", "-2\n-1\n-1\n1\n"},
      {"print(round(2.5)); print(round(-0.5)); print(round(1.4)); print(round(NA)); print(round(Inf))",
       "3\n-1\n1\nNA\nInf\n"},
      {"print(round(3.14159, 2))", "3\n"},
      {"print(sign(c(-3, 0, 2, NA)))", "[-1, 0, 1, 0]\n"},
      {"print(gamma(5)); print(lgamma(1))", "24\n0\n"},
      {"print(as.numeric(\"1e3\")); print(as.double(TRUE)); print(as.real(\"x\")); print(as.integer(-2.7))",
       "1000\n1\n0\n-2\n"},
      {"print(as.numeric(\" 5\")); print(as.numeric(\"0x1p3\")); print(as.numeric(\"-inf\"))", "0\n8\n-Inf\n"},
      {"print(as.numeric(\"Infinity\")); print(as.numeric(\"nan\")); print(as.numeric(\"1e400\"))",
       "Inf\nNA\nInf\n"},
      {"print(as.numeric(NULL)); print(as.numeric(list(1, \"2\", FALSE)))", "NA\n[1, 2, 0]\n"},
      {"print(sqrt(\"9\")); print(abs(list(-1, \"x\")))", "3\n[1, 0]\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// There is one missing number: NA and NaN answer alike to is.na and is.nan. Numbers have one type
// too, so is.integer(1.5) is TRUE and 1L is a double. NULL is a value of its own, while c() is an
// empty list and therefore not NULL.
TEST(Builtins, TestsAndConversions) {
  // Non-empty text counts as true, and a list inside a list as false. Lengths are in characters:
  // "héllo" has 5, though it takes 6 bytes in UTF-8. Numbers are measured as printed, so 1000 has
  // 4. Upper case may lengthen a text, as ß becomes SS.
  const Case cases[] = {
      {"print(is.na(c(1, NA, NaN))); print(is.na(\"NA\")); print(is.na(NULL)); print(is.nan(NA))",
       "[FALSE, TRUE, TRUE]\nFALSE\nFALSE\nTRUE\n"},
      {"print(is.finite(c(1, Inf, NA, \"abc\"))); print(is.infinite(-Inf))", "[TRUE, FALSE, FALSE, TRUE]\nTRUE\n"},
      {"print(as.logical(c(0, 2, \"\", \"x\", NA))); print(as.logical(list(c(1, 2))))",
       "[FALSE, TRUE, FALSE, TRUE, FALSE]\n[FALSE]\n"},
      {"print(as.character(1e6)); print(typeof(as.character(TRUE)))", "1e+06\ncharacter\n"},
      {"print(nchar(\"héllo\")); print(nchar(c(\"ab\", 1000)))", "5\n[2, 4]\n"},
      {"print(toupper(\"straße\")); print(tolower(c(\"ABC\", \"Déf\")))", "STRASSE\n[abc, déf]\n"},
      {"print(lengths(list(1, c(1, 2), list()))); print(lengths(5))", "[1, 2, 0]\n1\n"},
      {"print(is.null(NULL)); print(is.null(c())); print(is.null())", "TRUE\nFALSE\nTRUE\n"},
      {"print(is.list(c(1))); print(is.vector(1)); print(is.atomic(list()))", "TRUE\nFALSE\nTRUE\n"},
      {"print(is.numeric(1.5)); print(is.integer(1.5)); print(is.double(\"1\"))", "TRUE\nTRUE\nFALSE\n"},
      {"print(is.logical(NA)); print(is.logical(TRUE)); print(is.character(\"a\"))", "FALSE\nTRUE\nTRUE\n"},
      {"print(typeof(1L)); print(class(list())); print(typeof(2i)); print(typeof(\"a\"))",
       "double\nlist\nunknown\ncharacter\n"},
      {"print(typeof(TRUE)); print(typeof(NULL)); print(typeof()); print(class(function() {}))",
       "logical\nNULL\nNULL\nclosure\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Empty input gives 0 for sum and 1 for prod, but NA for mean, min and max. Since arguments after
// the first are not used, na.rm = TRUE leaves the sum at NA.
TEST(Builtins, Aggregates) {
  // The extremes behave like a scan that keeps its first value until a comparison succeeds, and
  // comparisons with NA fail. So max of 3, NA, 5 is 5, but NA, 3 stays NA. Ties go to the first
  // position, and which.max of nothing is 0.
  const Case cases[] = {
      // Only the first argument counts: a deliberate departure from R.
      {"print(sum(1, 2, 3)); print(sum(c(1, 2, 3))); print(sum(TRUE, 5))", "1\n6\n1\n"},
      {"print(sum(c())); print(prod(c())); print(mean(c())); print(min(c())); print(max(c()))",
       "0\n1\nNA\nNA\nNA\n"},
      {"print(mean(c(1, 2, 3, 4))); print(prod(c(2, 3, 4)))", "2.5\n24\n"},
      {"print(max(c(3, NA, 5))); print(max(c(NA, 3))); print(min(c(4, 2, NA, 1)))", "5\nNA\n1\n"},
      {"print(range(c(3, 1, 2))); print(range(c()))", "[1, 3]\n[NA, NA]\n"},
      {"print(sum(c(1, NA), na.rm = TRUE)); print(sum(list(1, \"2\", TRUE)))", "NA\n4\n"},
      {"print(all(c(TRUE, 1, \"x\"))); print(all(c(TRUE, 0))); print(all(c())); print(any(c())); print(any(c(0, 2)))",
       "TRUE\nFALSE\nTRUE\nFALSE\nTRUE\n"},
      {"print(length(NULL)); print(length(c())); print(length(list(1, list(2, 3)))); print(length())",
       "1\n0\n2\n1\n"},
      {"print(which(c(FALSE, TRUE, TRUE))); print(which(c()))", "[2, 3]\n[]\n"},
      {"print(which.max(c(1, 3, 3))); print(which.min(c(2, 1, 1))); print(which.max(c()))", "2\n2\n0\n"},
      {"print(which.max(c(NA, 5))); print(which.max(c(1, NA, 5)))", "1\n3\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// The step is 1 unless given, whatever the direction, so seq(5, 1) is empty. Argument names are
// not looked at: length.out = 4 is taken as the third argument, a step of 4, which gives 1, 5, 9.
TEST(Builtins, Sequences) {
  // Adding 0.1 ten times gives 0.9999999999999999 as the eleventh value, where a multiplication
  // would give 1. Sorting compares numbers and is stable: "b" and "a" both count as 0, so they
  // come first in their given order. Shuffled results are sorted or measured before printing, so
  // no case depends on the draw.
  const Case cases[] = {
      {"print(seq(1, 2, 0.5)); print(seq(10))", "[1, 1.5, 2]\n[1, 2, 3, 4, 5, 6, 7, 8, 9, 10]\n"},
      {"print(seq(5, 1)); print(seq(5, 1, -2)); print(seq.int(2, 4))", "[]\n[5, 3, 1]\n[2, 3, 4]\n"},
      {"x <- seq(0, 1, 0.1); print(length(x)); print(x[[11]])", "11\n0.9999999999999999\n"},
      {"seq(1, 10, 0)", "", "invalid (zero) 'by'"},
      {"print(seq(1, 10, length.out = 4))", "[1, 5, 9]\n"},
      {"print(seq(1, 3, NULL)); print(seq(5, 1, NA))", "[1, 2, 3]\n[5]\n"},
      {"print(seq_len(3)); print(seq_len(0)); print(seq_len(2.9))", "[1, 2, 3]\n[]\n[1, 2]\n"},
      {"print(seq_along(c(\"a\", \"b\"))); print(seq_along(7)); print(seq_along(c()))", "[1, 2]\n[1]\n[]\n"},
      {"print(rep(c(1, 2), 2)); print(rep(7, 0)); print(rep(\"a\", 3)); print(rep(5))",
       "[1, 2, 1, 2]\n[]\n[a, a, a]\n[5]\n"},
      {"print(rep(c(1, 2), -1)); print(rep(list(\"a\", 1), 2))", "[]\n[a, 1, a, 1]\n"},
      {"print(rev(c(1, 2, 3))); print(rev(5))", "[3, 2, 1]\n[5]\n"},
      {"print(sort(c(3, 1, 2))); print(sort(c(\"b\", 2, \"a\", 1)))", "[1, 2, 3]\n[b, a, 1, 2]\n"},
      {"print(sort(c(2, NA, 1)))", "[1, 2, NA]\n"},
      {"print(unique(c(1, \"1\", 2))); print(unique(c(3, 3, 1, 3)))", "[1, 2]\n[3, 1]\n"},
      {"print(match(c(\"b\", \"z\"), c(\"a\", \"b\"))); print(match(2)); print(match(1, c(1, 1)))",
       "[2, NA]\n[]\n1\n"},
      {"print(sample(5))", "[5]\n"},
      {"x <- sample(c(1, 2, 3, 4)); print(sort(x)); print(length(sample(c(1, 2, 3), 2)))", "[1, 2, 3, 4]\n2\n"},
      {"sample(c(1, 2), 3)", "", "cannot take a sample larger than the population"},
      {"sample(c(1, 2), -1)", "", "invalid 'size' argument"},
      {"seq()", "", "seq requires at least one argument"},
      {"seq_len(-1)", "", "argument of seq_len must be a non-negative number"},
      {"seq_len(NA)", "", "argument of seq_len must be a non-negative number"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Program text passes through two rounds of unescaping, first C++ and then the evaluator's own
// strings. Four backslashes here are therefore one in the pattern. A sep argument is pasted as one
// more value, which explains the trailing blank in "a b ".
TEST(Builtins, Text) {
  // The replacement in gsub is a template, while sub inserts it as it stands. In the template $$
  // is a dollar sign, and a name runs as far as it can: $1x asks for a group called 1x, which is
  // absent and gives nothing, so ${1}x is needed. An empty match directly behind another match is
  // dropped, hence -a-c- for b* on abc.
  const Case cases[] = {
      {"print(paste(\"a\", \"b\", sep = \"\")); print(paste0(\"x\", 1:3)); print(paste(c(\"a\", \"b\"), \"x\"))",
       "a b \nx123\na b x\n"},
      {"print(paste()); print(paste(1e6, TRUE, NULL, list(1, 2)))", "\n1e+06 TRUE NULL 1 2\n"},
      {"print(substr(\"hello\", 2, 4)); print(substr(\"hello\", 0, 2)); print(substr(\"hello\", 4, 2))",
       "ell\nhe\n\n"},
      {"print(substr(\"héllo\", 2, 3)); print(substring(\"abc\", 2, 99)); print(substr(\"abc\", 2))",
       "él\nbc\nabc\n"},
      {"print(gsub(\"(a)\", \"[$1]\", \"banana\")); print(sub(\"(a)\", \"[$1]\", \"banana\"))",
       "b[a]n[a]n[a]\nb[$1]nana\n"},
      {"print(gsub(\"a\", \"o\", c(\"banana\", \"xyz\")))", "[bonono, xyz]\n"},
      {"print(gsub(\"(?P<v>[aeiou])\", \"<${v}>\", \"hello\"))", "h<e>ll<o>\n"},
      {"print(gsub(\"(a)\", \"$$1\", \"a\")); print(gsub(\"(a)\", \"$1x\", \"a\")); print(gsub(\"(a)\", \"${1}x\", \"a\"))",
       "$1\n\nax\n"},
      {"print(gsub(\"x*\", \"-\", \"abc\")); print(gsub(\"b*\", \"-\", \"abc\"))", "-a-b-c-\n-a-c-\n"},
      {"print(gsub(\"\", \"-\", \"hé\"))", "-h-é-\n"},
      {"print(sub(\"^\", \">\", \"x\")); print(sub(\"z\", \"y\", \"abc\"))", ">x\nabc\n"},
      {"print(grep(\"a\", c(\"abc\", \"xyz\", \"bar\"))); print(grep(\"a\")); print(grepl(\"^x\", c(\"xy\", \"yx\")))",
       "[1, 3]\n[]\n[TRUE, FALSE]\n"},
      {"print(grepl(\"a\")); print(grepl(\"[0-9]+\", 12)); print(sub(\"a\", \"b\"))", "FALSE\nTRUE\na\n"},
      {"grep(\"(a\", \"a\")", "", "missing ): (a"},
      {"gsub(\"\\\\1\", \"x\", \"a\")", "", "invalid escape sequence: \\1"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Errors and warnings differ in effect: a warning becomes a line of the output and the program
// goes on, while stop ends it and uses its first argument alone as the message.
TEST(Builtins, Output) {
  // print hands its argument back, so its result can be used again. cat writes its values without
  // blanks or a closing newline and returns NULL, which is why print(cat("z")) shows zNULL.
  const Case cases[] = {
      {"print(c(1, 2)); print(\"hi\"); show(TRUE)", "[1, 2]\nhi\nTRUE\n"},
      {"x <- print(3); print(x + 1)", "3\n4\n"},
      {"cat(\"a\", 1, \"\\n\"); cat(); cat(c(1, 2), NULL)", "a1\n[1, 2]NULL"},
      {"print(cat(\"z\"))", "zNULL\n"},
      {"warning(\"careful\"); print(1)", "Warning: careful\n1\n"},
      {"stop(\"bad \", \"input\")", "", "bad "},
      {"stop()", "", "NULL"},
      {"stop(c(1, 2))", "", "[1, 2]"},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Draws are compared by paste, which turns a whole vector into one text and so yields a single
// TRUE or FALSE. The mean of 1000 normal draws has a standard error of about 0.03, so the bound of
// 0.2 is wide.
TEST(Builtins, Random) {
  const Case cases[] = {
      {"set.seed(42); a <- runif(2); set.seed(42); b <- runif(2); print(paste(a) == paste(b))",
       "TRUE\n"},
      {"x <- runif(100); print(all(x >= 0)); print(all(x < 1)); print(length(x))", "TRUE\nTRUE\n100\n"},
      {"x <- rnorm(1000); m <- mean(x); print(m > -0.2 && m < 0.2)", "TRUE\n"},
      {"print(runif(0)); print(rnorm(0))", "[]\n[]\n"},
      {"set.seed(1); a <- runif(3); b <- runif(3); print(paste(a) == paste(b))", "FALSE\n"},
      {"runif(-1)", "", "invalid arguments"},
      {"rnorm(NA)", "", "invalid arguments"},
      {"print(set.seed(3))", "NULL\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
  // The generator starts from the same seed in every run.
  EXPECT_EQ(eval::Run("print(runif(3)); print(rnorm(2)); print(sample(c(1, 2, 3, 4, 5)))").output,
            eval::Run("print(runif(3)); print(rnorm(2)); print(sample(c(1, 2, 3, 4, 5)))").output);
  // Without set.seed a run behaves as if seeded with 1. The call is qualified because a test body
  // is a member of a class derived from the framework's Test, whose own Run would otherwise be
  // found first.
  EXPECT_EQ(eval::Run("print(runif(3))").output, eval::Run("set.seed(1); print(runif(3))").output);
  // A different seed has to change the draws, which a generator that ignored its seed would fail.
  EXPECT_NE(eval::Run("print(runif(3))").output, eval::Run("set.seed(2); print(runif(3))").output);
}

TEST(Builtins, ProcessAndSystem) {
  ::setenv("QM_EVAL_TEST_VARIABLE", "value-1", 1);
  ::unsetenv("QM_EVAL_TEST_UNSET");
  // The programs read the environment of this test process, so the variables are set before any
  // case runs. Paths are cleaned before they are split: a/../b/./c becomes b/c, whose directory is
  // b. The working directory belongs to the whole process, so setwd is tried only with paths that
  // fail.
  const Case cases[] = {
      {"print(Sys.getenv(\"QM_EVAL_TEST_VARIABLE\")); print(nchar(Sys.getenv(\"QM_EVAL_TEST_UNSET\")))",
       "value-1\n0\n"},
      {"print(Sys.time() > 1600000000); print(Sys.Date() > 18000); print(Sys.Date() == floor(Sys.Date()))",
       "TRUE\nTRUE\nTRUE\n"},
      {"print(basename(\"/a/b/c.txt\")); print(basename(\"a/b/\")); print(basename(\"\")); print(basename(\"///\"))",
       "c.txt\nb\n.\n/\n"},
      {"print(dirname(\"/a/b/c.txt\")); print(dirname(\"c.txt\")); print(dirname(\"\")); print(dirname(\"/a\"))",
       "/a/b\n.\n.\n/\n"},
      {"print(dirname(\"a/../b/./c\")); print(dirname(\"a//b\"))", "b\na\n"},
      {"print(file.exists(\"/\")); print(dir.exists(\"/\")); print(file.exists(\"/no/such/path\"))",
       "TRUE\nTRUE\nFALSE\n"},
      {"print(is.character(getwd()))", "TRUE\n"},
      {"setwd(\"/no/such/dir/for/sure\")", "", "chdir /no/such/dir/for/sure: no such file or directory"},
      // A text with a NUL byte names no path and no variable (not the part before the NUL).
      {"print(file.exists(\"/\\x00etc\")); print(dir.exists(\"/tmp\\000x\")); "
       "print(Sys.getenv(\"QM_EVAL_TEST_VARIABLE\\x00X\"))",
       "FALSE\nFALSE\n\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
  // This case cannot go in the table: its expected text is a C string there, and the comparison
  // would end at the NUL.
  RunResult nul = eval::Run("setwd(\"/\\x00tmp\")");
  const char kNulError[] = "chdir /\0tmp: invalid argument";
  // The size of the array includes the closing NUL, so one is taken off. Giving the length keeps
  // the NUL in the middle of the text.
  EXPECT_EQ(nul.error.Text(), std::string(kNulError, sizeof kNulError - 1));
}

}  // namespace
}  // namespace qm::eval
