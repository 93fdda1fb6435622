/*
 * Gives every inventory entry of a report one class and status, and works out which atomic
 * primitives each backend renders directly. classifyPrimitiveInventory first builds the recipe
 * matrices and target bases, then splits each "source:id" entry and passes it to the classifier
 * for its source. The outcome lands in a record, a matrix row and, for some statuses, a list of
 * ids. Target support runs from primitive to kernel class, from there to structural kinds, and
 * ends at a "direct" cell of the structure plane. Inventory, Specs, Recipes and AtomicPrimitives
 * must be filled beforehand.
 */
#include "backend/lowering/primitive_inventory.h"

#include <map>

#include "backend/lowering/lowering_rules.h"
#include "backend/lowering/primitive_compiler.h"
#include "backend/lowering/primitive_kernels.h"
#include "lang/registry.h"

namespace qm {
namespace {

struct kernelKinds {
  std::string_view kernel;
  std::vector<std::string_view> kinds;
};

// Kernel class -> the structural kinds that render it, asked in this order.
// SelectorExpr and RaiseStmt are no kinds of the basis: their rows are never
// found.
const std::vector<kernelKinds>& kernelKindTable() {
  // Allocated once and never deleted, so references into the rows stay valid even while other
  // static objects are being destroyed.
  static const auto* const table = new std::vector<kernelKinds>{
      {"BINARY", {"OperationExpr"}},
      {"SHIFT", {"OperationExpr"}},
      {"COMPARE", {"OperationExpr"}},
      {"LOGICAL_BINARY", {"OperationExpr"}},
      {"LOGICAL_UNARY", {"OperationExpr"}},
      {"REDUCE", {"OperationExpr", "AggregateExpr"}},
      {"CALL", {"CallExpr"}},
      {"CONTROL", {"IfStmt", "LoopStmt", "ForEachStmt", "ReturnStmt"}},
      {"ITERATION", {"LoopStmt", "ForEachStmt"}},
      {"COLLECTION", {"AggregateExpr"}},
      {"INDEX", {"IndexExpr", "SliceExpr"}},
      {"MEMBER", {"MemberAccessExpr", "SelectorExpr"}},
      {"ALLOCATION", {"AggregateExpr"}},
      {"MODULE", {"ModuleDecl"}},
      {"CONVERSION", {"OperationExpr"}},
      {"EXCEPTION", {"TryStmt", "RaiseStmt"}},
      {"BINDING", {"AssignStmt", "SymbolRef"}},
      {"LITERAL", {"LiteralExpr"}},
      {"CONSTANT", {"LiteralExpr"}},
  };
  return *table;
}

// Exact match by linear scan. The first of equal entries wins and -1 means absent, so callers must
// test the sign before using the result as an index.
int64_t firstPosition(const std::vector<std::string>& list, std::string_view value) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == value) return static_cast<int64_t>(i);
  }
  return -1;
}

// Either pointer may be null. The flags are set only when both specification and recipe exist;
// without a recipe, `handled` stays false and a DERIVED specification ends as a gap under the
// handler reason.
void classifySpec(PrimitiveInventoryRecord& r, const SemanticPrimitiveSpec* spec,
                  const GeneratedLoweringRecipe* recipe) {
  r.Class = "DERIVED";
  r.SpecPresent = spec != nullptr;
  bool handled = false;
  if (spec != nullptr && recipe != nullptr) {
    r.RecipeGenerated = r.RuleRegistered = r.ClosureReachable = true;
    handled = nativeRecipeHasStructuralHandler(*recipe);
    r.ExecutorReachable = r.TargetTerminalReachable = handled;
    r.SpecializedHandlerRequired = !handled;
  }
  if (spec == nullptr) {
    r.Class = r.Status = "CONTRACT_GAP";
    r.Reason = "specification missing";
  } else if (spec->Class == "DERIVED" && !handled) {
    r.Class = r.Status = "CONTRACT_GAP";
    r.Reason = "generated recipe has no verified structural graph handler";
  } else if (spec->Class == "ATOMIC") {
    // An ATOMIC specification gets its status without needing a recipe or a handler, so its
    // reachability flags may still be false.
    r.Class = "ATOMIC";
    r.Status = "ATOMIC_EXECUTABLE";
  } else {
    r.Status = "DERIVED_EXECUTABLE";
  }
}

void classifyOracle(PrimitiveInventoryRecord& r) {
  r.Class = "PARAMETERIZED_ATOMIC";
  auto kernel = GenericAtomicKernel(r.ID);
  // A lookup that succeeds with an empty kernel name counts as no binding.
  if (kernel && !kernel->empty()) {
    r.Status = "ATOMIC_EXECUTABLE";
    r.ClosureReachable = r.ExecutorReachable = r.TargetTerminalReachable = true;
  } else {
    r.Class = r.Status = "CONTRACT_GAP";
    r.Reason = "oracle primitive has no canonical kernel binding";
  }
}

