/*
 * Turns source bytes into tokens by running state machines whose rows, character sets and
 * predicates come from RealTables. NextToken picks the lex state for the current parse state, runs
 * the main lexer from there, and may then run the keyword lexer over the text it found. Each run
 * walks the rows of one state at a time and remembers the latest accepting position, so the
 * longest match wins. The tables are only read, and the state of a run lives in local variables.
 */
#include "matrixir/table_lexer.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "matrixir/parse_dispatch.h"
#include "support/unicode.h"

namespace qm::matrixir {

namespace {

// Null covers both an unknown function and a state without rows.
const LexStateRows* StateRows(const RealTables& tables, std::string_view function, int64_t state) {
  auto f = tables.LexIndex.find(std::string(function));
  if (f == tables.LexIndex.end()) return nullptr;
  auto s = f->second.find(state);
  return s == f->second.end() ? nullptr : &s->second;
}

// Both ends of a range belong to it; an unknown set contains nothing.
bool SetContains(const RealTables& tables, const std::string& set, int64_t r) {
  auto it = tables.CharacterSets.find(set);
  if (it == tables.CharacterSets.end()) return false;
  for (const LexCharacterRange& range : it->second) {
    if (range.Start <= r && r <= range.End) return true;
  }
  return false;
}

}  // namespace

// Text without digits and values outside the int64 range give 0, and whatever follows the digits
// is ignored: " -12x" gives -12.
int64_t atoi(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f')) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::size_t digits = i;
  // Accumulate negatively so that the lowest value fits.
  int64_t v = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    int d = text[i] - '0';
    // Tests for overflow before multiplying. With v at -922337203685477580 a next digit 8 still
    // fits and gives the lowest int64, while 9 returns 0.
    if (v < (std::numeric_limits<int64_t>::min() + d) / 10) return 0;
    v = v * 10 - d;
    ++i;
  }
  if (i == digits) return 0;
  if (negative) return v;
  // The lowest value has no positive counterpart, so negating it would overflow.
  if (v == std::numeric_limits<int64_t>::min()) return 0;
  return -v;
}

LexModeEntry lexModeForState(const RealTables& tables, int64_t parseState, bool* found) {
  if (found != nullptr) *found = false;
  // A filled index is final: a state missing from it is not looked up in the Modes list. Without
  // an index the first matching list entry wins. `found` is the way to tell a missing state from a
  // real entry.
  if (!tables.ModeByState.empty()) {
    auto it = tables.ModeByState.find(parseState);
    if (it == tables.ModeByState.end()) return {};
    if (found != nullptr) *found = true;
    return it->second;
  }
  for (const LexModeEntry& m : tables.Modes) {
    if (m.ParseState == parseState) {
      if (found != nullptr) *found = true;
      return m;
    }
  }
  return {};
}

bool isReservedWord(const RealTables& tables, int64_t parseState, int64_t symbol) {
  LexModeEntry mode = lexModeForState(tables, parseState);
  // Set 0 means that the state reserves no words.
  if (mode.ReservedWordSetID == 0) return false;
  auto it = tables.ReservedWords.find(mode.ReservedWordSetID);
  return it != tables.ReservedWords.end() && it->second.count(symbol) > 0;
}

std::pair<const LexDispatchEntry*, const LexDispatchEntry*> lexRows(const RealTables& tables,
                                                                     std::string_view function, int64_t state) {
  const LexStateRows* rows = StateRows(tables, function, state);
  if (rows == nullptr || rows->Begin >= rows->End) return {nullptr, nullptr};
  // The pair is a half-open range into tables.Lex, so the pointers last only as long as that
  // vector is neither changed nor destroyed.
  const LexDispatchEntry* base = tables.Lex.data();
  return {base + rows->Begin, base + rows->End};
}

