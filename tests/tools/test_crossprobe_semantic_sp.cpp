// End-to-end tests of source programs in their storage forms: the SP text the
// "semantic-sp" mode writes for programs of several languages, compared byte
// for byte (the notice line apart) with the SP layout of the program's
// semantic JSON; the SP text, an SPZ2 container of it and the semantic JSON
// read back into the same program; and the route trace's UAST digest, taken
// over the document's JSON in its declared member order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "backend/frontend/lower_matrix.h"
#include "support/hash.h"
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

class CrossprobeSemanticSP : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    testutil::ScratchDirTest::SetUp();
    if (!FrontendParses(dir_)) GTEST_SKIP() << "crossprobe does not parse source programs yet";
  }
};

struct Source {
  std::string language;
  std::string code;
};

// Small programs with strings that need escapes in the SP quoting (double
// quotes, backslashes) and the characters the JSON writer escapes.
const std::vector<Source>& Sources() {
  static const std::vector<Source> sources = {
      {"python", "x = 'a \"b\" \\\\ c'\nif x != '<&>':\n    print(x)\n"},
      {"r", "f <- function(n) {\n  return(n * 2)\n}\ny <- f(3) + 1\nprint(y)\n"},
      {"c", "int main(void) {\n    int i = 0;\n    while (i < 3) {\n        i = i + 1;\n    }\n    return i;\n}\n"},
      {"kotlin", "fun main() {\n    val s = \"say \\\"hi\\\"\"\n    println(s)\n}\n"},
      {"go", "package main\n\nfunc twice(n int) int {\n\treturn n * 2\n}\n"},
  };
  return sources;
}

std::string Request(const std::string& id, const std::string& mode, const std::string& source,
                    const std::string& code) {
  return R"({"id":)" + json::Quoted(id) + R"(,"mode":)" + json::Quoted(mode) + R"(,"source":)" + json::Quoted(source) +
         R"(,"target":"python","code":)" + json::Quoted(code) + "}";
}

std::vector<json::Value> Responses(const testutil::CrossprobeResult& r) {
  EXPECT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  EXPECT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000) << r.err;
  if (!out.ok() || !out->is_array()) return {};
  return out->items();
}

std::string Member(const json::Value& response, const char* key) {
  const json::Value* v = response.Find(key);
  return v != nullptr && v->is_string() ? v->text() : "";
}

