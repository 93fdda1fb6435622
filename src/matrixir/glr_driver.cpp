/*
 * Runs a table-driven GLR parse: several stack versions advance over the same source, fork where
 * the tables allow more than one action, and are condensed after each round. Tables come from a
 * process-wide cache and are shared read-only between parses, while each parse keeps its own
 * versions, accepted clones and counters. In a round each active version takes a bounded number of
 * steps, then the driver tries recovery if none is active, and finally decides whether an accepted
 * version can be returned. A tree obtained through error recovery is still returned, but together
 * with an error and Ok set to false.
 */
#include "matrixir/glr_driver.h"

#include <algorithm>
#include <limits>
#include <map>
#include <mutex>

#include "matrixir/exec_ready_bundle.h"
#include "matrixir/parse_dispatch.h"
#include "matrixir/table_lexer.h"
#include "support/format.h"

namespace qm::matrixir {

namespace {

// `mu` guards `tables`, whose keys join the table directory and the language with a bar.
struct TableCache {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<const RealTables>> tables;
};

TableCache& Cache() {
  // Allocated once and never deleted, so the cache stays usable while other static objects are
  // being destroyed.
  static TableCache* cache = new TableCache();
  return *cache;
}


// The node of the topmost entry above the bottom that has a node and is not extra.
ParseNodePtr TopNode(const glrVersion& v) {
  // The test reads i before decrementing it, so with three entries the body sees 2 and then 1;
  // entry 0, the bottom, is never looked at.
  for (std::size_t i = v.Entries.size(); i-- > 1;) {
    const glrEntry& e = v.Entries[i];
    if (e.Node && !e.Extra && !e.Node->Extra) return e.Node;
  }
  return nullptr;
}

// One parse: the versions, the accepted clones and the counters.
class GLRParse {
 public:
  // `tables` and `language` are held by reference and the source as a view, so all three must
  // outlive the parse.
  GLRParse(const RealTables& tables, const std::string& language, std::string_view source, std::stop_token stop)
      : tables_(tables),
        language_(language),
        source_(source),
        stop_(std::move(stop)),
        parser_(language, &tables),
        lexer_{language} {
    const int64_t n = static_cast<int64_t>(source.size());
    // Both limits grow with the input: 100 bytes give 1312 rounds, unless kGLRMaxRounds is lower,
    // and 10496 stack entries. They make a parse that stops consuming input end with an error.
    max_rounds_ = std::min<int64_t>(8 * n + 512, kGLRMaxRounds);
    stack_limit_ = 64 * n + 4096;
  }

  RealParseResult Run() {
    glrVersion first;
    first.ID = 0;
    glrEntry bottom;
    // An initial state of 0 in the tables is read as unset and replaced by state 1.
    bottom.State = tables_.InitialState == 0 ? 1 : tables_.InitialState;
    bottom.Prev = 0;
    first.Entries.push_back(std::move(bottom));
    versions_.push_back(std::move(first));

    int64_t rounds = 0;
    while (rounds < max_rounds_ && !versions_.empty()) {
      ++rounds;
      if (stop_.stop_requested()) return Cancelled();
      // Step puts forks in `spawned_`, not in `versions_`, because growing `versions_` here could
      // invalidate the reference Step works on. Forks therefore get their first turn in the next
      // round.
      const std::size_t snapshot = versions_.size();
      progress_ = false;
      spawned_.clear();
      for (std::size_t i = 0; i < snapshot; ++i) {
        if (stop_.stop_requested()) return Cancelled();
        for (int64_t step = 0; step < kGLRStepsPerRound && versions_[i].Status == glrActive; ++step) {
          if (stop_.stop_requested()) return Cancelled();
          if (Step(versions_[i])) break;
        }
      }
      const bool spawned = !spawned_.empty();
      for (glrVersion& s : spawned_) versions_.push_back(std::move(s));
      spawned_.clear();
      versions_ = condenseGLRVersions(std::move(versions_));

      bool any_active = std::any_of(versions_.begin(), versions_.end(),
                                    [](const glrVersion& v) { return v.Status == glrActive; });
      // Recovery waits until no version is active, so a version that still parses normally is
      // preferred. Only the front version is tried; the other paused ones are halted.
      if (!versions_.empty() && !any_active) {
        glrVersion& v = versions_.front();
        if (v.Status == glrPaused) {
          v.Status = glrActive;
          if (recoverGLR(v, tables_)) {
            progress_ = true;
            NoteRecovered(v);
          } else {
            v.Status = glrHalted;
          }
        }
        for (std::size_t i = 1; i < versions_.size(); ++i) {
          if (versions_[i].Status == glrPaused) versions_[i].Status = glrHalted;
        }
        versions_ = condenseGLRVersions(std::move(versions_));
      }

      // An accepted version wins at once if it is cheaper than all remaining versions. On a tie,
      // say 0 against 0, the others may go on until a round makes no progress.
      if (!accepted_.empty()) {
        const glrVersion& a = accepted_[*bestAccepted(accepted_)];
        const int64_t cost = glrVersionCost(a);
        int64_t best = std::numeric_limits<int64_t>::max();
        for (const glrVersion& v : versions_) best = std::min(best, glrVersionCost(v));
        if (versions_.empty() || cost < best || (!progress_ && cost <= best)) return Finish(a);
      }
      if (progress_ || spawned || !accepted_.empty()) continue;
      if (std::all_of(versions_.begin(), versions_.end(), [](const glrVersion& v) { return v.Status == glrHalted; })) {
        return End(false);
      }
    }
    return End(!versions_.empty());
  }

