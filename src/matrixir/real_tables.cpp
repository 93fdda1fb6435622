/*
 * Loads the parser and lexer tables of one language from CSV files into a RealTables and derives
 * the lookups used on them. LoadRealTables reads the files step by step through scanCSVFile, which
 * drops the header record, and the row filters keep only rows of the wanted language that are long
 * enough. Lex modes, parse dispatch, action lists and lex dispatch must be readable; the other
 * tables may be absent. Some steps build on earlier ones: reserved-word sets amend the lex modes,
 * and the symbol catalogue fills gaps in the scanner kernel. IndexRealTables therefore runs last,
 * over the finished rows.
 */
#include "matrixir/real_tables.h"

#include <re2/re2.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <utility>

#include "matrixir/table_file.h"
#include "support/format.h"

namespace qm::matrixir {

namespace {

// The UTF-8 form of U+FEFF, which some programs write at the start of a text file, where it would
// stick to the first field.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Column n (numbered from 1) of a row that is known to be long enough.
const std::string& Col(const csv::Record& row, std::size_t n) { return row[n - 1]; }

// Whether the row's language column equals `language`; `bom` drops a leading
// byte-order mark for the comparison only.
bool RowLanguage(const std::string& column, const std::string& language, bool bom) {
  // Only the view is shortened. The row keeps its mark, so a language field copied from it later
  // still holds those three bytes.
  std::string_view v = column;
  if (bom && v.substr(0, kByteOrderMark.size()) == kByteOrderMark) v.remove_prefix(kByteOrderMark.size());
  return v == language;
}

// Changes ASCII letters only and does not depend on the locale; bytes of multi-byte characters
// pass through unchanged.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A trailing separator is stripped first, so "tables/r/" and "tables/r" both give "tables";
// without that, the first would give "tables/r". A bare "r" gives an empty string, which Join
// turns into a path relative to the working directory.
std::string ParentDir(const std::string& dir) {
  std::filesystem::path p(dir);
  while (p.has_relative_path() && !p.has_filename()) p = p.parent_path();
  return p.parent_path().string();
}

// The path operator puts in a separator only where one is needed, and an empty `dir` gives `name`
// alone.
std::string Join(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / std::filesystem::path(name)).string();
}

// The data rows of a table file that belong to the language: at least
// `min_fields` fields and the language in column `column` (a byte-order mark
// dropped for that comparison when `bom`). The file is read record by record
// and only these rows are kept.
Result<std::vector<csv::Record>> ReadLanguageRows(const std::string& path, const std::string& language,
                                                  std::size_t min_fields, std::size_t column, bool bom) {
  std::vector<csv::Record> rows;
  Error err = scanCSVFile(path, [&](csv::Record& r) {
    // The length test has to come first because Col does no bounds check; callers must keep
    // `column` within `min_fields`. The record is moved out rather than copied, which is why the
    // callback takes it as non-const.
    if (r.size() >= min_fields && RowLanguage(Col(r, column), language, bom)) rows.push_back(std::move(r));
  });
  if (err) return err;
  return rows;
}

// An optional file: its rows as ReadLanguageRows gives them, or none when it
// cannot be read whole. Only the size bound is reported: an oversized file
// fails the load.
Result<std::vector<csv::Record>> ReadOptionalRows(const std::string& path, const std::string& language,
                                                  std::size_t min_fields, std::size_t column, bool bom) {
  auto rows = ReadLanguageRows(path, language, min_fields, column, bom);
  if (rows.ok()) return rows;
  if (rows.error().As<TableFileTooLarge>() != nullptr) return rows.error();
  // Rows gathered before the failure are gone too, since ReadLanguageRows returns either all rows
  // or the error. The caller cannot tell a missing file from one without rows for the language.
  return std::vector<csv::Record>{};
}

// Reads up to column 8 without checking, so the caller must have tested the row's length, as
// ScanDispatch does.
ParseDispatchEntry DispatchRow(const csv::Record& r) {
  ParseDispatchEntry e;
  e.Language = Col(r, 1);
  e.ParseState = tableInt(Col(r, 2));
  e.SymbolID = tableInt(Col(r, 3));
  e.SymbolName = Col(r, 4);
  e.SymbolKind = Col(r, 5);
  e.DispatchKind = Col(r, 6);
  e.NextState = tableInt(Col(r, 7));
  e.ActionListID = tableInt(Col(r, 8));
  return e;
}

// Reads one parse dispatch file into `t.Parse`, row by row.
Error ScanDispatch(const std::string& path, const std::string& language, RealTables& t) {
  return scanCSVFile(path, [&](csv::Record& r) {
    if (r.size() < 8 || !RowLanguage(Col(r, 1), language, true)) return;
    t.Parse.push_back(DispatchRow(r));
    // Zero stands for "not found yet", so the first row with "identifier" anywhere in its symbol
    // name, in either case, sets the symbol. Both dispatch files pass through here, and a match in
    // the main file, read first, keeps the supplement from changing it.
    if (t.IdentifierSymbol == 0 && Lower(t.Parse.back().SymbolName).find("identifier") != std::string::npos) {
      t.IdentifierSymbol = t.Parse.back().SymbolID;
    }
  });
}

bool Exists(const std::string& path) {
  std::error_code ec;
  // The overload with an error code does not throw for a path that cannot be examined; it returns
  // false, and the path counts as absent.
  return std::filesystem::exists(path, ec);
}

}  // namespace

