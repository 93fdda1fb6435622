// End-to-end tests of the "function-flow" mode: small real programs of the
// thirteen source languages, parsed by the built crossprobe, each top-level
// function reported with its control flow (entry, the three edge matrices,
// reachability, cycles) and its definite-assignment slots; a function that
// can fall off its end without a return is reported with its error only,
// except in the python profile, and the functions after it are still
// analysed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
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

class CrossprobeFunctionFlow : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    if (!FrontendParses(dir_)) GTEST_SKIP() << "crossprobe does not parse source programs yet";
  }
};

struct LanguageProgram {
  std::string language;
  // Three functions in this order: f(x) with a loop and a branch that
  // returns on every path, g(x) whose branch can fall off the end, h() with
  // no parameters that returns a constant.
  std::string code;
  // The name of f's parameter; languages whose parameters are read-only
  // copy it into a local x first, which adds one assignment to the flow.
  std::string parameter;
};

const std::vector<LanguageProgram>& Programs() {
  static const std::vector<LanguageProgram> programs = {
      {"r",
       "f <- function(x) {\n  y <- 0\n  while (x > 0) {\n    x <- x - 1\n    y <- y + 2\n  }\n"
       "  if (y > 3) {\n    return(y)\n  }\n  return(0)\n}\n"
       "g <- function(x) {\n  if (x > 0) {\n    return(1)\n  }\n}\n"
       "h <- function() {\n  return(2)\n}\n",
       "x"},
      {"go",
       "package main\n\nfunc f(x int) int {\n\ty := 0\n\tfor x > 0 {\n\t\tx = x - 1\n\t\ty = y + 2\n\t}\n"
       "\tif y > 3 {\n\t\treturn y\n\t}\n\treturn 0\n}\n\n"
       "func g(x int) int {\n\tif x > 0 {\n\t\treturn 1\n\t}\n}\n\n"
       "func h() int {\n\treturn 2\n}\n",
       "x"},
      {"python",
       "def f(x):\n    y = 0\n    while x > 0:\n        x = x - 1\n        y = y + 2\n"
       "    if y > 3:\n        return y\n    return 0\n\n"
       "def g(x):\n    if x > 0:\n        return 1\n\n"
       "def h():\n    return 2\n",
       "x"},
      {"rust",
       "fn f(mut x: i64) -> i64 {\n    let mut y = 0;\n    while x > 0 {\n        x = x - 1;\n        y = y + 2;\n    "
       "}\n"
       "    if y > 3 {\n        return y;\n    }\n    return 0;\n}\n\n"
       "fn g(x: i64) -> i64 {\n    if x > 0 {\n        return 1;\n    }\n}\n\n"
       "fn h() -> i64 {\n    return 2;\n}\n",
       "x"},
      {"c",
       "int f(int x) {\n    int y = 0;\n    while (x > 0) {\n        x = x - 1;\n        y = y + 2;\n    }\n"
       "    if (y > 3) {\n        return y;\n    }\n    return 0;\n}\n\n"
       "int g(int x) {\n    if (x > 0) {\n        return 1;\n    }\n}\n\n"
       "int h(void) {\n    return 2;\n}\n",
       "x"},
      {"cpp",
       "int f(int x) {\n    int y = 0;\n    while (x > 0) {\n        x = x - 1;\n        y = y + 2;\n    }\n"
       "    if (y > 3) {\n        return y;\n    }\n    return 0;\n}\n\n"
       "int g(int x) {\n    if (x > 0) {\n        return 1;\n    }\n}\n\n"
       "int h() {\n    return 2;\n}\n",
       "x"},
      {"zig",
       "fn f(x0: i64) i64 {\n    var x = x0;\n    var y: i64 = 0;\n    while (x > 0) {\n        x = x - 1;\n"
       "        y = y + 2;\n    }\n    if (y > 3) {\n        return y;\n    }\n    return 0;\n}\n\n"
       "fn g(x: i64) i64 {\n    if (x > 0) {\n        return 1;\n    }\n}\n\n"
       "fn h() i64 {\n    return 2;\n}\n",
       "x0"},
      {"julia",
       "function f(x)\n    y = 0\n    while x > 0\n        x = x - 1\n        y = y + 2\n    end\n"
       "    if y > 3\n        return y\n    end\n    return 0\nend\n\n"
       "function g(x)\n    if x > 0\n        return 1\n    end\nend\n\n"
       "function h()\n    return 2\nend\n",
       "x"},
      {"nim",
       "proc f(x0: int): int =\n  var x = x0\n  var y = 0\n  while x > 0:\n    x = x - 1\n    y = y + 2\n"
       "  if y > 3:\n    return y\n  return 0\n\n"
       "proc g(x: int): int =\n  if x > 0:\n    return 1\n\n"
       "proc h(): int =\n  return 2\n",
       "x0"},
      {"csharp",
       "static int f(int x) {\n    int y = 0;\n    while (x > 0) {\n        x = x - 1;\n        y = y + 2;\n    }\n"
       "    if (y > 3) {\n        return y;\n    }\n    return 0;\n}\n\n"
       "static int g(int x) {\n    if (x > 0) {\n        return 1;\n    }\n}\n\n"
       "static int h() {\n    return 2;\n}\n",
       "x"},
      {"java",
       "static int f(int x) {\n    int y = 0;\n    while (x > 0) {\n        x = x - 1;\n        y = y + 2;\n    }\n"
       "    if (y > 3) {\n        return y;\n    }\n    return 0;\n}\n\n"
       "static int g(int x) {\n    if (x > 0) {\n        return 1;\n    }\n}\n\n"
       "static int h() {\n    return 2;\n}\n",
       "x"},
      {"kotlin",
       "fun f(x0: Int): Int {\n    var x = x0\n    var y = 0\n    while (x > 0) {\n        x = x - 1\n"
       "        y = y + 2\n    }\n    if (y > 3) {\n        return y\n    }\n    return 0\n}\n\n"
       "fun g(x: Int): Int {\n    if (x > 0) {\n        return 1\n    }\n}\n\n"
       "fun h(): Int {\n    return 2\n}\n",
       "x0"},
      {"swift",
       "func f(_ x0: Int) -> Int {\n    var x = x0\n    var y = 0\n    while x > 0 {\n        x = x - 1\n"
       "        y = y + 2\n    }\n    if y > 3 {\n        return y\n    }\n    return 0\n}\n\n"
       "func g(_ x: Int) -> Int {\n    if x > 0 {\n        return 1\n    }\n}\n\n"
       "func h() -> Int {\n    return 2\n}\n",
       "x0"},
  };
  return programs;
}

