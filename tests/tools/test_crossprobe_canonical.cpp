// End-to-end tests of the "canonical" mode: the same small program written in
// the source languages (a function, assignments, arithmetic, calls, a string
// holding a double quote, if/else, a while loop) comes back from the built
// crossprobe as the R view of its universal AST. Every text is parsed by
// Rscript, and the texts whose printing R understands are run. The r
// target's texts of C and Go programs calling functions R lacks run as the
// programs do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"
#include "support/json.h"

namespace qm {
namespace {

// Whether the built crossprobe parses source programs (its frontend registry
// calls the matrix frontend); the tests below need it.
bool FrontendParses(const std::filesystem::path& dir) {
  const testutil::CrossprobeResult r =
      testutil::RunCrossprobe(dir, R"([{"id":"probe","mode":"semantic-document","source":"python","code":"x = 1\n"}])");
  return r.status == 0 && r.out.find("unsupported source language") == std::string::npos;
}

class CrossprobeCanonical : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    if (!FrontendParses(dir_)) GTEST_SKIP() << "crossprobe does not parse source programs yet";
  }

  static bool HaveRscript() { return std::system("command -v Rscript >/dev/null 2>&1") == 0; }

  // One Rscript run over files of the test directory: for each of `parsed`
  // a line "<file>: ok" or "<file>: <R's error>", then for each of `run` a
  // line "<file> -> " and what sourcing it printed (lines joined by "|").
  std::string RCheck(const std::vector<std::string>& parsed, const std::vector<std::string>& run) const {
    auto list = [](const std::vector<std::string>& files) {
      std::string out = "c(";
      for (size_t i = 0; i < files.size(); ++i) out += (i ? ", \"" : "\"") + files[i] + "\"";
      return out + ")";
    };
    std::ofstream(dir_ / "check.R", std::ios::binary)
        << "for (f in " << list(parsed) << ") {\n"
        << "  r <- tryCatch({ parse(file = f); \"ok\" }, error = function(e) conditionMessage(e))\n"
        << "  cat(f, \": \", r, \"\\n\", sep = \"\")\n}\n"
        << "for (f in " << list(run) << ") {\n"
        << "  o <- tryCatch(paste(capture.output(source(f, local = new.env())), collapse = \"|\"),\n"
        << "                error = function(e) paste(\"error:\", conditionMessage(e)))\n"
        << "  cat(f, \" -> \", o, \"\\n\", sep = \"\")\n}\n";
    const std::string command = "cd '" + dir_.string() + "' && " + std::string(testutil::kRscript) + " --vanilla check.R > check.out 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << testutil::ReadFile(dir_ / "check.out");
    return testutil::ReadFile(dir_ / "check.out");
  }
};

struct Program {
  std::string language;
  std::string code;
  // The R view ends in print(label): running it prints the label.
  bool prints = false;
  // What this language's view holds in place of kFunctionAndLoop and
  // kBranch, when it differs.
  std::string function_and_loop;
  std::string branch;
};

