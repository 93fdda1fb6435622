/*
 * Groups the projection classes that are not directly projectable into archetypes and records
 * which catalogued renderers can serve each one. A fixed table maps a projection form to a
 * renderer binding, and the generated catalog is a flattened, sorted copy of that table. The
 * harvest computes a signature for a class from its contracts, gives classes with equal signatures
 * one archetype, then checks the archetype's contracts against the catalog entries. That check
 * goes back to the table by form, so the table feeds both sides of the match.
 */
#include "backend/codegen/renderer_harvest.h"

#include <algorithm>
#include <cstdio>

#include "backend/uast/projection_sets.h"

namespace qm {
namespace {

std::string join(const std::vector<std::string>& values, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += sep;
    out += values[i];
  }
  return out;
}

// An unknown key gives an empty string, which the signature code treats as "no role" and drops.
std::string useOf(const std::map<std::string, std::string>& uses, const std::string& key) {
  auto it = uses.find(key);
  return it == uses.end() ? std::string() : it->second;
}

bool endsWith(std::string_view text, std::string_view tail) {
  // The size test must come first: with a longer tail the subtraction would wrap around and substr
  // would throw.
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

const std::map<std::string, ProjectionRendererBinding, std::less<>>& generatedProjectionRendererBindings() {
  // Built on the first call and shared afterwards. The comparator std::less<> lets the lookup
  // below search by string_view.
  static const std::map<std::string, ProjectionRendererBinding, std::less<>> kBindings = [] {
    struct Row {
      const char* form;
      const char* renderer;
      const char* function;
    };
    const Row rows[] = {
        {"uast.core.syntax", "uast.core", "(*targetGen).uastStatement/uastExpression"},
        {"uast.aggregate.runtime_list", "uast.aggregate", "(*targetGen).uastAggregateExpression"},
        {"uast.declaration.mutable", "uast.variable", "(*targetGen).uastStatement"},
        {"uast.declaration.group", "uast.declaration_group", "(*targetGen).uastStatement"},
        {"uast.atomic.direct", "uast.atomic.direct", "(*targetGen).uastStatement/uastExpression"},
        {"uast.statement.direct", "uast.statement.direct", "(*targetGen).uastStatement"},
        {"uast.metadata.none", "uast.metadata", "(*targetGen).uastStatement"},
        {"uast.fallback.runtime", "uast.fallback.runtime", "(*targetGen).uastFallbackStatement/uastFallbackExpression"},
    };
    std::map<std::string, ProjectionRendererBinding, std::less<>> out;
    for (const Row& row : rows) {
      // The form is both the key and a field of the binding. The source file and the reusable flag
      // are the same for every row, so a new row needs only its three strings.
      out[row.form] = ProjectionRendererBinding{row.form, row.renderer, "uast_target_codegen", row.function, true};
    }
    return out;
  }();
  return kBindings;
}

// Returns a copy, or nullopt for a form that is not in the table; the match must be exact.
std::optional<ProjectionRendererBinding> generatedProjectionRendererBinding(std::string_view form) {
  const auto& bindings = generatedProjectionRendererBindings();
  auto it = bindings.find(form);
  if (it == bindings.end()) return std::nullopt;
  return it->second;
}

std::vector<ProjectionRendererCatalogEntry> generatedRendererCatalog() {
  std::vector<ProjectionRendererCatalogEntry> catalog;
  for (const auto& [form, binding] : generatedProjectionRendererBindings()) {
    ProjectionRendererCatalogEntry entry;
    entry.RendererID = binding.RendererID;
    entry.SourceFile = binding.SourceFile;
    entry.SourceFunction = binding.Function;
    entry.SyntacticCategory = "syntax_support";
    entry.TargetScope = "shared";
    entry.ReturnsDocOrSource = "doc";
    entry.Reusable = binding.Reusable;
    catalog.push_back(std::move(entry));
  }
  // The map is walked in form order, which differs from renderer order: "uast.declaration.mutable"
  // comes fifth by form, but its renderer "uast.variable" sorts last. Entries with equal renderer
  // IDs would keep their form order.
  std::stable_sort(catalog.begin(), catalog.end(),
                   [](const auto& a, const auto& b) { return a.RendererID < b.RendererID; });
  return catalog;
}

Result<std::vector<ProjectionRendererCatalogEntry>> HarvestProjectionRenderers() { return generatedRendererCatalog(); }

// The tests run in order and the first hit wins, so a name holding both words, such as
// "uastStatement/uastExpression", is an "expression". The match is case-sensitive:
// "(*targetGen).x" reaches "target_support" through its lower-case "target".
std::string rendererSyntaxCategory(std::string_view decorated) {
  auto has = [&](std::string_view part) { return decorated.find(part) != std::string_view::npos; };
  if (has("Expression") || endsWith(decorated, ".expr")) return "expression";
  if (has("Statement") || endsWith(decorated, ".stmt")) return "statement";
  if (has("Project")) return "projector";
  if (has("Prelude") || has("target")) return "target_support";
  return "syntax_support";
}

// Builds seven parts separated by "|": category, syntax children, field roles, relation roles,
// precedence, block policy and terminator policy. A child appears under its own field name, while
// other fields and relations count only through their registered role. Two contracts with
// differently named fields can therefore share a signature.
std::string rendererArchetypeSignature(const StructureProjectionContract& contract,
                                       const UASTStructureProjectionRegistry& registry) {
  std::vector<std::string> children;
  std::vector<std::string> fieldRoles;
  for (const std::string& field : contract.RequiredFields) {
    if (inProjectionSet(targetProjectionSyntaxFields, field)) children.push_back(field);
    std::string role = useOf(registry.FieldUse, field);
    if (!role.empty()) fieldRoles.push_back(std::move(role));
  }
  std::vector<std::string> relationRoles;
  for (const std::string& relation : contract.ChildRelations) {
    std::string role = useOf(registry.RelationUse, relation);
    if (!role.empty()) relationRoles.push_back(std::move(role));
  }
  // Sorting makes the signature independent of the order in which a contract lists its fields and
  // relations. Duplicates are kept, so the number of equal roles still matters.
  std::sort(children.begin(), children.end());
  std::sort(fieldRoles.begin(), fieldRoles.end());
  std::sort(relationRoles.begin(), relationRoles.end());
  return contract.SyntacticCategory + "|" + join(children, ";") + "|" + join(fieldRoles, ";") + "|" +
         join(relationRoles, ";") + "|" + contract.PrecedenceRole + "|" + contract.BlockPolicy + "|" +
         contract.TerminatorPolicy;
}

// One unsuitable contract rules out the whole archetype. The entry is compared by source file and
// not by renderer ID, so reusable entries from the same source file get the same answer.
bool rendererCanSatisfyArchetype(const ProjectionRendererCatalogEntry& entry,
                                 const std::vector<const StructureProjectionContract*>& contracts) {
  // Without the empty test the loop would be skipped and an archetype with no contracts would
  // match.
  if (!entry.Reusable || contracts.empty()) return false;
  for (const StructureProjectionContract* contract : contracts) {
    // The fallback form has a binding in the table, so it has to be refused explicitly before the
    // lookup.
    if (contract->ProjectionForm == "uast.fallback.runtime") return false;
    auto binding = generatedProjectionRendererBinding(contract->ProjectionForm);
    if (!binding || binding->RendererID.empty() || binding->SourceFile != entry.SourceFile) return false;
  }
  return true;
}

ProjectionRendererHarvest projectionRendererHarvestFrom(const UASTStructureProjectionRegistry& registry,
                                                        const std::vector<ProjectionRendererCatalogEntry>& catalog) {
  ProjectionRendererHarvest harvest;
  harvest.Catalog = catalog;
  // Contracts of the classes that are not directly projectable, by class,
  // registry order within a class.
  std::map<std::string, std::vector<const StructureProjectionContract*>> byClass;
  // The map stores pointers into registry.Contracts, which must not change while the harvest runs.
  // They are used only inside this function.
  for (const StructureProjectionContract& contract : registry.Contracts) {
    auto projectable = registry.ClassProjectable.find(contract.ProjectionClass);
    // A class missing from ClassProjectable counts as not projectable and is harvested.
    if (projectable != registry.ClassProjectable.end() && projectable->second) continue;
    byClass[contract.ProjectionClass].push_back(&contract);
  }
  // Class signature -> its classes (sorted, since the map walks classes in order).
  std::map<std::string, std::vector<std::string>> classesBySignature;
  for (const auto& [cls, contracts] : byClass) {
    std::vector<std::string> parts;
    for (const StructureProjectionContract* contract : contracts) {
      parts.push_back(rendererArchetypeSignature(*contract, registry));
    }
    // Sorted so that two classes whose contracts are registered in a different order still get the
    // same signature.
    std::sort(parts.begin(), parts.end());
    classesBySignature[join(parts, "||")].push_back(cls);
  }
  // Numbers follow the sorted signatures, not the registry, so a new signature that sorts early
  // shifts the IDs after it. The first is ARCH_001; three digits is a minimum width, so the
  // thousandth would be ARCH_1000.
  int number = 0;
  for (const auto& [signature, classes] : classesBySignature) {
    char id[32];
    std::snprintf(id, sizeof id, "ARCH_%03d", ++number);
    ProjectionRendererArchetype archetype;
    archetype.ID = id;
    archetype.ProjectionClasses = classes;
    archetype.Signature = signature;
    std::vector<const StructureProjectionContract*> contracts;
    for (const std::string& cls : classes) {
      const auto& members = byClass[cls];
      contracts.insert(contracts.end(), members.begin(), members.end());
    }
    for (const ProjectionRendererCatalogEntry& entry : catalog) {
      const bool compatible = rendererCanSatisfyArchetype(entry, contracts);
      // Incompatible pairs are recorded too, so Matches holds one row per archetype and catalog
      // entry.
      harvest.Matches.push_back(ProjectionRendererMatch{archetype.ID, entry.RendererID, compatible});
      if (compatible) archetype.ExistingRenderers.push_back(entry.RendererID);
    }
    // Must run before the archetype is moved into the harvest below, since it still reads
    // archetype.ID. A class has one signature, so it is assigned once.
    for (const std::string& cls : classes) harvest.Assignments[cls] = archetype.ID;
    std::sort(archetype.ExistingRenderers.begin(), archetype.ExistingRenderers.end());
    archetype.Implemented = !archetype.ExistingRenderers.empty();
    harvest.Archetypes.push_back(std::move(archetype));
  }
  return harvest;
}

Result<ProjectionRendererHarvest> UniversalProjectionRendererHarvest() {
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  QM_TRY_ASSIGN(std::vector<ProjectionRendererCatalogEntry> catalog, HarvestProjectionRenderers());
  return projectionRendererHarvestFrom(*registry, catalog);
}

}  // namespace qm
