// The classification of the primitive inventory: every primitive the system
// names (in a specification, a built-in lowering rule, an execution
// primitive or the compiler oracle evidence) gets a class, a status and its
// reachability flags, and every target the generic atomic primitives it
// renders directly, read from the structure plane of the target capability
// matrix.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qm {

struct PrimitiveCompilerReport;
struct UniversalLoweringRule;

struct PrimitiveInventoryRecord {
  std::string ID;      // the text after the entry's first colon
  std::string Source;  // spec, lowering, execution, oracle; "unknown" without a colon
  std::string Class;   // one of the classification columns
  bool SpecPresent = false;
  bool DependenciesKnown = false;
  bool RecipeGenerated = false;
  bool RuleRegistered = false;
  bool ClosureReachable = false;
  bool ExecutorReachable = false;
  bool TargetTerminalReachable = false;
  bool SpecializedHandlerRequired = false;
  std::string Status;  // ATOMIC_EXECUTABLE, DERIVED_EXECUTABLE, DIRECT, RUNTIME_ONLY, VALIDATION_ONLY, CONTRACT_GAP
  std::string Reason;
};

// The eight classification columns: DERIVED, ATOMIC, PARAMETERIZED_ATOMIC,
// TARGET_TERMINAL, RUNTIME_ONLY, VALIDATION_ONLY, ALIAS, CONTRACT_GAP.
const std::vector<std::string>& primitiveClassificationColumns();

// What the kernel target test reads of the target capability matrix: the
// structure plane's row labels (structural kinds), its target columns and
// the status of a cell ("direct", "lowerable", ...).
struct KernelStructurePlane {
  std::vector<std::string> Rows;
  std::vector<std::string> Targets;
  std::function<std::string(std::size_t row, std::size_t column)> Status;
};

// Gives the structure plane, or the error of the capability matrix's
// construction.
using KernelStructurePlaneSource = std::function<Result<KernelStructurePlane>()>;

// The structural kinds that render a kernel class, in the order they are
// asked; empty for ANNOTATION and any class outside the table.
const std::vector<std::string_view>& kernelStructuralKinds(std::string_view kernel);

// Whether the target (normalised) renders at least one structural kind of
// the kernel class directly. No plane (a failed matrix), an unknown target,
// or a kernel class without structural kinds: false.
bool targetSupportsKernel(const KernelStructurePlane* plane, std::string_view target, std::string_view kernel);

// Fills the report's classification fields (derived-with-handlers count,
// inventory records, classification matrix and columns, the direct,
// runtime-only, validation-only, unresolved and gap lists, the equivalence
// and requirement matrices, the target basis, the generated-rule counters
// and the kernel matrix) from its Inventory, Specs, Recipes and
// AtomicPrimitives, against the built-in lowering rules. `plane` may be
// null (the capability matrix failed): every target basis is then empty.
void classifyPrimitiveInventory(PrimitiveCompilerReport& report, const std::vector<UniversalLoweringRule>& builtinRules,
                                const KernelStructurePlane* plane);

}  // namespace qm

QM_JSON_RECORD(qm::PrimitiveInventoryRecord, QM_JSON_FIELD(qm::PrimitiveInventoryRecord, ID, "id"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, Source, "source"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, Class, "class"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, SpecPresent, "spec_present"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, DependenciesKnown, "dependencies_known"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, RecipeGenerated, "recipe_generated"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, RuleRegistered, "rule_registered"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, ClosureReachable, "closure_reachable"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, ExecutorReachable, "executor_reachable"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, TargetTerminalReachable, "target_terminal_reachable"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, SpecializedHandlerRequired, "specialized_handler_required"),
               QM_JSON_FIELD(qm::PrimitiveInventoryRecord, Status, "status"),
               QM_JSON_FIELD_OMIT(qm::PrimitiveInventoryRecord, Reason, "reason"));
