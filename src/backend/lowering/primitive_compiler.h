// The primitive compiler: the specification list compiled into lowering
// recipes, with the dependency closure, witnesses, kernel classes, the
// inventory of every primitive the system names and its classification, the
// contract-family contracts, and the generated lowering rules that follow
// the built-in ones in the lowering registry.
//
// This module computes; the once-per-process report over the real
// capability matrix, the generated rules and the registry are handed out by
// backend/codegen/capability/primitive_vocabulary.h.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/lowering/lowering_rules.h"
#include "backend/lowering/primitive_inventory.h"
#include "backend/lowering/primitive_recipes.h"
#include "backend/lowering/primitive_specs.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

// The state of one lowering contract of the contract-family table.
struct PrimitiveFamilyContract {
  std::string ID;
  std::string Family;
  std::string Kernel;
  std::string CanonicalOp;
  bool Executable = false;  // the productive verdict
  bool RuleRegistered = false;
  std::string Handler;  // execution primitive handler, or "canonical-uast-projector"
  std::string Status;   // PRODUCTIVE, MISSING_RULE, VALIDATION_ONLY, UNRESOLVED
};

struct PrimitiveCompilerReport {
  std::vector<SemanticPrimitiveSpec> Specs;
  std::vector<GeneratedLoweringRecipe> Recipes;
  std::vector<std::vector<int64_t>> PrimitiveDependencies;
  std::vector<std::vector<int64_t>> Closure;
  std::map<std::string, std::string> Witness;
  std::vector<std::string> AtomicPrimitives;
  std::vector<std::string> KernelClasses;
  int64_t DerivedCount = 0;
  int64_t DerivedWithHandlers = 0;
  std::string BasisHash;
  std::vector<std::string> Inventory;
  std::vector<PrimitiveInventoryRecord> InventoryRecords;
  std::vector<std::vector<int64_t>> ClassificationMatrix;
  std::vector<std::string> ClassificationColumns;
  std::vector<std::string> DirectPrimitives;
  std::vector<std::string> ParameterizedAtomic;  // nothing fills it
  std::vector<std::string> RuntimeOnly;
  std::vector<std::string> ValidationOnly;
  std::vector<std::string> Unresolved;  // stays empty
  std::vector<std::string> ContractGaps;
  std::vector<std::vector<int64_t>> EquivalenceMatrix;
  std::vector<std::vector<int64_t>> RequiredPrimitiveMatrix;
  std::map<std::string, std::vector<std::string>> TargetBasis;
  int64_t GeneratedRulesRegistered = 0;
  int64_t GeneratedClosureReachable = 0;
  int64_t GeneratedExecutorReachable = 0;
  std::map<std::string, std::string> KernelMatrix;
  std::vector<std::string> RecoveredExactRecipes;
  std::vector<PrimitiveFamilyContract> FamilyContracts;
  std::vector<std::string> CompilerOraclePrimitiveCoverage;
};

// One contract per contract id of the contract-family table, ascending:
// PRODUCTIVE when the projection is executable with a canonical operation
// and its rule exists, is implemented, is not validation-only and is EXACT
// (handler: the execution primitive named like the kernel or the canonical
// operation, ignoring case, else "canonical-uast-projector"); otherwise
// MISSING_RULE, VALIDATION_ONLY or UNRESOLVED.
std::vector<PrimitiveFamilyContract> CompilePrimitiveFamilyContracts();
std::vector<PrimitiveFamilyContract> compilePrimitiveFamilyContractsWith(
    const std::vector<UniversalLoweringRule>& builtinRules);

// What a report is compiled from; the real sources are read by
// CompileUniversalPrimitiveSpecsWith.
struct PrimitiveCompilerInputs {
  std::vector<SemanticPrimitiveSpec> Specs;
  std::vector<UniversalLoweringRule> BuiltinRules;
  std::vector<std::string> ExecutionPrimitives;  // names, registry order
  std::vector<std::string> OraclePrimitives;
};

