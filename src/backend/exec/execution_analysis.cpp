#include "backend/exec/execution_analysis.h"

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

#include "support/format.h"
#include "support/lazy_catalogue.h"

namespace qm {

namespace {

// Marks in row `row` of `m` every primitive marked in row `from` of `source`.
void copyRow(matrix::SparseMatrix& m, int64_t row, const matrix::SparseMatrix& source, int64_t from) {
  for (const auto& [column, value] : source.RowCells(from)) {
    if (value != 0) m.Set(row, column, 1);
  }
}

bool rowExecutable(const matrix::SparseMatrix& m, int64_t row, const matrix::Vector& implemented) {
  for (const auto& [column, value] : m.RowCells(row)) {
    if (value != 0 && implemented[static_cast<std::size_t>(column)] == 0) return false;
  }
  return true;
}

matrix::Vector executableRows(const matrix::SparseMatrix& m, const matrix::Vector& implemented) {
  matrix::Vector out(static_cast<std::size_t>(m.Rows));
  std::vector<double>& values = out.Mutable();
  for (int64_t r = 0; r < m.Rows; ++r) values[static_cast<std::size_t>(r)] = rowExecutable(m, r, implemented) ? 1 : 0;
  return out;
}

// The primitives of a requirement map for labels the basis marks at `row`
// of `matrix` (labels by columns named in `labels`).
void markAxes(matrix::SparseMatrix& target, int64_t row, const UASTExecutionRequirementMap& requirements,
              const std::vector<std::string>& labels, const matrix::SparseMatrix& basis_matrix,
              const std::unordered_map<std::string, int64_t>& index) {
  for (const auto& [label, primitives] : requirements) {
    const int64_t column = indexOf(labels, label);
    if (column >= 0 && basis_matrix.At(row, column) != 0) addExecutionRequirements(&target, row, primitives, index);
  }
}

Error computeInto(UASTExecutionAnalysis& out) {
  QM_TRY(loadUniversalASTBasis());
  const UASTEmbedded& embedded = uastEmbedded();
  out = computeUniversalExecutionAnalysisFrom(embedded.Basis, embedded.BasisSHA256, DefaultUASTExecutionRegistry());
  return {};
}

LazyCatalogue<UASTExecutionAnalysis>& analysisCache() {
  static LazyCatalogue<UASTExecutionAnalysis> cache(computeInto);
  return cache;
}

// Adds to `required` every primitive marked in the row of `label`.
void markLabel(std::vector<bool>& required, const std::vector<std::string>& labels, std::string_view label,
               const matrix::SparseMatrix& m) {
  const int64_t row = indexOf(labels, label);
  if (row < 0) return;
  for (const auto& [column, value] : m.RowCells(row)) {
    if (value != 0 && column < static_cast<int64_t>(required.size())) required[static_cast<std::size_t>(column)] = true;
  }
}

}  // namespace

int64_t indexOf(const std::vector<std::string>& values, std::string_view want) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (values[i] == want) return static_cast<int64_t>(i);
  }
  return -1;
}