// total is 0 + 3 - 1, then + 6 - 1, then + 9 - 1: 15, so the label is the one
// with the double quotes.
// A typed language's integer product (but Go's, which its helper computes) is
// computed by R as a double, where -3 * 0 would be a negative zero that the
// source's integer is not: it is made +0.
const char* kIntegerProductKeptPositive =
    "area <- function(w, h) {\nreturn(((w * h) + 0))\n}\n"
    "total <- 0\ni <- 1\nwhile ((i <= 3)) {\ntotal <- ((total + area(i, 3)) - 1)\ni <- (i + 1)\n}\n";

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = {
      {"r",
       "area <- function(w, h) {\n  return(w * h)\n}\ntotal <- 0\ni <- 1\nwhile (i <= 3) {\n"
       "  total <- total + area(i, 3) - 1\n  i <- i + 1\n}\nif (total > 10) {\n  label <- 'big \"total\"'\n"
       "} else {\n  label <- 'small'\n}\nprint(label)\n",
       true},
      {"python",
       "def area(w, h):\n    return w * h\n\ntotal = 0\ni = 1\nwhile i <= 3:\n    total = total + area(i, 3) - 1\n"
       "    i = i + 1\nif total > 10:\n    label = 'big \"total\"'\nelse:\n    label = 'small'\nprint(label)\n",
       true},
      {"julia",
       "function area(w, h)\n    return w * h\nend\n\ntotal = 0\ni = 1\nwhile i <= 3\n"
       "    global total = total + area(i, 3) - 1\n    global i = i + 1\nend\nif total > 10\n"
       "    label = \"big \\\"total\\\"\"\nelse\n    label = \"small\"\nend\nprintln(label)\n"},
      {"c",
       "#include <stdio.h>\n\nint area(int w, int h) {\n    return w * h;\n}\n\nint main(void) {\n    int total = 0;\n"
       "    int i = 1;\n    while (i <= 3) {\n        total = total + area(i, 3) - 1;\n        i = i + 1;\n    }\n"
       "    const char *label;\n    if (total > 10) {\n        label = \"big \\\"total\\\"\";\n    } else {\n"
       "        label = \"small\";\n    }\n    puts(label);\n    return 0;\n}\n",
       false, kIntegerProductKeptPositive},
      {"java",
       "public class Main {\n    static int area(int w, int h) {\n        return w * h;\n    }\n\n"
       "    public static void main(String[] args) {\n        int total = 0;\n        int i = 1;\n"
       "        while (i <= 3) {\n            total = total + area(i, 3) - 1;\n            i = i + 1;\n        }\n"
       "        String label;\n        if (total > 10) {\n            label = \"big \\\"total\\\"\";\n"
       "        } else {\n            label = \"small\";\n        }\n        System.out.println(label);\n    }\n}\n",
       false, kIntegerProductKeptPositive},
      {"csharp",
       "using System;\n\nclass Program {\n    static int area(int w, int h) {\n        return w * h;\n    }\n\n"
       "    static void Main() {\n        int total = 0;\n        int i = 1;\n        while (i <= 3) {\n"
       "            total = total + area(i, 3) - 1;\n            i = i + 1;\n        }\n        string label;\n"
       "        if (total > 10) {\n            label = \"big \\\"total\\\"\";\n        } else {\n"
       "            label = \"small\";\n        }\n        Console.WriteLine(label);\n    }\n}\n",
       false, kIntegerProductKeptPositive},
      {"go",
       "package main\n\nimport \"fmt\"\n\nfunc area(w int, h int) int {\n\treturn w * h\n}\n\nfunc main() {\n"
       "\ttotal := 0\n\ti := 1\n\tfor i <= 3 {\n\t\ttotal = total + area(i, 3) - 1\n\t\ti = i + 1\n\t}\n"
       "\tlabel := \"\"\n\tif total > 10 {\n\t\tlabel = \"big \\\"total\\\"\"\n\t} else {\n\t\tlabel = \"small\"\n\t}\n"
       "\tfmt.Println(label)\n}\n",
       // Go's int is a 64-bit integer: its arithmetic goes through the
       // view's integer helper, and the view calls main.
       true,
       "native_function_0 <- function(native_var_0, native_var_1) {\n"
       "return(zdo_integer_1(\"multiply\", 64, TRUE, zdo_integer_1(\"value\", 64, TRUE, native_var_0), "
       "zdo_integer_1(\"value\", 64, TRUE, native_var_1)))\n}\n"
       "native_function_1 <- function() {\nnative_var_2 <- 0\nnative_var_3 <- 1\n"
       "while ((zdo_integer_1(\"value\", 64, TRUE, native_var_3) <= 3)) {\n"
       "native_var_2 <- zdo_integer_1(\"subtract\", 64, TRUE, zdo_integer_1(\"add\", 64, TRUE, "
       "zdo_integer_1(\"value\", 64, TRUE, native_var_2), native_function_0(zdo_integer_1(\"value\", 64, TRUE, "
       "native_var_3), 3)), 1)\n"
       "native_var_3 <- zdo_integer_1(\"add\", 64, TRUE, zdo_integer_1(\"value\", 64, TRUE, native_var_3), 1)\n}\n",
       "if ((zdo_integer_1(\"value\", 64, TRUE, native_var_2) > 10)) {\nnative_var_4 <- \"big \\\"total\\\"\"\n"
       "} else {\nnative_var_4 <- \"small\"\n}\n"},
      {"rust",
       "fn area(w: i64, h: i64) -> i64 {\n    return w * h;\n}\n\nfn main() {\n    let mut total = 0;\n"
       "    let mut i = 1;\n    while i <= 3 {\n        total = total + area(i, 3) - 1;\n        i = i + 1;\n    }\n"
       "    let label;\n    if total > 10 {\n        label = \"big \\\"total\\\"\";\n    } else {\n"
       "        label = \"small\";\n    }\n    println!(\"{}\", label);\n}\n",
       true, kIntegerProductKeptPositive},
      {"kotlin",
       "fun area(w: Int, h: Int): Int {\n    return w * h\n}\n\nfun main() {\n    var total = 0\n    var i = 1\n"
       "    while (i <= 3) {\n        total = total + area(i, 3) - 1\n        i = i + 1\n    }\n"
       "    val label: String\n    if (total > 10) {\n        label = \"big \\\"total\\\"\"\n    } else {\n"
       "        label = \"small\"\n    }\n    println(label)\n}\n",
       false, kIntegerProductKeptPositive},
      {"swift",
       "func area(_ w: Int, _ h: Int) -> Int {\n    return w * h\n}\n\nvar total = 0\nvar i = 1\nwhile i <= 3 {\n"
       "    total = total + area(i, 3) - 1\n    i = i + 1\n}\nvar label = \"\"\nif total > 10 {\n"
       "    label = \"big \\\"total\\\"\"\n} else {\n    label = \"small\"\n}\nprint(label)\n",
       true, kIntegerProductKeptPositive},
      {"nim",
       "proc area(w: int, h: int): int =\n  return w * h\n\nvar total = 0\nvar i = 1\nwhile i <= 3:\n"
       "  total = total + area(i, 3) - 1\n  i = i + 1\nvar label = \"\"\nif total > 10:\n"
       "  label = \"big \\\"total\\\"\"\nelse:\n  label = \"small\"\necho label\n",
       false, kIntegerProductKeptPositive},
      {"zig",
       "const std = @import(\"std\");\n\nfn area(w: i64, h: i64) i64 {\n    return w * h;\n}\n\n"
       "pub fn main() void {\n    var total: i64 = 0;\n    var i: i64 = 1;\n    while (i <= 3) {\n"
       "        total = total + area(i, 3) - 1;\n        i = i + 1;\n    }\n    var label: []const u8 = \"\";\n"
       "    if (total > 10) {\n        label = \"big \\\"total\\\"\";\n    } else {\n        label = \"small\";\n    "
       "}\n"
       "    std.debug.print(\"{s}\\n\", .{label});\n}\n",
       true, kIntegerProductKeptPositive},
  };
  return programs;
}

