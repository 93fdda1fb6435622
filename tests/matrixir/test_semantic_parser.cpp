// The semantic expression parser and the event records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrixir/lexer.h"
#include "matrixir/semantic_events.h"
#include "matrixir/semantic_parser.h"
#include "matrixir_test_util.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

// One event as "kind:text[role#ordinal->child ...]", the text left out when empty.
std::string Render(const CanonicalSemanticEvent& e) {
  std::string out = e.StructureKind;
  if (!e.Text.empty()) out += ":" + e.Text;
  // The arrows in the rendered roles hold event IDs, which match positions in the list. An operand
  // is recorded before the event that uses it, so an expected row can be read from left to right
  // with the first entry as 0.
  return out + testutil::RenderRoles(e);
}

// Tokenizes and analyzes in the same language, since the language decides how an operator is read.
// A failed analysis comes back as the single line "error: " plus the message, which lets the
// Errors test use this helper too.
std::vector<std::string> Parse(const std::string& language, const std::string& code) {
  return testutil::CheckedLines(AnalyzeSemanticTokens(language, Tokenize(language, code)), code, Render);
}

using Lines = std::vector<std::string>;

// Checks the tree through the order and IDs of the events. "a - b - c" groups from the left: a is
// 0, b is 1, their difference 2, c is 3, and the last event subtracts 3 from 2. "a ** b ** c"
// groups from the right: b ** c becomes event 3 and serves as the right operand of a.
TEST(SemanticParser, Expressions) {
  struct Case {
    // Part of the input, not just a label: "a % b" gives "%%" for Python but stays "%" for C, and
    // "1:n" is a binary event in R.
    std::string language;
    std::string code;
    // Lists the complete output, so an extra, missing or reordered event fails the row. The last
    // entry is the root of the expression.
    Lines events;
  };
  // Some rows fix choices that are easy to break. Plain parentheses leave no event, while "(x,)"
  // makes a tuple because of its comma. One ":" turns a Python index into a slice, and a missing
  // bound leaves out its role, so "a[:n]" has an end but no start. A sign binds tighter than a
  // power in "-a ** 2", yet looser than a call in "-a(1)". In "a$b(1)" the call takes b first, and
  // the member event then holds that call.
  const Case cases[] = {
      {"go", "a - b - c",
       {"identifier:a", "identifier:b", "binary:-[left#0->0 right#0->1]", "identifier:c",
        "binary:-[left#0->2 right#0->3]"}},
      {"go", "a ** b ** c",
       {"identifier:a", "identifier:b", "identifier:c", "binary:**[left#0->1 right#0->2]",
        "binary:**[left#0->0 right#0->3]"}},
      {"go", "a ^ b ^ c",
       {"identifier:a", "identifier:b", "identifier:c", "binary:^[left#0->1 right#0->2]",
        "binary:^[left#0->0 right#0->3]"}},
      {"r", "a ^ b", {"identifier:a", "identifier:b", "binary:**[left#0->0 right#0->1]"}},
      {"python", "a % b", {"identifier:a", "identifier:b", "binary:%%[left#0->0 right#0->1]"}},
      {"python", "a // b", {"identifier:a", "identifier:b", "binary:%/%[left#0->0 right#0->1]"}},
      {"go", "a + b * c",
       {"identifier:a", "identifier:b", "identifier:c", "binary:*[left#0->1 right#0->2]",
        "binary:+[left#0->0 right#0->3]"}},
      {"go", "a < b && c || d",
       {"identifier:a", "identifier:b", "binary:<[left#0->0 right#0->1]", "identifier:c",
        "binary:&&[left#0->2 right#0->3]", "identifier:d", "binary:||[left#0->4 right#0->5]"}},
      {"c", "c ? x : y ? u : v",
       {"identifier:c", "identifier:x", "identifier:y", "identifier:u", "identifier:v",
        "binary:?:[condition#0->2 consequent#0->3 alternate#0->4]",
        "binary:?:[condition#0->0 consequent#0->1 alternate#0->5]"}},
      {"go", "f(a, b)",
       {"identifier:f", "identifier:a", "identifier:b", "call[callee#0->0 argument#0->1 argument#1->2]"}},
      {"go", "f()", {"identifier:f", "call[callee#0->0]"}},
      {"go", "f(a,)", {"identifier:f", "identifier:a", "call[callee#0->0 argument#0->1]"}},
      {"go", "-a(1)", {"identifier:a", "literal:1", "call[callee#0->0 argument#0->1]", "unary:-[operand#0->2]"}},
      {"go", "-a ** 2", {"identifier:a", "unary:-[operand#0->0]", "literal:2", "binary:**[left#0->1 right#0->2]"}},
      {"r", "a$b(1)",
       {"identifier:a", "identifier:b", "literal:1", "call[callee#0->1 argument#0->2]",
        "member:$[base#0->0 member#0->3]"}},
      {"c", "*p + &q", {"identifier:p", "deref:*[operand#0->0]", "identifier:q", "address:&[operand#0->2]",
                         "binary:+[left#0->1 right#0->3]"}},
      {"c", "!done", {"identifier:done", "unary:![operand#0->0]"}},
      {"python", "a[1:2:3]",
       {"identifier:a", "literal:1", "literal:2", "literal:3", "slice[base#0->0 start#0->1 end#1->2 step#2->3]"}},
      {"python", "a[i, 1:2]",
       {"identifier:a", "identifier:i", "literal:1", "literal:2",
        "slice[base#0->0 start#0->1 start#1->2 end#2->3]"}},
      {"python", "a[1:2]", {"identifier:a", "literal:1", "literal:2", "slice[base#0->0 start#0->1 end#1->2]"}},
      {"python", "a[:n]", {"identifier:a", "identifier:n", "slice[base#0->0 end#0->1]"}},
      {"go", "a[i, j]", {"identifier:a", "identifier:i", "identifier:j", "index[base#0->0 index#0->1 index#1->2]"}},
      {"go", "m[k][0]",
       {"identifier:m", "identifier:k", "index[base#0->0 index#0->1]", "literal:0", "index[base#0->2 index#0->3]"}},
      {"python", "(x)", {"identifier:x"}},
      {"python", "((x))", {"identifier:x"}},
      {"python", "(x,)", {"identifier:x", "tuple[element#0->0]"}},
      {"python", "(a, b)", {"identifier:a", "identifier:b", "tuple[element#0->0 element#1->1]"}},
      {"python", "[]", {"aggregate"}},
      {"python", "[1, 2]", {"literal:1", "literal:2", "aggregate[element#0->0 element#1->1]"}},
      {"python", "{a: 1, b: 2}",
       {"identifier:a", "literal:1", "identifier:b", "literal:2",
        "aggregate[key#0->0 value#0->1 key#1->2 value#1->3]"}},
      {"go", "[]int{1, 2}", {"literal:1", "literal:2", "aggregate[element#0->0 element#1->1]"}},
      {"go", "[]int", {"aggregate"}},
      {"python", "[x for x in xs]",
       {"identifier:x", "identifier:x", "identifier:xs", "iteration[binding#0->1 iterable#0->2 produced#0->0]",
        "comprehension[iteration#0->3]"}},
      {"python", "[x for y in ys for x in y]",
       {"identifier:x", "identifier:y", "identifier:ys", "iteration[binding#0->1 iterable#0->2 produced#0->0]",
        "identifier:x", "identifier:y", "iteration[binding#0->4 iterable#0->5 produced#0->3]",
        "comprehension[iteration#0->6]"}},
      // A set comprehension closes with its own brace.
      {"python", "{x for x in xs}",
       {"identifier:x", "identifier:x", "identifier:xs", "iteration[binding#0->1 iterable#0->2 produced#0->0]",
        "comprehension[iteration#0->3]"}},
      // A lambda's default value is the parameter's "default", as a def's is.
      {"python", "lambda x, y=1: x + y",
       {"identifier:x", "literal:1", "parameter:y[default#0->1]", "identifier:x", "identifier:y",
        "binary:+[left#0->3 right#0->4]", "closure[parameter#0->0 parameter#1->2 return#0->5]"}},
      {"python", "lambda a=f(1), b=2: a",
       {"identifier:f", "literal:1", "call[callee#0->0 argument#0->1]", "parameter:a[default#0->2]", "literal:2",
        "parameter:b[default#0->4]", "identifier:a", "closure[parameter#0->3 parameter#1->5 return#0->6]"}},
      {"python", "lambda: 0", {"literal:0", "closure[return#0->0]"}},
      {"csharp", "(int a, b) => a + b",
       {"identifier:a", "identifier:b", "identifier:a", "identifier:b", "binary:+[left#0->2 right#0->3]",
        "closure[parameter#0->0 parameter#1->1 return#0->4]"}},
      {"csharp", "x => y => x",
       {"identifier:x", "identifier:y", "identifier:x", "closure[parameter#0->1 return#0->2]",
        "closure[parameter#0->0 return#0->3]"}},
      // Statement separators after the expression are no part of it.
      {"c", "x;", {"identifier:x"}},
      {"c", "f(x); ;", {"identifier:f", "identifier:x", "call[callee#0->0 argument#0->1]"}},
      // R's function values: parameters (a default value as the parameter's
      // "default"), then the body's value as the return; a body in braces
      // holding one expression is that expression.
      {"r", "function(x) x * 2",
       {"identifier:x", "identifier:x", "literal:2", "binary:*[left#0->1 right#0->2]",
        "closure[parameter#0->0 return#0->3]"}},
      {"r", "sapply(xs, function(a, b = 1) { a + b })",
       {"identifier:sapply", "identifier:xs", "identifier:a", "literal:1", "parameter:b[default#0->3]",
        "identifier:a", "identifier:b", "binary:+[left#0->5 right#0->6]",
        "closure[parameter#0->2 parameter#1->4 return#0->7]", "call[callee#0->0 argument#0->1 argument#1->8]"}},
      {"r", "(function(v) v + 1)(2)",
       {"identifier:v", "identifier:v", "literal:1", "binary:+[left#0->1 right#0->2]",
        "closure[parameter#0->0 return#0->3]", "literal:2", "call[callee#0->4 argument#0->5]"}},
      {"r", "\\(v) -v",
       {"identifier:v", "identifier:v", "unary:-[operand#0->1]", "closure[parameter#0->0 return#0->2]"}},
      {"r", "function() 0", {"literal:0", "closure[return#0->0]"}},
      // R's sequence a:b binds tighter than * and +, looser than a sign or
      // a power, and from the left.
      {"r", "1:n", {"literal:1", "identifier:n", "binary::[left#0->0 right#0->1]"}},
      {"r", "-1:2", {"literal:1", "unary:-[operand#0->0]", "literal:2", "binary::[left#0->1 right#0->2]"}},
      {"r", "2 * 1:n",
       {"literal:2", "literal:1", "identifier:n", "binary::[left#0->1 right#0->2]", "binary:*[left#0->0 right#0->3]"}},
      {"r", "1:n - 1",
       {"literal:1", "identifier:n", "binary::[left#0->0 right#0->1]", "literal:1", "binary:-[left#0->2 right#0->3]"}},
      {"r", "2^2:5",
       {"literal:2", "literal:2", "binary:**[left#0->0 right#0->1]", "literal:5", "binary::[left#0->2 right#0->3]"}},
      {"r", "a:b:c",
       {"identifier:a", "identifier:b", "binary::[left#0->0 right#0->1]", "identifier:c",
        "binary::[left#0->2 right#0->3]"}},
      {"r", "(1:3) * 2",
       {"literal:1", "literal:3", "binary::[left#0->0 right#0->1]", "literal:2", "binary:*[left#0->2 right#0->3]"}},
      {"r", "sum(1:n)",
       {"identifier:sum", "literal:1", "identifier:n", "binary::[left#0->1 right#0->2]",
        "call[callee#0->0 argument#0->3]"}},
      // An R index by a sequence is an index by the vector it makes.
      {"r", "x[2:3]",
       {"identifier:x", "literal:2", "literal:3", "binary::[left#0->1 right#0->2]", "index[base#0->0 index#0->3]"}},
      {"r", "a < 1:3 && b",
       {"identifier:a", "literal:1", "literal:3", "binary::[left#0->1 right#0->2]", "binary:<[left#0->0 right#0->3]",
        "identifier:b", "binary:&&[left#0->4 right#0->5]"}},
      // Elsewhere "function" is a name like any other.
      {"python", "function(x)", {"identifier:function", "identifier:x", "call[callee#0->0 argument#0->1]"}},
      {"python", "not x", {"identifier:x", "unary:![operand#0->0]"}},
      // "%" binds like "*" and "/", so the rest of the expression is kept.
      {"c", "a % b + c",
       {"identifier:a", "identifier:b", "binary:%[left#0->0 right#0->1]", "identifier:c",
        "binary:+[left#0->2 right#0->3]"}},
      {"java", "a + b % c",
       {"identifier:a", "identifier:b", "identifier:c", "binary:%[left#0->1 right#0->2]",
        "binary:+[left#0->0 right#0->3]"}},
      {"go", "a @ b", {"identifier:a", "identifier:b", "binary:@[left#0->0 right#0->1]"}},
      // A named argument passes its value (the name is a field of the value).
      {"python", "f(a, k=2)",
       {"identifier:f", "identifier:a", "literal:2", "call[callee#0->0 argument#0->1 argument#1->2]"}},
      {"kotlin", "f(k = g(x), y)",
       {"identifier:f", "identifier:g", "identifier:x", "call[callee#0->1 argument#0->2]", "identifier:y",
        "call[callee#0->0 argument#0->3 argument#1->4]"}},
      {"c", "f(a == b)", {"identifier:f", "identifier:a", "identifier:b", "binary:==[left#0->1 right#0->2]",
                          "call[callee#0->0 argument#0->3]"}},
      // A half-open range written without blanks is one literal, not a comparison.
      {"swift", "0..<3", {"literal:0..<3"}},
      {"nim", "0..<n", {"literal:0..<n"}},
      {"swift", "0..< 3", {"literal:0..", "literal:3", "binary:<[left#0->0 right#0->1]"}},
      {"swift", "i < 3", {"identifier:i", "literal:3", "binary:<[left#0->0 right#0->1]"}},
      {"go", "fmt::Println(x)",
       {"identifier:fmt", "identifier:Println", "identifier:x", "call[callee#0->1 argument#0->2]",
        "member:::[base#0->0 member#0->3]"}},
  };
  // EXPECT keeps the loop going after a mismatch. The language is printed too because the code
  // alone may not tell how it was read.
  for (const auto& c : cases) EXPECT_EQ(Parse(c.language, c.code), c.events) << c.language << ": " << c.code;
}

