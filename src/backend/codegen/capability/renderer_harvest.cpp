/*
 * Groups the structure contracts of classes that are not directly projectable into archetypes by
 * signature text, and records which catalogued renderers can serve each one. The catalogue comes
 * from parsing the emission sources beside this one, or from a constant binding table when those
 * sources cannot be located at run time. Both routes give entries sorted by renderer id. Matching
 * then looks up each contract's form in the same binding table and compares source files, so the
 * file stems used here, in the table and in the catalogue have to agree. An archetype counts as
 * implemented once one catalogue entry matches it.
 */
#include "backend/codegen/capability/renderer_harvest.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "backend/codegen/capability/renderer_sources.h"
#include "backend/uast/projection_sets.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {
namespace {

std::string useOf(const std::map<std::string, std::string>& uses, const std::string& key) {
  auto it = uses.find(key);
  return it == uses.end() ? std::string() : it->second;
}

// The size test has to come first: for a tail longer than the text the unsigned subtraction would
// wrap and substr would throw.
bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

// Built on first use and kept for the process, so returned references stay valid. The transparent
// comparator lets a string_view be looked up without building a string.
const std::map<std::string, ProjectionRendererBinding, std::less<>>& generatedProjectionRendererBindings() {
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
      // The source name must equal the file stem that catalogueFile stores, because
      // rendererCanSatisfyArchetype compares the two. With another spelling here, no harvested
      // entry would match.
      out[row.form] = ProjectionRendererBinding{row.form, row.renderer, "uast_target_codegen", row.function, true};
    }
    return out;
  }();
  return kBindings;
}

std::optional<ProjectionRendererBinding> generatedProjectionRendererBinding(std::string_view form) {
  const auto& bindings = generatedProjectionRendererBindings();
  auto it = bindings.find(form);
  if (it == bindings.end()) return std::nullopt;
  return it->second;
}

// The fallback catalogue, one entry per binding. Required children, fields and relations are left
// unset, and the category is fixed rather than worked out from the function name.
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
  // The map walks by form, which is not id order: "uast.declaration.mutable" comes fifth by form,
  // but its id "uast.variable" sorts last.
  std::stable_sort(catalog.begin(), catalog.end(),
                   [](const auto& a, const auto& b) { return a.RendererID < b.RendererID; });
  return catalog;
}

namespace {

// Stems are file names without extension, and several are compared as text elsewhere here. Their
// order decides which definition comes first when two files yield the same renderer id.
constexpr const char* kRendererSourceStems[] = {"codegen_generic", "uast_target_codegen", "uast_r_writer",
                                                "universal_target_projector", "targets"};
constexpr const char* kRendererSourceExtension = ".cpp";
// Emission sources are a few hundred kilobytes at most.
constexpr std::uintmax_t kRendererSourceLimit = 16u << 20;

// Expects lower-case text. A decorated name such as "(*targetGen).x" passes on "target" alone,
// whatever the method is called.
bool catalogued(const std::string& lowered) {
  for (const char* key : {"stmt", "statement", "expr", "expression", "project", "target", "prelude"}) {
    if (lowered.find(key) != std::string::npos) return true;
  }
  return false;
}

// Both lists must already be sorted, as set_union requires. A value in both appears once: {a, c}
// and {b, c} give {a, b, c}.
void mergeSorted(std::vector<std::string>& into, const std::vector<std::string>& more) {
  std::vector<std::string> out;
  std::set_union(into.begin(), into.end(), more.begin(), more.end(), std::back_inserter(out));
  into = std::move(out);
}

// The catalogue entries of one parsed file, in definition order.
void catalogueFile(const std::string& stem, const std::vector<RendererFunctionDecl>& decls,
                   std::vector<ProjectionRendererCatalogEntry>& out) {
  const bool reusableFile =
      stem == "uast_target_codegen" || stem == "uast_r_writer" || stem == "universal_target_projector";
  for (const RendererFunctionDecl& decl : decls) {
    const std::string decorated = rendererFunctionName(decl);
    const std::string lowered = unicode::ToLower(decorated);
    if (!catalogued(lowered)) continue;
    std::string id;
    for (std::size_t k = 0; k < decorated.size(); ++k) {
      // Drops the receiver marks, two characters for "(*" (one here, one by the loop) and one for
      // ")". "(*targetGen).uastStatement" becomes "targetGen.uastStatement", stored as
      // "renderer.targetGen.uastStatement".
      if (decorated.compare(k, 2, "(*") == 0) {
        ++k;
        continue;
      }
      if (decorated[k] != ')') id += decorated[k];
    }
    // Trims dots from both ends only, inner ones stay. A name made up of nothing but dots gives an
    // empty id instead of a bad substr position.
    const std::size_t first = id.find_first_not_of('.');
    id = first == std::string::npos ? std::string() : id.substr(first, id.find_last_not_of('.') - first + 1);
    const RendererRequirements req = harvestedRendererRequirements(decl.Body);
    ProjectionRendererCatalogEntry entry;
    entry.RendererID = "renderer." + id;
    entry.SourceFile = stem;
    entry.SourceFunction = decorated;
    entry.SyntacticCategory = rendererSyntaxCategory(decorated);
    entry.RequiredChildren = req.Children;
    entry.RequiredFields = req.Fields;
    entry.RequiredRelations = req.Relations;
    entry.TargetScope = req.TargetScope;
    entry.ReturnsDocOrSource = lowered.find("project") != std::string::npos ? "doc" : "source";
    // Both tests must hold: a reusable file and "uast" somewhere in the decorated name. Entries
    // failing either stay in the catalogue but can never satisfy an archetype.
    entry.Reusable = reusableFile && lowered.find("uast") != std::string::npos;
    out.push_back(std::move(entry));
  }
}

}  // namespace

