// The parse-node producer's events of a small C-like tree made ready for
// the facts: token text, anonymous tokens dropped, one role per child, field
// values resolved, dense ids; then through the facts pipeline to a UAST.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/frontend/canonical_pipeline.h"
#include "backend/frontend/matrix_facts.h"
#include "backend/frontend/producer_events.h"
#include "backend/uast/node_decode.h"
#include "matrixir/parse_producer.h"

namespace qm {
namespace {

using matrixir::CanonicalSemanticEvent;
using matrixir::ParseNode;
using matrixir::ParseNodePtr;

// Symbols of the little grammar: named tokens, anonymous punctuation and
// the inner nodes.
enum Symbol : int64_t {
  kIdentifier = 1,
  kNumber = 2,
  kString = 3,
  kComment = 4,
  kAssignOp = 10,  // "="
  kPlus = 11,      // "+"
  kSemicolon = 12,
  kLParen = 13,
  kRParen = 14,
  kComma = 15,
  kUnit = 20,
  kAssignment = 21,
  kBinary = 22,
  kCall = 23,
  kArguments = 24,
  kStatement = 25,
  kOperator = 26,
};

// Productions with fields.
enum Production : int64_t {
  kPUnit = 1,
  kPAssign = 2,
  kPBinary = 3,
  kPCall = 4,
  kPArgs = 5,
  kPStatement = 6,
  kPOperator = 7,  // binary_operator: one child, no fields
};

matrixir::RealTables Tables() {
  matrixir::RealTables t;
  auto symbol = [&](int64_t id, std::string name, bool named) {
    matrixir::SymbolMetadata s;
    s.Language = "c";
    s.ID = id;
    s.Name = std::move(name);
    s.Visible = true;
    s.Named = named;
    t.Symbols[id] = s;
  };
  symbol(kIdentifier, "identifier", true);
  symbol(kNumber, "number_literal", true);
  symbol(kString, "string_literal", true);
  symbol(kComment, "comment", true);
  symbol(kAssignOp, "=", false);
  symbol(kPlus, "+", false);
  symbol(kSemicolon, ";", false);
  symbol(kLParen, "(", false);
  symbol(kRParen, ")", false);
  symbol(kComma, ",", false);
  symbol(kUnit, "translation_unit", true);
  symbol(kAssignment, "assignment_expression", true);
  symbol(kBinary, "binary_expression", true);
  symbol(kCall, "call_expression", true);
  symbol(kArguments, "argument_list", true);
  symbol(kStatement, "expression_statement", true);
  symbol(kOperator, "binary_operator", true);
  auto field = [&](int64_t production, int64_t id, std::string name, int64_t child) {
    t.FieldMapByProduction[production].push_back({"c", production, child, id, std::move(name), false});
  };
  field(kPAssign, 1, "name", 0);
  field(kPAssign, 2, "value", 2);
  field(kPBinary, 3, "left", 0);
  field(kPBinary, 4, "operator", 1);
  field(kPBinary, 5, "right", 2);
  field(kPCall, 6, "function", 0);
  field(kPCall, 7, "arguments", 1);
  return t;
}

// A token over [start, end) of the source.
ParseNodePtr Token(int64_t symbol, int64_t start, int64_t end, bool extra = false) {
  auto n = std::make_shared<ParseNode>();
  n->SymbolID = symbol;
  n->Start = start;
  n->End = end;
  n->Extra = extra;
  return n;
}

// An inner node over its children; `fields` maps a field id to child indexes.
ParseNodePtr Inner(int64_t symbol, int64_t production, std::vector<ParseNodePtr> children,
                   std::map<int64_t, std::vector<int64_t>> fields = {}) {
  auto n = std::make_shared<ParseNode>();
  n->SymbolID = symbol;
  n->ProductionID = production;
  n->Start = children.front()->Start;
  n->End = children.back()->End;
  n->Children = std::move(children);
  n->FieldChildren = std::move(fields);
  return n;
}

// x = a + 12; /* c */ f(x, "s");
// 0123456789012345678901234567890
const std::string kSource = "x = a + 12; /* c */ f(x, \"s\");";

// The tree of kSource; `op` is the sum's operator child (by default the
// "+" token itself).
ParseNodePtr Tree(ParseNodePtr op = nullptr) {
  if (op == nullptr) op = Token(kPlus, 6, 7);
  ParseNodePtr sum =
      Inner(kBinary, kPBinary, {Token(kIdentifier, 4, 5), op, Token(kNumber, 8, 10)}, {{3, {0}}, {4, {1}}, {5, {2}}});
  ParseNodePtr assign =
      Inner(kAssignment, kPAssign, {Token(kIdentifier, 0, 1), Token(kAssignOp, 2, 3), sum}, {{1, {0}}, {2, {2}}});
  ParseNodePtr first = Inner(kStatement, kPStatement, {assign, Token(kSemicolon, 10, 11)});
  ParseNodePtr args = Inner(kArguments, kPArgs,
                            {Token(kLParen, 21, 22), Token(kIdentifier, 22, 23), Token(kComma, 23, 24),
                             Token(kString, 25, 28), Token(kRParen, 28, 29)});
  ParseNodePtr call = Inner(kCall, kPCall, {Token(kIdentifier, 20, 21), args}, {{6, {0}}, {7, {1}}});
  ParseNodePtr second = Inner(kStatement, kPStatement, {call, Token(kSemicolon, 29, 30)});
  return Inner(kUnit, kPUnit, {first, Token(kComment, 12, 19, true), second});
}

std::vector<CanonicalSemanticEvent> Events(const ParseNode* root) {
  matrixir::RealTables tables = Tables();
  std::vector<CanonicalSemanticEvent> events = matrixir::GenericProducerEngine{}.ProduceParseNode("c", tables, root);
  for (CanonicalSemanticEvent& e : events) e.StructureKind = std::string(producerStructureConstruct(e.StructureKind));
  return events;
}

// One line per event: id, parent, kind, the fields that matter, roles.
std::string Describe(const std::vector<CanonicalSemanticEvent>& events) {
  std::string out;
  for (const CanonicalSemanticEvent& e : events) {
    out += std::to_string(e.ID) + "<" + std::to_string(e.ParentID) + " " + e.StructureKind;
    for (const char* key : {"name", "value", "literal_kind", "operator", "left", "right", "function", "arguments"}) {
      auto it = e.Fields.find(key);
      if (it != e.Fields.end()) out += std::string(" ") + key + "=" + it->second;
    }
    for (const auto& r : e.Roles)
      out += " " + r.Role + "@" + std::to_string(r.Ordinal) + ":" + std::to_string(r.ChildNodeID);
    out += "\n";
  }
  return out;
}

TEST(ProducerEvents, TokensFieldsAndRolesOfACLikeTree) {
  ParseNodePtr root = Tree();
  std::vector<CanonicalSemanticEvent> raw = Events(root.get());
  // What the producer alone gives: positions in the fields, a "child" role
  // beside every field role, punctuation and the comment as events.
  ASSERT_EQ(raw.size(), 21u);
  EXPECT_EQ(raw[5].Fields.at("operator"), "1");

  std::vector<CanonicalSemanticEvent> events = raw;
  refineProducerEvents(kSource, root.get(), events);
  // The field-less wrappers (the unit, the expression statements, the
  // argument list) are gone: the statements stand at the top, the call
  // holds its arguments in order.
  EXPECT_EQ(Describe(events),
            "0<-1 assign name=x name@0:1 value@2:2\n"
            "1<0 identifier name=x\n"
            "2<0 binary operator=+ left=a right=12 left@0:3 right@2:4\n"
            "3<2 identifier name=a\n"
            "4<2 literal value=12 literal_kind=number\n"
            "5<-1 call function=f function@0:6 arguments@1:7 arguments@2:8\n"
            "6<5 identifier name=f\n"
            "7<5 identifier name=x\n"
            "8<5 literal value=\"s\" literal_kind=string\n");
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].ID, static_cast<int64_t>(i));
    for (int64_t child : events[i].ChildIDs) EXPECT_EQ(events[static_cast<std::size_t>(child)].ParentID, events[i].ID);
  }

  // Events that do not belong to the tree are left alone.
  std::vector<CanonicalSemanticEvent> other(raw.begin(), raw.begin() + 3);
  const std::vector<CanonicalSemanticEvent> before = other;
  refineProducerEvents(kSource, root.get(), other);
  EXPECT_EQ(other, before);
}