// A cast to a number type reads as the conversion call it means, nested
// casts and casts of casts included, each closing where its operand ends.
TEST(SemanticParser, NumberCasts) {
  struct Case {
    std::string language;
    std::string code;
    // The name of the conversion is the first event of a cast, ahead of its operand, just as the
    // callee comes first in a written call.
    Lines events;
  };
  // double and float become as.numeric; int, long and short become as.integer. A cast takes its
  // operand with the calls and indexes that follow it, but no binary operator. In "(long)f(a)[0] +
  // 1" the index is event 5, the conversion call 6 takes it, and the final "+" 8 adds literal 7 to
  // that call.
  const Case cases[] = {
      {"c", "(double)x", {"identifier:as.numeric", "identifier:x", "call[callee#0->0 argument#0->1]"}},
      {"java", "(long)f(a)[0] + 1",
       {"identifier:as.integer", "identifier:f", "identifier:a", "call[callee#0->1 argument#0->2]", "literal:0",
        "index[base#0->3 index#0->4]", "call[callee#0->0 argument#0->5]", "literal:1",
        "binary:+[left#0->6 right#0->7]"}},
      {"c", "(int)((double)a / b)",
       {"identifier:as.integer", "identifier:as.numeric", "identifier:a", "call[callee#0->1 argument#0->2]",
        "identifier:b", "binary:/[left#0->3 right#0->4]", "call[callee#0->0 argument#0->5]"}},
      {"csharp", "(double)(int)x * 2",
       {"identifier:as.numeric", "identifier:as.integer", "identifier:x", "call[callee#0->1 argument#0->2]",
        "call[callee#0->0 argument#0->3]", "literal:2", "binary:*[left#0->4 right#0->5]"}},
      {"cpp", "(float)(a) + (short)b[(int)i]",
       {"identifier:as.numeric", "identifier:a", "call[callee#0->0 argument#0->1]", "identifier:as.integer",
        "identifier:b", "identifier:as.integer", "identifier:i", "call[callee#0->5 argument#0->6]",
        "index[base#0->4 index#0->7]", "call[callee#0->3 argument#0->8]", "binary:+[left#0->2 right#0->9]"}},
  };
  for (const Case& c : cases) {
    // Same comparison as for plain expressions: a cast leaves no event kind of its own, just an
    // identifier and a call.
    EXPECT_EQ(Parse(c.language, c.code), c.events) << c.language << ": " << c.code;
  }
}

