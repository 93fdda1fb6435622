// Node decoding: the common fields of a node, the children index by role,
// and attribute maps.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/uast/node_decode.h"
#include "uast_builders.h"

namespace qm {
namespace {

using namespace testuast;

TEST(DecodeUniversalCommon, ReadsEveryCommonField) {
  UniversalASTNode n = Node(4, "CallExpr",
                            {{"kind", Text("call")},
                             {"id", Int(12)},
                             {"scope_id", Int(3)},
                             {"type_ref", J(R"({"kind":"string","ownership":"owned"})")},
                             {"type_origin", Text("declared")},
                             {"effects", J(R"(["io.write"])")},
                             {"name", Text("print")},
                             {"operation", J(R"({"semantics":{"operation":"call","dispatch":"static"},
                                  "typed":{"name":"add.int32","type":{"kind":"integer","bits":32}},
                                  "text":"print","unknown_member":1})")},
                             {"binding_refs", J("[0]")},
                             {"attributes", J(R"({"weight":1.0,"tag":"x"})")},
                             {"extensions", J(R"({"go":{"pkg":"fmt"}})")}});
  universalDecodedCommon c;
  // The returned Error is true when decoding failed. The second call only runs to build the
  // message after a failure, since gtest evaluates the streamed part just then.
  ASSERT_FALSE(decodeUniversalCommon(n, c)) << decodeUniversalCommon(n, c).Text();
  EXPECT_EQ(c.Kind, "call");
  EXPECT_EQ(c.ID, 12);
  EXPECT_EQ(c.Scope, 3);
  EXPECT_EQ(c.Type.Kind, "string");
  EXPECT_EQ(c.Type.Ownership, "owned");
  EXPECT_EQ(c.TypeOrigin, "declared");
  EXPECT_EQ(c.Effects, std::vector<std::string>{"io.write"});
  EXPECT_EQ(c.Name, "print");
  // The operation object above also holds "unknown_member". Decoding still succeeds, so members
  // the decoder does not know are tolerated there.
  EXPECT_EQ(c.Operation.Semantics.Operation, "call");
  EXPECT_EQ(c.Operation.Semantics.Dispatch, "static");
  // This has to be an ASSERT, because the next line dereferences Typed, which is unset when the
  // operation has no "typed" member.
  ASSERT_TRUE(c.Operation.Typed);
  EXPECT_EQ(c.Operation.Typed->Name, "add.int32");
  EXPECT_EQ(c.Operation.Text, "print");
  // Binding index 0 is a real reference. Comparing with an optional keeps it apart from "no
  // binding", which a plain 0 could not do.
  EXPECT_EQ(c.Binding, std::optional<int64_t>(0));
  // Attribute numbers keep their text: 1.0 stays 1.0.
  EXPECT_EQ(c.Attributes.at("weight").text(), "1.0");
  EXPECT_EQ(c.Extensions.at("go").Find("pkg")->text(), "fmt");
}

TEST(DecodeUniversalCommon, EdgeCasesAndErrors) {
  struct Case {
    const char* name;
    JSONMap fields;
    std::string error;  // "" decodes; a text ending in ": " is a prefix
    // Called only for cases that expect success; error cases fill the slot with noCheck.
    std::function<void(const universalDecodedCommon&)> check;
  };
  auto noCheck = [](const universalDecodedCommon&) {};
  // A kind that is empty, null or absent gives the crosswalk error, while one of the wrong JSON
  // type gives a field error. Most wrong types are reported with the node id and field name, but
  // attributes and extensions that are not objects surface as a bare "json: " error.
  const std::vector<Case> cases = {
      {"kind empty text", {{"kind", Text("")}}, "universal node 4 lacks semantic kind crosswalk", noCheck},
      {"kind null", {{"kind", J("null")}}, "universal node 4 lacks semantic kind crosswalk", noCheck},
      {"kind absent", {{"name", Text("x")}}, "universal node 4 lacks semantic kind crosswalk", noCheck},
      {"kind a number", {{"kind", Int(3)}}, "node 4 field kind: ", noCheck},
      {"id as text", {{"kind", Text("literal")}, {"id", Text("7")}}, "node 4 field id: ", noCheck},
      {"scope with a fraction", {{"kind", Text("block")}, {"scope_id", J("1.5")}}, "node 4 field scope_id: ", noCheck},
      {"effects not a list", {{"kind", Text("call")}, {"effects", Text("io")}}, "node 4 field effects: ", noCheck},
      {"operation not an object", {{"kind", Text("call")}, {"operation", J("[]")}}, "node 4 field operation: ",
       noCheck},
      {"symbol not text", {{"kind", Text("identifier")}, {"symbol", J("1")}}, "node 4 field symbol: ", noCheck},
      {"type not an object", {{"kind", Text("literal")}, {"type_ref", J("[]")}}, "node 4 field type_ref: ", noCheck},
      {"type origin not text", {{"kind", Text("literal")}, {"type_origin", J("2")}}, "node 4 field type_origin: ",
       noCheck},
      {"name not text", {{"kind", Text("identifier")}, {"name", J("{}")}}, "node 4 field name: ", noCheck},
      // Several bad fields: the first in reading order is reported.
      {"operation and id both bad", {{"kind", Text("call")}, {"operation", J("1")}, {"id", Text("7")}},
       "node 4 field id: ", noCheck},
      {"name empty, symbol x", {{"kind", Text("identifier")}, {"name", Text("")}, {"symbol", Text("x")}}, "",
       [](const universalDecodedCommon& c) { EXPECT_EQ(c.Name, "x"); }},
      {"name kept over symbol", {{"kind", Text("identifier")}, {"name", Text("y")}, {"symbol", Text("x")}}, "",
       [](const universalDecodedCommon& c) { EXPECT_EQ(c.Name, "y"); }},
      {"binding refs empty", {{"kind", Text("identifier")}, {"binding_refs", J("[]")}}, "",
       [](const universalDecodedCommon& c) { EXPECT_FALSE(c.Binding); }},
      {"binding refs [4]", {{"kind", Text("identifier")}, {"binding_refs", J("[4]")}}, "",
       [](const universalDecodedCommon& c) { EXPECT_EQ(c.Binding, std::optional<int64_t>(4)); }},
      {"binding refs [4, 5]", {{"kind", Text("identifier")}, {"binding_refs", J("[4, 5]")}},
       "node 4 has multiple executable binding references", noCheck},
      {"binding refs of text", {{"kind", Text("identifier")}, {"binding_refs", J(R"(["a"])")}},
       "node 4 field binding_refs: ", noCheck},
      {"attributes not an object", {{"kind", Text("identifier")}, {"attributes", J("[1]")}}, "json: ", noCheck},
      {"extensions not an object", {{"kind", Text("identifier")}, {"extensions", J("true")}}, "json: ", noCheck},
      {"absent fields give their zero values", {{"kind", Text("if")}}, "",
       [](const universalDecodedCommon& c) {
         // An absent id or scope_id cannot be told from an explicit 0 afterwards, whereas an
         // absent binding stays distinct as an empty optional.
         EXPECT_EQ(c.ID, 0);
         EXPECT_EQ(c.Scope, 0);
         EXPECT_TRUE(c.Type.Kind.empty() && c.Name.empty() && c.Effects.empty() && !c.Binding);
         EXPECT_TRUE(c.Attributes.empty() && c.Extensions.empty() && !c.Operation.Typed);
       }},
  };
  for (const Case& c : cases) {
    universalDecodedCommon out;
    // Every case uses the structural kind SymbolRef, whatever its semantic kind, so the outcomes
    // below depend on the fields alone. A fresh record per case keeps values from an earlier case
    // out of the checks.
    Error err = decodeUniversalCommon(Node(4, "SymbolRef", c.fields), out);
    // The empty text must be tested first, because back() on an empty string is undefined.
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
      c.check(out);
    } else if (c.error.back() == ' ') {
      // rfind with start position 0 can match only at the beginning, so a result of 0 means the
      // message starts with the expected prefix.
      EXPECT_EQ(err.Text().rfind(c.error, 0), 0u) << c.name << ": " << err.Text();
      // The message must go on after the prefix, so an error that names the field but gives no
      // detail fails the test.
      EXPECT_GT(err.Text().size(), c.error.size()) << c.name;
    } else {
      EXPECT_EQ(err.Text(), c.error) << c.name;
    }
  }
  // What was decoded before a failure stays in the record.
  universalDecodedCommon partial;
  // The number given for effects is what fails. kind and id are read before effects, so both are
  // already stored; a caller must check the error and not take a filled record as a sign of
  // success.
  EXPECT_TRUE(decodeUniversalCommon(Node(4, "SymbolRef", {{"kind", Text("call")}, {"id", Int(3)}, {"effects", Int(1)}}),
                                    partial));
  EXPECT_EQ(partial.Kind, "call");
  EXPECT_EQ(partial.ID, 3);
}

// Keeps just the child ids, in the order of the index, so the comparisons below test sorting as
// well as membership.
std::vector<int64_t> Ids(const std::vector<universalChild>& children) {
  std::vector<int64_t> ids;
  for (const auto& c : children) ids.push_back(c.ID);
  return ids;
}

TEST(UniversalChildrenByRole, OrdersByOrdinalStably) {
  UniversalASTDocument doc = NewDoc();
  // Relations are listed out of order on purpose. For parent 1 the argument ordinals arrive as 2,
  // 0, 1 for children 12, 10, 11, which must come back as 10, 11, 12.
  doc.Relations = {Child(1, 12, "argument", 2),
                   Child(1, 10, "argument", 0),
                   Rel("data.operand", 1, "binding", "9"),  // other kinds are ignored wherever they point
                   Child(1, 11, "argument", 1),
                   Child(1, 20, "value"),
                   // Equal ordinals keep relation order.
                   Child(2, 7, "statement", 1),
                   Child(2, 5, "statement", 1),
                   Child(2, 6, "statement", 0),
                   Child(2, 9, "statement", 1),
                   Rel("syntax.child", 3, "node", "30", {{"role", Text("left")}, {"ordinal", Text("2")}}),
                   Rel("syntax.child", 3, "node", "31",
                       {{"role", Text("left")}, {"ordinal", Int(1)}, {"name", Text("n")}, {"missing", J("true")}}),
                   Rel("syntax.child", 3, "node", "32", {{"role", Text("left")}, {"ordinal", Int(0)}, {"name", Int(5)}})};
  // The index groups children by parent node and role, so the value child 20 of node 1 does not
  // mix with its arguments.
  auto index = universalChildrenByRole(doc);
  ASSERT_TRUE(index.ok()) << index.error().Text();
  EXPECT_EQ(Ids(universalChildren(*index, 1, "argument")), (std::vector<int64_t>{10, 11, 12}));
  EXPECT_EQ(Ids(universalChildren(*index, 1, "value")), (std::vector<int64_t>{20}));
  // Child 6 has ordinal 0 and goes first. Children 7, 5 and 9 share ordinal 1 and stay in document
  // order; an unstable sort, or one that breaks ties by id, could put 5 before 7.
  EXPECT_EQ(Ids(universalChildren(*index, 2, "statement")), (std::vector<int64_t>{6, 7, 5, 9}));
  // An ordinal written as text reads as 0; an ill-typed name as empty.
  const auto& left = universalChildren(*index, 3, "left");
  // Child 30 has the text ordinal "2", which counts as 0. It ties with child 32 and precedes it by
  // relation order, and child 31 with ordinal 1 comes last.
  EXPECT_EQ(Ids(left), (std::vector<int64_t>{30, 32, 31}));
  EXPECT_EQ(left[2].Meta.Name, "n");
  EXPECT_TRUE(left[2].Meta.Missing);
  // Child 32 carries the number 5 as its name. A bad name or ordinal is forgiven, unlike a bad
  // role or target, which makes the whole index fail in the next test.
  EXPECT_EQ(left[1].Meta.Name, "");
  // Looking up a role the parent does not have, or a parent with no children at all, gives an
  // empty list, so callers can iterate without checking first.
  EXPECT_TRUE(universalChildren(*index, 1, "left").empty());
  EXPECT_TRUE(universalChildren(*index, 99, "argument").empty());
}

TEST(UniversalChildrenByRole, FailuresFailTheWholeIndex) {
  struct Case {
    const char* name;
    UniversalASTRelation relation;
    std::string error;  // a text ending in ": " is a prefix
  };
  // The "no role" case still has an ordinal, so it shows that metadata without a role is not
  // enough. Role is part of the lookup key and has no default.
  const std::vector<Case> cases = {
      {"target in another domain", Rel("syntax.child", 1, "binding", "2", {{"role", Text("x")}}),
       "syntax child target is not a node"},
      {"target not decimal", Rel("syntax.child", 1, "node", "two", {{"role", Text("x")}}),
       "syntax child target \"two\" is not a decimal node id"},
      {"no role", Rel("syntax.child", 1, "node", "2", {{"ordinal", Int(0)}}), "syntax child \"2\" of node 1 has no role"},
      {"role not text", Rel("syntax.child", 1, "node", "2", {{"role", Int(1)}}), "json: "},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = NewDoc();
    // A valid child comes before the bad relation in each case. The result must still be an error,
    // so no index holding just the good entries is returned.
    doc.Relations = {Child(1, 3, "argument"), c.relation};
    auto index = universalChildrenByRole(doc);
    ASSERT_FALSE(index.ok()) << c.name;
    // No expected text in this table is empty, so back() needs no guard as it does in the decoding
    // test.
    if (c.error.back() == ' ') {
      EXPECT_EQ(index.error().Text().rfind(c.error, 0), 0u) << c.name << ": " << index.error().Text();
    } else {
      EXPECT_EQ(index.error().Text(), c.error) << c.name;
    }
  }
}

TEST(RawMessageMap, EmptyGivesNoneAndUnwritableValuesAreLeftOut) {
  // An empty input gives an unset result, not a set but empty map, so callers must test it before
  // dereferencing.
  EXPECT_FALSE(rawMessageMap({}));
  // NumberText stores the text as given, and "1e" lacks its exponent digits, so it is not a JSON
  // number. Entry b is dropped without an error, while a and c remain.
  auto out = rawMessageMap({{"a", Int(1)}, {"b", json::Value::NumberText("1e")}, {"c", J(R"({"d":[1.50]})")}});
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), 2u);
  EXPECT_EQ(out->count("b"), 0u);
  // The number text survives inside nested values too: 1.50 keeps its trailing zero, which a round
  // trip through double would lose.
  EXPECT_EQ(out->at("c").Find("d")->items()[0].text(), "1.50");
}

}  // namespace
}  // namespace qm
