// End-to-end: semantic documents written by the system fed back to the built
// crossprobe in the mode "from-semantic-document". A document exactly as the
// system writes it is read in full and reaches emission; an edited one gets
// the text of the first step that refuses it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "../backend/semantic/tree_builders.h"
#include "../testing/crossprobe_run.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/semantic_document.h"
#include "manytomany/pipeline.h"
#include "manytomany/startup.h"
#include "support/json.h"

namespace {

using namespace qm::treebuild;

class CrossprobeSemanticDocuments : public qm::testutil::ScratchDirTest {};

// Builds the program x = 1 + 2; if x > 2 then print(x), and returns its semantic document as text.
// The cases below reach into this shape by index: statement 0 is the assignment, statement 1 the
// if. EXPECT is used because a function that returns a value cannot use ASSERT; a failed marshal
// gives an empty string.
std::string Written() {
  auto body = Block(Assign("x", Bin("+", Num("1"), Num("2"))),
                    If(Bin(">", Id("x"), Num("2")), Block(Do(Call(Id("print"), true, Id("x"))))));
  // release() gives up the block so that the shared pointer becomes its one owner; body must not
  // be used after this.
  auto program = qm::NewSemanticProgram(std::shared_ptr<qm::BlockStmt>(body.release()), "eager_left_to_right");
  auto document = qm::Document(program.get());
  EXPECT_TRUE(document.ok()) << document.error().Text();
  auto text = qm::MarshalSemanticDocument(*document);
  EXPECT_TRUE(text.ok()) << text.error().Text();
  return text.ok() ? *text : std::string();
}

// Parses the text, lets edit change the parsed tree and writes it out again. The caller's text
// stays as it was, so each case starts from the same unedited document.
std::string Edited(const std::string& text, const std::function<void(qm::json::Value&)>& edit) {
  auto v = qm::json::Parse(text);
  EXPECT_TRUE(v.ok());
  edit(*v);
  return qm::json::Write(*v).value();
}

// Removes the members of this one object that have the key, without looking into nested values; an
// object without the key is left unchanged.
void Drop(qm::json::Value& v, const char* key) {
  std::erase_if(v.members(), [&](const qm::json::Member& m) { return m.first == key; });
}

// The document travels as a quoted string inside the request's JSON, so it is escaped a second
// time. The id "d" comes back in the responses the tests compare with.
std::string Request(const std::string& document) {
  return R"([{"id":"d","mode":"from-semantic-document","target":"go","code":)" + qm::json::Quoted(document) + "}]";
}

TEST_F(CrossprobeSemanticDocuments, WrittenDocumentIsReadInFullAndReachesEmission) {
  const std::string document = Written();
  // What emission answers for the program read from the document.
  qm::Pipeline pipeline;
  // The same text is read and emitted in this process to work out the expected answer. The test
  // therefore holds whether emission gives code or an error, as long as crossprobe gives the same
  // one.
  auto program = pipeline.ParseDocument(document);
  ASSERT_TRUE(program.ok()) << program.error().Text();
  auto emitted = pipeline.Emit("go", *program);
  // The whole output is compared, so the member order and the closing line break count too.
  const std::string expected = emitted.ok()
                                   ? R"([{"id":"d","code":)" + qm::json::Quoted(*emitted) + "}]\n"
                                   : R"([{"id":"d","error":)" + qm::json::Quoted(emitted.error().Text()) + "}]\n";
  qm::testutil::CrossprobeResult r = Run(Request(document));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, expected);
  // Without its universal AST the document is projected again and accepted
  // the same way.
  r = Run(Request(Edited(document, [](qm::json::Value& v) { Drop(v, "universal_ast"); })));
  EXPECT_EQ(r.out, expected);
}

