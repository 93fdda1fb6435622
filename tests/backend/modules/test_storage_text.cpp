// The SE and SP text forms: the writers over hand-written semantic JSON, the
// readable layout, the one reader of both headers with its messages and line
// numbers, the structured member assignment, and write-then-read of a
// program that carries a universal AST.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../uast/uast_builders.h"
#include "backend/modules/se_text.h"
#include "backend/modules/sp_assign.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "backend/uast/semantic_json.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testuast;

// A program whose universal AST is a Scope with a call and a literal.
std::shared_ptr<SemanticProgram> UASTProgram() {
  // The strings hold quotes, brackets, braces and a newline on purpose: a reader that counted
  // brackets inside a quoted string, or a writer that left the newline raw, would break the round
  // trips that use this program.
  UniversalASTDocument doc = NewDoc("python");
  // Set explicitly so that the read-back test can tell the document's own evaluation, now also
  // found in the program, from one filled in by default.
  doc.Evaluation = "eager_left_to_right";
  doc.Metadata = {{"frontend", "test"}, {"note", "a \"quoted\" [bracket] {brace}\nline"}};
  // An extension is free JSON, so it mixes an array, a fraction, a string and a null, kinds that
  // each text form has to carry without a schema.
  doc.Extensions = {{"ext", J(R"({"b":[1,2.5,"x"],"a":null})")}};
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
               Node(2, "LiteralExpr", {{"kind", Text("literal")}, {"value", J(R"({"text":"1.0"})")}})};
  // Only the two Child relations shape the tree. The scope.parent relation from node 0 to scope
  // "0" is also present in the accepted "shared" case of the cycle test, so it does not count as a
  // syntax loop.
  doc.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0), Rel("data.operand", 1, "node", "2"),
                   Rel("scope.parent", 0, "scope", "0")};
  // The document is copied into a new program on each call, so a test may change its nodes and
  // relations without touching another test's data.
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(doc);
  return program;
}

std::string SemanticJSON(SemanticProgram* program) {
  // A failed write is recorded but does not stop the test, because a gtest ASSERT needs a void
  // function. The empty string lets a caller stop itself, as the round-trip test does with its own
  // ASSERT.
  auto j = MarshalSemanticJSON(program);
  EXPECT_TRUE(j.ok()) << j.error().Text();
  return j.ok() ? *j : "";
}

std::string ReadError(std::string_view text) {
  auto r = ParseSemanticSP(text);
  // Success becomes "<ok>", which is no reader message, so a text that is accepted against
  // expectation shows up plainly in the failed comparison.
  return r.ok() ? "<ok>" : r.error().Text();
}

