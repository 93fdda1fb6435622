// Type inference over universal ASTs (one table of rule cases, the fixed
// point, list order deciding, failures) and the canonical type table with
// and without dense relations.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/frontend/type_inference.h"
#include "support/json.h"

namespace qm {
namespace {

// Runs type inference, the single-type writer and the type table derivation on small documents
// built in memory, then compares the outcome as text. Helpers turn short calls and JSON texts into
// nodes and relations, and two printers turn a finished document back into one string, so a case
// checks untouched nodes along with changed ones. Inference edits the document in place and its
// errors come back as a value that tests true on failure. The order of the node list is an input
// of its own: several tests hold the relations fixed and depend on which node comes first.
json::Value J(std::string_view text) {
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  // A bad text has already been recorded as a test failure; the default value lets the helper
  // return without reading a failed parse.
  return v.ok() ? *v : json::Value();
}

SemanticType KindType(std::string kind) {
  SemanticType t;
  // Everything but the kind keeps its default, so a rule or comparison that looks at bits, sign or
  // element sees them unset.
  t.Kind = std::move(kind);
  return t;
}

// A node of semantic kind `kind` whose mask lists "type_ref" and
// "type_origin"; `fields` are further fields as JSON texts.
UniversalASTNode N(int64_t id, std::string kind, std::map<std::string, std::string> fields = {},
                   std::vector<std::string> mask = {"kind", "type_ref", "type_origin"}) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = "Expr";
  // The mask decides whether inference may write to the node at all, separately from which fields
  // are present. A node can list "type_ref" here and still have no such field, which is the normal
  // starting state of a node to be typed.
  n.FieldMask = std::move(mask);
  // An empty kind leaves the field out while the mask still lists it. That is how the failure
  // tests make a node that lacks its semantic kind.
  if (!kind.empty()) n.Fields["kind"] = json::Value::String(std::move(kind));
  // These are applied after the kind, so an entry named "kind" would replace the argument.
  for (const auto& [k, v] : fields) n.Fields[k] = J(v);
  return n;
}

UniversalASTRelation Child(int64_t parent, int64_t child, std::string role, int64_t ordinal = 0,
                           bool missing = false) {
  UniversalASTRelation r;
  r.Kind = "syntax.child";
  r.From = parent;
  // The target is a domain and a decimal text, not a number: child 2 becomes {"node", "2"}. The
  // node need not exist yet, so tests may add relations before the nodes they point at.
  r.To = {"node", std::to_string(child)};
  r.Attributes["role"] = json::Value::String(std::move(role));
  r.Attributes["ordinal"] = json::Value::Int(ordinal);
  // The attribute is written only when true, so an ordinary child has no "missing" attribute
  // rather than a false one.
  if (missing) r.Attributes["missing"] = json::Value::Bool(true);
  return r;
}

UniversalASTRelation Bind(std::string kind, int64_t from, std::string binding) {
  UniversalASTRelation r;
  r.Kind = std::move(kind);
  r.From = from;
  // The binding is free text. "7" matches the number 7 in a "binding_refs" field, while a text
  // such as "x8" lets a case offer a reference that is not a number.
  r.To = {"binding", std::move(binding)};
  return r;
}

// The "type_ref" and "type_origin" texts of every node, "-" when absent.
std::string Types(const UniversalASTDocument& d) {
  std::string out;
  // Lines follow list order, not ID order, so expected texts must name the nodes in the order the
  // case lists them.
  for (const auto& n : d.Nodes) {
    auto t = n.Fields.find("type_ref");
    auto o = n.Fields.find("type_origin");
    out += std::to_string(n.ID) + "=" + (t == n.Fields.end() ? "-" : *json::Write(t->second));
    // The suffix appears only where the field exists. Source nodes in the cases carry a type but
    // no origin field, so they print without it, while a type copied from a source that names no
    // origin prints as @"" on the node that received it.
    if (o != n.Fields.end()) out += "@" + *json::Write(o->second);
    out += "\n";
  }
  return out;
}

// These texts serve both as field input and as expected output, so their member order and spacing
// must match what json::Write prints. The "explicit" origin also shows how a type was obtained: a
// copied type keeps it, a type made by a rule says "inferred".
const char kI32[] = R"({"kind":"integer","bits":32,"signed":true,"type_origin":"explicit"})";
const char kI64[] = R"({"kind":"integer","bits":64,"signed":true,"type_origin":"explicit"})";
const char kStr[] = R"({"kind":"string","type_origin":"explicit"})";

// One document before and after inference. Both vectors are kept in the order given, because some
// rules depend on it.
struct Case {
  std::string name;
  std::vector<UniversalASTNode> nodes;
  std::vector<UniversalASTRelation> relations;
  std::string want;  // Types() of the result
};

// Each case is its own document, so IDs may repeat between cases. Two cases together fix the
// meaning of a missing child: a unary skips a missing operand and takes the next typed one, but an
// assignment still types a target marked missing, as node 5 of the assignment case shows.
TEST(TypeInference, Rules) {
  // The identifier case in detail: binding 8 is declared by node 4 and then by node 5, and node 2,
  // which refers to 8, gets the 32 bit integer of node 5, so the later declaration counts. Node 2
  // also resolves to 7, a string, but its relation to 8 comes first. Node 3 passes over "x8" and
  // takes the string behind 7. Node 6 names binding 9, which nobody declares, and stays untyped.
  const std::vector<Case> cases = {
      {"a comparison is boolean whatever its operands",
       {N(1, "binary", {{"operation", R"({"operator":"<"})"}}), N(2, "x", {{"type_ref", kStr}}),
        N(3, "x", {{"type_ref", kStr}})},
       {Child(1, 2, "left"), Child(1, 3, "right")},
       "1={\"kind\":\"boolean\",\"type_origin\":\"inferred\"}@\"inferred\"\n2=" + std::string(kStr) + "\n3=" +
           kStr + "\n"},
      {"+ over 32 and 64 bit integers takes the wider operand whole",
       {N(1, "binary", {{"operation", R"({"operator":"+"})"}}), N(2, "x", {{"type_ref", kI32}}),
        N(3, "x", {{"type_ref", kI64}})},
       {Child(1, 2, "left"), Child(1, 3, "right")},
       "1=" + std::string(kI64) + "@\"explicit\"\n2=" + kI32 + "\n3=" + kI64 + "\n"},
      {"+ over two 32 bit integers takes the left",
       {N(1, "binary", {{"operation", R"({"operator":"+"})"}}),
        N(2, "x", {{"type_ref", R"({"kind":"integer","name":"L","bits":32,"signed":true})"}}),
        N(3, "x", {{"type_ref", R"({"kind":"integer","name":"R","bits":32,"signed":true})"}})},
       {Child(1, 2, "left"), Child(1, 3, "right")},
       "1={\"kind\":\"integer\",\"name\":\"L\",\"bits\":32,\"signed\":true}@\"\"\n"
       "2={\"kind\":\"integer\",\"name\":\"L\",\"bits\":32,\"signed\":true}\n"
       "3={\"kind\":\"integer\",\"name\":\"R\",\"bits\":32,\"signed\":true}\n"},
      {"integer 32 and float of 0 bits join to a 32 bit float",
       {N(1, "binary", {{"operation", R"({"operator":"*"})"}}), N(2, "x", {{"type_ref", kI32}}),
        N(3, "x", {{"type_ref", R"({"kind":"float"})"}})},
       {Child(1, 2, "left"), Child(1, 3, "right")},
       "1={\"kind\":\"float\",\"bits\":32,\"ieee754\":true,\"type_origin\":\"inferred\"}@\"inferred\"\n2=" +
           std::string(kI32) + "\n3={\"kind\":\"float\"}\n"},
      {"number and integer of 0 bits join to a 64 bit float",
       {N(1, "binary", {{"operation", R"({"operator":"-"})"}}), N(2, "x", {{"type_ref", R"({"kind":"number"})"}}),
        N(3, "x", {{"type_ref", R"({"kind":"integer"})"}})},
       {Child(1, 2, "left"), Child(1, 3, "right")},
       "1={\"kind\":\"float\",\"bits\":64,\"ieee754\":true,\"type_origin\":\"inferred\"}@\"inferred\"\n"
       "2={\"kind\":\"number\"}\n3={\"kind\":\"integer\"}\n"},
      {"a non-numeric pair takes the left, else the right",
       {N(1, "binary", {{"operation", R"({"operator":"+"})"}}), N(2, "x", {{"type_ref", kStr}}),
        N(3, "x", {{"type_ref", kI32}}), N(4, "binary", {{"operation", R"({"operator":"+"})"}}), N(5, "x")},
       {Child(1, 2, "left"), Child(1, 3, "right"), Child(4, 5, "left"), Child(4, 3, "right")},
       "1=" + std::string(kStr) + "@\"explicit\"\n2=" + kStr + "\n3=" + kI32 + "\n4=" + kI32 +
           "@\"explicit\"\n5=-\n"},
      {"literals by literal kind",
       {N(1, "literal"), N(2, "literal", {{"operation", R"({"literal_kind":"string"})"}}),
        N(3, "literal", {{"operation", R"({"literal_kind":"boolean"})"}}),
        N(4, "literal", {{"operation", R"({"literal_kind":"char"})"}})},
       {},
       "1={\"kind\":\"float\",\"bits\":64,\"ieee754\":true,\"type_origin\":\"inferred\"}@\"inferred\"\n"
       "2={\"kind\":\"string\",\"type_origin\":\"inferred\"}@\"inferred\"\n"
       "3={\"kind\":\"boolean\",\"type_origin\":\"inferred\"}@\"inferred\"\n4=-\n"},
      {"functions, closures, and a tuple of its first typed element",
       {N(1, "function"), N(2, "closure"), N(3, "tuple"), N(4, "x"), N(5, "x", {{"type_ref", kStr}}),
        N(6, "aggregate")},
       {Child(3, 4, "argument"), Child(3, 5, "argument", 1), Child(6, 4, "element")},
       "1={\"kind\":\"function\",\"type_origin\":\"inferred\"}@\"inferred\"\n"
       "2={\"kind\":\"function\",\"type_origin\":\"inferred\"}@\"inferred\"\n"
       "3={\"kind\":\"slice\",\"element\":" + std::string(kStr) + ",\"type_origin\":\"inferred\"}@\"inferred\"\n"
       "4=-\n5=" + kStr + "\n6=-\n"},
      {"an index takes the element of its base, none without one",
       {N(1, "index"), N(2, "x", {{"type_ref", R"({"kind":"slice","element":{"kind":"bytes"}})"}}), N(3, "slice"),
        N(4, "x", {{"type_ref", kStr}})},
       {Child(1, 2, "value"), Child(3, 4, "base")},
       "1={\"kind\":\"bytes\"}@\"\"\n2={\"kind\":\"slice\",\"element\":{\"kind\":\"bytes\"}}\n3=-\n4=" +
           std::string(kStr) + "\n"},
      {"an assignment types its targets, then itself, keeping known types",
       {N(1, "assign"), N(2, "x", {{"type_ref", kStr}}), N(3, "identifier"), N(4, "identifier", {{"type_ref", kI32}}),
        N(5, "identifier")},
       {Child(1, 2, "value"), Child(1, 3, "target"), Child(1, 4, "target", 1), Child(1, 5, "target", 2, true)},
       "1=" + std::string(kStr) + "@\"explicit\"\n2=" + kStr + "\n3=" + kStr + "@\"explicit\"\n4=" + kI32 +
           "\n5=" + kStr + "@\"explicit\"\n"},
      {"missing children are skipped when looking for a typed child",
       {N(1, "unary"), N(2, "x", {{"type_ref", kStr}}), N(3, "x", {{"type_ref", kI32}})},
       {Child(1, 2, "operand", 0, true), Child(1, 3, "operand", 1)},
       "1=" + std::string(kI32) + "@\"explicit\"\n2=" + kStr + "\n3=" + kI32 + "\n"},
      {"roles are tried in order: value before operand, expression first",
       {N(1, "unary"), N(2, "x", {{"type_ref", kStr}}), N(3, "x", {{"type_ref", kI32}}), N(4, "expression"),
        N(5, "return"), N(6, "operationexpr")},
       {Child(1, 3, "operand"), Child(1, 2, "value"), Child(4, 3, "operand"), Child(4, 2, "expression"),
        Child(5, 3, "expression"), Child(5, 2, "value"), Child(6, 3, "right"), Child(6, 2, "left")},
       "1=" + std::string(kStr) + "@\"explicit\"\n2=" + kStr + "\n3=" + kI32 + "\n4=" + kStr +
           "@\"explicit\"\n5=" + kStr + "@\"explicit\"\n6=" + kStr + "@\"explicit\"\n"},
      {"identifiers take the type of the declaring node",
       {N(1, "identifier", {{"binding_refs", "[7]"}}), N(2, "identifier"), N(3, "identifier"),
        N(4, "x", {{"type_ref", kStr}}), N(5, "x", {{"type_ref", kI32}}), N(6, "identifier", {{"binding_refs", "[9]"}})},
       {Bind("binding.declares", 4, "7"), Bind("binding.declares", 4, "8"), Bind("binding.declares", 5, "8"),
        Bind("binding.refers", 2, "8"), Bind("name.resolves", 2, "7"), Bind("name.resolves", 3, "x8"),
        Bind("binding.refers", 3, "7")},
       "1=" + std::string(kStr) + "@\"explicit\"\n2=" + kI32 + "@\"explicit\"\n3=" + kStr + "@\"explicit\"\n4=" +
           kStr + "\n5=" + kI32 + "\n6=-\n"},
      {"a node whose mask lacks type_ref is never typed; without type_origin no origin is written",
       {N(1, "literal", {}, {"kind"}), N(2, "literal", {}, {"kind", "type_ref"})},
       {},
       "1=-\n2={\"kind\":\"float\",\"bits\":64,\"ieee754\":true,\"type_origin\":\"inferred\"}\n"},
      {"other kinds get nothing",
       {N(1, "call"), N(2, "Binary"), N(3, "x", {{"type_ref", kStr}})},
       {Child(1, 3, "value"), Child(2, 3, "left")},
       "1=-\n2=-\n3=" + std::string(kStr) + "\n"},
  };
  for (const auto& c : cases) {
    // The table is const and inference writes into its argument, so each case runs on a fresh
    // copy.
    UniversalASTDocument d;
    d.Nodes = c.nodes;
    d.Relations = c.relations;
    // False means no error. The case name is printed because all cases share these two checks.
    EXPECT_FALSE(inferUniversalTypes(d)) << c.name;
    EXPECT_EQ(Types(d), c.want) << c.name;
  }
}

// The only known type sits at the end of the list and has to travel to the front, against list
// order. Inference that stopped after one sweep or a small fixed number of them would leave the
// first nodes untyped.
TEST(TypeInference, TypesFlowThroughLaterPasses) {
  // Each unary depends on the next node in the list: one node per pass.
  UniversalASTDocument d;
  const int kChain = 40;
  for (int i = 0; i < kChain; ++i) {
    d.Nodes.push_back(N(i, "unary"));
    // The operand is always the node with the next ID. For i = 39 that is node 40, the literal
    // added after the loop.
    d.Relations.push_back(Child(i, i + 1, "operand"));
  }
  d.Nodes.push_back(N(kChain, "literal", {{"operation", R"({"literal_kind":"string"})"}}));
  ASSERT_FALSE(inferUniversalTypes(d));
  for (const auto& n : d.Nodes) {
    // This must stop the test, since at() below throws when the field is absent.
    ASSERT_TRUE(n.Fields.count("type_ref")) << n.ID;
    // Copying through 40 nodes must leave the type unchanged, origin included.
    EXPECT_EQ(*json::Write(n.Fields.at("type_ref")), R"({"kind":"string","type_origin":"inferred"})");
  }
}

// Only the order of the two assignments in the node list changes between the rounds. IDs and
// relations stay the same, with assignment 1 first in the relations both times, so neither of
// those can be what decides.
TEST(TypeInference, TheFirstAssignmentInListOrderDecides) {
  for (bool stringFirst : {true, false}) {
    UniversalASTDocument d;
    auto first = N(1, "assign"), second = N(2, "assign");
    // With stringFirst the list runs 1, 2, 3, 4, 5, otherwise 2, 1, 3, 4, 5. Both values already
    // have types, so both assignments are ready at once and the one listed first wins.
    d.Nodes = {stringFirst ? first : second, stringFirst ? second : first, N(3, "identifier"),
               N(4, "x", {{"type_ref", kStr}}), N(5, "x", {{"type_ref", kI32}})};
    d.Relations = {Child(1, 4, "value"), Child(1, 3, "target"), Child(2, 5, "value"), Child(2, 3, "target")};
    ASSERT_FALSE(inferUniversalTypes(d));
    // Index 2 is the shared target, node 3, in both orders. Assignment 1 brings the string,
    // assignment 2 the integer.
    EXPECT_EQ(*json::Write(d.Nodes[2].Fields.at("type_ref")), stringFirst ? kStr : kI32);
  }
}

TEST(TypeInference, TheAssignmentTypedInAnEarlierPassDecides) {
  // Both assignments write the same target. The first one's value is a
  // chain typed one pass later than the second one's value, so the second
  // assignment types the target even though it comes later in the list.
  UniversalASTDocument d;
  d.Nodes = {N(1, "assign"),
             N(2, "assign"),
             N(3, "identifier"),
             N(10, "unary"),
             N(11, "unary"),
             N(12, "literal", {{"operation", R"({"literal_kind":"string"})"}}),
             N(20, "literal", {{"operation", R"({"literal_kind":"boolean"})"}})};
  // Value 20 is a literal and depends on nothing, whereas 10 waits for 11 and 11 waits for literal
  // 12. Assignment 2 is therefore ready while assignment 1 still has an untyped value.
  d.Relations = {Child(1, 10, "value"), Child(1, 3, "target"), Child(2, 20, "value"), Child(2, 3, "target"),
                 Child(10, 11, "operand"), Child(11, 12, "operand")};
  ASSERT_FALSE(inferUniversalTypes(d));
  // Assignment 1 ends as a string although its target is boolean: an assignment takes its own type
  // from its value, and a target that already has a type is not overwritten.
  EXPECT_EQ(Types(d),
            "1=" R"({"kind":"string","type_origin":"inferred"}@"inferred")" "\n"
            "2=" R"({"kind":"boolean","type_origin":"inferred"}@"inferred")" "\n"
            "3=" R"({"kind":"boolean","type_origin":"inferred"}@"inferred")" "\n"
            "10=" R"({"kind":"string","type_origin":"inferred"}@"inferred")" "\n"
            "11=" R"({"kind":"string","type_origin":"inferred"}@"inferred")" "\n"
            "12=" R"({"kind":"string","type_origin":"inferred"}@"inferred")" "\n"
            "20=" R"({"kind":"boolean","type_origin":"inferred"}@"inferred")" "\n");
}

TEST(TypeInference, CopiesThroughDeclarationsListedBackwards) {
  // y<k> = y<k+1>, the last line y<n> = "s": each identifier reads the
  // assignment declaring the next name, which comes later in the list.
  // Each identifier appears before its declaration and between the
  // declaration and the readers of its own assignment.
  const int kChain = 1000;
  UniversalASTDocument d;
  for (int k = 0; k < kChain; ++k) {
    // Three consecutive IDs for each step: k = 0 gives 1, 2, 3 and k = 1 gives 4, 5, 6. With 1000
    // steps the closing assignment is 3001 and its literal 3002.
    const int64_t assign = 3 * k + 1, target = assign + 1, value = assign + 2;
    d.Nodes.push_back(N(assign, "assign"));
    d.Nodes.push_back(N(target, "identifier"));
    d.Nodes.push_back(N(value, "identifier"));
    d.Relations.push_back(Child(assign, target, "target"));
    d.Relations.push_back(Child(assign, value, "value"));
    // The assignment declares the name, not the target identifier, so a reader of name k receives
    // the type of the assignment.
    d.Relations.push_back(Bind("binding.declares", assign, std::to_string(k)));
    // For k = 999 this is name 1000, which only the closing assignment declares. Without that
    // declaration nothing in the chain could be typed.
    d.Relations.push_back(Bind("binding.refers", value, std::to_string(k + 1)));
  }
  const int64_t last = 3 * kChain + 1;
  d.Nodes.push_back(N(last, "assign"));
  d.Nodes.push_back(N(last + 1, "literal", {{"operation", R"({"literal_kind":"string"})"}}));
  // The closing assignment has a value and no target; it must still take the string itself for its
  // readers to find it.
  d.Relations.push_back(Child(last, last + 1, "value"));
  d.Relations.push_back(Bind("binding.declares", last, std::to_string(kChain)));
  ASSERT_FALSE(inferUniversalTypes(d));
  for (const auto& n : d.Nodes) {
    ASSERT_TRUE(n.Fields.count("type_ref")) << n.ID;
    EXPECT_EQ(*json::Write(n.Fields.at("type_ref")), R"({"kind":"string","type_origin":"inferred"})") << n.ID;
  }
}

// The error text tells where inference stopped: in building the child graph, at a node on its own
// turn, or at an annotation node, meaning one that was being given a type.
TEST(TypeInference, Failures) {
  {
    UniversalASTDocument d;
    d.Nodes = {N(1, "unary"), N(2, "x")};
    UniversalASTRelation bad = Child(1, 2, "operand");
    // The ID text still names the existing node 2, so the wrong domain alone causes the error.
    bad.To.Domain = "binding";
    d.Relations = {bad};
    EXPECT_EQ(inferUniversalTypes(d).Text(), "type inference syntax graph: syntax child target is not a node");
  }
  {
    UniversalASTDocument d;
    d.Nodes = {N(1, "literal"), N(7, "")};
    EXPECT_EQ(inferUniversalTypes(d).Text(), "type inference node 7: universal node 7 lacks semantic kind crosswalk");
    EXPECT_TRUE(d.Nodes[0].Fields.count("type_ref"));  // types written before the failure stay
  }
  {
    UniversalASTDocument d;
    d.Nodes = {N(1, "assign"), N(2, "x", {{"type_ref", kStr}}), N(3, "")};
    // Node 3 is reached as the target of assignment 1 before its own turn in the list, which is
    // why the message speaks of an annotation node here and not in the block above.
    d.Relations = {Child(1, 2, "value"), Child(1, 3, "target")};
    EXPECT_EQ(inferUniversalTypes(d).Text(),
              "type inference annotation node 3: universal node 3 lacks semantic kind crosswalk");
  }
  UniversalASTNode lone = N(9, "");
  bool changed = false;
  EXPECT_EQ(putType(lone, KindType("string"), changed).Text(),
            "type inference annotation node 9: universal node 9 lacks semantic kind crosswalk");
  // An unknown type is dropped before the kind is looked at: the node that failed just above now
  // gives no error and no change.
  EXPECT_FALSE(putType(lone, KindType("unknown"), changed));
  EXPECT_FALSE(changed);
}

std::string TableTexts(const UniversalASTDocument& d) {
  std::string out;
  // Rows print in table order with their IDs, so the numbering is checked along with the types.
  for (const auto& row : d.TypeTable) out += std::to_string(row.ID) + ":" + *json::Marshal(row.Type) + "\n";
  return out;
}

// Covers the ways a node can meet the table: nodes 5 and 10 share one type, 6 differs from them
// only in origin, 7 holds that same type as its element, 8 has no type and 9 has an unknown one.
// The derived rows are 1 for nodes 5 and 10, 2 for 6, 3 for 7 and 4 for 9.
UniversalASTDocument TypedDoc() {
  UniversalASTDocument d;
  // This row is there beforehand and no node uses it. It must keep ID 0, with new rows numbered
  // after it.
  d.TypeTable = {{0, KindType("bytes")}};
  d.Nodes = {N(5, "x", {{"type_ref", kI32}}),
             N(6, "x", {{"type_ref", R"({"kind":"integer","bits":32,"signed":true,"type_origin":"inferred"})"}}),
             N(7, "x", {{"type_ref", R"({"kind":"slice","element":)" + std::string(kI32) + "}"}}),
             N(8, "x"), N(9, "x", {{"type_ref", R"({"kind":"unknown"})"}}), N(10, "x", {{"type_ref", kI32}})};
  return d;
}

TEST(TypeTable, WithoutDenseRelations) {
  UniversalASTDocument d = TypedDoc();
  // Starts with a relations object in place, so the null check below proves that this mode removes
  // an old one.
  d.TypeRelations = std::make_shared<SemanticTypeRelations>();
  ASSERT_FALSE(deriveUniversalTypeTableMode(d, false));
  EXPECT_EQ(TableTexts(d), std::string("0:{\"kind\":\"bytes\"}\n") +
                               "1:{\"kind\":\"integer\",\"bits\":32,\"signed\":true,\"type_origin\":\"explicit\"}\n"
                               "2:{\"kind\":\"integer\",\"bits\":32,\"signed\":true,\"type_origin\":\"inferred\"}\n"
                               "3:{\"kind\":\"slice\",\"element\":" + kI32 + "}\n"
                               "4:{\"kind\":\"unknown\"}\n");
  EXPECT_EQ(d.TypeRelations, nullptr);
  // The graph keeps one row and one column for each type but holds no entries, even though row 3
  // has row 1 as its element.
  EXPECT_EQ(d.TypeGraph.Rows, 5);
  EXPECT_EQ(d.TypeGraph.Cols, 5);
  EXPECT_EQ(d.TypeGraph.NonZeros(), 0);
}

TEST(TypeTable, WithDenseRelations) {
  UniversalASTDocument d = TypedDoc();
  ASSERT_FALSE(deriveUniversalTypeTableMode(d, true));
  ASSERT_NE(d.TypeRelations, nullptr);
  const SemanticTypeRelations& r = *d.TypeRelations;
  EXPECT_EQ(d.TypeGraph.NonZeros(), 1);
  // Row is the containing type and column the component: slice 3 has element 1.
  EXPECT_EQ(d.TypeGraph.At(3, 1), 1);
  // Paths use node IDs, not list positions. Node 8 has no type and so no occurrence.
  EXPECT_EQ(r.Occurrences, (std::vector<std::string>{"/nodes/5/type", "/nodes/6/type", "/nodes/7/type",
                                                     "/nodes/9/type", "/nodes/10/type"}));
  // One count for each table row. Row 1 is used by nodes 5 and 10; its place inside the slice is
  // not counted, and the preset row 0 has no use. The sum, 5, equals the number of occurrences.
  EXPECT_EQ(r.UsageCounts, (std::vector<int64_t>{0, 2, 1, 1, 1}));
  ASSERT_EQ(r.Edges.size(), 1u);
  EXPECT_EQ(r.Edges[0].Role, "element");
  // Parents and Children have a row for each edge and a column for each type: edge 0 leads from
  // type 3 to type 1.
  EXPECT_EQ(r.Parents.At(0, 3), 1);
  EXPECT_EQ(r.Children.At(0, 1), 1);
  EXPECT_EQ(r.Uses.Rows, 5);
  // Rows of Uses are occurrences: number 4 is node 10, which has type 1.
  EXPECT_EQ(r.Uses.At(4, 1), 1);
  ASSERT_NE(r.Equivalence, nullptr);
  // The two integers differ only in origin: two entries, one class.
  EXPECT_EQ(r.Equivalence->Equivalent.At(1, 2), 1);
  EXPECT_EQ(r.Equivalence->Unknown, (std::vector<int64_t>{0, 0, 0, 0, 1}));
  ASSERT_NE(r.Nominal, nullptr);

  UniversalASTDocument broken = TypedDoc();
  // The added node has no type either; the missing kind alone makes the derivation fail.
  broken.Nodes.push_back(N(11, ""));
  EXPECT_EQ(deriveUniversalTypeTableMode(broken, true).Text(), "universal node 11 lacks semantic kind crosswalk");
}

// Wraps a string in 1100 pointers, so a walk that called itself for each level would go 1100 calls
// deep.
TEST(TypeTable, DeepComponentTypesWithoutRecursion) {
  // A type nested deeper than any document could hold it, built in memory.
  SemanticType deep = KindType("string");
  for (int i = 0; i < 1100; ++i) {
    SemanticType wrap = KindType("pointer");
    // The type built so far moves into the new wrapper, which then becomes the outermost type.
    // Each round adds one level without copying the ones inside.
    wrap.Element = std::make_shared<SemanticType>(std::move(deep));
    deep = std::move(wrap);
  }
  UniversalASTDocument d;
  d.TypeTable = {{0, deep}};
  ASSERT_FALSE(deriveUniversalTypeTableMode(d, false));
  // No two levels are equal, so nothing is shared: 1100 pointers and the string make 1101 rows.
  EXPECT_EQ(d.TypeTable.size(), 1101u);
  // The table goes first, while deep still holds the chain, so that the loop below can take the
  // levels apart one by one.
  d.TypeTable.clear();
  while (deep.Element) {
    // Letting the chain go out of scope whole would run one nested destructor for each level. Here
    // next keeps the inner type alive while its contents move into deep, and what next then
    // releases no longer has an element.
    auto next = std::move(deep.Element);
    deep = std::move(*next);
  }
}

}  // namespace
}  // namespace qm
