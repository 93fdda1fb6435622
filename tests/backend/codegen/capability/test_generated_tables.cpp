// The capability catalogues the process reads from generated tables (the
// target capability matrix, the target preservation matrix, the target
// syntax templates, the projection obligations): each table text equals the one written from the derivation,
// the record built from the compiled tables equals the derived record, and
// tables written for another basis or target list are not used.
//
// QM_UPDATE_GENERATED=1 rewrites the files in data/generated from the
// derivation instead of comparing (scripts/update-capability-tables.sh).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "backend/codegen/capability/preservation_matrix.h"
#include "backend/codegen/capability/projection_obligations.h"
#include "backend/codegen/capability/structure_projection.h"
#include "backend/codegen/capability/syntax_templates.h"
#include "backend/codegen/capability/target_capability.h"
#include "backend/exec/execution_analysis.h"
#include "backend/uast/basis.h"
#include "lang/registry.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Compares the text with the committed file, or rewrites the file.
void expectGenerated(const std::string& name, const std::string& text) {
  // The path starts from QM_SOURCE_DIR, so the result does not depend on the directory the test is
  // run from.
  const fs::path path = fs::path(QM_SOURCE_DIR) / "data" / "generated" / name;
  // Only the presence of the variable counts, so an empty value or "0" also selects rewriting. In
  // that mode nothing is compared here, but the calling test goes on and checks the tables already
  // compiled into the running binary, which the new file does not change.
  if (std::getenv("QM_UPDATE_GENERATED") != nullptr) {
    // Binary mode keeps line endings untouched, which the byte-for-byte comparison below relies
    // on. The temporary stream is closed at the end of this statement, so the text is written out
    // before the function returns.
    std::ofstream(path, std::ios::binary) << text;
    return;
  }
  std::ifstream in(path, std::ios::binary);
  // ASSERT_TRUE returns from this helper only. A missing file is reported as a failure, and the
  // calling test still continues with its comparisons of the tabled record.
  ASSERT_TRUE(in) << path;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), text) << name << " is stale: run scripts/update-capability-tables.sh";
}

// Loads the basis before reading the digest from the embedded record; a true result from the load
// means it failed. The function returns a value, so it has to use EXPECT_FALSE, because the fatal
// ASSERT macros need a void function.
const std::string& basisSHA() {
  EXPECT_FALSE(loadUniversalASTBasis());
  return uastEmbedded().BasisSHA256;
}

// Keeps the order of the registry. That order matters to the table readers: the last test shows
// that the same IDs with two of them exchanged are turned down.
std::vector<std::string> targetIDs() {
  std::vector<std::string> ids;
  for (const BackendSpec& backend : backendRegistry()) ids.push_back(backend.ID);
  return ids;
}

// Pairs each ID with its specification in the same registry order as targetIDs(). The syntax
// template reader takes this list instead of plain IDs.
std::vector<std::pair<std::string, const TargetSpec*>> targetSpecs() {
  std::vector<std::pair<std::string, const TargetSpec*>> targets;
  for (const BackendSpec& backend : backendRegistry()) targets.emplace_back(backend.ID, targetSpec(backend.ID));
  return targets;
}

