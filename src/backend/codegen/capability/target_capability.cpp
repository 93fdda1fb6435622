#include "backend/codegen/capability/target_capability.h"

#include <algorithm>
#include <array>
#include <utility>
#include <optional>
#include <set>
#include <unordered_set>
#include <vector>

#include "backend/semantic/profile_language.h"
#include "backend/uast/basis_index.h"
#include "backend/uast/direct_tables.h"
#include "backend/uast/projection_sets.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {
namespace {

// A cell of `m`, 0 outside its dimensions.
int64_t linearIndex(const std::vector<std::string>& values, std::string_view want) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == want) return static_cast<int64_t>(i);
  }
  return -1;
}

std::vector<std::string> registryTargets() {
  std::vector<std::string> ids;
  for (const BackendSpec& spec : backendRegistry()) ids.push_back(spec.ID);
  return ids;
}

TargetCapabilityMatrixCache& capabilityCache() {
  static TargetCapabilityMatrixCache cache(loadResultOf(&buildUniversalTargetCapabilityMatrix));
  return cache;
}

}  // namespace

void UASTCapabilityPlane::set(int64_t row, int64_t column, std::string_view status) {
  matrix::SparseMatrix* target = &Unknown;
  if (status == "direct") {
    target = &Direct;
  } else if (status == "lowerable") {
    target = &LoweringRequired;
  } else if (status == "runtime-required") {
    target = &RuntimeRequired;
  } else if (status == "unsupported") {
    target = &Unsupported;
  }
  target->Set(row, column, 1);
}

UASTExecutionStatus UASTCapabilityPlane::Status(int64_t row, int64_t column) const {
  if (Direct.At(row, column) != 0) return "direct";
  if (LoweringRequired.At(row, column) != 0) return "lowerable";
  if (RuntimeRequired.At(row, column) != 0) return "runtime-required";
  if (Unsupported.At(row, column) != 0) return "unsupported";
  return "unknown";
}

int64_t UASTCapabilityPlane::rowOf(std::string_view label) const {
  if (RowIndex.empty()) return linearIndex(Rows, label);
  auto it = RowIndex.find(std::string(label));
  return it == RowIndex.end() ? -1 : it->second;
}

int64_t UASTCapabilityPlane::targetOf(std::string_view target) const { return linearIndex(Targets, target); }

UASTCapabilityPlane newCapabilityPlane(const std::vector<std::string>& rows, const std::vector<std::string>& targets) {
  UASTCapabilityPlane plane;
  plane.Rows = rows;
  plane.Targets = targets;
  const auto r = static_cast<int64_t>(rows.size());
  const auto c = static_cast<int64_t>(targets.size());
  plane.Direct = matrix::NewSparseMatrix(r, c);
  plane.LoweringRequired = matrix::NewSparseMatrix(r, c);
  plane.RuntimeRequired = matrix::NewSparseMatrix(r, c);
  plane.Unsupported = matrix::NewSparseMatrix(r, c);
  plane.Unknown = matrix::NewSparseMatrix(r, c);
  for (std::size_t i = 0; i < rows.size(); ++i) plane.RowIndex.try_emplace(rows[i], static_cast<int64_t>(i));
  return plane;
}

int64_t profileRow(std::string_view target, const std::vector<std::string>& languages) {
  std::string language = semanticProfileLanguage(target);
  if (language == "clang_cpp") language = "cpp";
  return linearIndex(languages, language);
}

int64_t profileRow(std::string_view target) {
  if (loadUniversalASTBasis()) return -1;
  return profileRow(target, uastEmbedded().Basis.Languages);
}

namespace {

// The facets below `facets` that row `row` of the seed matrix marks (a
// non-zero cell), ascending: the row's stored cells, not every column.
std::vector<int64_t> seededFacets(const matrix::SparseMatrix& seed, int64_t row, int64_t facets) {
  std::vector<int64_t> out;
  if (row < 0 || row >= seed.Rows) return out;
  for (const auto& [f, value] : seed.RowCells(row)) {
    if (f >= 0 && f < facets && f < seed.Cols && value != 0) out.push_back(f);
  }
  return out;
}

}  // namespace

