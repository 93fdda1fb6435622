/*
 * Compiles the primitive specifications into one report: recipes, dependency rows, transitive
 * closures, an inventory of names, family contracts and a hash. The outermost function gathers the
 * inputs and passes them to the report step, which works on spec indexes, so specs, recipes,
 * dependency rows and closures all line up by position. Family contracts join the projection table
 * with the lowering rules. A separate function turns compiled recipes into lowering rules that
 * apply them.
 */
#include "backend/lowering/primitive_compiler.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>

#include "backend/exec/execution_handlers.h"
#include "backend/lowering/contract_families.h"
#include "backend/lowering/primitive_kernels.h"
#include "backend/semantic/compiler_evidence.h"
#include "backend/uast/contract_nodes.h"
#include "support/hash.h"
#include "support/unicode.h"

namespace qm {
namespace {

// Writes an integer row, an empty one as null.
void writeRow(json::Writer& w, const std::vector<int64_t>& row) {
  // A spec without dependencies is therefore hashed as null, not as an empty array. Changing this
  // would change the basis hash.
  if (row.empty()) {
    w.Null();
    return;
  }
  json::Encode(w, row);
}

// SHA-256 of {"S": specs, "R": recipes, "D": dependency rows}.
Result<std::string> reportHash(const PrimitiveCompilerReport& report) {
  json::Writer w;
  w.BeginObject();
  w.Key("S");
  json::Encode(w, report.Specs);
  w.Key("R");
  json::Encode(w, report.Recipes);
  w.Key("D");
  w.BeginArray();
  for (const auto& row : report.PrimitiveDependencies) writeRow(w, row);
  w.EndArray();
  w.EndObject();
  auto text = std::move(w).Finish();
  if (!text.ok()) return text.error();
  return Sha256Hex(*text);
}

}  // namespace

// Yields one contract for each projection, in id order, whatever rules are passed. A rule without
// a projection adds nothing, and a projection without a rule is reported as missing one.
std::vector<PrimitiveFamilyContract> compilePrimitiveFamilyContractsWith(
    const std::vector<UniversalLoweringRule>& builtinRules) {
  std::map<std::string, const UniversalLoweringRule*> rules;
  // The map points into the caller's list, which must stay unchanged during this call. If two ids
  // differ only in case, the later rule wins.
  for (const auto& rule : builtinRules) rules[unicode::ToLower(rule.ID)] = &rule;
  const UASTExecutionHandlerTable handlers = executionPrimitiveHandlers();
  std::vector<PrimitiveFamilyContract> out;
  for (const auto& [id, projection] : contractFamilyProjections()) {
    PrimitiveFamilyContract contract;
    contract.ID = id;
    contract.Family = projection.Family;
    contract.Kernel = projection.Kernel;
    contract.CanonicalOp = projection.CanonicalOp;
    auto it = rules.find(id);
    const UniversalLoweringRule* rule = it == rules.end() ? nullptr : it->second;
    contract.RuleRegistered = rule != nullptr;
    // The projection and the rule must both agree. Whether the rule has an applier is not
    // considered here, unlike in the list of recovered recipes below.
    const bool productive = projection.Executable && !projection.CanonicalOp.empty() && rule != nullptr &&
                            rule->Implemented && !rule->ValidationOnly && rule->PreservationClass == "EXACT";
    contract.Executable = productive;
    if (productive) {
      contract.Status = "PRODUCTIVE";
      contract.Handler = "canonical-uast-projector";
      // The first handler whose name equals the kernel or the canonical operation, ignoring case,
      // replaces the default. With no match the projector name stays.
      for (const auto& [name, handler] : handlers) {
        if (equalFold(name, projection.Kernel) || equalFold(name, projection.CanonicalOp)) {
          contract.Handler = handler.name;
          break;
        }
      }
    } else if (rule == nullptr) {
      contract.Status = "MISSING_RULE";
    } else if (rule->ValidationOnly) {
      // Tested only once the rule is known to exist. What remains as unresolved is, for example, a
      // rule that is not validation-only but whose projection is not executable.
      contract.Status = "VALIDATION_ONLY";
    } else {
      contract.Status = "UNRESOLVED";
    }
    out.push_back(std::move(contract));
  }
  return out;
}

std::vector<PrimitiveFamilyContract> CompilePrimitiveFamilyContracts() {
  return compilePrimitiveFamilyContractsWith(UniversalLoweringRules());
}

Result<PrimitiveCompilerReport> compilePrimitiveReport(const PrimitiveCompilerInputs& inputs,
                                                       const KernelStructurePlane* plane) {
  PrimitiveCompilerReport report;
  report.Specs = inputs.Specs;
  auto recipes = compilePrimitiveRecipes(report.Specs);
  if (!recipes.ok()) return recipes.error();
  report.Recipes = std::move(recipes).value();
  const std::size_t n = report.Specs.size();

  std::map<std::string, int64_t, std::less<>> position;
  // Maps each id to its index, the form in which dependencies and closures are stored. For a
  // repeated id the last index is kept.
  for (std::size_t i = 0; i < n; ++i) position[report.Specs[i].ID] = static_cast<int64_t>(i);

  report.PrimitiveDependencies.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    for (const auto& name : report.Recipes[i].Dependencies) {
      // A dependency naming no specification gets no edge. Recipes are read by spec index here, so
      // their order must match the specs.
      if (auto it = position.find(name); it != position.end()) report.PrimitiveDependencies[i].push_back(it->second);
    }
  }
  // Breadth-first over the dependency rows from each specification.
  report.Closure.resize(n);
  // Holds the start index that last reached each spec, so it needs no clearing between searches.
  // During the search from 2, a spec marked 1 still counts as unvisited; -1 matches no start.
  std::vector<int64_t> seen(n, -1);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<int64_t>& visited = report.Closure[i];
    std::deque<int64_t> queue{static_cast<int64_t>(i)};
    // Marking the start first keeps a dependency cycle from queuing it again. The start itself
    // belongs to its closure.
    seen[i] = static_cast<int64_t>(i);
    while (!queue.empty()) {
      const int64_t at = queue.front();
      queue.pop_front();
      visited.push_back(at);
      for (int64_t next : report.PrimitiveDependencies[static_cast<std::size_t>(at)]) {
        if (seen[static_cast<std::size_t>(next)] == static_cast<int64_t>(i)) continue;
        seen[static_cast<std::size_t>(next)] = static_cast<int64_t>(i);
        queue.push_back(next);
      }
    }
    // Sorting discards the visiting order, so the witness lists members by spec index, and an
    // arrow in it need not be a dependency. If spec 2 needs 1 and 1 needs 0, the closure is 0, 1,
    // 2 and the witness begins with spec 0.
    std::sort(visited.begin(), visited.end());
    std::string witness;
    for (std::size_t k = 0; k < visited.size(); ++k) {
      if (k > 0) witness += " -> ";
      witness += report.Specs[static_cast<std::size_t>(visited[k])].ID;
    }
    report.Witness[report.Specs[i].ID] = std::move(witness);
  }

  report.AtomicPrimitives = genericAtomicPrimitiveIDs();
  // The set merges kernels shared by several atomic primitives and puts them in sorted order. An
  // id without a kernel contributes an empty name.
  std::set<std::string> kernels;
  for (const auto& id : report.AtomicPrimitives) kernels.insert(GenericAtomicKernel(id).value_or(""));
  report.KernelClasses.assign(kernels.begin(), kernels.end());
  report.DerivedCount = std::count_if(report.Specs.begin(), report.Specs.end(),
                                      [](const SemanticPrimitiveSpec& s) { return s.Class == "DERIVED"; });
  // Needs the specs, recipes and dependency rows to be final. Fields filled in later, such as the
  // inventory and family contracts, do not affect the hash.
  auto hash = reportHash(report);
  if (!hash.ok()) return hash.error();
  report.BasisHash = std::move(hash).value();

  for (const auto& spec : report.Specs) report.Inventory.push_back("spec:" + spec.ID);
  for (const auto& rule : inputs.BuiltinRules) report.Inventory.push_back("lowering:" + rule.ID);
  for (const auto& name : inputs.ExecutionPrimitives) report.Inventory.push_back("execution:" + name);
  for (const auto& id : inputs.OraclePrimitives) report.Inventory.push_back("oracle:" + id);
  // The prefixes keep equal names from different sources apart and also group the result:
  // execution, lowering, oracle, then spec.
  std::stable_sort(report.Inventory.begin(), report.Inventory.end());

  for (const auto& id : inputs.OraclePrimitives) {
    // Keeps the oracle ids that are also specification ids, compared exactly, including case.
    if (position.count(id) != 0) report.CompilerOraclePrimitiveCoverage.push_back(id);
  }
  std::sort(report.CompilerOraclePrimitiveCoverage.begin(), report.CompilerOraclePrimitiveCoverage.end());
  report.FamilyContracts = compilePrimitiveFamilyContractsWith(inputs.BuiltinRules);
  for (const auto& rule : inputs.BuiltinRules) {
    // Being marked implemented is not enough here: the rule must also hold a callable applier.
    if (rule.Implemented && rule.PreservationClass == "EXACT" && rule.Applier) {
      report.RecoveredExactRecipes.push_back(rule.ID);
    }
  }
  report.DerivedWithHandlers = 0;
  // Comes after all the assignments above, so the report it receives already holds the family
  // contracts, inventory and recovered recipes.
  classifyPrimitiveInventory(report, inputs.BuiltinRules, plane);
  return report;
}

