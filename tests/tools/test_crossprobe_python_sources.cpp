// Python sources through the batch whose constructs other languages read
// differently: each is translated with its meaning or refused visibly (an
// error and no text), never written as something else.
//  - a dict literal has no list form: written as a list its keys became
//    elements ({"a": 1} as [1, "a"]);
//  - `for a, b in pairs` takes each pair apart: read as a loop over
//    positions, the first name became the position or was lost;
//  - a function's locals and parameters keep their own names beside the
//    function's (their binding numbers once met the function's node id, so a
//    local was written as the function's name);
//  - a function's parameters and the names it assigns are bindings of the
//    function's own scope, never the globals of the same names (the body
//    once shared the program's scope, so a local `b` assigned the global);
//  - a list printed in the r text reads as Python prints it ([1, 2]), not as
//    R's vector (`[1] 1 2`), or is refused where its numbers' kind is not
//    known;
//  - so do the go and rust texts (Go's own print wrote [1 2 3], Rust's
//    [1.0, 2.0]), and every other target refuses such a print by name
//    rather than write the list in its own form ([D@..., [1.5, 2]).
// crossprobe runs with the syntax checkers off its search path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"
#include "support/json.h"

namespace qm {
namespace {

const std::vector<std::string> kTargets = {"python", "r", "c", "go", "java", "rust"};

class CrossprobePythonSources : public testutil::ScratchDirTest {
 protected:
  // One response per target for `code`, in target order.
  std::vector<json::Value> Translate(const std::string& code) {
    std::string batch = "[";
    for (const std::string& target : kTargets) {
      if (batch.size() > 1) batch += ",";
      batch += R"({"id":")" + target + R"(","source":"python","target":")" + target + R"(","code":)" +
               json::Quoted(code) + "}";
    }
    testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch + "]", "PATH=/nonexistent");
    EXPECT_EQ(r.status, 0) << r.err;
    auto out = json::Parse(r.out);
    if (!out.ok() || !out->is_array() || out->items().size() != kTargets.size()) {
      ADD_FAILURE() << r.out.substr(0, 2000);
      return {};
    }
    return out->items();
  }
};

TEST_F(CrossprobePythonSources, ConstructsWithoutAFormAreRefusedVisibly) {
  struct Case {
    const char* name;
    const char* code;
  };
  const Case cases[] = {
      {"dict literal", "d = {\"a\": 1, \"b\": 2}\nprint(d[\"a\"])\n"},
      {"dict literal as an argument", "print(len({\"a\": 1}))\n"},
      {"dict with number keys", "d = {1: 10}\nprint(d[1])\n"},
      {"list comprehension", "xs = [i * 2 for i in [1, 2, 3]]\nprint(xs[0])\n"},
      {"loop taking pairs apart", "pairs = [(1, 2), (3, 4)]\nfor a, b in pairs:\n    print(a + b)\n"},
      {"loop taking pairs apart in a function",
       "def total(pairs):\n    s = 0\n    for k, v in pairs:\n        s = s + k * v\n    return s\n\n"
       "print(total([(1, 2), (3, 4)]))\n"},
  };
  for (const Case& c : cases) {
    std::vector<json::Value> responses = Translate(c.code);
    for (size_t i = 0; i < responses.size(); ++i) {
      const json::Value* code = responses[i].Find("code");
      const json::Value* error = responses[i].Find("error");
      EXPECT_TRUE(code == nullptr || code->text().empty())
          << c.name << " -> " << kTargets[i] << " was written:\n"
          << (code != nullptr ? code->text().substr(0, 1500) : "");
      EXPECT_TRUE(error != nullptr && !error->text().empty()) << c.name << " -> " << kTargets[i];
    }
  }
}

// The names a translation writes for a function's locals: each assignment
// and each return names the local itself, never the function.
TEST_F(CrossprobePythonSources, LocalsKeepTheirNames) {
  struct Case {
    const char* name;
    const char* code;
    std::vector<std::string> want;     // texts every python and r translation holds
    std::vector<std::string> refused;  // texts none may hold
  };
  const Case cases[] = {
      {"one local",
       "def f(v):\n    total = v + 1\n    return total\n\nprint(f(2))\n",
       {"total"},
       {"(f + ", "print(f)", "return f\n", "return(f)"}},
      {"locals numbered like the function and its parameter",
       "def f(v):\n    a = 1\n    b = 2\n    total = v + a\n    return total\n\nprint(f(2))\n",
       {"(v + a)"},
       {"(b + a)", "(f + a)", "return f\n", "return(f)", "return b\n", "return(b)"}},
      {"a parameter named like a global function",
       "def f(v):\n    return v\n\ndef twice(f):\n    f = f * 2\n    return f\n\nprint(twice(4))\n",
       {"(f * 2)"},
       {"(v * 2)", "return v\n\nprint"}},
  };
  for (const Case& c : cases) {
    std::vector<json::Value> responses = Translate(c.code);
    for (size_t i = 0; i < responses.size(); ++i) {
      if (kTargets[i] != "python" && kTargets[i] != "r") continue;
      const json::Value* code = responses[i].Find("code");
      const json::Value* error = responses[i].Find("error");
      ASSERT_TRUE(code != nullptr && !code->text().empty())
          << c.name << " -> " << kTargets[i] << ": " << (error != nullptr ? error->text() : "");
      const std::string& text = code->text();
      for (const std::string& w : c.want) {
        EXPECT_NE(text.find(w), std::string::npos) << c.name << " -> " << kTargets[i] << " lacks " << w << "\n" << text;
      }
      for (const std::string& r : c.refused) {
        EXPECT_EQ(text.find(r), std::string::npos) << c.name << " -> " << kTargets[i] << " holds " << r << "\n" << text;
      }
    }
  }
}

// The semantic document of a Python or R program whose function takes a
// parameter named like a global and assigns a local named like another:
// inside the function both names refer to bindings of the function's own
// scope, outside to the globals' bindings.
TEST_F(CrossprobePythonSources, FunctionNamesAreBindingsOfTheirOwn) {
  struct Case {
    const char* language;
    const char* code;
  };
  const Case cases[] = {
      {"python", "a = 5\nb = 6\ndef same(a):\n    b = a * 10\n    return b\n\nprint(same(3))\nprint(a)\nprint(b)\n"},
      {"r", "a <- 5\nb <- 6\nsame <- function(a) {\n  b <- a * 10\n  return(b)\n}\nprint(same(3))\nprint(a)\nprint(b)\n"},
  };
  for (const Case& c : cases) {
    const std::string batch = std::string(R"([{"id":"1","mode":"semantic-document","source":")") + c.language +
                              R"(","target":"r","code":)" + json::Quoted(c.code) + "}]";
    testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch, "PATH=/nonexistent");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = json::Parse(r.out);
    ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1) << r.out.substr(0, 2000);
    const json::Value* code = out->items()[0].Find("code");
    ASSERT_TRUE(code != nullptr && code->is_string()) << c.language << ": " << r.out.substr(0, 2000);
    auto doc = json::Parse(code->text());
    ASSERT_TRUE(doc.ok()) << c.language;
    // name -> inside the function (a scope other than the program's) ->
    // the bindings its identifiers refer to.
    std::map<std::string, std::map<bool, std::set<int64_t>>> refers;
    const json::Value* nodes = doc->Find("nodes");
    ASSERT_TRUE(nodes != nullptr && nodes->is_array()) << c.language;
    for (const json::Value& node : nodes->items()) {
      const json::Value* fields = node.Find("fields");
      if (fields == nullptr) continue;
      const json::Value* kind = fields->Find("kind");
      const json::Value* name = fields->Find("name");
      const json::Value* scope = fields->Find("scope_id");
      const json::Value* refs = fields->Find("binding_refs");
      if (kind == nullptr || kind->text() != "identifier" || name == nullptr || scope == nullptr || refs == nullptr ||
          !refs->is_array()) {
        continue;
      }
      for (const json::Value& ref : refs->items()) refers[name->text()][scope->integer().value_or(0) != 0].insert(ref.integer().value_or(-1));
    }
    for (const char* n : {"a", "b"}) {
      const std::set<int64_t>& outside = refers[n][false];
      const std::set<int64_t>& inside = refers[n][true];
      ASSERT_FALSE(outside.empty()) << c.language << " " << n;
      ASSERT_FALSE(inside.empty()) << c.language << " " << n << ": no reference inside the function's scope";
      for (int64_t binding : inside) {
        EXPECT_FALSE(outside.contains(binding)) << c.language << " " << n << " inside the function refers to binding "
                                                << binding << ", the global's";
      }
    }
  }
}

