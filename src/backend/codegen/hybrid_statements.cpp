// Stand-in bodies until the hybrid retry is written: every statement goes
// straight to the statement writer.
#include "backend/codegen/hybrid_statements.h"

#include "backend/codegen/statement_emission.h"

namespace qm {

Error uastStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  return uastStatementCore(g, graph, id);
}

bool hybridFallbackEligible(const Error& err) {
  const std::string text = err.Text();
  for (const char* marker : {"DIRECT_NATIVE_UNAVAILABLE", "unsupported UAST", "has no direct", "no native"}) {
    if (text.find(marker) != std::string::npos) return true;
  }
  return false;
}

Error uastHybridStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  return uastStatementCore(g, graph, id);
}

}  // namespace qm
