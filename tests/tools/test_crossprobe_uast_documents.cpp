// End-to-end tests of the UAST document check: universal AST documents (read
// as such through their basis identifier) sent in the mode
// "from-semantic-document" to the built crossprobe, one per failure of the
// check, and valid ones passing on to emission.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../backend/uast/uast_builders.h"
#include "../testing/crossprobe_run.h"
#include "backend/uast/construct.h"
#include "backend/uast/surface.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testuast;

// Both tests follow the same path. A table pairs a change with the answer it should bring, each
// change is applied to a new copy of the small document from ValidDoc, and the result is
// marshalled and sent as one request of a single JSON batch. Run feeds the whole batch to the
// program once, and the answers are then matched to the table by position. The first test breaks
// the document so that the check refuses it; the second changes it in ways the check accepts, so
// the expected error comes from a later stage.
class CrossprobeUASTDocuments : public testutil::ScratchDirTest {};

// The cases change this document by index, so the order of nodes and relations matters: Nodes[0]
// is the scope, Nodes[1] the call, Nodes[2] the literal, and Relations[1] the edge from call to
// argument. Reordering them would make cases test something other than their name says.
UniversalASTDocument ValidDoc() {
  UniversalASTDocument doc = NewDoc("python");
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
               Node(2, "LiteralExpr", {{"kind", Text("literal")}, {"value", J(R"({"text":"1.0"})")}})};
  // The operand relation names its target as text, "2", while its source is the number 1. Cases
  // below rely on this by giving targets such as "x" or "07".
  doc.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0), Rel("data.operand", 1, "node", "2")};
  return doc;
}

TEST_F(CrossprobeUASTDocuments, EveryFailureOfTheCheckIsAnswered) {
  const std::string source = "print(1.0)\n";
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> change;
    std::string error;  // a text ending in ": " is a prefix
  };
  // Gives the document a source surface that is right in itself, so a case then spoils a single
  // member of it. The returned pointer is owned by the document's shared pointer and holds only
  // while that surface stays attached.
  auto surface = [&](UniversalASTDocument& d) {
    d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", source));
    return d.Surface.get();
  };
  const std::vector<Case> cases = {
      {"schema", [](UniversalASTDocument& d) { d.SchemaVersion = 2; }, "unsupported or modified universal AST basis"},
      {"basis", [](UniversalASTDocument& d) { d.BasisSHA256[10] = d.BasisSHA256[10] == 'a' ? 'b' : 'a'; },
       "unsupported or modified universal AST basis"},
      {"projection", [](UniversalASTDocument& d) { d.Projection = "semantic_document.v2"; },
       "unknown universal AST compatibility projection \"semantic_document.v2\""},
      {"digest", [](UniversalASTDocument& d) {
         // The projection is set to a known one so that the check gets as far as the digest. The
         // digest has 63 characters, one short of the 64 hex digits of a SHA-256, and is answered
         // as missing.
         d.Projection = "semantic_document.v1";
         d.SemanticDocumentSHA256 = std::string(63, 'a');
       }, "universal AST compatibility projection missing semantic document digest"},
      {"surface metadata", [&](UniversalASTDocument& d) { surface(d)->Encoding = "UTF-8"; },
       "invalid universal AST source surface metadata"},
      {"surface Base64", [&](UniversalASTDocument& d) { surface(d)->BytesBase64 += "="; }, "source surface bytes: "},
      {"surface gzip member broken, Base64 member right",
       [&](UniversalASTDocument& d) { surface(d)->BytesGzipBase64 = Base64Encode("not gzip at all"); },
       "source surface bytes: gzip: "},
      {"surface length", [&](UniversalASTDocument& d) { surface(d)->ByteLength = 3; },
       "source surface byte length mismatch"},
      {"surface gzip bomb with a huge length", [&](UniversalASTDocument& d) {
         // 8 << 20 is 8,388,608 zero bytes, which gzip packs into a small member, while the
         // claimed length is 10^15. The answer has to be the plain length mismatch, not a failed
         // allocation of the claimed size.
         UniversalASTSurface* s = surface(d);
         s->BytesGzipBase64 = Base64Encode(Gzip({std::string(8 << 20, '\0')}));
         s->ByteLength = 1'000'000'000'000'000;
       }, "source surface byte length mismatch"},
      {"surface digest", [&](UniversalASTDocument& d) {
         // Upper-casing leaves the same digest value in another spelling, and a mismatch is still
         // expected, so the comparison is by exact text. The cast to unsigned char is needed
         // because toupper is undefined for negative char values.
         UniversalASTSurface* s = surface(d);
         for (char& c : s->SHA256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       }, "source surface digest mismatch"},
      {"language", [](UniversalASTDocument& d) { d.LanguageProfile = "zig"; }, "invalid universal AST language projection"},
      {"facet vector length", [](UniversalASTDocument& d) { d.LanguageFacet.Mutable().push_back(0); },
       "invalid universal AST language projection"},
      {"facet vector", [](UniversalASTDocument& d) { d.LanguageFacet = NewDoc("go").LanguageFacet; },
       "universal AST language facet vector differs from matrix product"},
      {"node ids", [](UniversalASTDocument& d) { d.Nodes[1].ID = -1; },
       "universal AST node IDs must be unique and nonnegative"},
      {"structural kind", [](UniversalASTDocument& d) { d.Nodes[1].StructuralKind = "Call"; },
       "unknown structural kind \"Call\""},
      {"duplicate facet", [](UniversalASTDocument& d) { d.Nodes[0].SemanticFacets = {"UASF_0051", "UASF_0051"}; },
       "duplicate semantic facet \"UASF_0051\""},
      {"unknown facet", [](UniversalASTDocument& d) { d.Nodes[0].SemanticFacets = {"UASF_0000"}; },
       "unknown semantic facet \"UASF_0000\""},
      {"mask", [](UniversalASTDocument& d) { d.Nodes[0].FieldMask = {"id", "kind"}; },
       "node 0 field mask differs from facet/structural matrix product"},
      {"field", [](UniversalASTDocument& d) { d.Nodes[0].Fields["callee"] = J("1"), d.Nodes[0].Fields["pattern"] = J("1"); },
       "field \"pattern\" is not applicable to node 0"},
      {"relation source", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 3, "node", "2")); },
       "relation source node 3 missing"},
      {"relation kind", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.uses", 1, "node", "2")); },
       "unknown concrete relation \"data.uses\""},
      {"relation applicability", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 2, "node", "1")); },
       "relation \"data.operand\" is not applicable to source node 2"},
      {"relation target", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "x")); },
       "relation target node \"x\" missing"},
      {"relation target 07 without node 7", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "07")); },
       "relation target node \"07\" missing"},
      {"relation reference", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("effect.has", 1, "effect", "")); },
       "relation target reference incomplete"},
      {"relation attribute", [](UniversalASTDocument& d) { d.Relations[1].Attributes[""] = J("1"); },
       "invalid relation attribute"},
  };
  std::string batch = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // A new document each round keeps one case's damage out of the next.
    UniversalASTDocument doc = ValidDoc();
    cases[i].change(doc);
    auto text = json::Marshal(doc);
    ASSERT_TRUE(text.ok()) << cases[i].name;
    if (i > 0) batch += ",";
    // The document travels as a JSON string inside the request, not as a nested object, hence the
    // second quoting of text that is already JSON. The id is the case's index, which is compared
    // with the answer's position below.
    batch += R"({"id":")" + std::to_string(i) + R"(","mode":"from-semantic-document","target":"go","code":)" +
             json::Quoted(*text) + "}";
  }
  batch += "]";
  testutil::CrossprobeResult r = Run(batch);
  // Refused documents are answers, not failures of the run, so the status stays 0 although every
  // request here ends in an error.
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000);
  ASSERT_EQ(out->items().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json::Value& response = out->items()[i];
    ASSERT_EQ(response.Find("id")->text(), std::to_string(i));
    const json::Value* error = response.Find("error");
    ASSERT_NE(error, nullptr) << cases[i].name;
    const std::string& want = cases[i].error;
    // A trailing space marks a prefix: rfind(want, 0) can match only at position 0, so "source
    // surface bytes: " accepts any detail after it. Every other text must match whole.
    if (want.back() == ' ') {
      EXPECT_EQ(error->text().rfind(want, 0), 0u) << cases[i].name << ": " << error->text();
    } else {
      EXPECT_EQ(error->text(), want) << cases[i].name;
    }
  }
}

