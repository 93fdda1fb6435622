// The record of the analyze mode and the request token budget.
//
// `BuildGraphAnalysis` fills every member of `GraphAnalysis` that comes from
// the text itself (semantic and feature vectors, the lexical matrices, the
// lexical relation counts and token classes). The parse-dependent members
// start empty (relation fields zero, no graph error); the caller parses and
// then calls `SetParseError` or `SetParsedGraph`.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/graph.h"
#include "matrix/matrix.h"
#include "matrix/matrix_json.h"
#include "matrix/vector.h"
#include "support/json.h"
#include "support/result.h"

namespace qm::matrixir {

// The lexical control matrix: n x n cells for n nodes, almost all zero. It
// is kept as its non-zero cells (a dense copy of a graph near the dense
// limit would take 512 MB) and written in the dense form of Matrix.
struct ControlMatrix {
  SparseMatrix cells;
  Matrix Dense() const { return cells.Dense(); }
};

struct GraphAnalysis {
  Vector semantic;         // 48
  Vector features;         // 32
  Vector relation_counts;  // 5
  Vector relation_known;   // 5
  int64_t node_count = 0;
  std::string graph_error;
  Matrix lexical_node_matrix;     // n x 48
  Matrix lexical_axis_matrix;     // m x 30
  ControlMatrix lexical_control_matrix;  // n x n
  Vector lexical_relation_counts; // 5
  std::vector<int> token_classes;
};

// The lexical graph's dense control matrix has n * n cells for n nodes; a
// graph beyond this many cells is refused with a RESOURCE_LIMIT error rather
// than exhausting memory.
inline constexpr int64_t kMaxDenseAnalysisCells = int64_t{1} << 26;

// The analysis of `code` read as `source` (the name exactly as the request
// gave it), without the parse step. Errors: those of BuildLexicalGraph
// ("unknown matrix language %q") and of FeatureRequirements.
Result<GraphAnalysis> BuildGraphAnalysis(std::string_view source, std::string_view code);

// The parse failed: its text becomes graph_error; the relation fields stay zero.
void SetParseError(GraphAnalysis& analysis, const Error& parse_error);
// The parse produced a relation graph: relation_counts = its RelationCounts,
// node_count = its node count, relation_known all ones.
void SetParsedGraph(GraphAnalysis& analysis, const Graph& graph);

// The token budget of a request: nothing when max_tokens <= 0 or the lexeme
// count of `code` read as `source` is at most max_tokens; otherwise
// "RESOURCE_LIMIT: lexical matrix has %d tokens, audit limit %d".
Error CheckTokenBudget(std::string_view source, std::string_view code, int64_t max_tokens);

}  // namespace qm::matrixir

template <>
struct qm::json::Codec<qm::matrixir::ControlMatrix, void> {  // written only
  static void Write(Writer& w, const qm::matrixir::ControlMatrix& m) {
    qm::matrixir::WriteSparseAsDense(w, m.cells);
  }
  static bool Empty(const qm::matrixir::ControlMatrix&) { return false; }
};

QM_JSON_RECORD(qm::matrixir::GraphAnalysis,
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, semantic, "semantic"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, features, "features"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, relation_counts, "relation_counts"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, relation_known, "relation_known"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, node_count, "node_count"),
               QM_JSON_FIELD_OMIT(qm::matrixir::GraphAnalysis, graph_error, "graph_error"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, lexical_node_matrix, "lexical_node_matrix"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, lexical_axis_matrix, "lexical_axis_matrix"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, lexical_control_matrix, "lexical_control_matrix"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, lexical_relation_counts, "lexical_relation_counts"),
               QM_JSON_FIELD(qm::matrixir::GraphAnalysis, token_classes, "token_classes"));