std::string FlowRequest(const std::string& id, const std::string& language, const std::string& code) {
  return R"({"id":)" + json::Quoted(id) + R"(,"mode":"function-flow","source":)" + json::Quoted(language) +
         R"(,"code":)" + json::Quoted(code) + "}";
}

// The responses of one run, in request order.
std::vector<json::Value> Responses(const testutil::CrossprobeResult& r) {
  auto out = json::Parse(r.out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000) << r.err;
  if (!out.ok() || !out->is_array()) return {};
  return out->items();
}

std::string Text(const json::Value* v) { return v != nullptr && v->is_string() ? v->text() : "<absent>"; }

int64_t Int(const json::Value* v) {
  if (v == nullptr || !v->is_number()) return -1;
  return v->integer().value_or(-1);
}

// A 0/1 matrix record as rows; empty when its shape does not hold.
std::vector<std::vector<int>> Matrix(const json::Value* m) {
  std::vector<std::vector<int>> rows;
  if (m == nullptr || !m->is_object()) return rows;
  const int64_t r = Int(m->Find("Rows")), c = Int(m->Find("Cols"));
  const json::Value* data = m->Find("Data");
  if (r < 0 || c < 0 || data == nullptr || !data->is_array() || data->items().size() != static_cast<size_t>(r * c)) {
    return rows;
  }
  rows.assign(static_cast<size_t>(r), std::vector<int>(static_cast<size_t>(c)));
  for (int64_t i = 0; i < r * c; ++i) rows[i / c][i % c] = static_cast<int>(Int(&data->items()[i]));
  return rows;
}

