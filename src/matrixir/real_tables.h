// Language tables of an execution-ready bundle: the CSV parse and lex tables of
// one language read from a bundle directory (and three files of the directory
// above it) into one `RealTables` record with the indexes the table-driven
// lexer, the parse dispatcher, the GLR parser and the parse-node producer look
// rows up by. The loader keeps no state and caches nothing.
//
// Bundles are outside input: every table file is mapped and read record by
// record, a file larger than kMaxTableFileBytes fails the load, and no table
// value sizes an allocation beyond a stated bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/csv.h"
#include "support/result.h"

namespace qm::matrixir {

// Largest table file (and generated parser source) the loader reads.
inline constexpr std::uint64_t kMaxTableFileBytes = std::uint64_t{1} << 30;
// Largest external token index taken from the symbol catalogue or from a
// generated parser source; a larger one is refused.
inline constexpr int64_t kMaxExternalTokenIndex = 65535;

struct ParseDispatchEntry {
  std::string Language;
  int64_t ParseState = 0;
  int64_t SymbolID = 0;
  std::string SymbolName;
  std::string SymbolKind;
  std::string DispatchKind;
  int64_t NextState = 0;
  int64_t ActionListID = 0;
};

struct parseDispatchKey {
  int64_t state = 0;
  int64_t symbol = 0;
  friend bool operator==(const parseDispatchKey&, const parseDispatchKey&) = default;
};

struct parseDispatchKeyHash {
  std::size_t operator()(const parseDispatchKey& k) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(k.state) * 0x9E3779B97F4A7C15ULL;
    h ^= static_cast<std::uint64_t>(k.symbol) + 0x632BE59BD9B4E019ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
  }
};

struct ParseAction {
  std::string Language;
  int64_t ActionListID = 0;
  int64_t Ordinal = 0;
  int64_t Count = 0;
  std::string Kind;
  int64_t TargetState = 0;
  int64_t LhsSymbolID = 0;
  int64_t ChildCount = 0;
  int64_t DynamicPrecedence = 0;
  int64_t ProductionID = 0;
  bool Reusable = false;
};

struct LexDispatchEntry {
  std::string Language;
  std::string LexerFunction;
  int64_t LexState = 0;
  int64_t TransitionOrdinal = 0;
  int64_t NextState = 0;
  int64_t AcceptSymbolID = 0;  // no column fills it
  int64_t MapCodepoint = 0;
  std::string PredicateKind;
  std::string Start;
  std::string End;
  std::string PredicateID;
  bool EOF_ = false;  // no column fills it
  bool Skip = false;
  bool Immediate = false;  // no column fills it
};

struct LexModeEntry {
  int64_t ParseState = 0;
  int64_t LexState = 0;
  int64_t ExternalLexState = 0;
  int64_t ReservedWordSetID = 0;
};

struct LexPredicateInstruction {
  std::string PredicateID;
  int64_t Ordinal = 0;
  std::string Opcode;
  std::string Arg1;
  std::string Arg2;
};

struct LexCharacterRange {
  std::string SetID;
  int64_t Start = 0;
  int64_t End = 0;
};

struct Production {
  std::string Language;
  int64_t ID = 0;
  std::string FieldMapSlice;
  std::string AliasSequence;
};

struct FieldMapEntry {
  std::string Language;
  int64_t ProductionID = 0;
  int64_t ChildIndex = 0;
  int64_t FieldID = 0;
  std::string FieldName;
  bool Inherited = false;
};

struct SymbolMetadata {
  std::string Language;
  int64_t ID = 0;
  std::string Name;
  std::string DisplayName;
  std::string Kind;
  bool Visible = false;
  bool Named = false;
  bool Supertype = false;
};

struct AliasSequenceEntry {
  std::string Language;
  int64_t ProductionID = 0;
  int64_t ChildIndex = 0;
  int64_t AliasSymbolID = 0;
  std::string AliasSymbolName;
};

struct ExternalScannerKernel {
  std::string Language;
  std::string ScannerPath;
  std::string SHA256;
  std::string Class;
  std::vector<std::string> ValidSymbolRefs;
  std::vector<std::string> ResultSymbols;
  bool Stateful = false;
};

// The transition rows of one lexer function and lex state (a run of `Lex`)
// and whether the state accepts a symbol; derived from `Lex` and
// `AcceptsByFunction` when the indexes are built.
struct LexStateRows {
  std::size_t Begin = 0;
  std::size_t End = 0;
  bool Accepts = false;
  int64_t AcceptSymbol = 0;
};