// The r text of a Python program printing lists, run with Rscript, prints
// Python's list forms byte for byte.
TEST_F(CrossprobePythonSources, ListsPrintInPythonsFormInR) {
  if (std::system("command -v Rscript > /dev/null 2>&1") != 0) GTEST_SKIP() << "Rscript is not installed";
  const std::string code =
      "xs = [1, 2, 3]\nxs.append(40)\nxs[0] = 7\nprint(xs)\n"
      "ys = [0.1, 2.0, 1e16, 1e-05, 1.0 / 3.0]\nprint(ys)\n"
      "print([\"a\", \"b'c\"])\nprint([True, False])\nprint([5])\nprint(len(xs))\n";
  const std::string expected =
      "[7, 2, 3, 40]\n[0.1, 2.0, 1e+16, 1e-05, 0.3333333333333333]\n['a', \"b'c\"]\n[True, False]\n[5]\n4\n";
  const std::string batch =
      R"([{"id":"1","source":"python","target":"r","code":)" + json::Quoted(code) + "}]";
  testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch, "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1) << r.out.substr(0, 2000);
  const json::Value* text = out->items()[0].Find("code");
  ASSERT_TRUE(text != nullptr && !text->text().empty()) << r.out.substr(0, 2000);
  std::ofstream(dir_ / "program.R", std::ios::binary) << text->text();
  const std::string run = "cd '" + dir_.string() + "' && " + std::string(testutil::kRscript) + " program.R > printed.txt 2>&1";
  ASSERT_EQ(std::system(run.c_str()), 0) << testutil::ReadFile(dir_ / "printed.txt") << "\n" << text->text();
  EXPECT_EQ(testutil::ReadFile(dir_ / "printed.txt"), expected) << text->text();

  // A list holding integers and floats has no one kind for its numbers.
  const std::string mixed = R"([{"id":"1","source":"python","target":"r","code":)" +
                            json::Quoted("xs = [1, 2.5]\nprint(xs)\n") + "}]";
  r = testutil::RunCrossprobe(dir_, mixed, "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1) << r.out.substr(0, 2000);
  const json::Value* error = out->items()[0].Find("error");
  EXPECT_TRUE(error != nullptr && error->text().find("holds integers and floats") != std::string::npos) << r.out;
}

// The native texts of a Python program printing lists (grown by append,
// stored into) print Python's list forms byte for byte: integers as digits
// though the targets hold them as doubles, floats by their repr, texts
// quoted, truth values capitalised. (cpp and java write this program in
// their runtime forms, which refuse the print; the golden run covers them.)
TEST_F(CrossprobePythonSources, ListsPrintInPythonsFormOnNativeTargets) {
  const std::string code =
      "xs = [1, 2, 3]\nxs.append(40)\nxs[0] = 7\nprint(xs)\n"
      "ys = [0.1, 2.0, -0.5, 1e16, 1e-05]\nprint(ys)\n"
      "print([\"a\", \"b'c\"])\nprint([True, False])\n";
  const std::string expected =
      "[7, 2, 3, 40]\n[0.1, 2.0, -0.5, 1e+16, 1e-05]\n['a', \"b'c\"]\n[True, False]\n";
  for (const std::string target : {"go", "rust", "kotlin", "csharp", "nim"}) {
    const testutil::Toolchain& tool = testutil::Toolchains().at(target);
    if (!testutil::OnPath(tool.tool)) continue;
    const std::string batch = R"([{"id":"1","source":"python","target":")" + target + R"(","code":)" +
                              json::Quoted(code) + "}]";
    testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch, "PATH=/nonexistent");
    ASSERT_EQ(r.status, 0) << r.err;
    auto out = json::Parse(r.out);
    ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 1) << r.out.substr(0, 2000);
    const json::Value* text = out->items()[0].Find("code");
    ASSERT_TRUE(text != nullptr && !text->text().empty()) << target << ": " << r.out.substr(0, 2000);
    const std::filesystem::path run = dir_ / target;
    std::filesystem::create_directories(run);
    std::ofstream(run / tool.file, std::ios::binary) << text->text();
    const std::string shell = "cd '" + run.string() + "' && (" + tool.command + ") > printed.txt 2>&1";
    EXPECT_EQ(std::system(shell.c_str()), 0) << target << ":\n" << testutil::ReadFile(run / "build.log")
                                             << testutil::ReadFile(run / "printed.txt") << "\n" << text->text();
    EXPECT_EQ(testutil::ReadFile(run / "printed.txt"), expected) << target << ":\n" << text->text();
  }
}