// Each case edits a fresh copy, runs crossprobe on it and compares the start of the answer. The
// first four drop the universal AST so that the comparison with it cannot answer before the step
// meant; the last two keep it because that comparison is what they test.
TEST_F(CrossprobeSemanticDocuments, EditedDocumentsGetTheFirstFailingStep) {
  const std::string document = Written();
  struct Case {
    const char* name;
    std::function<void(qm::json::Value&)> edit;
    // Only a prefix, as some messages go on with a byte position. A quote inside a message is
    // written here as backslash and quote, since the raw output is searched without parsing it.
    const char* error;  // prefix, JSON-escaped as in the response
  };
  const Case cases[] = {
      {"annotated node",
       [](qm::json::Value& v) {
         Drop(v, "universal_ast");
         v.Find("root")->Set("attributes", qm::json::Parse(R"({"k":1})").value());
       },
       "semantic executable tree contains inconsistent or unsupported annotations; refusing information loss "
       "(first difference at byte "},
      {"unknown call mode",
       [](qm::json::Value& v) {
         Drop(v, "universal_ast");
         // The path leads to the print call: statement 1 is the if, and the first statement of its
         // then block holds the call as its expression.
         auto& statements = v.Find("root")->Find("statements")->items();
         statements[1]
             .Find("then")
             ->Find("statements")
             ->items()[0]
             .Find("expression")
             ->Set("operator", qm::json::Value::String("lazy"));
       },
       R"(unknown semantic call mode \"lazy\")"},
      {"origin",
       [](qm::json::Value& v) {
         Drop(v, "universal_ast");
         v.Find("origin")->Set("source_language", qm::json::Value::String(""));
       },
       "semantic origin missing source language or entry point"},
      {"evidence node",
       [](qm::json::Value& v) {
         Drop(v, "universal_ast");
         // The index chosen here is the one the expected message names, "node 2".
         v.Find("evidence")->Find("nodes")->items()[2].Set("kind", qm::json::Value::String("unary"));
       },
       "semantic evidence node 2 differs from executable tree"},
      {"universal AST of another document",
       [](qm::json::Value& v) {
         // 64 hexadecimal digits are the length of a SHA-256 digest, so the value has the right
         // form and differs only in content.
         v.Find("universal_ast")->Set("semantic_document_sha256", qm::json::Value::String(std::string(64, 'f')));
       },
       "universal AST semantic document digest differs from compatibility document"},
      {"universal AST with another tree",
       [](qm::json::Value& v) {
         // Renames the assigned variable from x to y in the root alone; the universal AST still
         // describes x, and the two no longer agree.
         v.Find("root")->Find("statements")->items()[0].Set("name", qm::json::Value::String("y"));
       },
       "universal AST compatibility projection differs from SemanticDocument at byte "},
  };
  for (const Case& c : cases) {
    qm::testutil::CrossprobeResult r = Run(Request(Edited(document, c.edit)));
    // A refused document still ends with status 0: the error is in the response, not in the exit
    // code.
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string prefix = std::string(R"([{"id":"d","error":")") + c.error;
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the prefix.
    EXPECT_EQ(r.out.rfind(prefix, 0), 0u) << c.name << "\n" << r.out;
  }
}

}  // namespace

namespace {

// Runs within the test process, without crossprobe, so it has to call the start-up itself before
// the first Document. One program object serves both calls, and its Body must still be set after
// them.
TEST(BackendStartup, InstallsTheExecutionContractCheckOfTheCompatibilityView) {
  qm::RunBackendStartup();
  auto body = Block(Assign("x", Bin("+", Num("1"), Num("2"))),
                    If(Bin(">", Id("x"), Num("2")), Block(Do(Call(Id("print"), true, Id("x"))))));
  auto program = qm::NewSemanticProgram(std::shared_ptr<qm::BlockStmt>(body.release()), "eager_left_to_right");
  auto first = qm::Document(program.get());
  ASSERT_TRUE(first.ok()) << first.error().Text();
  // The second Document derives the view from the universal AST, which
  // passes the execution-contract check installed at start-up.
  auto second = qm::Document(program.get());
  ASSERT_TRUE(second.ok()) << second.error().Text();
  EXPECT_NE(program->Body, nullptr);
}

}  // namespace