// Every plane of the two matrices: labels, row index, the five status
// matrices cell for cell (their coordinate form) and the status counts.
void expectSameCapabilityMatrix(const UASTTargetCapabilityMatrix& x, const UASTTargetCapabilityMatrix& y) {
  // Pointers to members let one loop body compare all four planes, with the text beside each one
  // naming it in failure messages. A plane added to the matrix is compared only if it also gets a
  // row here.
  const std::pair<const char*, const UASTCapabilityPlane UASTTargetCapabilityMatrix::*> planes[] = {
      {"structures", &UASTTargetCapabilityMatrix::Structures},
      {"facets", &UASTTargetCapabilityMatrix::Facets},
      {"relations", &UASTTargetCapabilityMatrix::Relations},
      {"fields", &UASTTargetCapabilityMatrix::Fields},
  };
  for (const auto& [name, member] : planes) {
    const UASTCapabilityPlane& a = x.*member;
    const UASTCapabilityPlane& b = y.*member;
    EXPECT_EQ(a.Rows, b.Rows) << name;
    EXPECT_EQ(a.Targets, b.Targets) << name;
    EXPECT_EQ(a.RowIndex, b.RowIndex) << name;
    const std::pair<const char*, const matrix::SparseMatrix UASTCapabilityPlane::*> parts[] = {
        {"direct", &UASTCapabilityPlane::Direct},
        {"lowerable", &UASTCapabilityPlane::LoweringRequired},
        {"runtime-required", &UASTCapabilityPlane::RuntimeRequired},
        {"unsupported", &UASTCapabilityPlane::Unsupported},
        {"unknown", &UASTCapabilityPlane::Unknown},
    };
    // Each status matrix is compared through its JSON text, and then by its number of non-zero
    // cells.
    for (const auto& [status, part] : parts) {
      auto p = (a.*part).MarshalJSON();
      auto q = (b.*part).MarshalJSON();
      // Both conversions must have succeeded before the results are dereferenced. A failure leaves
      // the helper at once, so the remaining parts, the later planes and the status counts are
      // then not compared.
      ASSERT_TRUE(p.ok() && q.ok()) << name << "/" << status;
      EXPECT_EQ(*p, *q) << name << "/" << status;
      EXPECT_EQ((a.*part).NonZeros(), (b.*part).NonZeros()) << name << "/" << status;
    }
  }
  EXPECT_EQ(x.StatusCounts, y.StatusCounts);
}

// Compares two registries field by field: first the identifying header, then the contracts by
// position, then the class, use and index collections. Contracts are matched by index and not by
// kind, so the same contracts in another order count as a difference.
void expectSameStructureRegistry(const UASTStructureProjectionRegistry& x, const UASTStructureProjectionRegistry& y) {
  EXPECT_EQ(x.Schema, y.Schema);
  EXPECT_EQ(x.BasisSHA256, y.BasisSHA256);
  // Equal sizes are required before the loop, which indexes both lists with the same i.
  ASSERT_EQ(x.Contracts.size(), y.Contracts.size());
  for (std::size_t i = 0; i < x.Contracts.size(); ++i) {
    const StructureProjectionContract& a = x.Contracts[i];
    const StructureProjectionContract& b = y.Contracts[i];
    EXPECT_EQ(a.StructureKind, b.StructureKind);
    EXPECT_EQ(a.ProjectionClass, b.ProjectionClass) << a.StructureKind;
    EXPECT_EQ(a.ProjectionForm, b.ProjectionForm) << a.StructureKind;
    EXPECT_EQ(a.SyntacticCategory, b.SyntacticCategory) << a.StructureKind;
    EXPECT_EQ(a.ChildRelations, b.ChildRelations) << a.StructureKind;
    EXPECT_EQ(a.RequiredFields, b.RequiredFields) << a.StructureKind;
    EXPECT_EQ(a.ExecutionPrimitives, b.ExecutionPrimitives) << a.StructureKind;
    EXPECT_EQ(a.PrecedenceRole, b.PrecedenceRole) << a.StructureKind;
    EXPECT_EQ(a.BlockPolicy, b.BlockPolicy) << a.StructureKind;
    EXPECT_EQ(a.TerminatorPolicy, b.TerminatorPolicy) << a.StructureKind;
    EXPECT_EQ(a.EmissionPolicy, b.EmissionPolicy) << a.StructureKind;
    EXPECT_EQ(a.Implemented, b.Implemented) << a.StructureKind;
  }
  EXPECT_EQ(x.Classes, y.Classes);
  EXPECT_EQ(x.ClassProjectable, y.ClassProjectable);
  EXPECT_EQ(x.FieldUse, y.FieldUse);
  EXPECT_EQ(x.RelationUse, y.RelationUse);
  EXPECT_EQ(x.ContractIndex, y.ContractIndex);
}

