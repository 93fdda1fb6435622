// The document walk (visiting order with and without the parameter hook,
// errors ending the walk) and the source-span visitor (strip and restore).
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backend/semantic/semantic_walk.h"
#include "backend/uast/semantic_document.h"
#include "support/json.h"

namespace qm {
namespace {

using StmtP = std::shared_ptr<SemanticStatement>;
using ExprP = std::shared_ptr<SemanticExpression>;

// Makes a leaf expression known by its id. Ids carry these tests: the walk's trace prints them,
// and the span visitor files each stripped span under the id of its node and finds it again by
// that id. Both kinds of visitor run through WalkSemanticDocument, so the visiting order and the
// slots it skips decide which spans are moved.
ExprP E(int64_t id) {
  auto e = std::make_shared<SemanticExpression>();
  e->ID = id;
  e->Kind = "identifier";
  return e;
}

// The node has no children and no source span until a test sets them.
StmtP S(int64_t id, std::string kind = "expression") {
  auto s = std::make_shared<SemanticStatement>();
  s->ID = id;
  s->Kind = std::move(kind);
  return s;
}

// The file name is fixed and the offsets are left at their defaults, so cases differ in lines and
// columns alone unless they set offsets themselves.
std::shared_ptr<SemanticSourceSpan> Span(int64_t sl, int64_t sc, int64_t el, int64_t ec) {
  auto span = std::make_shared<SemanticSourceSpan>();
  span->File = "a.R";
  span->StartLine = sl;
  span->StartColumn = sc;
  span->EndLine = el;
  span->EndColumn = ec;
  return span;
}

// Records every call as "S+id", "S-id", "E+id", "E-id" or "P:name"; fails
// on entering the node whose id is `failAt`.
class Trace : public SemanticVisitor, public SemanticParameterVisitor {
 public:
  // The default of -1 matches no node id used here, so the walk runs to its end.
  explicit Trace(bool parameters, int64_t failAt = -1) : parameters_(parameters), failAt_(failAt) {}
  Error EnterExpression(SemanticExpression& e) override { return note("E+", e.ID); }
  Error EnterStatement(SemanticStatement& s) override { return note("S+", s.ID); }
  Error LeaveExpression(SemanticExpression& e) override { return note("E-", e.ID); }
  Error LeaveStatement(SemanticStatement& s) override { return note("S-", s.ID); }
  // Records the name, not the id, so ids 16 and 18 of the sample's parameters never appear in a
  // trace. This hook does not fail, whatever failAt is.
  Error EnterParameter(SemanticParameter& p) override {
    calls.push_back("P:" + p.Name);
    return {};
  }
  // Returning null switches the parameter hook off; the class implements it either way, so one
  // visitor serves both modes.
  SemanticParameterVisitor* ParameterVisitor() override { return parameters_ ? this : nullptr; }
  std::string Text() const {
    std::string out;
    for (const auto& c : calls) out += (out.empty() ? "" : " ") + c;
    return out;
  }
  std::vector<std::string> calls;

