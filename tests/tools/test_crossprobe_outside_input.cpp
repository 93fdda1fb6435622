// Input from outside that is deep or large: a source nested 3,000 levels (in
// the translating, fan-out and document modes) and a universal AST document
// of 100,000 nodes end in a text or a clear error; the batch is never sunk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../backend/uast/uast_builders.h"
#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testuast;

class CrossprobeOutsideInput : public testutil::ScratchDirTest {};

std::string Request(const std::string& id, const std::string& mode, const std::string& source,
                    const std::string& code) {
  return R"({"id":")" + id + R"(","mode":")" + mode + R"(","source":")" + source +
         R"(","target":"go","targets":["go","c","python"],"code":)" + json::Quoted(code) + "}";
}

// Every response has its id and either code, results or an error.
void ExpectAnswered(const testutil::CrossprobeResult& r, const std::vector<std::string>& ids) {
  ASSERT_EQ(r.status, 0) << r.err.substr(0, 2000);
  auto out = json::Parse(r.out, json::ParseOptions{true, 1000});
  ASSERT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000);
  ASSERT_EQ(out->items().size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) {
    const json::Value& response = out->items()[i];
    ASSERT_NE(response.Find("id"), nullptr);
    EXPECT_EQ(response.Find("id")->text(), ids[i]);
    const json::Value* error = response.Find("error");
    bool answered = response.Find("code") != nullptr || response.Find("results") != nullptr || error != nullptr;
    EXPECT_TRUE(answered) << ids[i];
    if (error != nullptr) {
      EXPECT_FALSE(error->text().empty()) << ids[i];
      EXPECT_EQ(error->text().find("panic"), std::string::npos) << ids[i] << ": " << error->text();
    }
  }
}

TEST_F(CrossprobeOutsideInput, SourcesNestedThreeThousandLevels) {
  const int depth = 3000;
  // An expression nested 3,000 levels in the three modes; statements nested
  // 3,000 levels in the document mode (through the whole translation ladder,
  // which parses every intermediate text again, it takes minutes).
  std::string parens = "x <- " + std::string(depth, '(') + "1" + std::string(depth, ')') + "\nprint(x)\n";
  std::string blocks;
  for (int i = 0; i < depth; ++i) blocks += "if (TRUE) {\n";
  blocks += "print(1)\n";
  for (int i = 0; i < depth; ++i) blocks += "}\n";
  std::string batch = "[" + Request("p", "", "r", parens) + "," + Request("pf", "fanout", "r", parens) + "," +
                      Request("pd", "semantic-document", "r", parens) + "," +
                      Request("bd", "semantic-document", "r", blocks) + "]";
  ExpectAnswered(testutil::RunCrossprobe(dir_, batch), {"p", "pf", "pd", "bd"});
}

// Formats from outside: a long one and one of a thousand conversions are
// carried through the whole translation (the format reader itself is shown
// linear over a megabyte and 10,000 conversions in its own test); a lone
// "%", a width taken from a value and a count of values other than the
// format's are refused with their reason.
TEST_F(CrossprobeOutsideInput, FormatsLargeOrBroken) {
  auto program = [](const std::string& call) { return "#include <stdio.h>\nint main(void) {\n    " + call + ";\n    return 0;\n}\n"; };
  std::string many = "printf(\"";
  for (int i = 0; i < 1000; ++i) many += "%5.1f";
  many += "\\n\"";
  for (int i = 0; i < 1000; ++i) many += ", 1.5";
  many += ")";
  const std::string large = "printf(\"%.2f" + std::string(1 << 16, 'x') + "\\n\", 2.5)";
  struct Broken {
    const char* id;
    const char* call;
    const char* reason;
  };
  const Broken broken[] = {
      {"lone", "printf(\"50%\", 1)", "the format ends with a lone"},
      {"star", "printf(\"%*d\\n\", 5, 42)", "takes its width from a value"},
      {"count", "printf(\"%d %5.2f\\n\", 1)", "takes 2 values, 1 are given"},
  };
  std::string batch = "[" + Request("many", "", "c", program(many)) + "," + Request("large", "", "c", program(large));
  std::vector<std::string> ids{"many", "large"};
  for (const Broken& b : broken) {
    batch += "," + Request(b.id, "", "c", program(b.call));
    ids.push_back(b.id);
  }
  const testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch + "]");
  ExpectAnswered(r, ids);
  auto out = json::Parse(r.out, json::ParseOptions{true, 1000});
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == ids.size());
  for (std::size_t i = 0; i < 2; ++i) {
    const json::Value* code = out->items()[i].Find("code");
    ASSERT_NE(code, nullptr) << ids[i] << ": " << r.out.substr(0, 1000);
    EXPECT_NE(code->text().find("Sprintf"), std::string::npos) << ids[i];
  }
  for (std::size_t i = 0; i < std::size(broken); ++i) {
    const json::Value* error = out->items()[i + 2].Find("error");
    ASSERT_NE(error, nullptr) << broken[i].id;
    EXPECT_NE(error->text().find(broken[i].reason), std::string::npos) << broken[i].id << ": " << error->text();
  }
}

