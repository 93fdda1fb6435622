// C's vectors made at run time: which operands the helpers can count, the
// calls they are written as, and the helpers compiled and run under
// AddressSanitizer where gcc is installed (the orders, the recycling of an
// element-wise paste, the holds given back).
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/native/c_vectors.h"
#include "prelude_run.h"

namespace qm {
namespace {

// Each test or table row takes a generator of its own, because calls made with it leave things
// behind in it: cVectorDeclaration writes to its maps, and other calls add to the helper texts it
// will hand out.
targetGen Gen() {
  targetGen g;
  g.target = "c";
  g.nativeDirect = true;
  return g;
}

TEST(CVectors, OperandsAreCountedByWhatHoldsThem) {
  // The text and element go to cVectorOperand, and the last three fields are what it must answer.
  // When counted is false, count and owned are placeholders that nothing compares.
  struct Row {
    std::string name, text, element;
    bool counted;
    std::string count;
    bool owned;
  };
  const std::vector<Row> rows = {
      {"array written in the program", "nums", "double", true, "sizeof(nums) / sizeof(double)", false},
      {"array of texts", "words", "const char*", true, "sizeof(words) / sizeof(const char*)", false},
      {"compound literal", "(const char*[]){\"a\"}", "const char*", true,
       "sizeof((const char*[]){\"a\"}) / sizeof(const char*)", false},
      {"vector parameter", "xs", "double", true, "xs_count", false},
      {"block just made", "uast_sorted_numbers(nums, 3, 0, 0)", "double", true, "", true},
      {"block inside a larger expression", "uast_sorted_numbers(nums, 3, 0, 0)[0]", "double", false, "", false},
      {"a name of no known vector", "other", "double", false, "", false},
      {"an element of another kind", "nums", "int64_t", false, "", false},
  };
  for (const Row& r : rows) {
    targetGen g = Gen();
    // The two registrations lead to different counts. A name in directVectors is a real array, so
    // sizeof gives its length. A parameter such as xs is a pointer in C, where sizeof would give
    // the pointer's size, so its length has to come from the expression stored in cVectorLengths.
    g.directVectors = {"nums", "words"};
    g.cVectorLengths = {{"xs", "xs_count"}};
    const std::optional<cVector> v = cVectorOperand(g, r.text, r.element);
    ASSERT_EQ(v.has_value(), r.counted) << r.name;
    // A refused operand ends here, since the lines below read through v. An owned block passes
    // with an empty count: its length is not written out, and the calls that take it over pass 0
    // in that place.
    if (!v) continue;
    EXPECT_EQ(v->count, r.count) << r.name;
    EXPECT_EQ(v->owned, r.owned) << r.name;
  }
}

TEST(CVectors, CallsPassCountsOrHandOverTheirBlocks) {
  targetGen g = Gen();
  // The fields are the text, the element, the count and whether the block is owned. The two
  // operands differ in element as well as in ownership, so the expected calls show both the choice
  // between numbers and texts and the way a block is handed over.
  const cVector nums{"nums", "double", "3", false};
  const cVector made{"uast_reversed_texts(w, 2, 0)", "const char*", "", true};
  // After the vector come the count, the descending flag and the hand-over flag. The borrowed nums
  // gives 3, 1, 0. The owned block on the next line gives 0, 0, 1: no count, ascending, and the
  // helper releases its argument.
  EXPECT_EQ(cSorted(g, nums, true), "uast_sorted_numbers(nums, 3, 1, 0)");
  EXPECT_EQ(cSorted(g, made, false), "uast_sorted_texts(uast_reversed_texts(w, 2, 0), 0, 0, 1)");
  EXPECT_EQ(cReversed(g, nums), "uast_reversed_numbers(nums, 3, 0)");
  EXPECT_EQ(cTextCase(g, "uast_paste(\"\", \"s\", a)", true, true), "uast_text_case(uast_paste(\"\", \"s\", a), 1, 1)");
  EXPECT_EQ(cTextsCase(g, made, false), "uast_texts_case(uast_reversed_texts(w, 2, 0), 0, 0, 1)");
  // One part of each sort: a fixed text, a vector and a number. Each adds one letter to the
  // format, here sGg, and the letter tells the helper which arguments to read. G takes a pointer
  // and a count. The casts matter because the argument types vary with the letters, so C has no
  // parameter type to convert 3 or n to.
  std::vector<cPastePart> parts(3);
  parts[0].text = "\"item\"";
  parts[0].isText = true;
  parts[1].vector = nums;
  parts[2].text = "n";
  EXPECT_EQ(cPasteEach(g, "\"-\"", parts, std::nullopt),
            "uast_paste_each(\"-\", \"sGg\", \"item\", nums, (size_t)(3), (double)(n))");
  // With an owned vector of texts the letter turns from G to T and the count argument disappears.
  // The collapsing call then takes the pasted block over in the same way, with 0 for the count and
  // 1 for the release.
  parts[1].vector = made;
  EXPECT_EQ(cPasteEach(g, "\"\"", parts, std::string("\"+\"")),
            "uast_collapse(\"+\", uast_paste_each(\"\", \"sTg\", \"item\", uast_reversed_texts(w, 2, 0), (double)(n)), "
            "0, 1)");
  // Every block a helper makes is one a name or a loop adopts.
  for (const std::string text : {cSorted(g, nums, false), cReversed(g, made), cTextsCase(g, made, true),
                                 cPasteEach(g, "\"\"", parts, std::nullopt)}) {
    EXPECT_TRUE(cOwnedVector(text)) << text;
  }
  // Collapsing joins the elements into one text, so the result is no vector block. Adopting it as
  // one would release it in the wrong way.
  EXPECT_FALSE(cOwnedVector(cPasteEach(g, "\"\"", parts, std::string("\",\""))));
  // Declaring also registers the name, so this call has to come before the lookups below. The
  // marker in front depends on the element, because a block of texts holds its texts as well as
  // its own memory.
  EXPECT_EQ(cVectorDeclaration(g, "up", cSorted(g, nums, false), "double"),
            "UAST_HELD_NUMBERS double* up = uast_sorted_numbers(nums, 3, 0, 0);");
  // The new name is a pointer, so later operands get its length from the block itself and not from
  // sizeof.
  EXPECT_EQ(g.cVectorLengths.at("up"), "uast_vec_count(up, sizeof(double))");
  EXPECT_EQ(cVectorDeclaration(g, "ws", "uast_texts_case(w, 2, 1, 0)", "const char*"),
            "UAST_HELD_TEXTS const char** ws = uast_texts_case(w, 2, 1, 0);");
  EXPECT_EQ(g.cArrayElements.at("ws"), "const char*");
}

class CVectorRun : public testutil::ScratchDirTest {};

// The helpers driven directly, built with AddressSanitizer (a use after free
// or a block lost at exit fails the run); each line prints the elements of
// one result and the number of blocks alive after it is released.
TEST_F(CVectorRun, OrdersRecyclingAndHolds) {
  const std::string gcc = testutil::FindTool("gcc");
  if (gcc.empty()) GTEST_SKIP() << "gcc not installed; vector helpers not compiled";
  // The calls below are made for what they leave in this generator, and their returned texts are
  // dropped. Each one registers the C helpers it needs, which helperTexts then gives back as
  // source.
  targetGen g = Gen();
  const cVector v{"v", "double", "1", false};
  const cVector t{"t", "const char*", "1", false};
  // Numbers and texts have separate sorting helpers, so both are asked for. No call here reverses
  // a vector or changes the case of a whole one, yet the program uses those helpers too, so their
  // source has to arrive with the rest.
  cSorted(g, v, false);
  cSorted(g, t, false);
  cTextCase(g, "t", false, true);
  std::vector<cPastePart> parts(1);
  parts[0].vector = t;
  // The separator makes this one call bring in both the element-wise paste and the collapse.
  cPasteEach(g, "\"\"", parts, std::string("\"+\""));
  std::string program = "#include <stdio.h>\n";
  // The helpers go ahead of the driver functions and main, since C needs a function declared
  // before it is used.
  for (const std::string& text : g.helperTexts()) program += text;
  // In a raw string the escapes reach the C compiler as written. The two printing functions
  // release their vector before printing the count, so a correct result ends in 0. The tags line
  // prints its count while the joined text is still alive, which gives 1. In the scoped block four
  // are alive: the array held, its texts k3 and k10, and the sorted numbers.
  program += R"c(
static void numbers(const char* label, double* v) {
    printf("%s\t", label);
    for (size_t i = 0; i < uast_vec_count(v, sizeof *v); ++i) printf("%s%g", i ? " " : "", v[i]);
    uast_vec_release(v, 0);
    printf(" | %zu\n", uast_text_count);
}
static void texts(const char* label, const char** v) {
    printf("%s\t", label);
    for (size_t i = 0; i < uast_vec_count(v, sizeof *v); ++i) printf("%s%s", i ? " " : "", v[i]);
    uast_vec_release(v, 1);
    printf(" | %zu\n", uast_text_count);
}
int main(void) {
    double nums[] = {3, 10, 2, -1.5, 10};
    const char* words[] = {"pear", "apple", "fig", "Zebra", "\xc3\xa9t\xc3\xa9", "apple"};
    numbers("up", uast_sorted_numbers(nums, 5, 0, 0));
    numbers("down", uast_sorted_numbers(nums, 5, 1, 0));
    numbers("rev", uast_reversed_numbers(nums, 5, 0));
    numbers("rev of sorted", uast_reversed_numbers(uast_sorted_numbers(nums, 5, 0, 0), 0, 1));
    numbers("none", uast_sorted_numbers((double*)0, 0, 0, 0));
    texts("words up", uast_sorted_texts(words, 6, 0, 0));
    texts("words down", uast_sorted_texts(words, 6, 1, 0));
    texts("words rev", uast_reversed_texts(words, 6, 0));
    printf("words kept\t%s %s\n", words[0], words[5]);
    const char* tags = uast_collapse(",", uast_paste_each("", "sGs", "item", nums, (size_t)3, "!"), 0, 1);
    printf("tags\t%s | %zu\n", tags, uast_text_count);
    uast_text_release(tags);
    texts("recycled", uast_paste_each("-", "SG", words, (size_t)2, nums, (size_t)5));
    texts("empty part", uast_paste_each(" ", "sS", "a", words, (size_t)0));
    texts("all empty", uast_paste_each("", "S", words, (size_t)0));
    texts("owned parts", uast_paste_each("", "oTg", uast_paste("", "s", "x"), uast_reversed_texts(words, 2, 0), 1.0));
    texts("upper", uast_texts_case(words, 6, 1, 0));
    printf("lower\t%s", uast_text_shown(uast_text_case(uast_paste("", "s", "MiXed \xc3\x89"), 0, 1)));
    uast_text_unshow(1);
    printf(" | %zu\n", uast_text_count);
    /* A sorted block of joined texts holds each text: the texts outlive the
       vector they were made in. */
    const char** made = uast_paste_each("", "sG", "n", nums, (size_t)3);
    const char** sorted = uast_sorted_texts(made, 3, 1, 0);
    uast_vec_release(made, 1);
    texts("outlive", sorted);
    {
        UAST_HELD_TEXTS const char** held = uast_paste_each("", "sG", "k", nums, (size_t)2);
        UAST_HELD_NUMBERS double* up = uast_sorted_numbers(nums, 5, 0, 0);
        printf("scoped\t%s %g | %zu\n", held[1], up[4], uast_text_count);
    }
    printf("after scope\t%zu\n", uast_text_count);
    return 0;
}
)c";
  // The unnamed stream is destroyed at the end of this statement, which closes the file before gcc
  // reads it.
  std::ofstream(dir_ / "vectors.c") << program;
  // Warnings fail the build, so the generated helpers must compile cleanly under -Wall. Unused
  // functions are excepted, because the registered helper source may hold static functions that
  // main does not call.
  const ProcessOutcome built = testutil::RunIn(
      dir_, gcc,
      {"-std=c11", "-Wall", "-Werror", "-Wno-unused-function", "-g", "-fsanitize=address,undefined", "-fno-omit-frame-pointer", "-o",
       "vectors", "vectors.c", "-lm"});
  ASSERT_TRUE(built.success()) << built.output;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "vectors").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  // Texts sort by their bytes: Zebra comes before apple, and the accented word, which starts with
  // byte 0xC3, comes last. Sorted downwards as text, n10 falls behind n2. In the recycled row two
  // words run against five numbers, so the fifth is pear again. A vector of length zero beside a
  // fixed text counts as an empty text and still gives one element, but alone it gives none.
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"up", "-1.5 2 3 10 10 | 0"},
                                         {"down", "10 10 3 2 -1.5 | 0"},
                                         {"rev", "10 -1.5 2 10 3 | 0"},
                                         {"rev of sorted", "10 10 3 2 -1.5 | 0"},
                                         {"none", " | 0"},
                                         {"words up", "Zebra apple apple fig pear \xc3\xa9t\xc3\xa9 | 0"},
                                         {"words down", "\xc3\xa9t\xc3\xa9 pear fig apple apple Zebra | 0"},
                                         {"words rev", "apple \xc3\xa9t\xc3\xa9 Zebra fig apple pear | 0"},
                                         {"words kept", "pear apple"},
                                         {"tags", "item3!,item10!,item2! | 1"},
                                         {"recycled", "pear-3 apple-10 pear-2 apple--1.5 pear-10 | 0"},
                                         {"empty part", "a  | 0"},
                                         {"all empty", " | 0"},
                                         {"owned parts", "xapple1 xpear1 | 0"},
                                         {"upper", "PEAR APPLE FIG ZEBRA \xc3\xa9T\xc3\xa9 APPLE | 0"},
                                         {"lower", "mixed \xc3\x89 | 0"},
                                         {"outlive", "n3 n2 n10 | 0"},
                                         {"scoped", "k10 10 | 4"},
                                         {"after scope", "0"},
                                     });
}

}  // namespace
}  // namespace qm
