/*
 * Collects the numbers that describe a piece of code into one GraphAnalysis record and enforces
 * size limits on the way. BuildGraphAnalysis derives the text-based members, copying per-node and
 * per-lexeme vectors into dense matrices through RowsOf. SetParseError and SetParsedGraph then
 * overwrite the same four parse-dependent members, so whichever is called last decides them.
 * CheckTokenBudget stands apart and needs no record.
 */
#include "matrixir/analysis.h"

#include <algorithm>

#include "matrixir/analyze.h"
#include "matrixir/lexer.h"
#include "support/format.h"

namespace qm::matrixir {

namespace {

// Row i of a rows x width matrix from each vector (shorter: zero-filled,
// longer: cut).
template <class Source>
Matrix RowsOf(std::size_t rows, int width, Source&& vector_of) {
  Matrix m = NewMatrix(static_cast<int64_t>(rows), width);
  double* out = m.Data.Mutable().data();
  for (std::size_t i = 0; i < rows; ++i) {
    // `v` refers into the storage of the returned vector, which must therefore outlive this step;
    // the callers return references into the graph and the lexemes.
    const auto& v = vector_of(i).values();
    // With width 4, a vector of 3 entries fills three cells and leaves the zero from NewMatrix in
    // the fourth, and one of 6 entries loses its last two. Row 2 starts at offset 8.
    std::size_t n = std::min<std::size_t>(v.size(), static_cast<std::size_t>(width));
    std::copy(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n), out + i * static_cast<std::size_t>(width));
  }
  return m;
}

}  // namespace

Result<GraphAnalysis> BuildGraphAnalysis(std::string_view source, std::string_view code) {
  GraphAnalysis a;
  a.semantic = AnalyzeExpression(source, code);
  QM_TRY_ASSIGN(a.features, FeatureRequirements(a.semantic));
  a.relation_counts = Vector(static_cast<std::size_t>(RelationCount));
  a.relation_known = Vector(static_cast<std::size_t>(RelationCount));
  a.node_count = 0;

  QM_TRY_ASSIGN(LexicalGraph lexical, BuildLexicalGraph(source, code));
  const Graph& g = lexical.graph;
  const auto& lexemes = lexical.lexemes;
  const int64_t n = static_cast<int64_t>(g.Nodes.size());
  // Dividing avoids the overflow n * n could have, and n > 0 guards the division. The limit is
  // 67108864 cells: 8192 nodes give a quotient of 8192 and pass, 8193 give 8191 and are refused.
  if (n > 0 && n > kMaxDenseAnalysisCells / n) {
    return Errorf("RESOURCE_LIMIT: lexical graph has %d nodes, dense analysis limit %d cells", n,
                  kMaxDenseAnalysisCells);
  }
  a.lexical_node_matrix = RowsOf(g.Nodes.size(), SemanticDimensions,
                                 [&](std::size_t i) -> const Vector& { return g.Nodes[i].Vector; });
  a.lexical_axis_matrix =
      RowsOf(lexemes.size(), LexicalAxes, [&](std::size_t i) -> const Vector& { return lexemes[i].Axes; });
  a.lexical_control_matrix.cells = g.Edges[Control];
  a.lexical_relation_counts = g.RelationCounts();
  a.token_classes.reserve(lexemes.size());
  for (const Lexeme& lx : lexemes) a.token_classes.push_back(static_cast<int>(lx.Class));
  return a;
}

void SetParseError(GraphAnalysis& analysis, const Error& parse_error) {
  analysis.graph_error = parse_error.Text();
  analysis.relation_counts = Vector(static_cast<std::size_t>(RelationCount));
  analysis.relation_known = Vector(static_cast<std::size_t>(RelationCount));
  analysis.node_count = 0;
}

void SetParsedGraph(GraphAnalysis& analysis, const Graph& graph) {
  // Clears the text a previous SetParseError may have left in the same record.
  analysis.graph_error.clear();
  analysis.relation_counts = graph.RelationCounts();
  analysis.relation_known = Vector(std::vector<double>(static_cast<std::size_t>(RelationCount), 1.0));
  analysis.node_count = static_cast<int64_t>(graph.Nodes.size());
}

Error CheckTokenBudget(std::string_view source, std::string_view code, int64_t max_tokens) {
  if (max_tokens <= 0) return {};
  const int64_t count = static_cast<int64_t>(CountLexemes(source, code));
  if (count <= max_tokens) return {};
  return Errorf("RESOURCE_LIMIT: lexical matrix has %d tokens, audit limit %d", count, max_tokens);
}

}  // namespace qm::matrixir
