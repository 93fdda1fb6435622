/*
 * Parses the compiled-in CSV text into an ordered map and answers id lookups from it. The first
 * lookup builds the map inside a function-local static, and later ones share it. The family lookup
 * goes through the projection lookup, so both normalise an id in the same way.
 */
#include "backend/lowering/contract_families.h"

#include "support/csv.h"
#include "support/fault.h"
#include "support/unicode.h"

namespace qm::embedded {
std::string_view contract_family_projections();
}

namespace qm {

namespace {

using ProjectionTable = std::map<std::string, contractFamilyProjection, std::less<>>;

// The table is fixed data: a malformed row is a broken build, not bad input.
ProjectionTable buildProjections() {
  csv::Options options;
  options.comment = '#';
  options.fields_per_record = 5;
  auto records = csv::Read(embedded::contract_family_projections(), options);
  if (!records.ok()) Fault("contract family table: " + records.error().Text());
  ProjectionTable table;
  bool header = true;
  for (const csv::Record& row : *records) {
    if (header) {
      header = false;
      continue;
    }
    if (row[4] != "true" && row[4] != "false") Fault("contract family table: bad executable flag " + row[4]);
    contractFamilyProjection projection{row[1], row[2], row[3], row[4] == "true"};
    // The map refuses a second row with the same id, so a duplicate stops the program instead of
    // being dropped unnoticed.
    if (!table.emplace(row[0], std::move(projection)).second) Fault("contract family table: repeated id " + row[0]);
  }
  return table;
}

}  // namespace

const ProjectionTable& contractFamilyProjections() {
  static const ProjectionTable* const table = new ProjectionTable(buildProjections());
  return *table;
}

std::pair<contractFamilyProjection, bool> contractProjection(std::string_view id) {
  // Only the query is normalised. Table keys are stored as written, so a row is reachable only if
  // its id is already lower case and trimmed.
  std::string key = unicode::ToLower(unicode::TrimSpace(id));
  const ProjectionTable& table = contractFamilyProjections();
  auto it = table.find(key);
  if (it == table.end()) return {contractFamilyProjection{}, false};
  return {it->second, true};
}

std::pair<std::string, bool> PrimitiveFamilyForContract(std::string_view id) {
  auto [projection, found] = contractProjection(id);
  if (!found) return {std::string(), false};
  return {projection.Family, true};
}

}  // namespace qm
