/*
 * Builds the execution registry from fixed tables: one spec per primitive label, then five maps
 * that tell which primitives a label requires. The tables are written primitive by primitive, and
 * requirementMap turns them round into label-keyed maps. The handler table passed in decides only
 * the Implemented and Handler values; consumers and maps do not depend on it. The last two
 * functions serve the sparse matrices: one writes a requirement list into a row, the other reads a
 * row back as text.
 */
#include "backend/exec/execution_registry.h"

#include <initializer_list>
#include <utility>

namespace qm {

namespace {

// One line of a requirement map: a primitive and every label requiring it.
struct RequirementLine {
  std::string_view primitive;
  // An initializer_list does not own its elements. The arrays behind a table live until the end of
  // the full expression that calls requirementMap, which is why that function copies what it needs
  // into strings and why a line must not be stored.
  std::initializer_list<std::string_view> labels;
};

// Inverts the lines: each label gets the list of primitives whose line names it, in line order. A
// label under several primitives collects them all, so the order of lines is the order callers
// see. Nothing removes duplicates: a label written twice under one primitive would list that
// primitive twice.
UASTExecutionRequirementMap requirementMap(std::initializer_list<RequirementLine> lines) {
  UASTExecutionRequirementMap map;
  for (const RequirementLine& line : lines) {
    for (std::string_view label : line.labels) map[std::string(label)].emplace_back(line.primitive);
  }
  return map;
}

// Each label stands under exactly one primitive here, so every list in this map has one element. A
// new axis needs a place in one of these lines, or a lookup of it finds no entry.
UASTExecutionRequirementMap semanticAxisPrimitives() {
  return requirementMap({
      {"abi", {"abi.ffi", "abi.layout", "linkage.odr"}},
      {"binding", {"binding.graph", "name.resolution", "scope.binding"}},
      {"call", {"overload.resolution"}},
      {"capture", {"capture.shadowing"}},
      {"compiletime", {"compiletime.evaluation", "compiletime.semantics"}},
      {"concurrency", {"concurrency.model", "coroutine.state_machine", "synchronization"}},
      {"control", {"control.flow", "effects.control"}},
      {"conversion", {"conversion.semantics"}},
      {"data", {"data.flow"}},
      {"declaration", {"initialization.order", "nodes.declaration"}},
      {"dialect", {"dialect.extension"}},
      {"effects", {"effect.graph", "purity"}},
      {"evaluation", {"evaluation.order"}},
      {"exception", {"exception.unwind"}},
      {"expression", {"nodes.expression", "operations"}},
      {"language_contract",
       {"language.implementation_defined", "language.undefined_behavior", "language.unspecified_behavior"}},
      {"lifetime", {"object.lifetime", "ownership.lifetime"}},
      {"lowering", {"lowering.pipeline"}},
      {"memory", {"memory.model", "memory.ordering", "pointer.provenance", "storage.duration"}},
      {"module", {"module.semantics"}},
      {"preprocessor", {"preprocessor.semantics"}},
      {"runtime", {"runtime.contract"}},
      {"template", {"template.instantiation"}},
      {"types", {"types.origin", "types.structure", "value.category"}},
      {"validation", {"validation.contract"}},
  });
}

// Labels such as "control.flow" and "scope.binding" also stand in the semantic axis table. The two
// maps are independent, so changing a label's primitive here leaves the other map as it was.
UASTExecutionRequirementMap relationAxisPrimitives() {
  return requirementMap({
      {"abi", {"abi.graph", "layout.graph"}},
      {"annotation", {"annotation.graph"}},
      {"binding", {"binding.graph", "scope.binding", "scope.graph"}},
      {"call", {"call.graph", "dispatch.graph"}},
      {"capture", {"capture.graph"}},
      {"compiletime", {"compiletime.graph"}},
      {"concurrency", {"concurrency.graph"}},
      {"control", {"control.flow"}},
      {"data", {"data.flow"}},
      {"dialect", {"dialect.extension"}},
      {"effects", {"effect.graph"}},
      {"lifetime", {"lifetime.graph", "ownership.graph"}},
      {"lowering", {"lowering.graph"}},
      {"memory", {"memory.graph"}},
      {"runtime", {"runtime.graph"}},
      {"types", {"constraint.graph", "types.graph"}},
      {"validation", {"contract.graph"}},
  });
}

// The one table with a shared label: "lowering.runtime.validation" is named by three lines and so
// maps to {"lowering", "runtime", "validation"}. That is why 19 lines naming one label each give
// 17 entries.
UASTExecutionRequirementMap structuralLayerPrimitives() {
  return requirementMap({
      {"abi", {"abi.layout"}},
      {"binding", {"binding.scope"}},
      {"compiletime", {"compiletime.meta"}},
      {"concurrency", {"concurrency"}},
      {"control", {"control.flow"}},
      {"data", {"data.flow"}},
      {"declaration", {"structure.declaration"}},
      {"dialect", {"dialect.extension"}},
      {"effects", {"effect"}},
      {"evaluation", {"evaluation"}},
      {"exception", {"exception"}},
      {"expression", {"structure.expression"}},
      {"language_contract", {"language.contract"}},
      {"lifetime", {"memory.lifetime"}},
      {"lowering", {"lowering.runtime.validation"}},
      {"module", {"module.dispatch"}},
      {"runtime", {"lowering.runtime.validation"}},
      {"types", {"type.value"}},
      {"validation", {"lowering.runtime.validation"}},
  });
}

}  // namespace

// The prefix of a relation does not decide its primitive: "type.convert" belongs to "conversion",
// "layout.field" to "abi" and "pointer.provenance" to "memory". The primitive must therefore be
// looked up, not cut from the label.
UASTExecutionRequirementMap executionRelationPrimitives() {
  return requirementMap({
      {"abi", {"abi.calls", "layout.field", "linkage.links"}},
      {"annotation", {"annotation.applies"}},
      {"binding", {"binding.declares", "binding.refers", "binding.shadows", "name.resolves", "scope.parent"}},
      {"call", {"call.calls", "dispatch.resolves", "overload.candidate"}},
      {"capture", {"capture.captures"}},
      {"compiletime", {"compiletime.depends"}},
      {"concurrency",
       {"coroutine.suspends", "concurrency.atomic_order", "concurrency.communicates", "concurrency.spawns",
        "concurrency.synchronizes"}},
      {"control", {"control.next", "control.true", "control.false", "control.loop_back"}},
      {"conversion", {"type.convert", "conversion.converts"}},
      {"data", {"data.def_use", "data.operand", "data.result"}},
      {"declaration", {"initialization.before"}},
      {"dialect", {"dialect.requires"}},
      {"effects", {"effect.has"}},
      {"evaluation", {"evaluation.before"}},
      {"exception", {"exception.unwinds_to"}},
      {"expression", {"operation.kind"}},
      {"language_contract", {"language.contract"}},
      {"lifetime", {"memory.owns", "lifetime.outlives"}},
      {"lowering", {"lowering.requires"}},
      {"memory", {"memory.aliases", "memory.borrows", "pointer.provenance", "storage.resides_in"}},
      {"module", {"module.exports", "module.imports"}},
      {"preprocessor", {"preprocessor.expands"}},
      {"runtime", {"runtime.requires"}},
      {"syntax", {"syntax.child"}},
      {"template", {"template.instantiates"}},
      {"types", {"type.has", "type.origin", "type.constraint", "type.parameter", "value.category"}},
      {"validation", {"validation.proves", "contract.requires"}},
  });
}

// Keys are bare node field names, matched as whole strings. "metadata" occurs in this table alone,
// while "annotation", "capture", "preprocessor", "syntax" and "template" have no field of their
// own and are reached through the other maps.
UASTExecutionRequirementMap executionFieldPrimitives() {
  return requirementMap({
      {"abi", {"linkage", "layout", "abi_contract", "calling_convention"}},
      {"binding", {"scope_id", "binding_refs", "name", "symbol"}},
      {"call", {"callee", "arguments", "parameters", "receiver", "dispatch", "candidates"}},
      {"compiletime", {"compiletime_contract", "compiletime_value"}},
      {"concurrency", {"synchronization", "concurrency_contract", "coroutine_state"}},
      {"control", {"body", "condition", "branches", "pattern"}},
      {"conversion", {"conversion"}},
      {"data", {"operands", "results"}},
      {"declaration", {"initialization_order"}},
      {"dialect", {"dialect"}},
      {"effects", {"effects"}},
      {"evaluation", {"evaluation_order"}},
      {"exception", {"exception_model", "unwind"}},
      {"expression", {"operation", "value", "members"}},
      {"language_contract", {"language_contract"}},
      {"lifetime", {"ownership", "lifetime"}},
      {"lowering", {"lowering"}},
      {"memory", {"provenance", "storage", "memory_model", "memory_order"}},
      {"metadata", {"id", "kind", "source_span", "attributes", "extensions"}},
      {"module", {"module"}},
      {"runtime", {"runtime_contract"}},
      {"types", {"type_ref", "type_origin", "type_shape", "value_category", "constraints"}},
      {"validation", {"semantic_facets", "validation"}},
  });
}

std::vector<UASTConsumerKind> executionPrimitiveConsumers(std::string_view id) {
// Expands to one comparison per primitive, tried in the order of the .def file. The macro
// parameter is id_ because a parameter called id would also replace the function's own argument in
// the comparison. The consumer kinds are bare tokens there, turned into strings by #.
#define QM_EXEC_PRIMITIVE(id_, label, handler, validator, c1, c2) \
  if (id == label) return {#c1, #c2};
#include "backend/exec/execution_primitives.def"
#undef QM_EXEC_PRIMITIVE
  return {"RUNTIME_CONSUMED", "VALIDATION_CONSUMED"};
}

UASTExecutionRegistry buildUASTExecutionRegistry(const UASTExecutionHandlerTable& handlers) {
  UASTExecutionRegistry registry;
  registry.Primitives.reserve(kUASTExecutionPrimitiveCount);
  for (std::string_view label : kUASTExecutionPrimitiveLabels) {
    UASTExecutionPrimitiveSpec spec;
    spec.ID = std::string(label);
    // The table's transparent comparator lets a string_view be looked up without building a
    // string. Entries under names that are not primitives are never visited, and a primitive
    // without an entry stays unimplemented with an empty handler text.
    auto it = handlers.find(label);
    if (it != handlers.end()) {
      // An entry without a validator still passes on its handler text, so a non-empty Handler does
      // not prove that the primitive is implemented.
      spec.Implemented = it->second.validate != nullptr;
      spec.Handler = it->second.name;
    }
    spec.Consumers = executionPrimitiveConsumers(label);
    registry.Primitives.push_back(std::move(spec));
  }
  registry.SemanticAxis = semanticAxisPrimitives();
  registry.RelationAxis = relationAxisPrimitives();
  registry.StructuralLayer = structuralLayerPrimitives();
  registry.Relation = executionRelationPrimitives();
  registry.Field = executionFieldPrimitives();
  return registry;
}

UASTExecutionRegistry DefaultUASTExecutionRegistry() {
  return buildUASTExecutionRegistry(executionPrimitiveHandlers());
}

void addExecutionRequirements(matrix::SparseMatrix* m, int64_t row, const std::vector<UASTExecutionPrimitive>& ids,
                              const std::unordered_map<std::string, int64_t>& index) {
  for (const UASTExecutionPrimitive& id : ids) {
    // The index decides which primitives have a column. An identifier it lacks leaves no trace in
    // the matrix and raises no error, and `m` is not touched at all when none is found.
    auto it = index.find(id);
    if (it != index.end()) m->Set(row, it->second, 1);
  }
}

std::string capabilityExecutionSignature(const matrix::SparseMatrix& m, int64_t row) {
  // Starts with all zeros because only the row's stored cells are visited. With 4 columns and
  // non-zero cells in columns 0 and 2 the result is "1010".
  std::string signature(static_cast<std::size_t>(m.Cols), '0');
  // Column 0 exists only when there are columns, so a matrix without them skips the check and
  // yields an empty text.
  if (m.Cols > 0) m.check(row, 0);
  for (const auto& [column, value] : m.RowCells(row)) {
    // A cell may be stored with the value 0; it must read like an absent one.
    if (value != 0) signature[static_cast<std::size_t>(column)] = '1';
  }
  return signature;
}

}  // namespace qm
