/*
 * Grows GLR stack versions and decides which of them live on. Shifts and reductions push shared
 * tree nodes onto a version's entry list, and recovery patches a stuck version and charges it
 * through ErrorCost. That cost and the dynamic precedence feed one comparison, on which dominance,
 * ordering, the merge-free choice of a best version and the root of a failed parse all rest. Entry
 * 0 is the bottom of a stack and carries no node, so scans for real entries stop above it.
 */
#include "matrixir/glr_stack.h"

#include <algorithm>

#include "support/format.h"

namespace qm::matrixir {

ParseNode::~ParseNode() {
  if (Children.empty()) return;
  // Release the subtree with an explicit list: a node whose last owner is this
  // list hands its children over before it goes, so no destructor recurses.
  std::vector<ParseNodePtr> pending = std::move(Children);
  while (!pending.empty()) {
    ParseNodePtr n = std::move(pending.back());
    pending.pop_back();
    // A count of 1 means n is the sole owner, so its children can be taken. A node that another
    // stack version still holds must keep its Children.
    if (n && n.use_count() == 1) {
      for (ParseNodePtr& c : n->Children) pending.push_back(std::move(c));
      // With Children empty, the node's own destructor returns at its first line when n goes out
      // of scope.
      n->Children.clear();
    }
  }
}

namespace {

// Keeps preds free of duplicates, in order of arrival; -1, the Prev of an entry with nothing below
// it, is never recorded.
void AddPred(std::vector<int64_t>& preds, int64_t p) {
  if (p < 0) return;
  if (std::find(preds.begin(), preds.end(), p) == preds.end()) preds.push_back(p);
}


// Nodes built since recovery last skipped a token, plus one. The same cost gap therefore weighs
// more the further a version has got since its error.
int64_t Weight(const glrVersion& v) { return std::max<int64_t>(0, v.NodeCount - v.NodeCountAtLastError) + 1; }

// (difference x weight) > threshold without overflow.
bool Exceeds(int64_t difference, int64_t weight) {
  // Widening comes before the multiplication. A gap of 110 at weight 16 gives 1760 and stays under
  // the threshold of 1800; at weight 17 it gives 1870 and exceeds it.
  return static_cast<__int128>(difference) * static_cast<__int128>(weight) > genericCompareThreshold;
}

// The node of the topmost entry above the bottom that has a node and is not extra.
ParseNodePtr TopRealNode(const glrVersion& v) {
  // The test reads i before the decrement, so the body sees size - 1 down to 1, and an empty stack
  // is never indexed.
  for (std::size_t i = v.Entries.size(); i-- > 1;) {
    const glrEntry& e = v.Entries[i];
    if (e.Node && !e.Node->Extra) return e.Node;
  }
  return nullptr;
}

}  // namespace

// The pause surcharge is worked out here and not stored in ErrorCost, so it vanishes once recovery
// makes the version active again.
int64_t glrVersionCost(const glrVersion& v) { return v.ErrorCost + (v.Status == glrPaused ? genericPausedCost : 0); }

// The copy has its own entry list, counters and lookahead but shares the ParseNodes with the
// original.
glrVersion cloneGLRVersion(const glrVersion& v, int64_t id) {
  glrVersion c = v;
  c.ID = id;
  return c;
}

void shiftGLRVersion(glrVersion& v, const ParseAction& action, const LexToken& token) {
  const bool extra = action.Kind == "SHIFT_EXTRA";
  // An extra leaves the parser state as it was, so the grammar goes on as if the token were not
  // there.
  const int64_t state = extra ? v.state() : action.TargetState;
  auto node = std::make_shared<ParseNode>();
  node->SymbolID = token.SymbolID;
  node->Start = token.Start;
  node->End = token.End;
  node->Extra = extra;
  glrEntry e;
  e.State = state;
  e.Node = std::move(node);
  e.Extra = extra;
  e.Prev = static_cast<int64_t>(v.Entries.size()) - 1;
  v.Entries.push_back(std::move(e));
  v.Pos = token.End;
  // The lookahead is used up; the next one has to be lexed in the state just pushed.
  v.Look.reset();
  v.EOFShifted = token.SymbolID == 0;
  // Only a token with width counts as progress. The 513th zero-width step in a row pauses the
  // version, and missing tokens inserted by recoverGLR add to the same count.
  if (token.Start < token.End) {
    v.ZeroProgressSteps = 0;
  } else if (++v.ZeroProgressSteps > genericMaxZeroProgressSteps) {
    v.Status = glrPaused;
  }
  // Forgets the last inserted token; position -1 matches no real Pos, so recovery may insert again
  // from here.
  v.LastMissingState = 0;
  v.LastMissingPosition = -1;
  v.LastMissingLookahead = 0;
  v.ReductionsWithoutShrink = 0;
  ++v.NodeCount;
}

Error reduceGLRVersion(glrVersion& v, const ParseAction& action, const GenericParserEngine& parser,
                       const RealTables& tables, const std::string& language) {
  (void)language;
  const int64_t c = action.ChildCount;
  const std::size_t depth_before = v.Entries.size();
  // 1. Find the lowest entry of the run that holds c real entries.
  std::size_t low = v.Entries.size();
  int64_t counted = 0;
  // An empty production takes nothing: low stays at the end of the stack, and extras on top remain
  // below the new node.
  if (c > 0) {
    // Counts real entries from the top, passing over extras. With ChildCount 2 and the stack
    // bottom, A, extra, B, extra, it stops at A with low = 1, so four entries are taken and the
    // children become A, extra, B.
    for (std::size_t i = v.Entries.size(); i-- > 1;) {
      if (!v.Entries[i].Extra) {
        ++counted;
        if (counted == c) {
          low = i;
          break;
        }
      }
    }
    // Checked before anything is moved, which is what leaves the version unchanged on underflow.
    if (counted < c) {
      return Errorf("parse: reduce stack underflow state=%d production=%d child_count=%d", v.state(),
                    action.ProductionID, c);
    }
  }
  // 2. Remove the run; trailing extras are set aside, the rest become children.
  std::vector<glrEntry> taken(std::make_move_iterator(v.Entries.begin() + static_cast<std::ptrdiff_t>(low)),
                              std::make_move_iterator(v.Entries.end()));
  // Drops the moved-from shells, so that v.state() below reads the state uncovered by the removal.
  v.Entries.resize(low);
  std::size_t real_end = taken.size();
  while (real_end > 0 && taken[real_end - 1].Extra) --real_end;
  std::vector<ParseNodePtr> children;
  for (std::size_t i = 0; i < real_end; ++i) {
    if (taken[i].Node) children.push_back(taken[i].Node);
  }
  // 3. Aliases rename children.
  auto aliases = tables.Aliases.find(action.ProductionID);
  if (aliases != tables.Aliases.end()) {
    for (const AliasSequenceEntry& a : aliases->second) {
      if (a.ChildIndex >= 0 && a.ChildIndex < static_cast<int64_t>(children.size()) && a.AliasSymbolID != 0) {
        children[static_cast<std::size_t>(a.ChildIndex)]->SymbolID = a.AliasSymbolID;
      }
    }
  }
  // 4. Goto.
  const int64_t base = v.state();
  // A goto is the row for the left-hand symbol in the uncovered state; a row of any other kind
  // than STATE does not count as one.
  const ParseDispatchEntry* go = parser.Dispatch(base, action.LhsSymbolID);
  if (go == nullptr || go->DispatchKind != "STATE") {
    return Errorf("parse: missing goto state=%d lhs=%d", base, action.LhsSymbolID);
  }
  // 5. The new node, 6. its fields.
  auto node = std::make_shared<ParseNode>();
  node->SymbolID = action.LhsSymbolID;
  node->ProductionID = action.ProductionID;
  node->DynamicPrecedence = action.DynamicPrecedence;
  node->ParserState = base;
  // An empty production gets a zero-width span at the current position. Otherwise the span ends
  // with the last child, so trailing extras lie outside it.
  if (children.empty()) {
    node->Start = node->End = v.Pos;
  } else {
    node->Start = children.front()->Start;
    node->End = children.back()->End;
  }
  auto fields = tables.FieldMapByProduction.find(action.ProductionID);
  if (fields != tables.FieldMapByProduction.end()) {
    for (const FieldMapEntry& f : fields->second) {
      if (f.ChildIndex < 0 || f.ChildIndex >= static_cast<int64_t>(children.size())) continue;
      // Reads the symbol after the alias step, so a renamed child is recorded under its alias.
      node->Fields[f.FieldID].push_back(children[static_cast<std::size_t>(f.ChildIndex)]->SymbolID);
      node->FieldChildren[f.FieldID].push_back(f.ChildIndex);
    }
  }
  // The move has to come last, because the span and the fields above still read children.
  node->Children = std::move(children);
  // 7. Push the node, then the trailing extras.
  const int64_t next = go->NextState;
  glrEntry e;
  e.State = next;
  e.Node = std::move(node);
  e.Prev = static_cast<int64_t>(v.Entries.size()) - 1;
  v.Entries.push_back(std::move(e));
  // Trailing extras return to the top carrying the goto state, so v.state() is the same with or
  // without them.
  for (std::size_t i = real_end; i < taken.size(); ++i) {
    glrEntry x;
    x.State = next;
    x.Node = std::move(taken[i].Node);
    x.Extra = taken[i].Extra;
    x.Prev = static_cast<int64_t>(v.Entries.size()) - 1;
    v.Entries.push_back(std::move(x));
  }
  // 8. Bookkeeping.
  v.ReductionsWithoutShrink = v.Entries.size() < depth_before ? 0 : v.ReductionsWithoutShrink + 1;
  v.DynamicPrecedence += action.DynamicPrecedence;
  ++v.NodeCount;
  return Error();
}

// Tries three repairs in a fixed order and takes the first that applies. Without a lookahead it
// returns false and changes nothing; with one it always ends in a repair, since skipping the token
// needs no table entry.
bool recoverGLR(glrVersion& v, const RealTables& tables) {
  if (!v.Look) return false;
  const int64_t s = v.Look->SymbolID;
  // 1. Pop back to an entry whose state can take the lookahead.
  if (v.Entries.size() >= 2) {
    // Starts one below the top and goes down to the bottom entry inclusive. The lookahead is kept,
    // so it can be acted on in the state uncovered.
    for (std::size_t i = v.Entries.size() - 1; i-- > 0;) {
      if (v.Entries[i].State == genericErrorState) continue;
      if (hasParseAction(tables, v.Entries[i].State, s)) {
        // Charges each entry dropped: with five entries and a match at i = 2, two go and the cost
        // rises by 200.
        v.ErrorCost += genericErrorCostPerSkipTree * static_cast<int64_t>(v.Entries.size() - 1 - i);
        v.Entries.resize(i + 1);
        v.Status = glrActive;
        v.ReductionsWithoutShrink = 0;
        return true;
      }
    }
  }
  // 2. Insert a missing token, unless the last insertion was made here.
  const int64_t top = v.state();
  // LastMissingState is the state after the insertion, so the test catches a version still
  // standing on its inserted token with the same lookahead. Inserting again there could go on
  // without consuming input; it falls through to skipping instead.
  if (!(top == v.LastMissingState && v.Pos == v.LastMissingPosition && s == v.LastMissingLookahead)) {
    for (const ParseDispatchEntry& row : parseRowsForState(tables, top)) {
      if (row.DispatchKind != "ACTION" || row.ActionListID < 0) continue;
      auto list = tables.ActionsByList.find(row.ActionListID);
      if (list == tables.ActionsByList.end()) continue;
      const ParseAction* shift = nullptr;
      for (const ParseAction& a : list->second) {
        if (a.Kind == "SHIFT" || a.Kind == "SHIFT_EXTRA") {
          shift = &a;
          break;
        }
      }
      if (shift == nullptr) continue;
      auto node = std::make_shared<ParseNode>();
      node->SymbolID = row.SymbolID;
      node->Start = node->End = v.Pos;
      node->Missing = true;
      glrEntry e;
      e.State = shift->Kind == "SHIFT_EXTRA" ? top : shift->TargetState;
      e.Node = std::move(node);
      e.Prev = static_cast<int64_t>(v.Entries.size()) - 1;
      v.Entries.push_back(std::move(e));
      v.ErrorCost += genericErrorCostPerMissingTree;
      ++v.NodeCount;
      // The insertion does not move Pos, so it counts towards the zero-progress limit that
      // shiftGLRVersion checks.
      ++v.ZeroProgressSteps;
      v.LastMissingState = v.state();
      v.LastMissingPosition = v.Pos;
      v.LastMissingLookahead = s;
      v.Status = glrActive;
      v.ReductionsWithoutShrink = 0;
      return true;
    }
  }
  // 3. Skip the token.
  const LexToken& t = *v.Look;
  // A three-byte token holding one newline and starting at Pos costs 600 + 30 + 3 = 633. Bytes are
  // counted from Pos, so a gap before the token is charged too.
  const int64_t lines = static_cast<int64_t>(std::count(t.Text.begin(), t.Text.end(), '\n'));
  v.ErrorCost += genericErrorCostSkipToken + genericErrorCostPerSkipLine * lines +
                 genericErrorCostPerSkipChar * std::max<int64_t>(0, t.End - v.Pos);
  auto node = std::make_shared<ParseNode>();
  node->SymbolID = -1;
  node->Start = v.Pos;
  node->End = t.End;
  glrEntry e;
  e.State = genericErrorState;
  e.Node = std::move(node);
  e.Prev = static_cast<int64_t>(v.Entries.size()) - 1;
  v.Entries.push_back(std::move(e));
  // Restarts Weight at 1, so the version is not judged by nodes built before this error.
  v.NodeCountAtLastError = v.NodeCount;
  v.Pos = t.End;
  // t refers into Look, so the reset must follow its last use.
  v.Look.reset();
  v.Status = glrActive;
  v.ReductionsWithoutShrink = 0;
  return true;
}

// Compares error standing first, then cost, then dynamic precedence. Only a result of 2 or -2 lets
// the caller drop the loser; 1 and -1 merely order the two.
int compareGLRVersions(const glrVersion& a, const glrVersion& b) {
  const int64_t ca = glrVersionCost(a);
  const int64_t cb = glrVersionCost(b);
  const bool ea = a.inError();
  const bool eb = b.inError();
  if (!ea && eb) return ca < cb ? -2 : -1;
  if (ea && !eb) return cb < ca ? 2 : 1;
  // The weight is that of the cheaper version. At costs 0 and 110 the dearer one is dropped once
  // the cheaper has built 17 nodes without a skip; before that both stay.
  if (ca < cb) return Exceeds(cb - ca, Weight(a)) ? -2 : -1;
  if (cb < ca) return Exceeds(ca - cb, Weight(b)) ? 2 : 1;
  if (a.DynamicPrecedence > b.DynamicPrecedence) return -1;
  if (b.DynamicPrecedence > a.DynamicPrecedence) return 1;
  return 0;
}

bool mergeCompatibleGLRVersions(glrVersion& left, glrVersion& right) {
  if (left.Status != glrActive || right.Status != glrActive) return false;
  if (left.Pos != right.Pos || left.ExternalLexState != right.ExternalLexState ||
      left.ExternalScannerState != right.ExternalScannerState || left.Entries.size() != right.Entries.size()) {
    return false;
  }
  // Equal states and extra flags at every depth are required; the nodes may differ, as two
  // readings of the same input do.
  for (std::size_t i = 0; i < left.Entries.size(); ++i) {
    if (left.Entries[i].State != right.Entries[i].State || left.Entries[i].Extra != right.Entries[i].Extra) {
      return false;
    }
  }
  for (std::size_t i = 0; i < left.Entries.size(); ++i) {
    glrEntry& l = left.Entries[i];
    const glrEntry& r = right.Entries[i];
    if (r.Prev != l.Prev) AddPred(l.Preds, r.Prev);
    for (int64_t p : r.Preds) AddPred(l.Preds, p);
  }
  // The cheaper reading survives, then the one with the higher dynamic precedence; a full tie
  // keeps left.
  if (right.ErrorCost < left.ErrorCost ||
      (right.ErrorCost == left.ErrorCost && right.DynamicPrecedence > left.DynamicPrecedence)) {
    left = right;
  }
  return true;
}

// Does not look at Status, so any filtering is up to the caller. Ties keep the earlier version.
std::optional<std::size_t> bestAccepted(const std::vector<glrVersion>& list) {
  if (list.empty()) return std::nullopt;
  std::size_t best = 0;
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (compareGLRVersions(list[best], list[i]) > 0) best = i;
  }
  return best;
}

