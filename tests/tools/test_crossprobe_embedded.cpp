// End-to-end tests of the embedded mode: R-subset programs sent in real
// batches to the built crossprobe binary, one request per program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../testing/crossprobe_run.h"

namespace {

namespace fs = std::filesystem;

using qm::testutil::CrossprobeResult;

// A JSON string literal of `text` (the escapes the batch writer uses).
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

class CrossprobeEmbedded : public qm::testutil::ScratchDirTest {};

struct Case {
  const char* code;
  const char* output;      // "" for none
  const char* error = "";  // "" for none
};

// The response the batch writes for one embedded request: empty members left out.
std::string response(const std::string& id, const Case& c) {
  std::string r = "{\"id\":" + jsonString(id);
  if (*c.output) r += ",\"code\":" + jsonString(c.output);
  if (*c.error) r += ",\"error\":" + jsonString(c.error);
  return r + "}";
}

TEST_F(CrossprobeEmbedded, ProgramsOfOneBatch) {
  const Case cases[] = {
      // Number printing.
      {"print(100000); print(1000000); print(1234567); print(0.0001); print(0.00001)",
       "100000\n1e+06\n1.234567e+06\n0.0001\n1e-05\n"},
      {"print(0.1 + 0.2); print(-0); print(2i); print(c(NA, Inf, -Inf))",
       "0.30000000000000004\n-0\n(0+2i)\n[NA, Inf, -Inf]\n"},
      // Operators, recycling, %% and %/% with negative operands.
      {"print(c(1, 2, 3) + c(10, 20)); print(-5 %% 3); print(5 %% -3); print(-5 %/% 3); print(5 %% 0)",
       "[11, 22, 13]\n1\n-1\n-2\nNA\n"},
      // Argument matching and closures.
      {"f <- function(a, b) { a }; print(f(b = 1, 2)); print(f(2, a = 1))", "NULL\n1\n"},
      {"make <- function(n) { function(x) { x + n } }; add <- make(2); print(add(5))", "7\n"},
      // seq, subsetting, the RE2 functions.
      {"print(seq(1, 2, 0.5)); x <- list(10, 20, 30); print(x[c(3, 0, 1, 9)]); print(x[[2]])",
       "[1, 1.5, 2]\n[30, 10]\n20\n"},
      {"print(gsub(\"(a)\", \"[$1]\", \"banana\")); print(sub(\"(a)\", \"[$1]\", \"banana\"))",
       "b[a]n[a]n[a]\nb[$1]nana\n"},
      // A deliberate departure from R: only the first argument is summed.
      {"print(sum(1, 2, 3)); print(sum(c(1, 2, 3)))", "1\n6\n"},
      // Typed conversions and their errors.
      {"print(native_symbol_uint8(300)); print(native_symbol_int8(5))", "44\n5\n"},
      {"native_symbol_int8(1, 2)", "", "native_symbol_int8 requires exactly one argument"},
      {"native_symbol_float(1)", "", "could not find function \"native_symbol_float\""},
      // Errors keep the output printed before them.
      {"print(1); foo()", "1\n", "could not find function \"foo\""},
      {"print(1); break", "1\n", "loop control used outside loop"},
      {"cat(\"a\"); while (TRUE) {}", "a", "embedded R runtime stopped after 1000000 evaluation steps"},
      {"f <- function(n) { f(n + 1) }; f(1)", "",
       "evaluation nested too deeply: more than 10000 nested evaluations (infinite recursion?)"},
      {"x <- rep(1, 1e12)", "", "result would be too long a vector (limit 10000000 elements)"},
      // A parse error gives no output at all.
      {"print(1)\nx[1] <- 2", "", "expected expression near \"<-\""},
      // A program that prints nothing and ends well gives an empty response.
      {"x <- 5", ""},
  };
  std::string input = "[";
  std::string want = "[";
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::string id = "p" + std::to_string(i);
    if (i > 0) {
      input += ",";
      want += ",";
    }
    input += "{\"id\":" + jsonString(id) + ",\"mode\":\"embedded\",\"code\":" + jsonString(cases[i].code) + "}";
    want += response(id, cases[i]);
  }
  input += "]";
  want += "]\n";
  CrossprobeResult r = Run(input);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, want);
}

// Programs beyond the size or tree bound get one error each; the requests
// after them are answered.
TEST_F(CrossprobeEmbedded, OversizedProgramsAreRefusedAndTheBatchGoesOn) {
  std::string statements;
  for (int i = 0; i < 250001; ++i) statements += "1;";
  const std::vector<std::pair<std::string, Case>> cases = {
      {"#" + std::string(size_t{4} << 20, ' '), {"", "", "embedded R program: code longer than 4194304 bytes"}},
      {statements, {"", "", "embedded R program: more than 500000 syntax tree nodes"}},
      {"print(1)", {"", "1\n"}},
  };
  std::string input = "[", want = "[";
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string id = "p" + std::to_string(i);
    input += (i > 0 ? "," : "") + std::string("{\"id\":\"") + id + "\",\"mode\":\"embedded\",\"code\":" +
             jsonString(cases[i].first) + "}";
    want += (i > 0 ? "," : "") + response(id, cases[i].second);
  }
  CrossprobeResult r = Run(input + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, want + "]\n");
}

// setwd changes the working directory for every later request of the batch,
// whatever its mode: here the route trace of a failed translation is written
// relative to the new directory.
TEST_F(CrossprobeEmbedded, SetwdPersistsToLaterRequests) {
  const std::string input =
      "[{\"id\":\"a\",\"mode\":\"embedded\",\"code\":\"print(dir.create(\\\"sub/deeper\\\")); "
      "setwd(\\\"sub/deeper\\\")\"},"
      "{\"id\":\"b\",\"source\":\"cobol\",\"target\":\"go\",\"code\":\"x\"},"
      "{\"id\":\"c\",\"mode\":\"embedded\",\"code\":\"print(basename(getwd())); print(file.exists(\\\"trace.json\\\"))\"},"
      "{\"id\":\"d\",\"mode\":\"embedded\",\"code\":\"setwd(\\\"missing\\\")\"}]";
  CrossprobeResult r = Run(input, "UAST_SEMANTIC_TRACE_OUT=trace.json");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "[{\"id\":\"a\",\"code\":\"TRUE\\n\"},"
            "{\"id\":\"b\",\"error\":\"unsupported source language \\\"cobol\\\"\"},"
            "{\"id\":\"c\",\"code\":\"deeper\\nTRUE\\n\"},"
            "{\"id\":\"d\",\"error\":\"chdir missing: no such file or directory\"}]\n");
  EXPECT_TRUE(fs::exists(dir_ / "sub" / "deeper" / "trace.json"));
  EXPECT_FALSE(fs::exists(dir_ / "trace.json"));
}

}  // namespace
