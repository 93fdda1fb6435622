// Layout documents and their printer, and the two list utilities.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/codegen/assembly/layout.h"

namespace qm {
namespace {

// Builds small document trees of text, concatenations, indents and hard lines, prints them and
// compares the exact string, then pins how two string-list functions join and sort. The short
// builders keep each tree readable as nested calls beside its expected text.
Doc T(std::string s) { return DocText{std::move(s)}; }
Doc Cat(std::vector<Doc> parts) { return DocConcat{std::move(parts)}; }
Doc Ind(std::string by, Doc body) { return DocIndent{std::move(by), std::move(body)}; }
Doc Br() { return DocHardLine{}; }

TEST(Formatter, PrintsDocuments) {
  struct Case {
    std::string name;
    Doc doc;
    std::string printed;
  };
  // An indent's prefix is written after a hard line inside it, never at its own start, so a
  // newline within a text node ("x\ny") gets none.
  const std::vector<Case> cases = {
      {"indent ends with its body", Cat({T("a"), Ind("  ", Cat({Br(), T("b")})), Br(), T("c")}), "a\n  b\nc"},
      {"text lines get no prefix", Ind("  ", Cat({T("x\ny"), Br(), T("z")})), "x\ny\n  z"},
      {"top-level hard line", Br(), "\n"},
      {"absent root", Doc(), ""},
      {"absent parts", Cat({Doc(), T("a"), Doc()}), "a"},
      {"nested indents accumulate",
       Cat({T("{"), Ind("\t", Cat({Br(), T("if"), Ind("..", Cat({Br(), T("x")}))})), Br(), T("}")}),
       "{\n\tif\n\t..x\n}"},
      {"first line never prefixed", Ind("    ", T("a")), "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(UniversalFormatter{}.Format(c.doc), c.printed) << c.name;
}

TEST(Formatter, NewlineAndIndentSettings) {
  Doc doc = Cat({T("a"), Ind("  ", Cat({Br(), T("b")}))});
  EXPECT_EQ((UniversalFormatter{"", ""}.Format(doc)), "a\n  b");
  // The first setting leaves this output unchanged; the second replaces the newline, and an empty
  // one falls back to "\n".
  EXPECT_EQ((UniversalFormatter{"\t", ""}.Format(doc)), (UniversalFormatter{"", ""}.Format(doc)));
  EXPECT_EQ((UniversalFormatter{"", "\r\n"}.Format(doc)), "a\r\n  b");
}

TEST(Formatter, DeepDocumentsPrintAndDropWithoutRecursion) {
  // A million nested concatenations and indents: printing and dropping the
  // tree must not use the call stack.
  Doc doc = T("x");
  for (int i = 0; i < 1000000; ++i) doc = (i % 2 == 0) ? Cat({T("a"), doc}) : Ind("", Cat({Br(), doc}));
  std::string out = UniversalFormatter{}.Format(doc);
  // Each of the million rounds adds one character, "a" or a newline, to the initial "x". The last
  // round, i = 999999, is odd, so the output opens with a newline.
  EXPECT_EQ(out.size(), 1000001u);
  EXPECT_EQ(out.substr(0, 3), "\na\n");
  EXPECT_EQ(out.substr(out.size() - 2), "ax");
  // A document shared by two parents prints twice and survives the drop of
  // one parent.
  Doc shared = Cat({T("s"), Br()});
  {
    Doc parent = Cat({shared, Ind("-", shared)});
    EXPECT_EQ(UniversalFormatter{}.Format(parent), "s\ns\n-");
  }
  EXPECT_EQ(UniversalFormatter{}.Format(shared), "s\n");
}

TEST(Helpers, RenderTargetHelpers) {
  EXPECT_EQ(renderTargetHelpers({"x", "", "y", "x"}), "x\ny");
  EXPECT_EQ(renderTargetHelpers({}), "");
  EXPECT_EQ(renderTargetHelpers({"", ""}), "");
  // A trailing newline is kept and the separator still added, hence the blank line.
  EXPECT_EQ(renderTargetHelpers({"a\n", "b"}), "a\n\nb");
}

TEST(Helpers, UniqueSorted) {
  EXPECT_EQ(uniqueSorted({"b", "a", "b", ""}), (std::vector<std::string>{"", "a", "b"}));
  // Order is by byte value: "R" (82), "Z" (90), "r" (114).
  EXPECT_EQ(uniqueSorted({"r_call", "RValue", "Zdr"}), (std::vector<std::string>{"RValue", "Zdr", "r_call"}));
  EXPECT_TRUE(uniqueSorted({}).empty());
}

}  // namespace
}  // namespace qm
