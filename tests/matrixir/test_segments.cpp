// Statement segmentation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrixir/graph.h"
#include "matrixir/segments.h"

namespace qm::matrixir {
namespace {

// Chains the steps that segmentation needs: the lexical graph yields the lexemes, the token
// structure is worked out from those lexemes, and statementSegments takes both with the same code.
// The structure describes exactly these lexemes, so the two must stay a pair. Both value() calls
// are unchecked, so a row must hold code that the first two steps accept; empty code is such a
// case.
std::vector<sourceLine> Segments(const std::string& source, const std::string& code) {
  auto lexical = BuildLexicalGraph(source, code).value();
  auto structure = AnalyzeTokenStructure(lexical.lexemes).value();
  return statementSegments(source, code, lexical.lexemes, structure);
}

// Reads text rather than trim. The two differ once an else join has emptied a segment: its text is
// still "}" while its trim is "".
std::vector<std::string> Texts(const std::vector<sourceLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.text);
  return out;
}

std::vector<std::string> Trims(const std::vector<sourceLine>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.trim);
  return out;
}

// Compares trims. A line break inside a statement becomes two spaces whatever the indent was: "x
// -\n    1" has four blanks and gives "x -  1". A "{" or "else" joined from the next line gets one
// space instead.
TEST(StatementSegments, Cases) {
  struct Case {
    std::string source;
    std::string code;
    // An empty string stands for a segment that stays in the list after its "}" has moved to the
    // else; an empty list means no segment at all, as for ";;".
    std::vector<std::string> trims;
  };
  const Case cases[] = {
      {"go", "x := 1; y := 2", {"x := 1", "y := 2"}},
      {"go", "for i := 0; i < n; i++ {\n  s += i\n}", {"for i := 0; i < n; i++ {", "s += i", "}"}},
      {"c", "if (x) { a = 1; } else { b = 2; }", {"if (x) {", "a = 1", "", "} else {", "b = 2", "}"}},
      {"go", "f(a,\n  b)\ng()", {"f(a,  b)", "g()"}},
      {"c", "x = cond\n? a\n: b;", {"x = cond  ? a  : b"}},
      {"c", "x = c ?\na : b", {"x = c ?  a : b"}},
      {"r", "f <- function\n(x) x + 1", {"f <- function  (x) x + 1"}},
      {"r", "g <- \\\n(x) x", {"g <- \\  (x) x"}},
      // R reads on past a line end while the expression wants an operand.
      {"r", "x <- 1 +\n  2\ny <- 3", {"x <- 1 +  2", "y <- 3"}},
      {"r", "ok <- a > 1 &&\n  b < 3", {"ok <- a > 1 &&  b < 3"}},
      {"r", "x <-\n  5\nprint(x)", {"x <-  5", "print(x)"}},
      {"r", "z <- (x +\n  y) *\n  2", {"z <- (x +  y) *  2"}},
      {"r", "v <- 1:\n  3", {"v <- 1:  3"}},
      {"r", "f(a,\n  b)\ng()", {"f(a,  b)", "g()"}},
      {"r", "if (x) {\n  y <- x -\n    1\n}", {"if (x) {", "y <- x -  1", "}"}},
      // A complete line ends the statement, whatever the next begins with.
      {"r", "x <- 1\n-2", {"x <- 1", "-2"}},
      {"r", "x <- 1 # a +\ny <- 2", {"x <- 1", "y <- 2"}},
      {"go", "p := Point{\n  X: 1,\n  Y: 2,\n}\nq := 3", {"p := Point{  X: 1,  Y: 2,  }", "q := 3"}},
      {"go", "func main() {\n  fmt.Println(1)\n}", {"func main() {", "fmt.Println(1)", "}"}},
      {"java", "class Main {\n}", {"class Main {", "}"}},
      {"c", "while (x) { x--; }", {"while (x) {", "x--", "}"}},
      {"csharp", "foreach (var x in xs) {\n  s += x;\n}", {"foreach (var x in xs) {", "s += x", "}"}},
      {"c", "a = 1; // one\n/* two */ b = 2", {"a = 1", "b = 2"}},
      {"c", ";;", {}},
      {"c", "if (x) {\n}\nelsewhere = 1", {"if (x) {", "", "} elsewhere = 1"}},
      {"r", "", {}},
      // A C-style for header ends at its ")": the ";" after its statement
      // ends that statement.
      {"c", "for (i = 0; i < 3; i++) s += i; t = s;", {"for (i = 0; i < 3; i++) s += i", "t = s"}},
      {"kotlin", "for (i in 0..3) s += i; t = s", {"for (i in 0..3) s += i", "t = s"}},
      // A "{" opening the line after a block header belongs to the header.
      {"c", "int main(void)\n{\n  if (x)\n  {\n    y = 1;\n  }\n  else\n  {\n    y = 2;\n  }\n}",
       {"int main(void) {", "if (x) {", "y = 1", "", "} else {", "y = 2", "}", "}"}},
      {"r", "f <- function(x)\n{\n  x\n}", {"f <- function(x) {", "x", "}"}},
      // ... but not after a statement, nor after a header that ended at ";".
      {"c", "x = 1;\n{ y = 2; }", {"x = 1", "{ y = 2; }"}},
      {"c", "while (x--);\n{ y = 2; }", {"while (x--)", "{ y = 2; }"}},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the code is printed to show which one failed; EXPECT lets the
    // remaining rows run.
    EXPECT_EQ(Trims(Segments(c.source, c.code)), c.trims) << c.code;
  }
}