std::vector<std::string> backendRendererSourceFilesIn(const std::string& dir) {
  std::vector<std::string> out;
  for (const char* stem : kRendererSourceStems) {
    out.push_back((std::filesystem::path(dir) / (std::string(stem) + kRendererSourceExtension)).string());
  }
  return out;
}

// Gives paths without checking that they exist; HarvestProjectionRenderersFrom does that and falls
// back to the binding table.
std::optional<std::vector<std::string>> backendRendererSourceFiles() {
  // A relative name (a compiler cache rewrites paths relative to the build
  // directory) says nothing about where the sources lie at run time.
  const std::filesystem::path self(__FILE__);
  if (!self.is_absolute()) return std::nullopt;
  return backendRendererSourceFilesIn(self.parent_path().string());
}

Result<std::vector<ProjectionRendererCatalogEntry>> HarvestProjectionRenderersFrom(
    const std::optional<std::vector<std::string>>& files) {
  if (!files) return generatedRendererCatalog();
  // All files are checked before any is read, so the catalogue is wholly harvested or wholly taken
  // from the table. After this loop, an unreadable, oversized or unparsable file is an error, not
  // a fallback.
  for (const std::string& file : *files) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec) || ec) return generatedRendererCatalog();
  }
  std::vector<ProjectionRendererCatalogEntry> catalog;
  for (const std::string& file : *files) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) return Errorf("renderer source %s: %s", file, ec.message());
    // The limit is inclusive: 16777216 bytes pass, one more fails. Checking before the read keeps
    // a huge file out of memory.
    if (size > kRendererSourceLimit) {
      return Errorf("renderer source %s: larger than %d bytes", file, static_cast<int64_t>(kRendererSourceLimit));
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) return Errorf("renderer source %s: cannot be read", file);
    const std::string path = std::filesystem::path(file).filename().string();
    QM_TRY_ASSIGN(std::vector<RendererFunctionDecl> decls, parseRendererSource(text.str(), path));
    catalogueFile(std::filesystem::path(file).stem().string(), decls, catalog);
  }
  std::stable_sort(catalog.begin(), catalog.end(),
                   [](const auto& a, const auto& b) { return a.RendererID < b.RendererID; });
  // Overloads share an id: the first keeps it, with every overload's needs.
  std::vector<ProjectionRendererCatalogEntry> merged;
  for (ProjectionRendererCatalogEntry& entry : catalog) {
    // Looking at the last kept entry is enough, since sorting has put equal ids side by side. The
    // stable sort keeps file and definition order among them, so the earliest supplies the fields
    // not merged here.
    if (!merged.empty() && merged.back().RendererID == entry.RendererID) {
      ProjectionRendererCatalogEntry& kept = merged.back();
      mergeSorted(kept.RequiredChildren, entry.RequiredChildren);
      mergeSorted(kept.RequiredFields, entry.RequiredFields);
      mergeSorted(kept.RequiredRelations, entry.RequiredRelations);
      // "shared" never replaces a specific scope. Among several specific scopes the last one wins.
      if (entry.TargetScope != "shared") kept.TargetScope = entry.TargetScope;
      continue;
    }
    merged.push_back(std::move(entry));
  }
  return merged;
}