// Checks the registry in three steps, all against one fresh derivation: the text of the committed
// file, the record read from the compiled tables, and the record the process accessor hands out.
// The derivation must succeed first, since every later comparison dereferences it.
TEST(GeneratedCapabilityTables, StructureProjectionRegistryEqualsTheDerivation) {
  auto derived = deriveUniversalStructureProjectionRegistry();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  const UniversalASTBasis& basis = uastEmbedded().Basis;
  expectGenerated("structure_projection.def", structureProjectionTablesText(*derived, basis));
  auto tabled = structureProjectionRegistryFromTables(basis, basisSHA());
  ASSERT_TRUE(tabled.has_value());
  expectSameStructureRegistry(*derived, *tabled);
  auto process = UniversalStructureProjectionRegistry();
  ASSERT_TRUE(process.ok());
  // The accessor yields a result that holds a pointer, hence two dereferences: one for the result
  // and one for the pointer.
  expectSameStructureRegistry(**process, *derived);
  // The table carries execution primitives (some kinds need several) and
  // more than one field use; a table of empty lists would not pass.
  std::size_t withPrimitives = 0;
  // A contract with two primitives is counted in both totals, one with a single primitive only in
  // the first, and one with none in neither.
  std::size_t severalPrimitives = 0;
  for (const StructureProjectionContract& contract : derived->Contracts) {
    withPrimitives += contract.ExecutionPrimitives.empty() ? 0 : 1;
    severalPrimitives += contract.ExecutionPrimitives.size() > 1 ? 1 : 0;
  }
  EXPECT_GT(withPrimitives, 0u);
  EXPECT_GT(severalPrimitives, 0u);
  // The set drops repeated values, so a size above one means that at least two different uses
  // occur, however many fields there are.
  std::set<std::string> fieldUses;
  for (const auto& [field, use] : derived->FieldUse) fieldUses.insert(use);
  EXPECT_GT(fieldUses.size(), 1u);
}

// Checks each label along two routes: the public query function and the record read from the
// tables. The analysis supplies both the label lists and the expected answers, so index i means
// the same label in all of them.
TEST(GeneratedCapabilityTables, ExecutableLabelsEqualTheAnalysis) {
  auto analysis = UniversalExecutionAnalysis();
  ASSERT_TRUE(analysis.ok()) << analysis.error().Text();
  const UASTExecutionAnalysis& a = **analysis;
  expectGenerated("executable_labels.def", executableLabelTablesText(a));
  auto tabled = executableLabelsFromTables(basisSHA(), a.Structures, a.Fields);
  ASSERT_TRUE(tabled.has_value());
  // Every label answers as the analysis does, executable or not, and an
  // unknown label is not executable.
  std::size_t executable[2] = {0, 0};
  for (std::size_t i = 0; i < a.Structures.size(); ++i) {
    const bool want = a.ExecutableStructures[i] != 0;
    EXPECT_EQ(universalExecutionStructureImplemented(a.Structures[i]), want) << a.Structures[i];
    // The tabled record marks an executable label with the character '1', while the analysis uses
    // a non-zero number. Both are reduced to a bool before they are compared.
    EXPECT_EQ(tabled->ExecutableStructures[i] == '1', want) << a.Structures[i];
    // Slot 0 counts executable structures and slot 1 executable fields.
    executable[0] += want ? 1 : 0;
  }
  for (std::size_t i = 0; i < a.Fields.size(); ++i) {
    const bool want = a.ExecutableFields[i] != 0;
    EXPECT_EQ(universalExecutionFieldImplemented(a.Fields[i]), want) << a.Fields[i];
    EXPECT_EQ(tabled->ExecutableFields[i] == '1', want) << a.Fields[i];
    executable[1] += want ? 1 : 0;
  }
  EXPECT_FALSE(universalExecutionStructureImplemented("no.such.kind"));
  EXPECT_FALSE(universalExecutionFieldImplemented("no_such_field"));
  // If the analysis marked nothing as executable, the loops above would still agree on false
  // everywhere. Requiring at least one hit of each sort keeps such an empty result from passing.
  EXPECT_GT(executable[0], 0u);
  EXPECT_GT(executable[1], 0u);
}

