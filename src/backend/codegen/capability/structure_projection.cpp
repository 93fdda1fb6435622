#include "backend/codegen/capability/structure_projection.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <unordered_map>

#include "backend/exec/execution_registry.h"
#include "backend/uast/direct_tables.h"
#include "backend/uast/projection_sets.h"
#include "support/format.h"

namespace qm {
namespace {

bool contains(const std::vector<std::string>& values, std::string_view want) {
  return std::find(values.begin(), values.end(), want) != values.end();
}

// A cell of `m`, 0 outside its dimensions.
// The primitive ids whose column of row `row` of `m` is set, in registry order.
std::vector<std::string> requiredPrimitives(const UASTExecutionAnalysis& execution, const matrix::SparseMatrix& m,
                                            int64_t row) {
  std::vector<std::string> ids;
  for (std::size_t p = 0; p < execution.Primitives.size(); ++p) {
    if (m.AtOrZero(row, static_cast<int64_t>(p)) != 0) ids.push_back(execution.Primitives[p].ID);
  }
  return ids;
}

bool isOneOf(std::string_view value, std::initializer_list<std::string_view> options) {
  return std::find(options.begin(), options.end(), value) != options.end();
}

// Non-empty, every layer a value-metadata layer, and "type.value" among them.
bool valueMetadataLayers(const std::vector<std::string>& layers) {
  if (layers.empty()) return false;
  for (const std::string& layer : layers) {
    if (!isOneOf(layer, {"effect", "data.flow", "evaluation", "memory.lifetime", "type.value"})) return false;
  }
  return contains(layers, "type.value");
}

std::string useOf(const std::map<std::string, std::string>& uses, std::string_view key) {
  auto it = uses.find(std::string(key));
  return it == uses.end() ? std::string() : it->second;
}

// Each value whose column of row `row` of `m` is non-zero, in order: what
// projectionNames gives over `AtOrZero`, read from the row's stored cells.
std::vector<std::string> markedNames(const std::vector<std::string>& values, const matrix::SparseMatrix& m,
                                     int64_t row) {
  std::vector<std::string> out;
  if (row < 0 || row >= m.Rows) return out;
  for (const auto& [column, value] : m.RowCells(row)) {
    if (value != 0 && column >= 0 && static_cast<std::size_t>(column) < values.size()) {
      out.push_back(values[static_cast<std::size_t>(column)]);
    }
  }
  return out;
}

StructureProjectionRegistryCache& structureCache() {
  static StructureProjectionRegistryCache cache(loadResultOf(&buildUniversalStructureProjectionRegistry));
  return cache;
}

}  // namespace

const StructureProjectionContract* UASTStructureProjectionRegistry::contractFor(std::string_view kind) const {
  auto it = ContractIndex.find(kind);
  return it == ContractIndex.end() ? nullptr : &Contracts[it->second];
}

std::vector<std::string> projectionNames(const std::vector<std::string>& values,
                                         const std::function<double(int64_t)>& at) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (at(static_cast<int64_t>(i)) != 0) out.push_back(values[i]);
  }
  return out;
}

std::string projectionFieldUse(std::string_view field, const UASTExecutionAnalysis& execution) {
  if (inProjectionSet(targetProjectionSyntaxFields, field)) return "SYNTAX_REQUIRED";
  const int64_t row = indexOf(execution.Fields, field);
  if (row < 0) return "SEMANTIC_ONLY";
  const std::vector<std::string> required = requiredPrimitives(execution, execution.MDE, row);
  if (required.empty()) return "SEMANTIC_ONLY";
  if (required.size() == 1 && isOneOf(required[0], {"validation", "metadata"})) return "VALIDATION_ONLY";
  bool staticOnly = true;
  for (const std::string& id : required) {
    for (const std::string& consumer : executionPrimitiveConsumers(id)) {
      if (!isOneOf(consumer, {"REQUIREMENT_CONSUMED", "VALIDATION_CONSUMED"})) staticOnly = false;
    }
  }
  if (staticOnly) return "REQUIREMENT_ONLY";
  for (const std::string& id : required) {
    if (isOneOf(id, {"lowering", "runtime"})) return "TARGET_DEPENDENT";
  }
  return "SEMANTIC_ONLY";
}