// Reads a decimal integer that must fill the whole field. Empty text, a lone sign, spaces or any
// other character give 0, so "12a" is 0 and not 12, and callers cannot tell a bad field from a
// real zero. Numbers out of range are clamped to the nearest int64_t limit.
int64_t tableInt(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i >= s.size()) return 0;
  // Accumulate as a negative number so that the lowest value fits.
  int64_t v = 0;
  bool saturated = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c < '0' || c > '9') return 0;
    // The loop runs on after the limit is reached so that a later non-digit still turns the result
    // into 0.
    if (saturated) continue;
    int d = c - '0';
    // Tests whether v * 10 - d would fall below the minimum, without computing it. The division
    // rounds towards zero: with v = -922337203685477580, the digit 8 gives that same number as
    // bound and still fits, while 9 gives a bound ending in 579 and saturates.
    if (v < (std::numeric_limits<int64_t>::min() + d) / 10) {
      saturated = true;
      continue;
    }
    v = v * 10 - d;
  }
  if (saturated) return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  if (!negative) {
    // The text 9223372036854775808 ends up exactly at the minimum, whose negation does not fit in
    // int64_t, so it is clamped before the sign is turned.
    if (v == std::numeric_limits<int64_t>::min()) return std::numeric_limits<int64_t>::max();
    return -v;
  }
  return v;
}

// The match is exact: "True", "TRUE" and an empty field all count as false.
bool tableBool(std::string_view s) { return s == "true" || s == "1"; }

// Splits at semicolons and drops empty parts, so "a;;b;" gives a and b. An item's position in the
// result can therefore differ from its position in the text, and spaces around items are kept.
std::vector<std::string> splitList(std::string_view s) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    std::size_t semi = s.find(';', start);
    std::size_t end = semi == std::string_view::npos ? s.size() : semi;
    if (end > start) out.emplace_back(s.substr(start, end - start));
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return out;
}

// Passes the data records of a CSV file to `fn` one at a time. The first record is taken as the
// header whatever it holds. `fn` may move from the record and cannot stop the scan; if an error
// comes midway, it has already seen the records before it.
Error scanCSVFile(const std::string& path, const std::function<void(csv::Record&)>& fn) {
  QM_TRY_ASSIGN(TableFile file, TableFile::Open(path));
  bool header = true;
  Error err = csv::Scan(file.text(), csv::Options{}, [&](csv::Record& r) {
    if (header) {
      header = false;
      return Error();
    }
    fn(r);
    return Error();
  });
  if (err) return Errorf("%s: %w", path, err);
  // The flag is still set only when no record came at all. A file with a header and no data rows
  // is valid and simply yields nothing.
  if (header) return Errorf("%s: empty file: no header record", path);
  return Error();
}

// Keeps the data rows of all languages in memory, unlike ReadLanguageRows, which filters while it
// reads.
Result<std::vector<csv::Record>> readCSVFile(const std::string& path) {
  std::vector<csv::Record> rows;
  Error err = scanCSVFile(path, [&rows](csv::Record& r) { rows.push_back(std::move(r)); });
  if (err) return err;
  return rows;
}

