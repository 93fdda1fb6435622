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

}  // namespace

Result<std::vector<CSVRowMap>> csvRows(std::string_view text) {
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  QM_TRY_ASSIGN(std::vector<csv::Record> records, readTable(text));
  if (records.empty()) return Error::New("empty compiler frontend evidence");
  const csv::Record& header = records.front();
  std::vector<CSVRowMap> rows;
  rows.reserve(records.size() - 1);
  for (std::size_t i = 1; i < records.size(); ++i) {
    if (records[i].size() != header.size()) return Error::New("invalid evidence row");
    rows.push_back(rowMap(header, records[i]));
  }
  return rows;
}

std::vector<std::string> evidenceList(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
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
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  if (ec != std::errc() || end == text.data()) return 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  if (magnitude > limit) return 0;  // out of range: not an integer of this width
  if (negative) return magnitude == (uint64_t{1} << 63) ? INT64_MIN : -static_cast<int64_t>(magnitude);
  return static_cast<int64_t>(magnitude);
}

Result<frontendCompilerEvidencePack> loadCompilerFrontendEvidence() {
  frontendCompilerEvidencePack pack;
  QM_TRY_ASSIGN(auto evidence, csvRows(embedded::compiler_frontend_evidence()));
  QM_TRY_ASSIGN(auto features, csvRows(embedded::compiler_frontend_mlang()));
  QM_TRY_ASSIGN(auto phases, csvRows(embedded::compiler_frontend_mphase()));
  QM_TRY_ASSIGN(auto relations, csvRows(embedded::compiler_frontend_mrel()));
  QM_TRY_ASSIGN(auto sources, csvRows(embedded::compiler_frontend_sources()));
  for (const auto& r : evidence) {
    pack.Rows.push_back({column(r, "EvidenceID"), column(r, "Language"), column(r, "Compiler"), column(r, "Stage"),
                         column(r, "SourceArea"), column(r, "CompilerRepresentation"),
                         evidenceList(column(r, "SemanticFeatures")), evidenceList(column(r, "RelationFeatures")),
                         column(r, "PhaseClass"), column(r, "EvidenceClass"), column(r, "MappingGuidance"),
                         column(r, "SourceURL")});
  }
  for (const auto& r : features) {
    pack.Features.push_back({column(r, "Language"), column(r, "SemanticFeature"), column(r, "EvidenceState"),
                             column(r, "ProofClass"), column(r, "EvidenceIDs"),
                             evidenceCount(column(r, "EvidenceCount"))});
  }
  for (const auto& r : phases) {
    pack.Phases.push_back({column(r, "Language"), column(r, "Compiler"), column(r, "FrontendArea"),
                           column(r, "PhaseClass"), column(r, "ObservedSemanticFeatures"), column(r, "EvidenceID")});
  }
  for (const auto& r : relations) {
    pack.Relations.push_back({column(r, "RelationID"), column(r, "LeftFeature"), column(r, "Relation"),
                              column(r, "RightFeature"), column(r, "Language"), column(r, "EvidenceClass"),
                              column(r, "EvidenceID")});
  }
  for (const auto& r : sources) {
    pack.Sources.push_back({column(r, "Language"), column(r, "Compiler"), column(r, "Repository"),
                            column(r, "SourceArea"), column(r, "SourceURL"), column(r, "LicensePolicy")});
  }
  return pack;
}

std::vector<std::string> compilerEvidenceFeatureSet(const frontendCompilerEvidencePack& pack) {
  std::set<std::string> names;
  for (const auto& f : pack.Features) names.insert(f.Feature);
  for (const auto& row : pack.Rows) names.insert(row.Features.begin(), row.Features.end());
  return {names.begin(), names.end()};
}

std::vector<CSVRowMap> compilerOracleRows(std::string_view text) {
  auto records = readTable(text);
  if (!records.ok() || records->empty()) return {};
  const csv::Record& header = records->front();
  std::vector<CSVRowMap> rows;
  for (std::size_t i = 1; i < records->size(); ++i) {
    const csv::Record& record = (*records)[i];
    if (record.size() != header.size()) continue;
    rows.push_back(rowMap(header, record));
  }
  return rows;
}

std::vector<CSVRowMap> CompilerOracleEvidence() { return compilerOracleRows(embedded::compiler_oracle_evidence()); }

std::vector<std::string> compilerOraclePrimitiveIDs() {
  std::vector<std::string> ids;
  for (const auto& row : CompilerOracleEvidence()) {
    std::string id(unicode::TrimSpace(column(row, "canonical_primitive")));
    if (id.empty() || id == "UNMAPPED_ORACLE_SEMANTICS" || id == "COMPILER_IMPLEMENTATION_DETAIL") continue;
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    ids.push_back(std::move(id));
  }
  return ids;
}

}  // namespace qm