// Each row expects one error line and no events beside it, so a failure partway through does not
// hand back the part already parsed.
TEST(SemanticParser, Errors) {
  struct Case {
    std::string language;
    std::string code;
    // Held without the "error: " prefix, which is added at the comparison.
    std::string error;
  };
  // When several brackets are open at the end, the innermost one is named: "[f(" reports the call,
  // not the aggregate. A message about leftover input quotes from the first unused token to the
  // end, so "x == 1 = 2" reports "= 2". Separators with nothing after them are accepted elsewhere,
  // but in "f(x) ; y" the y makes the rest an error, and the ";" is quoted with it.
  const Case cases[] = {
      {"python", "# only a comment\n\n", "empty expression"},
      {"go", "", "empty expression"},
      {"c", "c ? a", "conditional expression missing ':'"},
      {"c", "c ? a , b", "conditional expression missing ':'"},
      {"go", "f(a", "missing closing call delimiter"},
      {"go", "f(a b)", "missing closing call delimiter"},
      {"go", "a[1", "missing closing index delimiter"},
      {"python", "(a, b", "missing closing tuple delimiter"},
      {"python", "(a b", "missing closing parenthesis"},
      {"python", "[1, 2", "missing closing aggregate delimiter"},
      {"python", "[x for x in xs", "missing closing comprehension delimiter"},
      {"python", "[x for x in xs if x]", "the filter \"if\" of a comprehension has no counterpart in the canonical text"},
      {"python", "[x for 1 in xs]", "MISSING_STRUCTURED_PARSER_DATA: comprehension binding"},
      {"python", "[x for y z]", "MISSING_STRUCTURED_PARSER_DATA: comprehension binding"},
      {"go", ")", "expected expression near \")\""},
      {"go", "= 1", "expected expression near \"=\""},
      {"go", "a + ", "expected expression at end of input"},
      {"go", "-", "expected expression at end of input"},
      {"c", "c ? a :", "expected expression at end of input"},
      // A bracket left open at the end fails as an unclosed bracket, also
      // when its last operand is missing.
      {"go", "f(", "missing closing call delimiter"},
      {"go", "f(a,", "missing closing call delimiter"},
      {"go", "f(a +", "missing closing call delimiter"},
      {"go", "g(f(", "missing closing call delimiter"},
      {"go", "a[", "missing closing index delimiter"},
      {"go", "a[1 +", "missing closing index delimiter"},
      {"python", "(", "missing closing parenthesis"},
      {"python", "(a,", "missing closing tuple delimiter"},
      {"python", "[1,", "missing closing aggregate delimiter"},
      {"python", "{a:", "missing closing aggregate delimiter"},
      {"python", "[x for x in", "missing closing comprehension delimiter"},
      {"python", "[f(", "missing closing call delimiter"},
      {"c", "c ?", "conditional expression missing ':'"},
      {"python", "f(lambda x:", "missing closing call delimiter"},
      {"python", "lambda x", "lambda missing body delimiter"},
      {"python", "lambda x=", "lambda missing body delimiter"},
      {"r", "1:", "expected expression at end of input"},
      {"r", "f(1:)", "expected expression near \")\""},
      {"csharp", "=> x", "MISSING_STRUCTURED_PARSER_DATA: arrow closure"},
      {"csharp", "x =>", "MISSING_STRUCTURED_PARSER_DATA: arrow closure"},
      {"csharp", "x => { return x; }", "MISSING_STRUCTURED_PARSER_DATA: arrow closure body"},
      // Whatever follows a complete expression fails the analysis: read
      // past, it would vanish from the statement.
      {"go", "a b", "\"b\" follows the complete expression and belongs to none of it"},
      {"go", "x == 1 = 2", "\"= 2\" follows the complete expression and belongs to none of it"},
      {"r", "1 2", "\"2\" follows the complete expression and belongs to none of it"},
      {"python", "print(a) b", "\"b\" follows the complete expression and belongs to none of it"},
      {"java", "a + b)", "\")\" follows the complete expression and belongs to none of it"},
      {"kotlin", "f(x) ; y", "\"; y\" follows the complete expression and belongs to none of it"},
      {"python", "lambda v: v w", "\"w\" follows the complete expression and belongs to none of it"},
      {"csharp", "x => x y", "\"y\" follows the complete expression and belongs to none of it"},
      {"rust", "vec![1, 2] 3", "\"3\" follows the complete expression and belongs to none of it"},
      {"r", "(function(x) x + 1) 2", "\"2\" follows the complete expression and belongs to none of it"},
      // R function values the canonical text cannot hold.
      {"r", "function(x) { y <- x; y }",
       "a function value whose body in braces is no single expression has no counterpart in one expression"},
      {"r", "function(x) {}", "a function value with an empty body gives no value"},
      {"r", "function(x)", "the function has no body"},
      {"r", "function(x, ...) x", "the function parameter \".\" is no name"},
      {"r", "function(1) x", "the function parameter \"1\" is no name"},
      {"r", "function(x", "missing closing parenthesis of the function's parameters"},
      {"r", "function(x y) x", "missing closing parenthesis of the function's parameters"},
  };
  for (const auto& c : cases) {
    // Comparing with a list of one line also fails the row if the analysis succeeds, since events
    // would be rendered instead.
    EXPECT_EQ(Parse(c.language, c.code), Lines{"error: " + c.error}) << c.language << ": " << c.code;
  }
}