 private:
  // Records first and fails second, so the failing node is the last entry of the trace. The sign
  // is tested so that only entering a node can fail, not leaving it.
  Error note(const char* what, int64_t id) {
    calls.push_back(what + std::to_string(id));
    if (what[1] == '+' && id == failAt_) return Error::New("stop at " + std::to_string(id));
    return {};
  }
  bool parameters_;
  int64_t failAt_;
};

// A document exercising every child slot.
SemanticDocument Sample() {
  SemanticDocument d;
  d.Root.ID = 0;
  d.Root.Kind = "block";
  // S gives a pointer, but root statements are held by value, so the node is copied out and filled
  // in before it is appended.
  SemanticStatement s = *S(1, "for");
  s.Expression = E(2);
  s.Condition = E(3);
  s.Sequence = E(4);
  s.Then = S(5);
  s.Else = S(6);
  s.Body = S(7);
  s.Statements.push_back(*S(8));
  // Patterns are a slot the walk does not enter, so id 9 is missing from the expected traces.
  s.Patterns.push_back(*E(9));
  d.Root.Statements.push_back(s);

  // A call with two arguments, the second without a value, and a function
  // value with two parameters (the first with a default) and a body.
  auto call = E(10);
  call->Left = E(11);
  call->Right = E(12);
  call->Value = E(13);
  call->Arguments.push_back({"", false, E(14)});
  // An argument flagged as missing has a null value; the walk must pass over it without a call to
  // the visitor.
  call->Arguments.push_back({"", true, nullptr});
  auto fn = E(15);
  fn->Function = std::make_shared<SemanticFunction>();
  // The first parameter has a default, node 17, and the second has none, so the hook is tested
  // both with and without an expression to follow.
  fn->Function->Parameters.push_back({"", 16, "a", {}, "", E(17)});
  fn->Function->Parameters.push_back({"", 18, "b", {}, "", nullptr});
  fn->Function->Body = S(19, "block");
  call->Arguments.push_back({"", false, fn});
  SemanticStatement callStmt = *S(20);
  callStmt.Expression = call;
  d.Root.Statements.push_back(callStmt);
  return d;
}

// The strings spell out the child order. A statement goes through expression, condition, sequence,
// then, else, body and nested statements; an expression through left, right, value and arguments,
// and then its function's parameters with their defaults, followed by the body. With the hook on,
// P:a comes just before default 17, and the remaining calls are the same.
TEST(SemanticWalk, VisitingOrder) {
  const struct {
    std::string name;
    bool parameters;
    int64_t failAt;
    std::string want;
    std::string error;
  } cases[] = {
      {"without the parameter hook", false, -1,
       "S+0 S+1 E+2 E-2 E+3 E-3 E+4 E-4 S+5 S-5 S+6 S-6 S+7 S-7 S+8 S-8 S-1 "
       "S+20 E+10 E+11 E-11 E+12 E-12 E+13 E-13 E+14 E-14 E+15 E+17 E-17 S+19 S-19 E-15 E-10 S-20 S-0",
       ""},
      {"with the parameter hook", true, -1,
       "S+0 S+1 E+2 E-2 E+3 E-3 E+4 E-4 S+5 S-5 S+6 S-6 S+7 S-7 S+8 S-8 S-1 "
       "S+20 E+10 E+11 E-11 E+12 E-12 E+13 E-13 E+14 E-14 E+15 P:a E+17 E-17 P:b S+19 S-19 E-15 E-10 S-20 S-0",
       ""},
      {"an error ends the walk without leaving open nodes", true, 12,
       "S+0 S+1 E+2 E-2 E+3 E-3 E+4 E-4 S+5 S-5 S+6 S-6 S+7 S-7 S+8 S-8 S-1 S+20 E+10 E+11 E-11 E+12", "stop at 12"},
      {"an error on the root", false, 0, "S+0", "stop at 0"},
  };
  for (const auto& c : cases) {
    // Visitors get nodes they may change, so each case starts from a new sample.
    SemanticDocument d = Sample();
    Trace trace(c.parameters, c.failAt);
    const Error err = WalkSemanticDocument(&d, &trace);
    EXPECT_EQ(trace.Text(), c.want) << c.name;
    EXPECT_EQ(err.Text(), c.error) << c.name;
  }
}

TEST(SemanticWalk, EmptyRootAndNullArguments) {
  SemanticDocument d;
  d.Root.Kind = "block";
  Trace trace(true);
  EXPECT_FALSE(WalkSemanticDocument(&d, &trace));
  EXPECT_EQ(trace.Text(), "S+0 S-0");
  // A null document or a null visitor is no error and makes no calls, so the count stays at the
  // two from the walk above.
  EXPECT_FALSE(WalkSemanticDocument(nullptr, &trace));
  EXPECT_FALSE(WalkSemanticDocument(&d, nullptr));
  EXPECT_EQ(trace.calls.size(), 2u);
}

// A span is checked before it is moved. A refused one stays on its node and the map stays empty,
// while an accepted one leaves the node and is filed under its id. End column 4 before start
// column 5 is refused on one line but allowed when the end is on the next line.
TEST(SourceSpans, StripChecksEverySpan) {
  const struct {
    std::string name;
    std::shared_ptr<SemanticSourceSpan> span;
    std::string error;
  } cases[] = {
      {"end line before start line", Span(3, 0, 2, 0), "node 7: invalid source span"},
      {"one line, end column before start", Span(2, 5, 2, 4), "node 7: invalid source span"},
      {"two lines, end column before start", Span(2, 5, 3, 4), ""},
      {"negative start column", Span(2, -1, 3, 4), "node 7: invalid source span"},
      {"negative end offset", [] {
         // Lines and columns are in order here, so it is the reversed offsets, 4 to 3, that cause
         // the refusal.
         auto s = Span(1, 1, 1, 1);
         s->StartOffset = 4;
         s->EndOffset = 3;
         return s;
       }(),
       "node 7: invalid source span"},
      {"a file name only is an all-zero span", Span(0, 0, 0, 0), ""},
  };
  for (const auto& c : cases) {
    SemanticDocument d;
    d.Root.Statements.push_back(*S(7));
    d.Root.Statements[0].Source = c.span;
    std::map<int64_t, SemanticSourceSpan> spans;
    // The flag picks the direction: false strips spans into the map, true puts them back from it.
    sourceSpanVisitor strip(spans, false);
    EXPECT_EQ(WalkSemanticDocument(&d, &strip).Text(), c.error) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(d.Root.Statements[0].Source, nullptr) << c.name;
      ASSERT_EQ(spans.count(7), 1u) << c.name;
      // The table still holds the original span after the node has let go of it, so the map's
      // entry can be compared with it field by field as JSON.
      EXPECT_EQ(*json::Marshal(spans.at(7)), *json::Marshal(*c.span)) << c.name;
    } else {
      EXPECT_EQ(d.Root.Statements[0].Source, c.span) << c.name;
      EXPECT_TRUE(spans.empty()) << c.name;
    }
  }
}

TEST(SourceSpans, StripAndRestoreRoundTrip) {
  SemanticDocument d = Sample();
  d.Root.Source = Span(1, 0, 9, 0);
  d.Root.Statements[0].Condition->Source = Span(2, 1, 2, 4);
  d.Root.Statements[0].Patterns[0].Source = Span(3, 1, 3, 2);
  // The deepest span sits on default 17, inside a function value that is itself a call argument,
  // so the round trip has to reach through all of these.
  d.Root.Statements[1].Expression->Arguments[2].Value->Function->Parameters[0].Default->Source = Span(4, 1, 4, 3);
  const std::string before = *json::Marshal(d.Root);

  std::map<int64_t, SemanticSourceSpan> spans;
  sourceSpanVisitor strip(spans, false);
  ASSERT_FALSE(WalkSemanticDocument(&d, &strip));
  // Root 0, condition 3 and default 17; the pattern's span is the fourth one set and stays where
  // it is.
  EXPECT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans.count(9), 0u);  // patterns are not visited
  EXPECT_NE(d.Root.Statements[0].Patterns[0].Source, nullptr);
  EXPECT_EQ(d.Root.Source, nullptr);
  EXPECT_EQ(json::Marshal(d.Root)->find("start_line\":2"), std::string::npos);