Result<UASTTargetCapabilityMatrix> buildTargetCapabilityMatrixFrom(const UniversalASTBasis& basis,
                                                                   const std::vector<std::string>& targets,
                                                                   const UASTStructureProjectionRegistry& registry) {
  std::unordered_set<std::string> executableStructures;
  for (const StructureProjectionContract& contract : registry.Contracts) {
    if (contract.Implemented) executableStructures.insert(contract.StructureKind);
  }
  const auto facetCount = static_cast<int64_t>(basis.Facets.size());
  std::vector<bool> executableFacet(basis.Facets.size(), false);
  for (const std::string& kind : executableStructures) {
    const int64_t k = linearIndex(basis.StructuralKinds, kind);
    if (k < 0) continue;
    for (int64_t f : seededFacets(basis.StructuralFacetSeed, k, facetCount)) executableFacet[f] = true;
  }

  UASTTargetCapabilityMatrix m;
  m.Structures = newCapabilityPlane(basis.StructuralKinds, targets);
  m.Facets = newCapabilityPlane(basis.Facets, targets);
  m.Relations = newCapabilityPlane(basis.ConcreteRelations, targets);
  m.Fields = newCapabilityPlane(basis.Fields, targets);

  std::vector<int64_t> languageRow;
  for (const std::string& target : targets) languageRow.push_back(profileRow(target, basis.Languages));
  const auto columns = static_cast<int64_t>(targets.size());

  for (std::size_t k = 0; k < basis.StructuralKinds.size(); ++k) {
    const auto row = static_cast<int64_t>(k);
    const std::vector<int64_t> seeded = seededFacets(basis.StructuralFacetSeed, row, facetCount);
    const bool executable = executableStructures.count(basis.StructuralKinds[k]) > 0;
    for (int64_t c = 0; c < columns; ++c) {
      std::string_view status = "unknown";
      if (executable) {
        status = "direct";
      } else if (languageRow[c] >= 0 && !seeded.empty()) {
        const bool covered = std::any_of(seeded.begin(), seeded.end(),
                                         [&](int64_t f) { return basis.CoverageUpper.AtOrZero(languageRow[c], f) > 0; });
        if (!covered) status = "unsupported";
      }
      m.Structures.set(row, c, status);
    }
  }

  for (int64_t f = 0; f < facetCount; ++f) {
    for (int64_t c = 0; c < columns; ++c) {
      std::string_view status = "unknown";
      if (executableFacet[f]) {
        status = "direct";
      } else if (languageRow[c] >= 0 && basis.CoverageUpper.AtOrZero(languageRow[c], f) == 0) {
        status = "unsupported";
      }
      m.Facets.set(f, c, status);
    }
  }

  for (std::size_t r = 0; r < basis.ConcreteRelations.size(); ++r) {
    const std::string& relation = basis.ConcreteRelations[r];
    std::string_view status = "unknown";
    if (inProjectionSet(directlyConsumedUASTRelations, relation)) {
      status = "direct";
    } else if (inProjectionSet(projectedUASTRelations, relation)) {
      status = "lowerable";
    }
    for (int64_t c = 0; c < columns; ++c) m.Relations.set(static_cast<int64_t>(r), c, status);
  }

  for (std::size_t r = 0; r < basis.Fields.size(); ++r) {
    const std::string& field = basis.Fields[r];
    const bool direct =
        inProjectionSet(directUASTFields, field) || field == "source_span" || field == "semantic_facets";
    for (int64_t c = 0; c < columns; ++c) m.Fields.set(static_cast<int64_t>(r), c, direct ? "direct" : "unknown");
  }

  if (Error bad = validateUASTCapabilityMatrix(m)) return bad;
  m.StatusCounts = uastCapabilityStatusCounts(m);
  return m;
}

namespace {

// One letter per status in the generated tables, in kUASTExecutionStatuses order.
constexpr std::pair<char, std::string_view> kStatusLetters[] = {
    {'D', "direct"}, {'L', "lowerable"}, {'R', "runtime-required"}, {'N', "unsupported"}, {'U', "unknown"}};

struct capabilityTableColumn {
  std::string_view category;
  std::string_view target;
  std::string_view letters;  // one per row of the plane, basis order
};

// The four planes with their category names, in table order.
template <class Matrix>
std::array<std::pair<std::string_view, decltype(&std::declval<Matrix&>().Structures)>, 4> planesOf(Matrix& m) {
  return {{{"structure", &m.Structures}, {"facet", &m.Facets}, {"relation", &m.Relations}, {"field", &m.Fields}}};
}

}  // namespace