TEST(SemanticParser, FieldsOffsetsAndFamilies) {
  // The accented letter takes two bytes in UTF-8, which pulls byte offsets and code point offsets
  // apart for what follows it. The one expression also covers an index, a string, a power and a
  // sum.
  auto events = AnalyzeSemanticTokens("r", Tokenize("r", "é + a[1] ^ \"s\""));
  // Stops here on failure and prints the message, because value() below needs a successful result.
  ASSERT_TRUE(events.ok()) << events.error().Text();
  const auto& e = events.value();
  // The checks below index up to 6, so a wrong count has to end the test.
  ASSERT_EQ(e.size(), 7u);
  // é + a[1] ^ "s": é(0) a(1) 1(2) index(3) "s"(4) **(5) +(6)
  EXPECT_EQ(e[0].Fields, (std::map<std::string, std::string>{{"name", "é"}}));
  EXPECT_EQ(e[0].SourceOffset, 0);
  EXPECT_EQ(e[1].SourceOffset, 4);  // code points, not bytes
  // The whole map is compared, so an unexpected extra field on the literal would fail as well.
  EXPECT_EQ(e[2].Fields, (std::map<std::string, std::string>{{"literal_kind", "number"}, {"value", "1"}}));
  EXPECT_EQ(e[3].StructureKind, "index");
  // The base a is at 4, but the index event takes the position of its bracket.
  EXPECT_EQ(e[3].SourceOffset, 5);  // the "["
  EXPECT_EQ(e[3].FactFamily, "INDEX_SLICE");
  EXPECT_TRUE(e[3].Fields.empty());
  EXPECT_EQ(e[4].Fields.at("literal_kind"), "string");
  EXPECT_EQ(e[5].Fields, (std::map<std::string, std::string>{{"operation_id", "numeric.power"}, {"operator", "**"}}));
  // The offset is handed up from the left operand's event, not from its first token. That operand
  // is the index at 5, so the power is at 5 too, although its text begins with a at 4 and the
  // operator stands at 9.
  EXPECT_EQ(e[5].SourceOffset, 5);  // its left operand's offset (the index)
  // "+" has no operation_id, while the power above has one.
  EXPECT_EQ(e[6].Fields, (std::map<std::string, std::string>{{"operator", "+"}}));
  // These members stay at their defaults for the events of this expression.
  for (const auto& ev : e) {
    EXPECT_TRUE(ev.Action.empty());
    EXPECT_FALSE(ev.Semantic.is_set());
    // Holds for operands as well: the "+" event refers to its operands through its Roles, and
    // nothing is written back into them.
    EXPECT_EQ(ev.ParentID, 0);
  }

  // One operator spelling can mean different arithmetic, and operation_id keeps the meanings
  // apart.
  struct Op {
    std::string language;
    std::string code;
    std::string operation;
  };
  // Floor and truncation differ for operands of unlike sign. For -7 and 3 the floored quotient is
  // -3, which leaves 2 in Python; the truncated quotient is -2, which leaves -1 in C. Both are
  // written "%", so the language has to decide the id.
  const Op ops[] = {{"python", "a // b", "numeric.div.floor"},
                    {"python", "a % b", "numeric.mod.floor"},
                    {"c", "a % b", "numeric.rem.trunc"},
                    {"r", "a %% b", "numeric.mod.floor"},
                    {"go", "a ** b", "numeric.power"}};
  for (const auto& op : ops) {
    auto r = AnalyzeSemanticTokens(op.language, Tokenize(op.language, op.code));
    ASSERT_TRUE(r.ok()) << op.code;
    // The operator is recorded after both operands, which makes it the last event.
    EXPECT_EQ(r.value().back().Fields.at("operation_id"), op.operation) << op.code;
  }
  // Events are f 0, a 1, the literals 2 and 3, the sum 4 and the call 5.
  auto named = AnalyzeSemanticTokens("python", Tokenize("python", "f(a, k=1 + 2)"));
  ASSERT_TRUE(named.ok());
  // A positional argument lacks the field altogether instead of holding an empty name, hence count
  // and not at.
  EXPECT_EQ(named.value()[1].Fields.count("argument_name"), 0u);
  EXPECT_EQ(named.value()[4].StructureKind, "binary");
  // The name goes on the root event of the value, here the sum, and not on the literal that
  // directly follows "k=".
  EXPECT_EQ(named.value()[4].Fields.at("argument_name"), "k");
  EXPECT_EQ(named.value()[4].SourceOffset, 7);  // the value's offset, after "k="
  // The range stays one token inside a call too, so the argument is the single event 1, placed
  // right after "f(" at offset 2.
  auto range = AnalyzeSemanticTokens("swift", Tokenize("swift", "f(0..<n)"));
  ASSERT_TRUE(range.ok());
  EXPECT_EQ(range.value()[1].Fields.at("value"), "0..<n");
  // The kind is "number" even though the upper bound is a name.
  EXPECT_EQ(range.value()[1].Fields.at("literal_kind"), "number");
  EXPECT_EQ(range.value()[1].SourceOffset, 2);
  auto sub = AnalyzeSemanticTokens("go", Tokenize("go", "a - b"));
  // Subtraction gets no id, like "+" above, so a reader of the field has to expect it to be
  // absent.
  EXPECT_EQ(sub.value().back().Fields.count("operation_id"), 0u);

  // The two leading blanks make the offset check below meaningful: they count as positions.
  auto arrow = AnalyzeSemanticTokens("csharp", Tokenize("csharp", "  x => x"));
  ASSERT_TRUE(arrow.ok());
  // An arrow function carries this Action, whereas the Python lambda below leaves it empty, so
  // Action alone does not identify a closure; the structure kind does.
  EXPECT_EQ(arrow.value().back().Action, "function");
  EXPECT_EQ(arrow.value().back().FactFamily, "CLOSURE_FUNCTION_VALUE");
  // The closure is placed at its parameter, the first token at 2, not at the "=>" at 5 minus one,
  // which is 4.
  EXPECT_EQ(arrow.value().back().SourceOffset, 2);
  EXPECT_TRUE(arrow.value().back().Fields.empty());
  auto lambda = AnalyzeSemanticTokens("python", Tokenize("python", "f(lambda: 0)"));
  ASSERT_TRUE(lambda.ok());
  // Event 2 is the closure, after f and the literal of its body.
  EXPECT_TRUE(lambda.value()[2].Action.empty());
  // The position of the word "lambda", just past "f(". With no parameters there is no earlier
  // operand to take it from.
  EXPECT_EQ(lambda.value()[2].SourceOffset, 2);
}

