// The table-driven lexer: cuts source text into tokens one at a time for the
// GLR parser. The parse state of the asking stack version selects the lex
// mode, so the same text can lex differently in different contexts. Lexer
// functions are state machines over the `Lex` rows of the tables: "ts_lex"
// (the main lexer) and "ts_lex_keywords" (the keyword lexer). Positions are
// byte offsets; text is decoded as UTF-8, an invalid byte reading as U+FFFD.
// No call fails and nothing is kept between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "matrixir/real_tables.h"

namespace qm::matrixir {

inline constexpr std::string_view kMainLexer = "ts_lex";
inline constexpr std::string_view kKeywordLexer = "ts_lex_keywords";

struct LexToken {
  // Grammar symbol: 0 the end of input, -1 an unknown character when the
  // tables name no error symbol.
  int64_t SymbolID = 0;
  int64_t Start = 0;
  int64_t End = 0;
  std::string Text;
  friend bool operator==(const LexToken&, const LexToken&) = default;
};

struct LexRun {
  int64_t Symbol = 0;
  int64_t TokenStart = 0;
  int64_t End = 0;
  bool Ok = false;
};

struct GenericLexerEngine {
  std::string Language;

  // The next token at `pos` for a stack version in `parseState`.
  LexToken NextToken(const RealTables& tables, int64_t parseState, int64_t pos, std::string_view source) const;
};

// Longest match from `initialState` at `start`; skip rows drop what was read.
// At most 8 x (bytes left) + 264 steps, and a state reached twice at the end
// of input stops the run.
LexRun runLexerFunction(const RealTables& tables, std::string_view function, int64_t initialState, int64_t start,
                        std::string_view source);

// The rows of one lexer function and lex state in table order, as [begin, end).
std::pair<const LexDispatchEntry*, const LexDispatchEntry*> lexRows(const RealTables& tables,
                                                                     std::string_view function, int64_t state);

// Runs predicate `id` on the lookahead code point (0 at the end) and the
// end-of-input flag; an unknown predicate is false.
bool EvalLexPredicate(const RealTables& tables, const std::string& id, int64_t r, bool eof);

// The lex mode of a parse state; the zero mode when there is none.
LexModeEntry lexModeForState(const RealTables& tables, int64_t parseState, bool* found = nullptr);

// Whether the mode of `parseState` names a reserved-word set holding `symbol`.
bool isReservedWord(const RealTables& tables, int64_t parseState, int64_t symbol);

// Decimal integer after optional leading blanks, optional sign; trailing text
// ignored; no digits or a value beyond 64 bits gives 0.
int64_t atoi(std::string_view text);

}  // namespace qm::matrixir