// What every language's R view holds, whatever it writes around it: the
// function keeps its name, the loop its arithmetic and call, the string its
// double quotes.
const char* kFunctionAndLoop =
    "area <- function(w, h) {\nreturn((w * h))\n}\n"
    "total <- 0\ni <- 1\nwhile ((i <= 3)) {\ntotal <- ((total + area(i, 3)) - 1)\ni <- (i + 1)\n}\n";
const char* kBranch = "if ((total > 10)) {\nlabel <- \"big \\\"total\\\"\"\n} else {\nlabel <- \"small\"\n}\n";

TEST_F(CrossprobeCanonical, EveryLanguageComesBackAsRText) {
  std::string batch = "[";
  for (const Program& p : Programs()) {
    if (batch.size() > 1) batch += ",";
    batch += R"({"id":)" + json::Quoted(p.language) + R"(,"mode":"canonical","source":)" + json::Quoted(p.language) +
             R"(,"target":"r","code":)" + json::Quoted(p.code) + "}";
  }
  batch += "]";
  const testutil::CrossprobeResult r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000);
  ASSERT_EQ(out->items().size(), Programs().size());

  std::vector<std::string> parsed, run;
  std::string expected;
  for (size_t i = 0; i < Programs().size(); ++i) {
    const Program& p = Programs()[i];
    SCOPED_TRACE(p.language);
    const json::Value& response = out->items()[i];
    const json::Value* error = response.Find("error");
    EXPECT_EQ(error, nullptr) << error->text();
    const json::Value* code = response.Find("code");
    ASSERT_TRUE(code != nullptr && code->is_string());
    const std::string& text = code->text();
    EXPECT_NE(text.find(p.function_and_loop.empty() ? kFunctionAndLoop : p.function_and_loop), std::string::npos)
        << text;
    EXPECT_NE(text.find(p.branch.empty() ? kBranch : p.branch), std::string::npos) << text;
    const std::string file = "view_" + p.language + ".R";
    std::ofstream(dir_ / file, std::ios::binary) << text;
    parsed.push_back(file);
    expected += file + ": ok\n";
    if (p.prints) run.push_back(file);
  }
  for (const std::string& file : run) expected += file + " -> [1] \"big \\\"total\\\"\"\n";

  if (!HaveRscript()) GTEST_SKIP() << "Rscript is not installed: the R views were not parsed or run";
  EXPECT_EQ(RCheck(parsed, run), expected);
}