std::string targetCapabilityTablesText(const UASTTargetCapabilityMatrix& matrix, std::string_view basisSHA256) {
  std::string out =
      "// Generated by the capability table test (QM_UPDATE_GENERATED=1) from the derived target\n"
      "// capability matrix; do not edit. QM_TARGET_CAPABILITY_BASIS(\"basis sha256\", structures,\n"
      "// facets, relations, fields) and QM_TARGET_CAPABILITY_COLUMN(\"category\", \"target\", \"statuses\"),\n"
      "// one letter per row of the category in basis order: D direct, L lowerable,\n"
      "// R runtime-required, N unsupported, U unknown.\n";
  out += "QM_TARGET_CAPABILITY_BASIS(\"" + std::string(basisSHA256) + "\", " +
         std::to_string(matrix.Structures.Rows.size()) + ", " + std::to_string(matrix.Facets.Rows.size()) + ", " +
         std::to_string(matrix.Relations.Rows.size()) + ", " + std::to_string(matrix.Fields.Rows.size()) + ")\n";
  for (const auto& [category, plane] : planesOf(matrix)) {
    for (std::size_t c = 0; c < plane->Targets.size(); ++c) {
      std::string letters;
      for (std::size_t r = 0; r < plane->Rows.size(); ++r) {
        const UASTExecutionStatus status = plane->Status(static_cast<int64_t>(r), static_cast<int64_t>(c));
        for (const auto& [letter, name] : kStatusLetters) {
          if (status == name) letters += letter;
        }
      }
      out += "QM_TARGET_CAPABILITY_COLUMN(\"" + std::string(category) + "\", \"" + plane->Targets[c] + "\", \"" +
             letters + "\")\n";
    }
  }
  return out;
}

std::optional<UASTTargetCapabilityMatrix> targetCapabilityMatrixFromTables(const UniversalASTBasis& basis,
                                                                           std::string_view basisSHA256,
                                                                           const std::vector<std::string>& targets) {
  std::string_view tableBasis;
  std::size_t tableRows[4] = {0, 0, 0, 0};
  std::vector<capabilityTableColumn> columns;
#define QM_TARGET_CAPABILITY_BASIS(sha, structures, facets, relations, fields) \
  tableBasis = sha;                                                            \
  tableRows[0] = structures;                                                   \
  tableRows[1] = facets;                                                       \
  tableRows[2] = relations;                                                    \
  tableRows[3] = fields;
#define QM_TARGET_CAPABILITY_COLUMN(category, target, letters) columns.push_back({category, target, letters});
#include "generated/target_capability.def"
#undef QM_TARGET_CAPABILITY_BASIS
#undef QM_TARGET_CAPABILITY_COLUMN
  UASTTargetCapabilityMatrix m;
  m.Structures = newCapabilityPlane(basis.StructuralKinds, targets);
  m.Facets = newCapabilityPlane(basis.Facets, targets);
  m.Relations = newCapabilityPlane(basis.ConcreteRelations, targets);
  m.Fields = newCapabilityPlane(basis.Fields, targets);
  if (tableBasis != basisSHA256 || columns.size() != 4 * targets.size()) return std::nullopt;
  std::size_t p = 0;
  for (const auto& [category, plane] : planesOf(m)) {
    if (tableRows[p] != plane->Rows.size()) return std::nullopt;
    const capabilityTableColumn* first = &columns[p * targets.size()];
    auto& byTarget = m.StatusCounts[std::string(category)];
    for (std::size_t c = 0; c < targets.size(); ++c) {
      const capabilityTableColumn& column = first[c];
      if (column.category != category || column.target != targets[c] || column.letters.size() != plane->Rows.size()) {
        return std::nullopt;
      }
      std::map<std::string, int64_t>& tally = byTarget[targets[c]];
      for (const auto& [letter, name] : kStatusLetters) tally[std::string(name)] = 0;
      for (char letter : column.letters) {
        const auto* named = std::find_if(std::begin(kStatusLetters), std::end(kStatusLetters),
                                         [&](const auto& entry) { return entry.first == letter; });
        if (named == std::end(kStatusLetters)) return std::nullopt;
        ++tally[std::string(named->second)];
      }
    }
    // Cells in the order the derivation sets them (row by row), so that the
    // sparse storage is the same.
    for (std::size_t r = 0; r < plane->Rows.size(); ++r) {
      for (std::size_t c = 0; c < targets.size(); ++c) {
        matrix::SparseMatrix* cells = &plane->Unknown;
        switch (first[c].letters[r]) {
          case 'D':
            cells = &plane->Direct;
            break;
          case 'L':
            cells = &plane->LoweringRequired;
            break;
          case 'R':
            cells = &plane->RuntimeRequired;
            break;
          case 'N':
            cells = &plane->Unsupported;
            break;
          default:
            break;
        }
        cells->Set(static_cast<int64_t>(r), static_cast<int64_t>(c), 1);
      }
    }
    ++p;
  }
  return m;
}