std::vector<int> Numbers(const json::Value* v) {
  std::vector<int> out;
  if (v == nullptr || !v->is_array()) return out;
  for (const json::Value& item : v->items()) out.push_back(static_cast<int>(Int(&item)));
  return out;
}

// The flow of one record in a form that does not depend on node ids: the
// entry, then per flow node from 1 its kind and its edges ("A" always, "T"
// when true, "F" when false, each with the target index), the nodes on a
// cycle and the unreachable ones. Node labels must read "uast:<id>:<kind>"
// with node 0 the entry; a label or matrix out of shape says so.
std::string FlowShape(const json::Value& record) {
  const json::Value* nodes = record.Find("nodes");
  if (nodes == nullptr || !nodes->is_array()) return "no nodes";
  const size_t n = nodes->items().size();
  std::vector<std::string> kinds;
  for (const json::Value& label : nodes->items()) {
    const std::string& t = label.text();
    const size_t second = t.find(':', 5);
    if (t.rfind("uast:", 0) != 0 || second == std::string::npos) return "bad label " + t;
    kinds.push_back(t.substr(second + 1));
  }
  if (nodes->items()[0].text() != "uast:-1:entry") return "node 0 is " + nodes->items()[0].text();
  const auto a = Matrix(record.Find("always")), t = Matrix(record.Find("when_true")),
             f = Matrix(record.Find("when_false"));
  if (a.size() != n || t.size() != n || f.size() != n || (n > 0 && a[0].size() != n)) return "matrix shape";
  std::string out = "entry " + std::to_string(Int(record.Find("entry")));
  for (size_t i = 1; i < n; ++i) {
    out += " | " + std::to_string(i) + " " + kinds[i];
    for (const auto& [letter, m] : {std::pair{"A", &a}, std::pair{"T", &t}, std::pair{"F", &f}}) {
      for (size_t j = 0; j < n; ++j) {
        if ((*m)[i][j] != 0) out += " " + std::string(letter) + std::to_string(j);
      }
    }
  }
  if (a[0] != std::vector<int>(n, 0) || t[0] != std::vector<int>(n, 0) || f[0] != std::vector<int>(n, 0)) {
    out += " | entry node has edges";
  }
  const std::vector<int> cycles = Numbers(record.Find("cycles")), reachable = Numbers(record.Find("reachable"));
  if (cycles.size() != n || reachable.size() != n) return out + " | vectors out of shape";
  out += " | cycles";
  for (size_t i = 0; i < n; ++i) {
    if (cycles[i] != 0) out += " " + std::to_string(i);
  }
  out += " | unreachable";
  for (size_t i = 0; i < n; ++i) {
    if (reachable[i] == 0) out += " " + std::to_string(i);
  }
  return out;
}

// f's flow. Statements are numbered from the last to the first: the two
// returns and the if, then the loop and its body, then the assignments
// before the loop; the loop's when-true edge enters its body, the body runs
// back to the loop, its when-false edge goes on to the if.
const char* kLoopAndBranch =
    "entry 7 | 1 return | 2 if T3 F1 | 3 return | 4 while T6 F2 | 5 assign A4 | 6 assign A5 | 7 assign A4"
    " | cycles 4 5 6 | unreachable 0";
const char* kLoopAndBranchWithCopy =
    "entry 8 | 1 return | 2 if T3 F1 | 3 return | 4 while T6 F2 | 5 assign A4 | 6 assign A5 | 7 assign A4"
    " | 8 assign A7 | cycles 4 5 6 | unreachable 0";

