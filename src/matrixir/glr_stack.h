// GLR parse stacks: the parse tree (`ParseNode`), the counters of a parse
// (`ParseStats`), one stack version with its entries, and the operations on
// versions: clone, shift, reduce, error recovery, comparison, merging and the
// condensing of the version list after each round. The driver that runs them
// is glr_driver.h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "matrixir/parse_dispatch.h"
#include "matrixir/real_tables.h"
#include "matrixir/table_lexer.h"
#include "support/error.h"

namespace qm::matrixir {

struct ParseNode;
using ParseNodePtr = std::shared_ptr<ParseNode>;

// One node of a parse tree. Nodes are shared between stack versions; a tree
// is released without recursion however deep it is.
struct ParseNode {
  // Grammar symbol; -1 for an error node made by recovery.
  int64_t SymbolID = 0;
  // Production that built an inner node; 0 for tokens.
  int64_t ProductionID = 0;
  // Half-open byte span.
  int64_t Start = 0;
  int64_t End = 0;
  // For an inner node, the state under its children (the goto base).
  int64_t ParserState = 0;
  int64_t DynamicPrecedence = 0;
  // A token shifted as an extra (a comment).
  bool Extra = false;
  // A zero-width token inserted by recovery.
  bool Missing = false;
  // Children in source order, extras between real children included.
  std::vector<ParseNodePtr> Children;
  // Field id -> symbol ids of the children carrying it.
  std::map<int64_t, std::vector<int64_t>> Fields;
  // Field id -> indexes into Children of those children.
  std::map<int64_t, std::vector<int64_t>> FieldChildren;

  ParseNode() = default;
  ParseNode(const ParseNode&) = delete;
  ParseNode& operator=(const ParseNode&) = delete;
  ~ParseNode();
};

struct ParseStats {
  int64_t Shift = 0;
  int64_t Reduce = 0;
  int64_t Goto = 0;
  int64_t Accept = 0;
  int64_t Forks = 0;
  int64_t LastParserState = 0;
  int64_t LastLexState = 0;
  int64_t LastSymbolID = 0;
  int64_t LastActionListID = 0;
  // The production of the last reduction tried.
  int64_t LastProductionID = 0;
};

struct glrEntry {
  int64_t State = 0;
  ParseNodePtr Node;  // null for the bottom entry
  bool Extra = false;
  int64_t Prev = -1;
  std::vector<int64_t> Preds;
};

enum glrStatus : int { glrActive = 0, glrPaused = 1, glrHalted = 2 };

inline constexpr int64_t genericErrorState = 0;
inline constexpr int64_t genericErrorCostPerSkipTree = 100;
inline constexpr int64_t genericErrorCostPerMissingTree = 110;
inline constexpr int64_t genericErrorCostPerSkipLine = 30;
inline constexpr int64_t genericErrorCostPerSkipChar = 1;
inline constexpr int64_t genericErrorCostSkipToken = 600;
inline constexpr int64_t genericPausedCost = 600;
inline constexpr std::size_t genericMaxVersionCount = 6;
inline constexpr int64_t genericMaxZeroProgressSteps = 512;
inline constexpr int64_t genericCompareThreshold = 1800;
// Reductions in a row that leave the stack no shorter (unit and empty
// reductions) before a version is paused: a cycle of them in the tables would
// otherwise build an ever deeper chain of nodes.
inline constexpr int64_t genericMaxReductionsWithoutShrink = 4096;

struct glrVersion {
  int64_t ID = 0;
  std::vector<glrEntry> Entries;
  int64_t Pos = 0;
  std::optional<LexToken> Look;
  glrStatus Status = glrActive;
  int64_t ErrorCost = 0;
  int64_t NodeCount = 0;
  int64_t NodeCountAtLastError = 0;
  int64_t DynamicPrecedence = 0;
  // External scanning is carried but never used: this build has no
  // external-scanner runtime, and tables that need one are refused.
  int64_t ExternalLexState = 0;
  std::string ExternalScannerState;
  int64_t LastActionState = 0;
  bool NullLookahead = false;
  bool EOFShifted = false;
  int64_t LastExternalPosition = 0;
  int64_t LastExternalSymbol = 0;
  int64_t LastMissingState = 0;
  int64_t LastMissingPosition = -1;
  int64_t LastMissingLookahead = 0;
  int64_t ZeroProgressSteps = 0;
  // Consecutive reductions that left the stack no shorter; a shift, a
  // shrinking reduction or a recovery resets it.
  int64_t ReductionsWithoutShrink = 0;

  // The top state (1 for an empty stack).
  int64_t state() const { return Entries.empty() ? 1 : Entries.back().State; }
  // Paused, or in the error state.
  bool inError() const { return Status == glrPaused || state() == genericErrorState; }
};

// A version's cost in the search: its errors, and a pause.
int64_t glrVersionCost(const glrVersion& v);
glrVersion cloneGLRVersion(const glrVersion& v, int64_t id);
void shiftGLRVersion(glrVersion& v, const ParseAction& action, const LexToken& token);
// Errors: "parse: reduce stack underflow state=%d production=%d child_count=%d"
// (the version unchanged), "parse: missing goto state=%d lhs=%d" (the stack
// stays cut back).
Error reduceGLRVersion(glrVersion& v, const ParseAction& action, const GenericParserEngine& parser,
                       const RealTables& tables, const std::string& language);
bool recoverGLR(glrVersion& v, const RealTables& tables);
// -2 keep a and drop b, -1 prefer a, 0 equal, 1 prefer b, 2 keep b and drop a.
int compareGLRVersions(const glrVersion& a, const glrVersion& b);
// True when right was merged into left (right must then be dropped).
bool mergeCompatibleGLRVersions(glrVersion& left, glrVersion& right);
std::vector<glrVersion> condenseGLRVersions(std::vector<glrVersion> list);
// Index of the preferred version of the list; none for an empty list.
std::optional<std::size_t> bestAccepted(const std::vector<glrVersion>& list);
// The topmost real node of the best version that paid for errors.
ParseNodePtr recoverableRoot(const std::vector<glrVersion>& list);

}  // namespace qm::matrixir