std::string projectionRelationUse(std::string_view relation, const UASTExecutionAnalysis& execution) {
  if (relation == "syntax.child") return "SYNTAX_STRUCTURAL";
  const int64_t row = indexOf(execution.Relations, relation);
  if (row >= 0) {
    for (const std::string& id : requiredPrimitives(execution, execution.MRE, row)) {
      if (isOneOf(id, {"types", "conversion"})) return "TYPE";
      if (isOneOf(id, {"memory", "lifetime"})) return "OWNERSHIP_LIFETIME";
      if (isOneOf(id, {"binding", "capture"})) return "BINDING";
      if (isOneOf(id, {"control", "effects"})) return "CONTROL";
      if (id == "evaluation") return "EVALUATION_ORDER";
    }
  }
  return inProjectionSet(directlyConsumedUASTRelations, relation) ? "SYNTAX_STRUCTURAL" : "METADATA_ONLY";
}

std::string structureProjectionSignature(const std::vector<std::string>& layers,
                                         const std::vector<std::string>& relations,
                                         const std::vector<std::string>& fields,
                                         const std::vector<std::string>& primitives) {
  return Join(layers, ";") + "|" + Join(relations, ";") + "|" + Join(fields, ";") + "|" + Join(primitives, ";");
}

bool structureSyntaxFieldRequired(std::string_view field, const std::vector<std::string>& layers,
                                  const std::map<std::string, std::string>& fieldUse) {
  if (valueMetadataLayers(layers)) return false;
  const std::string use = useOf(fieldUse, field);
  return use == "SYNTAX_REQUIRED" || use == "TARGET_DEPENDENT";
}

bool structureSyntaxRelationRequired(std::string_view relation, const std::vector<std::string>& layers,
                                     const std::map<std::string, std::string>& relationUse) {
  if (valueMetadataLayers(layers)) return false;
  return useOf(relationUse, relation) == "SYNTAX_STRUCTURAL";
}

bool metadataOnlyProjection(const std::vector<std::string>& layers, const std::vector<std::string>& fields,
                            const std::vector<std::string>& relations, const std::vector<std::string>& primitives,
                            const std::map<std::string, std::string>& fieldUse,
                            const std::map<std::string, std::string>& relationUse) {
  for (const std::string& field : fields) {
    if (structureSyntaxFieldRequired(field, layers, fieldUse)) return false;
  }
  for (const std::string& relation : relations) {
    if (structureSyntaxRelationRequired(relation, layers, relationUse)) return false;
  }
  if (primitives.empty()) return false;
  if (valueMetadataLayers(layers)) return true;
  for (const std::string& id : primitives) {
    for (const std::string& consumer : executionPrimitiveConsumers(id)) {
      if (!isOneOf(consumer,
                   {"VALIDATION_CONSUMED", "COMPILETIME_CONSUMED", "REQUIREMENT_CONSUMED", "TYPE_SYSTEM_CONSUMED"})) {
        return false;
      }
    }
  }
  return true;
}

bool projectionImplementedStructure(std::string_view kind) {
  if (inProjectionSet(genericProjectionStructures, kind) ||
      inProjectionSet(genericMutableDeclarationStructures, kind) ||
      inProjectionSet(genericDeclarationGroupStructures, kind) ||
      inProjectionSet(genericMetadataProjectionStructures, kind) || kind == "NilLiteral") {
    return true;
  }
  for (const DirectStructureRow& row : directSemanticStructure) {
    if (row.StructuralKind == kind) return true;
  }
  return false;
}