// A list whose numbers are of both kinds or of no kind the program shows,
// or any list on a target without Python's list text, is refused by a
// message saying so on every target but python.
TEST_F(CrossprobePythonSources, ListsWithoutAPythonTextAreRefusedByName) {
  struct Case {
    const char* name;
    const char* code;
    const char* go_and_rust;  // what the go and rust refusals say, where they say more
    bool named_everywhere;    // whether every target names the list (else another part may be refused first)
  };
  const Case cases[] = {
      {"integers and floats", "xs = [1, 2.5]\nprint(xs)\n", "holds integers and floats", true},
      {"a number from a parameter", "def f(v):\n    return [v]\n\nprint(f(2))\n", "", true},
      {"a list printed after a text", "xs = [1, 2]\nprint(\"v\", xs)\n", "its items are not known", false},
  };
  for (const Case& c : cases) {
    std::vector<json::Value> responses = Translate(c.code);
    for (size_t i = 0; i < responses.size(); ++i) {
      if (kTargets[i] == "python") continue;
      const json::Value* code = responses[i].Find("code");
      const json::Value* error = responses[i].Find("error");
      EXPECT_TRUE(code == nullptr || code->text().empty())
          << c.name << " -> " << kTargets[i] << " was written:\n"
          << (code != nullptr ? code->text().substr(0, 1500) : "");
      ASSERT_TRUE(error != nullptr) << c.name << " -> " << kTargets[i];
      const bool named = c.named_everywhere || kTargets[i] == "go" || kTargets[i] == "rust";
      EXPECT_TRUE(!named || error->text().find("Python text of") != std::string::npos)
          << c.name << " -> " << kTargets[i] << ": " << error->text();
      if ((kTargets[i] == "go" || kTargets[i] == "rust") && *c.go_and_rust != '\0') {
        EXPECT_NE(error->text().find(c.go_and_rust), std::string::npos)
            << c.name << " -> " << kTargets[i] << ": " << error->text();
      }
    }
  }
}

}  // namespace
}  // namespace qm