// Operators whose meaning differs between the languages: integer division
// and remainder truncate in C, Go and Rust and floor in Python, a + of texts
// joins them, a parallel assignment swaps, an update in place reads the old
// value. Each R view, run, prints what the source program prints.
TEST_F(CrossprobeCanonical, OperatorsKeepTheirMeaningWhenRun) {
  struct Case {
    std::string language;
    std::string code;
    std::string printed;  // lines joined by "|"
  };
  const std::vector<Case> cases = {
      {"c",
       "#include <stdio.h>\n\nint main(void) {\n    int a = 23;\n    int b = 4;\n    int q = a / b;\n"
       "    int r = a % b;\n    int n = -7 / 2;\n    printf(\"%d %d %d\\n\", q, r, n);\n}\n",
       "[1] \"5 3 -3\""},
      {"go",
       "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tx, y := 1, 2\n\tx, y = y, x\n\tfmt.Println(x, y)\n"
       "\tfmt.Println(7/2, -7/2, -7%3)\n}\n",
       "[1] \"2 1\"|[1] \"3 -3 -1\""},
      {"python", "name = 'Ada'\ngreeting = 'hi ' + name\nprint(greeting)\nprint(23 // 4, -7 // 2, -7 % 3)\n",
       "[1] \"hi Ada\"|[1] \"5 -4 2\""},
      {"rust", "fn main() {\n    let mut x = 5;\n    x += 2;\n    x *= 3;\n    println!(\"{} {}\", x, 17 / 5);\n}\n",
       "[1] \"21 3\""},
  };
  std::string batch = "[";
  for (const Case& c : cases) {
    if (batch.size() > 1) batch += ",";
    batch += R"({"id":)" + json::Quoted(c.language) + R"(,"mode":"canonical","source":)" + json::Quoted(c.language) +
             R"(,"code":)" + json::Quoted(c.code) + "}";
  }
  batch += "]";
  const testutil::CrossprobeResult r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == cases.size()) << r.out.substr(0, 2000);
  std::vector<std::string> files;
  std::string expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].language);
    const json::Value* error = out->items()[i].Find("error");
    EXPECT_EQ(error, nullptr) << error->text();
    const json::Value* code = out->items()[i].Find("code");
    ASSERT_TRUE(code != nullptr && code->is_string());
    const std::string file = "ops_" + cases[i].language + ".R";
    std::ofstream(dir_ / file, std::ios::binary) << code->text();
    files.push_back(file);
    expected += file + ": ok\n";
  }
  for (size_t i = 0; i < cases.size(); ++i) expected += files[i] + " -> " + cases[i].printed + "\n";
  if (!HaveRscript()) GTEST_SKIP() << "Rscript is not installed: the R views were not run";
  EXPECT_EQ(RCheck(files, files), expected);
}

