/*
 * Builds relation graphs and derives one from the tokens of a source. Nodes come first: adding
 * them assigns ids by position and enlarges the edge matrices, and only then can edges between
 * them be stored. The lexical graph follows that order, adding the root and all lexeme nodes at
 * once, then linking them in one pass for sequence and a second for calls, bindings, data and
 * effects.
 */
#include "matrixir/graph.h"

#include <algorithm>
#include <unordered_set>

#include "matrixir/text.h"
#include "support/format.h"

namespace qm::matrixir {

Result<Graph> NewGraph(std::string_view language) {
  if (!LanguageIndex(language).found) return Errorf("unknown matrix language %q", language);
  Graph g;
  g.Language = std::string(language);
  // The matrices start empty and grow in AddNodes, in step with Nodes.
  for (auto& edges : g.Edges) edges = NewSparseMatrix(0, 0);
  return g;
}

std::vector<int> Graph::AddNodes(std::vector<Node> nodes) {
  for (const Node& node : nodes) {
    if (node.Vector.size() != static_cast<std::size_t>(SemanticDimensions)) {
      Fault(Sprintf("semantic vector has %d dimensions, want %d", static_cast<int64_t>(node.Vector.size()),
                    SemanticDimensions));
    }
  }
  std::vector<int> ids;
  if (nodes.empty()) return ids;
  ids.reserve(nodes.size());
  // Ids continue from the current count, so a graph of three nodes gives two new ones the ids 3
  // and 4, and an id is also the index into Nodes.
  const int base = static_cast<int>(Nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    nodes[i].ID = base + static_cast<int>(i);
    ids.push_back(base + static_cast<int>(i));
  }
  if (Nodes.empty()) {
    Nodes = std::move(nodes);
  } else {
    Nodes.reserve(Nodes.size() + nodes.size());
    for (Node& node : nodes) Nodes.push_back(std::move(node));
  }
  const int64_t total = static_cast<int64_t>(Nodes.size());
  // Keeps each matrix as wide as the node list, so the bounds that Connect checks against
  // Nodes.size() hold for the matrices too.
  for (auto& edges : Edges) edges.Grow(total, total);
  return ids;
}

int Graph::AddNode(const ::qm::matrixir::Vector& vector, std::string text, std::string symbol, int source_at) {
  Node node;
  node.Vector = vector;
  node.Text = std::move(text);
  node.Symbol = std::move(symbol);
  node.SourceAt = source_at;
  std::vector<Node> one;
  one.push_back(std::move(node));
  // Going through AddNodes applies the same width check and matrix growth; a list of one always
  // yields an id at index 0.
  return AddNodes(std::move(one))[0];
}

Error Graph::Connect(int relation, int from, int to) {
  // Has to precede the use of relation as an index into Edges.
  if (relation < 0 || relation >= RelationCount) return Errorf("unknown relation %d", relation);
  const int n = static_cast<int>(Nodes.size());
  if (from < 0 || from >= n || to < 0 || to >= n) {
    return Errorf("edge %d -> %d outside graph with %d nodes", from, to, n);
  }
  Edges[static_cast<std::size_t>(relation)].Set(from, to, 1);
  return {};
}

::qm::matrixir::Vector Graph::RelationCounts() const {
  std::vector<double> counts(RelationCount, 0.0);
  // Connect stores a plain 1 for an edge, so the sum of a matrix is its number of edges.
  for (int r = 0; r < RelationCount; ++r) counts[static_cast<std::size_t>(r)] = Edges[static_cast<std::size_t>(r)].Sum();
  return ::qm::matrixir::Vector(std::move(counts));
}

Matrix Graph::NodeMatrix() const {
  Matrix m = NewMatrix(static_cast<int64_t>(Nodes.size()), SemanticDimensions);
  double* out = m.Data.Mutable().data();
  for (std::size_t i = 0; i < Nodes.size(); ++i) {
    const auto& v = Nodes[i].Vector.values();
    // Nodes can be changed from outside after AddNodes checked them; the clamp stops a longer
    // vector from running into the next row.
    std::size_t width = std::min<std::size_t>(v.size(), SemanticDimensions);
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(width), out + i * SemanticDimensions);
  }
  return m;
}

namespace {

// A word before "(" that opens no call: a control word, or a function
// keyword of the source's language (a Python parameter fn is called).
bool IsStructuralHead(std::string_view source, std::string_view lower) {
  // These words apply to every language, while the function keywords depend on source. The
  // comparison is exact, so lower must already be in lower case.
  static constexpr std::string_view kHeads[] = {"if", "for", "while", "switch"};
  return std::find(std::begin(kHeads), std::end(kHeads), lower) != std::end(kHeads) ||
         IsFunctionKeyword(source, lower);
}

// Compares the whole operator text, so "==" or "+=" is not a binding.
bool IsBindingOperator(const Lexeme& lx) {
  return lx.Class == TokenOperator && (lx.Text == "=" || lx.Text == ":=" || lx.Text == "<-" || lx.Text == "<<-");
}

bool IsInsignificant(const Lexeme& lx) { return lx.Class == TokenNewline || lx.Class == TokenComment; }

}  // namespace

