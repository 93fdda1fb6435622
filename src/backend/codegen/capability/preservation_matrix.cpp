#include "backend/codegen/capability/preservation_matrix.h"

#include <optional>

#include "backend/uast/basis_index.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {
namespace {

constexpr int64_t kFacetCount = 334;

UASTTargetPreservationMatrix emptyMatrix(const std::string& basisSHA256, const std::vector<std::string>& facets,
                                         const std::vector<std::string>& targets) {
  UASTTargetPreservationMatrix m;
  m.Schema = std::string(kTargetPreservationSchema);
  m.BasisSHA256 = basisSHA256;
  m.Capabilities = facets;
  m.Targets = targets;
  const auto rows = static_cast<int64_t>(facets.size());
  const auto cols = static_cast<int64_t>(targets.size());
  for (matrix::SparseMatrix* part : {&m.Direct, &m.Rewrite, &m.Helper, &m.Emulate, &m.Runtime, &m.Error}) {
    *part = matrix::NewSparseMatrix(rows, cols);
  }
  return m;
}

// One letter per mode in the generated tables.
constexpr std::pair<char, std::string_view> kModeLetters[] = {{'D', "DIRECT"},  {'R', "REWRITE"}, {'H', "HELPER"},
                                                               {'E', "EMULATE"}, {'U', "RUNTIME"}, {'X', "ERROR"}};

struct preservationTableColumn {
  std::string_view target;
  std::string_view letters;  // one per facet, basis order
};

TargetPreservationCache& preservationCache() {
  static TargetPreservationCache cache(loadResultOf(&buildUniversalTargetPreservationMatrix));
  return cache;
}

}  // namespace

PreservationMode UASTTargetPreservationMatrix::Status(int64_t row, int64_t column) const {
  if (Direct.At(row, column) != 0) return "DIRECT";
  if (Rewrite.At(row, column) != 0) return "REWRITE";
  if (Helper.At(row, column) != 0) return "HELPER";
  if (Emulate.At(row, column) != 0) return "EMULATE";
  if (Runtime.At(row, column) != 0) return "RUNTIME";
  return "ERROR";
}

void UASTTargetPreservationMatrix::set(int64_t row, int64_t column, std::string_view mode) {
  matrix::SparseMatrix* part = &Error;
  if (mode == "DIRECT") {
    part = &Direct;
  } else if (mode == "REWRITE") {
    part = &Rewrite;
  } else if (mode == "HELPER") {
    part = &Helper;
  } else if (mode == "EMULATE") {
    part = &Emulate;
  } else if (mode == "RUNTIME") {
    part = &Runtime;
  }
  part->Set(row, column, 1);
}

std::map<std::string, PreservationMode> universalCoreTargetFacetModes(std::string_view target,
                                                                      const UASTStructureModes& capabilities,
                                                                      const UniversalASTBasis& basis,
                                                                      const UASTStructureProjectionRegistry* registry) {
  std::map<std::string, PreservationMode> out;
  if (registry == nullptr) return out;
  auto byTarget = capabilities.find(std::string(target));
  for (const StructureProjectionContract& contract : registry->Contracts) {
    if (byTarget == capabilities.end()) break;
    auto mode = byTarget->second.find(contract.StructureKind);
    if (mode == byTarget->second.end() || mode->second == "ERROR") continue;
    const int64_t k = basisIndex(basis.StructuralKinds, contract.StructureKind);
    if (k < 0) continue;
    for (const auto& [facet, value] : basis.StructuralFacetSeed.RowCells(k)) {
      if (value == 0 || facet < 0 || facet >= static_cast<int64_t>(basis.Facets.size())) continue;
      auto [slot, added] = out.try_emplace(basis.Facets[facet], mode->second);
      if (!added && projectionModeRank(mode->second) > projectionModeRank(slot->second)) slot->second = mode->second;
    }
  }
  return out;
}

Error validateUASTTargetPreservationMatrixAgainst(const UASTTargetPreservationMatrix& matrix,
                                                  std::size_t registryTargetCount) {
  if (static_cast<int64_t>(matrix.Capabilities.size()) != kFacetCount || matrix.Targets.size() != registryTargetCount) {
    return qm::Error::New("target preservation matrix axes differ from canonical registry");
  }
  const matrix::SparseMatrix* parts[] = {&matrix.Direct,  &matrix.Rewrite, &matrix.Helper,
                                         &matrix.Emulate, &matrix.Runtime, &matrix.Error};
  for (std::size_t r = 0; r < matrix.Capabilities.size(); ++r) {
    for (std::size_t c = 0; c < matrix.Targets.size(); ++c) {
      double sum = 0;
      for (const matrix::SparseMatrix* part : parts)
        sum += part->AtOrZero(static_cast<int64_t>(r), static_cast<int64_t>(c));
      if (sum != 1) return Errorf("target preservation cell %d,%d is not one-hot", r, c);
    }
  }
  return qm::Error();
}