// The same bad formats from each language that writes one: a format of a
// megabyte and one of 10,000 conversions are carried, or end at the request's
// processor-time bound (lowered here to five seconds); a lone "%"
// (Rust: a lone "{"), a width taken from a value and too few or too many
// values are refused with what they are. Nothing crashes, and every request
// of the batch is answered.
TEST_F(CrossprobeOutsideInput, FormatsLargeOrBrokenFromEachLanguage) {
  struct Language {
    const char* source;
    std::string (*program)(const std::string& format, const std::string& values);
    const char* conversion;  // one conversion of a number
    const char* lone;        // a format ending in a lone opener
    const char* star;        // a width taken from a value
    const char* twoValues;   // two conversions
  };
  const Language languages[] = {
      {"c",
       [](const std::string& f, const std::string& v) {
         return "#include <stdio.h>\nint main(void) {\n    printf(\"" + f + "\"" + (v.empty() ? "" : ", " + v) +
                ");\n    return 0;\n}\n";
       },
       "%5.1f", "50%", "%*d", "%d %d"},
      {"go",
       [](const std::string& f, const std::string& v) {
         return "package main\n\nimport \"fmt\"\n\nfunc main() {\n\tfmt.Printf(\"" + f + "\"" +
                (v.empty() ? "" : ", " + v) + ")\n}\n";
       },
       "%5.1f", "50%", "%*d", "%d %d"},
      {"python",
       [](const std::string& f, const std::string& v) { return "print(\"" + f + "\" % (" + v + ",))\n"; },
       "%5.1f", "50%", "%*d", "%d %d"},
      {"java",
       [](const std::string& f, const std::string& v) {
         return "public class Main {\n    public static void main(String[] args) {\n        System.out.print("
                "String.format(\"" + f + "\"" + (v.empty() ? "" : ", " + v) + "));\n    }\n}\n";
       },
       "%5.1f", "50%", "%*d", "%d %d"},
      {"rust",
       [](const std::string& f, const std::string& v) {
         return "fn main() {\n    print!(\"" + f + "\"" + (v.empty() ? "" : ", " + v) + ");\n}\n";
       },
       "{:5.1}", "50{", "{:>1$}", "{} {}"},
  };
  auto repeated = [](const std::string& piece, int n, const std::string& sep) {
    std::string out;
    for (int i = 0; i < n; ++i) out += (i > 0 ? sep : "") + piece;
    return out;
  };
  struct Case {
    std::string id;
    std::string code;
    bool broken;  // must be refused
  };
  std::string batch = "[";
  std::vector<std::string> ids;
  std::vector<bool> broken;
  for (const Language& l : languages) {
    const std::string conversion = l.conversion;
    const std::vector<Case> cases = {
        {"large", l.program(conversion + std::string(1 << 20, 'x') + "\\n", "2.5"), false},
        {"many", l.program(repeated(conversion, 10000, "") + "\\n", repeated("1.5", 10000, ", ")), false},
        {"lone", l.program(l.lone, "1"), true},
        {"star", l.program(std::string(l.star) + "\\n", "5, 42"), true},
        {"few", l.program(std::string(l.twoValues) + "\\n", "1"), true},
        {"more", l.program(std::string(l.twoValues) + "\\n", "1, 2, 3"), true},
    };
    for (const Case& c : cases) {
      if (!ids.empty()) batch += ",";
      ids.push_back(std::string(l.source) + "/" + c.id);
      broken.push_back(c.broken);
      batch += Request(ids.back(), "", l.source, c.code);
    }
  }
  const testutil::CrossprobeResult r =
      testutil::RunCrossprobe(dir_, batch + "]", "QUILLMORPH_REQUEST_CPU_SECONDS=5");
  ExpectAnswered(r, ids);
  auto out = json::Parse(r.out, json::ParseOptions{true, 1000});
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == ids.size());
  // A refusal names the format or the call writing it (fmt.Printf).
  auto namesFormat = [](const std::string& e) {
    return e.find("format") != std::string::npos || e.find("Printf") != std::string::npos;
  };
  for (std::size_t i = 0; i < ids.size(); ++i) {
    const json::Value* code = out->items()[i].Find("code");
    const json::Value* error = out->items()[i].Find("error");
    if (broken[i]) {
      // Refused, naming the format: a program printing the format as a
      // literal, or dropping the values, prints what the source does not.
      ASSERT_NE(error, nullptr) << ids[i] << ": " << (code != nullptr ? code->text().substr(0, 600) : "");
      EXPECT_TRUE(namesFormat(error->text())) << ids[i] << ": " << error->text();
      EXPECT_EQ(error->text().find("RESOURCE_LIMIT"), std::string::npos) << ids[i] << ": " << error->text();
    } else if (code == nullptr) {
      ASSERT_NE(error, nullptr) << ids[i];
      EXPECT_TRUE(namesFormat(error->text()) || error->text().rfind("RESOURCE_LIMIT: request used more than", 0) == 0)
          << ids[i] << ": " << error->text().substr(0, 600);
    } else {
      // Carried: the target's own format facility writes it.
      EXPECT_NE(code->text().find("Sprintf"), std::string::npos) << ids[i] << ": " << code->text().substr(0, 600);
    }
  }
}