// Drops the two comment lines a writer puts first.
std::string WithoutComments(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end - start);
    // Only a '#' in the first column marks a comment here; an indented one, or one inside a value,
    // stays in the output. The newline cut off by the search is put back on each kept line.
    if (line.rfind("#", 0) != 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

TEST(SemanticSEKnownKeys, TheUASTDocumentKeysInByteOrder) {
  // The order is part of the text format, since a compact name such as f13 is an index into this
  // list: basis_sha256 is 0, nodes is 13 and value_model is 25. A key added in the middle would
  // renumber the ones after it and change what existing texts mean.
  const std::vector<std::string> expected = {"basis_sha256",
                                             "contract_refs",
                                             "contract_schema",
                                             "contract_table",
                                             "contracts",
                                             "dialects",
                                             "evaluation",
                                             "evidence",
                                             "extensions",
                                             "index_base",
                                             "language_facet",
                                             "language_profile",
                                             "metadata",
                                             "nodes",
                                             "origin",
                                             "projection",
                                             "relations",
                                             "schema_version",
                                             "semantic_document_sha256",
                                             "semantic_features",
                                             "surface",
                                             "type_contract",
                                             "type_graph",
                                             "type_relations",
                                             "type_table",
                                             "value_model"};
  EXPECT_EQ(semanticSEKnownKeys(), expected);
}

TEST(SemanticSEWriter, CompactLinesFromSemanticJSON) {
  // The keys are deliberately out of order. Known keys come out in byte order whatever their place
  // in the input, and the unknown zeta follows them with the "field." prefix.
  const std::string json = R"({"schema_version":1,"surface":{"language":"r"},"zeta":[1,2],"language_facet":[0,1,1],)"
                           R"("nodes":[],"metadata":{"a":"b"},"type_table":["x"],"language_profile":"r"})";
  auto compact = semanticSEFromJSON(json, false);
  ASSERT_TRUE(compact.ok()) << compact.error().Text();
  // Checked before the comments are stripped, since the comparison that follows would pass just as
  // well without them.
  EXPECT_EQ(compact->substr(0, 2), "# ");
  // The facet [0,1,1] is written as its size and the span of indexes that hold 1: three entries,
  // 1-2 set. schema_version gets no member line of its own, and surface is left out because the
  // flag is false.
  EXPECT_EQ(WithoutComments(*compact),
            "se 1\nprogram {\nschema=1\n"
            "language_facet=ranges 3 [ 1-2 ]\n"
            "language_profile=\"r\"\n"
            "metadata=object { a = \"b\" }\n"
            "nodes=list [  ]\n"
            "type_table=list [ \"x\" ]\n"
            "field.zeta=list [ 1 2 ]\n"
            "}\n");
  // With the flag true, surface is kept. The search includes the type_table line after it, so it
  // checks the byte order as well as the presence.
  auto kept = semanticSEFromJSON(json, true);
  ASSERT_TRUE(kept.ok());
  EXPECT_NE(kept->find("\nsurface=object { language = \"r\" }\ntype_table="), std::string::npos);

  // A facet value that is not an array of numbers is written plainly.
  EXPECT_NE(semanticSEFromJSON(R"({"language_facet":["a"]})", false)->find("language_facet=list [ \"a\" ]"),
            std::string::npos);
  // The input must be one complete JSON object: an array, an unclosed object and two objects in a
  // row are each an error, not a partial text.
  EXPECT_FALSE(semanticSEFromJSON("[1]", false).ok());
  EXPECT_FALSE(semanticSEFromJSON("{", false).ok());
  EXPECT_FALSE(semanticSEFromJSON("{} {}", false).ok());
}

TEST(SemanticSEWriter, ReadableLayout) {
  // There is no schema_version here, yet the output still starts its block with schema = 1, so
  // that line does not depend on the key being in the JSON.
  const std::string json = R"({"language_facet":[0,1,1],"metadata":{"a":"b"},"nodes":[],"zeta":[1,2],"contracts":{},)"
                           R"("evidence":{"nodes":[1,2,3,4,5,6,7,8,9]}})";
  auto compact = semanticSEFromJSON(json, false);
  ASSERT_TRUE(compact.ok());
  // The readable form expands ranges: "ranges 3 [ 1-2 ]" becomes list [ 0 1 1 ]. Nine items take a
  // line each while three stay on one, and empty values stay closed on their line. The blank line
  // does not follow from a value's length: the one-line nodes list has one before it, while
  // language_facet, right after the long evidence object, has none.
  EXPECT_EQ(WithoutComments(readableSEFromCompact(*compact)),
            "se 1\nprogram {\n    schema = 1\n"
            "    contracts = object { }\n"
            "\n    evidence = object {\n"
            "        nodes = list [\n"
            "            1\n            2\n            3\n            4\n            5\n"
            "            6\n            7\n            8\n            9\n"
            "        ]\n"
            "    }\n"
            "    language_facet = list [ 0 1 1 ]\n"
            "\n    metadata = object {\n        a = \"b\"\n    }\n"
            "\n    nodes = list [ ]\n"
            "    field.zeta = list [ 1 2 ]\n"
            "}\n");
  // A value that does not read back is copied as written; CR LF and blank
  // lines are dropped.
  EXPECT_EQ(readableSEFromCompact("se 1\r\nprogram {\r\n\r\nx= bogus token \r\n}"),
            "se 1\nprogram {\n    x = bogus token\n}\n");
}

TEST(SemanticSPWriter, LinesFromSemanticJSON) {
  // The space in [1, 2] and the escape in "a" are there to show that a member line keeps the JSON
  // text of its value instead of writing it anew.
  auto sp = spFromSemanticJSON(R"({"b":[1, 2],"a":"x\u00e9","language_profile":"r"})");
  ASSERT_TRUE(sp.ok()) << sp.error().Text();
  EXPECT_EQ(
      WithoutComments(*sp),
      "sp 1\nprogram {\n    schema = 1\n    source_language = \"r\"\n"
      "    field.a = \"x\\u00e9\"\n"
      "    field.b = [1, 2]\n"
      "    field.language_profile = \"r\"\n"
      "    canonical_json = \"{\\\"b\\\":[1, 2],\\\"a\\\":\\\"x\\\\u00e9\\\",\\\"language_profile\\\":\\\"r\\\"}\"\n"
      "}\n");
  struct Case {
    const char* json;
    const char* language_line;
  };
  // The language is taken from "language" first, then from "language_profile". An empty string
  // counts as absent, so the second case falls through to "r"; a value that is not a string, or no
  // key at all, gives "".
  const Case cases[] = {
      {R"({"language":"go","language_profile":"r"})", R"(source_language = "go")"},
      {R"({"language":"","language_profile":"r"})", R"(source_language = "r")"},
      {R"({"language_profile":5})", R"(source_language = "")"},
      {R"({})", R"(source_language = "")"},
  };
  for (const Case& c : cases) {
    auto text = spFromSemanticJSON(c.json);
    ASSERT_TRUE(text.ok());
    EXPECT_NE(text->find(c.language_line), std::string::npos) << *text;
  }
  // A JSON value that is valid but not an object has no members to write and is refused.
  EXPECT_FALSE(spFromSemanticJSON("\"x\"").ok());
}

TEST(SemanticSPReader, EachFaultNamesItsLine) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string sp = "sp 1\nprogram {\n";
  const std::string se = "se 1\nprogram {\n";
  // The word before the line number does not follow the header: "se 2" is reported as sp:1, and a
  // bad field_keys in an SP text as se:3. When the text runs out, the number is that of the line
  // after the last newline, as in "# only a comment\n\n", which gives 3. In the ranges pair,
  // 524289 and 524288 are each within the limit, but together they make 1048577, one above it.
  const Case cases[] = {
      {"", "semantic:1: expected 'sp <version>' or 'se <version>'"},
      {"# only a comment\n\n", "semantic:3: expected 'sp <version>' or 'se <version>'"},
      {"SP 1\n", "semantic:1: expected 'sp <version>' or 'se <version>'"},
      {"sp 1 extra\n", "semantic:1: expected 'sp <version>' or 'se <version>'"},
      {"\n\nsp 1.0\n", "sp:3: unsupported SP version \"1.0\""},
      {"se 2\n", "sp:1: unsupported SP version \"2\""},
      {"sp 1", "sp:1: expected program block"},
      {"sp  1\nprogram\n", "sp:2: expected program block"},
      {se + "section {\n a {\n}\n", "se:6: unterminated native section"},
      {sp + "nothing\n}\n", "sp:3: expected key = value"},
      {se + "nodes = list [\n 1\n", "se:5: unterminated structured value"},
      {sp + "schema = 1\nschema = 1\n}\n", "sp:4: duplicate program field \"schema\""},
      {sp + "schema = x\n}\n", "sp:3: invalid schema"},
      {sp + "field_keys = [1,\n}\n", "se:3: invalid field_keys"},
      {sp + "field_keys = {}\n}\n", "se:3: field_keys must be an array"},
      {se + "field_keys = [\"a\", 1]\n}\n", "se:3: field_keys entries must be strings"},
      // In SE an open bracket continues the value on the next line.
      {se + "field_keys = [1,\n}\n", "se:4: invalid field_keys"},
      {sp + "canonical_json = {}\n}\n", "sp:3: invalid canonical_json"},
      {sp + "source_language = r\n}\n", "sp:3: invalid source_language"},
      {sp + "semantic_json_base64 = e30=\n}\n", "sp:3: invalid semantic_json_base64"},
      {sp + "f1 = [1\n}\n", "se:3: invalid compact field"},
      {sp + "field. = 1\n}\n", "semantic:3: empty program field"},
      {sp + "= 1\n}\n", "semantic:3: empty program field"},
      {sp + "field.nodes = [1,\n}\n", "sp:3: invalid semantic field \"nodes\": empty value"},
      // One budget of "ranges" entries for the whole text.
      {se + "schema=1\nfield.a = ranges 1048577 [ ]\n}\n",
       "sp:4: invalid semantic field \"a\": ranges dimension above 1048576"},
      {se + "schema=1\nfield.a = ranges 524289 [ ]\nfield.b = ranges 524288 [ 0 ]\n}\n",
       "sp:5: invalid semantic field \"b\": ranges above 1048576 entries in one text"},
      {se + "nodes = list [ 1\n]\n}\n", "<ok-or-later>"},
      {se + "nodes = bogus\n}\n", "sp:3: invalid semantic field \"nodes\": invalid token \"bogus\""},
      {sp + "schema = 1\nf0 = 1\n}\n", "se:5: compact field index out of range"},
      {se + "f26 = 1\n}\n", "se:4: compact field index out of range"},
      {se + "f-1 = 1\n}\n", "se:4: compact field index out of range"},
      {sp + "}\n", "sp:3: incomplete program block"},
      {sp + "schema = 2\n}\n", "sp:4: incomplete program block"},
      {sp + "schema = 1\n}\n", "sp:4: incomplete program block"},
      {sp + "schema = 1\nfield.a = 1\n", "sp:5: incomplete program block"},
      {sp + "schema = 1\nfield.a = 1\n}\n# fine\n\nmore\n", "sp:8: trailing content after program block"},
      {sp + "schema = 1\nsemantic_json_base64 = \"QU\\nI=\"\n}\n",
       "sp:6: invalid semantic payload: invalid base64 character"},
      // Payload errors are the semantic JSON reader's, unchanged.
      {sp + "schema = 1\ncanonical_json = \"{}\"\n}\n", "unsupported semantic document schema \"\" version 0"},
      {sp + "schema = 1\nsemantic_json_base64 = \"e30=\"\n}\n", "unsupported semantic document schema \"\" version 0"},
      // Both payload lines: the later one wins, read as its own kind.
      {sp + "schema = 1\nsemantic_json_base64 = \"e30=\"\ncanonical_json = \"{\\\"x\\\":1}\"\n}\n",
       "semantic document JSON: json: unknown field \"x\""},
      {sp + "schema = 1\ncanonical_json = \"{\\\"x\\\":1}\"\nsemantic_json_base64 = \"e30=\"\n}\n",
       "unsupported semantic document schema \"\" version 0"},
      // SE without payload: the structured assignment, then the document checks.
      {se + "schema=1\n}\n", "unsupported semantic document schema \"\" version 1"},
      {se + "schema=1\nfield.colour = 1\n}\n", "unknown semantic field \"colour\""},
      {se + "schema=1\nzeta = 1\nalpha = 2\n}\n", "unknown semantic field \"alpha\""},
      {se + "schema=1\nbasis_sha256 = 5\n}\n", "field basis_sha256: expected string"},
      {se + "schema=1\nbasis_sha256 = \"x\"\norigin = object { colour = 1 }\n}\n",
       "unsupported or modified universal AST basis"},
  };
  for (const Case& c : cases) {
    std::string got = ReadError(c.text);
    // This case only has to get past the splitting of a list over two lines. Success or an error
    // from a later stage is fine, but an "se:" message would mean that the bracket was not carried
    // on to the next line.
    if (c.error == "<ok-or-later>") {
      EXPECT_EQ(got.find("se:"), std::string::npos) << c.text;
      continue;
    }
    // The whole message is compared, so a change of wording, prefix or line number in the reader
    // fails here.
    EXPECT_EQ(got, c.error) << c.text;
  }
}