TEST_F(CrossprobeFunctionFlow, EveryLanguageReportsEachFunctionInSourceOrder) {
  std::string batch = "[";
  for (const LanguageProgram& p : Programs()) {
    if (batch.size() > 1) batch += ",";
    batch += FlowRequest(p.language, p.language, p.code);
  }
  batch += "]";
  const std::vector<json::Value> responses = Responses(Run(batch));
  ASSERT_EQ(responses.size(), Programs().size());
  for (size_t i = 0; i < responses.size(); ++i) {
    const LanguageProgram& p = Programs()[i];
    SCOPED_TRACE(p.language);
    const json::Value& response = responses[i];
    EXPECT_EQ(Text(response.Find("id")), p.language);
    EXPECT_EQ(response.Find("error"), nullptr) << Text(response.Find("error"));
    const json::Value* flows = response.Find("flows");
    ASSERT_TRUE(flows != nullptr && flows->is_array());
    ASSERT_EQ(flows->items().size(), 3u);
    const json::Value& f = flows->items()[0];
    const json::Value& g = flows->items()[1];
    const json::Value& h = flows->items()[2];
    EXPECT_EQ(Text(f.Find("name")), "f");
    EXPECT_EQ(Text(g.Find("name")), "g");
    EXPECT_EQ(Text(h.Find("name")), "h");

    // f: the loop makes a state machine; every node is reachable and the
    // fall-through sink is not, since every path returns.
    EXPECT_EQ(f.Find("error"), nullptr) << Text(f.Find("error"));
    EXPECT_EQ(FlowShape(f), p.parameter == "x" ? kLoopAndBranch : kLoopAndBranchWithCopy);
    ASSERT_NE(f.Find("state_machine"), nullptr);
    EXPECT_TRUE(f.Find("state_machine")->is_bool() && f.Find("state_machine")->bool_value());
    EXPECT_EQ(f.Find("iterations"), nullptr);
    // The parameter is a slot, defined on entry and everywhere after it.
    const json::Value* slots = f.Find("slots");
    ASSERT_TRUE(slots != nullptr && slots->is_array());
    size_t slot = slots->items().size();
    for (size_t k = 0; k < slots->items().size(); ++k) {
      if (slots->items()[k].text() == p.parameter) slot = k;
    }
    ASSERT_LT(slot, slots->items().size()) << "parameter " << p.parameter << " is no slot";
    const std::vector<int> initial = Numbers(f.Find("initial"));
    ASSERT_EQ(initial.size(), slots->items().size());
    EXPECT_EQ(initial[slot], 1);
    const auto defined = Matrix(f.Find("defined"));
    ASSERT_EQ(defined.size(), f.Find("nodes")->items().size());
    for (const auto& row : defined) EXPECT_EQ(row[slot], 1);
    if (p.parameter == "x") {
      // x = x - 1 inside the loop (flow node 6) assigns the parameter.
      const auto writes = Matrix(f.Find("writes"));
      ASSERT_EQ(writes.size(), defined.size());
      for (size_t j = 0; j < writes.size(); ++j) EXPECT_EQ(writes[j][slot], j == 6 ? 1 : 0) << "flow node " << j;
    }

    if (p.language == "python") {
      // The python profile may fall off the end: the if's when-false edge
      // reaches the sink.
      EXPECT_EQ(g.Find("error"), nullptr) << Text(g.Find("error"));
      EXPECT_EQ(FlowShape(g), "entry 1 | 1 if T2 F0 | 2 return | cycles | unreachable");
    } else {
      // Any other language: only the name and the error; every other member
      // empty.
      const std::string error = Text(g.Find("error"));
      EXPECT_EQ(error.rfind("function node ", 0), 0u) << error;
      const std::string tail = " (g) has a path without explicit return (result kind=\"<missing>\")";
      EXPECT_TRUE(error.size() > tail.size() && error.compare(error.size() - tail.size(), tail.size(), tail) == 0)
          << error;
      EXPECT_EQ(Int(g.Find("entry")), 0);
      for (const char* key : {"nodes", "reachable", "cycles", "slots", "initial"}) {
        ASSERT_NE(g.Find(key), nullptr) << key;
        EXPECT_TRUE(g.Find(key)->is_null()) << key;
      }
      for (const char* key : {"always", "when_true", "when_false", "reads", "writes", "defined"}) {
        const json::Value* m = g.Find(key);
        ASSERT_NE(m, nullptr) << key;
        EXPECT_EQ(Int(m->Find("Rows")), 0) << key;
        EXPECT_EQ(Int(m->Find("Cols")), 0) << key;
        ASSERT_NE(m->Find("Data"), nullptr) << key;
        EXPECT_TRUE(m->Find("Data")->is_null()) << key;
      }
      ASSERT_NE(g.Find("state_machine"), nullptr);
      EXPECT_FALSE(g.Find("state_machine")->bool_value());
    }

    // h is still analysed after g: no parameters and no locals, so no slots.
    EXPECT_EQ(h.Find("error"), nullptr) << Text(h.Find("error"));
    EXPECT_EQ(FlowShape(h), "entry 1 | 1 return | cycles | unreachable 0");
    EXPECT_FALSE(h.Find("state_machine")->bool_value());
    ASSERT_NE(h.Find("slots"), nullptr);
    EXPECT_TRUE(h.Find("slots")->is_null());
    ASSERT_NE(h.Find("initial"), nullptr);
    EXPECT_TRUE(h.Find("initial")->is_array() && h.Find("initial")->items().empty());
    for (const char* key : {"reads", "writes", "defined"}) {
      const json::Value* m = h.Find(key);
      ASSERT_NE(m, nullptr) << key;
      EXPECT_EQ(Int(m->Find("Rows")), 2) << key;
      EXPECT_EQ(Int(m->Find("Cols")), 0) << key;
      EXPECT_TRUE(m->Find("Data") != nullptr && m->Find("Data")->is_array() && m->Find("Data")->items().empty()) << key;
    }
  }
}