void classifyLowering(PrimitiveInventoryRecord& r, const UniversalLoweringRule* rule) {
  r.Class = "DERIVED";
  r.RuleRegistered = rule != nullptr;
  const bool usable = rule != nullptr && rule->Implemented && !rule->ValidationOnly;
  r.ClosureReachable = r.ExecutorReachable = r.TargetTerminalReachable = usable;
  r.SpecializedHandlerRequired = rule != nullptr && static_cast<bool>(rule->Applier);
  // ValidationOnly is tested before Implemented, so a rule with both set becomes VALIDATION_ONLY
  // rather than DIRECT, in line with `usable`, which is false for it.
  if (rule != nullptr && rule->ValidationOnly) {
    r.Class = r.Status = "VALIDATION_ONLY";
    r.Reason = "evidence contract is closed as non-executable validation";
  } else if (rule != nullptr && rule->Implemented) {
    r.Status = "DIRECT";
  } else {
    r.Class = r.Status = "CONTRACT_GAP";
    r.Reason = "no exact generated recipe or implemented rule";
  }
}

void classifyExecution(PrimitiveInventoryRecord& r) {
  r.Class = "ATOMIC";
  r.RuleRegistered = r.ClosureReachable = r.ExecutorReachable = true;
  // This flag does not follow the status: "syntax" ends as VALIDATION_ONLY and "runtime" as
  // RUNTIME_ONLY, yet both keep it true.
  r.TargetTerminalReachable = r.ID != "validation" && r.ID != "metadata";
  if (r.ID == "runtime") {
    r.Class = r.Status = "RUNTIME_ONLY";
  } else if (r.ID == "validation" || r.ID == "metadata" || r.ID == "syntax") {
    r.Class = r.Status = "VALIDATION_ONLY";
  } else {
    r.Status = "ATOMIC_EXECUTABLE";
  }
}

}  // namespace

const std::vector<std::string>& primitiveClassificationColumns() {
  static const auto* const columns = new std::vector<std::string>{
      "DERIVED",         "ATOMIC", "PARAMETERIZED_ATOMIC", "TARGET_TERMINAL", "RUNTIME_ONLY",
      "VALIDATION_ONLY", "ALIAS",  "CONTRACT_GAP"};
  return *columns;
}

const std::vector<std::string_view>& kernelStructuralKinds(std::string_view kernel) {
  // Static because the function returns a reference, which must outlive the call for an unknown
  // kernel class too.
  static const std::vector<std::string_view> none;
  for (const auto& row : kernelKindTable()) {
    if (row.kernel == kernel) return row.kinds;
  }
  return none;
}

bool targetSupportsKernel(const KernelStructurePlane* plane, std::string_view target, std::string_view kernel) {
  if (plane == nullptr) return false;
  const int64_t column = firstPosition(plane->Targets, NormalizeLanguage(target));
  if (column < 0) return false;
  for (std::string_view kind : kernelStructuralKinds(kernel)) {
    const int64_t row = firstPosition(plane->Rows, kind);
    // A kind the plane has no row for is skipped, and an empty Status function is never called,
    // since that would throw. Only "direct" counts: for CONTROL, with IfStmt "lowerable" and
    // LoopStmt "direct", the second kind gives true.
    if (row >= 0 && plane->Status &&
        plane->Status(static_cast<std::size_t>(row), static_cast<std::size_t>(column)) == "direct") {
      return true;
    }
  }
  return false;
}