TEST(SemanticSPReader, WriteThenReadOfAUniversalASTProgram) {
  auto program = UASTProgram();
  // This JSON is the reference: each text form below is read back, written as JSON again and
  // compared with it byte for byte.
  const std::string json = SemanticJSON(program.get());
  ASSERT_FALSE(json.empty());

  auto sp = MarshalSemanticSP(program.get());
  ASSERT_TRUE(sp.ok()) << sp.error().Text();
  auto compact = marshalSemanticSE(program.get(), false);
  ASSERT_TRUE(compact.ok()) << compact.error().Text();
  auto readable = MarshalSemanticSEReadable(program.get());
  ASSERT_TRUE(readable.ok());
  // Masks are left out of the text since they can be derived from the fields. The loop below
  // checks that reading fills them in again, on node 1.
  EXPECT_EQ(compact->find("field_mask"), std::string::npos);

  // The readable form spans many lines; comments and blank lines inside a
  // multi-line value are skipped; CR LF line ends are read like LF.
  std::string commented = *readable;
  // The searched text is 19 characters long with its newline, so the comment lands at the start of
  // the first line inside the open list.
  commented.insert(commented.find("    nodes = list [\n") + 19, "# a comment in a value\n\n");
  std::string crlf;
  // Only line ends may change here. The newline in the metadata note has to be an escape in the
  // text, or this step would alter the value and the comparison would fail.
  for (char c : *readable) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  for (const std::string& text : {*sp, *compact, *readable, commented, crlf}) {
    auto back = ParseSemanticSP(text);
    ASSERT_TRUE(back.ok()) << back.error().Text() << "\n" << text.substr(0, 400);
    ASSERT_TRUE((*back)->UniversalAST);
    // Field masks recomputed, schema version 1, nothing else changed.
    EXPECT_EQ((*back)->UniversalAST->SchemaVersion, 1);
    EXPECT_FALSE((*back)->UniversalAST->Nodes.at(1).FieldMask.empty());
    // Comparing the JSON covers nodes, relations, metadata and extensions at once, whichever form
    // the text was in.
    EXPECT_EQ(SemanticJSON(back->get()), json);
  }
  // The SE reader installs the document's settings in the program.
  auto from_se = ParseSemanticSP(*compact);
  ASSERT_TRUE(from_se.ok());
  // These are read from the program and not from its UniversalAST: the settings have to be copied
  // out of the document when no payload supplies them.
  EXPECT_EQ((*from_se)->Evaluation, "eager_left_to_right");
  EXPECT_EQ((*from_se)->Metadata.at("frontend"), "test");
  EXPECT_EQ((*from_se)->Types.SchemaVersion, program->UniversalAST->Types.SchemaVersion);

  // An SP text whose member lines disagree with its payload gives the payload.
  std::string disagree = *sp;
  // The member line is found by its indentation and prefix, which the escaped copy of the same key
  // inside canonical_json does not have.
  size_t at = disagree.find("    field.language_profile = \"python\"");
  ASSERT_NE(at, std::string::npos);
  // 37 is the length of the line with "python"; the line with "rust" is two shorter, hence the 35
  // in the next replacement.
  disagree.replace(at, 37, "    field.language_profile = \"rust\"");
  EXPECT_EQ(SemanticJSON(ParseSemanticSP(disagree)->get()), json);
  // An unreadable member line still fails the read.
  disagree.replace(disagree.find("    field.language_profile = \"rust\""), 35, "    field.language_profile = [");
  // A match at position 0 tests the prefix only, so the line number, which depends on the size of
  // the program, is not pinned.
  EXPECT_EQ(ReadError(disagree).rfind("sp:", 0), 0u);

  // f13 ("nodes") replaces a "nodes" line wherever it stands.
  std::string renumbered = *compact;
  size_t nodes = renumbered.find("\nnodes=");
  // The search starts one past the match because the match itself begins with a newline and would
  // otherwise be found again.
  size_t end = renumbered.find('\n', nodes + 1);
  std::string nodes_json = *json::Write(*json::Parse(json)->Find("nodes"));
  // The nodes line is emptied but kept, so the text now holds two values for one key and the
  // result shows which of them is used. Without the f13 line the nodes would be lost.
  renumbered.replace(nodes + 1, end - nodes - 1, "nodes=list [  ]");
  // One position is right after the opening line, 10 characters long, and the other right before
  // the block's closing brace. The numbered line thus stands once before and once after the empty
  // list, and has to win in both places.
  for (size_t pos : {renumbered.find("program {\n") + 10, renumbered.rfind("}")}) {
    std::string text = renumbered;
    text.insert(pos, "f13 = " + nodes_json + "\n");
    auto back = ParseSemanticSP(text);
    ASSERT_TRUE(back.ok()) << back.error().Text() << "\n" << nodes_json;
    EXPECT_EQ(SemanticJSON(back->get()), json);
  }
  // "field_keys" appends names after the known keys: f26 is the 27th.
  std::string extended = renumbered;
  // The known keys take the indexes 0 to 25, so the first name in field_keys gets 26. Here that
  // name is nodes again, and f26 must replace the empty list just as f13 did.
  extended.insert(extended.rfind("}"), "field_keys = [\"nodes\"]\nf26 = " + nodes_json + "\n");
  auto back = ParseSemanticSP(extended);
  ASSERT_TRUE(back.ok()) << back.error().Text();
  EXPECT_EQ(SemanticJSON(back->get()), json);
}