  sourceSpanVisitor restore(spans, true);
  ASSERT_FALSE(WalkSemanticDocument(&d, &restore));
  // Comparing the JSON of the whole tree also catches a span put back on the wrong node.
  EXPECT_EQ(*json::Marshal(d.Root), before);
  // Restoring reads the map without using up its entries.
  EXPECT_EQ(spans.size(), 3u);
  // Restoring gives fresh copies, not the map's storage.
  d.Root.Source->StartLine = 100;
  EXPECT_EQ(spans.at(0).StartLine, 1);
}

TEST(SourceSpans, RepeatedIds) {
  {
    SemanticDocument d;
    d.Root.ID = 1;
    d.Root.Statements.push_back(*S(5));
    d.Root.Statements.push_back(*S(5));
    d.Root.Statements[0].Source = Span(1, 0, 1, 2);
    d.Root.Statements[1].Source = Span(2, 0, 2, 2);
    std::map<int64_t, SemanticSourceSpan> spans;
    sourceSpanVisitor strip(spans, false);
    // The first node 5 has already filed its span, so the second one finds the id taken. The walk
    // stops there, with the tree half stripped and no rollback.
    EXPECT_EQ(WalkSemanticDocument(&d, &strip).Text(), "duplicate source node ID 5");
    EXPECT_EQ(d.Root.Statements[0].Source, nullptr);  // stripped before the failure
    EXPECT_NE(d.Root.Statements[1].Source, nullptr);
  }
  {
    SemanticDocument d;
    d.Root.ID = 1;
    d.Root.Statements.push_back(*S(5));
    d.Root.Statements.push_back(*S(5));
    // Only one of the two nodes has a span, so stripping succeeds: a repeated id is refused when a
    // second span is filed under it, not merely for occurring twice.
    d.Root.Statements[1].Source = Span(2, 0, 2, 2);
    std::map<int64_t, SemanticSourceSpan> spans;
    sourceSpanVisitor strip(spans, false);
    ASSERT_FALSE(WalkSemanticDocument(&d, &strip));
    sourceSpanVisitor restore(spans, true);
    ASSERT_FALSE(WalkSemanticDocument(&d, &restore));
    ASSERT_NE(d.Root.Statements[0].Source, nullptr);
    ASSERT_NE(d.Root.Statements[1].Source, nullptr);
    EXPECT_EQ(d.Root.Statements[0].Source->StartLine, 2);
    EXPECT_NE(d.Root.Statements[0].Source, d.Root.Statements[1].Source);
  }
}