std::string projectionFormForStructure(std::string_view kind, bool metadataOnly) {
  if (inProjectionSet(genericProjectionStructures, kind)) return "uast.aggregate.runtime_list";
  if (inProjectionSet(genericMutableDeclarationStructures, kind)) return "uast.declaration.mutable";
  if (inProjectionSet(genericDeclarationGroupStructures, kind) ||
      inProjectionSet(directStatementProjectionStructures, kind)) {
    return "uast.statement.direct";
  }
  if (inProjectionSet(directAtomicProjectionStructures, kind)) return "uast.atomic.direct";
  if (inProjectionSet(genericMetadataProjectionStructures, kind) || metadataOnly) return "uast.metadata.none";
  if (projectionImplementedStructure(kind)) return "uast.core.syntax";
  return "uast.fallback.runtime";
}

UASTStructureProjectionRegistry buildStructureProjectionRegistryFrom(const UniversalASTBasis& basis,
                                                                     const std::string& basis_sha256,
                                                                     const UASTExecutionAnalysis& execution) {
  std::map<std::string, std::string> fieldUse;
  for (const std::string& field : basis.Fields) fieldUse[field] = projectionFieldUse(field, execution);
  std::map<std::string, std::string> relationUse;
  for (const std::string& relation : basis.ConcreteRelations) {
    relationUse[relation] = projectionRelationUse(relation, execution);
  }
  std::vector<std::vector<std::string>> primitives;
  for (std::size_t k = 0; k < basis.StructuralKinds.size(); ++k) {
    primitives.push_back(requiredPrimitives(execution, execution.MSE, static_cast<int64_t>(k)));
  }
  return structureProjectionRegistryOf(basis, basis_sha256, std::move(fieldUse), std::move(relationUse), primitives);
}

UASTStructureProjectionRegistry structureProjectionRegistryOf(const UniversalASTBasis& basis,
                                                              const std::string& basis_sha256,
                                                              std::map<std::string, std::string> fieldUse,
                                                              std::map<std::string, std::string> relationUse,
                                                              const std::vector<std::vector<std::string>>& primitivesOf) {
  UASTStructureProjectionRegistry registry;
  registry.Schema = std::string(kStructureProjectionSchema);
  registry.BasisSHA256 = basis_sha256;
  registry.FieldUse = std::move(fieldUse);
  registry.RelationUse = std::move(relationUse);
  std::unordered_map<std::string, std::string> classOfSignature;
  for (std::size_t k = 0; k < basis.StructuralKinds.size(); ++k) {
    const std::string& kind = basis.StructuralKinds[k];
    const int64_t r = static_cast<int64_t>(k);
    const std::vector<std::string> layers = markedNames(basis.Layers, basis.StructuralLayer, r);
    const std::vector<std::string> relations = markedNames(basis.ConcreteRelations, basis.StructuralConcreteRelation, r);
    const std::vector<std::string> fields = markedNames(basis.Fields, basis.StructuralField, r);
    const std::vector<std::string>& primitives = primitivesOf[k];
    const std::string signature = structureProjectionSignature(layers, relations, fields, primitives);
    auto [slot, added] = classOfSignature.try_emplace(signature);
    if (added) {
      char id[16];
      std::snprintf(id, sizeof id, "PROJ_%03zu", classOfSignature.size());
      slot->second = id;
    }
    const bool metadataOnly =
        metadataOnlyProjection(layers, fields, relations, primitives, registry.FieldUse, registry.RelationUse) ||
        inProjectionSet(genericMetadataProjectionStructures, kind);
    StructureProjectionContract contract;
    contract.StructureKind = kind;
    contract.ProjectionClass = slot->second;
    contract.ProjectionForm = projectionFormForStructure(kind, metadataOnly);
    contract.SyntacticCategory = Join(layers, "+");
    contract.ChildRelations = relations;
    contract.RequiredFields = fields;
    contract.ExecutionPrimitives = primitives;
    contract.PrecedenceRole = contains(layers, "structure.expression") ? "EXPRESSION" : "TARGET_SPEC";
    contract.BlockPolicy = contains(fields, "body") || contains(fields, "branches") ? "CHILD_BLOCK" : "NONE";
    contract.TerminatorPolicy = "TARGET_SPEC";
    contract.EmissionPolicy = metadataOnly ? "METADATA_ONLY" : "SYNTAX";
    contract.Implemented = contract.ProjectionForm != "uast.unimplemented";
    registry.ContractIndex.try_emplace(kind, registry.Contracts.size());
    registry.Classes[contract.ProjectionClass].push_back(kind);
    registry.Contracts.push_back(std::move(contract));
  }
  for (auto& [cls, members] : registry.Classes) {
    std::sort(members.begin(), members.end());
    registry.ClassProjectable[cls] = std::all_of(
        members.begin(), members.end(), [](const std::string& m) { return projectionImplementedStructure(m); });
  }
  return registry;
}