// Python's "%" appears as "%%" in the events, so that rewriting must not show in the caller's
// token list.
TEST(SemanticParser, CallerTokensStayUnchanged) {
  auto tokens = Tokenize("python", "a % b");
  auto copy = tokens;
  ASSERT_TRUE(AnalyzeSemanticTokens("python", tokens).ok());
  ASSERT_EQ(tokens.size(), copy.size());
  // Token 1 is the operator between a and b. Were the list rewritten in place, it would read "%%"
  // here.
  EXPECT_EQ(tokens[1].Text, "%");
}

// Deep input has to end in an ordinary error. Each way of nesting is tried on its own, because a
// bound that counts only brackets would miss prefix signs, arrow bodies and powers.
TEST(SemanticParser, NestingIsBounded) {
  // Sixty levels are expected to pass, so lowering the limit too far breaks this check.
  std::string ok = std::string(60, '(') + "x" + std::string(60, ')');
  EXPECT_TRUE(AnalyzeSemanticTokens("go", Tokenize("go", ok)).ok());
  std::string deep = std::string(5000, '(') + "x" + std::string(5000, ')');
  auto r = AnalyzeSemanticTokens("go", Tokenize("go", deep));
  ASSERT_FALSE(r.ok());
  // The text is built from the constant, so changing the limit does not require a new message
  // here.
  EXPECT_EQ(r.error().Text(), Sprintf("expression nesting exceeds %d levels", kMaxSemanticNesting));
  // No bracket is involved: a sign takes the signed expression after it as its operand.
  std::string negations(5000, '-');
  EXPECT_FALSE(AnalyzeSemanticTokens("go", Tokenize("go", negations + "x")).ok());
  // The body of an arrow function is the next arrow function, so 3000 of them lie inside one
  // another.
  std::string arrows;
  for (int i = 0; i < 3000; ++i) arrows += "a => ";
  EXPECT_FALSE(AnalyzeSemanticTokens("csharp", Tokenize("csharp", arrows + "a")).ok());
  // Powers group from the right, so the right operand of the first "**" holds the other 2999. This
  // is the counterpart of the sum below, which has the same length but must pass.
  std::string powers = "a";
  for (int i = 0; i < 3000; ++i) powers += " ** a";
  EXPECT_FALSE(AnalyzeSemanticTokens("go", Tokenize("go", powers)).ok());
  // Guards against a limit that counts operators instead of depth: a long flat sum is valid input.
  std::string sums = "a";
  for (int i = 0; i < 3000; ++i) sums += " + a";
  EXPECT_TRUE(AnalyzeSemanticTokens("go", Tokenize("go", sums)).ok());  // left-nested: no depth
}