TEST_F(CrossprobeOutsideInput, DocumentsOfAHundredThousandNodes) {
  // A block of 33,333 calls print(1.0): 99,999 nodes and the root.
  UniversalASTDocument doc = NewDoc("python");
  doc.Evaluation = "eager_left_to_right";
  doc.Projection = "frontend_facts.v1";
  doc.Nodes.push_back(Node(0, "Scope", {{"kind", Text("block")}}));
  int64_t next = 1;
  for (int i = 0; i < 33333; ++i) {
    int64_t call = next++, literal = next++, callee = next++;
    doc.Nodes.push_back(Node(call, "CallExpr", {{"kind", Text("call")}}));
    doc.Nodes.push_back(Node(callee, "SymbolRef", {{"kind", Text("identifier")}, {"name", Text("print")}}));
    doc.Nodes.push_back(Node(literal, "LiteralExpr",
                             {{"kind", Text("literal")}, {"operation", J(R"({"literal_kind":"number","text":"1.0"})")}}));
    doc.Relations.push_back(Child(0, call, "statement", i));
    doc.Relations.push_back(Child(call, callee, "callee", 0));
    doc.Relations.push_back(Child(call, literal, "argument", 0));
  }
  ASSERT_GE(doc.Nodes.size(), 100000u);
  // The reader fills the field masks; the text leaves them out.
  for (UniversalASTNode& node : doc.Nodes) node.FieldMask.clear();
  auto text = json::Marshal(doc);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  std::string batch = "[" + Request("d", "from-semantic-document", "", *text) + "]";
  ExpectAnswered(testutil::RunCrossprobe(dir_, batch), {"d"});
}

// A Python program of a megabyte (ordinary functions, loops and prints)
// under a lowered processor-time or memory bound, then a small program: the
// large request ends with the bound's error, reached inside the pipeline's
// loops, nothing panics, and the small one after it is translated.
TEST_F(CrossprobeOutsideInput, MegabyteProgramEndsAtTheRequestBounds) {
  std::string big;
  for (int i = 0; big.size() < (1u << 20); ++i) {
    const std::string f = "f" + std::to_string(i);
    big += "def " + f + "(n):\n    total = 0\n    k = 0\n    while k < n:\n        if k % 3 == 0:\n"
           "            total = total + k\n        elif k % 3 == 1:\n            total = total - 1\n"
           "        else:\n            total = total + 2\n        k = k + 1\n    return total\n\n"
           "print(" + f + "(" + std::to_string(i % 7 + 3) + "))\n";
  }
  struct Bound {
    const char* env;
    const char* mode;
    const char* error;
  };
  constexpr const char* kCpu = "RESOURCE_LIMIT: request used more than 0.5 seconds of processor time";
  constexpr const char* kMemory = "RESOURCE_LIMIT: request holds more than ";
  const Bound bounds[] = {
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "semantic", kCpu},
      {"QUILLMORPH_REQUEST_MEMORY_MB=24", "fanout", kMemory},
      // Every other mode that reads a program ends at the same bounds
      // (analyze at its dense matrix's bound, which comes first).
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "", kCpu},
      {"QUILLMORPH_REQUEST_MEMORY_MB=24", "", kMemory},
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "analyze", "RESOURCE_LIMIT: lexical graph has "},
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "canonical", kCpu},
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "semantic-sp", kCpu},
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "semantic-document", kCpu},
      {"QUILLMORPH_REQUEST_MEMORY_MB=24", "semantic-snapshot", kMemory},
      {"QUILLMORPH_REQUEST_CPU_SECONDS=0.5", "function-flow", kCpu},
  };
  for (const Bound& bound : bounds) {
    SCOPED_TRACE(std::string(bound.env) + " " + bound.mode);
    const std::string batch = "[" + Request("big", bound.mode, "python", big) + "," +
                              Request("small", "", "python", "print(1 + 2)\n") + "]";
    testutil::CrossprobeResult r = testutil::RunCrossprobe(dir_, batch, bound.env);
    ExpectAnswered(r, {"big", "small"});
    auto out = json::Parse(r.out, json::ParseOptions{true, 1000});
    ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == 2);
    // Fan-out answers each target behind its own boundary.
    const json::Value& first = out->items()[0];
    const json::Value* error = first.Find("error");
    if (error == nullptr && first.Find("results") != nullptr) error = first.Find("results")->items()[0].Find("error");
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text().rfind(bound.error, 0), 0u) << error->text();
    const json::Value& small = out->items()[1];
    EXPECT_EQ(small.Find("error"), nullptr);
    ASSERT_NE(small.Find("code"), nullptr);
    EXPECT_NE(small.Find("code")->text().find("fmt.Println"), std::string::npos) << small.Find("code")->text();
  }
}

}  // namespace
}  // namespace qm
