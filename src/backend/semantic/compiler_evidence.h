// The embedded compiler evidence: five frontend tables (evidence, feature,
// phase, relation and source rows read from real compilers of the source
// languages) read into one evidence pack, and the compiler oracle table that
// maps C++ compiler node kinds to canonical primitive families.
//
// Every call reads its embedded text anew; nothing here keeps state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qm {

struct CompilerFrontendEvidence {
  std::string ID;
  std::string Language;
  std::string Compiler;
  std::string Stage;
  std::string SourceArea;
  std::string Representation;
  std::vector<std::string> Features;
  std::vector<std::string> Relations;
  std::string Phase;
  std::string EvidenceClass;
  std::string Guidance;
  std::string SourceURL;
};

struct FrontendFeatureEvidence {
  std::string Language;
  std::string Feature;
  std::string State;
  std::string Proof;
  std::string IDs;
  int64_t Count = 0;
};

struct FrontendPhaseEvidence {
  std::string Language;
  std::string Compiler;
  std::string Area;
  std::string Phase;
  std::string Features;
  std::string ID;
};

struct FrontendRelationEvidence {
  std::string ID;
  std::string Left;
  std::string Relation;
  std::string Right;
  std::string Language;
  std::string Proof;
  std::string EvidenceID;
};

struct CompilerSourceEvidence {
  std::string Language;
  std::string Compiler;
  std::string Repository;
  std::string Area;
  std::string URL;
  std::string LicensePolicy;
};

// The five frontend tables, each list in table row order.
struct frontendCompilerEvidencePack {
  std::vector<CompilerFrontendEvidence> Rows;
  std::vector<FrontendFeatureEvidence> Features;
  std::vector<FrontendPhaseEvidence> Phases;
  std::vector<FrontendRelationEvidence> Relations;
  std::vector<CompilerSourceEvidence> Sources;
};

using CSVRowMap = std::map<std::string, std::string>;

// Reads one frontend table: a leading byte-order mark is dropped, the text
// is read as CSV (every record as wide as the first), the first record is the
// header, and each later record becomes a map from header name to field.
// Errors: the CSV reader's, "empty compiler frontend evidence" for a text
// without records, "invalid evidence row".
Result<std::vector<CSVRowMap>> csvRows(std::string_view text);

// Splits a ";"-list, trims each part and drops empty parts.
std::vector<std::string> evidenceList(std::string_view text);

// The leading decimal integer of a text after white space (optionally
// signed); 0 when the text does not begin with one.
int64_t evidenceCount(std::string_view text);

// Reads the five embedded frontend tables; the first error ends the load.
Result<frontendCompilerEvidencePack> loadCompilerFrontendEvidence();

// Every feature named in the pack, without repeats, sorted by byte value.
std::vector<std::string> compilerEvidenceFeatureSet(const frontendCompilerEvidencePack& pack);

// The oracle table, one map per record after the header; a malformed table
// gives the empty list.
std::vector<CSVRowMap> CompilerOracleEvidence();
// The same reading applied to any text.
std::vector<CSVRowMap> compilerOracleRows(std::string_view text);

// The distinct canonical primitive families of the oracle table in
// first-seen order, without the two placeholders.
std::vector<std::string> compilerOraclePrimitiveIDs();

}  // namespace qm