TEST(SemanticEvents, FamiliesAndPrecedence) {
  // Kinds come in a lowercase form and a form ending in Stmt or Expr. The match is exact,
  // including case: "loop" belongs to ITERATION but "Loop" to no family. An empty family is the
  // answer for a kind that has none, such as "call", and for an empty kind.
  const std::pair<std::string, std::string> families[] = {
      {"loop", "ITERATION"},         {"while", "ITERATION"},          {"foreach", "ITERATION"},
      {"LoopStmt", "ITERATION"},     {"ForEachStmt", "ITERATION"},    {"iteration", "ITERATION"},
      {"IterationExpr", "ITERATION"}, {"tuple", "CONTAINER"},          {"TupleExpr", "CONTAINER"},
      {"aggregate", "CONTAINER"},    {"AggregateExpr", "CONTAINER"},  {"comprehension", "CONTAINER"},
      {"ComprehensionExpr", "CONTAINER"}, {"index", "INDEX_SLICE"},   {"slice", "INDEX_SLICE"},
      {"IndexExpr", "INDEX_SLICE"},  {"SliceExpr", "INDEX_SLICE"},    {"lambda", "CLOSURE_FUNCTION_VALUE"},
      {"closure", "CLOSURE_FUNCTION_VALUE"}, {"function", "CLOSURE_FUNCTION_VALUE"},
      {"ClosureExpr", "CLOSURE_FUNCTION_VALUE"}, {"FunctionExpr", "CLOSURE_FUNCTION_VALUE"},
      {"Loop", ""},                  {"for", ""},                     {"call", ""},
      {"", ""}};
  for (const auto& [kind, family] : families) EXPECT_EQ(ParsedFamilyForStructure(kind), family) << kind;

  // A higher level binds tighter: with "-" at 6 and "%" at 7, the product side of "a + b % c" is
  // grouped first. The levels asserted here run from 1 for "?" to 9 for "@".
  EXPECT_EQ(SemanticPrecedenceLevel("?"), 1);
  EXPECT_EQ(SemanticPrecedenceLevel("|"), 2);
  EXPECT_EQ(SemanticPrecedenceLevel("&&"), 3);
  EXPECT_EQ(SemanticPrecedenceLevel(">="), 4);
  EXPECT_EQ(SemanticPrecedenceLevel(">>"), 5);
  EXPECT_EQ(SemanticPrecedenceLevel("-"), 6);
  // Python's "//" reaches the events under this name; the spelling "//" itself has no level, as
  // the loop below checks.
  EXPECT_EQ(SemanticPrecedenceLevel("%/%"), 7);
  EXPECT_EQ(SemanticPrecedenceLevel("%"), 7);
  EXPECT_EQ(SemanticPrecedenceLevel("**"), 8);
  EXPECT_EQ(SemanticPrecedenceLevel("@"), 9);
  // 0 means no binary level. The function gets no language, so ":" is 0 here even though R's "1:n"
  // parses as a binary event.
  for (const char* none : {":", "//", ".", "=", "<-", "=>", ""}) EXPECT_EQ(SemanticPrecedenceLevel(none), 0) << none;

  // Both events start with ID 0, so just the second needs one set to form the sequence 0, 1.
  std::vector<CanonicalSemanticEvent> events(2);
  events[1].ID = 1;
  // The role belongs to event 1 and points to event 0 as its first operand.
  events[1].Roles.push_back(CanonicalRoleFact{1, 0, 0, "operand"});
  // Shifting lets a list numbered from 0 take a place after five other events without clashing
  // IDs.
  ShiftSemanticEvents(events, 5);
  EXPECT_EQ(events[0].ID, 5);
  EXPECT_EQ(events[1].ID, 6);
  // The owner's ID and the child's ID both move by 5, from 1 and 0 to 6 and 5. The ordinal stays
  // 0, since it counts places within the role. Moving only one of the IDs would leave the link
  // pointing to the wrong event.
  EXPECT_EQ(events[1].Roles[0], (CanonicalRoleFact{6, 5, 0, "operand"}));
  CanonicalSemanticEvent copy = events[1];
  EXPECT_EQ(copy, events[1]);
  // Even a default operand makes the lists differ in length, which shows that equality looks at
  // Operands too.
  copy.Operands.push_back(CanonicalOperandFact{});
  EXPECT_FALSE(copy == events[1]);
}

}  // namespace
}  // namespace qm::matrixir
