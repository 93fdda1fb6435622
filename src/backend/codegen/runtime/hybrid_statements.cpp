#include "backend/codegen/runtime/hybrid_statements.h"

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/native/function_values.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/codegen/native/statement_emission.h"
#include "support/format.h"

namespace qm {
namespace {

// A statement that reads or binds a name an earlier runtime statement bound
// works on a runtime value, which its native text would take for a plain
// one (C does not compile it, Rust prints the value's debug form): it goes
// to the runtime form directly.
bool touchesRuntimeValue(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  if (g.runtimeHeld.empty()) return false;
  for (int64_t n : uastSubtreePreorder(graph, id, false)) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d != nullptr && !d->Name.empty() && g.runtimeHeld.contains(d->Name)) return true;
  }
  return false;
}

// A name the generation has bound so far: a declared variable or a root
// function.
bool boundBefore(const targetGen& g, const std::string& name) {
  const std::string k = g.name(name);
  // A call of a function expanded inline does not read its native value.
  if (g.uastInline.contains(k)) return false;
  if (g.uastFunctions.contains(k)) return true;
  for (const nameSet& scope : g.declared) {
    if (scope.contains(k)) return true;
  }
  return false;
}

// The names a statement written in runtime form binds, and the names bound
// before it that it reads. One that an earlier statement bound natively
// holds a plain value the runtime text cannot take (C, C++, Rust and Nim
// do not compile it): the generation has to start again with it held.
void holdRuntimeNames(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                      const std::set<std::string>& boundEarlier) {
  for (int64_t n : uastSubtreePreorder(graph, id, false)) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Name.empty() || g.runtimeHeld.contains(d->Name)) continue;
    const bool binds = d->Kind == "assign" || d->Kind == "function" || d->Kind == "for";
    const bool earlier = boundEarlier.contains(d->Name);
    if (!binds && !earlier) continue;
    if (earlier) g.hybridRestart = true;
    g.runtimeHeld.insert(d->Name);
  }
}

// The names of the statement's subtree that the generation bound before it.
std::set<std::string> namesBoundBefore(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  std::set<std::string> out;
  for (int64_t n : uastSubtreePreorder(graph, id, false)) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d != nullptr && !d->Name.empty() && boundBefore(g, d->Name)) out.insert(d->Name);
  }
  return out;
}

}  // namespace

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
  if (!touchesRuntimeValue(g, graph, id)) {
    g.hybridFallback = false;
    Error native = core(g, graph, id);
    g.hybridFallback = true;
    // A native text that uses the runtime's values (C++ writes c(...) as a
    // vector of them) is refused like any statement without a native form.
    if (!native) {
      const std::vector<std::string> used = AnalyzeRuntimeTaint(std::string_view(g.b).substr(cp.bodyLength));
      if (used.empty()) return {};
      native = Errorf("DIRECT_NATIVE_UNAVAILABLE: statement %d uses runtime artifact %s", id, used.front());
    }
    g.restore(cp);
    if (!hybridFallbackEligible(native)) return native;
  }
  const std::set<std::string> boundEarlier = namesBoundBefore(g, graph, id);
  g.nativeDirect = false;
  g.runtimeUsed = true;
  Error runtime = core(g, graph, id);
  g.nativeDirect = true;
  if (!runtime) {
    holdRuntimeNames(g, graph, id, boundEarlier);
    return {};
  }
  g.restore(cp);
  return runtime;
}

}  // namespace qm