UASTExecutionAnalysis computeUniversalExecutionAnalysisFrom(const UniversalASTBasis& basis,
                                                            const std::string& basis_sha256,
                                                            const UASTExecutionRegistry& registry) {
  std::unordered_map<std::string, int64_t> index;
  for (std::size_t p = 0; p < registry.Primitives.size(); ++p) {
    index.emplace(registry.Primitives[p].ID, static_cast<int64_t>(p));
  }
  const int64_t F = static_cast<int64_t>(basis.Facets.size());
  const int64_t K = static_cast<int64_t>(basis.StructuralKinds.size());
  const int64_t R = static_cast<int64_t>(basis.ConcreteRelations.size());
  const int64_t D = static_cast<int64_t>(basis.Fields.size());
  const int64_t P = static_cast<int64_t>(registry.Primitives.size());

  UASTExecutionAnalysis a;
  a.Schema = std::string(kUASTExecutionAnalysisSchema);
  a.BasisSHA256 = basis_sha256;
  a.Primitives = registry.Primitives;
  a.Capabilities = basis.Facets;
  a.Structures = basis.StructuralKinds;
  a.Relations = basis.ConcreteRelations;
  a.Fields = basis.Fields;
  a.MCE = matrix::NewSparseMatrix(F, P);
  a.MSE = matrix::NewSparseMatrix(K, P);
  a.MRE = matrix::NewSparseMatrix(R, P);
  a.MDE = matrix::NewSparseMatrix(D, P);
  a.Missing = matrix::NewSparseMatrix(F, P);
  a.Implemented = matrix::Vector(static_cast<std::size_t>(P));
  a.Executable = matrix::Vector(static_cast<std::size_t>(F));
  a.ProductivelyConsumed = matrix::Vector(static_cast<std::size_t>(F));

  for (int64_t p = 0; p < P; ++p) {
    if (registry.Primitives[static_cast<std::size_t>(p)].Implemented) a.Implemented.Set(static_cast<std::size_t>(p), 1);
  }
  for (int64_t k = 0; k < K; ++k) {
    markAxes(a.MSE, k, registry.StructuralLayer, basis.Layers, basis.StructuralLayer, index);
  }
  for (int64_t r = 0; r < R; ++r) {
    auto it = registry.Relation.find(basis.ConcreteRelations[static_cast<std::size_t>(r)]);
    if (it != registry.Relation.end()) addExecutionRequirements(&a.MRE, r, it->second, index);
  }
  for (int64_t d = 0; d < D; ++d) {
    auto it = registry.Field.find(basis.Fields[static_cast<std::size_t>(d)]);
    if (it != registry.Field.end()) addExecutionRequirements(&a.MDE, d, it->second, index);
  }

  // Capabilities: their axes, then what their seeded kinds, relations and
  // fields require. The basis matrices are walked by their stored cells.
  for (int64_t f = 0; f < F; ++f) {
    markAxes(a.MCE, f, registry.SemanticAxis, basis.SemanticAxes, basis.FacetAxis, index);
    markAxes(a.MCE, f, registry.RelationAxis, basis.RelationAxes, basis.FacetRelationAxis, index);
    for (const auto& [r, value] : basis.FacetConcreteRelation.RowCells(f)) {
      if (value != 0 && r < R) copyRow(a.MCE, f, a.MRE, r);
    }
    for (const auto& [d, value] : basis.FacetField.RowCells(f)) {
      if (value != 0 && d < D) copyRow(a.MCE, f, a.MDE, d);
    }
  }
  basis.StructuralFacetSeed.Each([&](int64_t k, int64_t f, double value) {
    if (value != 0 && k < K && f < F) copyRow(a.MCE, f, a.MSE, k);
  });

  std::map<std::string, std::vector<int64_t>> groups;
  for (int64_t f = 0; f < F; ++f) {
    groups[capabilityExecutionSignature(a.MCE, f)].push_back(f);
    bool complete = true;
    std::set<std::string> consumers;
    for (const auto& [p, value] : a.MCE.RowCells(f)) {
      if (value == 0) continue;
      const UASTExecutionPrimitiveSpec& spec = registry.Primitives[static_cast<std::size_t>(p)];
      if (!spec.Implemented) {
        a.Missing.Set(f, p, 1);
        ++a.GlobalMissing[spec.ID];
        complete = false;
      }
      consumers.insert(spec.Consumers.begin(), spec.Consumers.end());
    }
    if (!complete) continue;
    a.Executable.Set(static_cast<std::size_t>(f), 1);
    if (consumers.empty()) continue;
    a.ProductivelyConsumed.Set(static_cast<std::size_t>(f), 1);
    a.ConsumerCoverage[basis.Facets[static_cast<std::size_t>(f)]] =
        std::vector<UASTConsumerKind>(consumers.begin(), consumers.end());
  }
  a.ExecutableStructures = executableRows(a.MSE, a.Implemented);
  a.ExecutableRelations = executableRows(a.MRE, a.Implemented);
  a.ExecutableFields = executableRows(a.MDE, a.Implemented);

  int64_t position = 0;
  for (const auto& [signature, rows] : groups) {
    UASTExecutionClass c;
    c.ID = Sprintf("EXEC_%03d", ++position);
    for (int64_t f : rows) c.UASFMembers.push_back(basis.Facets[static_cast<std::size_t>(f)]);
    c.ExecutionSignature = signature;
    for (std::size_t p = 0; p < signature.size(); ++p) {
      if (signature[p] == '1') c.RequiredPrimitives.push_back(registry.Primitives[p].ID);
    }
    a.EquivalenceClasses.push_back(std::move(c));
  }
  return a;
}