std::string structureProjectionTablesText(const UASTStructureProjectionRegistry& registry,
                                         const UniversalASTBasis& basis) {
  std::string out =
      "// Generated by the capability table test (QM_UPDATE_GENERATED=1) from the derived structure\n"
      "// projection registry: what it reads of the execution analysis; do not edit.\n"
      "// QM_STRUCTURE_PROJECTION_BASIS(\"basis sha256\", kinds, fields, relations),\n"
      "// QM_STRUCTURE_PROJECTION_FIELD_USE(\"field\", \"use\") and\n"
      "// QM_STRUCTURE_PROJECTION_RELATION_USE(\"relation\", \"use\") in basis order,\n"
      "// QM_STRUCTURE_PROJECTION_PRIMITIVES(\"kind\", \"primitive;...\") per structural kind in basis order.\n";
  out += "QM_STRUCTURE_PROJECTION_BASIS(\"" + registry.BasisSHA256 + "\", " + std::to_string(basis.StructuralKinds.size()) +
         ", " + std::to_string(basis.Fields.size()) + ", " + std::to_string(basis.ConcreteRelations.size()) + ")\n";
  for (const std::string& field : basis.Fields) {
    out += "QM_STRUCTURE_PROJECTION_FIELD_USE(\"" + field + "\", \"" + useOf(registry.FieldUse, field) + "\")\n";
  }
  for (const std::string& relation : basis.ConcreteRelations) {
    out += "QM_STRUCTURE_PROJECTION_RELATION_USE(\"" + relation + "\", \"" + useOf(registry.RelationUse, relation) +
           "\")\n";
  }
  for (const StructureProjectionContract& contract : registry.Contracts) {
    out += "QM_STRUCTURE_PROJECTION_PRIMITIVES(\"" + contract.StructureKind + "\", \"" +
           Join(contract.ExecutionPrimitives, ";") + "\")\n";
  }
  return out;
}

namespace {

struct structureTableUse {
  std::string_view name;
  std::string_view use;
};

}  // namespace