Result<UASTTargetCapabilityMatrix> buildUniversalTargetCapabilityMatrix() {
  QM_TRY(loadUniversalASTBasis());
  const UASTEmbedded& embedded = uastEmbedded();
  std::optional<UASTTargetCapabilityMatrix> tabled =
      targetCapabilityMatrixFromTables(embedded.Basis, embedded.BasisSHA256, registryTargets());
  // One status per cell by construction; the test validates the tables.
  if (!tabled) return deriveUniversalTargetCapabilityMatrix();
  return std::move(*tabled);
}

Result<UASTTargetCapabilityMatrix> deriveUniversalTargetCapabilityMatrix() {
  QM_TRY(loadUniversalASTBasis());
  const std::vector<std::string> targets = registryTargets();
  QM_TRY_ASSIGN(const UASTStructureProjectionRegistry* registry, UniversalStructureProjectionRegistry());
  return buildTargetCapabilityMatrixFrom(uastEmbedded().Basis, targets, *registry);
}

Result<const UASTTargetCapabilityMatrix*> targetCapabilityMatrixOf(TargetCapabilityMatrixCache& cache) {
  const Error& error = cache.Load();
  if (error) return error;
  return &cache.Get();
}

Result<const UASTTargetCapabilityMatrix*> UniversalTargetCapabilityMatrix() {
  return targetCapabilityMatrixOf(capabilityCache());
}

UASTCapabilityStatusCounts uastCapabilityStatusCounts(const UASTTargetCapabilityMatrix& matrix) {
  UASTCapabilityStatusCounts counts;
  const std::pair<const char*, const UASTCapabilityPlane*> planes[] = {
      {"structure", &matrix.Structures},
      {"facet", &matrix.Facets},
      {"relation", &matrix.Relations},
      {"field", &matrix.Fields},
  };
  for (const auto& [category, plane] : planes) {
    auto& byTarget = counts[category];
    for (std::size_t c = 0; c < plane->Targets.size(); ++c) {
      std::map<std::string, int64_t> tally;
      for (std::string_view status : kUASTExecutionStatuses) tally[std::string(status)] = 0;
      for (std::size_t r = 0; r < plane->Rows.size(); ++r) {
        ++tally[plane->Status(static_cast<int64_t>(r), static_cast<int64_t>(c))];
      }
      byTarget[plane->Targets[c]] = std::move(tally);
    }
  }
  return counts;
}

Error validateUASTCapabilityMatrix(const UASTTargetCapabilityMatrix& matrix) {
  const std::pair<const char*, const UASTCapabilityPlane*> planes[] = {
      {"structures", &matrix.Structures},
      {"facets", &matrix.Facets},
      {"relations", &matrix.Relations},
      {"fields", &matrix.Fields},
  };
  for (const auto& [name, plane] : planes) {
    const matrix::SparseMatrix* parts[] = {&plane->Direct, &plane->LoweringRequired, &plane->RuntimeRequired,
                                           &plane->Unsupported, &plane->Unknown};
    for (std::size_t r = 0; r < plane->Rows.size(); ++r) {
      for (std::size_t c = 0; c < plane->Targets.size(); ++c) {
        double sum = 0;
        for (const matrix::SparseMatrix* part : parts) {
          sum += part->AtOrZero(static_cast<int64_t>(r), static_cast<int64_t>(c));
        }
        if (sum != 1) return Errorf("UAST %s capability cell %d,%d is not one-hot", name, r, c);
      }
    }
  }
  return Error();
}