// A grammar may give an operator through rules of its own
// (`binary_operator: "+" | "-" ...`): the operator field then points at an
// inner node, whose tokens are the operator as a token child's would be.
// An inner node holding a named token is no operator text: it stays a
// child under the field's role.
TEST(ProducerEvents, OperatorsThroughRulesOfTheirOwn) {
  const std::string kSum = "2<0 binary operator=+ left=a right=12 left@0:3 right@2:4\n";
  const std::string kRest =
      "5<-1 call function=f function@0:6 arguments@1:7 arguments@2:8\n"
      "6<5 identifier name=f\n"
      "7<5 identifier name=x\n"
      "8<5 literal value=\"s\" literal_kind=string\n";
  struct Case {
    const char* name;
    ParseNodePtr op;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the token itself", Token(kPlus, 6, 7),
       "0<-1 assign name=x name@0:1 value@2:2\n1<0 identifier name=x\n" + kSum +
           "3<2 identifier name=a\n4<2 literal value=12 literal_kind=number\n" + kRest},
      {"one operator rule", Inner(kOperator, kPOperator, {Token(kPlus, 6, 7)}),
       "0<-1 assign name=x name@0:1 value@2:2\n1<0 identifier name=x\n" + kSum +
           "3<2 identifier name=a\n4<2 literal value=12 literal_kind=number\n" + kRest},
      {"a rule over a rule", Inner(kOperator, kPOperator, {Inner(kOperator, kPOperator, {Token(kPlus, 6, 7)})}),
       "0<-1 assign name=x name@0:1 value@2:2\n1<0 identifier name=x\n" + kSum +
           "3<2 identifier name=a\n4<2 literal value=12 literal_kind=number\n" + kRest},
      {"a rule over a named token", Inner(kOperator, kPOperator, {Token(kIdentifier, 6, 7)}),
       "0<-1 assign name=x name@0:1 value@2:2\n1<0 identifier name=x\n"
       "2<0 binary left=a right=12 left@0:3 operator@1:4 right@2:5\n"
       "3<2 identifier name=a\n4<2 identifier name=+\n5<2 literal value=12 literal_kind=number\n"
       "6<-1 call function=f function@0:7 arguments@1:8 arguments@2:9\n"
       "7<6 identifier name=f\n"
       "8<6 identifier name=x\n"
       "9<6 literal value=\"s\" literal_kind=string\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ParseNodePtr root = Tree(c.op);
    std::vector<CanonicalSemanticEvent> events = Events(root.get());
    refineProducerEvents(kSource, root.get(), events);
    EXPECT_EQ(Describe(events), c.expected);
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].ID, static_cast<int64_t>(i));
      for (int64_t child : events[i].ChildIDs) {
        EXPECT_EQ(events[static_cast<std::size_t>(child)].ParentID, events[i].ID);
      }
    }
  }
}