// The report over given inputs and structure plane (null: the capability
// matrix failed). Errors of compilePrimitiveRecipes come back unchanged.
Result<PrimitiveCompilerReport> compilePrimitiveReport(const PrimitiveCompilerInputs& inputs,
                                                       const KernelStructurePlane* plane);

// The report over the compiled-in specifications, the built-in rules, the
// execution primitives and the oracle primitive ids, with the structure
// plane `source` gives (its error empties every target basis). Errors of the
// specification list and of the recipes come back unchanged.
Result<PrimitiveCompilerReport> CompileUniversalPrimitiveSpecsWith(const KernelStructurePlaneSource& source);

// One generated rule per recipe, in recipe order: id "generated." + the
// primitive in lower case, EXACT, GENERATED_SPEC, implemented, complexity
// steps+1 to steps, applying the recipe with applyGeneratedRecipe.
std::vector<UniversalLoweringRule> generatedLoweringRules(const std::vector<GeneratedLoweringRecipe>& recipes);

}  // namespace qm

QM_JSON_RECORD(qm::PrimitiveFamilyContract, QM_JSON_FIELD(qm::PrimitiveFamilyContract, ID, "id"),
               QM_JSON_FIELD(qm::PrimitiveFamilyContract, Family, "family"),
               QM_JSON_FIELD(qm::PrimitiveFamilyContract, Kernel, "kernel"),
               QM_JSON_FIELD(qm::PrimitiveFamilyContract, CanonicalOp, "canonical_operation"),
               QM_JSON_FIELD(qm::PrimitiveFamilyContract, Executable, "executable"),
               QM_JSON_FIELD(qm::PrimitiveFamilyContract, RuleRegistered, "rule_registered"),
               QM_JSON_FIELD_OMIT(qm::PrimitiveFamilyContract, Handler, "handler"),
               QM_JSON_FIELD(qm::PrimitiveFamilyContract, Status, "status"));

QM_JSON_RECORD(qm::PrimitiveCompilerReport, QM_JSON_FIELD(qm::PrimitiveCompilerReport, Specs, "specs"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, Recipes, "recipes"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, PrimitiveDependencies, "primitive_dependencies"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, Closure, "closure"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, Witness, "witness"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, AtomicPrimitives, "atomic_primitives"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, KernelClasses, "kernel_classes"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, DerivedCount, "derived_count"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, DerivedWithHandlers, "derived_with_handlers"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, BasisHash, "basis_hash"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, Inventory, "inventory"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, InventoryRecords, "inventory_records"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, ClassificationMatrix, "classification_matrix"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, ClassificationColumns, "classification_columns"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, DirectPrimitives, "direct_primitives"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, ParameterizedAtomic, "parameterized_atomic_primitives"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, RuntimeOnly, "runtime_only_primitives"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, ValidationOnly, "validation_only_primitives"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, Unresolved, "unresolved_primitives"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, ContractGaps, "contract_gaps"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, EquivalenceMatrix, "equivalence_matrix"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, RequiredPrimitiveMatrix, "required_primitive_matrix"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, TargetBasis, "target_basis"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, GeneratedRulesRegistered, "generated_rules_registered"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, GeneratedClosureReachable,
                             "generated_rules_closure_reachable"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, GeneratedExecutorReachable,
                             "generated_rules_executor_reachable"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, KernelMatrix, "kernel_matrix"),
               QM_JSON_FIELD(qm::PrimitiveCompilerReport, RecoveredExactRecipes, "recovered_exact_recipes"),
               QM_JSON_FIELD_OMIT(qm::PrimitiveCompilerReport, FamilyContracts, "family_contracts"),
               QM_JSON_FIELD_OMIT(qm::PrimitiveCompilerReport, CompilerOraclePrimitiveCoverage,
                                  "compiler_oracle_primitive_coverage"));