TEST_F(CrossprobeUASTDocuments, ValidDocumentsPassTheCheck) {
  const std::string source = "print(1.0)\n";
  // The document check passes; the answer comes from emission, whose
  // execution graph refuses these hand-made documents.
  const std::string unlowered =
      "universal AST payload is represented but has no executable lowering in the direct UAST runtime";
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> change;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"as built", [](UniversalASTDocument&) {}, unlowered},
      {"empty", [](UniversalASTDocument& d) { d.Nodes.clear(); d.Relations.clear(); },
       "universal AST has no executable root"},
      {"ids 5, 2, 9 and a target 009", [](UniversalASTDocument& d) {
         // The ids are out of order and have gaps, so nodes must be found by id and not by index.
         // The relations are rebuilt because the old ones name 0, 1 and 2. The target "009" is
         // read as the number 9 and finds its node, where "07" in the test above fails for want of
         // a node 7.
         d.Nodes[0].ID = 5;
         d.Nodes[1].ID = 2;
         d.Nodes[2].ID = 9;
         d.Relations = {Child(5, 2, "statement"), Child(2, 9, "argument"), Rel("data.operand", 2, "node", "009")};
       }, unlowered},
      {"gzip surface", [&](UniversalASTDocument& d) {
         // With the plain Base64 emptied, the bytes can come only from the gzip member. Length and
         // digest are left as computed from the uncompressed source.
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", source));
         d.Surface->BytesGzipBase64 = Base64Encode(Gzip({source}));
         d.Surface->BytesBase64 = "";
       }, unlowered},
      {"universal profile", [](UniversalASTDocument& d) {
         // Profile and facet vector change together, since a vector that does not belong to the
         // profile is refused, as the "facet vector" case above shows.
         d.LanguageProfile = "universal";
         d.LanguageFacet = matrixir::Vector(334);
       }, unlowered},
      {"frontend facts", [](UniversalASTDocument& d) { d.Projection = "frontend_facts.v1"; },
       "universal field \"members\" on node 0 differs from crosswalk matrix projection"},
  };
  std::string batch = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    UniversalASTDocument doc = ValidDoc();
    cases[i].change(doc);
    auto text = json::Marshal(doc);
    ASSERT_TRUE(text.ok()) << cases[i].name;
    if (i > 0) batch += ",";
    // All requests share the id "v", so only the order of the answers ties them to their cases.
    batch += R"({"id":"v","mode":"from-semantic-document","target":"go","code":)" + json::Quoted(*text) + "}";
  }
  testutil::CrossprobeResult r = Run(batch + "]");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  // The size is checked before the loop because the loop indexes the answers by case number.
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == cases.size()) << r.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json::Value* error = out->items()[i].Find("error");
    // Passing the check still ends in an error here, so an answer without one is a failure too.
    ASSERT_NE(error, nullptr) << cases[i].name;
    EXPECT_EQ(error->text(), cases[i].want) << cases[i].name;
  }
}

}  // namespace
}  // namespace qm