Error validateUASTTargetPreservationMatrix(const UASTTargetPreservationMatrix& matrix) {
  return validateUASTTargetPreservationMatrixAgainst(matrix, backendRegistry().size());
}

UASTTargetPreservationMatrix cloneUASTTargetPreservationMatrix(const UASTTargetPreservationMatrix& matrix) {
  UASTTargetPreservationMatrix copy;
  copy.Schema = matrix.Schema;
  copy.BasisSHA256 = matrix.BasisSHA256;
  copy.Capabilities = matrix.Capabilities;
  copy.Targets = matrix.Targets;
  const std::pair<const matrix::SparseMatrix*, matrix::SparseMatrix*> parts[] = {
      {&matrix.Direct, &copy.Direct},   {&matrix.Rewrite, &copy.Rewrite}, {&matrix.Helper, &copy.Helper},
      {&matrix.Emulate, &copy.Emulate}, {&matrix.Runtime, &copy.Runtime}, {&matrix.Error, &copy.Error}};
  for (const auto& [from, to] : parts) {
    *to = matrix::NewSparseMatrix(from->Rows, from->Cols);
    to->ReserveRows(static_cast<std::size_t>(from->Rows));
    from->Each([&](int64_t r, int64_t c, double v) { to->Set(r, c, v); });
  }
  for (const auto& [target, counts] : matrix.StatusCounts) {
    auto& into = copy.StatusCounts[target];
    for (const auto& [mode, n] : counts) into[mode] = n;
  }
  return copy;
}

Result<UASTTargetPreservationMatrix> buildTargetPreservationMatrixFrom(
    const UniversalASTBasis& basis, const std::string& basisSHA256, const UASTExecutionAnalysis& execution,
    const std::vector<std::string>& targets, const UASTStructureModes& structureModes,
    const UASTStructureProjectionRegistry* registry, std::size_t registryTargetCount) {
  UASTTargetPreservationMatrix base = emptyMatrix(basisSHA256, basis.Facets, targets);
  for (std::size_t c = 0; c < targets.size(); ++c) {
    const std::map<std::string, PreservationMode> modes =
        universalCoreTargetFacetModes(targets[c], structureModes, basis, registry);
    for (std::size_t r = 0; r < base.Capabilities.size(); ++r) {
      auto it = modes.find(base.Capabilities[r]);
      const PreservationMode mode =
          it != modes.end() ? it->second : universalNoSyntaxFacetMode(execution, static_cast<int64_t>(r));
      base.set(static_cast<int64_t>(r), static_cast<int64_t>(c), mode);
    }
  }
  QM_TRY(validateUASTTargetPreservationMatrixAgainst(base, registryTargetCount));

  // One closure pass over the base statuses: a facet whose every execution
  // primitive some "DIRECT" facet of the same target also needs becomes
  // "DIRECT". Upgrades made here never enable further ones.
  UASTTargetPreservationMatrix closed = emptyMatrix(basisSHA256, base.Capabilities, base.Targets);
  const auto rows = static_cast<int64_t>(base.Capabilities.size());
  for (std::size_t c = 0; c < targets.size(); ++c) {
    const auto column = static_cast<int64_t>(c);
    std::vector<bool> coveredPrimitive(static_cast<std::size_t>(std::max<int64_t>(execution.MCE.Cols, 0)), false);
    for (int64_t q = 0; q < rows; ++q) {
      if (base.Status(q, column) != "DIRECT" || q >= execution.MCE.Rows) continue;
      for (const auto& [p, value] : execution.MCE.RowCells(q)) {
        if (value != 0) coveredPrimitive[static_cast<std::size_t>(p)] = true;
      }
    }
    auto& counts = closed.StatusCounts[targets[c]];
    for (int64_t r = 0; r < rows; ++r) {
      PreservationMode mode = base.Status(r, column);
      if (mode != "ERROR") {
        bool everyCovered = true;
        if (r < execution.MCE.Rows) {
          for (const auto& [p, value] : execution.MCE.RowCells(r)) {
            if (value != 0 && !coveredPrimitive[static_cast<std::size_t>(p)]) {
              everyCovered = false;
              break;
            }
          }
        }
        if (everyCovered) mode = "DIRECT";
      }
      closed.set(r, column, mode);
      ++counts[mode];
    }
  }
  QM_TRY(validateUASTTargetPreservationMatrixAgainst(closed, registryTargetCount));
  return closed;
}

