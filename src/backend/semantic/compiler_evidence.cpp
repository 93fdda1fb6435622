/*
 * Turns embedded CSV text into typed evidence rows, column maps and name lists. The frontend
 * tables go through evidenceRecords, which reports malformed text as an error, and
 * loadCompilerFrontendEvidence then picks fields by header name. The oracle table takes a lenient
 * path in which malformed text yields an empty list. The two paths share readTable and rowMap, and
 * each checks a record's width before its fields are indexed by header position.
 */
#include "backend/semantic/compiler_evidence.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "support/csv.h"
#include "support/unicode.h"

namespace qm::embedded {
std::string_view compiler_frontend_evidence();
std::string_view compiler_frontend_mlang();
std::string_view compiler_frontend_mphase();
std::string_view compiler_frontend_mrel();
std::string_view compiler_frontend_sources();
std::string_view compiler_oracle_evidence();
}  // namespace qm::embedded

namespace qm {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Comma separated, no comment character, leading blanks kept, strict quoting,
// every record as wide as the first.
Result<std::vector<csv::Record>> readTable(std::string_view text) {
  csv::Options options;
  options.comma = ',';
  options.comment = 0;
  options.trim_leading_space = false;
  options.fields_per_record = 0;
  return csv::Read(text, options);
}

// The record is indexed by header positions, so it must be at least as wide as the header. Both
// callers make sure of that before they get here.
CSVRowMap rowMap(const csv::Record& header, const csv::Record& record) {
  CSVRowMap row;
  for (std::size_t i = 0; i < header.size(); ++i) row[header[i]] = record[i];  // a repeated name: later wins
  return row;
}

// The field of a column; a column missing from the map reads as "".
std::string column(const CSVRowMap& row, const std::string& name) {
  auto it = row.find(name);
  return it == row.end() ? std::string() : it->second;
}

// The records of an evidence table, its header first, each as wide as the
// header.
Result<std::vector<csv::Record>> evidenceRecords(std::string_view text) {
  // Left in place, the mark would become part of the first header name and lookups of that column
  // would miss. On a text shorter than the mark, substr returns what there is and the comparison
  // is simply false.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  QM_TRY_ASSIGN(std::vector<csv::Record> records, readTable(text));
  // A table with only a header passes this test and yields no rows.
  if (records.empty()) return Error::New("empty compiler frontend evidence");
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].size() != records.front().size()) return Error::New("invalid evidence row");
  }
  return records;
}

// An evidence table's fields by column name, the names looked up once in
// the header rather than a map built for every row. A repeated name reads
// its last column, a missing one reads as "".
class evidenceColumns {
 public:
  // Only a reference is kept, so the header's record must outlive this object.
  explicit evidenceColumns(const csv::Record& header) : header_(header) {}
  std::size_t operator()(std::string_view name) const {
    // Scanning from the right gives a repeated name its last column, which matches the overwriting
    // in rowMap. The test happens before the decrement, so the unsigned index ends cleanly at 0
    // and an empty header runs no pass.
    for (std::size_t i = header_.size(); i-- > 0;) {
      if (header_[i] == name) return i;
    }
    return kMissing;
  }
  static std::string field(const csv::Record& record, std::size_t column) {
    // A missing column is carried as the largest size_t value, and this test keeps it from being
    // used as an index.
    return column == kMissing ? std::string() : record[column];
  }

 private:
  static constexpr std::size_t kMissing = static_cast<std::size_t>(-1);
  const csv::Record& header_;
};

}  // namespace

Result<std::vector<CSVRowMap>> csvRows(std::string_view text) {
  QM_TRY_ASSIGN(std::vector<csv::Record> records, evidenceRecords(text));
  std::vector<CSVRowMap> rows;
  // evidenceRecords has refused an empty table, so the subtraction cannot wrap below zero.
  rows.reserve(records.size() - 1);
  for (std::size_t i = 1; i < records.size(); ++i) rows.push_back(rowMap(records.front(), records[i]));
  return rows;
}

std::vector<std::string> evidenceList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // The bound is inclusive because a text ending in ";" leaves start equal to its size; that last
  // part is empty and dropped. For "a; ;b" the parts are "a", " " and "b", and the result is a, b.
  while (start <= text.size()) {
    std::size_t sep = text.find(';', start);
    std::size_t end = sep == std::string_view::npos ? text.size() : sep;
    std::string_view part = unicode::TrimSpace(text.substr(start, end - start));
    if (!part.empty()) out.emplace_back(part);
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return out;
}

int64_t evidenceCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    // White space is decoded rune by rune because a space character can take more than one byte.
    unicode::Decoded d = unicode::DecodeRune(text, i);
    if (!unicode::IsSpace(d.rune)) break;
    i += static_cast<std::size_t>(d.size);
  }
  text.remove_prefix(i);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  uint64_t magnitude = 0;
  // An unsigned from_chars accepts no sign, so a second one, as in "+-5", ends in 0. Parsing stops
  // at the first non-digit, so "12 rows" gives 12.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end == text.data()) return 0;
  // The negative range reaches one further than the positive: 9223372036854775808 is accepted
  // after a minus sign but gives 0 without one.
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return 0;  // out of range: not an integer of this width
  // The magnitude 2^63 has no positive int64_t form to negate, so the minimum is returned
  // directly.
  if (negative) return magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