// For "parse_dispatch.csv" and language "r" this prefers "parse_dispatch_r.csv" and falls back to
// the shared file. The fallback is not checked for existence, so a missing one shows up when it is
// opened.
std::string languageTablePath(const std::string& dir, const std::string& name, const std::string& language) {
  std::string_view base = name;
  if (base.size() >= 4 && base.substr(base.size() - 4) == ".csv") base.remove_suffix(4);
  std::string variant = Join(dir, std::string(base) + "_" + language + ".csv");
  if (Exists(variant)) return variant;
  return Join(dir, name);
}

// Pulls the external scanner's table of valid tokens out of C parser source by pattern matching,
// without parsing C. The result maps a state to flags indexed by token. A file without the table
// gives an empty optional, which is not an error; an unreadable file or an index out of bounds is.
Result<std::optional<std::map<int64_t, std::vector<bool>>>> loadExternalScannerStates(const std::string& path) {
  QM_TRY_ASSIGN(TableFile file, TableFile::Open(path));
  // This piece and the ones matched from it point into the file's text, so `file` has to live
  // until the function returns.
  re2::StringPiece text(file.text().data(), file.text().size());

  // The patterns are compiled once, on first use. (?s) lets the dot cross line ends, and the
  // table's body stops at the first "};" that starts a line, so the closing braces of the rows
  // inside do not end it.
  static const re2::RE2 kTable(
      R"((?s)ts_external_scanner_states\[[^\]]+\]\[EXTERNAL_TOKEN_COUNT\]\s*=\s*\{(.*?)\n\};)");
  static const re2::RE2 kEnum(R"((?s)enum\s+ts_external_scanner_symbol_identifiers\s*\{(.*?)\};)");
  static const re2::RE2 kEnumEntry(R"((ts_external_token_[A-Za-z0-9_]+)\s*=\s*(\d+))");
  static const re2::RE2 kState(R"((?s)\[(\d+)\]\s*=\s*\{(.*?)\})");
  static const re2::RE2 kTrue(R"(\[([A-Za-z0-9_]+)\]\s*=\s*true)");

  re2::StringPiece body;
  if (!re2::RE2::PartialMatch(text, kTable, &body)) return std::optional<std::map<int64_t, std::vector<bool>>>{};

  std::unordered_map<std::string, int64_t> names;
  re2::StringPiece enum_body;
  // Without the enum, `names` stays empty and only tokens written as plain numbers can be resolved
  // below.
  if (re2::RE2::PartialMatch(text, kEnum, &enum_body)) {
    re2::StringPiece in = enum_body;
    std::string name, number;
    while (re2::RE2::FindAndConsume(&in, kEnumEntry, &name, &number)) names[name] = tableInt(number);
  }

  std::map<int64_t, std::vector<bool>> states;
  re2::StringPiece in = body;
  std::string state_text;
  re2::StringPiece entries;
  while (re2::RE2::FindAndConsume(&in, kState, &state_text, &entries)) {
    std::vector<bool> valid;
    re2::StringPiece e = entries;
    std::string token;
    while (re2::RE2::FindAndConsume(&e, kTrue, &token)) {
      int64_t index = 0;
      bool numeric = !token.empty() && std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
      if (numeric) {
        index = tableInt(token);
      } else {
        auto it = names.find(token);
        // A name the enum does not give a number is passed over; the state's other tokens still
        // count.
        if (it == names.end()) continue;
        index = it->second;
      }
      // The index decides how large the vector grows, so it is bounded before the resize.
      if (index < 0 || index > kMaxExternalTokenIndex) {
        return Errorf("%s: external token index %s above the limit of %d", path, token, kMaxExternalTokenIndex);
      }
      // The vector reaches only as far as the highest token listed: tokens 0 and 3 give true,
      // false, false, true. A reader must check the size and take an index past the end as not
      // valid.
      if (valid.size() <= static_cast<std::size_t>(index)) valid.resize(static_cast<std::size_t>(index) + 1, false);
      valid[static_cast<std::size_t>(index)] = true;
    }
    // A state whose row lists no token still gets an entry, with an empty vector. If a state
    // number occurs twice, the later row replaces the earlier.
    states[tableInt(state_text)] = std::move(valid);
  }
  return std::optional<std::map<int64_t, std::vector<bool>>>(std::move(states));
}

