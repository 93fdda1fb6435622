// The two fixed vocabularies that tie the construct names the frontends
// harvest to the universal AST: the construct table (the execution primitive
// families each construct needs) and the fact crosswalk (the UAST structural
// kind and kind of each construct), their join for the semantic closure, and
// the reduction of harvested construct and operation names to canonical
// construct names. Built once at start-up, read-only afterwards.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"

namespace qm {

struct FrontendConstructExecutionRow {
  std::string_view Construct;
  std::vector<std::string_view> Families;
};

struct frontendFactCrosswalkEntry {
  std::string_view Construct;
  std::string_view StructuralKind;
  std::string_view UASTKind;
};

// The 43 constructs with their execution primitive families, in table order.
const std::vector<FrontendConstructExecutionRow>& frontendConstructExecution();
// The families of a construct, or null when the construct has no entry.
const std::vector<std::string_view>* frontendConstructFamilies(std::string_view construct);

// The 50 crosswalk entries, sorted by construct name (byte order).
const std::vector<frontendFactCrosswalkEntry>& frontendFactCrosswalk();
// The crosswalk entry of a construct, or null.
const frontendFactCrosswalkEntry* frontendFactCrosswalkOf(std::string_view construct);

struct FrontendConstructMatrixEntry {
  std::string Construct;
  std::string UASTStructure;
  std::string UASTKind;
  std::vector<std::string> ExecutionPrimitives;
};

// One row per crosswalk construct in byte order of the names, with its
// families from the construct table, or the one family "expression" for a
// construct the table lacks. A new list on every call.
std::vector<FrontendConstructMatrixEntry> UniversalFrontendConstructMatrix();

// The canonical construct name of a harvested construct or operation name:
// trimmed of white space and lower-cased, then mapped through the synonym
// table (eq -> binary, println -> call, range -> iteration, ...); a name
// without a synonym comes back trimmed and lower-cased.
std::string canonicalHarvestConstruct(std::string_view kind);

}  // namespace qm

QM_JSON_RECORD(qm::FrontendConstructMatrixEntry,
               QM_JSON_FIELD(qm::FrontendConstructMatrixEntry, Construct, "construct"),
               QM_JSON_FIELD(qm::FrontendConstructMatrixEntry, UASTStructure, "uast_structure"),
               QM_JSON_FIELD(qm::FrontendConstructMatrixEntry, UASTKind, "uast_kind"),
               QM_JSON_FIELD(qm::FrontendConstructMatrixEntry, ExecutionPrimitives, "execution_primitives"));
