// GLR stack versions and the table-driven parse driver over the hand-made
// bundle: valid, ambiguous, broken and hostile inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "matrixir/exec_ready_bundle.h"
#include "matrixir/glr_driver.h"
#include "matrixir/glr_stack.h"
#include "table_bundle_util.h"

namespace qm::matrixir {
namespace {

using testutil::CommittedBundle;
using testutil::ScratchDir;

// Checks GLR parsing at two levels: single operations on hand-built stack versions, and whole
// parses through the engine with tables from the committed bundle. The stack tests build a version
// from states and tokens, apply a reduce, shift, recovery, merge or condense step, and read back
// the states, nodes and costs. They share one read-only set of "sums" tables, loaded on first use,
// in which symbol 1 is a number, 2 a plus, 3 a comment, 4 an expression and 5 the root. The driver
// tests look at the returned result: its error text, tree and counters.
const RealTables& Sums() {
  // The static initialiser runs once, even with several callers, and the object is deliberately
  // never deleted, so it stays valid until the process exits.
  static const RealTables* t = [] {
    auto r = LoadExecutionReadyTables(CommittedBundle(), "sums");
    EXPECT_TRUE(r.ok()) << r.error().Text();
    // After a failed load the callers get empty tables instead of a null pointer. The failure is
    // recorded only in the test that happens to call first.
    return new RealTables(r.ok() ? std::move(r).value() : RealTables{});
  }();
  return *t;
}

// Builds a leaf over the bytes from start up to, but not including, end; the text itself is not
// stored.
ParseNodePtr Token(int64_t symbol, int64_t start, int64_t end, bool extra = false) {
  auto n = std::make_shared<ParseNode>();
  n->SymbolID = symbol;
  n->Start = start;
  n->End = end;
  n->Extra = extra;
  return n;
}

// A version from (state, node, extra) entries above a bottom entry in state 1.
glrVersion Version(const std::vector<std::tuple<int64_t, ParseNodePtr, bool>>& entries, int64_t pos = 0) {
  glrVersion v;
  v.Entries.push_back(glrEntry{1, nullptr, false, 0, {}});
  for (const auto& [state, node, extra] : entries) {
    // Prev is the index of the entry below: before the push the size is one more than that index,
    // so the first entry above the bottom gets 1 - 1 = 0.
    v.Entries.push_back(glrEntry{state, node, extra, static_cast<int64_t>(v.Entries.size()) - 1, {}});
  }
  // Pos is not derived from the nodes, so a caller that depends on it has to pass the end of the
  // last token.
  v.Pos = pos;
  return v;
}

// The arguments are all integers and easy to swap: Reduce(4, 3, 2) turns three children into
// symbol 4 by production 2.
ParseAction Reduce(int64_t lhs, int64_t children, int64_t production, int64_t precedence = 0) {
  ParseAction a;
  a.Kind = "REDUCE";
  a.LhsSymbolID = lhs;
  a.ChildCount = children;
  a.ProductionID = production;
  a.DynamicPrecedence = precedence;
  return a;
}

// The bottom entry is included, so the expected lists start with state 1.
std::vector<int64_t> States(const glrVersion& v) {
  std::vector<int64_t> out;
  for (const glrEntry& e : v.Entries) out.push_back(e.State);
  return out;
}

TEST(GLRStack, ReduceKeepsCommentsInPlace) {
  GenericParserEngine parser("sums", &Sums());
  // comment, expr, "+", comment, number, comment: the first comment stays
  // below, the middle one becomes a child, the last one stays above.
  glrVersion v = Version({{1, Token(3, 0, 3, true), true},
                          {2, Token(4, 4, 5), false},
                          {4, Token(2, 6, 7), false},
                          {4, Token(3, 8, 11, true), true},
                          {6, Token(1, 12, 13), false},
                          {6, Token(3, 14, 17, true), true}},
                         17);
  // An Error converts to true when it holds a failure, so ASSERT_FALSE demands success before the
  // stack is read.
  ASSERT_FALSE(reduceGLRVersion(v, Reduce(4, 3, 2, 2), parser, Sums(), "sums"));
  // The reduction takes off the number, the middle comment, the plus and the expression, which
  // uncovers state 1. The goto from 1 on symbol 4 gives 2, and the last comment goes back on top
  // in that same state.
  EXPECT_EQ(States(v), (std::vector<int64_t>{1, 1, 2, 2}));
  EXPECT_TRUE(v.Entries[1].Extra);
  EXPECT_TRUE(v.Entries[3].Extra);
  // The comment that was put back must point at the new node at index 2; its old predecessor
  // index, 5, no longer exists.
  EXPECT_EQ(v.Entries[3].Prev, 2);
  const ParseNode& n = *v.Entries[2].Node;
  EXPECT_EQ(n.SymbolID, 4);
  EXPECT_EQ(n.ProductionID, 2);
  // ParserState is the state uncovered below the children, not the goto state that was pushed.
  EXPECT_EQ(n.ParserState, 1);
  // The span runs from the expression to the number, so the comments at 0 to 3 and 14 to 17 lie
  // outside it.
  EXPECT_EQ(n.Start, 4);
  EXPECT_EQ(n.End, 13);
  // ChildCount counts only the entries that are not extras: three were asked for, and the comment
  // between them comes along as a fourth.
  ASSERT_EQ(n.Children.size(), 4u);
  EXPECT_TRUE(n.Children[2]->Extra);
  // Field rows name positions among all children: "right" (index 2) is the comment.
  EXPECT_EQ(n.FieldChildren, (std::map<int64_t, std::vector<int64_t>>{{1, {0}}, {2, {1}}, {3, {2}}}));
  // The same fields by symbol instead of position: children 0, 1 and 2 are symbols 4, 2 and 3.
  EXPECT_EQ(n.Fields, (std::map<int64_t, std::vector<int64_t>>{{1, {4}}, {2, {2}}, {3, {3}}}));
  EXPECT_EQ(v.DynamicPrecedence, 2);
  // Only the new node is counted; taking entries off does not lower the count, and the version
  // built by hand started at 0.
  EXPECT_EQ(v.NodeCount, 1);
}

// The stack in each row is the bottom entry, one number and one comment above it. Only one entry
// can therefore serve as a child, and asking for two is already an underflow.
TEST(GLRStack, ReduceEdgeCases) {
  GenericParserEngine parser("sums", &Sums());
  struct Case {
    std::string name;
    int64_t top_state;
    ParseAction action;
    std::string error;
    std::vector<int64_t> states_after;
  };
  const std::vector<Case> cases = {
      {"no children: an empty node above the extras", 1, Reduce(4, 0, 9), "", {1, 1, 1, 2}},
      {"underflow leaves the version unchanged", 3, Reduce(4, 2, 3),
       "parse: reduce stack underflow state=3 production=3 child_count=2", {1, 3, 3}},
      {"a huge child count is an underflow", 3, Reduce(4, std::numeric_limits<int64_t>::max(), 3),
       "parse: reduce stack underflow state=3 production=3 child_count=9223372036854775807", {1, 3, 3}},
      {"missing goto cuts the stack", 3, Reduce(77, 1, 3), "parse: missing goto state=1 lhs=77", {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glrVersion v = Version({{c.top_state, Token(1, 0, 1), false}, {c.top_state, Token(3, 2, 5, true), true}}, 5);
    Error err = reduceGLRVersion(v, c.action, parser, Sums(), "sums");
    EXPECT_EQ(err.Text(), c.error);
    // The two failures differ in what they leave behind. An underflow is found before anything is
    // removed, while a missing goto is noticed after the children and the comment are gone, so
    // that version cannot be used as it was before.
    EXPECT_EQ(States(v), c.states_after);
    if (c.action.ChildCount == 0) {
      const ParseNode& n = *v.Entries.back().Node;
      EXPECT_TRUE(n.Children.empty());
      // With no children to take a span from, the empty node sits at the version's Pos, here 5.
      EXPECT_EQ(n.Start, 5);
      EXPECT_EQ(n.End, 5);
      EXPECT_EQ(n.ParserState, 1);
    }
  }
}

// The counter rises when a reduction leaves the stack as high as before or higher, which is how
// endless empty or unit reductions show themselves. A reduction that shortens the stack, or a
// shift, sets it back to 0.
TEST(GLRStack, ReductionsThatLeaveTheStackNoShorterAreCounted) {
  GenericParserEngine parser("sums", &Sums());
  glrVersion v = Version({}, 1);
  v.ReductionsWithoutShrink = 7;
  ASSERT_FALSE(reduceGLRVersion(v, Reduce(4, 0, 9), parser, Sums(), "sums"));  // empty
  EXPECT_EQ(v.ReductionsWithoutShrink, 8);
  // This replaces the node made by the empty reduction above, so the height stays the same and the
  // count goes from 8 to 9.
  ASSERT_FALSE(reduceGLRVersion(v, Reduce(5, 1, 1), parser, Sums(), "sums"));  // unit
  EXPECT_EQ(v.ReductionsWithoutShrink, 9);
  glrVersion sum = Version({{2, Token(4, 0, 1), false}, {4, Token(2, 1, 2), false}, {6, Token(1, 2, 3), false}}, 3);
  sum.ReductionsWithoutShrink = 100;
  // Three entries become one, so 100 drops to 0.
  ASSERT_FALSE(reduceGLRVersion(sum, Reduce(4, 3, 2), parser, Sums(), "sums"));
  EXPECT_EQ(sum.ReductionsWithoutShrink, 0);
  ParseAction shift;
  shift.Kind = "SHIFT";
  shift.TargetState = 4;
  v.ReductionsWithoutShrink = 50;
  shiftGLRVersion(v, shift, LexToken{2, 1, 2, "+"});
  EXPECT_EQ(v.ReductionsWithoutShrink, 0);
}

TEST(GLRStack, Aliases) {
  // A copy, because the shared tables must stay unchanged for the other tests.
  RealTables t = Sums();
  // Aliases are listed by production, and a row names a child position and the symbol to show
  // there. An alias symbol of 0 and position 5 in a production with one child must both have no
  // effect.
  t.Aliases[3] = {{"sums", 3, 0, 0, "ignored"}, {"sums", 3, 5, 55, "outside"}};
  t.Aliases[2] = {{"sums", 2, 1, 66, "plus"}};
  GenericParserEngine parser("sums", &t);
  glrVersion a = Version({{3, Token(1, 0, 1), false}}, 1);
  ASSERT_FALSE(reduceGLRVersion(a, Reduce(4, 1, 3), parser, t, "sums"));
  EXPECT_EQ(a.Entries.back().Node->Children[0]->SymbolID, 1);
  glrVersion b = Version({{2, Token(4, 0, 1), false}, {4, Token(2, 1, 2), false}, {6, Token(1, 2, 3), false}}, 3);
  ASSERT_FALSE(reduceGLRVersion(b, Reduce(4, 3, 2), parser, t, "sums"));
  EXPECT_EQ(b.Entries.back().Node->Children[1]->SymbolID, 66);
  // The alias also reaches the field table, so a lookup by field sees 66 and not the original 2.
  EXPECT_EQ(b.Entries.back().Node->Fields.at(2), std::vector<int64_t>{66});
}

TEST(GLRStack, ShiftAndZeroProgress) {
  glrVersion v = Version({});
  ParseAction shift;
  shift.Kind = "SHIFT";
  shift.TargetState = 3;
  // A shift pushes the action's target state and moves Pos to the token's end.
  shiftGLRVersion(v, shift, LexToken{1, 0, 2, "12"});
  EXPECT_EQ(States(v), (std::vector<int64_t>{1, 3}));
  EXPECT_EQ(v.Pos, 2);
  EXPECT_EQ(v.NodeCount, 1);
  ParseAction extra;
  extra.Kind = "SHIFT_EXTRA";
  extra.TargetState = 9;
  shiftGLRVersion(v, extra, LexToken{3, 3, 5, "#x"});
  // An extra keeps the current state: TargetState 9 is ignored and 3 is repeated.
  EXPECT_EQ(States(v), (std::vector<int64_t>{1, 3, 3}));
  EXPECT_TRUE(v.Entries.back().Extra);
  EXPECT_TRUE(v.Entries.back().Node->Extra);
  // Pos is already 5, so these tokens of width zero make no progress. The version tolerates 512 of
  // them in a row and is paused by the next one, which stops a parse that would shift nothing
  // forever.
  for (int i = 0; i < 512; ++i) shiftGLRVersion(v, shift, LexToken{0, 5, 5, ""});
  EXPECT_EQ(v.Status, glrActive);
  EXPECT_TRUE(v.EOFShifted);
  shiftGLRVersion(v, shift, LexToken{0, 5, 5, ""});
  EXPECT_EQ(v.Status, glrPaused);
}

TEST(GLRStack, Recovery) {
  // No lookahead: nothing to recover with.
  glrVersion none = Version({{3, Token(1, 0, 1), false}}, 1);
  EXPECT_FALSE(recoverGLR(none, Sums()));

  // Pop back to the state that takes the lookahead.
  glrVersion pop = Version({{2, Token(4, 0, 1), false}, {4, Token(2, 1, 2), false}}, 2);
  pop.Look = LexToken{2, 2, 3, "+"};
  pop.Status = glrPaused;
  ASSERT_TRUE(recoverGLR(pop, Sums()));
  // State 4 does not take a plus but state 2 below it does, so one entry is removed at a cost of
  // 100 and the version becomes active again.
  EXPECT_EQ(States(pop), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(pop.ErrorCost, 100);
  EXPECT_EQ(pop.Status, glrActive);

  // Insert a missing token, then at the same place skip the token instead.
  glrVersion v = Version({{3, Token(1, 0, 1), false}}, 1);
  // Symbol -1 matches no grammar symbol, so popping cannot help. The token starts at 4 while Pos
  // is 1, which leaves three blanks in between.
  v.Look = LexToken{-1, 4, 8, "a\nb\n"};
  ASSERT_TRUE(recoverGLR(v, Sums()));
  EXPECT_EQ(v.ErrorCost, 110);
  ASSERT_EQ(v.Entries.size(), 3u);
  EXPECT_TRUE(v.Entries.back().Node->Missing);
  EXPECT_EQ(v.Entries.back().Node->SymbolID, 3);
  EXPECT_EQ(v.Entries.back().State, 3);  // inserted through SHIFT_EXTRA: the state stays
  // An inserted token consumes no input and therefore counts as a step without progress.
  EXPECT_EQ(v.ZeroProgressSteps, 1);
  // The lookahead is kept after the insertion, so the next call meets the same token again.
  ASSERT_TRUE(v.Look.has_value());
  ASSERT_TRUE(recoverGLR(v, Sums()));
  // 600 + 30 per line feed + the bytes from Pos to the token's end (3 blanks + 4).
  EXPECT_EQ(v.ErrorCost, 110 + 600 + 60 + 7);
  // State 0 is the error state that is pushed when input is skipped.
  EXPECT_EQ(v.Entries.back().State, 0);
  EXPECT_EQ(v.Entries.back().Node->SymbolID, -1);
  // The error node starts at the old Pos and not at the token's start, so the skipped blanks are
  // covered too.
  EXPECT_EQ(v.Entries.back().Node->Start, 1);
  EXPECT_EQ(v.Entries.back().Node->End, 8);
  EXPECT_EQ(v.Pos, 8);
  // The token has been consumed, so the lookahead must be cleared or it would be used twice.
  EXPECT_FALSE(v.Look.has_value());
}

// The stack is the same in every call, so comparisons depend only on the arguments and merging is
// possible unless Pos or the status differs.
glrVersion Costed(int64_t cost, glrStatus status = glrActive, int64_t precedence = 0, int64_t nodes = 0) {
  glrVersion v = Version({{2, Token(4, 0, 1), false}});
  v.ErrorCost = cost;
  v.Status = status;
  v.DynamicPrecedence = precedence;
  v.NodeCount = nodes;
  return v;
}

// A negative result prefers a and a positive one b; 2 is a clear win, 1 a slight one and 0 a tie.
// A cost gap weighs more as the cheaper side has more nodes: 100 is slight with 0 nodes and clear
// with 20. The last row has values whose product would not fit in 64 bits.
TEST(GLRStack, Compare) {
  struct Case {
    std::string name;
    glrVersion a, b;
    int want;
  };
  glrVersion error_state = Costed(0);
  // State 0 on top marks a version as being in error even though it is active and has no cost.
  error_state.Entries.back().State = 0;
  const std::vector<Case> cases = {
      {"paused costs 600 more", Costed(0), Costed(0, glrPaused), -2},
      {"in error but cheaper", Costed(700), Costed(0, glrPaused), -1},
      {"error state against a clean one", error_state, Costed(0), 1},
      {"error state, the clean one cheaper", error_state, Costed(-5), 2},
      {"cheaper by little", Costed(0), Costed(100), -1},
      {"cheaper with weight", Costed(0, glrActive, 0, 20), Costed(100), -2},
      {"b cheaper by little", Costed(100), Costed(0), 1},
      {"b cheaper by much", Costed(2000), Costed(0), 2},
      {"precedence of a", Costed(0, glrActive, 2), Costed(0, glrActive, 1), -1},
      {"precedence of b", Costed(0, glrActive, 1), Costed(0, glrActive, 2), 1},
      {"equal", Costed(0), Costed(0), 0},
      {"no overflow", Costed(0, glrActive, 0, std::numeric_limits<int64_t>::max() - 1),
       Costed(std::numeric_limits<int64_t>::max() / 2), -2},
  };
  for (const Case& c : cases) EXPECT_EQ(compareGLRVersions(c.a, c.b), c.want) << c.name;
}

TEST(GLRStack, MergeAndCondense) {
  // Same stack states and position: merged into the cheaper one; at equal
  // cost the higher precedence; else the left one.
  struct Case {
    std::string name;
    glrVersion left, right;
    bool merged;
    int64_t kept_id;
  };
  auto with_id = [](glrVersion v, int64_t id) {
    v.ID = id;
    return v;
  };
  // Only the position differs from the other versions, which is enough to prevent a merge.
  glrVersion moved = Costed(0);
  moved.Pos = 9;
  const std::vector<Case> cases = {
      {"cheaper right", with_id(Costed(100), 1), with_id(Costed(0), 2), true, 2},
      {"higher precedence right", with_id(Costed(0, glrActive, 0), 1), with_id(Costed(0, glrActive, 3), 2), true, 2},
      {"tie keeps left", with_id(Costed(0), 1), with_id(Costed(0), 2), true, 1},
      {"other position", with_id(Costed(0), 1), with_id(moved, 2), false, 1},
      {"paused", with_id(Costed(0), 1), with_id(Costed(0, glrPaused), 2), false, 1},
  };
  // Each row is copied because a merge changes the left version.
  for (Case c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mergeCompatibleGLRVersions(c.left, c.right), c.merged);
    EXPECT_EQ(c.left.ID, c.kept_id);
  }
  // Merging collects the right version's predecessors.
  glrVersion l = Costed(0), r = Costed(0);
  r.Entries[1].Prev = 7;
  r.Entries[1].Preds = {3, -1, 3};
  ASSERT_TRUE(mergeCompatibleGLRVersions(l, r));
  // The right entry's Prev comes first, then its Preds; the -1 and the second 3 are left out.
  EXPECT_EQ(l.Entries[1].Preds, (std::vector<int64_t>{7, 3}));

  // Seven active, unmergeable, mutually tolerable versions: the six preferred
  // ones in preference order.
  std::vector<glrVersion> seven;
  for (int i = 0; i < 7; ++i) {
    glrVersion v = Costed(0, glrActive, i);
    v.ID = i;
    // Different positions prevent merging, and equal costs keep each comparison at a slight win by
    // precedence, so only the limit of six removes version 0.
    v.Pos = i;
    seven.push_back(v);
  }
  std::vector<glrVersion> kept = condenseGLRVersions(seven);
  std::vector<int64_t> ids;
  for (const glrVersion& v : kept) ids.push_back(v.ID);
  EXPECT_EQ(ids, (std::vector<int64_t>{6, 5, 4, 3, 2, 1}));

  // Halted versions that paid nothing leave; active ones push out the rest;
  // dominated ones are dropped.
  std::vector<glrVersion> mixed = {with_id(Costed(0, glrHalted), 1), with_id(Costed(50, glrPaused), 2),
                                   with_id(Costed(5000), 3), with_id(Costed(0), 4)};
  // Moving version 4 prevents a merge with version 3, so version 3 has to leave because its cost
  // of 5000 is beaten clearly.
  mixed[3].Pos = 1;
  kept = condenseGLRVersions(mixed);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].ID, 4);
  // None active: the best one alone.
  std::vector<glrVersion> stopped = {with_id(Costed(300, glrHalted), 1), with_id(Costed(200, glrPaused), 2),
                                     with_id(Costed(100, glrHalted), 3)};
  kept = condenseGLRVersions(stopped);
  ASSERT_EQ(kept.size(), 1u);
  // The paused version counts as 200 + 600 = 800, so the halted ones at 300 and 100 are both ahead
  // of it.
  EXPECT_EQ(kept[0].ID, 3);
}

TEST(GLRStack, BestAcceptedAndRecoverableRoot) {
  EXPECT_FALSE(bestAccepted({}).has_value());
  std::vector<glrVersion> list = {Costed(100), Costed(0, glrActive, 1), Costed(0, glrActive, 1)};
  // Versions 1 and 2 are equal and the earlier index is returned.
  EXPECT_EQ(bestAccepted(list), 1u);
  // A version without error cost gives no recoverable root, even though it has a node on its
  // stack.
  EXPECT_EQ(recoverableRoot({Costed(0)}), nullptr);
  glrVersion a = Costed(300), b = Costed(200);
  b.Entries.push_back(glrEntry{2, Token(3, 1, 2, true), true, 1, {}});
  std::vector<glrVersion> costly = {a, b};
  ParseNodePtr root = recoverableRoot(costly);
  ASSERT_NE(root, nullptr);
  // This compares pointers: the node from the cheaper version is handed out itself, not a copy.
  EXPECT_EQ(root, b.Entries[1].Node);  // the extra on top is passed over
}

// The driver.

struct ParseCase {
  std::string name;
  std::string language;
  std::string source;
  std::string error;  // exact; "" for success
  int64_t root_symbol;  // -2: no root
  int64_t root_production;
  ParseStats stats;  // checked when `check_stats`
  bool check_stats;
};

TEST(GLRDriver, Parses) {
  // Each reduction is expected to do one goto lookup, so both counters take the same number. For
  // "1 + 2" there are three shifts and three reductions: number to expression, the sum, and the
  // root.
  auto stats = [](int64_t shift, int64_t reduce, int64_t accept, int64_t forks) {
    ParseStats s;
    s.Shift = shift;
    s.Reduce = reduce;
    s.Goto = reduce;
    s.Accept = accept;
    s.Forks = forks;
    return s;
  };
  const std::vector<ParseCase> cases = {
      {"sum", "sums", "1 + 2", "", 5, 1, stats(3, 3, 1, 0), true},
      {"longer sum with comments", "sums", "# a\n1 + 22 # b\n+ 3 # c", "", 5, 1, stats(8, 4, 1, 0), true},
      {"empty source accepted at the end", "optional", "", "", 2, 1, stats(0, 1, 1, 0), true},
      {"optional number", "optional", "7", "", 2, 2, stats(1, 1, 1, 0), true},
      {"conflict forks and the higher precedence wins", "forks", "n x", "", 5, 4, stats(3, 4, 2, 2), true},
      {"a grammar that forks on every token", "forkall", "n n n", "", 5, 6, {}, false},
      {"missing operand is recovered: a failure", "sums", "1 +", "parse: recovered from syntax errors (error cost 100)",
       5, 1, {}, false},
      {"external scanner", "scanner", "x",
       "external scanner required for scanner: no external scanner runtime for scanner in this build", -2, 0, {}, false},
      {"exhausted on the end of input", "exhaust", "x",
       "parse: all GLR versions exhausted state=1 lex_state=-1 symbol=0 action_list=1 production=0", -2, 0, {}, false},
      {"empty reductions that never shift", "hostile_empty", "1", "parse: round limit 520 reached at byte 0", -2, 0, {},
       false},
      {"goto loop", "hostile_goto", "1", "parse: round limit 520 reached at byte 1", -2, 0, {}, false},
      {"huge child count", "hostile_children", "1", "parse: round limit 520 reached at byte 1", -2, 0, {}, false},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    GenericLexerLREngine engine(c.language);
    RealParseResult r = engine.ParseRealNodes(c.source, CommittedBundle());
    EXPECT_EQ(r.Err.Text(), c.error);
    // An error text and Ok exclude each other, but a root may come with an error: "1 +" is
    // recovered into a tree and still fails.
    EXPECT_EQ(r.Ok, c.error.empty());
    // The marker is -2 because -1 is already the symbol of an error node.
    if (c.root_symbol == -2) {
      EXPECT_EQ(r.Root, nullptr);
    } else {
      ASSERT_NE(r.Root, nullptr);
      EXPECT_EQ(r.Root->SymbolID, c.root_symbol);
      EXPECT_EQ(r.Root->ProductionID, c.root_production);
    }
    // Counters cover all versions, so "n x" has two tokens but three shifts. Rows that leave the
    // expected counters empty switch this check off.
    if (c.check_stats) {
      EXPECT_EQ(r.Stats.Shift, c.stats.Shift);
      EXPECT_EQ(r.Stats.Reduce, c.stats.Reduce);
      EXPECT_EQ(r.Stats.Goto, c.stats.Goto);
      EXPECT_EQ(r.Stats.Accept, c.stats.Accept);
      EXPECT_EQ(r.Stats.Forks, c.stats.Forks);
    }
  }
}

TEST(GLRDriver, TreeOfASum) {
  GenericLexerLREngine engine("sums");
  RealParseResult r = engine.ParseRealNodes("1 + 2", CommittedBundle());
  ASSERT_TRUE(r.Ok) << r.Err.Text();
  // Fatal, because the next line indexes the children.
  ASSERT_EQ(r.Root->Children.size(), 1u);
  const ParseNode& sum = *r.Root->Children[0];
  EXPECT_EQ(sum.SymbolID, 4);
  EXPECT_EQ(sum.ProductionID, 2);
  EXPECT_EQ(sum.Start, 0);
  EXPECT_EQ(sum.End, 5);
  ASSERT_EQ(sum.Children.size(), 3u);
  // The left operand was reduced to an expression by production 3, while the right one is the
  // plain number token at byte 4.
  EXPECT_EQ(sum.Children[0]->ProductionID, 3);
  EXPECT_EQ(sum.Children[1]->SymbolID, 2);
  EXPECT_EQ(sum.Children[2]->Start, 4);
  EXPECT_EQ(sum.FieldChildren, (std::map<int64_t, std::vector<int64_t>>{{1, {0}}, {2, {1}}, {3, {2}}}));

  // The conflict's winner carries its alias.
  GenericLexerLREngine forks("forks");
  RealParseResult f = forks.ParseRealNodes("n x", CommittedBundle());
  ASSERT_TRUE(f.Ok) << f.Err.Text();
  EXPECT_EQ(f.Root->Children[0]->SymbolID, 9);
}

TEST(GLRDriver, BrokenInputsFail) {
  const std::vector<std::string> inputs = {"1 + 2 $", "$", "1 2", "+", "1 + + 2", ""};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    GenericLexerLREngine engine("sums");
    RealParseResult r = engine.ParseRealNodes(input, CommittedBundle());
    EXPECT_FALSE(r.Ok);
    // rfind with position 0 tests only for the prefix, so the exact cost stays open. The empty
    // input fails here because "sums" needs at least one number.
    EXPECT_EQ(r.Err.Text().rfind("parse: recovered from syntax errors (error cost ", 0), 0u) << r.Err.Text();
  }
}

TEST(GLRDriver, RoundLimitBoundsLongInputs) {
  auto sum = [](int terms) {
    std::string s = "1";
    for (int i = 1; i < terms; ++i) s += "+1";
    return s;
  };
  GenericLexerLREngine engine("sums");
  RealParseResult ok = engine.ParseRealNodes(sum(3000), CommittedBundle());
  EXPECT_TRUE(ok.Ok) << ok.Err.Text();
  // 3000 numbers and 2999 plus signs make 5999 tokens, each shifted once.
  EXPECT_EQ(ok.Stats.Shift, 5999);
  // 12,000 tokens need more rounds than the limit allows.
  RealParseResult capped = engine.ParseRealNodes(sum(6000), CommittedBundle());
  EXPECT_FALSE(capped.Ok);
  // The byte where the limit strikes is left open; only the limit itself is fixed.
  EXPECT_EQ(capped.Err.Text().rfind("parse: round limit 10000 reached at byte ", 0), 0u) << capped.Err.Text();
}

TEST(GLRDriver, TablesAreCachedAndAFailedLoadIsRetried) {
  // A private copy is needed because the files are changed below and the committed bundle's tables
  // may already be cached by another test.
  ScratchDir scratch;
  const std::string dir = scratch.CopyBundle();
  std::filesystem::rename(dir + "/lex_modes.csv", dir + "/lex_modes.away");
  GenericLexerLREngine engine("sums");
  RealParseResult failed = engine.ParseRealNodes("1", dir);
  EXPECT_FALSE(failed.Ok);
  EXPECT_NE(failed.Err.Text().find("lex_modes.csv"), std::string::npos);
  // The same engine and directory must work once the file is back, so the failure must not have
  // been remembered.
  std::filesystem::rename(dir + "/lex_modes.away", dir + "/lex_modes.csv");
  RealParseResult loaded = engine.ParseRealNodes("1", dir);
  EXPECT_TRUE(loaded.Ok) << loaded.Err.Text();
  // Loaded once: later changes to the files are not seen.
  std::filesystem::remove(dir + "/parse_dispatch.csv");
  RealParseResult cached = engine.ParseRealNodes("1 + 1", dir);
  EXPECT_TRUE(cached.Ok) << cached.Err.Text();
  auto direct = loadCachedRealTables(dir, "sums");
  ASSERT_TRUE(direct.ok());
  auto again = loadCachedRealTables(dir, "sums");
  ASSERT_TRUE(again.ok());
  // Both calls return the same object, not two equal copies, and they succeed although a table
  // file is gone.
  EXPECT_EQ(direct->get(), again->get());
}

TEST(GLRDriver, ParsesOnSeveralThreads) {
  // A fresh directory has no cached tables yet, so the threads also compete for the first load.
  ScratchDir scratch;
  const std::string dir = scratch.CopyBundle();
  std::vector<std::thread> threads;
  std::vector<int> results(8, -1);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value because the loop changes it while threads run. Each thread
    // writes only its own element of a vector that is never resized, so no lock is needed.
    threads.emplace_back([&, i] {
      GenericLexerLREngine engine(i % 2 == 0 ? "sums" : "forks");
      std::string source = i % 2 == 0 ? "1 + 2 + 3 # x" : "n x";
      RealParseResult r = engine.ParseRealNodes(source, dir);
      results[static_cast<std::size_t>(i)] = r.Ok && r.Root != nullptr ? static_cast<int>(r.Root->SymbolID) : -1;
    });
  }
  // All threads must be joined before the results are read and before the objects they hold by
  // reference are destroyed.
  for (std::thread& t : threads) t.join();
  // Both grammars use 5 as their root symbol, so one value fits all slots; a failed parse would
  // show as -1.
  EXPECT_EQ(results, (std::vector<int>{5, 5, 5, 5, 5, 5, 5, 5}));
}

TEST(GLRDriver, Cancelled) {
  std::stop_source stop;
  // Stopping before the parse begins makes the outcome independent of timing.
  stop.request_stop();
  GenericLexerLREngine engine("sums");
  RealParseResult r = parseRealNodesGLRContext(engine, stop.get_token(), "1 + 2", CommittedBundle());
  EXPECT_FALSE(r.Ok);
  EXPECT_EQ(r.Err.Text(), "parse: cancelled");
}

}  // namespace
}  // namespace qm::matrixir