struct RealTables {
  std::vector<ParseDispatchEntry> Parse;
  std::unordered_map<parseDispatchKey, ParseDispatchEntry, parseDispatchKeyHash> ParseIndex;
  std::unordered_map<int64_t, std::vector<ParseDispatchEntry>> StateRows;
  std::vector<ParseAction> Actions;
  std::unordered_map<int64_t, std::vector<ParseAction>> ActionsByList;
  std::vector<LexDispatchEntry> Lex;
  std::vector<LexModeEntry> Modes;
  std::unordered_map<int64_t, LexModeEntry> ModeByState;
  std::unordered_map<std::string, std::vector<LexPredicateInstruction>> Predicates;
  std::unordered_map<std::string, std::vector<LexCharacterRange>> CharacterSets;
  std::unordered_map<int64_t, int64_t> Accepts;
  std::unordered_map<std::string, int64_t> AcceptsByFunction;
  std::vector<Production> Productions;
  std::vector<FieldMapEntry> FieldMap;
  std::unordered_map<int64_t, std::vector<FieldMapEntry>> FieldMapByProduction;
  std::unordered_map<int64_t, int64_t> PrimaryStates;
  int64_t InitialState = 0;
  int64_t IdentifierSymbol = 0;
  int64_t ErrorSymbol = 0;
  int64_t KeywordCaptureSymbol = 0;
  bool HasKeywordLexer = false;
  std::unordered_map<int64_t, std::set<int64_t>> ReservedWords;
  std::unordered_map<int64_t, SymbolMetadata> Symbols;
  std::unordered_map<int64_t, std::vector<AliasSequenceEntry>> Aliases;
  std::optional<ExternalScannerKernel> ExternalScanners;
  std::optional<std::map<int64_t, std::vector<bool>>> ExternalValid;

  // Derived lookup of the lexer: lexer function name -> lex state -> its rows
  // and acceptance. Built with the other indexes (IndexRealTables).
  std::unordered_map<std::string, std::unordered_map<int64_t, LexStateRows>> LexIndex;
};

// Reads every table file of `language` from the bundle directory `dir`. The
// language is compared byte for byte with each row's language column. Errors
// name the file (and the line for a malformed record): a required file
// ("lex_modes.csv", the parse dispatch file, "parse_action_lists.csv",
// "lex_dispatch.csv") that cannot be opened, is empty or malformed; any table
// file above kMaxTableFileBytes; a symbol catalogue index above
// kMaxExternalTokenIndex.
Result<RealTables> LoadRealTables(const std::string& dir, const std::string& language);

// Builds the indexes of a record whose row lists are filled: FieldMapByProduction,
// ModeByState, ParseIndex, StateRows, the sorted Actions and ActionsByList, the
// sorted Lex, InitialState and LexIndex. LoadRealTables calls it.
void IndexRealTables(RealTables& tables, const std::string& language);

// All data rows of a CSV table file (the header record dropped), or the first
// error: the file's, "empty file" when it holds no header record, or the
// malformed record's (naming its line); every error names the path.
Result<std::vector<csv::Record>> readCSVFile(const std::string& path);
// Hands each data row to `fn` right after reading it; returns the first error
// (rows handed over before it stay handed over).
Error scanCSVFile(const std::string& path, const std::function<void(csv::Record&)>& fn);

// The per-language variant of a table file ("parse_dispatch_go.csv") when
// anything exists at that path, else the shared file.
std::string languageTablePath(const std::string& dir, const std::string& name, const std::string& language);

// Valid external tokens per external lex state, read from a generated parser
// source. No scanner-state table: an absent map and no error. Errors: the
// read failure, a file above kMaxTableFileBytes, a token index above
// kMaxExternalTokenIndex.
Result<std::optional<std::map<int64_t, std::vector<bool>>>> loadExternalScannerStates(const std::string& path);

// A list column: empty text gives no items; else split at ";", empty pieces dropped.
std::vector<std::string> splitList(std::string_view s);

// A numeric column: optional sign and decimal digits; anything else reads 0 and
// values beyond 64 bits read as the nearest bound.
int64_t tableInt(std::string_view s);
// A truth column: true exactly for "true" and "1".
bool tableBool(std::string_view s);

}  // namespace qm::matrixir