Result<PrimitiveCompilerReport> CompileUniversalPrimitiveSpecsWith(const KernelStructurePlaneSource& source) {
  auto specs = parsePrimitiveSpecs();
  if (!specs.ok()) return specs.error();
  PrimitiveCompilerInputs inputs;
  inputs.Specs = std::move(specs).value();
  inputs.BuiltinRules = UniversalLoweringRules();
  for (std::string_view label : kUASTExecutionPrimitiveLabels) inputs.ExecutionPrimitives.emplace_back(label);
  inputs.OraclePrimitives = compilerOraclePrimitiveIDs();
  // A missing source or a failed plane is not an error for the report: it is compiled all the
  // same, with a null plane handed to the classification.
  Result<KernelStructurePlane> plane =
      source ? source() : Result<KernelStructurePlane>(Error::New("no target capability matrix"));
  return compilePrimitiveReport(inputs, plane.ok() ? &plane.value() : nullptr);
}

// Makes one rule per recipe, in the same order. A primitive SUM becomes the rule "generated.sum"
// with source semantic "sum".
std::vector<UniversalLoweringRule> generatedLoweringRules(const std::vector<GeneratedLoweringRecipe>& recipes) {
  std::vector<UniversalLoweringRule> rules;
  rules.reserve(recipes.size());
  for (const auto& recipe : recipes) {
    UniversalLoweringRule rule;
    const std::string lower = unicode::ToLower(recipe.Primitive);
    rule.ID = "generated." + lower;
    rule.SourceSemantic = lower;
    rule.ResultSemantics = {"generated.recipe"};
    rule.PreservationClass = "EXACT";
    rule.EvidenceStatus = "GENERATED_SPEC";
    rule.Implemented = true;
    rule.ValidationOnly = false;
    // The cost before is set one above the step count, so the rule shows a gain of one whatever
    // its length: three steps give 4 and 3, none gives 1 and 0.
    rule.ComplexityBefore = static_cast<int64_t>(recipe.Steps.size()) + 1;
    rule.ComplexityAfter = static_cast<int64_t>(recipe.Steps.size());
    // The recipe is immutable once compiled: the rule and its copies share it.
    auto own = std::make_shared<const GeneratedLoweringRecipe>(recipe);
    // The node id is ignored, because the recipe is applied to the document as a whole. Capturing
    // the shared pointer keeps the recipe alive after the caller's list is gone.
    rule.Applier = [own](UniversalASTDocument& document, int64_t /*node_id*/) {
      return applyGeneratedRecipe(document, *own);
    };
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace qm
