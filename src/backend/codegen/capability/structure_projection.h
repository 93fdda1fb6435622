// The structure projection registry: for every structural kind of the UAST
// basis, independently of any target, the projection class it shares with
// every kind of identical structural signature (layers, concrete relations,
// fields, execution primitives), the projection form that renders it, its
// syntactic category, and its precedence, block, terminator and emission
// policies; and the use a target makes of every node field and concrete
// relation. Derived once per process from the basis and the execution
// analysis, and kept with the failure of that build.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/exec/execution_analysis.h"
#include "backend/uast/basis.h"
#include "support/lazy_catalogue.h"
#include "support/result.h"

namespace qm {

inline constexpr std::string_view kStructureProjectionSchema = "quillmorph.uast-structure-projection.v1";

struct StructureProjectionContract {
  std::string StructureKind;
  std::string ProjectionClass;                   // "PROJ_%03d"
  std::string ProjectionForm;                    // "uast.core.syntax", "uast.fallback.runtime", ...
  std::string SyntacticCategory;                 // the kind's layers joined with "+"
  std::vector<std::string> ChildRelations;       // basis order
  std::vector<std::string> RequiredFields;       // basis order
  std::vector<std::string> ExecutionPrimitives;  // registry order
  std::string PrecedenceRole;                    // "EXPRESSION" or "TARGET_SPEC"
  std::string BlockPolicy;                       // "CHILD_BLOCK" or "NONE"
  std::string TerminatorPolicy;                  // "TARGET_SPEC"
  std::string EmissionPolicy;                    // "METADATA_ONLY" or "SYNTAX"
  bool Implemented = false;
};

struct UASTStructureProjectionRegistry {
  std::string Schema;
  std::string BasisSHA256;
  std::vector<StructureProjectionContract> Contracts;       // basis order
  std::map<std::string, std::vector<std::string>> Classes;  // members sorted by byte order
  std::map<std::string, bool> ClassProjectable;
  std::map<std::string, std::string> FieldUse;     // field -> "SYNTAX_REQUIRED", ...
  std::map<std::string, std::string> RelationUse;  // relation -> "SYNTAX_STRUCTURAL", ...
  // Kind -> position of its first contract (filled by the build).
  std::map<std::string, std::size_t, std::less<>> ContractIndex;

  // The first contract naming the kind, or null.
  const StructureProjectionContract* contractFor(std::string_view kind) const;
};

// The registry of the process, built on the first call; every call gets the
// one record (read-only) or the first build's error.
Result<const UASTStructureProjectionRegistry*> UniversalStructureProjectionRegistry();

// A once-built registry with its failure; the process keeps one, tests make
// their own around other builders.
using StructureProjectionRegistryCache = LazyCatalogue<UASTStructureProjectionRegistry>;
Result<const UASTStructureProjectionRegistry*> structureProjectionRegistryOf(StructureProjectionRegistryCache& cache);

// The registry of the process: from the generated tables
// (generated/structure_projection.def: the field and relation uses and each
// kind's execution primitives) when they were written for this basis,
// derived otherwise.
Result<UASTStructureProjectionRegistry> buildUniversalStructureProjectionRegistry();
// The derivation over the embedded basis and the execution analysis: their
// failure is returned unchanged.
Result<UASTStructureProjectionRegistry> deriveUniversalStructureProjectionRegistry();

// The build over a given basis and analysis; it raises no error of its own.
UASTStructureProjectionRegistry buildStructureProjectionRegistryFrom(const UniversalASTBasis& basis,
                                                                     const std::string& basis_sha256,
                                                                     const UASTExecutionAnalysis& execution);
// The build over a given basis and what it reads of the execution analysis:
// the use of every field and relation, and the execution primitives of each
// structural kind (basis order).
UASTStructureProjectionRegistry structureProjectionRegistryOf(const UniversalASTBasis& basis,
                                                              const std::string& basis_sha256,
                                                              std::map<std::string, std::string> fieldUse,
                                                              std::map<std::string, std::string> relationUse,
                                                              const std::vector<std::vector<std::string>>& primitivesOf);
// The generated table text of a registry over its basis, and the registry the
// compiled tables give for the basis (none when they were written for
// another basis digest, kind, field or relation list).
std::string structureProjectionTablesText(const UASTStructureProjectionRegistry& registry,
                                         const UniversalASTBasis& basis);
std::optional<UASTStructureProjectionRegistry> structureProjectionRegistryFromTables(const UniversalASTBasis& basis,
                                                                                    const std::string& basisSHA256);

// Each value whose index gives a non-zero `at`, in order.
std::vector<std::string> projectionNames(const std::vector<std::string>& values,
                                         const std::function<double(int64_t)>& at);

std::string projectionFieldUse(std::string_view field, const UASTExecutionAnalysis& execution);
std::string projectionRelationUse(std::string_view relation, const UASTExecutionAnalysis& execution);

// The four lists each joined with ";", then joined with "|".
std::string structureProjectionSignature(const std::vector<std::string>& layers,
                                         const std::vector<std::string>& relations,
                                         const std::vector<std::string>& fields,
                                         const std::vector<std::string>& primitives);

bool metadataOnlyProjection(const std::vector<std::string>& layers, const std::vector<std::string>& fields,
                            const std::vector<std::string>& relations, const std::vector<std::string>& primitives,
                            const std::map<std::string, std::string>& fieldUse,
                            const std::map<std::string, std::string>& relationUse);

std::string projectionFormForStructure(std::string_view kind, bool metadataOnly);
bool projectionImplementedStructure(std::string_view kind);

bool structureSyntaxFieldRequired(std::string_view field, const std::vector<std::string>& layers,
                                  const std::map<std::string, std::string>& fieldUse);
bool structureSyntaxRelationRequired(std::string_view relation, const std::vector<std::string>& layers,
                                     const std::map<std::string, std::string>& relationUse);

// True when the registry's contract for the kind carries metadata only;
// false when the registry cannot be built or no contract names the kind.
bool isMetadataOnlyProjectionStructure(std::string_view kind);
bool isMetadataOnlyProjectionStructureIn(StructureProjectionRegistryCache& cache, std::string_view kind);

// True when the registry's contract for the kind has the form
// "uast.fallback.runtime"; false when the registry cannot be built or no
// contract names the kind.
bool isFallbackProjectionStructure(std::string_view kind);

}  // namespace qm