std::optional<UASTStructureProjectionRegistry> structureProjectionRegistryFromTables(const UniversalASTBasis& basis,
                                                                                    const std::string& basisSHA256) {
  std::string_view tableBasis;
  std::size_t counts[3] = {0, 0, 0};
  std::vector<structureTableUse> fields;
  std::vector<structureTableUse> relations;
  std::vector<structureTableUse> primitives;
#define QM_STRUCTURE_PROJECTION_BASIS(sha, kinds, fieldCount, relationCount) \
  tableBasis = sha;                                                         \
  counts[0] = kinds;                                                        \
  counts[1] = fieldCount;                                                   \
  counts[2] = relationCount;
#define QM_STRUCTURE_PROJECTION_FIELD_USE(field, use) fields.push_back({field, use});
#define QM_STRUCTURE_PROJECTION_RELATION_USE(relation, use) relations.push_back({relation, use});
#define QM_STRUCTURE_PROJECTION_PRIMITIVES(kind, ids) primitives.push_back({kind, ids});
#include "generated/structure_projection.def"
#undef QM_STRUCTURE_PROJECTION_BASIS
#undef QM_STRUCTURE_PROJECTION_FIELD_USE
#undef QM_STRUCTURE_PROJECTION_RELATION_USE
#undef QM_STRUCTURE_PROJECTION_PRIMITIVES
  if (tableBasis != basisSHA256 || counts[0] != basis.StructuralKinds.size() || counts[1] != basis.Fields.size() ||
      counts[2] != basis.ConcreteRelations.size() || primitives.size() != counts[0] || fields.size() != counts[1] ||
      relations.size() != counts[2]) {
    return std::nullopt;
  }
  std::map<std::string, std::string> fieldUse;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != basis.Fields[i]) return std::nullopt;
    fieldUse[basis.Fields[i]] = std::string(fields[i].use);
  }
  std::map<std::string, std::string> relationUse;
  for (std::size_t i = 0; i < relations.size(); ++i) {
    if (relations[i].name != basis.ConcreteRelations[i]) return std::nullopt;
    relationUse[basis.ConcreteRelations[i]] = std::string(relations[i].use);
  }
  std::vector<std::vector<std::string>> primitivesOf;
  for (std::size_t k = 0; k < primitives.size(); ++k) {
    if (primitives[k].name != basis.StructuralKinds[k]) return std::nullopt;
    std::vector<std::string> ids;
    std::string_view rest = primitives[k].use;
    while (!rest.empty()) {
      const std::size_t cut = rest.find(';');
      ids.emplace_back(rest.substr(0, cut));
      rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    }
    primitivesOf.push_back(std::move(ids));
  }
  return structureProjectionRegistryOf(basis, basisSHA256, std::move(fieldUse), std::move(relationUse), primitivesOf);
}

Result<UASTStructureProjectionRegistry> buildUniversalStructureProjectionRegistry() {
  QM_TRY(loadUniversalASTBasis());
  const UASTEmbedded& embedded = uastEmbedded();
  std::optional<UASTStructureProjectionRegistry> tabled =
      structureProjectionRegistryFromTables(embedded.Basis, embedded.BasisSHA256);
  if (!tabled) return deriveUniversalStructureProjectionRegistry();
  return std::move(*tabled);
}

Result<UASTStructureProjectionRegistry> deriveUniversalStructureProjectionRegistry() {
  QM_TRY(loadUniversalASTBasis());
  QM_TRY_ASSIGN(const UASTExecutionAnalysis* execution, UniversalExecutionAnalysis());
  const UASTEmbedded& embedded = uastEmbedded();
  return buildStructureProjectionRegistryFrom(embedded.Basis, embedded.BasisSHA256, *execution);
}

Result<const UASTStructureProjectionRegistry*> structureProjectionRegistryOf(StructureProjectionRegistryCache& cache) {
  const Error& error = cache.Load();
  if (error) return error;
  return &cache.Get();
}

Result<const UASTStructureProjectionRegistry*> UniversalStructureProjectionRegistry() {
  return structureProjectionRegistryOf(structureCache());
}

bool isMetadataOnlyProjectionStructureIn(StructureProjectionRegistryCache& cache, std::string_view kind) {
  auto registry = structureProjectionRegistryOf(cache);
  if (!registry.ok()) return false;
  const StructureProjectionContract* contract = (*registry)->contractFor(kind);
  return contract != nullptr && contract->EmissionPolicy == "METADATA_ONLY";
}

bool isMetadataOnlyProjectionStructure(std::string_view kind) {
  return isMetadataOnlyProjectionStructureIn(structureCache(), kind);
}

bool isFallbackProjectionStructure(std::string_view kind) {
  auto registry = UniversalStructureProjectionRegistry();
  if (!registry.ok()) return false;
  const StructureProjectionContract* contract = (*registry)->contractFor(kind);
  return contract != nullptr && contract->ProjectionForm == "uast.fallback.runtime";
}

}  // namespace qm