Result<UASTExecutionAnalysis> computeUniversalExecutionAnalysis() {
  UASTExecutionAnalysis a;
  QM_TRY(computeInto(a));
  return a;
}

Result<const UASTExecutionAnalysis*> UniversalExecutionAnalysis() {
  const Error& err = analysisCache().Load();
  if (err) return err;
  return &analysisCache().Get();
}

int universalExecutionAnalysisComputeCount() { return analysisCache().loads(); }

Error validateUniversalExecutionContractsWith(const UniversalASTDocument* u, const UASTExecutionAnalysis& analysis,
                                             const UASTExecutionHandlerTable& handlers) {
  std::vector<bool> required(analysis.Primitives.size(), false);
  if (u != nullptr) {
    for (const UniversalASTNode& node : u->Nodes) {
      markLabel(required, analysis.Structures, node.StructuralKind, analysis.MSE);
      for (const std::string& facet : node.SemanticFacets) markLabel(required, analysis.Capabilities, facet, analysis.MCE);
      for (const auto& [name, value] : node.Fields) markLabel(required, analysis.Fields, name, analysis.MDE);
    }
    for (const UniversalASTRelation& relation : u->Relations) {
      markLabel(required, analysis.Relations, relation.Kind, analysis.MRE);
    }
  }
  for (std::size_t p = 0; p < analysis.Primitives.size(); ++p) {
    if (!required[p]) continue;
    const std::string& id = analysis.Primitives[p].ID;
    auto it = handlers.find(id);
    if (it == handlers.end() || it->second.validate == nullptr) {
      return Errorf("EXECUTION_SEMANTIC_GAP: primitive %q has no UAST consumer", id);
    }
    if (Error err = it->second.validate(u, id)) return Errorf("execution primitive %q: %w", id, err);
  }
  return {};
}

Error validateUniversalExecutionContracts(const UniversalASTDocument* u) {
  QM_TRY_ASSIGN(const UASTExecutionAnalysis* analysis, UniversalExecutionAnalysis());
  return validateUniversalExecutionContractsWith(u, *analysis, executionPrimitiveHandlers());
}

namespace {

// One letter per label: '1' executable, '0' not.
std::string executableLetters(const matrix::Vector& flags) {
  std::string letters;
  for (std::size_t i = 0; i < flags.size(); ++i) letters += flags[i] != 0 ? '1' : '0';
  return letters;
}

// The executable labels of the process's basis, from the compiled tables;
// null when the basis does not load or the tables were written for another.
const ExecutableLabelTables* processExecutableLabels() {
  static const std::optional<ExecutableLabelTables> tables = []() -> std::optional<ExecutableLabelTables> {
    if (loadUniversalASTBasis()) return std::nullopt;
    const UASTEmbedded& embedded = uastEmbedded();
    return executableLabelsFromTables(embedded.BasisSHA256, embedded.Basis.StructuralKinds, embedded.Basis.Fields);
  }();
  return tables ? &*tables : nullptr;
}

// Whether the first of `labels` equal to `want` is marked in `letters`.
bool markedLabel(const std::vector<std::string>& labels, const std::string& letters, std::string_view want) {
  const int64_t row = indexOf(labels, want);
  return row >= 0 && letters[static_cast<std::size_t>(row)] == '1';
}

}  // namespace

