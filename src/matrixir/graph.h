// Relation graphs and the lexical graph of a source.
//
// A `Graph` holds nodes that each carry a 48-entry semantic vector and five
// square sparse edge matrices, one per `Relation` (Syntax, Control, Data,
// Binding, Effect); an edge is a stored 1 at (from, to). `BuildLexicalGraph`
// makes one node per lexeme under a program root and finds edges by a few
// local rules.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "matrix/matrix.h"
#include "matrixir/spaces.h"
#include "matrix/vector.h"
#include "support/result.h"

namespace qm::matrixir {

struct Node {
  int ID = 0;
  ::qm::matrixir::Vector Vector;  // always 48 entries once stored
  std::string Text;
  std::string Symbol;
  int SourceAt = 0;
};

class Graph {
 public:
  // The language name as the caller gave it.
  std::string Language;
  std::vector<Node> Nodes;
  // Indexed by Relation.
  std::array<SparseMatrix, RelationCount> Edges;

  // Appends nodes (ids follow the existing ones; given ids are ignored) and
  // grows every edge matrix. A vector that is not 48 long is a fault,
  // raised before anything changes.
  std::vector<int> AddNodes(std::vector<Node> nodes);
  int AddNode(const ::qm::matrixir::Vector& vector, std::string text, std::string symbol, int source_at);
  // Stores the edge (from, to) of a relation; connecting twice keeps one edge.
  Error Connect(int relation, int from, int to);
  // Entry r: the number of edges of relation r.
  ::qm::matrixir::Vector RelationCounts() const;
  // n x 48; row i holds node i's vector.
  Matrix NodeMatrix() const;
};

// An empty graph for a language that LanguageIndex knows (any case and
// surrounding blanks); otherwise "unknown matrix language %q".
Result<Graph> NewGraph(std::string_view language);

struct LexicalGraph {
  Graph graph;
  std::vector<Lexeme> lexemes;
};

// The lexical graph of `code` and its lexemes (with the call and named
// argument markers set in their axes).
Result<LexicalGraph> BuildLexicalGraph(std::string_view source, std::string_view code);

}  // namespace qm::matrixir