std::string targetPreservationTablesText(const UASTTargetPreservationMatrix& matrix) {
  std::string out =
      "// Generated by the capability table test (QM_UPDATE_GENERATED=1) from the derived target\n"
      "// preservation matrix; do not edit. QM_TARGET_PRESERVATION_BASIS(\"basis sha256\", facets) and\n"
      "// QM_TARGET_PRESERVATION_COLUMN(\"target\", \"modes\"), one letter per facet in basis order:\n"
      "// D direct, R rewrite, H helper, E emulate, U runtime, X error.\n";
  out += "QM_TARGET_PRESERVATION_BASIS(\"" + matrix.BasisSHA256 + "\", " + std::to_string(matrix.Capabilities.size()) +
         ")\n";
  for (std::size_t c = 0; c < matrix.Targets.size(); ++c) {
    std::string letters;
    for (std::size_t r = 0; r < matrix.Capabilities.size(); ++r) {
      const PreservationMode mode = matrix.Status(static_cast<int64_t>(r), static_cast<int64_t>(c));
      for (const auto& [letter, name] : kModeLetters) {
        if (mode == name) letters += letter;
      }
    }
    out += "QM_TARGET_PRESERVATION_COLUMN(\"" + matrix.Targets[c] + "\", \"" + letters + "\")\n";
  }
  return out;
}

std::optional<UASTTargetPreservationMatrix> targetPreservationMatrixFromTables(const std::string& basisSHA256,
                                                                               const std::vector<std::string>& facets,
                                                                               const std::vector<std::string>& targets) {
  std::string_view tableBasis;
  std::size_t tableFacets = 0;
  std::vector<preservationTableColumn> columns;
#define QM_TARGET_PRESERVATION_BASIS(sha, facetCount) \
  tableBasis = sha;                                   \
  tableFacets = facetCount;
#define QM_TARGET_PRESERVATION_COLUMN(target, letters) columns.push_back({target, letters});
#include "generated/target_preservation.def"
#undef QM_TARGET_PRESERVATION_BASIS
#undef QM_TARGET_PRESERVATION_COLUMN
  if (tableBasis != basisSHA256 || tableFacets != facets.size() || columns.size() != targets.size()) {
    return std::nullopt;
  }
  for (std::size_t c = 0; c < targets.size(); ++c) {
    if (columns[c].target != targets[c] || columns[c].letters.size() != facets.size()) return std::nullopt;
  }
  UASTTargetPreservationMatrix out = emptyMatrix(basisSHA256, facets, targets);
  // Cells in the order the derivation sets them, so that the sparse storage
  // is the same.
  for (std::size_t c = 0; c < targets.size(); ++c) {
    auto& counts = out.StatusCounts[targets[c]];
    for (std::size_t r = 0; r < facets.size(); ++r) {
      std::string_view mode;
      for (const auto& [letter, name] : kModeLetters) {
        if (columns[c].letters[r] == letter) mode = name;
      }
      if (mode.empty()) return std::nullopt;
      out.set(static_cast<int64_t>(r), static_cast<int64_t>(c), mode);
      ++counts[std::string(mode)];
    }
  }
  return out;
}

Result<UASTTargetPreservationMatrix> buildUniversalTargetPreservationMatrix() {
  QM_TRY(loadUniversalASTBasis());
  const UASTEmbedded& embedded = uastEmbedded();
  std::vector<std::string> targets;
  for (const BackendSpec& backend : backendRegistry()) targets.push_back(backend.ID);
  std::optional<UASTTargetPreservationMatrix> tabled =
      targetPreservationMatrixFromTables(embedded.BasisSHA256, embedded.Basis.Facets, targets);
  // One mode per cell by construction; the test validates the tables.
  if (!tabled) return deriveUniversalTargetPreservationMatrix();
  return std::move(*tabled);
}

Result<UASTTargetPreservationMatrix> deriveUniversalTargetPreservationMatrix() {
  QM_TRY(loadUniversalASTBasis());
  QM_TRY_ASSIGN(const UASTExecutionAnalysis* execution, UniversalExecutionAnalysis());
  std::vector<std::string> targets;
  for (const BackendSpec& backend : backendRegistry()) targets.push_back(backend.ID);
  QM_TRY_ASSIGN(UASTStructureModes modes, UASTTargetStructureProjectionCapabilities());
  auto registry = UniversalStructureProjectionRegistry();
  const UASTEmbedded& embedded = uastEmbedded();
  return buildTargetPreservationMatrixFrom(embedded.Basis, embedded.BasisSHA256, *execution, targets, modes,
                                           registry.ok() ? *registry : nullptr, backendRegistry().size());
}

