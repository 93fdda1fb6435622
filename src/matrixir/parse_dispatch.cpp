/*
 * Answers lookups in a language's parse tables, from a state and symbol to a row and from a row's
 * list id to its actions. Rows are found through the exact key first; Dispatch then tries the
 * primary state, while hasParseAction scans the state's own rows instead. An unknown key yields
 * null, false or an empty list, not an error.
 */
#include "matrixir/parse_dispatch.h"

namespace qm::matrixir {

namespace {
// Shared empties with static lifetime, so a failed lookup can still return a valid reference.
const std::vector<ParseAction> kNoActions;
const std::vector<ParseDispatchEntry> kNoRows;
}  // namespace

const ParseDispatchEntry* GenericParserEngine::Dispatch(int64_t state, int64_t symbol) const {
  if (Tables == nullptr) return nullptr;
  auto it = Tables->ParseIndex.find(parseDispatchKey{state, symbol});
  if (it != Tables->ParseIndex.end()) return &it->second;
  auto primary = Tables->PrimaryStates.find(state);
  // A state that is its own primary would only repeat the lookup that just failed.
  if (primary != Tables->PrimaryStates.end() && primary->second != state) {
    it = Tables->ParseIndex.find(parseDispatchKey{primary->second, symbol});
    if (it != Tables->ParseIndex.end()) return &it->second;
  }
  return nullptr;
}

const std::vector<ParseAction>& GenericParserEngine::ActionList(int64_t id) const {
  if (Tables == nullptr) return kNoActions;
  auto it = Tables->ActionsByList.find(id);
  return it == Tables->ActionsByList.end() ? kNoActions : it->second;
}

const std::vector<ParseDispatchEntry>& parseRowsForState(const RealTables& tables, int64_t state) {
  auto it = tables.StateRows.find(state);
  return it == tables.StateRows.end() ? kNoRows : it->second;
}

bool hasParseAction(const RealTables& tables, int64_t state, int64_t symbol) {
  const ParseDispatchEntry* row = nullptr;
  auto it = tables.ParseIndex.find(parseDispatchKey{state, symbol});
  if (it != tables.ParseIndex.end()) {
    row = &it->second;
  } else {
    for (const ParseDispatchEntry& r : parseRowsForState(tables, state)) {
      if (r.SymbolID == symbol) {
        row = &r;
        break;
      }
    }
  }
  if (row == nullptr) return false;
  // A goto row is decided by its target alone, and its action list is not read.
  if (row->DispatchKind == "STATE") return row->NextState != 0;
  if (row->ActionListID < 0) return false;
  auto list = tables.ActionsByList.find(row->ActionListID);
  if (list == tables.ActionsByList.end()) return false;
  for (const ParseAction& a : list->second) {
    if (a.Kind != "EMPTY") return true;
  }
  return false;
}

}  // namespace qm::matrixir