// Besides the three comparisons against the derivation, this test runs the validator on the tabled
// matrix and recounts its cells, so stored totals that disagree with the cells are caught even
// where the cells themselves are right.
TEST(GeneratedCapabilityTables, CapabilityMatrixEqualsTheDerivation) {
  auto derived = deriveUniversalTargetCapabilityMatrix();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  expectGenerated("target_capability.def", targetCapabilityTablesText(*derived, basisSHA()));
  auto tabled = targetCapabilityMatrixFromTables(uastEmbedded().Basis, basisSHA(), targetIDs());
  ASSERT_TRUE(tabled.has_value());
  // The validator gives back an error when something is wrong, so a false result is the good case.
  EXPECT_FALSE(validateUASTCapabilityMatrix(*tabled));
  // The counts the table gives equal the counts read back from its cells.
  EXPECT_EQ(tabled->StatusCounts, uastCapabilityStatusCounts(*tabled));
  expectSameCapabilityMatrix(*derived, *tabled);
  auto process = UniversalTargetCapabilityMatrix();
  ASSERT_TRUE(process.ok());
  expectSameCapabilityMatrix(**process, *derived);
  // The facet plane tells targets apart (their profile languages cover
  // different facets) and holds direct, unsupported and unknown cells.
  const auto& facets = derived->StatusCounts.at("facet");
  // The counts are nested by plane, then target, then status. This compares the complete
  // per-status counts of two targets, and the next line looks at single statuses of one of them.
  EXPECT_NE(facets.at("r"), facets.at("c"));
  for (const char* status : {"direct", "unsupported", "unknown"}) EXPECT_GT(facets.at("c").at(status), 0) << status;
}

// Compares whole records through their JSON text, so a mismatch shows up as a difference between
// two strings and not at a named cell.
TEST(GeneratedCapabilityTables, PreservationMatrixEqualsTheDerivation) {
  auto derived = deriveUniversalTargetPreservationMatrix();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  expectGenerated("target_preservation.def", targetPreservationTablesText(*derived));
  auto tabled = targetPreservationMatrixFromTables(basisSHA(), uastEmbedded().Basis.Facets, targetIDs());
  ASSERT_TRUE(tabled.has_value());
  EXPECT_FALSE(validateUASTTargetPreservationMatrix(*tabled));
  // The JSON form holds every cell of the six matrices and the counts.
  auto a = json::Marshal(*derived);
  auto b = json::Marshal(*tabled);
  // Both texts must exist before they are dereferenced; the derived text a then also serves as the
  // reference for the record of the process.
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(*a, *b);
  auto process = UniversalTargetPreservationMatrix();
  ASSERT_TRUE(process.ok());
  EXPECT_EQ(*json::Marshal(*process), *a);
}

// Walks three parallel lists, namely templates, cells per target and projection class, and cells
// per target and structure kind. Each walk is preceded by a fatal size check, and entries are
// matched by position, so the order of the tabled lists has to be that of the derivation.
TEST(GeneratedCapabilityTables, SyntaxTemplatesEqualTheDerivation) {
  auto derived = deriveTargetSyntaxTemplateAnalysis();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  expectGenerated("target_syntax_templates.def", targetSyntaxTemplateTablesText(*derived, basisSHA()));
  auto tabled = targetSyntaxTemplateAnalysisFromTables(basisSHA(), targetSpecs());
  ASSERT_TRUE(tabled.has_value());
  EXPECT_EQ(tabled->ExistingMatches, derived->ExistingMatches);
  EXPECT_EQ(tabled->MissingTemplate, derived->MissingTemplate);
  EXPECT_EQ(tabled->MissingParameter, derived->MissingParameter);
  ASSERT_EQ(tabled->Templates.size(), derived->Templates.size());
  for (std::size_t i = 0; i < derived->Templates.size(); ++i) {
    const TargetSyntaxTemplate& x = derived->Templates[i];
    const TargetSyntaxTemplate& y = tabled->Templates[i];
    EXPECT_EQ(y.ID, x.ID);
    EXPECT_EQ(y.Signature, x.Signature) << x.ID;
    EXPECT_EQ(y.ProjectionForms, x.ProjectionForms) << x.ID;
    EXPECT_EQ(y.RecipeIDs, x.RecipeIDs) << x.ID;
    EXPECT_EQ(y.Available, x.Available) << x.ID;
  }
  ASSERT_EQ(tabled->Cells.size(), derived->Cells.size());
  for (std::size_t i = 0; i < derived->Cells.size(); ++i) {
    const TargetSyntaxTemplateCell& x = derived->Cells[i];
    const TargetSyntaxTemplateCell& y = tabled->Cells[i];
    // The label is built from the derived side, so a message names the expected cell even when the
    // tabled target or class is the value that differs.
    const std::string where = x.Target + "/" + x.ProjectionClass;
    EXPECT_EQ(y.Target, x.Target) << where;
    EXPECT_EQ(y.ProjectionClass, x.ProjectionClass) << where;
    EXPECT_EQ(y.TemplateID, x.TemplateID) << where;
    EXPECT_EQ(y.ProjectionForm, x.ProjectionForm) << where;
    EXPECT_EQ(y.RecipeIDs, x.RecipeIDs) << where;
    EXPECT_EQ(y.Complete, x.Complete) << where;
    EXPECT_EQ(y.MissingReason, x.MissingReason) << where;
    // Parameters is dereferenced on the next line, and ClassSignature is checked along with it
    // before SyntaxSignature() is called. This assertion stands in the test body itself, so a
    // failure ends the whole test.
    ASSERT_TRUE(y.Parameters && y.ClassSignature) << where;
    EXPECT_EQ(y.Parameters->Values, x.Parameters->Values) << where;
    EXPECT_EQ(y.SyntaxSignature(), x.SyntaxSignature()) << where;
  }
  ASSERT_EQ(tabled->StructureCells.size(), derived->StructureCells.size());
  for (std::size_t i = 0; i < derived->StructureCells.size(); ++i) {
    const TargetStructureSyntaxCell& x = derived->StructureCells[i];
    const TargetStructureSyntaxCell& y = tabled->StructureCells[i];
    const std::string where = x.Target + "/" + x.StructureKind;
    EXPECT_EQ(y.Target, x.Target) << where;
    EXPECT_EQ(y.StructureKind, x.StructureKind) << where;
    EXPECT_EQ(y.ProjectionClass, x.ProjectionClass) << where;
    EXPECT_EQ(y.TemplateID, x.TemplateID) << where;
    EXPECT_EQ(y.ProjectionForm, x.ProjectionForm) << where;
    EXPECT_EQ(y.Complete, x.Complete) << where;
    EXPECT_EQ(y.MissingReason, x.MissingReason) << where;
  }
}

