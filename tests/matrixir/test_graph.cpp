// Relation graphs and the lexical graph.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrixir/graph.h"
#include "matrixir_test_util.h"

namespace qm::matrixir {
namespace {

using testutil::FaultText;

// Checks the relation graph by itself and the lexical graph that BuildLexicalGraph derives from
// source text. The first tests add nodes and edges directly; the later ones feed in short snippets
// and read back lexemes, node vectors and edges. In a lexical graph node 0 stands for the program
// and lexeme i becomes node i + 1, so the two kinds of index in the assertions differ by one.
// Adding or removing a token in a snippet therefore moves the node numbers after it.
TEST(Graph, NewGraph) {
  // Outer spaces and case do not matter for finding the language, yet the graph keeps the name
  // exactly as it was given.
  auto g = NewGraph(" Python ");
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g->Language, " Python ");
  EXPECT_TRUE(g->Nodes.empty());
  for (const auto& e : g->Edges) {
    EXPECT_EQ(e.Rows, 0);
    EXPECT_TRUE(e.has_entries());
  }
  auto bad = NewGraph("py");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "unknown matrix language \"py\"");
}

TEST(Graph, AddNodesAndConnect) {
  Graph g = NewGraph("r").value();
  EXPECT_TRUE(g.AddNodes({}).empty());
  Node a;
  // A preset ID is overwritten: nodes are numbered by position, so this one becomes 0.
  a.ID = 99;
  a.Vector = Vector(48);
  a.Text = "a";
  Node b = a;
  b.Text = "b";
  EXPECT_EQ(g.AddNodes({a, b}), (std::vector<int>{0, 1}));
  EXPECT_EQ(g.Nodes[0].ID, 0);
  EXPECT_EQ(g.AddNode(Vector(48), "c", "sym", 7), 2);
  EXPECT_EQ(g.Nodes[2].Symbol, "sym");
  EXPECT_EQ(g.Nodes[2].SourceAt, 7);
  for (const auto& e : g.Edges) {
    EXPECT_EQ(e.Rows, 3);
    EXPECT_EQ(e.Cols, 3);
  }
  // False means no error. Connecting the same pair twice leaves one entry of value 1, so edges are
  // set and not summed.
  EXPECT_FALSE(g.Connect(Data, 0, 2));
  EXPECT_FALSE(g.Connect(Data, 0, 2));
  EXPECT_EQ(g.Edges[Data].NonZeros(), 1);
  // Edges survive growth.
  g.AddNode(Vector(48), "d", "", 0);
  EXPECT_EQ(g.Edges[Data].At(0, 2), 1);

  EXPECT_EQ(g.Connect(5, 0, 1).Text(), "unknown relation 5");
  EXPECT_EQ(g.Connect(-1, 0, 1).Text(), "unknown relation -1");
  Graph three = NewGraph("r").value();
  three.AddNodes({a, a, a});
  // Three nodes allow indices 0 to 2, so 3 is the first one refused.
  EXPECT_EQ(three.Connect(Syntax, 3, 0).Text(), "edge 3 -> 0 outside graph with 3 nodes");

  Node shortNode;
  shortNode.Vector = Vector(47);
  // The valid first node is not kept either: the count stays at the 4 nodes added before, so a
  // batch goes in whole or not at all.
  EXPECT_EQ(FaultText([&] { g.AddNodes({a, shortNode}); }), "semantic vector has 47 dimensions, want 48");
  EXPECT_EQ(g.Nodes.size(), 4u);
}

TEST(Graph, NodeMatrix) {
  Graph g = NewGraph("r").value();
  g.AddNode(Basis(48, SemCall), "", "", 0);
  Matrix m = g.NodeMatrix();
  EXPECT_EQ(m.Rows, 1);
  EXPECT_EQ(m.Cols, 48);
  EXPECT_EQ(m.At(0, SemCall), 1);
  // A node vector changed afterwards (longer than 48 is cut when read).
  g.Nodes[0].Vector = Vector(std::vector<double>(50, 2.0));
  Matrix cut = g.NodeMatrix();
  EXPECT_EQ(cut.Data.size(), 48u);
  EXPECT_EQ(cut.At(0, 47), 2);
}