// Rebuilds the derived lookups from the row vectors, clearing each first so that it can run again
// after rows change. It also sorts `Actions` and `Lex` in place, so positions taken in them before
// the call no longer hold.
void IndexRealTables(RealTables& t, const std::string& language) {
  t.FieldMapByProduction.clear();
  for (const FieldMapEntry& f : t.FieldMap) {
    if (f.Language == language) t.FieldMapByProduction[f.ProductionID].push_back(f);
  }
  t.ModeByState.clear();
  // When a parse state has several mode rows, the last one wins.
  for (const LexModeEntry& m : t.Modes) t.ModeByState[m.ParseState] = m;
  t.ParseIndex.clear();
  t.StateRows.clear();
  for (const ParseDispatchEntry& p : t.Parse) {
    // try_emplace keeps the first row for a state and symbol, so rows of the main dispatch file
    // take precedence over the supplement's, which are appended after them. StateRows keeps the
    // duplicates as well.
    t.ParseIndex.try_emplace(parseDispatchKey{p.ParseState, p.SymbolID}, p);
    t.StateRows[p.ParseState].push_back(p);
  }
  // Sorting first puts the actions of each list into ordinal order when they are handed out to
  // ActionsByList below; actions with equal ordinals stay in file order.
  std::stable_sort(t.Actions.begin(), t.Actions.end(), [](const ParseAction& a, const ParseAction& b) {
    if (a.ActionListID != b.ActionListID) return a.ActionListID < b.ActionListID;
    return a.Ordinal < b.Ordinal;
  });
  t.ActionsByList.clear();
  for (const ParseAction& a : t.Actions) t.ActionsByList[a.ActionListID].push_back(a);
  // Brings the rows of one function and state next to each other, which the search for runs
  // further down depends on.
  std::stable_sort(t.Lex.begin(), t.Lex.end(), [](const LexDispatchEntry& a, const LexDispatchEntry& b) {
    if (a.LexerFunction != b.LexerFunction) return a.LexerFunction < b.LexerFunction;
    if (a.LexState != b.LexState) return a.LexState < b.LexState;
    return a.TransitionOrdinal < b.TransitionOrdinal;
  });
  t.InitialState = t.Parse.empty() ? 0 : 1;

  // The lexer's lookup: row runs per function and state, and the acceptance
  // of every "function:state" key whose state is written as the lexer writes it.
  t.LexIndex.clear();
  // The loop has no step of its own: `i` jumps to the end of the run. Rows of one function with
  // states 0, 0, 0, 4 give the half-open runs 0 to 3 and 3 to 4. The runs are positions in
  // `t.Lex`, so reordering that vector afterwards would break them.
  for (std::size_t i = 0; i < t.Lex.size();) {
    std::size_t j = i;
    while (j < t.Lex.size() && t.Lex[j].LexerFunction == t.Lex[i].LexerFunction &&
           t.Lex[j].LexState == t.Lex[i].LexState) {
      ++j;
    }
    LexStateRows& rows = t.LexIndex[t.Lex[i].LexerFunction][t.Lex[i].LexState];
    rows.Begin = i;
    rows.End = j;
    i = j;
  }
  for (const auto& [key, symbol] : t.AcceptsByFunction) {
    // Splits at the last colon, so a function name may itself contain one.
    std::size_t colon = key.rfind(':');
    if (colon == std::string::npos) continue;
    std::string state_text = key.substr(colon + 1);
    int64_t state = tableInt(state_text);
    // Writing the number back must give the same text. This leaves out "012" and "+12", and also
    // "x", which tableInt turns into 0.
    if (std::to_string(state) != state_text) continue;
    // The lookup creates the entry if needed, so a state that accepts but has no transition rows
    // is found as well.
    LexStateRows& rows = t.LexIndex[key.substr(0, colon)][state];
    rows.Accepts = true;
    rows.AcceptSymbol = symbol;
  }
}

