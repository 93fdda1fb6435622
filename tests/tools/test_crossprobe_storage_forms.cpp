// End-to-end tests of the storage forms: SP and SE texts and SPZ2 containers
// sent in the mode "from-semantic-sp" to the built crossprobe, refused with
// the reader's messages and line numbers, or read into the same program that
// "from-semantic-document" reads from the program's semantic JSON.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../backend/uast/uast_builders.h"
#include "../testing/crossprobe_run.h"
#include "backend/modules/se_text.h"
#include "backend/modules/sp_forms.h"
#include "backend/uast/semantic_json.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testuast;

// The tests send storage texts to the built crossprobe as one JSON batch and compare its answers,
// in request order, with what is expected. Request writes one batch entry, the inherited Run
// starts the program, and Answers turns the JSON reply into one tagged string per response. One
// test pins the exact refusal of each malformed text. The other sends a single program in five
// forms and requires the same answer from each, with the semantic document's answer as the
// yardstick. LiteralContainer makes the SPZ2 inputs for both.
class CrossprobeStorageForms : public testutil::ScratchDirTest {};

// Only the code is escaped; the id and mode are pasted between quotes as they are, so they must be
// plain words or numbers.
std::string Request(const std::string& id, const std::string& mode, const std::string& code) {
  return R"({"id":")" + id + R"(","mode":")" + mode + R"(","target":"go","code":)" + json::Quoted(code) + "}";
}

// The "error" (or "code") of each response, in order.
std::vector<std::string> Answers(const testutil::CrossprobeResult& r) {
  std::vector<std::string> answers;
  auto out = json::Parse(r.out);
  // The check is non-fatal because this function returns a value. On a bad reply the result is
  // empty, and the caller's ASSERT on the number of answers ends the test.
  EXPECT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000) << r.err;
  if (!out.ok() || !out->is_array()) return answers;
  for (const json::Value& response : out->items()) {
    const json::Value* error = response.Find("error");
    const json::Value* code = response.Find("code");
    // An error wins over a code. A response with neither still adds an empty string, so answer i
    // keeps matching request i.
    answers.push_back(error != nullptr ? "error: " + error->text() : code != nullptr ? "code: " + code->text() : "");
  }
  return answers;
}

// A container of the text made only of literal runs: valid UTF-8 when the
// text is, so a JSON batch can carry it.
std::string LiteralContainer(const std::string& text) {
  // The magic is followed by runs of one length byte and that many bytes of text. A 250-byte text
  // becomes runs of 100, 100 and 50; an empty text leaves the magic alone. With at most 100 bytes
  // a run, the length byte stays below 128 and is one ASCII character.
  std::string out = "SPZ2";
  for (size_t i = 0; i < text.size(); i += 100) {
    std::string chunk = text.substr(i, 100);
    out.push_back(static_cast<char>(chunk.size()));
    out += chunk;
  }
  return out;
}

TEST_F(CrossprobeStorageForms, RefusalsNameTheLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"# nothing else\n", "semantic:2: expected 'sp <version>' or 'se <version>'"},
      {"sp 2\n", "sp:1: unsupported SP version \"2\""},
      {"sp 1\nprogram\n", "sp:2: expected program block"},
      {"sp 1\nprogram {\n}\n", "sp:3: incomplete program block"},
      {"sp 1\nprogram {\nschema = 1\nfield.a = 1\n}\nmore\n", "sp:6: trailing content after program block"},
      {"se 1\nprogram {\nschema=1\nnodes = list [\n", "se:5: unterminated structured value"},
      {"se 1\nprogram {\nschema=1\nf26 = 1\n}\n", "se:5: compact field index out of range"},
      {"sp 1\nprogram {\nschema = 1\nfield.nodes = {\"a\" 1}\n}\n",
       "sp:4: invalid semantic field \"nodes\": expected colon"},
      {"sp 1\nprogram {\nschema = 1\nsemantic_json_base64 = \"e3\\n0=\"\n}\n",
       "sp:6: invalid semantic payload: invalid base64 character"},
      {"sp 1\nprogram {\nschema = 1\ncanonical_json = \"{\\\"bogus\\\":1}\"\n}\n",
       "semantic document JSON: json: unknown field \"bogus\""},
      {"se 1\nprogram {\nschema=1\nfield.colour = 1\n}\n", "unknown semantic field \"colour\""},
      {"se 1\nprogram {\nschema=1\nbasis_sha256 = \"x\"\nindex_base = nan\n}\n",
       "field index_base: number out of range"},
      {"SPZ2\x05"
       "abc",
       "spz: truncated literal"},
      {"SPZ2\x01"
       "a",
       "semantic:1: expected 'sp <version>' or 'se <version>'"},
      {LiteralContainer("sp 1\nprogram {\n}\n"), "sp:3: incomplete program block"},
  };
  std::string batch = "[";
  for (size_t i = 0; i < cases.size(); ++i) {
    if (i > 0) batch += ",";
    batch += Request(std::to_string(i), "from-semantic-sp", cases[i].text);
  }
  testutil::CrossprobeResult r = Run(batch + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> answers = Answers(r);
  // Indexing answers by case number below depends on this check.
  ASSERT_EQ(answers.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(answers[i], "error: " + cases[i].error) << cases[i].text;
}

TEST_F(CrossprobeStorageForms, EveryFormOfAProgramAnswersAlike) {
  // A scope holds a print call whose argument is the literal 1.0, and the call names node 2 again
  // through a data.operand relation.
  UniversalASTDocument doc = NewDoc("python");
  doc.Evaluation = "eager_left_to_right";
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
               Node(2, "LiteralExpr", {{"kind", Text("literal")}, {"value", J(R"({"text":"1.0"})")}})};
  doc.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0), Rel("data.operand", 1, "node", "2")};
  SemanticProgram program;
  program.UniversalAST = std::make_shared<UniversalASTDocument>(doc);
  auto semantic_json = MarshalSemanticJSON(&program);
  ASSERT_TRUE(semantic_json.ok()) << semantic_json.error().Text();
  auto sp = spFromSemanticJSON(*semantic_json);
  auto se = semanticSEFromJSON(*semantic_json, false);
  // Both results are dereferenced next, so a failed conversion must end the test here.
  ASSERT_TRUE(sp.ok() && se.ok());
  const std::string readable = readableSEFromCompact(*se);

  std::string batch = "[" + Request("document", "from-semantic-document", *semantic_json) + "," +
                      Request("sp", "from-semantic-sp", *sp) + "," + Request("se", "from-semantic-sp", *se) + "," +
                      Request("readable", "from-semantic-sp", readable) + "," +
                      Request("spz", "from-semantic-sp", LiteralContainer(*sp)) + "]";
  testutil::CrossprobeResult r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> answers = Answers(r);
  ASSERT_EQ(answers.size(), 5u);
  // Every form reaches emission with the same program, whose execution
  // graph refuses this hand-made document.
  EXPECT_EQ(answers[0],
            "error: universal AST payload is represented but has no executable lowering in the direct UAST runtime");
  // A form refused while being read would carry the reader's message instead, so equality also
  // shows that it was read.
  for (size_t i = 1; i < answers.size(); ++i) EXPECT_EQ(answers[i], answers[0]) << i;
}

}  // namespace
}  // namespace qm