 private:
  RealParseResult Cancelled() { return RealParseResult{nullptr, stats_, false, Error::New("parse: cancelled")}; }

  RealParseResult Finish(const glrVersion& a) {
    RealParseResult r{TopNode(a), stats_, true, Error()};
    // The tree is kept even at a nonzero cost, so callers must check Ok and not just whether a
    // root is present.
    if (a.ErrorCost > 0) {
      r.Ok = false;
      r.Err = Errorf("parse: recovered from syntax errors (error cost %d)", a.ErrorCost);
    }
    return r;
  }

  // The parse ended without a finishing version; `round_limit` when the rounds ran out.
  RealParseResult End(bool round_limit) {
    if (round_limit) {
      // Reports the furthest byte that any remaining version reached.
      int64_t at = 0;
      for (const glrVersion& v : versions_) at = std::max(at, v.Pos);
      return RealParseResult{nullptr, stats_, false,
                             Errorf("parse: round limit %d reached at byte %d", max_rounds_, at)};
    }
    if (!accepted_.empty()) return Finish(accepted_[*bestAccepted(accepted_)]);
    ParseNodePtr root = recoverableRoot(versions_);
    int64_t cost = 0;
    if (root) {
      const glrVersion* best = nullptr;
      for (const glrVersion& v : versions_) {
        if (v.ErrorCost != 0 && (best == nullptr || compareGLRVersions(v, *best) < 0)) best = &v;
      }
      cost = best->ErrorCost;
    } else if (last_recovered_) {
      // No remaining version offers a root, so the tree saved at the latest recovery is used with
      // the cost saved beside it.
      root = last_recovered_;
      cost = last_recovered_cost_;
    }
    if (root) {
      return RealParseResult{root, stats_, false,
                             Errorf("parse: recovered from syntax errors (error cost %d)", cost)};
    }
    return RealParseResult{
        nullptr, stats_, false,
        Errorf("parse: all GLR versions exhausted state=%d lex_state=%d symbol=%d action_list=%d production=%d",
               stats_.LastParserState, stats_.LastLexState, stats_.LastSymbolID, stats_.LastActionListID,
               stats_.LastProductionID)};
  }

  void NoteRecovered(const glrVersion& v) {
    // Tree and cost are replaced together; a version without a usable node leaves the earlier pair
    // in place.
    if (ParseNodePtr n = TopNode(v)) {
      last_recovered_ = std::move(n);
      last_recovered_cost_ = v.ErrorCost;
    }
  }

  static void DropNullLookahead(glrVersion& v) {
    // A lookahead read in a state whose lex state is -1 serves only the reduction made there.
    // Dropping it makes the next step read a token under the new state's lex mode.
    if (v.NullLookahead) {
      v.Look.reset();
      v.NullLookahead = false;
    }
  }