std::vector<glrVersion> condenseGLRVersions(std::vector<glrVersion> list) {
  // 1. Halted versions that paid nothing are done.
  std::erase_if(list, [](const glrVersion& v) { return v.Status == glrHalted && v.ErrorCost <= 0; });
  // 2. Active versions push out the others; else keep the best of several.
  bool any_active = std::any_of(list.begin(), list.end(), [](const glrVersion& v) { return v.Status == glrActive; });
  if (any_active) {
    std::erase_if(list, [](const glrVersion& v) { return v.Status != glrActive; });
  } else if (list.size() >= 2) {
    std::size_t best = *bestAccepted(list);
    // Moved out first, because clear() would destroy it with the rest.
    glrVersion keep = std::move(list[best]);
    list.clear();
    list.push_back(std::move(keep));
  }
  // 3. Dominance.
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      int c = compareGLRVersions(list[j], list[i]);
      if (c == -2) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        // The outer ++i then lands on the version that slid into this slot. i is at least 1 here,
        // since j < i.
        --i;
        break;
      }
      if (c == 2) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
        --i;
        // Both indexes follow the erased slot. At j = 0 the unsigned value wraps and the loop's
        // ++j brings it back to 0.
        --j;
      }
    }
  }
  // 4. Merging.
  for (std::size_t i = 0; i < list.size(); ++i) {
    for (std::size_t j = i + 1; j < list.size();) {
      if (mergeCompatibleGLRVersions(list[i], list[j])) {
        // j stays put, because the next version has moved into its slot.
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
      } else {
        ++j;
      }
    }
  }
  // 5. Stable insertion sort by preference.
  for (std::size_t i = 1; i < list.size(); ++i) {
    // The strict test keeps equal versions in their order. The preferred ones end up in front,
    // which the cut below depends on.
    for (std::size_t j = i; j > 0 && compareGLRVersions(list[j], list[j - 1]) < 0; --j) {
      std::swap(list[j], list[j - 1]);
    }
  }
  // 6. At most genericMaxVersionCount versions.
  if (list.size() > genericMaxVersionCount) list.resize(genericMaxVersionCount);
  return list;
}

ParseNodePtr recoverableRoot(const std::vector<glrVersion>& list) {
  const glrVersion* best = nullptr;
  for (const glrVersion& v : list) {
    // Tests ErrorCost and not glrVersionCost, so a version that is merely paused is passed over.
    // The result is null when no version paid.
    if (v.ErrorCost == 0) continue;
    if (best == nullptr || compareGLRVersions(v, *best) < 0) best = &v;
  }
  if (best == nullptr) return nullptr;
  return TopRealNode(*best);
}

}  // namespace qm::matrixir
