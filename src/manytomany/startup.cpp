#include "manytomany/startup.h"

#include <mutex>

#include "backend/codegen/capability/projection_structures.h"
#include "backend/exec/execution_analysis.h"
#include "backend/frontend/modern_frontend.h"
#include "backend/lowering/contract_families.h"
#include "backend/lowering/repository_tables.h"
#include "backend/projection/projection_services.h"
#include "backend/semantic/behavior_enums.h"
#include "backend/semantic/exact_integer.h"
#include "backend/semantic/fact_aliases.h"
#include "backend/semantic/frontend_constructs.h"
#include "backend/uast/semantic_document.h"
#include "eval/primitive_table.h"
#include "lang/registry.h"
#include "manytomany/checker.h"

namespace qm {

namespace {

// The external syntax checker as target projection sees it.
ProjectionSyntaxCheck projectionSyntaxCheck(std::string_view target, std::string_view text) {
  TargetSyntaxCheck check = CheckTargetSyntax(target, text);
  return ProjectionSyntaxCheck{check.Checked, check.Valid, check.Failure};
}

}  // namespace

void RunBackendStartup() {
  static std::once_flag once;
  std::call_once(once, [] {
    // 1. Construct table, fact crosswalk. (The intermediate-language routes
    //    are read on first use.)
    (void)frontendConstructExecution();
    (void)frontendFactCrosswalk();
    // 2. The R primitive table by name.
    (void)eval::primitiveIndex();
    // 3. Witness kernels of derived primitives.
    (void)derivedPrimitiveWitnessKernels();
    // 4. The target registry.
    (void)backendRegistry();
    // 5. Repository primitive ids, aliases and recipes. (The kernel tables
    //    of the primitives are constant: nothing to build.)
    (void)repositoryExisting28();
    (void)repositoryPrimitiveAliases();
    (void)repositoryRecipeIDs();
    // The contract-family projections of the lowering contracts.
    (void)contractFamilyProjections();
    // 6. Behaviour enumerations, fact aliases.
    (void)semanticBehaviorEnums();
    (void)auditFactAliases();
    // 7. Typed integer operations.
    (void)integerRules();
    // 8. The structure sets of code generation and projection are constant
    //    tables (backend/uast/projection_sets.h): nothing to build.
    // 9. The frontend registry.
    (void)modernFrontends();
    // 10. The execution-contract check that the compatibility view of a
    // universal AST runs (the view lives below the execution area).
    SetUniversalExecutionContractCheck(&validateUniversalExecutionContracts);
    // 11. The external syntax checker that target projection runs on every
    // candidate text (the checker lives above the projection area).
    SetProjectionSyntaxChecker(&projectionSyntaxCheck);
  });
}

}  // namespace qm