  // One step of version v; true when its turn ends.
  bool Step(glrVersion& v) {
    if (static_cast<int64_t>(v.Entries.size()) > stack_limit_) {
      v.Status = glrPaused;
      return true;
    }
    const int64_t s = v.state();
    const LexModeEntry mode = lexModeForState(tables_, s);
    stats_.LastParserState = s;
    stats_.LastLexState = mode.LexState;
    v.ExternalLexState = mode.ExternalLexState;
    // A lookahead the version already holds is reused, so a chain of reductions need not read the
    // same token again.
    if (!v.Look) {
      v.Look = lexer_.NextToken(tables_, s, v.Pos, source_);
      if (mode.LexState == -1) v.NullLookahead = true;
    }
    stats_.LastSymbolID = v.Look->SymbolID;

    const ParseDispatchEntry* row = parser_.Dispatch(s, v.Look->SymbolID);
    // A token with no entry in this state is retried as the identifier symbol if the state has an
    // action for that. The change is written into the lookahead, so later steps see the identifier
    // too.
    if (row == nullptr && tables_.IdentifierSymbol != 0 && tables_.IdentifierSymbol != v.Look->SymbolID &&
        hasParseAction(tables_, s, tables_.IdentifierSymbol)) {
      v.Look->SymbolID = tables_.IdentifierSymbol;
      row = parser_.Dispatch(s, tables_.IdentifierSymbol);
    }
    if (row == nullptr || row->DispatchKind == "STATE") {
      v.Status = glrPaused;
      return true;
    }
    const std::vector<ParseAction>& actions = parser_.ActionList(row->ActionListID);
    v.LastActionState = s;
    stats_.LastActionListID = row->ActionListID;
    if (actions.empty()) {
      v.Status = glrPaused;
      return true;
    }
    // A single reduction runs in place, with no clone. reduceGLRVersion returns true on failure.
    if (actions.size() == 1 && actions.front().Kind == "REDUCE") {
      stats_.LastProductionID = actions.front().ProductionID;
      if (reduceGLRVersion(v, actions.front(), parser_, tables_, language_)) {
        v.Status = glrPaused;
        return true;
      }
      DropNullLookahead(v);
      ++stats_.Reduce;
      ++stats_.Goto;
      progress_ = true;
      // Stops reduction chains that never shrink the stack; the paused version can then only
      // continue through recovery.
      if (v.ReductionsWithoutShrink > genericMaxReductionsWithoutShrink) {
        v.Status = glrPaused;
        return true;
      }
      return false;
    }

    const ParseAction* shift = nullptr;
    bool accept = false;
    bool recover = false;
    std::vector<glrVersion> reductions;
    for (const ParseAction& a : actions) {
      if (a.Kind == "SHIFT" || a.Kind == "SHIFT_EXTRA") {
        if (shift == nullptr) shift = &a;
      } else if (a.Kind == "ACCEPT" || a.Kind == "ACCEPT_INPUT") {
        accept = true;
      } else if (a.Kind == "REDUCE") {
        // Each reduction works on its own clone, so all start from the same stack and `v` remains
        // untouched for a shift. A failed reduction loses only its clone.
        glrVersion c = cloneGLRVersion(v, next_id_++);
        stats_.LastProductionID = a.ProductionID;
        if (reduceGLRVersion(c, a, parser_, tables_, language_)) continue;
        DropNullLookahead(c);
        reductions.push_back(std::move(c));
        ++stats_.Reduce;
        ++stats_.Goto;
      } else if (a.Kind == "RECOVER") {
        recover = true;
      }
    }
    // One reduction beside a shift counts as one fork, two reductions without a shift count as
    // two, and a lone reduction as none.
    if (!reductions.empty() && (shift != nullptr || reductions.size() > 1)) {
      stats_.Forks += static_cast<int64_t>(reductions.size());
    }
    if (shift != nullptr) {
      for (glrVersion& r : reductions) spawned_.push_back(std::move(r));
      // The shift keeps the version's place while the reductions become new versions. It ends the
      // turn, so one version cannot run ahead through many tokens in a round.
      shiftGLRVersion(v, *shift, *v.Look);
      ++stats_.Shift;
      progress_ = true;
      return true;
    }
    if (accept) {
      // The clone preserves the accepted stack, since the halted original may be removed when
      // versions are condensed.
      accepted_.push_back(cloneGLRVersion(v, next_id_++));
      v.Status = glrHalted;
      ++stats_.Accept;
      progress_ = true;
      return true;
    }
    if (recover) {
      if (recoverGLR(v, tables_)) {
        NoteRecovered(v);
        progress_ = true;
      } else {
        v.Status = glrHalted;
      }
      return true;
    }
    if (!reductions.empty()) {
      // With three reductions the first two are spawned and the third takes over this version's
      // slot and ID. The zero-progress count is carried over from `v` plus one, so replacing the
      // version does not reset the limit.
      for (std::size_t i = 0; i + 1 < reductions.size(); ++i) spawned_.push_back(std::move(reductions[i]));
      const int64_t id = v.ID;
      const int64_t zero = v.ZeroProgressSteps;
      v = std::move(reductions.back());
      v.ID = id;
      v.ZeroProgressSteps = zero + 1;
      if (v.ZeroProgressSteps > genericMaxZeroProgressSteps ||
          v.ReductionsWithoutShrink > genericMaxReductionsWithoutShrink) {
        v.Status = glrPaused;
        return true;
      }
      return false;
    }
    // Nothing was applicable, for example because every reduction failed.
    v.Status = glrPaused;
    return true;
  }