// The reader of these tables takes only the basis digest, with no list of labels or targets to
// match against. The validator and the comparisons below therefore cover the content.
TEST(GeneratedCapabilityTables, ProjectionObligationsEqualTheDerivation) {
  auto derived = deriveUniversalProjectionObligationAnalysis();
  ASSERT_TRUE(derived.ok()) << derived.error().Text();
  expectGenerated("projection_obligations.def", projectionObligationTablesText(*derived, basisSHA()));
  auto tabled = projectionObligationAnalysisFromTables(basisSHA());
  ASSERT_TRUE(tabled.has_value());
  EXPECT_FALSE(ValidateExact(*tabled));
  EXPECT_EQ(tabled->Archetypes, derived->Archetypes);
  EXPECT_EQ(tabled->Obligations, derived->Obligations);
  EXPECT_EQ(tabled->Requirements, derived->Requirements);
  // Primitives are compared one at a time so that a failure can name the primitive; the three
  // lists above are compared whole.
  ASSERT_EQ(tabled->Primitives.size(), derived->Primitives.size());
  for (std::size_t i = 0; i < derived->Primitives.size(); ++i) {
    EXPECT_EQ(tabled->Primitives[i].ID, derived->Primitives[i].ID);
    EXPECT_EQ(tabled->Primitives[i].Archetypes, derived->Primitives[i].Archetypes) << derived->Primitives[i].ID;
    EXPECT_EQ(tabled->Primitives[i].Obligations, derived->Primitives[i].Obligations) << derived->Primitives[i].ID;
  }
}

