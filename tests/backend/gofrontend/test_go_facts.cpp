// The facts of a lowered Go tree: what the walk counts (and what it does
// not enter), its total, and the spans the raw universal AST keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/gofrontend/go_facts.h"
#include "backend/semantic/tree_document.h"

namespace qm {
namespace {

std::shared_ptr<SemanticSourceSpan> Span(int64_t offset) {
  auto s = std::make_shared<SemanticSourceSpan>();
  s->File = "f.go";
  s->StartOffset = offset;
  s->EndOffset = offset + 5;
  s->StartLine = offset / 10 + 1;
  s->StartColumn = 1;
  s->EndLine = offset / 10 + 1;
  s->EndColumn = 6;
  return s;
}

// The default of -1 leaves Source unset. Offset 0 is a real position, so the check is for at >= 0
// rather than for a nonzero value.
std::shared_ptr<SemanticExpression> Ident(const std::string& name, int64_t at = -1) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "identifier";
  e->Name = name;
  if (at >= 0) e->Source = Span(at);
  return e;
}

SemanticStatement Block() {
  SemanticStatement b;
  b.Kind = "block";
  return b;
}

// The order of the fields matters: the expected values and CountsOf both fill this struct by
// position. The total comes last and, in each case below, equals the sum of the eight counters
// before it.
struct Counts {
  int64_t structure, fields, sources, types, symbols, calls, control, data, total;
  friend bool operator==(const Counts&, const Counts&) = default;
};

Counts CountsOf(const NativeGoSemanticFacts& f) {
  return {f.Structure, f.Fields, f.Sources, f.Types, f.Symbols, f.Calls, f.Control, f.Data, f.Evidence};
}

// gtest finds this by argument-dependent lookup and prints both sides of a failed comparison as
// counters and total, not as raw bytes.
std::ostream& operator<<(std::ostream& os, const Counts& c) {
  return os << c.structure << "/" << c.fields << "/" << c.sources << "/" << c.types << "/" << c.symbols << "/"
            << c.calls << "/" << c.control << "/" << c.data << " = " << c.total;
}

// Builds small trees by hand and compares all counters at once, so a node counted under the wrong
// heading fails even when the total still fits.
TEST(GoFacts, WhatTheWalkCounts) {
  struct Case {
    const char* name;
    SemanticStatement root;
    Counts want;
  };
  std::vector<Case> cases;
  {
    // f <- function(x) { return(y) }
    SemanticStatement root = Block();
    // Statements enter their parent by copy through push_back, so each one is filled in completely
    // before it is added.
    SemanticStatement assign;
    assign.Kind = "assign";
    assign.Name = "f";
    assign.AssignOp = "<-";
    assign.Expression = std::make_shared<SemanticExpression>();
    assign.Expression->Kind = "function";
    assign.Expression->Function = std::make_shared<SemanticFunction>();
    assign.Expression->Function->Parameters.push_back(SemanticParameter{"", 0, "x", {}, "value", nullptr});
    auto body = std::make_shared<SemanticStatement>(Block());
    SemanticStatement ret;
    ret.Kind = "return";
    // The body returns y, not the parameter x, so the reference to y checked at the end can only
    // come from the return.
    ret.Expression = Ident("y");
    body->Statements.push_back(ret);
    assign.Expression->Function->Body = body;
    root.Statements.push_back(assign);
    // Structure 4 is the root block, the assign, the body block and the return; Fields 2 is the
    // function expression and y. Symbols is 3 although SymbolFacts holds two entries, so that
    // counter is not the size of the list.
    cases.push_back({"function value", root, {4, 2, 0, 0, 3, 0, 0, 0, 9}});
  }
  {
    // An if: its condition and branches are not entered.
    SemanticStatement root = Block();
    SemanticStatement branch;
    branch.Kind = "if";
    // This condition carries a span, yet the case expects zero sources and zero symbols, which
    // shows that the walk stops at the if itself.
    branch.Condition = Ident("c", 10);
    branch.Then = std::make_shared<SemanticStatement>(Block());
    root.Statements.push_back(branch);
    SemanticStatement loop;
    loop.Kind = "while";
    loop.Condition = Ident("c");
    loop.Body = std::make_shared<SemanticStatement>(Block());
    root.Statements.push_back(loop);
    // Structure 3 is the root, the if and the while; the two inner blocks would make it 5 if they
    // were entered. The two control statements are counted a second time under Control, giving 3 +
    // 2 = 5.
    cases.push_back({"control", root, {3, 0, 0, 0, 0, 0, 2, 0, 5}});
  }
  {
    // A call of a binary expression and a unary one (left operand only).
    SemanticStatement root = Block();
    SemanticStatement expr;
    expr.Kind = "expression";
    expr.Expression = std::make_shared<SemanticExpression>();
    expr.Expression->Kind = "call";
    expr.Expression->Value = Ident("print");
    auto binary = std::make_shared<SemanticExpression>();
    binary->Kind = "binary";
    binary->Left = Ident("a");
    binary->Right = Ident("b");
    // The only type name set in this tree, and the source of the single count under Types.
    binary->Type.Name = "int";
    auto unary = std::make_shared<SemanticExpression>();
    unary->Kind = "unary";
    unary->Left = Ident("a");
    expr.Expression->Arguments = {SemanticArgument{"", false, binary}, SemanticArgument{"", false, unary}};
    root.Statements.push_back(expr);
    // Fields 7 is the call, print, the binary with a and b, and the unary with its a. Symbols 4
    // counts a twice, once for each use, so names are not merged.
    cases.push_back({"operands", root, {2, 7, 0, 1, 4, 1, 0, 3, 18}});
  }
  {
    SemanticStatement root = Block();
    root.Source = Span(0);
    // The span adds one source and one to the total, but no node. The next case is the same block
    // without it.
    cases.push_back({"empty block with a span", root, {1, 0, 1, 0, 0, 0, 0, 0, 2}});
    cases.push_back({"empty block", Block(), {1, 0, 0, 0, 0, 0, 0, 0, 1}});
  }
  for (const Case& c : cases) {
    NativeGoSemanticFacts facts = extractNativeGoSemanticFacts(c.root);
    EXPECT_EQ(CountsOf(facts), c.want) << c.name;
    // Only Structure and Fields stand for nodes; the other counters describe nodes already
    // present. The call tree has 2 + 7 = 9 nodes for a total of 18.
    EXPECT_EQ(static_cast<int64_t>(facts.Nodes.size()), facts.Structure + facts.Fields) << c.name;
    EXPECT_NE(facts.RawUAST, nullptr) << c.name;
  }
  // The return: a relation and an evidence fact, no counter.
  NativeGoSemanticFacts facts = extractNativeGoSemanticFacts(cases[0].root);
  // Relies on the function case being first in the list. The size is asserted, not just expected,
  // because element 0 is read next.
  ASSERT_EQ(facts.RelationFacts.size(), 1u);
  EXPECT_EQ(facts.RelationFacts[0].Kind, "control.return");
  EXPECT_EQ(facts.RelationFacts[0].From, 4);  // after the block, assign, function and body block
  ASSERT_EQ(facts.EvidenceFacts.size(), 1u);
  EXPECT_EQ(facts.EvidenceFacts[0].Kind, "return");
  std::vector<std::string> symbols;
  for (const NativeGoSymbolFact& s : facts.SymbolFacts) symbols.push_back(s.Kind + ":" + s.Name);
  EXPECT_EQ(symbols, (std::vector<std::string>{"declaration:f", "reference:y"}));
}

// Compares two views of one tree: the facts cover what the walk visits, while the raw AST also
// holds the condition and the branch.
TEST(GoFacts, RawNodesKeepTheSpansOfWhatTheyWereProjectedFrom) {
  // block(0) { if(10) c(20) then block(30) {}; expression(40) e(50) }: the
  // walk sees 0, 10, 40, 50 only (not the condition, not the branch).
  SemanticStatement root = Block();
  root.Source = Span(0);
  SemanticStatement branch;
  branch.Kind = "if";
  branch.Source = Span(10);
  branch.Condition = Ident("c", 20);
  branch.Then = std::make_shared<SemanticStatement>(Block());
  branch.Then->Source = Span(30);
  root.Statements.push_back(branch);
  SemanticStatement expr;
  expr.Kind = "expression";
  expr.Source = Span(40);
  expr.Expression = Ident("e", 50);
  root.Statements.push_back(expr);
  // Comes after the tree is complete, because root holds copies of branch and expr and later
  // changes to those locals would not reach it. The call's result is false on success.
  ASSERT_FALSE(assignDocumentIDs(root));

  NativeGoSemanticFacts facts = extractNativeGoSemanticFacts(root);
  // Four sources for six spans: 20 and 30 lie inside the if, which the walk does not enter.
  ASSERT_EQ(facts.SourceFacts.size(), 4u);
  ASSERT_NE(facts.RawUAST, nullptr);
  std::vector<int64_t> offsets;
  for (const UniversalASTNode& node : facts.RawUAST->Nodes) {
    // A node without a source shows up as -1, so a lost span breaks the comparison below and
    // cannot pass as offset 0.
    offsets.push_back(node.Source ? node.Source->StartOffset : -1);
  }
  // The order is checked too: a parent comes before its children, and the condition before the
  // branch.
  EXPECT_EQ(offsets, (std::vector<int64_t>{0, 10, 20, 30, 40, 50}));
}

// Default facts hold no nodes. The builder has to report that through its result, with this exact
// text, and not return an empty tree.
TEST(GoFacts, NoSharedFrontendContractWithoutNodes) {
  NativeGoSemanticFacts facts;
  auto built = buildNativeGoUniversalAST(facts);
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().Text(), "native Go facts have no shared frontend contract");
}

}  // namespace
}  // namespace qm