// Loops over a bounded range (an end excluded or included, an empty range)
// and over a list, a negated value and the print of one value, in the
// languages that write them differently. Each R view, run, prints what the
// source program prints, and nothing else (a class header writes nothing).
TEST_F(CrossprobeCanonical, LoopsAndPrintsRunAsTheSourceDoes) {
  struct Case {
    std::string language;
    std::string code;
    std::string printed;  // lines joined by "|"
  };
  const std::vector<Case> cases = {
      {"python",
       "def total(n):\n    t = 0\n    for i in range(n):\n        t = t + i\n    return t\n\nprint(total(4))\n"
       "for x in [3, 5]:\n    print(-x)\nfor k in range(2, 0):\n    print(k)\n",
       "[1] 6|[1] -3|[1] -5"},
      {"r", "t <- 0\nfor (i in 1:3) {\n  t <- t + i\n}\nprint(-t)\n", "[1] -6"},
      {"kotlin", "fun main() {\n    for (i in 1 until 3) {\n        println(i)\n    }\n    println(-2)\n}\n",
       "[1] 1|[1] 2|[1] -2"},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        int[] xs = {4, 5};\n"
       "        for (int x : xs) {\n            System.out.println(-x);\n        }\n    }\n}\n",
       "[1] -4|[1] -5"},
      {"csharp",
       "class Program {\n    static void Main() {\n        int[] xs = {4, 5};\n        foreach (var x in xs) {\n"
       "            Console.WriteLine(x);\n        }\n    }\n}\n",
       "[1] 4|[1] 5"},
      {"rust", "fn main() {\n    let n = 3;\n    for i in 0..n {\n        println!(\"{}\", -i);\n    }\n}\n",
       "[1] 0|[1] -1|[1] -2"},
      {"swift", "let n = 2\nfor i in 0..<n {\n    print(i)\n}\nfor i in 1...2 {\n    print(-i)\n}\n",
       "[1] 0|[1] 1|[1] -1|[1] -2"},
      {"julia", "for i in 1:3\n    println(i)\nend\n", "[1] 1|[1] 2|[1] 3"},
      {"nim", "for i in 0..<3:\n  echo i\n", "[1] 0|[1] 1|[1] 2"},
  };
  std::string batch = "[";
  for (const Case& c : cases) {
    if (batch.size() > 1) batch += ",";
    batch += R"({"id":)" + json::Quoted(c.language) + R"(,"mode":"canonical","source":)" + json::Quoted(c.language) +
             R"(,"code":)" + json::Quoted(c.code) + "}";
  }
  batch += "]";
  const testutil::CrossprobeResult r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == cases.size()) << r.out.substr(0, 2000);
  std::vector<std::string> files;
  std::string expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].language);
    const json::Value* error = out->items()[i].Find("error");
    EXPECT_EQ(error, nullptr) << error->text();
    const json::Value* code = out->items()[i].Find("code");
    ASSERT_TRUE(code != nullptr && code->is_string());
    EXPECT_EQ(code->text().find("NULL"), std::string::npos) << code->text();
    const std::string file = "loops_" + cases[i].language + ".R";
    std::ofstream(dir_ / file, std::ios::binary) << code->text();
    files.push_back(file);
    expected += file + ": ok\n";
  }
  for (size_t i = 0; i < cases.size(); ++i) expected += files[i] + " -> " + cases[i].printed + "\n";
  if (!HaveRscript()) GTEST_SKIP() << "Rscript is not installed: the R views were not run";
  EXPECT_EQ(RCheck(files, files), expected);
}

// Go's fixed-width integers in the R view: each result wraps to its width
// (int8 and uint32 past their ends, a product of uint8, a shift of int16,
// the most negative int8 divided by -1), division and remainder truncate,
// shifts and bitwise operations keep the two's complement. A result R cannot
// hold exactly stops the R program, and a literal R cannot even read
// exactly is refused with the view's own error.
TEST_F(CrossprobeCanonical, GoFixedWidthIntegersWrapInTheRView) {
  struct Case {
    std::string id;
    std::string body;     // main's statements
    std::string printed;  // what the view prints when run (lines joined by "|")
    std::string error;    // the view's error, when it refuses
  };
  const std::vector<Case> cases = {
      {"wrap",
       "\tvar a int8 = 127\n\ta++\n\tvar b uint32 = 0\n\tb--\n\tvar c int8 = -128\n\tc = c / -1\n"
       "\tvar d uint8 = 200\n\td = d * 3\n\tfmt.Println(a, b, c, d)\n",
       "[1] \"-128 4294967295 -128 88\"", ""},
      {"bits",
       "\tvar e int16 = 300\n\te = e << 8\n\tvar f int32 = -7\n\tg := f >> 1\n\tvar h uint16 = 0xF0F0\n"
       "\tk := h &^ 0x00FF\n\tm := h ^ 0xFFFF\n\tn := -f | 8\n\tfmt.Println(e, g, k, m, n)\n",
       "[1] \"11264 -4 61440 3855 15\"", ""},
      {"truncate", "\tx := -7\n\ty := 3\n\tfmt.Println(x/2, x%2, 7%-y, x/y, -x%y)\n", "[1] \"-3 -1 1 -2 1\"", ""},
      {"inexact", "\tvar big int64 = 1 << 40\n\tbig = big * big\n\tfmt.Println(big)\n",
       "error: integer result is not exact in R: multiply", ""},
      {"literal", "\tvar huge int64 = 1 << 60\n\tfmt.Println(huge)\n", "",
       "R text cannot preserve typed operation \"integer.literal\""},
  };
  std::string batch = "[";
  for (const Case& c : cases) {
    if (batch.size() > 1) batch += ",";
    const std::string code = "package main\n\nimport \"fmt\"\n\nfunc main() {\n" + c.body + "}\n";
    batch += R"({"id":)" + json::Quoted(c.id) + R"(,"mode":"canonical","source":"go","code":)" + json::Quoted(code) +
             "}";
  }
  batch += "]";
  const testutil::CrossprobeResult r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == cases.size()) << r.out.substr(0, 2000);
  std::vector<std::string> files;
  std::string expected;
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    const json::Value* error = out->items()[i].Find("error");
    const json::Value* code = out->items()[i].Find("code");
    if (!cases[i].error.empty()) {
      ASSERT_NE(error, nullptr);
      EXPECT_EQ(error->text(), cases[i].error);
      EXPECT_TRUE(code == nullptr || code->text().empty());
      continue;
    }
    EXPECT_EQ(error, nullptr) << error->text();
    ASSERT_TRUE(code != nullptr && code->is_string());
    const std::string file = "fixed_" + cases[i].id + ".R";
    std::ofstream(dir_ / file, std::ios::binary) << code->text();
    files.push_back(file);
    expected += file + ": ok\n";
  }
  for (size_t i = 0, f = 0; i < cases.size(); ++i) {
    if (cases[i].error.empty()) expected += files[f++] + " -> " + cases[i].printed + "\n";
  }
  if (!HaveRscript()) GTEST_SKIP() << "Rscript is not installed: the R views were not run";
  EXPECT_EQ(RCheck(files, files), expected);
}