Result<frontendCompilerEvidencePack> loadCompilerFrontendEvidence() {
  frontendCompilerEvidencePack pack;
  // All five tables are read and checked before any row is built, so a failure in the last one
  // still returns an error and no partial pack.
  QM_TRY_ASSIGN(auto evidence, evidenceRecords(embedded::compiler_frontend_evidence()));
  QM_TRY_ASSIGN(auto features, evidenceRecords(embedded::compiler_frontend_mlang()));
  QM_TRY_ASSIGN(auto phases, evidenceRecords(embedded::compiler_frontend_mphase()));
  QM_TRY_ASSIGN(auto relations, evidenceRecords(embedded::compiler_frontend_mrel()));
  QM_TRY_ASSIGN(auto sources, evidenceRecords(embedded::compiler_frontend_sources()));
  auto at = &evidenceColumns::field;
  {
    const evidenceColumns c(evidence.front());
    // A name missing from the header is no error here; its field is "" in every row.
    const std::size_t id = c("EvidenceID"), language = c("Language"), compiler = c("Compiler"), stage = c("Stage"),
                      area = c("SourceArea"), representation = c("CompilerRepresentation"),
                      semantic = c("SemanticFeatures"), relation = c("RelationFeatures"), phase = c("PhaseClass"),
                      kind = c("EvidenceClass"), guidance = c("MappingGuidance"), url = c("SourceURL");
    for (std::size_t i = 1; i < evidence.size(); ++i) {
      const csv::Record& r = evidence[i];
      // The braces fill the struct by position, so the order must follow the field order of
      // CompilerFrontendEvidence. Nearly all fields are strings, and two swapped ones would still
      // compile.
      pack.Rows.push_back({at(r, id), at(r, language), at(r, compiler), at(r, stage), at(r, area),
                           at(r, representation), evidenceList(at(r, semantic)), evidenceList(at(r, relation)),
                           at(r, phase), at(r, kind), at(r, guidance), at(r, url)});
    }
  }
  {
    const evidenceColumns c(features.front());
    const std::size_t language = c("Language"), feature = c("SemanticFeature"), state = c("EvidenceState"),
                      proof = c("ProofClass"), ids = c("EvidenceIDs"), count = c("EvidenceCount");
    for (std::size_t i = 1; i < features.size(); ++i) {
      const csv::Record& r = features[i];
      // The ids stay one unsplit string here, while the count becomes a number, 0 when the cell
      // does not begin with one.
      pack.Features.push_back({at(r, language), at(r, feature), at(r, state), at(r, proof), at(r, ids),
                               evidenceCount(at(r, count))});
    }
  }
  {
    const evidenceColumns c(phases.front());
    const std::size_t language = c("Language"), compiler = c("Compiler"), area = c("FrontendArea"),
                      phase = c("PhaseClass"), observed = c("ObservedSemanticFeatures"), id = c("EvidenceID");
    for (std::size_t i = 1; i < phases.size(); ++i) {
      const csv::Record& r = phases[i];
      // The observed features are kept as the raw cell text, unlike the lists split for the
      // evidence rows.
      pack.Phases.push_back(
          {at(r, language), at(r, compiler), at(r, area), at(r, phase), at(r, observed), at(r, id)});
    }
  }
  {
    const evidenceColumns c(relations.front());
    const std::size_t id = c("RelationID"), left = c("LeftFeature"), relation = c("Relation"),
                      right = c("RightFeature"), language = c("Language"), kind = c("EvidenceClass"),
                      evidenceID = c("EvidenceID");
    for (std::size_t i = 1; i < relations.size(); ++i) {
      const csv::Record& r = relations[i];
      // The EvidenceClass column fills the Proof field of a relation.
      pack.Relations.push_back({at(r, id), at(r, left), at(r, relation), at(r, right), at(r, language),
                                at(r, kind), at(r, evidenceID)});
    }
  }
  {
    const evidenceColumns c(sources.front());
    const std::size_t language = c("Language"), compiler = c("Compiler"), repository = c("Repository"),
                      area = c("SourceArea"), url = c("SourceURL"), license = c("LicensePolicy");
    for (std::size_t i = 1; i < sources.size(); ++i) {
      const csv::Record& r = sources[i];
      pack.Sources.push_back(
          {at(r, language), at(r, compiler), at(r, repository), at(r, area), at(r, url), at(r, license)});
    }
  }
  return pack;
}

std::vector<std::string> compilerEvidenceFeatureSet(const frontendCompilerEvidencePack& pack) {
  std::set<std::string> names;
  for (const auto& f : pack.Features) names.insert(f.Feature);
  // Names from the feature table and from the evidence rows meet in one set, which removes repeats
  // and supplies the sorted order.
  for (const auto& row : pack.Rows) names.insert(row.Features.begin(), row.Features.end());
  return {names.begin(), names.end()};
}

std::vector<CSVRowMap> compilerOracleRows(std::string_view text) {
  auto records = readTable(text);
  // A read error is turned into an empty list, so a caller cannot tell it from a table without
  // rows.
  if (!records.ok() || records->empty()) return {};
  const csv::Record& header = records->front();
  std::vector<CSVRowMap> rows;
  for (std::size_t i = 1; i < records->size(); ++i) {
    const csv::Record& record = (*records)[i];
    // A record of another width is skipped instead of ending the read, which keeps rowMap within
    // bounds.
    if (record.size() != header.size()) continue;
    rows.push_back(rowMap(header, record));
  }
  return rows;
}

std::vector<CSVRowMap> CompilerOracleEvidence() { return compilerOracleRows(embedded::compiler_oracle_evidence()); }

std::vector<std::string> compilerOraclePrimitiveIDs() {
  std::vector<std::string> ids;
  for (const auto& row : CompilerOracleEvidence()) {
    // Trimming comes before the tests below, so a padded placeholder is still recognised and
    // padded repeats count as one id.
    std::string id(unicode::TrimSpace(column(row, "canonical_primitive")));
    if (id.empty() || id == "UNMAPPED_ORACLE_SEMANTICS" || id == "COMPILER_IMPLEMENTATION_DETAIL") continue;
    // A linear search over the result keeps first-seen order, which a sorted set would lose.
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace qm
