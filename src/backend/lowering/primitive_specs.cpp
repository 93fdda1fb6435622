/*
 * Assembles the specification list from an embedded CSV table, the generic atomic ids and two
 * evidence tables. Table rows are checked and parsed first, and their ids go into a set that keeps
 * later sources from adding the same id again. Families still empty after that are filled from
 * fallback lookups, and the list is sorted last, so that its order does not depend on which source
 * supplied an id.
 */
#include "backend/lowering/primitive_specs.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <set>

#include "backend/lowering/contract_families.h"
#include "backend/lowering/formula.h"
#include "backend/lowering/primitive_kernels.h"
#include "support/csv.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::embedded {
std::string_view primitive_specs();
}  // namespace qm::embedded

namespace qm {
namespace {

// A decimal integer as a caller would write it: optional sign, digits.
bool parseArity(std::string_view text, int64_t& out) {
  // std::from_chars accepts a leading minus but no plus, so a plus is removed first. "+2" gives 2
  // and "-1" gives -1.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  // The end pointer must reach the end of the text, which rejects "2x"; a number too large for
  // int64_t fails through the error code.
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// Splits on semicolons, trims each piece and drops empty ones, so "a; ;b" gives "a" and "b" and an
// empty text gives no guards.
std::vector<std::string> splitGuards(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t semi = text.find(';');
    std::string_view piece = unicode::TrimSpace(text.substr(0, semi));
    if (!piece.empty()) out.emplace_back(piece);
    if (semi == std::string_view::npos) break;
    text.remove_prefix(semi + 1);
  }
  return out;
}

std::string familyForContract(std::string_view id) {
  auto [family, found] = PrimitiveFamilyForContract(id);
  return found ? family : std::string();
}

Result<std::vector<SemanticPrimitiveSpec>> readSpecTable(std::string_view table) {
  csv::Options options;
  // Zero lets the header row set the field count that every later record must have.
  options.fields_per_record = 0;
  auto records = csv::Read(table, options);
  if (!records.ok()) return records.error();
  if (records->empty()) return Error::New("empty primitive specification table");
  std::map<std::string, std::size_t> columns;
  const csv::Record& header = records->front();
  for (std::size_t i = 0; i < header.size(); ++i) {
    // Columns are found by lower-cased, trimmed name, so their order in the table is free. If a
    // name occurs twice, the later column wins.
    columns[unicode::ToLower(unicode::TrimSpace(header[i]))] = i;
  }
  std::vector<SemanticPrimitiveSpec> specs;
  for (std::size_t r = 1; r < records->size(); ++r) {
    const csv::Record& record = (*records)[r];
    // An absent column reads as empty text. Without a guards column there are simply no guards,
    // but without an arity column the first row fails as an invalid arity.
    auto field = [&](const char* name) -> std::string {
      auto it = columns.find(name);
      if (it == columns.end() || it->second >= record.size()) return {};
      return std::string(unicode::TrimSpace(record[it->second]));
    };
    SemanticPrimitiveSpec spec;
    spec.ID = field("id");
    spec.Class = field("class");
    spec.Rewrite = field("rewrite");
    // Among table rows only ATOMIC may omit the rewrite. The v8 evidence specifications also have
    // none, but they are appended later and do not pass through this check.
    if (spec.ID.empty() || (spec.Rewrite.empty() && spec.Class != "ATOMIC")) {
      return Error::New("primitive spec missing id/rewrite");
    }
    if (!parseArity(field("arity"), spec.Arity) || spec.Arity < -1) {
      return Error::New(FormatArgs("primitive %s has invalid arity", {spec.ID}));
    }
    spec.Guards = splitGuards(field("guards"));
    if (!spec.Rewrite.empty()) {
      // Parsed only to report a bad formula early; the result is dropped and the recipe compiler
      // parses the text again.
      auto formula = formulaOf(spec.Rewrite);
      if (!formula.ok()) return Errorf("primitive %s: %w", spec.ID, formula.error());
    }
    spec.Family = familyForContract(spec.ID);
    specs.push_back(std::move(spec));
  }
  return specs;
}

}  // namespace

std::vector<SemanticPrimitiveSpec> v6EvidencePrimitiveSpecs() {
  std::vector<SemanticPrimitiveSpec> out;
  out.reserve(v6EvidenceKernelBindings().size());
  for (const auto& row : v6EvidenceKernelBindings()) {
    // The braces fill the fields in declaration order: id, arity, class, rewrite, guards, family.
    // Reordering the struct would silently shift the text fields. The empty family is filled
    // during assembly.
    out.push_back({std::string(row.ID), 1, "PARAMETERIZED_ATOMIC", "RESULT($0)", {"evidence.v6"}, ""});
  }
  return out;
}

std::vector<SemanticPrimitiveSpec> v8DeltaEvidencePrimitiveSpecs() {
  std::vector<SemanticPrimitiveSpec> out;
  for (const auto& row : v8DeltaEvidenceKernelBindings()) {
    if (row.Family.empty()) continue;
    // This stays one guard string although it contains semicolons; it does not go through
    // splitGuards, which would make three guards of it.
    std::string guard = "evidence.v8;family.";
    guard.append(row.Family).append(";scope.").append(row.Scope);
    out.push_back({std::string(row.ID), -1, "PARAMETERIZED_ATOMIC", "", {std::move(guard)}, ""});
  }
  return out;
}

Result<std::vector<SemanticPrimitiveSpec>> parsePrimitiveSpecsFrom(std::string_view table) {
  auto read = readSpecTable(table);
  if (!read.ok()) return read.error();
  std::vector<SemanticPrimitiveSpec> specs = std::move(read).value();
  // The set only filters the later sources. An id repeated within the table keeps both rows, and
  // the stable sort leaves them in table order.
  std::set<std::string, std::less<>> taken;
  for (const auto& spec : specs) taken.insert(spec.ID);
  for (std::string& id : genericAtomicPrimitiveIDs()) {
    if (taken.count(id) != 0) continue;
    SemanticPrimitiveSpec spec{id, -1, "ATOMIC", "", {"canonical.uast"}, ""};
    spec.Family = GenericAtomicKernel(id).value_or("");
    // The id is moved away only after the specification has copied it and the kernel lookup has
    // read it.
    taken.insert(std::move(id));
    specs.push_back(std::move(spec));
  }
  for (auto* source : {&v6EvidencePrimitiveSpecs, &v8DeltaEvidencePrimitiveSpecs}) {
    for (SemanticPrimitiveSpec& spec : (*source)()) {
      // The insert tests and records in one step, so a v6 id takes precedence over the same id in
      // v8.
      if (!taken.insert(spec.ID).second) continue;
      specs.push_back(std::move(spec));
    }
  }
  // A family already set is kept. For the rest the contract projection is asked before the generic
  // kernel, and an id known to neither ends with an empty family.
  for (SemanticPrimitiveSpec& spec : specs) {
    if (!spec.Family.empty()) continue;
    if (auto [projection, found] = contractProjection(spec.ID); found) {
      spec.Family = projection.Family;
    } else {
      spec.Family = GenericAtomicKernel(spec.ID).value_or("");
    }
  }
  std::stable_sort(specs.begin(), specs.end(),
                   [](const SemanticPrimitiveSpec& a, const SemanticPrimitiveSpec& b) { return a.ID < b.ID; });
  return specs;
}

Result<std::vector<SemanticPrimitiveSpec>> parsePrimitiveSpecs() {
  return parsePrimitiveSpecsFrom(embedded::primitive_specs());
}

}  // namespace qm