// The r target's text of programs whose calls R has no function for: C's
// strcmp compares bytes through a helper, a remainder of operands that are
// no plain names takes the dividend's sign through a helper that reads each
// once, and a comparison printed with %d is C's 1 or 0; Go's float64 and
// int conversions keep the value and drop the fraction.
TEST_F(CrossprobeCanonical, ProgramsRunInTheRTarget) {
  struct Case {
    const char* source;
    std::string code;
    const char* printed;  // lines joined by "|"
  };
  const Case cases[] = {
      {"c",
       "#include <stdio.h>\n#include <string.h>\n\nint twice(int a) {\n    return a * 2;\n}\n\n"
       "int main(void) {\n    int xs[] = {-7, 3};\n    const char *s = \"ab\";\n"
       "    if (strcmp(\"q\", s) > 0) {\n        printf(\"%s\\n\", s);\n    }\n"
       "    printf(\"%d\\n\", strcmp(s, \"ab\") == 0);\n    printf(\"%d\\n\", xs[0] % xs[1]);\n"
       "    printf(\"%d\\n\", (twice(xs[0]) - 1) % 4);\n    return 0;\n}\n",
       "ab|1|-1|-3"},
      {"go",
       "package main\n\nimport \"fmt\"\n\nfunc g(a int) int {\n\treturn a\n}\n\nfunc main() {\n\tn := 12\n"
       "\tf := float64(-n) * -1.0\n\tf = f + float64(g(n))\n\tfmt.Println(f)\n\tfmt.Println(int(f / 7.0))\n}\n",
       "24|3"},
  };
  std::string batch = "[";
  for (const Case& c : cases) {
    if (batch.size() > 1) batch += ",";
    batch += std::string(R"({"id":")") + c.source + R"(","source":")" + c.source + R"(","target":"r","code":)" +
             json::Quoted(c.code) + "}";
  }
  const testutil::CrossprobeResult r = Run(batch + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == std::size(cases)) << r.out.substr(0, 2000);
  std::vector<std::string> files;
  std::string expected;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const json::Value* text = out->items()[i].Find("code");
    ASSERT_TRUE(text != nullptr && !text->text().empty()) << cases[i].source << ": " << r.out.substr(0, 2000);
    files.push_back(std::string(cases[i].source) + ".R");
    std::ofstream(dir_ / files.back(), std::ios::binary) << text->text();
    expected += files.back() + ": ok\n";
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) expected += files[i] + " -> " + cases[i].printed + "\n";
  if (!HaveRscript()) GTEST_SKIP() << "Rscript is not installed: the r texts were not run";
  EXPECT_EQ(RCheck(files, files), expected);
}
}  // namespace
}  // namespace qm