TEST(SemanticSPReader, SyntaxCyclesAreRefusedInEveryForm) {
  // UASTProgram's tree is 0 -> 1 -> 2; each case adds syntax relations. The
  // writers check nothing about the tree, so every form carries the cycle.
  struct Case {
    const char* name;
    std::vector<UniversalASTRelation> added;
    const char* error;  // empty: the document is read
  };
  // The node in the message is the one met a second time on the current path. For "two nodes" the
  // descent goes 0, 1, 2 and back to 1, so 1 is named; for the loop beside the tree it goes 3, 4,
  // 3. In "shared", node 2 is reached from 0 and from 1, but neither path contains it twice.
  const Case cases[] = {
      {"self", {Child(2, 2, "argument", 1)}, "universal syntax cycle at node 2"},
      {"back to the root", {Child(2, 0, "argument", 1)}, "universal syntax cycle at node 0"},
      {"two nodes", {Child(2, 1, "argument", 1)}, "universal syntax cycle at node 1"},
      // The root is no longer a descent's start: the loop lies beside it.
      {"beside the tree", {Child(3, 4, "argument", 0), Child(4, 3, "argument", 0)},
       "universal syntax cycle at node 3"},
      // One node reached along two paths is shared, not cyclic.
      {"shared", {Child(0, 2, "statement", 1)}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh program for each case, because the relations are added to the document in place and
    // would otherwise pile up from case to case.
    auto program = UASTProgram();
    UniversalASTDocument& doc = *program->UniversalAST;
    // The added relations need nodes 3 and 4 to exist. The name is wrapped in a string_view since
    // == on two char pointers would compare addresses.
    if (std::string_view(c.name) == "beside the tree") {
      doc.Nodes.push_back(Node(3, "CallExpr", {{"kind", Text("call")}, {"name", Text("f")}}));
      doc.Nodes.push_back(Node(4, "CallExpr", {{"kind", Text("call")}, {"name", Text("g")}}));
    }
    for (const UniversalASTRelation& r : c.added) doc.Relations.push_back(r);
    auto sp = MarshalSemanticSP(program.get());
    ASSERT_TRUE(sp.ok()) << sp.error().Text();
    auto compact = marshalSemanticSE(program.get(), false);
    ASSERT_TRUE(compact.ok()) << compact.error().Text();
    auto readable = MarshalSemanticSEReadable(program.get());
    ASSERT_TRUE(readable.ok()) << readable.error().Text();
    const std::string json = SemanticJSON(program.get());
    // The text is parsed a second time only to fetch the message, so that error() is asked for
    // only after a failed read.
    std::vector<std::pair<std::string, std::string>> got = {
        {"json", ParseSemanticJSON(json).ok() ? "" : ParseSemanticJSON(json).error().Text()},
        {"spz", ParseSemanticSPZ(encodeSPZ(*sp)).ok() ? "" : ParseSemanticSPZ(encodeSPZ(*sp)).error().Text()},
    };
    for (const auto& [form, text] : {std::pair{"sp", *sp}, {"compact se", *compact}, {"readable se", *readable}}) {
      auto read = ParseSemanticSP(text);
      got.emplace_back(form, read.ok() ? "" : read.error().Text());
    }
    // All five forms are held to the same message, or to success when it is empty, so the cycle
    // check cannot depend on the way a document came in.
    for (const auto& [form, error] : got) EXPECT_EQ(error, c.error) << form;
  }
}

TEST(SemanticSPReader, AcceptedVariants) {
  auto program = UASTProgram();
  const std::string json = SemanticJSON(program.get());
  // Made from the JSON directly, so the text carries a canonical_json payload and the variants
  // below change only what stands around it.
  std::string sp = *spFromSemanticJSON(json);
  struct Case {
    const char* name;
    std::string text;
  };
  std::string two_blanks = sp;
  // The version is read as a number after any run of blanks, so "+1" counts as 1, while the fault
  // test shows that "1.0" does not.
  two_blanks.replace(two_blanks.find("sp 1"), 4, "sp  +1");
  std::string comments = "\n# before\n\n" + sp + "\n# after\n\n";
  // Inserted before the indentation of the schema line, which puts an indented comment and a blank
  // line inside the block, next to the ones before and after it.
  comments.insert(comments.find("    schema"), "  # inside\n\n");
  std::string plain_names = sp;
  // Six characters is the length of "field."; the search restarts after each removal until no
  // prefix is left.
  for (size_t at; (at = plain_names.find("field.")) != std::string::npos;) plain_names.erase(at, 6);
  std::string both = sp;
  // The two spellings do not count as a duplicate, unlike schema given twice. The null does not
  // empty the nodes either, because the payload decides the result.
  both.insert(both.find("    field.nodes"), "    nodes = null\n");
  const Case cases[] = {{"two blanks and a sign", two_blanks},
                        {"comments and blank lines", comments},
                        {"members without the prefix", plain_names},
                        {"a name with and without the prefix", both}};
  for (const Case& c : cases) {
    auto back = ParseSemanticSP(c.text);
    ASSERT_TRUE(back.ok()) << c.name << ": " << back.error().Text();
    EXPECT_EQ(SemanticJSON(back->get()), json) << c.name;
  }
}

TEST(StructuredAssignment, MembersByJSONKeyAndType) {
  struct Case {
    const char* name;
    std::string members;  // SE member lines, without header and block
    std::function<void(const UniversalASTDocument&)> check;
    std::string error;  // "" for success
  };
  // Calls the assignment directly, so that errors of the value conversion can be tested without a
  // header, a schema or the document checks getting in first. Each value has to fit on one line,
  // because the body is split at newlines without looking at brackets.
  auto assign = [&](const std::string& body, UniversalASTDocument& doc) -> Error {
    // The member map the reader builds, without the checks that follow.
    std::map<std::string, spValue> members;
    size_t start = 0;
    while (start < body.size()) {
      size_t end = body.find('\n', start);
      std::string line = body.substr(start, end - start);
      // Only the first '=' separates name and value; objects such as { a = "b" } have more of them
      // further on.
      size_t eq = line.find('=');
      auto v = parseNativeSEValue(line.substr(eq + 1));
      EXPECT_TRUE(v.ok()) << line;
      // The name ends at the first blank or '='. The map keeps names in byte order, which is why
      // the case with zeta before alpha reports alpha.
      members[line.substr(0, line.find_first_of(" =", 0))] = *v;
      start = end + 1;
    }
    return assignSPFields(doc, members);
  };
  // Numbers are cut toward zero, 3.9 to 3 and -3.9 to -3, but have to fit in 64 bits: 9.3e18 is
  // just above the largest value, about 9.22e18. An unknown key is an error at the top level and
  // ignored inside a record. Errors start with the top-level field and add the inner member where
  // there is one, as in "field origin: modules: ...".
  const Case cases[] = {
      {"truncation toward zero", "index_base = 3.9\n", [](const UniversalASTDocument& d) { EXPECT_EQ(d.IndexBase, 3); },
       ""},
      {"negative truncation", "index_base = -3.9\n", [](const UniversalASTDocument& d) { EXPECT_EQ(d.IndexBase, -3); },
       ""},
      {"NaN into an integer", "index_base = nan\n", nullptr, "field index_base: number out of range"},
      {"infinity into an integer", "index_base = -inf\n", nullptr, "field index_base: number out of range"},
      {"beyond 64 bits", "index_base = 9.3e18\n", nullptr, "field index_base: number out of range"},
      {"string into an integer", "index_base = \"1\"\n", nullptr, "field index_base: expected number"},
      {"number into a string", "projection = 1\n", nullptr, "field projection: expected string"},
      {"object into a list", "nodes = object { }\n", nullptr,
       "field nodes: expected array for []UniversalASTNode, got object"},
      {"null list", "nodes = null\n", [](const UniversalASTDocument& d) { EXPECT_TRUE(d.Nodes.empty()); }, ""},
      {"unknown key inside a record ignored", "origin = object { colour = 1 source_language = \"r\" }\n",
       [](const UniversalASTDocument& d) { EXPECT_EQ(d.Origin.SourceLanguage, "r"); }, ""},
      {"record member error", "origin = object { modules = 5 }\n", nullptr,
       "field origin: modules: expected array for []string, got number"},
      {"list item error", "origin = object { modules = list [ \"a\" 1 ] }\n", nullptr,
       "field origin: modules: expected string"},
      {"record from a non-object", "origin = list [ ]\n", nullptr, "field origin: expected object"},
      {"map of strings", "metadata = object { a = \"b\" }\n",
       [](const UniversalASTDocument& d) { EXPECT_EQ(d.Metadata.at("a"), "b"); }, ""},
      {"map entry error", "metadata = object { a = 1 }\n", nullptr, "field metadata: expected string"},
      {"map from a list", "metadata = list [ ]\n", nullptr, "field metadata: expected object"},
      {"free JSON written by the JSON writer", "extensions = object { k = object { b = 0.1 a = 1e21 c = \"<&>\" } }\n",
       [](const UniversalASTDocument& d) {
         // The result follows the JSON writer and not the source text: keys are sorted, 1e21 gains
         // a plus sign, and <, & and > are escaped.
         EXPECT_EQ(*json::Write(d.Extensions.at("k")), R"({"a":1e+21,"b":0.1,"c":"\u003c\u0026\u003e"})");
       },
       ""},
      {"free JSON refuses NaN", "extensions = object { k = nan }\n", nullptr,
       "field extensions: json: unsupported value: NaN"},
      {"node fields as JSON text", "nodes = list [ object { id = 2 fields = object { v = 1.0 w = 1e-7 } } ]\n",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.Nodes.size(), 1u);
         EXPECT_EQ(d.Nodes[0].ID, 2);
         // Compared as JSON text, where 1.0 has become 1 while 1e-7 keeps its exponent.
         EXPECT_EQ(*json::Marshal(d.Nodes[0].Fields), R"({"v":1,"w":1e-7})");
       },
       ""},
      {"optional record", "nodes = list [ object { source_span = object { start_line = 4 } } ]\n",
       [](const UniversalASTDocument& d) { EXPECT_EQ(d.Nodes.at(0).Source->StartLine, 4); }, ""},
      {"sparse matrix reads its own JSON",
       "type_graph = object { rows = 2 cols = 2 storage = \"coo\" entries = list [ list [ 1 0 1 ] ] }\n",
       [](const UniversalASTDocument& d) {
         EXPECT_EQ(d.TypeGraph.Rows, 2);
         // Written back through the matrix's own JSON form, so storage and entries have to survive
         // along with the two dimensions.
         EXPECT_EQ(*json::Marshal(d.TypeGraph), R"({"rows":2,"cols":2,"storage":"coo","entries":[[1,0,1]]})");
       },
       ""},
      {"dense matrix from Rows, Cols and Data",
       "semantic_features = object { basis = object { language_feature = object { Cols = 2 Data = list [ 1 0 ] Rows = "
       "1 } } }\n",
       [](const UniversalASTDocument& d) {
         const auto& m = d.SemanticFeatures->Basis.LanguageFeature;
         EXPECT_EQ(m.Rows, 1);
         EXPECT_EQ(m.Cols, 2);
         EXPECT_EQ(m.Data.values(), (std::vector<double>{1, 0}));
       },
       ""},
      {"vector of numbers", "language_facet = ranges 3 [ 1 ]\n",
       [](const UniversalASTDocument& d) {
         // "ranges 3 [ 1 ]" gives three entries with only index 1 set, hence 0, 1, 0.
         EXPECT_EQ(d.LanguageFacet.values(), (std::vector<double>{0, 1, 0}));
       },
       ""},
      {"vector item error", "language_facet = list [ true ]\n", nullptr, "field language_facet: expected number"},
      {"raw JSON goes to the JSON reader",
       R"(nodes = [{"id":0,"structural_kind":"Scope","unknown":1}])"
       "\n",
       [](const UniversalASTDocument& d) { EXPECT_EQ(d.Nodes.at(0).StructuralKind, "Scope"); }, ""},
      {"raw JSON errors are the JSON reader's",
       R"(nodes = [{"id":"x"}])"
       "\n",
       nullptr, "field nodes: json: cannot unmarshal"},
      {"source_language skipped", "source_language = 5\n", nullptr, ""},
      {"first unknown key in byte order", "zeta = 1\nalpha = 2\n", nullptr, "unknown semantic field \"alpha\""},
      {"optional boolean", "dialects = list [ object { name = \"d\" capabilities = null } ]\n",
       [](const UniversalASTDocument& d) { EXPECT_EQ(d.Dialects.at(0).Name, "d"); }, ""},
  };
  for (const Case& c : cases) {
    // A new document for each case, so a value left by an earlier assignment cannot make a later
    // check pass.
    UniversalASTDocument doc;
    Error err = assign(c.members, doc);
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
      // A success case may have no check, such as the skipped source_language, where accepting the
      // number 5 is the whole point. After an error the document is not looked at.
      if (c.check && !err) c.check(doc);
    } else {
      // Only the start of the message is compared, since the JSON reader adds its own details
      // after "cannot unmarshal".
      EXPECT_EQ(err.Text().substr(0, c.error.size()), c.error) << c.name;
    }
  }
}

TEST(StructuredAssignment, DocumentTargetGetsTheDefaultEvaluation) {
  // Every header check up to the value contract passes: the evaluation was
  // filled in before the document checks ran.
  auto r = ParseSemanticSP(
      "se 1\nprogram {\nschema=1\nfield.schema = \"zendro.semantic-program\"\nvalue_model = \"x\"\n}\n");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "unmodeled semantic value contract");
  // An evaluation that is given is not replaced by the default: "eager" reaches the check
  // unchanged and is named in the message.
  r = ParseSemanticSP(
      "se 1\nprogram {\nschema=1\nfield.schema = \"zendro.semantic-program\"\nevaluation = \"eager\"\n}\n");
  EXPECT_EQ(r.error().Text(), "unknown semantic evaluation contract \"eager\"");
}

}  // namespace
}  // namespace qm