  const RealTables& tables_;
  const std::string& language_;
  std::string_view source_;
  std::stop_token stop_;
  GenericParserEngine parser_;
  GenericLexerEngine lexer_;
  int64_t max_rounds_ = 0;
  int64_t stack_limit_ = 0;
  std::vector<glrVersion> versions_;
  std::vector<glrVersion> accepted_;
  std::vector<glrVersion> spawned_;
  // Starts at 1 because the first version has ID 0.
  int64_t next_id_ = 1;
  ParseNodePtr last_recovered_;
  int64_t last_recovered_cost_ = 0;
  ParseStats stats_;
  // Reset each round; set by a shift, a successful sole reduction, an accept or a successful
  // recovery.
  bool progress_ = false;
};

}  // namespace

// The lock is held during loading, so concurrent callers load a given key only once, though
// callers for other keys wait too. A failed load returns before anything is stored, so the next
// call tries again.
Result<std::shared_ptr<const RealTables>> loadCachedRealTables(const std::string& tableDir,
                                                               const std::string& language) {
  TableCache& cache = Cache();
  std::lock_guard lock(cache.mu);
  const std::string key = tableDir + "|" + language;
  auto it = cache.tables.find(key);
  if (it != cache.tables.end()) return it->second;
  QM_TRY_ASSIGN(RealTables tables, LoadExecutionReadyTables(tableDir, language));
  auto shared = std::make_shared<const RealTables>(std::move(tables));
  cache.tables[key] = shared;
  return std::shared_ptr<const RealTables>(shared);
}

// The local shared pointer keeps the tables alive for the whole run, as GLRParse only refers to
// them. Languages whose tables need an external scanner are rejected before parsing starts.
RealParseResult parseRealNodesGLRContext(GenericLexerLREngine& engine, std::stop_token stop, std::string_view source,
                                         const std::string& tableDir) {
  engine.MachineTrace.clear();
  engine.TraceEnabled = false;
  auto tables = loadCachedRealTables(tableDir, engine.Language);
  if (!tables.ok()) return RealParseResult{nullptr, ParseStats{}, false, tables.error()};
  const RealTables& t = **tables;
  if (t.ExternalScanners) {
    return RealParseResult{
        nullptr, ParseStats{}, false,
        Errorf("external scanner required for %s: %w", engine.Language,
               Errorf("no external scanner runtime for %s in this build", engine.Language))};
  }
  GLRParse parse(t, engine.Language, source, std::move(stop));
  return parse.Run();
}

// A default stop token can never be triggered, so this call cannot be cancelled.
RealParseResult GenericLexerLREngine::ParseRealNodes(std::string_view source, const std::string& tableDir) {
  return parseRealNodesGLRContext(*this, std::stop_token(), source, tableDir);
}

// Goes through Canonicalize and neither loads tables here nor runs the GLR loop directly.
Result<CanonicalProgram> GenericLexerLREngine::Parse(std::string_view source) const {
  return Canonicalize(Language, source);
}

}  // namespace qm::matrixir
