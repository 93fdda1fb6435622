/*
 * Reads C printf formats into a spec and writes the spec back as normalised text. parseCFormat
 * returns either a spec or an error, so each test checks ok() before it touches the value or the
 * error. Accepted formats are compared after the trip through formatText, refused ones by their
 * exact message.
 */
#include "support/format_spec.h"

#include <gtest/gtest.h>

#include <string>

namespace qm {
namespace {

// A format read and written back: flags in C's order, "%i" as "%d",
// length modifiers dropped, "%%" kept.
TEST(FormatSpec, ReadsConversionsAndWritesThemBack) {
  struct Case {
    const char* format;
    const char* written;
    std::size_t conversions;
  };
  // The last column counts conversions that take a value, so "%%" adds nothing: "100%% of %s" has
  // one.
  const Case cases[] = {
      {"%.2f\n", "%.2f\n", 1},
      {"%5d|%-8s|%c", "%5d|%-8s|%c", 3},
      {"%ld %lld %hhu %zu", "%d %d %u %u", 4},
      {"%i", "%d", 1},
      {"100%% of %s", "100%% of %s", 1},
      {"%0+8.3e %#x %#o % d", "%+08.3e %#x %#o % d", 4},
      // C ignores "0" beside "-" and " " beside "+".
      {"%-08d %+ d", "%-8d %+d", 2},
      {"%G %E %F %X", "%G %E %F %X", 4},
      {"no conversions", "no conversions", 0},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    auto spec = parseCFormat(c.format);
    // An ASSERT because the next lines dereference the result; it ends the whole test at the first
    // refused format.
    ASSERT_TRUE(spec.ok()) << c.format << ": " << spec.error().Text();
    EXPECT_EQ(formatText(*spec), c.written) << c.format;
    EXPECT_EQ(spec->conversions(), c.conversions) << c.format;
  }
}

TEST(FormatSpec, RefusesWhatItCannotCarryByName) {
  struct Case {
    std::string format;
    const char* error;
  };
  // The message quotes the conversion only up to the character that decided the refusal, so "%1$d"
  // is named as "%1$". The twenty-digit width exceeds 64 bits and still has to give the ordinary
  // limit error, so its digits must not wrap round to a small number.
  const Case cases[] = {
      {"50%", "the format ends with a lone \"%\""},
      {"%", "the format ends with a lone \"%\""},
      {"%5", "the format ends inside the conversion \"%5\""},
      {"%*d", "the conversion \"%*\" takes its width from a value"},
      {"%.*f", "the conversion \"%.*\" takes its precision from a value"},
      {"%1$d", "the conversion \"%1$\" names its value by position"},
      {"%a", "the format conversion \"%a\" has no counterpart"},
      {"%n", "the format conversion \"%n\" has no counterpart"},
      {"%99999999999999999999d", "a format width above 1024"},
      {"%.2000f", "a format precision above 1024"},
  };
  for (const Case& c : cases) {
    auto spec = parseCFormat(c.format);
    ASSERT_FALSE(spec.ok()) << c.format;
    EXPECT_EQ(spec.error().Text(), c.error) << c.format;
  }
}

// Outside input: a format of a megabyte and one of ten thousand
// conversions are read in one pass.
TEST(FormatSpec, LargeFormatsAreReadWhole) {
  const std::string text(1 << 20, 'x');
  auto plain = parseCFormat(text);
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(plain->conversions(), 0u);
  EXPECT_EQ(formatText(*plain).size(), text.size());
  std::string many;
  // Each round adds one conversion and a space, six bytes, for 60000 bytes in total.
  for (int i = 0; i < 10000; ++i) many += "%5.2f ";
  auto conversions = parseCFormat(many);
  ASSERT_TRUE(conversions.ok());
  EXPECT_EQ(conversions->conversions(), 10000u);
  EXPECT_EQ(formatText(*conversions), many);
}

}  // namespace
}  // namespace qm
