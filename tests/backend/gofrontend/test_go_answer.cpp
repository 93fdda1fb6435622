/*
 * Checks that the helper's JSON answer decodes into linked tables of nodes, types, objects and
 * checker records, and that a broken answer is refused with the place of the fault. One small
 * answer, kAnswer, feeds most tests: it is read as text, as a parsed value and inside a frame, and
 * the three results must agree. The refusal test edits a copy of that text by searching for exact
 * substrings, so the spelling and spacing of kAnswer matter as much as its content.
 */
#include "backend/gofrontend/go_answer.h"

#include <gtest/gtest.h>

#include <string>

namespace qm::gofront {
namespace {

// A file `package p; var x = 1` as the helper writes it, with its checker
// records, trimmed to what the decoder reads.
constexpr const char* kAnswer = R"({
  "position_files": ["p.go"],
  "files": [{"name": "p.go", "root": 0, "package_name": "p", "package_file": "p.go",
             "imports": [{"spec": 1, "path": "fmt"}, {"spec": 1, "error": "invalid syntax"}]}],
  "nodes": [
    {"t": "*ast.File", "pos": 1, "s": [0, 0, 1, 1], "end": 20, "e": [0, 19, 1, 20],
     "f": {"Name": 2}, "l": {"Decls": [3]}, "p": {"Package": 1}},
    {"t": "*ast.ImportSpec"},
    {"t": "*ast.Ident", "x": {"Name": "p"}},
    {"t": "*ast.GenDecl", "k": {"Tok": "var"}, "l": {"Specs": [4]}},
    {"t": "*ast.ValueSpec", "l": {"Names": [5], "Values": [6]}},
    {"t": "*ast.Ident", "x": {"Name": "x"}},
    {"t": "*ast.BasicLit", "k": {"Kind": "INT"}, "x": {"Value": "1"}, "b": ["Flag"]}],
  "typechecked": true,
  "info": {"types": [{"n": 6, "t": 0, "m": 8, "c": {"kind": "int", "exact": "1"}}],
           "defs": [[2, -1], [5, 0]], "uses": [], "selections": [], "implicits": []},
  "objects": [{"kind": "var", "name": "x", "pkg": {"path": "p", "name": "p"}, "pos": 14,
               "position": [0, 13, 1, 14], "type": 0, "scope": "package"}],
  "types": [{"class": "basic", "text": "int", "basic": "Int", "info": 2, "name": "int"}],
  "context": {"package": "p", "files": ["p.go"], "goos": "windows", "goarch": "amd64", "build_tags": null}
})";

// Node ids are positions in the nodes array of kAnswer: 0 is the file, 2 the package name, 3 the
// declaration, 4 its specification, 5 the name x and 6 the literal 1. Inserting a node shifts
// these numbers here and in the refusal cases.
TEST(GoAnswer, DecodesNodesRecordsAndContext) {
  auto a = DecodeGoAnswerText(kAnswer);
  ASSERT_TRUE(a.ok()) << a.error().Text();
  ASSERT_EQ(a->nodes.size(), 7u);
  const GoNode& file = a->Node(a->Root());
  EXPECT_TRUE(file.Is(GoAst::File));
  EXPECT_EQ(file.PositionOf("Package"), 1);
  EXPECT_EQ(a->FileName(file.start), "p.go");
  EXPECT_EQ(file.stop.column, 20);
  const GoNode& decl = a->Node(file.List("Decls").at(0));
  EXPECT_EQ(decl.Token("Tok"), "var");
  // The file node carries no Imports list at all, and reading one gives an empty list rather than
  // a failure.
  EXPECT_TRUE(file.List("Imports").empty());
  NodeId lit = a->Node(decl.List("Specs")[0]).List("Values")[0];
  EXPECT_EQ(a->Node(lit).Text("Value"), "1");
  EXPECT_TRUE(a->Node(lit).Flag("Flag"));
  // The JSON holds no parent entries; the decoder derives them from the child references. Node 6
  // stands in the Values of node 4, and node 2 is the Name of node 0.
  EXPECT_EQ(a->Node(lit).parent, 4);
  EXPECT_EQ(a->Node(2).parent, 0);
  ASSERT_NE(a->TypeAndValueOf(lit), nullptr);
  EXPECT_EQ(a->TypeAndValueOf(lit)->value->exact, "1");
  EXPECT_TRUE(a->TypeAndValueOf(lit)->Has(kGoIsValue));
  EXPECT_TRUE(a->Type(a->TypeOf(lit)).IsBasic(kGoIsInteger));
  // The record [2, -1] says that the package name defines no object, and -1 reads back as kNoId.
  // Node 5 has object 0 by its record, while node 6 has no record and so gives kNoId too.
  EXPECT_EQ(a->DefOf(2), kNoId);
  EXPECT_EQ(a->ObjectOf(5), 0);
  EXPECT_EQ(a->Object(0).scope, GoScope::Package);
  EXPECT_EQ(a->ObjectOf(6), kNoId);
  EXPECT_EQ(a->files[0].imports[1].error, "invalid syntax");
  EXPECT_EQ(a->context.goos, "windows");
  // A JSON null for the tags is accepted and becomes an empty list.
  EXPECT_TRUE(a->context.build_tags.empty());
}

