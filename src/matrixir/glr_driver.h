// The table-driven parse: `GenericLexerLREngine::ParseRealNodes` loads a
// language's tables from an execution-ready bundle (cached per directory and
// language for the process), refuses tables that need an external scanner,
// and runs the GLR parser in rounds: every live stack version lexes its
// lookahead, reduces, forks and shifts one token per round, and the version
// list is condensed after each round.
//
// A parse succeeds only by finishing with an accepted version that paid no
// error cost. A parse that had to recover fails (the recovered tree comes
// back for inspection), and so does a parse that runs into its round limit:
// inputs that need more than about 10,000 tokens never parse through tables.
//
// Limits, n the source length in bytes: at most min(8n + 512, 10000) rounds;
// a version whose stack holds more than 64n + 4096 entries is paused; a
// version takes at most 256 steps per round; a version that takes more than
// 512 steps without consuming input is paused; a version that makes more
// than 4096 reductions in a row without shortening its stack (a cycle of unit
// or empty reductions in the tables) is paused; at most 6 versions live after
// each condensing.
#pragma once

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/canonicalize.h"
#include "matrixir/glr_stack.h"
#include "matrixir/real_tables.h"
#include "support/error.h"
#include "support/result.h"

namespace qm::matrixir {

inline constexpr int64_t kGLRMaxRounds = 10000;
inline constexpr int64_t kGLRStepsPerRound = 256;

struct MachineTraceStep {
  int64_t ParserState = 0;
  int64_t LexState = 0;
  int64_t Lookahead = 0;
  int64_t Symbol = 0;
  int64_t ActionList = 0;
  std::string Action;
  int64_t ActionIndex = 0;
  int64_t StackVersion = 0;
  int64_t ProductionID = 0;
  int64_t DynamicPrecedence = 0;
  std::vector<int64_t> Stack;
};

// What a table-driven parse gives: the root (may be null), the counters,
// whether the parse succeeded, and its error.
struct RealParseResult {
  ParseNodePtr Root;
  ParseStats Stats;
  bool Ok = false;
  Error Err;
};

class GenericLexerLREngine {
 public:
  GenericLexerLREngine() = default;
  explicit GenericLexerLREngine(std::string language) : Language(std::move(language)) {}

  // GLR-parses `source` with the tables of `tableDir` for the engine's language.
  // Errors: the table loader's; "external scanner required for %s: %w";
  // "parse: recovered from syntax errors (error cost %d)" (Root holds the
  // recovered tree); "parse: round limit %d reached at byte %d"; "parse: all
  // GLR versions exhausted state=%d lex_state=%d symbol=%d action_list=%d
  // production=%d".
  RealParseResult ParseRealNodes(std::string_view source, const std::string& tableDir);

  // Runs the canonicaliser for the engine's language; its program (semantic
  // events included) or its error unchanged.
  Result<CanonicalProgram> Parse(std::string_view source) const;

  std::string Language;
  std::vector<MachineTraceStep> MachineTrace;
  bool TraceEnabled = false;
};

// ParseRealNodes with a stop token checked at the start of every round, before
// every version and before every step; a stop gives "parse: cancelled".
RealParseResult parseRealNodesGLRContext(GenericLexerLREngine& engine, std::stop_token stop, std::string_view source,
                                         const std::string& tableDir);

// The tables of (directory, language), loaded once per process under one
// mutex held across the load; a failed load is not remembered.
Result<std::shared_ptr<const RealTables>> loadCachedRealTables(const std::string& tableDir,
                                                               const std::string& language);

}  // namespace qm::matrixir