Result<LexicalGraph> BuildLexicalGraph(std::string_view source, std::string_view code) {
  QM_TRY_ASSIGN(Graph graph, NewGraph(source));
  std::vector<Lexeme> lexemes = Tokenize(source, code);
  const int m = static_cast<int>(lexemes.size());

  std::vector<Node> nodes;
  nodes.reserve(lexemes.size() + 1);
  Node root;
  // Pushed first, so the root gets id 0 and lexeme ids start at 1.
  root.Vector = Basis(SemanticDimensions, SemProgram);
  nodes.push_back(std::move(root));
  for (const Lexeme& lx : lexemes) {
    Node node;
    node.Vector = lx.Semantic;
    node.Text = lx.Text;
    node.SourceAt = lx.Start;
    nodes.push_back(std::move(node));
  }
  graph.AddNodes(std::move(nodes));

  // Node of lexeme k is k + 1. Connect cannot fail here: every id exists.
  graph.Edges[Control].ReserveRows(lexemes.size());
  // Three lexemes give the Syntax edges 0 to 1, 0 to 2 and 0 to 3, and the Control edges 1 to 2
  // and 2 to 3; the root has no Control edge.
  for (int k = 0; k < m; ++k) {
    (void)graph.Connect(Syntax, 0, k + 1);
    if (k > 0) (void)graph.Connect(Control, k, k + 1);
  }

  // Nearest significant lexeme after each position (-1 when none).
  std::vector<int> next_significant(lexemes.size(), -1);
  // Walks backwards and carries the nearest hit along. For a name, a newline and a name, entries 0
  // and 1 both become 2 and the last stays -1; with fewer than two lexemes the loop does not run.
  for (int k = m - 2, next = -1; k >= 0; --k) {
    if (!IsInsignificant(lexemes[static_cast<std::size_t>(k + 1)])) next = k + 1;
    next_significant[static_cast<std::size_t>(k)] = next;
  }

  // Names bound so far, in one set for the whole code without regard to scopes.
  std::unordered_set<std::string> bound;
  int previous = -1;  // nearest significant lexeme before k
  for (int k = 0; k < m; ++k) {
    Lexeme& lx = lexemes[static_cast<std::size_t>(k)];
    Node& node = graph.Nodes[static_cast<std::size_t>(k + 1)];
    const int next = next_significant[static_cast<std::size_t>(k)];
    // In f(x) the name before the parenthesis makes it a call, and the edge runs from node 1 (f)
    // to node 2. Newlines and comments between the two do not matter, as previous skips them.
    if (lx.Class == TokenDelimiter && lx.Text == "(" && previous >= 0) {
      const Lexeme& head = lexemes[static_cast<std::size_t>(previous)];
      if (head.Class == TokenIdentifier && !IsStructuralHead(source, LowerText(head.Text))) {
        // The marker goes both on the lexeme and on its node, since the two are returned side by
        // side.
        lx.Axes.Set(LexCall, 1);
        node.Vector.Set(SemCall, 1);
        (void)graph.Connect(Syntax, previous + 1, k + 1);
      }
    }
    if (IsBindingOperator(lx)) {
      if (previous >= 0 && lexemes[static_cast<std::size_t>(previous)].Class == TokenIdentifier) {
        const Lexeme& left = lexemes[static_cast<std::size_t>(previous)];
        (void)graph.Connect(Binding, k + 1, previous + 1);
        // Asked before the insert below, so the first binding of a name is not a reassignment.
        // From the second on, both the operator and the name are marked.
        if (bound.count(left.Text) != 0) {
          node.Vector.Set(SemReassignment, 1);
          graph.Nodes[static_cast<std::size_t>(previous + 1)].Vector.Set(SemReassignment, 1);
        }
        bound.insert(left.Text);
        // A binding at a Depth above 0, as in f(a=1), is taken for a named argument.
        if (lx.Depth > 0) {
          lx.Axes.Set(LexNamedArgument, 1);
          node.Vector.Set(SemNamedArgument, 1);
        }
      }
      // For x = y the Data edge runs from node 3 (y) to node 1 (x). The left side may be of any
      // class here, unlike for the Binding edge.
      if (previous >= 0 && next >= 0) (void)graph.Connect(Data, next + 1, previous + 1);
    } else if (lx.Semantic[SemEffect] != 0 && next >= 0) {
      (void)graph.Connect(Effect, k + 1, next + 1);
    }
    // Updated last, so that the tests above see the lexeme before k and not k itself.
    if (!IsInsignificant(lx)) previous = k;
  }
  return LexicalGraph{std::move(graph), std::move(lexemes)};
}

}  // namespace qm::matrixir