TEST(StatementSegments, ElseJoinKeepsTheEmptiedSegmentText) {
  auto lines = Segments("c", "if (x) { a = 1; } else { b = 2; }");
  // The emptied "}" segment still counts, which makes six; the indexes below rely on this size.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[2].text, "}");
  EXPECT_EQ(lines[2].trim, "");
  EXPECT_EQ(lines[3].text, "} else {");
  ASSERT_EQ(lines[3].tokens.size(), 3u);
  EXPECT_EQ(lines[3].tokens[1].Text, "else");
  // Counted within the joined text: "}" is at 0, the blank at 1, "else" at 2. In the whole code
  // the same word stands at 18.
  EXPECT_EQ(lines[3].tokens[1].Start, 2);
}

TEST(StatementSegments, IndentStartAndTokens) {
  const std::string code = "a = 1\n\tb = 2; c = 3\n  \xC3\xA9 = 4 # note\n";
  auto lines = Segments("python", code);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(Texts(lines), (std::vector<std::string>{"a = 1", "b = 2", "c = 3", "\xC3\xA9 = 4"}));
  EXPECT_EQ(lines[0].indent, 0);
  EXPECT_EQ(lines[1].indent, 4);
  EXPECT_EQ(lines[2].indent, 4);  // the line's indent, not the column
  EXPECT_EQ(lines[3].indent, 2);
  EXPECT_EQ(lines[0].start, 0);
  // "a = 1" fills 0 to 4, the line feed is 5 and the tab 6, so start is the first character past
  // the indent.
  EXPECT_EQ(lines[1].start, 7);
  EXPECT_EQ(lines[2].start, 14);
  EXPECT_EQ(lines[3].start, 22);
  ASSERT_EQ(lines[3].tokens.size(), 3u);
  // Code points again: the two-byte letter takes one position, so "=" is at 2, where a byte count
  // would give 3.
  EXPECT_EQ(lines[3].tokens[1].Start, 2);
}

// Whether a segment ended at ";" and whether it begins on the line the one
// before it ended on.
TEST(StatementSegments, SeparatorAndSameLineMarks) {
  auto lines = Segments("python", "if c: a = 1; b = 2\nd = 3;\n");
  // The ":" of the header ends no segment, so the body up to the first ";" stays with "if c".
  ASSERT_EQ(Texts(lines), (std::vector<std::string>{"if c: a = 1", "b = 2", "d = 3"}));
  EXPECT_TRUE(lines[0].semicolon);
  EXPECT_FALSE(lines[0].continues);
  EXPECT_FALSE(lines[1].semicolon);
  EXPECT_TRUE(lines[1].continues);
  EXPECT_TRUE(lines[2].semicolon);
  EXPECT_FALSE(lines[2].continues);
}

TEST(StatementSegments, IndentAfterLineFeedInsideAComment) {
  auto lines = Segments("c", "/* a\n   b */ x = 1");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].indent, 3);
  EXPECT_EQ(lines[0].start, 13);
}

TEST(Indentation, Cases) {
  EXPECT_EQ(indentation(""), 0);
  EXPECT_EQ(indentation("  x"), 2);
  // The leading tab counts four and the blank one. In the next row the count stops at the vertical
  // tab, so the blank after it adds nothing.
  EXPECT_EQ(indentation("\t x"), 5);
  EXPECT_EQ(indentation(" \v x"), 1);
}

}  // namespace
}  // namespace qm::matrixir
