// The execution analysis: the execution registry applied once per process to
// the UAST catalogue. Which primitives every capability (facet), structural
// kind, concrete relation and field requires (MCE, MSE, MRE, MDE: labels by
// primitives in registry order), which of them are executable, the consumer
// kinds of each capability and the capabilities grouped into classes of
// equal requirements. Also the execution-contract check of one document, the
// implementation look-ups of the execution graph and the preservation mode of
// a capability that target projection asks for.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/exec/execution_registry.h"
#include "backend/uast/basis.h"
#include "backend/uast/document.h"
#include "matrix/matrix.h"
#include "matrix/matrix_json.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

inline constexpr std::string_view kUASTExecutionAnalysisSchema = "quillmorph.uast-execution-matrix.v1";

struct UASTExecutionClass {
  std::string ID;  // "EXEC_%03d", counted from 1
  std::vector<std::string> UASFMembers;
  std::string ExecutionSignature;
  std::vector<std::string> RequiredPrimitives;
};

struct UASTExecutionAnalysis {
  std::string Schema;
  std::string BasisSHA256;
  std::vector<UASTExecutionPrimitiveSpec> Primitives;
  std::vector<std::string> Capabilities;
  std::vector<std::string> Structures;
  std::vector<std::string> Relations;
  std::vector<std::string> Fields;
  matrix::SparseMatrix MCE;  // capabilities x primitives
  matrix::SparseMatrix MSE;  // structural kinds x primitives
  matrix::SparseMatrix MRE;  // relations x primitives
  matrix::SparseMatrix MDE;  // fields x primitives
  matrix::Vector Implemented;
  matrix::Vector Executable;
  matrix::Vector ExecutableStructures;
  matrix::Vector ExecutableRelations;
  matrix::Vector ExecutableFields;
  matrix::Vector ProductivelyConsumed;
  std::map<std::string, std::vector<UASTConsumerKind>> ConsumerCoverage;
  matrix::SparseMatrix Missing;  // capabilities x primitives
  std::map<std::string, int64_t> GlobalMissing;
  std::vector<UASTExecutionClass> EquivalenceClasses;
  int64_t ProductiveLegacyRelations = 0;
};

// The preservation mode of a capability for a target: "DIRECT" or "RUNTIME".
using PreservationMode = std::string;

// The analysis, computed on the first call behind a run-once guard and then
// shared read-only by every caller (each call returns the same record), or
// the cached error of that computation (the basis load error), returned
// unchanged to every caller.
Result<const UASTExecutionAnalysis*> UniversalExecutionAnalysis();

// How many times this process computed the analysis (0 or 1).
int universalExecutionAnalysisComputeCount();

// The computation itself: loads the basis and applies the shipped registry.
Result<UASTExecutionAnalysis> computeUniversalExecutionAnalysis();

// The computation over a given catalogue and registry.
UASTExecutionAnalysis computeUniversalExecutionAnalysisFrom(const UniversalASTBasis& basis,
                                                            const std::string& basis_sha256,
                                                            const UASTExecutionRegistry& registry);

// Collects the primitives `u` requires (node structural kinds, facets, the
// names of present fields, relation kinds) and runs their validators in
// registry order. Errors: the analysis error unchanged, "EXECUTION_SEMANTIC_GAP:
// primitive %q has no UAST consumer", "execution primitive %q: %w".
Error validateUniversalExecutionContracts(const UniversalASTDocument* u);

// The same check against a given analysis and handler table.
Error validateUniversalExecutionContractsWith(const UniversalASTDocument* u, const UASTExecutionAnalysis& analysis,
                                             const UASTExecutionHandlerTable& handlers);

// Whether a structural kind / field of the catalogue is executable; false
// for an unknown label and when the analysis failed. Answered from the
// compiled tables (generated/executable_labels.def) when they were written
// for the process's basis, from the analysis otherwise.
bool universalExecutionStructureImplemented(std::string_view kind);
bool universalExecutionFieldImplemented(std::string_view field);

// The executable structural kinds and fields as the compiled tables hold
// them: the labels with one letter each ('1' executable, '0' not).
struct ExecutableLabelTables {
  std::vector<std::string> Structures;
  std::string ExecutableStructures;
  std::vector<std::string> Fields;
  std::string ExecutableFields;
};
// The generated table text of an analysis, and the labels the compiled
// tables give for the basis digest, kinds and fields (none when written for
// another digest or other counts).
std::string executableLabelTablesText(const UASTExecutionAnalysis& analysis);
std::optional<ExecutableLabelTables> executableLabelsFromTables(std::string_view basisSHA256,
                                                                const std::vector<std::string>& structures,
                                                                const std::vector<std::string>& fields);

// "RUNTIME" when a primitive that row `row` of the analysis's MCE requires is
// consumed at run time, in control flow or by target projection; else "DIRECT".
PreservationMode universalNoSyntaxFacetMode(const UASTExecutionAnalysis& execution, int64_t row);

// Position of the first element equal to `want`, or -1.
int64_t indexOf(const std::vector<std::string>& values, std::string_view want);

}  // namespace qm

QM_JSON_RECORD(qm::UASTExecutionClass,
               QM_JSON_FIELD(qm::UASTExecutionClass, ID, "id"),
               QM_JSON_FIELD(qm::UASTExecutionClass, UASFMembers, "uasf_members"),
               QM_JSON_FIELD(qm::UASTExecutionClass, ExecutionSignature, "execution_signature"),
               QM_JSON_FIELD(qm::UASTExecutionClass, RequiredPrimitives, "required_primitives"));

QM_JSON_RECORD(qm::UASTExecutionAnalysis,
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Schema, "schema"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, BasisSHA256, "basis_sha256"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Primitives, "primitives"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Capabilities, "capabilities"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Structures, "structures"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Relations, "relations"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Fields, "fields"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, MCE, "m_ce"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, MSE, "m_se"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, MRE, "m_re"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, MDE, "m_de"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Implemented, "exec_primitive_implemented"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Executable, "executable_uasf"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, ExecutableStructures, "executable_structures"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, ExecutableRelations, "executable_relations"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, ExecutableFields, "executable_fields"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, ProductivelyConsumed, "productively_consumed_uasf"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, ConsumerCoverage, "consumer_coverage"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, Missing, "missing_primitives"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, GlobalMissing, "global_missing_primitives"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, EquivalenceClasses, "execution_equivalence_classes"),
               QM_JSON_FIELD(qm::UASTExecutionAnalysis, ProductiveLegacyRelations,
                             "productive_legacy_semantic_dependencies"));