std::string executableLabelTablesText(const UASTExecutionAnalysis& analysis) {
  std::string out =
      "// Generated by the capability table test (QM_UPDATE_GENERATED=1) from the derived execution\n"
      "// analysis; do not edit. QM_EXECUTABLE_LABELS(\"basis sha256\", \"structures\", \"fields\"),\n"
      "// one letter per structural kind and per field in basis order: 1 executable, 0 not.\n";
  out += "QM_EXECUTABLE_LABELS(\"" + analysis.BasisSHA256 + "\",\n    \"" +
         executableLetters(analysis.ExecutableStructures) + "\",\n    \"" + executableLetters(analysis.ExecutableFields) +
         "\")\n";
  return out;
}

std::optional<ExecutableLabelTables> executableLabelsFromTables(std::string_view basisSHA256,
                                                                const std::vector<std::string>& structures,
                                                                const std::vector<std::string>& fields) {
  std::string_view tableBasis;
  std::string_view structureLetters;
  std::string_view fieldLetters;
#define QM_EXECUTABLE_LABELS(sha, kinds, names) \
  tableBasis = sha;                             \
  structureLetters = kinds;                     \
  fieldLetters = names;
#include "generated/executable_labels.def"
#undef QM_EXECUTABLE_LABELS
  if (tableBasis != basisSHA256 || structureLetters.size() != structures.size() ||
      fieldLetters.size() != fields.size()) {
    return std::nullopt;
  }
  for (std::string_view letters : {structureLetters, fieldLetters}) {
    if (letters.find_first_not_of("01") != std::string_view::npos) return std::nullopt;
  }
  return ExecutableLabelTables{structures, std::string(structureLetters), fields, std::string(fieldLetters)};
}

bool universalExecutionStructureImplemented(std::string_view kind) {
  if (const ExecutableLabelTables* tables = processExecutableLabels()) {
    return markedLabel(tables->Structures, tables->ExecutableStructures, kind);
  }
  auto analysis = UniversalExecutionAnalysis();
  if (!analysis.ok()) return false;
  const int64_t row = indexOf((*analysis)->Structures, kind);
  return row >= 0 && (*analysis)->ExecutableStructures[static_cast<std::size_t>(row)] != 0;
}

bool universalExecutionFieldImplemented(std::string_view field) {
  if (const ExecutableLabelTables* tables = processExecutableLabels()) {
    return markedLabel(tables->Fields, tables->ExecutableFields, field);
  }
  auto analysis = UniversalExecutionAnalysis();
  if (!analysis.ok()) return false;
  const int64_t row = indexOf((*analysis)->Fields, field);
  return row >= 0 && (*analysis)->ExecutableFields[static_cast<std::size_t>(row)] != 0;
}

PreservationMode universalNoSyntaxFacetMode(const UASTExecutionAnalysis& execution, int64_t row) {
  // The shipped registry is fixed: made once, read by every call.
  static const UASTExecutionRegistry registry = DefaultUASTExecutionRegistry();
  if (execution.MCE.Cols > 0) execution.MCE.check(row, 0);
  auto runtimeConsumed = [&](std::size_t p) {
    for (const UASTConsumerKind& kind : registry.Primitives[p].Consumers) {
      if (kind == "RUNTIME_CONSUMED" || kind == "CONTROL_FLOW_CONSUMED" || kind == "TARGET_PROJECTION_CONSUMED") {
        return true;
      }
    }
    return false;
  };
  // The row's stored cells are its primitives: read them, not every column
  // (the matrix is asked once per facet and target while the catalogues
  // build at start-up).
  if (static_cast<int64_t>(registry.Primitives.size()) <= execution.MCE.Cols) {
    for (const auto& [p, value] : execution.MCE.RowCells(row)) {
      if (value == 0 || p < 0 || static_cast<std::size_t>(p) >= registry.Primitives.size()) continue;
      if (runtimeConsumed(static_cast<std::size_t>(p))) return "RUNTIME";
    }
    return "DIRECT";
  }
  for (std::size_t p = 0; p < registry.Primitives.size(); ++p) {
    if (execution.MCE.At(row, static_cast<int64_t>(p)) == 0) continue;
    if (runtimeConsumed(p)) return "RUNTIME";
  }
  return "DIRECT";
}

}  // namespace qm