// Runs a small stack program, and the top value at the end decides. PUSH_LOOKAHEAD, PUSH_INT 65,
// CMP_GE asks whether r >= 65. Popping an empty stack gives 0, opcodes not listed here have no
// effect, and a missing or empty program is false.
bool EvalLexPredicate(const RealTables& tables, const std::string& id, int64_t r, bool eof) {
  auto it = tables.Predicates.find(id);
  if (it == tables.Predicates.end() || it->second.empty()) return false;
  std::vector<int64_t> stack;
  auto pop = [&stack]() -> int64_t {
    if (stack.empty()) return 0;
    int64_t v = stack.back();
    stack.pop_back();
    return v;
  };
  for (const LexPredicateInstruction& in : it->second) {
    const std::string& op = in.Opcode;
    if (op == "PUSH_LOOKAHEAD") {
      stack.push_back(r);
    } else if (op == "PUSH_EOF") {
      stack.push_back(eof ? 1 : 0);
    } else if (op == "PUSH_INT") {
      stack.push_back(atoi(in.Arg1));
    } else if (op == "RANGE") {
      stack.push_back(atoi(in.Arg1) <= r && r <= atoi(in.Arg2) ? 1 : 0);
    } else if (op == "SET_CONTAINS" || op == "SET") {
      stack.push_back(SetContains(tables, in.Arg1, r) ? 1 : 0);
    } else if (op == "NOT") {
      stack.push_back(pop() == 0 ? 1 : 0);
    } else if (op == "CMP_EQ" || op == "CMP_NE" || op == "CMP_LT" || op == "CMP_LE" || op == "CMP_GT" ||
               op == "CMP_GE" || op == "AND" || op == "OR") {
      // The right operand was pushed last, so it comes off first; swapping the two pops would turn
      // the ordering comparisons round.
      int64_t b = pop();
      int64_t a = pop();
      bool v = false;
      if (op == "CMP_EQ") v = a == b;
      else if (op == "CMP_NE") v = a != b;
      else if (op == "CMP_LT") v = a < b;
      else if (op == "CMP_LE") v = a <= b;
      else if (op == "CMP_GT") v = a > b;
      else if (op == "CMP_GE") v = a >= b;
      else if (op == "AND") v = a != 0 && b != 0;
      else v = a != 0 || b != 0;
      stack.push_back(v ? 1 : 0);
    }
  }
  return !stack.empty() && stack.back() != 0;
}

LexRun runLexerFunction(const RealTables& tables, std::string_view function, int64_t initialState, int64_t start,
                        std::string_view source) {
  const int64_t n = static_cast<int64_t>(source.size());
  // Caps the number of transitions in proportion to the remaining input: 10 bytes left allow 8 *
  // 10 + 264 = 344.
  int64_t budget = 8 * std::max<int64_t>(0, n - start) + 264;
  int64_t p = start;
  int64_t token_start = start;
  int64_t last_end = start;
  bool accepted = false;
  int64_t last_symbol = 0;
  std::unordered_set<int64_t> visited_at_end;
  int64_t s = initialState;
  auto function_states = tables.LexIndex.find(std::string(function));
  const std::unordered_map<int64_t, LexStateRows>* states =
      function_states == tables.LexIndex.end() ? nullptr : &function_states->second;

  while (budget > 0) {
    const LexStateRows* rows = nullptr;
    if (states != nullptr) {
      auto it = states->find(s);
      if (it != states->end()) rows = &it->second;
    }
    const bool at_end = p >= n;
    if (rows != nullptr && rows->Accepts) {
      int64_t a = rows->AcceptSymbol;
      // Before the end of the source, an accept needs a nonzero symbol and at least one consumed
      // byte, so no empty token is produced there. At the end, symbol 0 and an empty token are
      // allowed. A later accept replaces an earlier one.
      if (at_end || (a != 0 && token_start < p)) {
        last_end = p;
        last_symbol = a;
        accepted = true;
      }
    }
    // At the end r stays 0, so a predicate has to use PUSH_EOF to tell the end from a NUL
    // character.
    int64_t r = 0;
    int size = 0;
    if (!at_end) {
      unicode::Decoded d = unicode::DecodeRune(source, static_cast<std::size_t>(p));
      r = static_cast<int64_t>(d.rune);
      // A size of at least 1 makes each step before the end move forward, even if decoding reports
      // 0.
      size = std::max(1, d.size);
    }
    const LexDispatchEntry* match = nullptr;
    if (rows != nullptr) {
      // Row order matters, since the first match wins. A row with neither a predicate nor a code
      // point matches unconditionally, so the rows after it are never tried. Code point rows can't
      // match at the end.
      for (std::size_t i = rows->Begin; i < rows->End; ++i) {
        const LexDispatchEntry& row = tables.Lex[i];
        if (!row.PredicateID.empty()) {
          if (EvalLexPredicate(tables, row.PredicateID, r, at_end)) {
            match = &row;
            break;
          }
        } else if (row.MapCodepoint != 0) {
          if (!at_end && row.MapCodepoint == r) {
            match = &row;
            break;
          }
        } else {
          match = &row;
          break;
        }
      }
    }
    if (match == nullptr) break;
    s = match->NextState;
    if (!at_end) {
      p += size;
      // A skipped character moves the token's start behind it and drops any accept so far. With
      // two skipped blanks before x, the token starts at offset 2.
      if (match->Skip) {
        token_start = last_end = p;
        accepted = false;
        last_symbol = 0;
      }
    } else if (!visited_at_end.insert(s).second) {
      break;
    }
    --budget;
  }
  if (accepted) return LexRun{last_symbol, token_start, last_end, true};
  return LexRun{0, token_start, start, false};
}