TEST(LexicalGraph, Reassignment) {
  auto lg = BuildLexicalGraph("r", "x = 1\nx = 2").value();
  ASSERT_EQ(lg.lexemes.size(), 7u);
  const Graph& g = lg.graph;
  ASSERT_EQ(g.Nodes.size(), 8u);
  EXPECT_EQ(g.Nodes[0].Vector, Basis(48, SemProgram));
  EXPECT_EQ(g.RelationCounts().values(), (std::vector<double>{7, 6, 2, 2, 0}));
  // Second "=" is node 6, second x node 5.
  EXPECT_EQ(g.Nodes[6].Vector[SemReassignment], 1);
  EXPECT_EQ(g.Nodes[5].Vector[SemReassignment], 1);
  EXPECT_EQ(g.Nodes[2].Vector[SemReassignment], 0);
  // Entries read from row to column. Each assignment links the operator to its target by binding
  // (2 to 1) and the value to its target by data (3 to 1).
  EXPECT_EQ(g.Edges[Binding].At(2, 1), 1);
  EXPECT_EQ(g.Edges[Binding].At(6, 5), 1);
  EXPECT_EQ(g.Edges[Data].At(3, 1), 1);
  EXPECT_EQ(g.Edges[Data].At(7, 5), 1);
  // The lexemes' semantic vectors stay as the tokenizer made them.
  EXPECT_EQ(lg.lexemes[5].Semantic[SemReassignment], 0);
  // Node 3 is the "1", which starts at code point 4 of "x = 1".
  EXPECT_EQ(g.Nodes[3].SourceAt, 4);
}

TEST(LexicalGraph, CallsNamedArgumentsAndEffects) {
  auto lg = BuildLexicalGraph("r", "f(a = 1)\nif (x) print(y)").value();
  const auto& lx = lg.lexemes;
  const Graph& g = lg.graph;
  // f ( a = 1 ) \n if ( x ) print ( y )
  ASSERT_EQ(lx.size(), 15u);
  // The mark goes on the "(" and not on the name before it; a syntax edge runs from the name's
  // node to the parenthesis.
  EXPECT_EQ(lx[1].Axes[LexCall], 1);
  EXPECT_EQ(g.Nodes[2].Vector[SemCall], 1);
  EXPECT_EQ(g.Edges[Syntax].At(1, 2), 1);
  EXPECT_EQ(lx[3].Depth, 1);
  EXPECT_EQ(lx[3].Axes[LexNamedArgument], 1);
  EXPECT_EQ(g.Nodes[4].Vector[SemNamedArgument], 1);
  EXPECT_EQ(lx[3].Semantic[SemNamedArgument], 0);
  // "(" after if: no call marker; after print: marker and an effect edge.
  EXPECT_EQ(lx[8].Axes[LexCall], 0);
  EXPECT_EQ(g.Nodes[9].Vector[SemCall], 0);
  EXPECT_EQ(lx[12].Axes[LexCall], 1);
  EXPECT_EQ(g.Edges[Effect].At(12, 13), 1);
  EXPECT_EQ(g.Edges[Effect].NonZeros(), 1);
}

TEST(LexicalGraph, SignificantNeighboursSkipNewlinesAndComments) {
  auto lg = BuildLexicalGraph("r", "x <- # c\n  5\nprint # c\n(1)").value();
  const Graph& g = lg.graph;
  // x(1) <-(2) #(3) \n(4) 5(5) \n(6) print(7) #(8) \n(9) ((10) 1(11) )(12)
  EXPECT_EQ(g.Edges[Data].At(5, 1), 1);
  EXPECT_EQ(g.Edges[Binding].At(2, 1), 1);
  EXPECT_EQ(g.Edges[Effect].At(7, 10), 1);
  EXPECT_EQ(lg.lexemes[9].Axes[LexCall], 1);
  // Newlines and comments do stay in the control chain: 12 lexemes give 11 links.
  EXPECT_EQ(g.Edges[Control].NonZeros(), 11);
}

TEST(LexicalGraph, BindingWithoutIdentifierOnTheLeft) {
  // Nodes: 1(1) =(2) 2(3) \n(4) =(5) 3(6). The left side of the second "=" is found on the line
  // before.
  auto lg = BuildLexicalGraph("go", "1 = 2\n= 3").value();
  const Graph& g = lg.graph;
  EXPECT_EQ(g.Edges[Binding].NonZeros(), 0);
  // Data from the right to the left even when the left is a number.
  EXPECT_EQ(g.Edges[Data].At(3, 1), 1);
  // The second "=" has a left (2) and a right (3).
  EXPECT_EQ(g.Edges[Data].At(6, 3), 1);
}

TEST(LexicalGraph, UnknownLanguageAndEmptyText) {
  auto bad = BuildLexicalGraph("klingon", "x");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "unknown matrix language \"klingon\"");
  auto empty = BuildLexicalGraph("R", "").value();
  // The program node exists even without lexemes, so the edge matrices are 1 by 1.
  EXPECT_EQ(empty.graph.Nodes.size(), 1u);
  EXPECT_EQ(empty.graph.Edges[Syntax].Rows, 1);
  EXPECT_TRUE(empty.lexemes.empty());
}

}  // namespace
}  // namespace qm::matrixir
