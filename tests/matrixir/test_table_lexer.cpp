// The table-driven lexer and the parse dispatch lookups over the hand-made
// bundle's tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrixir/exec_ready_bundle.h"
#include "matrixir/parse_dispatch.h"
#include "matrixir/table_lexer.h"
#include "table_bundle_util.h"

namespace qm::matrixir {
namespace {

// Checks lexing and parse lookups against tables read from the committed bundle. Tables loads a
// language's tables on first request and keeps them in a map, so the tests share one copy per
// language. The lexer tests go from whole tokens down to single runs, row lookups, predicate
// programs and number parsing, and the parse test hands the same cached tables to parser engines
// by address. The predicate test builds its small tables by hand and needs no bundle.
const RealTables& Tables(const std::string& language) {
  // The map is allocated once and never freed, so references into it last until the process ends.
  // std::map does not move its elements on insertion, so loading a second language leaves earlier
  // references valid.
  static std::map<std::string, RealTables>* loaded = new std::map<std::string, RealTables>();
  auto it = loaded->find(language);
  if (it == loaded->end()) {
    auto t = LoadExecutionReadyTables(testutil::CommittedBundle(), language);
    EXPECT_TRUE(t.ok()) << t.error().Text();
    // A failed load is cached as empty tables: the expectation above fails at the first request,
    // and later callers get the empty tables without another load.
    it = loaded->emplace(language, t.ok() ? std::move(t).value() : RealTables{}).first;
  }
  return it->second;
}

// For "  12+3" from 0 the two blanks are skipped, so the token is symbol 1 from 2 to 4. Offsets
// count bytes: the unknown two-byte character ends at 2. Where nothing accepts, the error token
// covers one character and has symbol -1, or 9 with the forks tables.
TEST(TableLexer, NextToken) {
  struct Case {
    std::string name;
    std::string language;
    int64_t state;
    std::string source;
    int64_t pos;
    LexToken want;
  };
  // The invalid-byte source is two adjacent literals because a hex escape takes in the hex digits
  // after it and would swallow the 1.
  const std::vector<Case> cases = {
      {"skipped blanks are not part of the token", "sums", 1, "  12+3", 0, {1, 2, 4, "12"}},
      {"longest match stops at the first other character", "sums", 1, "12+3", 0, {1, 0, 2, "12"}},
      {"operator", "sums", 4, "12+3", 2, {2, 2, 3, "+"}},
      {"character-set skip", "sums", 1, "\t\n\r 7", 0, {1, 4, 5, "7"}},
      {"comment runs to the line end", "sums", 2, "# hi\n1", 0, {3, 0, 4, "# hi"}},
      {"comment at the end of input", "sums", 2, "#", 0, {3, 0, 1, "#"}},
      {"empty source accepts the end symbol", "sums", 1, "", 0, {0, 0, 0, ""}},
      {"trailing blanks end in the end token", "sums", 1, "1   ", 1, {0, 4, 4, ""}},
      {"end symbol does not count before the end", "sums", 1, "x", 0, {-1, 0, 1, "x"}},
      {"stray control character", "sums", 1, "\x01", 0, {-1, 0, 1, "\x01"}},
      {"unknown character of two bytes", "sums", 1, "\xC3\xA9", 0, {-1, 0, 2, "\xC3\xA9"}},
      {"invalid byte is one character", "sums", 1, "\xFF" "1", 0, {-1, 0, 1, "\xFF"}},
      {"lex state 65535 yields the end token", "sums", 7, "12", 1, {0, 1, 1, ""}},
      {"lex state -1 yields the end token", "sums", 8, "12", 0, {0, 0, 0, ""}},
      {"a state without a mode lexes in lex state 0", "sums", 42, "5", 0, {1, 0, 1, "5"}},
      {"past the end", "sums", 1, "1", 3, {0, 3, 3, ""}},
      {"error symbol of the tables", "forks", 1, "$", 0, {9, 0, 1, "$"}},
      {"cycle of moves over input, then at the end", "cycles", 1, "abc", 0, {-1, 0, 1, "a"}},
      {"cycle at the end of input stops", "cycles", 1, "", 0, {0, 0, 0, ""}},
      {"comparison on an empty stack holds", "cycles", 1, "!x", 0, {4, 0, 2, "!x"}},
      {"a token scanning to the end fails back to one character", "scan", 1, "xxxx", 1, {-1, 1, 2, "x"}},
      {"the same token completed", "scan", 1, "xxxy", 1, {1, 1, 4, "xxy"}},
      {"longest match ends at the last accepting position", "scan", 1, "xxyyq", 0, {1, 0, 3, "xxy"}},
      {"keyword with a parse action", "keywords", 1, "  if", 0, {2, 2, 4, "if"}},
      {"keyword without action or reservation stays a word", "keywords", 1, "while", 0, {1, 0, 5, "while"}},
      {"reserved keyword", "keywords", 2, "while", 0, {3, 0, 5, "while"}},
      {"keyword not acted on in this state", "keywords", 3, "if", 0, {1, 0, 2, "if"}},
      {"keyword run matching a prefix only", "keywords", 1, "iffy", 0, {1, 0, 4, "iffy"}},
  };
  // One engine serves all cases although they span several languages: the tables passed to each
  // call decide the result, not the name given here.
  GenericLexerEngine lexer{"sums"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The state and the position are both integers and stand side by side here, so swapping them
    // would still compile.
    LexToken got = lexer.NextToken(Tables(c.language), c.state, c.pos, c.source);
    EXPECT_EQ(got.SymbolID, c.want.SymbolID);
    EXPECT_EQ(got.Start, c.want.Start);
    EXPECT_EQ(got.End, c.want.End);
    EXPECT_EQ(got.Text, c.want.Text);
  }
}

TEST(TableLexer, RunsEndWithinTheirBudget) {
  // Unconditional moves over a long text consume it within 8 steps a byte;
  // nothing accepts, so the result is a one-character error token.
  const std::string text(20000, 'a');
  LexRun run = runLexerFunction(Tables("cycles"), kMainLexer, 0, 0, text);
  EXPECT_FALSE(run.Ok);
  EXPECT_EQ(run.End, 0);
  // An unknown lexer function or state matches nothing.
  EXPECT_FALSE(runLexerFunction(Tables("sums"), "ts_lex_other", 0, 0, "1").Ok);
  auto rows = lexRows(Tables("sums"), kMainLexer, 0);
  // The rows are a half-open pointer range. The assertion stops the test before the first row is
  // read if the range is not the expected one.
  ASSERT_EQ(rows.second - rows.first, 5);
  EXPECT_EQ(rows.first->MapCodepoint, 32);
  EXPECT_EQ(lexRows(Tables("sums"), kMainLexer, 77).first, nullptr);
}

// A predicate is a small stack program. The earlier push is the left operand: 96, then 97, then
// CMP_LT holds. A comparison leaves its result for the next step, so 3 > 2 gives 1, and 1 <= 1
// holds. Missing operands count as equal, and unknown opcodes leave the stack as it was.
TEST(TableLexer, Predicates) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::vector<std::string>>> program;  // opcode, args
    int64_t r;
    bool eof;
    bool want;
  };
  const std::vector<Case> cases = {
      {"equal on an empty stack", {{"CMP_EQ", {}}}, 5, false, true},
      {"less than", {{"PUSH_LOOKAHEAD", {}}, {"PUSH_INT", {"97"}}, {"CMP_LT", {}}}, 96, false, true},
      {"greater or equal fails", {{"PUSH_LOOKAHEAD", {}}, {"PUSH_INT", {"97"}}, {"CMP_GE", {}}}, 96, false, false},
      {"not equal", {{"PUSH_LOOKAHEAD", {}}, {"PUSH_INT", {"10"}}, {"CMP_NE", {}}}, 10, false, false},
      {"range with blanks and trailing text", {{"RANGE", {" 48", "57x"}}}, 50, false, true},
      {"range excludes", {{"RANGE", {"48", "57"}}}, 58, false, false},
      {"set", {{"SET", {"ws"}}}, 13, false, true},
      {"unknown set", {{"SET_CONTAINS", {"nope"}}}, 13, false, false},
      {"not of an empty stack", {{"NOT", {}}}, 0, false, true},
      {"end of input", {{"PUSH_EOF", {}}}, 0, true, true},
      {"and", {{"PUSH_INT", {"1"}}, {"PUSH_INT", {"0"}}, {"AND", {}}}, 0, false, false},
      {"or", {{"PUSH_INT", {"1"}}, {"PUSH_INT", {"0"}}, {"OR", {}}}, 0, false, true},
      {"greater, less or equal", {{"PUSH_INT", {"3"}}, {"PUSH_INT", {"2"}}, {"CMP_GT", {}}, {"PUSH_INT", {"1"}}, {"CMP_LE", {}}},
       0, false, true},
      {"unknown opcodes do nothing", {{"PUSH_INT", {"0"}}, {"JUMP", {"1"}}}, 0, false, false},
      {"only unknown opcodes", {{"NOP", {}}}, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RealTables t;
    t.CharacterSets["ws"] = {{"ws", 9, 10}, {"ws", 13, 13}};
    int64_t ordinal = 0;
    for (const auto& [op, args] : c.program) {
      // Ordinals follow program order from 0, and an argument the case leaves out is stored as
      // empty text.
      t.Predicates["p"].push_back({"p", ordinal++, op, args.size() > 0 ? args[0] : "", args.size() > 1 ? args[1] : ""});
    }
    EXPECT_EQ(EvalLexPredicate(t, "p", c.r, c.eof), c.want);
  }
  EXPECT_FALSE(EvalLexPredicate(RealTables{}, "absent", 0, false));
}

TEST(TableLexer, Atoi) {
  const std::vector<std::pair<std::string, int64_t>> cases = {
      {"42", 42}, {" \t42", 42}, {"-5x", -5}, {"+7", 7}, {"x", 0}, {"", 0}, {"-", 0},
      {"99999999999999999999", 0}, {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
  };
  // The argument is a std::string, so this is not the C library's atoi, which takes a character
  // pointer. A number too large for 64 bits gives 0 rather than the nearest limit, while the
  // smallest 64-bit value still parses exactly.
  for (const auto& [text, want] : cases) EXPECT_EQ(atoi(text), want) << text;
}

TEST(ParseDispatch, Lookups) {
  const RealTables& sums = Tables("sums");
  const RealTables& kw = Tables("keywords");
  GenericParserEngine p("sums", &sums);
  GenericParserEngine k("keywords", &kw);
  GenericParserEngine none;

  // A pair repeated by the supplement: the first row wins, both are listed.
  ASSERT_NE(p.Dispatch(1, 4), nullptr);
  EXPECT_EQ(p.Dispatch(1, 4)->NextState, 2);
  // The count takes in both rows of the repeated pair, although Dispatch returns just the first.
  EXPECT_EQ(parseRowsForState(sums, 1).size(), 5u);
  EXPECT_TRUE(hasParseAction(sums, 1, 4));
  // A goto row to state 0 and an action list of EMPTY actions are no actions.
  ASSERT_NE(p.Dispatch(8, 4), nullptr);
  EXPECT_FALSE(hasParseAction(sums, 8, 4));
  ASSERT_NE(p.Dispatch(8, 2), nullptr);
  EXPECT_EQ(p.ActionList(8).size(), 1u);
  EXPECT_FALSE(hasParseAction(sums, 8, 2));
  EXPECT_TRUE(hasParseAction(sums, 6, 0));
  EXPECT_FALSE(hasParseAction(sums, 6, 1));
  // Primary-state fallback: Dispatch only.
  ASSERT_NE(k.Dispatch(5, 2), nullptr);
  // The row found for state 5 carries ParseState 1, which shows that it came from the primary
  // state. The same pair has no action for hasParseAction, so the two lookups are not
  // interchangeable.
  EXPECT_EQ(k.Dispatch(5, 2)->ParseState, 1);
  EXPECT_FALSE(hasParseAction(kw, 5, 2));
  EXPECT_EQ(k.Dispatch(1, 77), nullptr);
  // Unknown lists and states, and an engine without tables.
  EXPECT_TRUE(p.ActionList(-1).empty());
  EXPECT_TRUE(p.ActionList(12345).empty());
  EXPECT_TRUE(parseRowsForState(sums, 999).empty());
  EXPECT_EQ(none.Dispatch(1, 1), nullptr);
  EXPECT_TRUE(none.ActionList(1).empty());
}

}  // namespace
}  // namespace qm::matrixir
