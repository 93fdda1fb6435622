/*
 * Chains two lazily built, process-wide results. The capability matrix is wrapped as a structure
 * plane, the primitive compiler takes that plane's getter to produce a report, and the report's
 * recipes become the generated lowering rules. Asking for rules therefore triggers the report,
 * while the kernel test needs only the plane.
 */
#include "backend/codegen/capability/primitive_vocabulary.h"

#include "backend/codegen/capability/target_capability.h"
#include "support/lazy_catalogue.h"

namespace qm {
namespace {

LazyCatalogue<PrimitiveCompilerReport>& reportCatalogue() {
  // Allocated once and never deleted, so pointers and references handed out from it stay valid
  // even while other statics are destroyed at exit.
  static auto* const catalogue = new LazyCatalogue<PrimitiveCompilerReport>([](PrimitiveCompilerReport& out) {
    auto report = CompileUniversalPrimitiveSpecsWith(&targetCapabilityStructurePlane);
    if (!report.ok()) return report.error();
    out = std::move(report).value();
    return Error();
  });
  return *catalogue;
}

struct compiledRules {
  std::vector<UniversalLoweringRule> generated;
  std::vector<UniversalLoweringRule> registry;
};

LazyCatalogue<compiledRules>& rulesCatalogue() {
  static auto* const catalogue = new LazyCatalogue<compiledRules>([](compiledRules& out) {
    out.registry = UniversalLoweringRules();
    auto report = CompileUniversalPrimitiveSpecs();
    if (!report.ok()) return report.error();
    out.generated = generatedLoweringRules((*report)->Recipes);
    // Appended by copy after the built-in rules, so a front-to-back search meets a built-in first
    // and `generated` stays intact for its own reader.
    out.registry.insert(out.registry.end(), out.generated.begin(), out.generated.end());
    return Error();
  });
  return *catalogue;
}

}  // namespace

Result<KernelStructurePlane> targetCapabilityStructurePlane() {
  auto matrix = UniversalTargetCapabilityMatrix();
  if (!matrix.ok()) return matrix.error();
  // The matrix is cached for the process: the plane view may point into it.
  const UASTCapabilityPlane* plane = &(*matrix)->Structures;
  KernelStructurePlane view;
  view.Rows = plane->Rows;
  view.Targets = plane->Targets;
  // Captures the plane pointer by value; capturing the local `matrix` by reference would dangle
  // once this function returns.
  view.Status = [plane](std::size_t row, std::size_t column) {
    return plane->Status(static_cast<int64_t>(row), static_cast<int64_t>(column));
  };
  return view;
}

Result<const PrimitiveCompilerReport*> CompileUniversalPrimitiveSpecs() {
  auto& catalogue = reportCatalogue();
  if (const Error& error = catalogue.Load()) return error;
  return &catalogue.Get();
}

Result<std::vector<UniversalLoweringRule>> GeneratedUniversalLoweringRules() {
  auto& catalogue = rulesCatalogue();
  if (const Error& error = catalogue.Load()) return error;
  return catalogue.Get().generated;
}

const std::vector<UniversalLoweringRule>& cachedUniversalLoweringRegistry() {
  auto& catalogue = rulesCatalogue();
  // A true result means the load failed, so `registry` is not read on this path.
  if (catalogue.Load()) {
    // The generated rules failed: the built-in rules alone, built once.
    static const auto* const builtins = new std::vector<UniversalLoweringRule>(UniversalLoweringRules());
    return *builtins;
  }
  return catalogue.Get().registry;
}

std::vector<UniversalLoweringRule> UniversalLoweringRegistry() { return cachedUniversalLoweringRegistry(); }

bool targetSupportsKernel(std::string_view target, std::string_view kernel) {
  // The first outcome is kept, failure included; a failed plane reaches the overload as null.
  static const auto* const plane = new Result<KernelStructurePlane>(targetCapabilityStructurePlane());
  return targetSupportsKernel(plane->ok() ? &plane->value() : nullptr, target, kernel);
}

}  // namespace qm
