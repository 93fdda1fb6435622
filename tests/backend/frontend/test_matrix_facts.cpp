// Structured matrix facts from hand-made semantic events: nodes, body
// scopes, the syntax tree, placeholders, names, literal types and the header.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "backend/frontend/matrix_facts.h"
#include "support/json.h"

namespace qm {
namespace {
namespace matrix_facts_test {

using matrixir::CanonicalRoleFact;
using matrixir::CanonicalSemanticEvent;

CanonicalSemanticEvent Ev(int64_t id, std::string kind, std::map<std::string, std::string> fields = {},
                          std::vector<CanonicalRoleFact> roles = {}, int64_t parent = -1, std::string action = "") {
  CanonicalSemanticEvent e;
  e.ID = id;
  // The action falls back to the kind, so it must be set before kind is moved from on the next
  // line.
  e.Action = action.empty() ? kind : action;
  e.StructureKind = std::move(kind);
  e.Fields = std::move(fields);
  e.ParentID = parent;
  // Offsets are made from the ID, so event 2 sits at offset 20, the value that NodesOfEvents
  // expects in its source fact.
  e.SourceOffset = id * 10;
  for (CanonicalRoleFact& r : roles) r.OwnerNodeID = id;
  e.Roles = std::move(roles);
  return e;
}

CanonicalRoleFact R(std::string role, int64_t child, int64_t ordinal = 0) {
  CanonicalRoleFact r;
  r.Role = std::move(role);
  r.ChildNodeID = child;
  r.Ordinal = ordinal;
  return r;
}

struct Built {
  Error err;
  FrontendSemanticFacts facts;
};

// The events are taken by value because the call may write names into them, as
// LoopAndAssignmentNames shows. The facts are returned even when there is an error, so callers
// check err first.
Built Make(std::vector<CanonicalSemanticEvent> events, const std::string& language = "python") {
  FrontendFactsBuilder builder;
  Error err = materializeStructuredMatrixFacts(language, events, builder);
  return {err, builder.Facts};
}

// "from>to role/ordinal" for every relation; "-" for an ordinal left out.
std::vector<std::string> Tree(const FrontendSemanticFacts& f) {
  std::vector<std::string> out;
  for (const FrontendRelationFact& r : f.Relations) {
    // The ordinal is read from the Attributes and the role from the fact's own member. A relation
    // without an ordinal, such as the one from a function to its body scope, prints as "1>3
    // body/-".
    auto ordinal = r.Attributes.find("ordinal");
    out.push_back(std::to_string(r.From) + ">" + r.To.ID + " " + r.Role + "/" +
                  (ordinal == r.Attributes.end() ? "-" : *json::Write(ordinal->second)));
  }
  return out;
}

// The result points into f, so it is good only as long as f is alive and its nodes are not
// changed; an unknown ID gives nullptr.
const UniversalASTNode* NodeOf(const FrontendSemanticFacts& f, int64_t id) {
  for (const UniversalASTNode& n : f.Nodes) {
    if (n.ID == id) return &n;
  }
  return nullptr;
}

// Values come back as JSON text, so a string keeps its quotes. A missing field gives "-" and a
// missing node gives "no node", so a failed check tells the two apart.
std::string Field(const FrontendSemanticFacts& f, int64_t id, const std::string& name) {
  const UniversalASTNode* n = NodeOf(f, id);
  if (n == nullptr) return "no node";
  auto it = n->Fields.find(name);
  return it == n->Fields.end() ? "-" : *json::Write(it->second);
}

TEST(MatrixFacts, EmptyEventsGiveTheRootAndTheHeader) {
  Built b = Make({});
  ASSERT_FALSE(b.err) << b.err.Text();
  // Even with no events there is one node, the root scope with ID 0, so the nodes made from events
  // start at 1.
  ASSERT_EQ(b.facts.Nodes.size(), 1u);
  EXPECT_EQ(b.facts.Nodes[0].StructuralKind, "Scope");
  EXPECT_EQ(Field(b.facts, 0, "kind"), "\"block\"");
  EXPECT_TRUE(b.facts.Relations.empty());
  EXPECT_EQ(b.facts.Projection, "frontend_facts.v1");
  EXPECT_EQ(b.facts.Evaluation, "eager_left_to_right");
  EXPECT_EQ(b.facts.ValueModel, "tagged_dynamic_binary64");
  // The expected base is 1 here even though the language passed in is python.
  EXPECT_EQ(b.facts.IndexBase, 1);
  EXPECT_FALSE(b.facts.BasisSHA256.empty());
  EXPECT_EQ(b.facts.Types.Numeric, "binary64");
  EXPECT_EQ(b.facts.Types.Collection, "dynamic_vector");
  EXPECT_EQ(b.facts.Origin.SourceLanguage, "python");
  EXPECT_EQ(b.facts.Origin.EntryPoint, "main");
  EXPECT_EQ(b.facts.Metadata, (std::map<std::string, std::string>{{"frontend", "matrix-structured-facts-v1"}}));
}

TEST(MatrixFacts, TreeShapes) {
  struct Case {
    const char* name;
    std::vector<CanonicalSemanticEvent> events;
    std::vector<std::string> tree;
  };
  // Event n becomes node n + 1, and scopes are numbered after the last event. In the bare else
  // case events 0 to 3 are nodes 1 to 4, so the then scope is 5, while the else node 3 holds node
  // 4 directly. A root statement takes its event ID as ordinal, as in "0>2 statement/1", but the
  // orphan, event 2, takes its node ID 3. In the function's body scope the first statement has
  // ordinal 0.
  const std::vector<Case> cases = {
      {"placeholder events are root statements ordered by event id",
       {Ev(0, "module", {}, {}, -1, "skip"), Ev(1, "x", {}, {}, -1, "module")},
       {"0>1 statement/0", "0>2 statement/1"}},
      {"a function's statements go into a body scope",
       {Ev(0, "function", {}, {}, -1, "def"), Ev(1, "return", {}, {}, 0, "return")},
       {"0>1 statement/0", "1>3 body/-", "3>2 statement/0"}},
      {"a bare else attaches to its if and holds its statements",
       {Ev(0, "identifier", {{"name", "c"}}), Ev(1, "if", {}, {R("test", 0)}), Ev(2, "if", {{"branch", " ELSE "}}, {}, 1),
        Ev(3, "identifier", {{"name", "y"}}, {}, 2)},
       {"2>1 condition/0", "0>2 statement/1", "2>3 else/0", "2>5 then/-", "3>4 statement/0"}},
      {"an else-if under a parent that is no if is an orphan with its node id",
       {Ev(0, "identifier", {{"name", "c"}}), Ev(1, "for"),
        Ev(2, "if", {{"branch", "else-if"}}, {R("test", 0)}, 1)},
       {"0>2 statement/1", "3>1 condition/0", "2>4 body/-", "3>5 then/-", "0>3 statement/3"}},
      {"binary operands by position; non-syntax roles make no relation",
       {Ev(0, "identifier", {{"name", "a"}}), Ev(1, "literal", {{"value", "1"}, {"literal_kind", "number"}}),
        Ev(2, "binary", {{"operator", "+"}}, {R("operand", 0, 0), R("operand", 1, 1), R("comment", 0, 2)})},
       {"3>1 left/0", "3>2 right/1", "0>3 statement/2"}},
  };
  for (const Case& c : cases) {
    Built b = Make(c.events);
    ASSERT_FALSE(b.err) << c.name << ": " << b.err.Text();
    EXPECT_EQ(Tree(b.facts), c.tree) << c.name;
  }
}

TEST(MatrixFacts, NodesOfEvents) {
  Built b = Make({
      Ev(0, "module", {}, {}, -1, "skip"),
      Ev(1, "assign", {}, {R("value", 0)}),
      Ev(2, "frobnicate"),
      Ev(3, ""),
      Ev(4, "literal", {{"literal_kind", "Number"}, {"value", "2"}}),
      Ev(5, "binary", {{"operator", "%%"}}, {R("left", 4), R("right", 4)}),
      Ev(6, "function", {{"name", "f"}}),
  });
  ASSERT_FALSE(b.err) << b.err.Text();
  EXPECT_EQ(NodeOf(b.facts, 1)->StructuralKind, "ModuleDecl");
  EXPECT_EQ(Field(b.facts, 1, "kind"), "\"module\"");
  EXPECT_EQ(NodeOf(b.facts, 2)->StructuralKind, "OperationExpr");
  EXPECT_EQ(Field(b.facts, 2, "kind"), "\"expression\"");
  // An event that cannot be expressed keeps its node and says why in the operator: the assignment
  // lacks a target, frobnicate has no mapping, and an empty kind is reported as unknown. None of
  // the three fails the build.
  EXPECT_NE(Field(b.facts, 2, "operation").find("\"operator\":\"unsupported.assign.target\""), std::string::npos);
  EXPECT_NE(Field(b.facts, 3, "operation").find("\"operator\":\"unsupported.frobnicate.mapping\""), std::string::npos);
  EXPECT_NE(Field(b.facts, 4, "operation").find("\"operator\":\"unsupported.unknown.mapping\""), std::string::npos);
  // A numeric literal: its operation record and a float type fact.
  EXPECT_NE(Field(b.facts, 5, "operation").find("\"literal_kind\":\"Number\""), std::string::npos);
  // Only the literal gets a type fact; the binary node that uses it has none.
  ASSERT_EQ(b.facts.TypesFact.size(), 1u);
  EXPECT_EQ(b.facts.TypesFact[0].NodeID, 5);
  EXPECT_EQ(b.facts.TypesFact[0].Type.Kind, "float");
  EXPECT_EQ(b.facts.TypesFact[0].Type.Bits, 64);
  EXPECT_TRUE(b.facts.TypesFact[0].Type.IEEE754);
  EXPECT_EQ(b.facts.TypesFact[0].Type.TypeOrigin, "inferred");
  // "%%" without an operation id is the floored remainder.
  const std::string op = Field(b.facts, 6, "operation");
  EXPECT_NE(op.find("\"semantic_id\":\"numeric.mod.floor\""), std::string::npos) << op;
  EXPECT_NE(op.find("\"operation\":\"remainder\""), std::string::npos) << op;
  // A function's name alone writes no operation record.
  EXPECT_EQ(Field(b.facts, 7, "operation"), "-");
  // Every event with an offset has its source fact.
  EXPECT_EQ(b.facts.Sources.size(), 7u);
  // Sources follow the events, so index 2 is event 2. The root has no source fact, which makes 7
  // facts for 8 nodes.
  EXPECT_EQ(b.facts.Sources[2].Span.StartOffset, 20);
  EXPECT_EQ(b.facts.Sources[2].Span.File, "python");
}

// A class that only wraps the program (Java's and C#'s class around main)
// writes nothing, as the entry function's header does: a placeholder, not
// an expression no target can write.
TEST(MatrixFacts, ClassWrapperIsAPlaceholder) {
  Built b = Make({
      Ev(0, "unknown", {}, {}, -1, "object"),
      Ev(1, "unknown", {}, {}, -1, "skip"),
      Ev(2, "literal", {{"literal_kind", "number"}, {"value", "2"}}),
  }, "java");
  ASSERT_FALSE(b.err) << b.err.Text();
  EXPECT_EQ(NodeOf(b.facts, 1)->StructuralKind, "ModuleDecl");
  EXPECT_EQ(NodeOf(b.facts, 2)->StructuralKind, "ModuleDecl");
  // A node without an operation record reads as "-", which passes as well; only an unsupported
  // operator fails here.
  EXPECT_EQ(Field(b.facts, 1, "operation").find("unsupported."), std::string::npos);
}

// A loop with two names: Nim's `for i, v in xs` binds the position and the
// element.
TEST(MatrixFacts, LoopAndAssignmentNames) {
  // The events stay in a variable and are passed straight to the function, not through Make,
  // because the test reads the names written back into them at the end.
  std::vector<CanonicalSemanticEvent> events = {
      Ev(0, "identifier", {{"name", "i"}}),
      Ev(1, "identifier", {{"name", "v"}}),
      Ev(2, "binding", {}, {R("binding", 0, 0), R("binding", 1, 1)}),
      Ev(3, "identifier", {{"name", "xs"}}),
      Ev(4, "for", {}, {R("iterable", 3), R("binding", 2)}),
      Ev(5, "identifier", {{"name", "total"}}),
      Ev(6, "assign", {}, {R("target", 5), R("value", 3)}),
  };
  FrontendFactsBuilder builder;
  ASSERT_FALSE(materializeStructuredMatrixFacts("nim", events, builder));
  const FrontendSemanticFacts& f = builder.Facts;
  // Node 5 is event 4, the loop. Its binding role leads to event 2, whose roles give i at ordinal
  // 0 and v at ordinal 1; the second becomes the loop's name and the first its index attribute.
  EXPECT_EQ(Field(f, 5, "name"), "\"v\"");
  const UniversalASTNode* loop = NodeOf(f, 5);
  ASSERT_TRUE(loop->Attributes.count("iteration.index_binding"));
  EXPECT_EQ(*json::Write(loop->Attributes.at("iteration.index_binding")), "\"i\"");
  EXPECT_EQ(Field(f, 7, "name"), "\"total\"");
  // Events without a construct family keep the names written here.
  EXPECT_EQ(events[4].Fields.at("name"), "v");
  EXPECT_EQ(events[6].Fields.at("name"), "total");
}

// Elsewhere two loop names take each element apart (Python's
// `for a, b in pairs`): read as position and element, the first name was
// lost or became the position, so the source is refused. One name stays a
// plain loop.
TEST(MatrixFacts, LoopNamesByLanguage) {
  struct Case {
    const char* language;
    // With 2 the loop's binding role points at event 2, which groups both names; with 1 it points
    // straight at event 1, so the loop has the single name b.
    int names;
    const char* error;  // "" for none
    const char* index;  // "iteration.index_binding" ("" for none)
  };
  const char* refused = "unsupported loop binding at node 5: 2 names unpack each element of the sequence";
  // Go and Nim accept the pair and give a, the first name, as the index. The expected text holds
  // quotes because it is compared with JSON. The refusal names node 5, which is the loop, event 4.
  const Case cases[] = {
      {"python", 2, refused, ""}, {"julia", 2, refused, ""}, {"rust", 2, refused, ""},
      {"go", 2, "", "\"a\""},     {"nim", 2, "", "\"a\""},  {"python", 1, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<CanonicalSemanticEvent> events = {
        Ev(0, "identifier", {{"name", "a"}}),
        Ev(1, "identifier", {{"name", "b"}}),
        Ev(2, "binding", {}, {R("binding", 0, 0), R("binding", 1, 1)}),
        Ev(3, "identifier", {{"name", "pairs"}}),
        Ev(4, "for", {}, {R("iterable", 3), R("binding", c.names == 2 ? 2 : 1)}),
    };
    Built b = Make(events, c.language);
    // This reads the first character, which is the terminating zero for an empty string, so the
    // branch runs for the refused cases only; their facts are not looked at.
    if (*c.error) {
      ASSERT_TRUE(b.err) << c.language;
      EXPECT_EQ(b.err.Text(), c.error) << c.language;
      continue;
    }
    ASSERT_FALSE(b.err) << c.language << ": " << b.err.Text();
    const UniversalASTNode* loop = NodeOf(b.facts, 5);
    ASSERT_NE(loop, nullptr) << c.language;
    EXPECT_EQ(Field(b.facts, 5, "operation").find("unsupported."), std::string::npos) << c.language;
    auto index = loop->Attributes.find("iteration.index_binding");
    EXPECT_EQ(index == loop->Attributes.end() ? "" : *json::Write(index->second), c.index) << c.language;
  }
}

TEST(MatrixFacts, Failures) {
  struct Case {
    const char* name;
    std::vector<CanonicalSemanticEvent> events;
    std::string language;
    std::string want;
  };
  CanonicalSemanticEvent unknownFamily = Ev(1, "call");
  unknownFamily.FactFamily = "NO_SUCH_FAMILY";
  // ITERATION passes the family check, but the kind zzz has no mapping. An unmapped kind without a
  // family gets an unsupported node, as frobnicate does above; with a family set, this one fails
  // the build, and the error names the language and the family.
  CanonicalSemanticEvent unmapped = Ev(0, "zzz");
  unmapped.FactFamily = "ITERATION";
  const std::vector<Case> cases = {
      {"a family no producer class has, reported before any node", {Ev(0, "zzz"), unknownFamily}, "python",
       "MISSING_PRODUCER_CLASS: NO_SUCH_FAMILY"},
      {"a family event without a mapping", {unmapped}, "go", "MISSING_STRUCTURED_FACT_DATA: go/ITERATION"},
  };
  for (const Case& c : cases) {
    Built b = Make(c.events, c.language);
    ASSERT_TRUE(b.err) << c.name;
    EXPECT_EQ(b.err.Text(), c.want) << c.name;
  }
}

// Producer kinds are turned into the construct names that events use: LoopStmt becomes while and
// ForEachStmt becomes for, so the two loops stay apart. The kind "identifier" is already such a
// name and comes back unchanged.
TEST(MatrixFacts, ProducerStructureKindsNameConstructs) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"IfStmt", "if"},         {"LoopStmt", "while"},  {"BinaryExpr", "binary"}, {"FunctionExpr", "function"},
      {"ForEachStmt", "for"},   {"AssignStmt", "assign"}, {"CallExpr", "call"},   {"OperationExpr", "expression"},
      {"identifier", "identifier"},
  };
  for (const auto& [kind, want] : cases) EXPECT_EQ(producerStructureConstruct(kind), want) << kind;
}

}  // namespace matrix_facts_test
}  // namespace
}  // namespace qm
