// Projection obligations and their minimum primitive cover.
//
// Every renderer archetype that no existing renderer implements still needs
// emission code. Its class signature expands into obligations ("child=...",
// "field_role=...", "relation_role=...", "category=...", "precedence=...",
// "block=...", "terminator=..."), and the archetype x obligation relation is
// factored into a smallest exact set of rectangles, the primitives
// PRIM_001 onward: every required pair lies in some primitive and no
// primitive holds a pair that is not required. The analysis is built once
// per process and kept with its first failure; the emission recipes are
// checked against it.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/capability/renderer_harvest.h"
#include "support/error.h"
#include "support/lazy_catalogue.h"
#include "support/result.h"

namespace qm {

struct ProjectionObligationPrimitive {
  std::string ID;                        // "PRIM_%03d"; empty while a candidate
  std::vector<std::string> Archetypes;   // sorted
  std::vector<std::string> Obligations;  // sorted
};

struct ProjectionObligationAnalysis {
  std::vector<std::string> Archetypes;                        // every unimplemented archetype, sorted
  std::vector<std::string> Obligations;                       // distinct, sorted
  std::vector<ProjectionObligationPrimitive> Primitives;      // the cover, id order
  std::map<std::string, std::set<std::string>> Requirements;  // archetype -> obligations
};

struct ProjectionRendererComposition {
  std::string ArchetypeID;
  std::vector<std::string> Primitives;  // sorted
};

// The analysis of the process (read-only) or its first build's error.
Result<const ProjectionObligationAnalysis*> UniversalProjectionObligationAnalysis();

using ProjectionObligationCache = LazyCatalogue<ProjectionObligationAnalysis>;
Result<const ProjectionObligationAnalysis*> projectionObligationAnalysisOf(ProjectionObligationCache& cache);

// The analysis of the process: read from the generated tables
// (generated/projection_obligations.def) when they were written for this
// basis, derived otherwise; the derivation over the process harvest (what
// the tables are written from), and over a given harvest.
Result<ProjectionObligationAnalysis> buildUniversalProjectionObligationAnalysis();
Result<ProjectionObligationAnalysis> deriveUniversalProjectionObligationAnalysis();
std::string projectionObligationTablesText(const ProjectionObligationAnalysis& analysis,
                                           std::string_view basisSHA256);
// The analysis the compiled tables hold for the basis (none when they were
// written for another).
std::optional<ProjectionObligationAnalysis> projectionObligationAnalysisFromTables(std::string_view basisSHA256);
Result<ProjectionObligationAnalysis> projectionObligationAnalysisFrom(const ProjectionRendererHarvest& harvest);
// The build over given rows (archetype -> obligations): candidates, cover,
// numbering and the exactness check. "projection obligation matrix has no
// exact rectangle cover" when no archetype has an obligation.
Result<ProjectionObligationAnalysis> projectionObligationAnalysisFromRows(
    const std::map<std::string, std::set<std::string>>& rows);

// The obligations of a class signature (pieces split at every "||", then at
// "|"; a piece of other than seven fields adds nothing).
std::set<std::string> obligationSetForSignature(const std::string& signature);

std::vector<std::string> setKeys(const std::set<std::string>& values);
std::string setSignature(const std::set<std::string>& values);

// Every row whose obligations contain the intersection of the seed rows'
// obligations; empty for an empty seed.
std::set<std::string> closureExtent(const std::set<std::string>& seed,
                                    const std::map<std::string, std::set<std::string>>& rows);

// The rectangle candidates of the rows, breadth first from the closure of
// all rows, sorted by area (larger first), then obligation count (more
// first), then key text.
std::vector<ProjectionObligationPrimitive> obligationCandidates(
    const std::map<std::string, std::set<std::string>>& rows);

// The smallest exact cover (ids empty), sorted by key text; empty when none.
std::vector<ProjectionObligationPrimitive> minimumPrimitiveCover(
    const std::vector<std::string>& archetypes, const std::map<std::string, std::set<std::string>>& rows,
    const std::vector<ProjectionObligationPrimitive>& candidates);
// The greedy bound alone, over the same reduced candidates (for reports).
std::vector<ProjectionObligationPrimitive> greedyPrimitiveCover(
    const std::vector<std::string>& archetypes, const std::map<std::string, std::set<std::string>>& rows,
    const std::vector<ProjectionObligationPrimitive>& candidates);

// Archetypes joined with ";", "|", obligations joined with ";".
std::string primitiveKey(const ProjectionObligationPrimitive& primitive);

// The first pair whose coverage and requirement differ:
// "projection obligation factorization mismatch at %s × %s".
Error ValidateExact(const ProjectionObligationAnalysis& analysis);

// For each archetype of the cached analysis, the primitives covering it.
Result<std::vector<ProjectionRendererComposition>> GeneratedProjectionRendererCompositions();
std::vector<ProjectionRendererComposition> projectionRendererCompositionsOf(
    const ProjectionObligationAnalysis& analysis);

}  // namespace qm