Result<const UASTTargetPreservationMatrix*> sharedTargetPreservationMatrix() {
  const qm::Error& error = preservationCache().Load();
  if (error) return error;
  return &preservationCache().Get();
}

Result<UASTTargetPreservationMatrix> targetPreservationMatrixOf(TargetPreservationCache& cache) {
  const qm::Error& error = cache.Load();
  if (error) return error;
  return cloneUASTTargetPreservationMatrix(cache.Get());
}

Result<UASTTargetPreservationMatrix> UniversalTargetPreservationMatrix() {
  return targetPreservationMatrixOf(preservationCache());
}

namespace {

#define QM_TARGET_PRESERVATION_BASIS(sha, facetCount) \
  constexpr std::string_view kCompiledPreservationBasis = sha; \
  constexpr std::size_t kCompiledPreservationFacets = facetCount;
#define QM_TARGET_PRESERVATION_COLUMN(target, letters)
#include "generated/target_preservation.def"
#undef QM_TARGET_PRESERVATION_BASIS
#undef QM_TARGET_PRESERVATION_COLUMN
#define QM_TARGET_PRESERVATION_BASIS(sha, facetCount)
#define QM_TARGET_PRESERVATION_COLUMN(target, letters) {target, letters},
constexpr preservationTableColumn kCompiledPreservationColumns[] = {
#include "generated/target_preservation.def"
};
#undef QM_TARGET_PRESERVATION_BASIS
#undef QM_TARGET_PRESERVATION_COLUMN

// Whether the compiled columns hold the matrix the process would build: the
// embedded basis's digest and facet count, one column per registered target
// in registry order, one known letter per facet.
bool compiledPreservationColumnsFit() {
  if (loadUniversalASTBasis()) return false;
  const UASTEmbedded& embedded = uastEmbedded();
  const auto& targets = backendRegistry();
  if (kCompiledPreservationBasis != embedded.BasisSHA256 ||
      kCompiledPreservationFacets != embedded.Basis.Facets.size() ||
      std::size(kCompiledPreservationColumns) != targets.size()) {
    return false;
  }
  for (std::size_t c = 0; c < targets.size(); ++c) {
    const preservationTableColumn& column = kCompiledPreservationColumns[c];
    if (column.target != targets[c].ID || column.letters.size() != kCompiledPreservationFacets ||
        column.letters.find_first_not_of("DRHEUX") != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

Result<UASTPreservationColumn> universalTargetPreservationColumn(std::string_view target) {
  // The compiled columns answer without building the matrix when they were
  // written for this basis and target registry.
  static const bool compiled = compiledPreservationColumnsFit();
  UASTPreservationColumn out;
  if (compiled) {
    QM_TRY_ASSIGN(out.Index, universalBasisIndex());
    for (const preservationTableColumn& column : kCompiledPreservationColumns) {
      if (column.target != target) continue;
      out.Known = true;
      out.Letters = column.letters;
      break;
    }
    return out;
  }
  QM_TRY_ASSIGN(const UASTTargetPreservationMatrix* matrix, sharedTargetPreservationMatrix());
  QM_TRY_ASSIGN(out.Index, universalBasisIndex());
  for (std::size_t c = 0; c < matrix->Targets.size(); ++c) {
    if (matrix->Targets[c] != target) continue;
    out.Known = true;
    out.FromMatrix = true;
    for (std::size_t r = 0; r < matrix->Capabilities.size(); ++r) {
      const PreservationMode mode = matrix->Status(static_cast<int64_t>(r), static_cast<int64_t>(c));
      for (const auto& [letter, name] : kModeLetters) {
        if (mode == name) out.Owned += letter;
      }
    }
    break;
  }
  return out;
}

std::string_view UASTPreservationColumn::Mode(std::string_view facet) const {
  if (!Known) return {};
  const int32_t row = UniversalBasisIndex::Find(Index->Facets, facet);
  const std::string_view letters = FromMatrix ? std::string_view(Owned) : Letters;
  if (row < 0 || static_cast<std::size_t>(row) >= letters.size()) return {};
  const char letter = letters[static_cast<std::size_t>(row)];
  for (const auto& [l, name] : kModeLetters) {
    if (l == letter) return name;
  }
  return {};
}

}  // namespace qm
