// Programs that try to crash the process or exhaust its memory end in clear
// errors instead. The tool's bounds: 10,000,000 elements per list, 10,000
// nested evaluations, 1 GiB of live values, 64 MiB per text and of captured
// output, 1,000 levels of program nesting. The programs that exhaust memory,
// text or output meet lowered bounds (kSmall), which they reach in
// milliseconds where the tool's take gigabytes and seconds; the others meet
// the tool's own.
#include <gtest/gtest.h>

#include <string>

#include "eval/limits.h"
#include "eval/parser.h"
#include "eval/run.h"
#include "eval_test_util.h"

namespace qm::eval {
namespace {

using testing::Case;
using testing::ExpectRun;

// 10,000 elements per list, 8 MiB of live values, 1 MiB per text and of
// captured output: the tool's proportions (a list of numbers at the bound is
// far within the memory budget, one text is far less than the budget).
constexpr Limits kSmall = [] {
  Limits l;
  l.listLength = 10000;
  l.memoryBytes = int64_t{8} << 20;
  l.textBytes = size_t{1} << 20;
  l.outputBytes = size_t{1} << 20;
  return l;
}();

constexpr const char* kTooLong = "result would be too long a vector (limit 10000000 elements)";
constexpr const char* kSmallTooLong = "result would be too long a vector (limit 10000 elements)";
constexpr const char* kSmallMemory = "embedded R runtime: memory limit of 8 MiB exceeded";
constexpr const char* kSmallText = "embedded R runtime: text longer than 1048576 bytes";

// Counts far past the bound are refused before anything is built: the
// tool's own bound.
TEST(Limits, HugeCountsAndRanges) {
  const Case cases[] = {
      {"x <- rep(1, 1e12)", "", kTooLong},
      {"x <- rep(c(1, 2), 6e6)", "", kTooLong},
      {"x <- rep(\"a\", Inf)", "", kTooLong},
      {"x <- 1:1e12", "", kTooLong},
      {"x <- -1e12:1", "", kTooLong},
      {"x <- 1:Inf", "", kTooLong},
      {"x <- seq(1, 1e12)", "", kTooLong},
      {"x <- seq(1, Inf)", "", kTooLong},
      {"x <- seq(-Inf, 1)", "", kTooLong},
      {"x <- seq(1, 2, 1e-12)", "", kTooLong},
      {"x <- seq(1e300, 2e300, 1)", "", kTooLong},
      {"x <- seq_len(1e12)", "", kTooLong},
      {"x <- seq(1e12)", "", kTooLong},
      {"x <- runif(1e12)", "", kTooLong},
      {"x <- rnorm(Inf)", "", kTooLong},
  };
  for (const Case& c : cases) ExpectRun(c);
}

// Right at the bound is fine, one past it is not.
TEST(Limits, CountsAtTheBound) {
  const Case cases[] = {
      {"x <- seq_len(1e4); print(length(x))", "10000\n"},
      {"x <- 1:10000; print(x[[10000]])", "10000\n"},
      {"x <- rep(c(1, 2), 5000); print(length(x))", "10000\n"},
      {"x <- seq(1, 10000); print(length(x))", "10000\n"},
      {"x <- seq_len(10001)", "", kSmallTooLong},
      {"x <- 1:10001", "", kSmallTooLong},
      {"x <- 0:10000", "", kSmallTooLong},
      {"x <- rep(c(1, 2), 5001)", "", kSmallTooLong},
      {"x <- seq(1, 10001)", "", kSmallTooLong},
      {"x <- runif(10001)", "", kSmallTooLong},
  };
  for (const Case& c : cases) ExpectRun(c, kSmall);
}

TEST(Limits, DeepRecursion) {
  const char* kDeep = "evaluation nested too deeply: more than 10000 nested evaluations (infinite recursion?)";
  ExpectRun({"f <- function(n) { f(n + 1) }; f(1)", "", kDeep});
  ExpectRun({"f <- function(n) { if (n == 0) return(0); 1 + f(n - 1) }; print(f(1000))", "1000\n"});
  ExpectRun({"f <- function(n) { g(n) }; g <- function(n) { f(n) }; print(1); f(1)", "1\n", kDeep});
}

TEST(Limits, DeepRecursionThroughNestedExpressions) {
  const char* kDeep = "evaluation nested too deeply: more than 10000 nested evaluations (infinite recursion?)";
  std::string body = "f <- function(n) { ";
  body += std::string(900, '-');
  body += "f(n + 1) }; f(1)";
  ExpectRun({body.c_str(), "", kDeep});
  // The exact-call path has frames of its own.
  auto parsed = parseWithFactSink("f <- function(n) { c(1, f(n + 1)) }; f(1)", nullptr);
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(RunTree(**parsed, true).error.Text(), kDeep);
}

TEST(Limits, DeepRecursionKeepsOutput) {
  RunResult r = eval::Run("f <- function(n) { cat(\".\"); f(n + 1) }; f(1)");
  EXPECT_FALSE(r.output.empty());
  EXPECT_NE(r.error.Text().find("nested too deeply"), std::string::npos);
}

// A caller may lower a bound but not raise it past the tool's.
TEST(Limits, LoweredNotRaised) {
  Limits shallow;
  shallow.evalDepth = 100;
  ExpectRun({"f <- function(n) { if (n == 0) return(0); 1 + f(n - 1) }; print(f(5))", "5\n"}, shallow);
  ExpectRun({"f <- function(n) { if (n == 0) return(0); 1 + f(n - 1) }; print(f(1000))", "",
             "evaluation nested too deeply: more than 100 nested evaluations (infinite recursion?)"},
            shallow);
  Limits raised;
  raised.evalDepth = 1000000;
  raised.listLength = int64_t{1} << 40;
  ExpectRun({"f <- function(n) { f(n + 1) }; f(1)", "",
             "evaluation nested too deeply: more than 10000 nested evaluations (infinite recursion?)"},
            raised);
  ExpectRun({"x <- rep(1, 1e12)", "", kTooLong}, raised);
}

TEST(Limits, TimeBoundEndsProgramsThatTheStepLimitDoesNot) {
  // Unbraced nested loops take no steps, and a few expensive steps can run
  // for hours: the time bound (one second here) ends both, keeping output.
  struct TimedCase {
    const char* code;
    const char* output;
  };
  const TimedCase cases[] = {
      {"cat(\"a\"); for (i in 1:10000000) for (j in 1:10000000) x <- 1", "a"},
      {"while (TRUE) x <- rep(1, 9999999)", ""},
      {"f <- function() { for (i in 1:10000000) for (j in 1:10000000) next }; print(1); f()", "1\n"},
  };
  for (const TimedCase& c : cases) {
    RunResult r = eval::Run(c.code, 1);
    EXPECT_EQ(r.error.Text(), "embedded R runtime stopped after 1 seconds") << c.code;
    EXPECT_EQ(r.output, c.output) << c.code;
  }
  // A program that ends in time is not touched by the bound.
  RunResult quick = eval::Run("print(2)", 10);
  EXPECT_FALSE(quick.error);
  EXPECT_EQ(quick.output, "2\n");
}

TEST(Limits, Memory) {
  ExpectRun({"x <- list(); for (i in 1:10000) x <- list(x, rep(1, 10000))", "", kSmallMemory}, kSmall);
  // Memory given back is available again: twice the budget allocated in all.
  ExpectRun({"for (i in 1:200) x <- rep(1, 10000); print(length(x))", "10000\n"}, kSmall);
}

// One call that makes a new text per element of a list whose elements all
// share one long text would need ~5-10 GB; the budget stops it inside the
// call.
TEST(Limits, MemoryWithinOneOperation) {
  const char* shared = "s <- paste0(rep(paste0(rep(\"a\", 1000)), 500)); x <- rep(s, 10000); ";
  const Case cases[] = {
      {"y <- sub(\"^\", \"\", x)", "", kSmallMemory},
      {"y <- gsub(\"^a\", \"b\", x)", "", kSmallMemory},
      {"y <- x :: x", "", kSmallMemory},
      // Texts joined by "::" stay within the text bound.
      {"t <- paste0(rep(s, 2)); y <- t :: t", "", kSmallText},
  };
  for (const Case& c : cases) {
    std::string code = std::string(shared) + c.code;
    ExpectRun({code.c_str(), c.output, c.error}, kSmall);
  }
  // The flattening fallback keeps the list-length bound.
  ExpectRun({"x <- 1:6000; y <- unlist(x, x)", "", kSmallTooLong}, kSmall);
  ExpectRun({"x <- 1:6000; y <- matrix(x, 1)", "", ""}, kSmall);
}

TEST(Limits, TextAndOutput) {
  ExpectRun({"s <- \"ab\"; for (i in 1:40) s <- paste0(s, s)", "", kSmallText}, kSmall);
  // A list that shares itself grows exponentially as text but not in memory.
  const char* grow = "x <- paste0(rep(\"a\", 1000)); for (i in 1:40) x <- list(x, x); ";
  const Case shared[] = {
      {"print(length(x)); print(x)", "2\n"},
      {"print(x == x)", ""},
      {"y <- unique(c(x, x))", ""},
      {"y <- match(x, x)", ""},
      {"y <- x %in% x", ""},
      {"y <- paste(x)", ""},
      {"y <- nchar(x)", ""},
      {"cat(x)", ""},
  };
  for (const Case& c : shared) {
    std::string code = std::string(grow) + c.code;
    ExpectRun({code.c_str(), c.output, kSmallText}, kSmall);
  }
}

TEST(Limits, ManyShortTextsAndTheFallbackSayWhatWasExceeded) {
  // 1,100 texts of 1,000 bytes: more than the text bound together.
  const char* many = "x <- rep(paste0(rep(\"a\", 1000)), 1100); ";
  const char* kTogether = "embedded R runtime: texts of one operation together longer than 1048576 bytes";
  const Case cases[] = {
      {"y <- toupper(x)", "", kTogether},
      {"y <- as.character(x)", "", kTogether},
      {"y <- unique(x)", "", kTogether},
      {"y <- match(x, x)", "", kTogether},
      {"y <- x %in% x", "", kTogether},
      // Counting characters keeps no text: no bound applies.
      {"print(length(nchar(x)))", "1100\n"},
  };
  for (const Case& c : cases) {
    std::string code = std::string(many) + c.code;
    ExpectRun({code.c_str(), c.output, c.error}, kSmall);
  }
  // The fallback of the text functions fails instead of cutting its text.
  ExpectRun({"x <- paste0(rep(\"a\", 1000)); for (i in 1:20) x <- list(x, x); print(1); print(nchar(strrep(x)))", "1\n",
             kSmallText},
            kSmall);
  ExpectRun({"print(nchar(strrep(\"abc\")))", "3\n"}, kSmall);
}

TEST(Limits, OutputIsBoundedAndKept) {
  // 1,000 bytes at a time: the output keeps every piece that fits.
  RunResult r =
      eval::Run("s <- paste0(rep(\"0123456789\", 100)); for (i in 1:1100) cat(s)", testing::kBoundTestSeconds, kSmall);
  EXPECT_EQ(r.error.Text(), "embedded R runtime: output longer than 1048576 bytes");
  EXPECT_EQ(r.output.size(), kSmall.outputBytes / 1000 * 1000);
}

TEST(Limits, DeeplyNestedValues) {
  // Nesting built by a loop is printed, tested and freed without recursion.
  ExpectRun({"x <- 1; for (i in 1:300000) x <- list(x); if (x) print(\"deep\"); print(nchar(paste0(x)))",
             "deep\n599999\n"});
  ExpectRun({"x <- 1; for (i in 1:300000) x <- list(x); print(x == x); print(length(unique(c(x, x))))",
             "[TRUE]\n1\n"});
}

TEST(Limits, ProgramNesting) {
  std::string nested(3000, '(');
  nested += "1";
  nested += std::string(3000, ')');
  ExpectRun({nested.c_str(), "", "program nested too deeply: more than 1000 levels"});
  std::string ok = "x <- ";
  ok += std::string(900, '(');
  ok += "1";
  ok += std::string(900, ')');
  ok += "; print(x)";
  ExpectRun({ok.c_str(), "1\n"});
}

}  // namespace
}  // namespace qm::eval
