// Programs that try to crash the process or exhaust its memory end in clear
// errors instead. Bounds: 10,000,000 elements per list, 10,000 nested
// evaluations, 1 GiB of live values, 64 MiB per text and of captured output,
// 1,000 levels of program nesting.
#include <gtest/gtest.h>

#include <string>

#include "eval/parser.h"
#include "eval/run.h"
#include "eval_test_util.h"

namespace qm::eval {
namespace {

using testing::Case;
using testing::ExpectRun;

constexpr const char* kTooLong = "result would be too long a vector (limit 10000000 elements)";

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
      // Right at the bound is fine.
      {"x <- seq_len(1e7); print(length(x))", "1e+07\n"},
      {"x <- 1:10000000; print(x[[10000000]])", "1e+07\n"},
  };
  for (const Case& c : cases) ExpectRun(c);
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
  ExpectRun({"x <- list(); for (i in 1:1000000) x <- list(x, rep(1, 100000))", "",
             "embedded R runtime: memory limit of 1024 MiB exceeded"});
  // Memory given back is available again: 1.6 GB allocated in all.
  ExpectRun({"for (i in 1:200) x <- rep(1, 1000000); print(length(x))", "1e+06\n"});
}

// One call that makes a new text per element of a list whose elements all
// share one long text would need ~10-20 GB; the budget stops it inside the call.
TEST(Limits, MemoryWithinOneOperation) {
  const char* shared = "s <- paste0(rep(\"a\", 100000)); x <- rep(s, 100000); ";
  const char* kMemory = "embedded R runtime: memory limit of 1024 MiB exceeded";
  const Case cases[] = {
      {"y <- sub(\"^\", \"\", x)", "", kMemory},
      {"y <- gsub(\"^a\", \"b\", x)", "", kMemory},
      {"y <- x :: x", "", kMemory},
      // Texts joined by "::" stay within the text bound.
      {"t <- paste0(rep(s, 400)); y <- t :: t", "", "embedded R runtime: text longer than 67108864 bytes"},
  };
  for (const Case& c : cases) {
    std::string code = std::string(shared) + c.code;
    ExpectRun({code.c_str(), c.output, c.error});
  }
  // The flattening fallback keeps the list-length bound.
  ExpectRun({"x <- 1:6000000; y <- unlist(x, x)", "", kTooLong});
  ExpectRun({"x <- 1:6000000; y <- matrix(x, 1)", "", ""});
}

TEST(Limits, TextAndOutput) {
  ExpectRun({"s <- \"ab\"; for (i in 1:40) s <- paste0(s, s)", "",
             "embedded R runtime: text longer than 67108864 bytes"});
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
    ExpectRun({code.c_str(), c.output, "embedded R runtime: text longer than 67108864 bytes"});
  }
}

TEST(Limits, ManyShortTextsAndTheFallbackSayWhatWasExceeded) {
  const char* many = "x <- rep(paste0(rep(\"a\", 1000)), 70000); ";
  const char* kTogether = "embedded R runtime: texts of one operation together longer than 67108864 bytes";
  const char* kOne = "embedded R runtime: text longer than 67108864 bytes";
  const Case cases[] = {
      {"y <- toupper(x)", "", kTogether},
      {"y <- as.character(x)", "", kTogether},
      {"y <- unique(x)", "", kTogether},
      {"y <- match(x, x)", "", kTogether},
      {"y <- x %in% x", "", kTogether},
      // Counting characters keeps no text: no bound applies.
      {"print(length(nchar(x)))", "70000\n"},
  };
  for (const Case& c : cases) {
    std::string code = std::string(many) + c.code;
    ExpectRun({code.c_str(), c.output, c.error});
  }
  // The fallback of the text functions fails instead of cutting its text.
  ExpectRun({"x <- paste0(rep(\"a\", 1000)); for (i in 1:20) x <- list(x, x); print(1); print(nchar(strrep(x)))",
             "1\n", kOne});
  ExpectRun({"print(nchar(strrep(\"abc\")))", "3\n"});
}

TEST(Limits, OutputIsBoundedAndKept) {
  RunResult r = eval::Run("for (i in 1:2000000) cat(\"0123456789012345678901234567890123456789\")",
                          testing::kBoundTestSeconds);
  EXPECT_EQ(r.error.Text(), "embedded R runtime: output longer than 67108864 bytes");
  EXPECT_GT(r.output.size(), size_t{60} << 20);
  EXPECT_LE(r.output.size(), size_t{64} << 20);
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