TEST(ProducerEvents, RefinedEventsBecomeAUniversalAST) {
  ParseNodePtr root = Tree();
  std::vector<CanonicalSemanticEvent> events = Events(root.get());
  refineProducerEvents(kSource, root.get(), events);
  FrontendFactsBuilder builder;
  ASSERT_FALSE(materializeStructuredMatrixFacts("c", events, builder));
  auto built = BuildCanonicalUniversalASTFromFrontendFacts(builder.Facts);
  ASSERT_TRUE(built.ok()) << built.error().Text();
  std::map<std::string, int> kinds;
  std::string assign, op, literal;
  for (const UniversalASTNode& n : built->Nodes) {
    universalDecodedCommon common;
    ASSERT_FALSE(decodeUniversalCommon(n, common)) << n.ID;
    EXPECT_EQ(common.Operation.Operator.rfind("unsupported.", 0), std::string::npos) << n.ID;
    ++kinds[n.StructuralKind];
    if (n.StructuralKind == "AssignStmt") assign = common.Name;
    if (n.StructuralKind == "OperationExpr" && !common.Operation.Operator.empty()) op = common.Operation.Operator;
    if (n.StructuralKind == "LiteralExpr" && common.Operation.LiteralKind == "number") literal = common.Operation.Text;
  }
  EXPECT_EQ(assign, "x");
  EXPECT_EQ(op, "+");
  EXPECT_EQ(literal, "12");
  EXPECT_EQ(kinds["CallExpr"], 1);
  EXPECT_EQ(kinds["SymbolRef"], 4);  // x, a, f, x
  EXPECT_EQ(kinds["LiteralExpr"], 2);
}

}  // namespace
}  // namespace qm