void classifyPrimitiveInventory(PrimitiveCompilerReport& report, const std::vector<UniversalLoweringRule>& builtinRules,
                                const KernelStructurePlane* plane) {
  const std::vector<std::string>& columns = primitiveClassificationColumns();
  report.ClassificationColumns = columns;
  report.KernelMatrix.clear();

  // A cell is 1 where the recipe's primitive is the specification's id.
  std::map<std::string, std::vector<std::size_t>, std::less<>> recipesOf;
  // Collects all positions per primitive, so repeated recipes each get their cell. With recipes A,
  // B, A the row of specification A is 1 0 1.
  for (std::size_t j = 0; j < report.Recipes.size(); ++j) recipesOf[report.Recipes[j].Primitive].push_back(j);
  report.EquivalenceMatrix.assign(report.Specs.size(), std::vector<int64_t>(report.Recipes.size(), 0));
  for (std::size_t i = 0; i < report.Specs.size(); ++i) {
    if (auto it = recipesOf.find(report.Specs[i].ID); it != recipesOf.end()) {
      for (std::size_t j : it->second) report.EquivalenceMatrix[i][j] = 1;
    }
  }
  report.RequiredPrimitiveMatrix.assign(report.Recipes.size(), std::vector<int64_t>(report.AtomicPrimitives.size(), 0));
  for (std::size_t j = 0; j < report.Recipes.size(); ++j) {
    for (const auto& step : report.Recipes[j].Steps) {
      for (std::size_t k = 0; k < report.AtomicPrimitives.size(); ++k) {
        // Marks presence, not frequency: an operation used by three steps still gives 1, and a
        // step whose operation is not an atomic primitive leaves no mark.
        if (report.AtomicPrimitives[k] == step.Operation) report.RequiredPrimitiveMatrix[j][k] = 1;
      }
    }
  }

  // Runs parallel to AtomicPrimitives, so each kernel class is looked up once and not again for
  // every backend.
  std::vector<std::string> kernelOf(report.AtomicPrimitives.size());
  for (std::size_t k = 0; k < report.AtomicPrimitives.size(); ++k) {
    kernelOf[k] = GenericAtomicKernel(report.AtomicPrimitives[k]).value_or("");
  }
  report.TargetBasis.clear();
  for (const BackendSpec& backend : backendRegistry()) {
    // Remembers the answer per kernel class, as many primitives can share one. It must start
    // afresh for each backend, because the answer depends on the target.
    std::map<std::string, bool, std::less<>> supports;
    // The subscript creates the entry, so each backend appears in TargetBasis even when its basis
    // stays empty.
    std::vector<std::string>& basis = report.TargetBasis[backend.ID];
    for (std::size_t k = 0; k < report.AtomicPrimitives.size(); ++k) {
      auto it = supports.find(kernelOf[k]);
      if (it == supports.end()) {
        it = supports.emplace(kernelOf[k], targetSupportsKernel(plane, backend.ID, kernelOf[k])).first;
      }
      if (it->second) basis.push_back(report.AtomicPrimitives[k]);
    }
  }
  for (std::size_t k = 0; k < report.AtomicPrimitives.size(); ++k) {
    report.KernelMatrix[report.AtomicPrimitives[k]] = kernelOf[k];
  }

  // The three indexes hold pointers into report.Specs, report.Recipes and builtinRules, so those
  // vectors must not grow or be reordered until the loop below ends. Of entries with the same id,
  // the last one wins.
  std::map<std::string, const SemanticPrimitiveSpec*, std::less<>> specs;
  for (const auto& spec : report.Specs) specs[spec.ID] = &spec;
  std::map<std::string, const GeneratedLoweringRecipe*, std::less<>> recipes;
  for (const auto& recipe : report.Recipes) recipes[recipe.Primitive] = &recipe;
  std::map<std::string, const UniversalLoweringRule*, std::less<>> rules;
  for (const auto& rule : builtinRules) rules[rule.ID] = &rule;
  auto lookup = [](const auto& index, const std::string& id) {
    auto it = index.find(id);
    return it == index.end() ? nullptr : it->second;
  };

  int64_t executorReachable = 0;
  for (const std::string& entry : report.Inventory) {
    PrimitiveInventoryRecord r;
    // Only the first colon splits: "lowering:a:b" gives source "lowering" and id "a:b". An entry
    // without a colon gets a source no branch below accepts and so becomes a contract gap.
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) {
      r.Source = "unknown";
      r.ID = entry;
    } else {
      r.Source = entry.substr(0, colon);
      r.ID = entry.substr(colon + 1);
    }
    r.DependenciesKnown = true;
    if (r.Source == "spec") {
      classifySpec(r, lookup(specs, r.ID), lookup(recipes, r.ID));
      if (r.ExecutorReachable) ++executorReachable;
      if (r.Class == "DERIVED" && r.SpecializedHandlerRequired) ++report.DerivedWithHandlers;
    } else if (r.Source == "oracle") {
      classifyOracle(r);
    } else if (r.Source == "lowering") {
      classifyLowering(r, lookup(rules, r.ID));
    } else if (r.Source == "execution") {
      classifyExecution(r);
    } else {
      r.Class = r.Status = "CONTRACT_GAP";
      r.Reason = "unknown inventory source";
    }
    std::vector<int64_t> row(columns.size(), 0);
    // The row has a single 1, in the column named like the class: ATOMIC gives 0 1 0 0 0 0 0 0. A
    // new class name must also be added to the columns, or its row would be all zeros.
    for (std::size_t c = 0; c < columns.size(); ++c) row[c] = columns[c] == r.Class ? 1 : 0;
    report.ClassificationMatrix.push_back(std::move(row));
    // The lists are chosen by status, not class; a DIRECT entry has class DERIVED. They are
    // appended to without being cleared, so the function expects a report it has not filled
    // before. The ids lose their source, so one id named by two sources can appear twice.
    if (r.Status == "DIRECT") report.DirectPrimitives.push_back(r.ID);
    if (r.Status == "CONTRACT_GAP") report.ContractGaps.push_back(r.ID);
    if (r.Status == "RUNTIME_ONLY") report.RuntimeOnly.push_back(r.ID);
    if (r.Status == "VALIDATION_ONLY") report.ValidationOnly.push_back(r.ID);
    if (r.Status == "UNRESOLVED") report.Unresolved.push_back(r.ID);
    // Must stay last, since the record is moved from here.
    report.InventoryRecords.push_back(std::move(r));
  }
  // Both counters equal the number of recipes, as generatedLoweringRules makes one rule per
  // recipe. The executor counter instead counts inventory entries with source "spec" whose recipe
  // has a structural handler.
  report.GeneratedRulesRegistered = static_cast<int64_t>(report.Recipes.size());
  report.GeneratedClosureReachable = static_cast<int64_t>(report.Recipes.size());
  report.GeneratedExecutorReachable = executorReachable;
}

}  // namespace qm