// A node whose id is not in the map keeps the span it has; restoring does not clear it.
TEST(SourceSpans, RestoreWithEmptyMapChangesNothing) {
  SemanticDocument d = Sample();
  d.Root.Statements[1].Source = Span(1, 2, 3, 4);
  const std::string before = *json::Marshal(d.Root);
  std::map<int64_t, SemanticSourceSpan> spans;
  sourceSpanVisitor restore(spans, true);
  EXPECT_FALSE(WalkSemanticDocument(&d, &restore));
  EXPECT_EQ(*json::Marshal(d.Root), before);
  EXPECT_TRUE(spans.empty());
}

// Far deeper than any document the reader accepts.
TEST(SemanticWalk, DeepTreesWithoutRecursion) {
  // Each level adds an expression with id 2i and a body with id 2i + 1, from 2 and 3 up to 10000
  // and 10001, so no id repeats and stripping meets no duplicate.
  constexpr int kDepth = 5000;
  SemanticDocument d;
  SemanticStatement* at = &d.Root;
  for (int i = 1; i <= kDepth; ++i) {
    auto e = E(2 * i);
    e->Source = Span(i, 0, i, 1);
    at->Expression = e;
    at->Body = S(2 * i + 1);
    at->Body->Source = Span(i, 2, i, 3);
    // Steps down into the new body. The chain is owned from d.Root, so this plain pointer stays
    // valid for as long as the tree does.
    at = at->Body.get();
  }
  std::map<int64_t, SemanticSourceSpan> spans;
  sourceSpanVisitor strip(spans, false);
  ASSERT_FALSE(WalkSemanticDocument(&d, &strip));
  // Two spans per level, 2 x 5000 = 10000; the root has none.
  EXPECT_EQ(spans.size(), static_cast<std::size_t>(2 * kDepth));
  sourceSpanVisitor restore(spans, true);
  ASSERT_FALSE(WalkSemanticDocument(&d, &restore));
  // The pointer still stands at the deepest body, whose span starts at column 2, while the
  // expressions' spans start at 0. So the restore reached the last level.
  EXPECT_EQ(at->Source->StartColumn, 2);
  // Tear down a level at a time; destroying the chain whole would recurse.
  std::shared_ptr<SemanticStatement> next = std::move(d.Root.Body);
  while (next) next = std::move(next->Body);
}

}  // namespace
}  // namespace qm
