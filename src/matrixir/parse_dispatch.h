// Parse dispatch: the dispatch row of a parse state and lookahead symbol, the
// actions of an action list, all rows of a state, and whether a symbol has a
// usable action in a state. Lookups only read the language's tables; the
// returned lists are the stored ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "matrixir/real_tables.h"

namespace qm::matrixir {

class GenericParserEngine {
 public:
  GenericParserEngine() = default;
  GenericParserEngine(std::string language, const RealTables* tables)
      : Language(std::move(language)), Tables(tables) {}

  // The row of (state, symbol), else the row of (primary state, symbol) when
  // the state has a different primary state; null when neither exists.
  const ParseDispatchEntry* Dispatch(int64_t state, int64_t symbol) const;
  // The actions of list `id` in ordinal order; empty for an unknown or negative id.
  const std::vector<ParseAction>& ActionList(int64_t id) const;

  std::string Language;
  const RealTables* Tables = nullptr;
};

// The rows of `state` in file order; empty for an unknown state.
const std::vector<ParseDispatchEntry>& parseRowsForState(const RealTables& tables, int64_t state);

// Whether (state, symbol) has a goto row to a non-zero state, or an action row
// whose list holds an action other than "EMPTY". No primary-state fallback.
bool hasParseAction(const RealTables& tables, int64_t state, int64_t symbol);

}  // namespace qm::matrixir
