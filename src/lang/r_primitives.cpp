/*
 * Parses the embedded primitive table once, on first use, and serves it as rows in table order and
 * through an index by name.
 */
#include "lang/r_primitives.h"

#include "support/csv.h"
#include "support/fault.h"

namespace qm::embedded {
std::string_view r_primitives();
}  // namespace qm::embedded

namespace qm {
namespace {

std::vector<PrimitiveSpec> loadTable() {
  csv::Options options;
  options.comment = '#';
  auto records = csv::Read(qm::embedded::r_primitives(), options);
  if (!records.ok()) Fault("r primitive table: " + records.error().Text());
  std::vector<PrimitiveSpec> rows;
  bool header = true;
  for (const csv::Record& rec : *records) {
    // The first record holds column titles and is skipped unchecked.
    if (header) {
      header = false;
      continue;
    }
    if (rec.size() != 4) Fault("r primitive table: a row without four fields");
    // The first field must equal the row's position counted from 0, so the first data row carries
    // "0" and a gap or swap is caught at load.
    if (rec[0] != std::to_string(rows.size())) Fault("r primitive table: rows out of order");
    rows.push_back({rec[0], rec[1], rec[2], rec[3]});
  }
  return rows;
}

}  // namespace

const std::vector<PrimitiveSpec>& PrimitiveMatrix() {
  static const std::vector<PrimitiveSpec> rows = loadTable();
  return rows;
}

const std::unordered_map<std::string, const PrimitiveSpec*>& primitiveIndex() {
  static const std::unordered_map<std::string, const PrimitiveSpec*> index = [] {
    std::unordered_map<std::string, const PrimitiveSpec*> m;
    // The pointers stay valid because the static row vector is not changed after loading. If two
    // rows share a name, the later one wins.
    for (const PrimitiveSpec& row : PrimitiveMatrix()) m[row.Name] = &row;
    return m;
  }();
  return index;
}

const PrimitiveSpec* primitiveByName(std::string_view name) {
  const auto& index = primitiveIndex();
  auto it = index.find(std::string(name));
  return it == index.end() ? nullptr : it->second;
}

}  // namespace qm