// The answer read as a whole value, and inside a helper's frame, is the same.
TEST(GoAnswer, DecodesFromValueAndFrame) {
  auto text = DecodeGoAnswerText(kAnswer);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  auto value = json::Parse(kAnswer);
  ASSERT_TRUE(value.ok());
  auto whole = DecodeGoAnswer(*value);
  ASSERT_TRUE(whole.ok()) << whole.error().Text();
  auto framed = DecodeGoAnswerFrame(std::string("{\"answer\": ") + kAnswer + "}");
  ASSERT_TRUE(framed.ok()) << framed.error().Text();
  for (const GoAnswer* a : {&*whole, &*framed}) {
    // The sizes must agree before the loop, which indexes both node tables with the same i.
    ASSERT_EQ(a->nodes.size(), text->nodes.size());
    for (size_t i = 0; i < a->nodes.size(); ++i) {
      EXPECT_EQ(a->nodes[i].type, text->nodes[i].type);
      EXPECT_EQ(a->nodes[i].fields, text->nodes[i].fields);
      EXPECT_EQ(a->nodes[i].lists, text->nodes[i].lists);
      EXPECT_EQ(a->nodes[i].parent, text->nodes[i].parent);
    }
    EXPECT_EQ(a->info.defs, text->info.defs);
    EXPECT_EQ(a->info.types_by_node, text->info.types_by_node);
    EXPECT_EQ(a->objects.size(), text->objects.size());
    EXPECT_EQ(a->context.files, text->context.files);
  }
  // A frame carries either an error, passed on word for word, or an answer. A frame with neither
  // is an error of its own, and a syntax error gets both the frame's and the decoder's prefix.
  struct Case {
    std::string frame, error;
  } failures[] = {
      {R"({"error": "go helper: panic: boom"})", "go helper: panic: boom"},
      {R"({"other": 1})", "go helper: answer without a result"},
      {R"({"answer": {"nodes": [}})", "go helper: unreadable answer: go answer: expected ','"},
      {R"({"answer": {"nodes": [{"t": 1}]}} x)", "go helper: unreadable answer: go answer: text after the object"},
  };
  for (const Case& c : failures) {
    auto a = DecodeGoAnswerFrame(c.frame);
    ASSERT_FALSE(a.ok()) << c.frame;
    // Only the start is compared, so a case may leave out whatever detail follows the expected
    // words.
    EXPECT_EQ(a.error().Text().substr(0, c.error.size()), c.error) << c.frame;
  }
}

// A source that does not parse still decodes successfully, without nodes or files. Callers have to
// ask parsed() before they use Root(), which is kNoId here.
TEST(GoAnswer, ParseErrorAloneIsAnAnswer) {
  auto a = DecodeGoAnswerText(R"({"parse_error": "x.go:1:1: expected 'package', found 'EOF'"})");
  ASSERT_TRUE(a.ok()) << a.error().Text();
  EXPECT_FALSE(a->parsed());
  EXPECT_EQ(a->Root(), kNoId);
}

// Each broken answer is refused with an error naming the place.
TEST(GoAnswer, RefusesBrokenReferences) {
  // Each case swaps one fragment of kAnswer. Pointing Decls at node 2 gives that node two parents,
  // since it is already the file's Name; pointing Specs of node 3 at node 0 breaks the rule that a
  // child is numbered after its parent.
  struct Case {
    const char* from;
    const char* to;
    const char* error;
  } cases[] = {
      {R"("Decls": [3])", R"("Decls": [30])", "answer.nodes[0].l.Decls[0]: node id 30 out of range"},
      {R"("Decls": [3])", R"("Decls": [2])", "answer.nodes[0].l.Decls[0]: node 2 has two parents"},
      {R"("Specs": [4])", R"("Specs": [0])", "answer.nodes[3].l.Specs[0]: child 0 numbered before its parent"},
      {R"({"t": "*ast.ImportSpec"})", R"({"t": "*ast.Nope"})", "answer.nodes[1].t: unknown node type \"*ast.Nope\""},
      {R"("root": 0)", R"("root": 2)", "answer.files[0].root: not a *ast.File node"},
      {R"([[2, -1], [5, 0]])", R"([[2, -1], [5, 3]])", "answer.info.defs[1][1]: object id 3 out of range"},
      {R"("type": 0, "scope")", R"("type": 9, "scope")", "answer.objects[0].type: type id 9 out of range"},
      {R"("scope": "package")", R"("scope": "global")", "answer.objects[0].scope: unknown scope \"global\""},
      {R"("class": "basic")", R"("class": "record")", "answer.types[0].class: unknown type class \"record\""},
      {R"("exact": "1")", R"("exact": 1)", "answer.info.types[0].c.exact: expected a string, found number"},
      {R"("s": [0, 0, 1, 1])", R"("s": [1, 0, 1, 1])", "answer.nodes[0].s[0]: file id 1 out of range"},
  };
  for (const Case& c : cases) {
    std::string text = kAnswer;
    size_t at = text.find(c.from);
    // Without this check a fragment that no longer occurs in kAnswer would leave no valid position
    // for the replacement.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::string(c.from).size(), c.to);
    auto a = DecodeGoAnswerText(text);
    ASSERT_FALSE(a.ok()) << c.to;
    EXPECT_EQ(a.error().Text(), std::string("go answer: ") + c.error);
  }
  auto broken = DecodeGoAnswerText("{\"nodes\": [");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().Text().rfind("go answer: ", 0), 0u);
}

}  // namespace
}  // namespace qm::gofront
