/*
 * Builds the runtime call that writes an array as Java's Arrays.toString does. The target's form
 * and the kind of the array's numbers are settled first, so a failure there returns before any
 * helper is requested here; the helpers the form relies on come next, then the form itself.
 */
#include "backend/codegen/printed/java_array_runtime_text.h"

#include "backend/codegen/printed/python_list_text.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm {

Result<std::string> javaArrayRuntimeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                         const std::string& value) {
  const targets::RuntimeHelperCall* form = targets::runtimePrintHelper(g.target, &targets::RuntimePrintHelpers::javaArrayText);
  if (form == nullptr) return Errorf("target %s runtime has no Java text of an array (Arrays.toString)", g.target);
  Result<std::string> kind = javaArrayNumbers(g, graph, id, g.target);
  if (!kind.ok()) {
    return Errorf("target %s runtime has no Java text of an array (Arrays.toString): %w", g.target, kind.error());
  }
  requireRuntimeTextHelpers(g);
  if (Error e = requireJavaArrayHelper(g, graph)) {
    return Errorf("target %s runtime has no Java text of an array (Arrays.toString): %w", g.target, e);
  }
  g.requireHelper("helper.java.array.runtime", std::string(form->text));
  // An empty kind is passed as "integer": the value `xs` fills the form with xs, "integer".
  return targets::fillForm(form->call, {value + ", \"" + (kind->empty() ? "integer" : *kind) + "\""});
}

}  // namespace qm