// The members of a full record, in their written order.
TEST_F(CrossprobeFunctionFlow, RecordMembersKeepTheirOrder) {
  const std::vector<json::Value> responses =
      Responses(Run("[" + FlowRequest("c", "c", "int h(void) {\n    return 2;\n}\n") + "]"));
  ASSERT_EQ(responses.size(), 1u);
  const json::Value* flows = responses[0].Find("flows");
  ASSERT_TRUE(flows != nullptr && flows->is_array() && flows->items().size() == 1u);
  std::vector<std::string> keys;
  for (const auto& member : flows->items()[0].members()) keys.push_back(member.first);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"name", "entry", "nodes", "always", "when_true", "when_false", "reachable",
                                      "cycles", "state_machine", "slots", "reads", "writes", "defined", "initial"}));
}

TEST_F(CrossprobeFunctionFlow, ShapesOfBodies) {
  struct Case {
    std::string name;
    std::string language;
    std::string code;
    std::vector<std::string> shapes;  // one per reported function, in order
  };
  const std::vector<Case> cases = {
      {"no function definitions", "python", "x = 1\nprint(x)\n", {}},
      {"if and else join at the next statement",
       "c",
       "int s(int a) {\n    int b = 0;\n    if (a > 1) {\n        b = 1;\n    } else {\n        b = 2;\n    }\n"
       "    return b;\n}\n",
       {"entry 5 | 1 return | 2 if T3 F4 | 3 assign A1 | 4 assign A1 | 5 assign A2 | cycles | unreachable 0"}},
      {"a loop that ends the body can leave it without a return",
       "kotlin",
       "fun s(a: Int): Int {\n    while (a > 0) {\n        return a\n    }\n}\n\nfun t(): Int {\n    return 1\n}\n",
       {"error: function node 2 (s) has a path without explicit return (result kind=\"<missing>\")",
        "entry 1 | 1 return | cycles | unreachable 0"}},
      {"break leaves the loop for the statement after it",
       "java",
       "static int s(int a) {\n    while (a > 0) {\n        if (a == 3) {\n            break;\n        }\n"
       "        a = a - 1;\n    }\n    return a;\n}\n",
       {"entry 2 | 1 return | 2 while T4 F1 | 3 assign A2 | 4 if T5 F3 | 5 break A1 | cycles 2 3 4 | unreachable 0"}},
      {"next and break in an R loop",
       "r",
       "s <- function(a) {\n  while (a > 0) {\n    a <- a - 1\n    if (a == 5) {\n      next\n    }\n"
       "    if (a == 2) {\n      break\n    }\n  }\n  return(a)\n}\n",
       {"entry 2 | 1 return | 2 while T7 F1 | 3 if T4 F2 | 4 break A1 | 5 if T6 F3 | 6 continue A2 | 7 assign A5"
        " | cycles 2 3 5 6 7 | unreachable 0"}},
      {"a counting loop advances at the end of its body and before continue",
       "c",
       "int s(int n) {\n    int t = 0;\n    for (int i = 0; i < n; i++) {\n        if (i == 3) {\n"
       "            continue;\n        }\n        t = t + i;\n    }\n    return t;\n}\n",
       {"entry 9 | 1 return | 2 while T5 F1 | 3 assign A2 | 4 assign A3 | 5 if T7 F4 | 6 continue A2 | 7 assign A6"
        " | 8 assign A2 | 9 assign A8 | cycles 2 3 4 5 6 7 | unreachable 0"}},
      // The helpers take the range's first and last values; the loop runs
      // while the next value has not passed the last (an empty range runs
      // no round), binds the name first and advances last.
      {"a loop over a bounded range runs while its next value is in the range",
       "python",
       "def total(n):\n    t = 0\n    for i in range(n):\n        t = t + i\n    return t\n",
       {"entry 8 | 1 return | 2 while T5 F1 | 3 assign A2 | 4 assign A3 | 5 assign A4 | 6 assign A2 | 7 assign A6"
        " | 8 assign A7 | cycles 2 3 4 5 | unreachable 0"}},
      {"a loop over an inclusive range",
       "rust",
       "fn total(n: i64) -> i64 {\n    let mut t = 0;\n    for i in 1..=n {\n        t = t + i;\n    }\n"
       "    return t;\n}\n",
       {"entry 8 | 1 return | 2 while T5 F1 | 3 assign A2 | 4 assign A3 | 5 assign A4 | 6 assign A2 | 7 assign A6"
        " | 8 assign A7 | cycles 2 3 4 5 | unreachable 0"}},
      {"a loop over a list written with a colon",
       "java",
       "static int total(int[] xs) {\n    int t = 0;\n    for (int x : xs) {\n        t = t + x;\n    }\n"
       "    return t;\n}\n",
       {"entry 4 | 1 return | 2 for T3 F1 | 3 assign A2 | 4 assign A2 | cycles 2 3 | unreachable 0"}},
      {"a nested definition is a kind the flow does not model",
       "python",
       "def outer(a):\n    def inner(b):\n        return b\n    return inner(a)\n",
       {"error: function flow does not model UAST kind \"function\""}},
  };
  std::string batch = "[";
  for (const Case& c : cases) {
    if (batch.size() > 1) batch += ",";
    batch += FlowRequest(c.name, c.language, c.code);
  }
  batch += "]";
  const std::vector<json::Value> responses = Responses(Run(batch));
  ASSERT_EQ(responses.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(responses[i].Find("error"), nullptr) << Text(responses[i].Find("error"));
    // No record leaves the member out, as every empty member of a response.
    const json::Value* flows = responses[i].Find("flows");
    std::vector<std::string> shapes;
    if (flows != nullptr) {
      EXPECT_TRUE(flows->is_array() && !flows->items().empty());
      for (const json::Value& record : flows->items()) {
        shapes.push_back(record.Find("error") != nullptr ? "error: " + Text(record.Find("error")) : FlowShape(record));
      }
    }
    EXPECT_EQ(shapes, cases[i].shapes);
  }
}

TEST_F(CrossprobeFunctionFlow, SourceThatDoesNotParseIsAnError) {
  const std::vector<json::Value> responses =
      Responses(Run("[" + FlowRequest("bad", "cobol", "x = 1\n") + "," +
                    FlowRequest("ok", "python", "def h():\n    return 2\n") + "]"));
  ASSERT_EQ(responses.size(), 2u);
  EXPECT_EQ(Text(responses[0].Find("error")), "unsupported source language \"cobol\"");
  EXPECT_EQ(responses[1].Find("error"), nullptr);
}

}  // namespace
}  // namespace qm