Error validateUASTCapabilityDemand(std::string_view target, std::string_view category,
                                   const std::vector<std::string>& values, const UASTCapabilityPlane& plane) {
  const int64_t column = plane.targetOf(target);
  if (column < 0) return Errorf("unknown target %q", target);
  const auto rows = static_cast<int64_t>(plane.Rows.size());
  matrix::SparseMatrix demand = matrix::NewSparseMatrix(1, rows);
  for (const std::string& value : values) {
    const int64_t row = plane.rowOf(value);
    if (row >= 0) demand.Set(0, row, 1);
  }
  QM_TRY_ASSIGN(matrix::SparseMatrix unsupported, demand.Multiply(plane.Unsupported));
  QM_TRY_ASSIGN(matrix::SparseMatrix unknown, demand.Multiply(plane.Unknown));
  if (unsupported.At(0, column) == 0 && unknown.At(0, column) == 0) return Error();
  std::vector<std::string> blocked;
  demand.Each([&](int64_t, int64_t row, double) {
    if (plane.Unsupported.At(row, column) != 0 || plane.Unknown.At(row, column) != 0) {
      blocked.push_back(plane.Rows[row]);
    }
  });
  std::sort(blocked.begin(), blocked.end());
  return Errorf("target %q cannot execute UAST %s %v", target, category, blocked);
}

namespace {

// What a document asks of a target: its nodes' structures, facets and
// fields, and its relations' kinds, in document order.
struct capabilityDemand {
  std::vector<std::string> structures;
  std::vector<std::string> facets;
  std::vector<std::string> fields;
  std::vector<std::string> relations;
};

capabilityDemand capabilityDemandOf(const UniversalASTDocument* document) {
  capabilityDemand demand;
  if (document == nullptr) return demand;
  for (const UniversalASTNode& node : document->Nodes) {
    demand.structures.push_back(node.StructuralKind);
    demand.facets.insert(demand.facets.end(), node.SemanticFacets.begin(), node.SemanticFacets.end());
    for (const auto& entry : node.Fields) demand.fields.push_back(entry.first);
  }
  for (const UniversalASTRelation& relation : document->Relations) demand.relations.push_back(relation.Kind);
  return demand;
}

}  // namespace

Error validateUASTTargetCapabilitiesWith(const UASTTargetCapabilityMatrix& matrix, const UniversalASTDocument* document,
                                         std::string_view target) {
  const std::string normalised = NormalizeLanguage(target);
  const capabilityDemand demand = capabilityDemandOf(document);
  QM_TRY(validateUASTCapabilityDemand(normalised, "structures", demand.structures, matrix.Structures));
  QM_TRY(validateUASTCapabilityDemand(normalised, "facets", demand.facets, matrix.Facets));
  QM_TRY(validateUASTCapabilityDemand(normalised, "relations", demand.relations, matrix.Relations));
  return validateUASTCapabilityDemand(normalised, "fields", demand.fields, matrix.Fields);
}

namespace {

#define QM_TARGET_CAPABILITY_BASIS(sha, structures, facets, relations, fields) \
  constexpr std::string_view kCompiledCapabilityBasis = sha;                     \
  constexpr std::size_t kCompiledCapabilityRows[4] = {structures, facets, relations, fields};
#define QM_TARGET_CAPABILITY_COLUMN(category, target, letters)
#include "generated/target_capability.def"
#undef QM_TARGET_CAPABILITY_BASIS
#undef QM_TARGET_CAPABILITY_COLUMN
#define QM_TARGET_CAPABILITY_BASIS(sha, structures, facets, relations, fields)
#define QM_TARGET_CAPABILITY_COLUMN(category, target, letters) {category, target, letters},
constexpr capabilityTableColumn kCompiledCapabilityColumns[] = {
#include "generated/target_capability.def"
};
#undef QM_TARGET_CAPABILITY_BASIS
#undef QM_TARGET_CAPABILITY_COLUMN

// Whether the compiled columns hold the matrix the process would build: the
// basis digest and row counts are the embedded basis's, the columns come by
// category, then target in registry order, with one known letter per row.
bool compiledCapabilityColumnsFit() {
  if (loadUniversalASTBasis()) return false;
  const UASTEmbedded& embedded = uastEmbedded();
  const UniversalASTBasis& basis = embedded.Basis;
  const std::vector<std::string> targets = registryTargets();
  const std::size_t rows[4] = {basis.StructuralKinds.size(), basis.Facets.size(), basis.ConcreteRelations.size(),
                               basis.Fields.size()};
  constexpr std::string_view categories[4] = {"structure", "facet", "relation", "field"};
  if (kCompiledCapabilityBasis != embedded.BasisSHA256 || std::size(kCompiledCapabilityColumns) != 4 * targets.size()) {
    return false;
  }
  for (std::size_t p = 0; p < 4; ++p) {
    if (kCompiledCapabilityRows[p] != rows[p]) return false;
    for (std::size_t c = 0; c < targets.size(); ++c) {
      const capabilityTableColumn& column = kCompiledCapabilityColumns[p * targets.size() + c];
      if (column.category != categories[p] || column.target != targets[c] || column.letters.size() != rows[p] ||
          column.letters.find_first_not_of("DLRNU") != std::string_view::npos) {
        return false;
      }
    }
  }
  return true;
}

// validateUASTCapabilityDemand over one plane of a target's columns: a row
// is blocked when it is unsupported or unknown for the target.
Error validateColumnDemand(const UASTCapabilityColumns& columns, std::size_t plane, std::string_view target,
                           std::string_view category, const std::vector<std::string>& values) {
  std::vector<std::string_view> blocked;
  for (const std::string& value : values) {
    const std::string_view status = columns.Status(plane, value);
    if (status == "unsupported" || status == "unknown") blocked.push_back(value);
  }
  if (blocked.empty()) return Error();
  std::sort(blocked.begin(), blocked.end());
  blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  return Errorf("target %q cannot execute UAST %s %v", target, category,
                std::vector<std::string>(blocked.begin(), blocked.end()));
}

}  // namespace