// Fails when a required file cannot be read or an optional one read through ReadOptionalRows is
// too large. A required file that has no rows for the language is no error and leaves its table
// empty.
Result<RealTables> LoadRealTables(const std::string& dir, const std::string& language) {
  RealTables t;
  const std::string parent = ParentDir(dir);

  // 1. Primary states of the parent directory.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(parent, "12_primary_state_ids.csv"), language, 3, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 3 || !RowLanguage(Col(r, 1), language, false)) continue;
      // If a state is listed twice, the later row wins.
      t.PrimaryStates[tableInt(Col(r, 2))] = tableInt(Col(r, 3));
    }
  }
  // 2. Lex modes.
  {
    QM_TRY_ASSIGN(auto rows, ReadLanguageRows(Join(dir, "lex_modes.csv"), language, 4, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 4 || !RowLanguage(Col(r, 1), language, false)) continue;
      LexModeEntry m;
      m.ParseState = tableInt(Col(r, 2));
      m.LexState = tableInt(Col(r, 3));
      m.ExternalLexState = tableInt(Col(r, 4));
      // The fifth column may be missing, as only four are required. Step 18 can still replace this
      // value.
      m.ReservedWordSetID = r.size() >= 5 ? tableInt(Col(r, 5)) : 0;
      t.Modes.push_back(m);
    }
  }
  // 3. Parse dispatch, 4. its supplement.
  QM_TRY(ScanDispatch(languageTablePath(dir, "parse_dispatch.csv", language), language, t));
  {
    Error err = ScanDispatch(languageTablePath(dir, "parse_dispatch_supplement.csv", language), language, t);
    // Only the size error ends the load; with any other, such as a missing file, loading goes on.
    // ScanDispatch appends as it reads, so rows read before the failure stay in `t.Parse`.
    if (err && err.As<TableFileTooLarge>() != nullptr) return err;
  }
  // 5. Action lists.
  {
    QM_TRY_ASSIGN(auto rows, ReadLanguageRows(Join(dir, "parse_action_lists.csv"), language, 14, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 14 || !RowLanguage(Col(r, 1), language, false)) continue;
      ParseAction a;
      a.Language = Col(r, 1);
      a.ActionListID = tableInt(Col(r, 2));
      a.Ordinal = tableInt(Col(r, 3));
      a.Count = tableInt(Col(r, 4));
      a.Reusable = tableBool(Col(r, 5));
      a.Kind = Col(r, 6);
      a.TargetState = tableInt(Col(r, 7));
      a.LhsSymbolID = tableInt(Col(r, 10));
      a.ChildCount = tableInt(Col(r, 12));
      a.DynamicPrecedence = tableInt(Col(r, 13));
      a.ProductionID = tableInt(Col(r, 14));
      t.Actions.push_back(std::move(a));
    }
  }
  // 6. Lex dispatch.
  {
    QM_TRY_ASSIGN(auto rows, ReadLanguageRows(Join(dir, "lex_dispatch.csv"), language, 9, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 9 || !RowLanguage(Col(r, 1), language, false)) continue;
      LexDispatchEntry e;
      e.Language = Col(r, 1);
      e.LexerFunction = Col(r, 2);
      e.LexState = tableInt(Col(r, 3));
      e.TransitionOrdinal = tableInt(Col(r, 4));
      e.PredicateKind = Col(r, 5);
      e.Skip = e.PredicateKind == "SKIP";
      e.NextState = tableInt(Col(r, 6));
      e.PredicateID = Col(r, 7);
      // Column 8 is kept both as a number and as text: when it is no plain decimal, MapCodepoint
      // is 0 while Start and End hold the text as written.
      e.MapCodepoint = tableInt(Col(r, 8));
      e.Start = Col(r, 8);
      e.End = Col(r, 8);
      t.Lex.push_back(std::move(e));
    }
  }
  // 7. Accepting states.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "lex_accepts.csv"), language, 5, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 5 || !RowLanguage(Col(r, 1), language, false)) continue;
      int64_t symbol = tableInt(Col(r, 5));
      // Keyed by state alone, so two lexer functions that use the same state number share one
      // entry and the later row wins. The map below keeps them apart by adding the function to the
      // key, as in "ts_lex:12", and is the one IndexRealTables reads.
      t.Accepts[tableInt(Col(r, 3))] = symbol;
      t.AcceptsByFunction[Col(r, 2) + ":" + Col(r, 3)] = symbol;
    }
  }
  // 8. Predicate programs (language in column 2).
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "lex_predicate_bytecode.csv"), language, 7, 2, false));
    for (const auto& r : rows) {
      if (r.size() < 7 || !RowLanguage(Col(r, 2), language, false)) continue;
      LexPredicateInstruction in;
      in.PredicateID = Col(r, 1);
      in.Ordinal = tableInt(Col(r, 4));
      in.Opcode = Col(r, 5);
      in.Arg1 = Col(r, 6);
      in.Arg2 = Col(r, 7);
      // std::move is only a cast here, so the key is read before push_back empties `in`.
      // Instructions stay in file order; Ordinal is stored but not used for sorting.
      t.Predicates[in.PredicateID].push_back(std::move(in));
    }
  }
  // 9. Character sets.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "lex_character_sets.csv"), language, 5, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 5 || !RowLanguage(Col(r, 1), language, false)) continue;
      LexCharacterRange c;
      c.SetID = Col(r, 2);
      c.Start = tableInt(Col(r, 4));
      c.End = tableInt(Col(r, 5));
      t.CharacterSets[c.SetID].push_back(std::move(c));
    }
  }
  // 10. Productions.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "productions.csv"), language, 4, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 4 || !RowLanguage(Col(r, 1), language, false)) continue;
      t.Productions.push_back(Production{Col(r, 1), tableInt(Col(r, 2)), Col(r, 3), Col(r, 4)});
    }
  }
  // 11. Field map.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "field_map.csv"), language, 8, 1, false));
    for (const auto& r : rows) {
      if (r.size() < 8 || !RowLanguage(Col(r, 1), language, false)) continue;
      FieldMapEntry f;
      f.Language = Col(r, 1);
      f.ProductionID = tableInt(Col(r, 2));
      f.FieldID = tableInt(Col(r, 4));
      f.FieldName = Col(r, 5);
      f.ChildIndex = tableInt(Col(r, 7));
      f.Inherited = tableBool(Col(r, 8));
      t.FieldMap.push_back(std::move(f));
    }
  }
  // 12. Symbols.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "symbols.csv"), language, 8, 1, true));
    for (const auto& r : rows) {
      if (r.size() < 8 || !RowLanguage(Col(r, 1), language, true)) continue;
      SymbolMetadata s;
      s.Language = Col(r, 1);
      s.ID = tableInt(Col(r, 2));
      s.Name = Col(r, 3);
      s.DisplayName = Col(r, 4);
      s.Kind = Col(r, 5);
      s.Visible = tableBool(Col(r, 6));
      s.Named = tableBool(Col(r, 7));
      s.Supertype = tableBool(Col(r, 8));
      // The first symbol with "error" in either name is taken. The space between the names keeps a
      // match from spanning the end of one and the start of the other. This has to precede the
      // move of `s` below.
      if (t.ErrorSymbol == 0 && (Lower(s.Name) + " " + Lower(s.DisplayName)).find("error") != std::string::npos) {
        t.ErrorSymbol = s.ID;
      }
      t.Symbols[s.ID] = std::move(s);
    }
  }
  // 13. Alias sequences.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "alias_sequences.csv"), language, 5, 1, true));
    for (const auto& r : rows) {
      if (r.size() < 5 || !RowLanguage(Col(r, 1), language, true)) continue;
      AliasSequenceEntry a{Col(r, 1), tableInt(Col(r, 2)), tableInt(Col(r, 3)), tableInt(Col(r, 4)), Col(r, 5)};
      t.Aliases[a.ProductionID].push_back(std::move(a));
    }
  }
  // 14. External scanner kernel, 15. the symbol catalogue, 16. valid tokens.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "external_scanner_kernels.csv"), language, 8, 1, true));
    for (const auto& r : rows) {
      if (r.size() < 8 || !RowLanguage(Col(r, 1), language, true)) continue;
      ExternalScannerKernel k;
      k.Language = Col(r, 1);
      k.ScannerPath = Col(r, 2);
      k.SHA256 = Col(r, 3);
      k.Class = Col(r, 4);
      k.ValidSymbolRefs = splitList(Col(r, 5));
      k.ResultSymbols = splitList(Col(r, 6));
      k.Stateful = tableBool(Col(r, 7));
      t.ExternalScanners = std::move(k);
      // Only the first matching row is used.
      break;
    }
  }
  // The catalogue is consulted only when the kernel row names no result symbols; a list given
  // there is kept as it is.
  if (t.ExternalScanners && t.ExternalScanners->ResultSymbols.empty()) {
    const std::string path = Join(parent, "04_external_symbol_catalog.csv");
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(path, language, 3, 1, true));
    std::vector<std::pair<int64_t, std::string>> entries;
    for (const auto& r : rows) {
      if (r.size() < 3 || !RowLanguage(Col(r, 1), language, true)) continue;
      entries.emplace_back(tableInt(Col(r, 3)), Col(r, 2));
    }
    // The sort is stable and later entries overwrite earlier ones, so for a repeated index the
    // last row in the file decides the name.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    auto& result = t.ExternalScanners->ResultSymbols;
    for (auto& [index, name] : entries) {
      if (index < 0) continue;
      if (index > kMaxExternalTokenIndex) {
        return Errorf("%s: external token index %d above the limit of %d", path, index, kMaxExternalTokenIndex);
      }
      std::string_view n = name;
      constexpr std::string_view kPrefix = "ts_external_token_";
      constexpr std::string_view kPrefix2 = "ts_external_token__";
      if (n.substr(0, kPrefix.size()) == kPrefix) n.remove_prefix(kPrefix.size());
      if (n.substr(0, kPrefix2.size()) == kPrefix2) n.remove_prefix(kPrefix2.size());
      // Gaps become empty names, so that a name's position is its token index: entries 0 and 2
      // give three names, the middle one empty.
      if (result.size() <= static_cast<std::size_t>(index)) result.resize(static_cast<std::size_t>(index) + 1);
      result[static_cast<std::size_t>(index)] = std::string(n);
    }
  }
  if (t.ExternalScanners) {
    auto states = loadExternalScannerStates(Join(Join(Join(parent, "raw_parser_c"), language), "parser.c"));
    // This source is optional too: a failed read, a missing table or a table without states leaves
    // ExternalValid as it was, and the load goes on.
    if (states.ok() && states->has_value() && !(*states)->empty()) t.ExternalValid = std::move(**states);
  }
  // 17. Runtime metadata.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "language_runtime_metadata.csv"), language, 5, 1, true));
    for (const auto& r : rows) {
      if (r.size() < 5 || !RowLanguage(Col(r, 1), language, true)) continue;
      t.HasKeywordLexer = tableBool(Col(r, 3));
      t.KeywordCaptureSymbol = tableInt(Col(r, 5));
      break;
    }
  }
  // 18. Reserved-word sets per parse state.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "lex_reserved_word_sets.csv"), language, 3, 1, true));
    std::unordered_map<int64_t, int64_t> sets;
    for (const auto& r : rows) {
      if (r.size() < 3 || !RowLanguage(Col(r, 1), language, true)) continue;
      sets[tableInt(Col(r, 2))] = tableInt(Col(r, 3));
    }
    // An entry here overrides the set read from lex_modes.csv, and modes without one keep theirs.
    // This must follow step 2 and precede the indexing, which fills ModeByState from these rows.
    for (LexModeEntry& m : t.Modes) {
      auto it = sets.find(m.ParseState);
      if (it != sets.end()) m.ReservedWordSetID = it->second;
    }
  }
  // 19. Reserved words.
  {
    QM_TRY_ASSIGN(auto rows, ReadOptionalRows(Join(dir, "reserved_words.csv"), language, 3, 1, true));
    for (const auto& r : rows) {
      if (r.size() < 3 || !RowLanguage(Col(r, 1), language, true)) continue;
      t.ReservedWords[tableInt(Col(r, 2))].insert(tableInt(Col(r, 3)));
    }
  }
  IndexRealTables(t, language);
  return t;
}

}  // namespace qm::matrixir