Result<std::vector<ProjectionRendererCatalogEntry>> HarvestProjectionRenderers() {
  return HarvestProjectionRenderersFrom(backendRendererSourceFiles());
}

// The first match wins and case matters. "(*targetGen).uastStatement" is a "statement" although it
// also contains "target", which is tested only near the end.
std::string rendererSyntaxCategory(std::string_view decorated) {
  auto has = [&](std::string_view part) { return decorated.find(part) != std::string_view::npos; };
  if (has("Expression") || endsWith(decorated, ".expr")) return "expression";
  if (has("Statement") || endsWith(decorated, ".stmt")) return "statement";
  if (has("Project")) return "projector";
  if (has("Prelude") || has("target")) return "target_support";
  return "syntax_support";
}

// Builds seven fields split by "|": category, children, field roles, relation roles, precedence,
// block policy, terminator policy. The lists are sorted, so contracts naming the same fields in
// another order share a signature. Repeats are kept: two fields of one role give "role;role",
// which differs from "role". Fields or relations without a registered role add nothing to the role
// lists.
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
  std::sort(children.begin(), children.end());
  std::sort(fieldRoles.begin(), fieldRoles.end());
  std::sort(relationRoles.begin(), relationRoles.end());
  return contract.SyntacticCategory + "|" + Join(children, ";") + "|" + Join(fieldRoles, ";") + "|" +
         Join(relationRoles, ";") + "|" + contract.PrecedenceRole + "|" + contract.BlockPolicy + "|" +
         contract.TerminatorPolicy;
}

// Every contract must pass, so one unbound form rejects the archetype. The entry is compared by
// source file, not by function, so all reusable entries of a file get the same answer.
bool rendererCanSatisfyArchetype(const ProjectionRendererCatalogEntry& entry,
                                 const std::vector<const StructureProjectionContract*>& contracts) {
  if (!entry.Reusable || contracts.empty()) return false;
  for (const StructureProjectionContract* contract : contracts) {
    // The runtime fallback form has a binding, so without this test it would count as an
    // implementation.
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
  for (const StructureProjectionContract& contract : registry.Contracts) {
    // A class missing from the projectable map is treated as not projectable and kept.
    auto projectable = registry.ClassProjectable.find(contract.ProjectionClass);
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
    // Sorting makes the class signature independent of registry order. Two contracts with equal
    // signatures still give two parts, so such a class stays apart from one with a single
    // contract.
    std::sort(parts.begin(), parts.end());
    classesBySignature[Join(parts, "||")].push_back(cls);
  }
  int number = 0;
  for (const auto& [signature, classes] : classesBySignature) {
    char id[32];
    // Numbers start at 001 and follow the text order of the signatures, so a new signature can
    // shift the ids after it.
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
      // Incompatible pairs are recorded too: 2 archetypes and 8 catalogue entries give 16 matches.
      harvest.Matches.push_back(ProjectionRendererMatch{archetype.ID, entry.RendererID, compatible});
      if (compatible) archetype.ExistingRenderers.push_back(entry.RendererID);
    }
    for (const std::string& cls : classes) harvest.Assignments[cls] = archetype.ID;
    // A caller may pass a catalogue in any order, so the ids are sorted here rather than relying
    // on it.
    std::sort(archetype.ExistingRenderers.begin(), archetype.ExistingRenderers.end());
    archetype.Implemented = !archetype.ExistingRenderers.empty();
    harvest.Archetypes.push_back(std::move(archetype));
  }
  return harvest;
}

// A registry error is returned before any source is read.
Result<ProjectionRendererHarvest> UniversalProjectionRendererHarvest() {
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  QM_TRY_ASSIGN(std::vector<ProjectionRendererCatalogEntry> catalog, HarvestProjectionRenderers());
  return projectionRendererHarvestFrom(*registry, catalog);
}

}  // namespace qm