Result<UASTCapabilityColumns> universalTargetCapabilityColumns(std::string_view target) {
  // The compiled columns answer without building the matrix when they were
  // written for this basis and target registry.
  static const bool compiled = compiledCapabilityColumnsFit();
  UASTCapabilityColumns out;
  const std::vector<std::string> targets = registryTargets();
  if (compiled) {
    QM_TRY_ASSIGN(out.Index, universalBasisIndex());
    const int64_t column = linearIndex(targets, target);
    if (column < 0) return out;
    out.Known = true;
    for (std::size_t p = 0; p < 4; ++p) {
      out.Letters[p] = kCompiledCapabilityColumns[p * targets.size() + static_cast<std::size_t>(column)].letters;
    }
    return out;
  }
  QM_TRY_ASSIGN(const UASTTargetCapabilityMatrix* matrix, UniversalTargetCapabilityMatrix());
  QM_TRY_ASSIGN(out.Index, universalBasisIndex());
  std::size_t p = 0;
  for (const auto& [category, plane] : planesOf(*matrix)) {
    const int64_t column = plane->targetOf(target);
    if (column < 0) {
      out.Known = false;
      return out;
    }
    out.Known = true;
    out.FromMatrix = true;
    std::string& letters = out.Owned[p];
    for (std::size_t r = 0; r < plane->Rows.size(); ++r) {
      const UASTExecutionStatus status = plane->Status(static_cast<int64_t>(r), column);
      for (const auto& [letter, name] : kStatusLetters) {
        if (status == name) letters += letter;
      }
    }
    ++p;
  }
  return out;
}

const UniversalBasisIndex::Positions& UASTCapabilityColumns::rowsOf(std::size_t plane) const {
  switch (plane) {
    case 0:
      return Index->Kinds;
    case 1:
      return Index->Facets;
    case 2:
      return Index->Relations;
    default:
      return Index->Fields;
  }
}

std::string_view UASTCapabilityColumns::Status(std::size_t plane, std::string_view label) const {
  if (!Known) return {};
  const int32_t row = UniversalBasisIndex::Find(rowsOf(plane), label);
  const std::string_view letters = FromMatrix ? std::string_view(Owned[plane]) : Letters[plane];
  if (row < 0 || static_cast<std::size_t>(row) >= letters.size()) return {};
  const char letter = letters[static_cast<std::size_t>(row)];
  for (const auto& [l, name] : kStatusLetters) {
    if (l == letter) return name;
  }
  return {};
}

Error validateUASTTargetCapabilities(const UniversalASTDocument* document, std::string_view target) {
  const std::string normalised = NormalizeLanguage(target);
  QM_TRY_ASSIGN(const UASTCapabilityColumns columns, universalTargetCapabilityColumns(normalised));
  if (!columns.Known) return Errorf("unknown target %q", normalised);
  const capabilityDemand demand = capabilityDemandOf(document);
  QM_TRY(validateColumnDemand(columns, 0, normalised, "structures", demand.structures));
  QM_TRY(validateColumnDemand(columns, 1, normalised, "facets", demand.facets));
  QM_TRY(validateColumnDemand(columns, 2, normalised, "relations", demand.relations));
  return validateColumnDemand(columns, 3, normalised, "fields", demand.fields);
}

}  // namespace qm