// Tables written for another basis, facet list or target list give way to
// the derivation.
TEST(GeneratedCapabilityTables, TablesOfOtherCataloguesAreNotUsed) {
  // This has the length of a SHA-256 digest in hex digits, so a reader that looked only at the
  // length would not turn it down.
  const std::string other(64, '0');
  const std::vector<std::string>& facets = uastEmbedded().Basis.Facets;
  std::vector<std::string> targets = targetIDs();
  EXPECT_FALSE(targetPreservationMatrixFromTables(other, facets, targets).has_value());
  // The digest is the right one here and only the last facet is left out, so the reader has to
  // compare the list itself to refuse.
  EXPECT_FALSE(targetPreservationMatrixFromTables(basisSHA(), {facets.begin(), facets.end() - 1}, targets));
  std::vector<std::string> swapped = targets;
  // Exchanging two entries keeps the count and the set of names, which singles out the check on
  // order: a list a, b, c becomes b, a, c. It needs at least two registered targets.
  std::swap(swapped[0], swapped[1]);
  EXPECT_FALSE(targetPreservationMatrixFromTables(basisSHA(), facets, swapped).has_value());
  EXPECT_FALSE(targetPreservationMatrixFromTables(basisSHA(), facets, {targets.begin(), targets.end() - 1}));

  EXPECT_FALSE(targetSyntaxTemplateAnalysisFromTables(other, targetSpecs()).has_value());
  auto specs = targetSpecs();
  specs.pop_back();
  EXPECT_FALSE(targetSyntaxTemplateAnalysisFromTables(basisSHA(), specs).has_value());
  specs = targetSpecs();
  // The count is right again and only the last name differs, so a reader that compared sizes, or
  // stopped before the final entry, would wrongly accept this list.
  specs.back().first = "no-such-target";
  EXPECT_FALSE(targetSyntaxTemplateAnalysisFromTables(basisSHA(), specs).has_value());

  EXPECT_FALSE(projectionObligationAnalysisFromTables(other).has_value());

  const UniversalASTBasis& basis = uastEmbedded().Basis;
  // The unchanged arguments must be accepted first. Without this, a reader that never returned a
  // record would pass all the refusals that follow.
  ASSERT_TRUE(targetCapabilityMatrixFromTables(basis, basisSHA(), targets).has_value());
  EXPECT_FALSE(targetCapabilityMatrixFromTables(basis, other, targets).has_value());
  EXPECT_FALSE(targetCapabilityMatrixFromTables(basis, basisSHA(), swapped).has_value());
  EXPECT_FALSE(targetCapabilityMatrixFromTables(basis, basisSHA(), {targets.begin(), targets.end() - 1}));
  // A basis with one row fewer in any one category.
  const std::pair<const char*, std::vector<std::string> UniversalASTBasis::*> categories[] = {
      {"structural kinds", &UniversalASTBasis::StructuralKinds},
      {"facets", &UniversalASTBasis::Facets},
      {"relations", &UniversalASTBasis::ConcreteRelations},
      {"fields", &UniversalASTBasis::Fields},
  };
  // Each round shortens a fresh copy, so exactly one category is wrong at a time. The digest
  // passed along is still that of the full basis, which means the refusal has to come from the
  // lists.
  for (const auto& [name, member] : categories) {
    UniversalASTBasis shorter = basis;
    (shorter.*member).pop_back();
    EXPECT_FALSE(targetCapabilityMatrixFromTables(shorter, basisSHA(), targets).has_value()) << name;
  }

  // Here too the matching call comes first; then the digest, the structure list and the field list
  // are each made wrong in turn while the other arguments stay right.
  ASSERT_TRUE(executableLabelsFromTables(basisSHA(), basis.StructuralKinds, basis.Fields).has_value());
  EXPECT_FALSE(executableLabelsFromTables(other, basis.StructuralKinds, basis.Fields).has_value());
  EXPECT_FALSE(executableLabelsFromTables(basisSHA(), {basis.StructuralKinds.begin(), basis.StructuralKinds.end() - 1},
                                          basis.Fields));
  EXPECT_FALSE(
      executableLabelsFromTables(basisSHA(), basis.StructuralKinds, {basis.Fields.begin(), basis.Fields.end() - 1}));

  ASSERT_TRUE(structureProjectionRegistryFromTables(basis, basisSHA()).has_value());
  EXPECT_FALSE(structureProjectionRegistryFromTables(basis, other).has_value());
  for (const auto& [name, member] : categories) {
    if (member == &UniversalASTBasis::Facets) continue;  // the registry reads no facet list
    UniversalASTBasis shorter = basis;
    (shorter.*member).pop_back();
    EXPECT_FALSE(structureProjectionRegistryFromTables(shorter, basisSHA()).has_value()) << name;
    // The same count under another order of names.
    UniversalASTBasis swappedNames = basis;
    // The first two names must differ for this to change anything. Since the length stays the
    // same, only a comparison of names by position can notice it.
    std::swap((swappedNames.*member)[0], (swappedNames.*member)[1]);
    EXPECT_FALSE(structureProjectionRegistryFromTables(swappedNames, basisSHA()).has_value()) << name;
  }
}

}  // namespace
}  // namespace qm
