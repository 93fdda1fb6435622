/*
 * Chooses how a statement is written and runs the native attempt with its runtime retry. The two
 * mode flags steer it: with both set a statement gets its own checkpoint, and hybridRetry clears
 * one of them during each attempt so that nested statements go straight to uastStatementCore.
 */
#include "backend/codegen/hybrid_statements.h"

#include <string>
#include <string_view>

#include "backend/codegen/statement_emission.h"

namespace qm {

Error uastStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  if (g.hybridFallback && g.nativeDirect) return uastHybridStatement(g, graph, id);
  return uastStatementCore(g, graph, id);
}

bool hybridFallbackEligible(const Error& err) {
  if (!err) return false;
  const std::string text = err.Text();
  for (std::string_view marker : {"DIRECT_NATIVE_UNAVAILABLE", "unsupported UAST", "has no direct", "no native"}) {
    if (text.find(marker) != std::string::npos) return true;
  }
  return false;
}

Error uastHybridStatement(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  return hybridRetry(g, graph, id, uastStatementCore);
}

Error hybridRetry(targetGen& g, const uastExecutionGraph& graph, int64_t id, const statementWriter& core) {
  const targetGenCheckpoint cp = g.checkpoint();
  g.hybridFallback = false;
  Error native = core(g, graph, id);
  g.hybridFallback = true;
  if (!native) return {};
  g.restore(cp);
  // Checked after the restore, so a refused statement leaves no partial text even when no retry
  // follows.
  if (!hybridFallbackEligible(native)) return native;
  g.nativeDirect = false;
  g.runtimeUsed = true;
  Error runtime = core(g, graph, id);
  g.nativeDirect = true;
  if (!runtime) return {};
  // Also undoes runtimeUsed, which was set after the checkpoint.
  g.restore(cp);
  return runtime;
}

}  // namespace qm