// The SP quoting of an ASCII text: backslash and double quote escaped,
// control characters as \a \b \t \n \v \f \r or \x and two lower-case digits.
std::string SPQuote(const std::string& text) {
  static const char* kHex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\v': out += "\\v"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (c < 0x20 || c == 0x7f) {
          out += "\\x";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// The members of a compact JSON object as written: key and value text, in
// text order. Empty when the text is not one object of that shape.
std::vector<std::pair<std::string, std::string>> TopMembers(const std::string& text) {
  std::vector<std::pair<std::string, std::string>> members;
  if (text.size() < 2 || text.front() != '{' || text.back() != '}') return {};
  size_t i = 1;
  auto stringEnd = [&](size_t at) {  // index past the closing quote of the string at `at`
    for (size_t j = at + 1; j < text.size(); ++j) {
      if (text[j] == '\\')
        ++j;
      else if (text[j] == '"')
        return j + 1;
    }
    return std::string::npos;
  };
  while (i < text.size() - 1) {
    if (text[i] != '"') return {};
    const size_t keyEnd = stringEnd(i);
    if (keyEnd == std::string::npos || text[keyEnd] != ':') return {};
    std::string key = text.substr(i + 1, keyEnd - i - 2);
    size_t j = keyEnd + 1;
    int depth = 0;
    const size_t start = j;
    for (; j < text.size() - 1; ++j) {
      const char c = text[j];
      if (c == '"') {
        j = stringEnd(j) - 1;
      } else if (c == '{' || c == '[') {
        ++depth;
      } else if (c == '}' || c == ']') {
        --depth;
      } else if (c == ',' && depth == 0) {
        break;
      }
    }
    members.emplace_back(key, text.substr(start, j - start));
    i = j + 1;
  }
  return members;
}

// The SP text of a semantic JSON text from line 2 on.
std::string ExpectedSP(const std::string& semantic_json) {
  auto parsed = json::Parse(semantic_json);
  EXPECT_TRUE(parsed.ok() && parsed->is_object());
  std::string language;
  if (parsed.ok()) {
    const json::Value* l = parsed->Find("language");
    const json::Value* p = parsed->Find("language_profile");
    language = l != nullptr && l->is_string() && !l->text().empty() ? l->text() : p != nullptr ? p->text() : "";
  }
  auto members = TopMembers(semantic_json);
  EXPECT_FALSE(members.empty());
  std::sort(members.begin(), members.end());
  std::string out = "sp 1\nprogram {\n    schema = 1\n    source_language = " + SPQuote(language) + "\n";
  for (const auto& [key, value] : members) out += "    field." + key + " = " + value + "\n";
  return out + "    canonical_json = " + SPQuote(semantic_json) + "\n}\n";
}

TEST_F(CrossprobeSemanticSP, SPTextOfSourceProgramsByteForByte) {
  std::string batch = "[";
  for (const Source& s : Sources()) {
    if (batch.size() > 1) batch += ",";
    batch += Request(s.language + " sp", "semantic-sp", s.language, s.code) + "," +
             Request(s.language + " json", "semantic-document", s.language, s.code);
  }
  batch += "]";
  const std::vector<json::Value> first = Responses(Run(batch));
  ASSERT_EQ(first.size(), 2 * Sources().size());

  std::string readBack = "[";
  for (size_t i = 0; i < Sources().size(); ++i) {
    const Source& s = Sources()[i];
    SCOPED_TRACE(s.language);
    const json::Value& spResponse = first[2 * i];
    const json::Value& jsonResponse = first[2 * i + 1];
    ASSERT_EQ(spResponse.Find("error"), nullptr) << Member(spResponse, "error");
    ASSERT_EQ(jsonResponse.Find("error"), nullptr) << Member(jsonResponse, "error");
    const std::string sp = Member(spResponse, "code");
    const std::string semantic = Member(jsonResponse, "code");
    // Line 1 is a comment; the rest is the layout of the semantic JSON.
    ASSERT_EQ(sp.rfind("# ", 0), 0u) << sp.substr(0, 200);
    const size_t firstLine = sp.find('\n');
    ASSERT_NE(firstLine, std::string::npos);
    EXPECT_EQ(sp.substr(firstLine + 1), ExpectedSP(semantic));

    // SPZ2 of literal runs only: valid UTF-8, so the batch can carry it.
    std::string container = "SPZ2";
    for (size_t at = 0; at < sp.size(); at += 100) {
      const std::string chunk = sp.substr(at, 100);
      container.push_back(static_cast<char>(chunk.size()));
      container += chunk;
    }
    if (i > 0) readBack += ",";
    readBack += Request(s.language + " document", "from-semantic-document", s.language, semantic) + "," +
                Request(s.language + " from sp", "from-semantic-sp", s.language, sp) + "," +
                Request(s.language + " from spz", "from-semantic-sp", s.language, container);
  }
  readBack += "]";

  // Each form reaches emission with the same program, so the three answer
  // alike, error or text.
  const std::vector<json::Value> second = Responses(Run(readBack));
  ASSERT_EQ(second.size(), 3 * Sources().size());
  for (size_t i = 0; i < Sources().size(); ++i) {
    SCOPED_TRACE(Sources()[i].language);
    const json::Value& document = second[3 * i];
    const std::string answer = Member(document, "error") + "|" + Member(document, "code");
    EXPECT_NE(answer, "|");
    for (size_t k = 1; k < 3; ++k) {
      const json::Value& other = second[3 * i + k];
      EXPECT_EQ(Member(other, "error") + "|" + Member(other, "code"), answer) << Member(other, "id");
    }
  }
}

TEST_F(CrossprobeSemanticSP, TraceDigestsTheDocumentInDeclaredOrder) {
  const std::string code = "x <- 2\ny <- x * 3\nprint(y)\n";
  const std::filesystem::path trace = dir_ / "trace.json";
  const std::vector<json::Value> responses =
      Responses(Run("[" + Request("t", "", "r", code) + "," + Request("s", "semantic-snapshot", "r", code) + "]",
                    "UAST_SEMANTIC_TRACE_OUT='" + trace.string() + "'"));
  ASSERT_EQ(responses.size(), 2u);

  auto document = LowerMatrixLanguage("r", code);
  ASSERT_TRUE(document.ok() && *document && (*document)->UniversalAST) << document.error().Text();
  auto declared = json::Marshal(*(*document)->UniversalAST);
  ASSERT_TRUE(declared.ok()) << declared.error().Text();
  const std::string expected = Sha256Hex(*declared);

  auto written = json::Parse(testutil::ReadFile(trace));
  ASSERT_TRUE(written.ok() && written->is_object()) << testutil::ReadFile(trace);
  EXPECT_EQ(Member(*written, "uast_hash"), expected);
  ASSERT_NE(written->Find("parse_success"), nullptr);
  EXPECT_TRUE(written->Find("parse_success")->bool_value());
  EXPECT_TRUE(written->Find("uast_success")->bool_value());
  const json::Value* route = written->Find("route");
  ASSERT_TRUE(route != nullptr && route->is_object());
  EXPECT_EQ(Member(*route, "root_uast_hash"), expected);
  if (Member(*route, "route_type") != "INTERMEDIATE") EXPECT_EQ(Member(*route, "final_uast_hash"), expected);
  // Not the digest of the key-sorted JSON the snapshot mode writes.
  const std::string sorted = Member(responses[1], "uast_json");
  ASSERT_FALSE(sorted.empty()) << Member(responses[1], "error");
  EXPECT_NE(Sha256Hex(sorted), expected);
  // The same document, so the same nodes.
  auto snapshot = json::Parse(sorted);
  ASSERT_TRUE(snapshot.ok());
  const json::Value* nodes = written->Find("nodes");
  ASSERT_TRUE(nodes != nullptr && nodes->is_array());
  EXPECT_EQ(nodes->items().size(), (*document)->UniversalAST->Nodes.size());
  ASSERT_NE(snapshot->Find("nodes"), nullptr);
  EXPECT_EQ(snapshot->Find("nodes")->items().size(), nodes->items().size());
}

}  // namespace
}  // namespace qm