LexToken GenericLexerEngine::NextToken(const RealTables& tables, int64_t parseState, int64_t pos,
                                       std::string_view source) const {
  const int64_t n = static_cast<int64_t>(source.size());
  LexModeEntry mode = lexModeForState(tables, parseState);
  // With either of these lex states no lexer is run, and the result is an empty token of symbol 0
  // at pos.
  if (mode.LexState == 65535 || mode.LexState == -1) return LexToken{0, pos, pos, ""};
  LexRun run = runLexerFunction(tables, kMainLexer, mode.LexState, pos, source);
  if (run.Ok) {
    int64_t symbol = run.Symbol;
    // A run from past the end of the source accepts an empty token there.
    std::string text;
    if (run.TokenStart < n) {
      text = std::string(source.substr(static_cast<std::size_t>(run.TokenStart),
                                       static_cast<std::size_t>(run.End - run.TokenStart)));
    }
    if (tables.HasKeywordLexer && tables.KeywordCaptureSymbol != 0 && tables.KeywordCaptureSymbol == symbol) {
      LexRun kw = runLexerFunction(tables, kKeywordLexer, 0, 0, text);
      // The keyword must cover the whole text: if the keyword lexer stops after "if" in "iffy",
      // its end is 2 and not 4, and the captured symbol stays.
      if (kw.Ok && kw.End == static_cast<int64_t>(text.size()) && kw.Symbol != 0) {
        // A keyword that the parse state neither has an action for nor reserves also keeps the
        // captured symbol, so the word can still serve as a plain name there.
        if (hasParseAction(tables, parseState, kw.Symbol) || isReservedWord(tables, parseState, kw.Symbol)) {
          symbol = kw.Symbol;
        }
      }
    }
    return LexToken{symbol, run.TokenStart, run.End, std::move(text)};
  }
  // When nothing was accepted, the error token covers one character at pos, not at the run's token
  // start. It is never empty, so a caller that continues from its end moves forward.
  if (pos >= 0 && pos < n) {
    unicode::Decoded d = unicode::DecodeRune(source, static_cast<std::size_t>(pos));
    int64_t end = pos + std::max(1, d.size);
    return LexToken{tables.ErrorSymbol != 0 ? tables.ErrorSymbol : -1, pos, end,
                    std::string(source.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(end - pos)))};
  }
  return LexToken{0, pos, pos, ""};
}

}  // namespace qm::matrixir
