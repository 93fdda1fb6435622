/*
 * Exercises two ways of taking JSON from a descriptor: ReadFirstJSONValue returns the text of the
 * first value, and BatchReader hands out the elements of an array one by one. Input comes from a
 * temporary file, or from a pipe where the moment of arrival matters. A BatchReader is driven in a
 * fixed order: Begin tells whether the input is an array, then Next is called until it gives an
 * empty optional or an error. When Begin finds no array, Whole reads the value instead. The
 * helpers turn results into strings, so most tests are tables of input and expected text.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "manytomany/batch_input.h"

namespace qm {
namespace {

// The bytes ReadFirstJSONValue returns for `input` on a descriptor.
std::string FirstValue(const std::string& input) {
  // mkstemp writes the final name over the X's, so the path must be a writable array.
  char path[] = "/tmp/qm-batch-input-XXXXXX";
  int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::lseek(fd, 0, SEEK_SET);
  auto got = ReadFirstJSONValue(fd);
  ::close(fd);
  ::unlink(path);
  EXPECT_TRUE(got.ok());
  // A failed read gives a marker text, so the caller's comparison fails and prints its input
  // instead of an error being dereferenced.
  return got.ok() ? *got : std::string("<error>");
}

// Blanks before the value stay in the result and what follows it is left out: "  null  [1,2" gives
// "  null". Brackets inside strings do not count, and an unfinished value such as "[[" comes back
// as far as it goes.
TEST(BatchInput, FirstValueEndsWhereTheValueEnds) {
  struct Case {
    std::string input;
    std::string want;
  } cases[] = {
      {"[] trailing {", "[]"},
      {R"([1,"]",{"a":"\"]"}] [)", R"([1,"]",{"a":"\"]"}])"},
      {R"({"k":[1,{"x":"}"}]} {})", R"({"k":[1,{"x":"}"}]})"},
      {"  null  [1,2", "  null"},
      {"null", "null"},
      {"nullx", "nullx"},  // the reader judges a scalar glued to its tail
      {R"("a]b\\" x)", R"("a]b\\")"},
      {"123,4", "123"},
      {",", ","},
      {"[[", "[["},
      {"", ""},
      {"\n\t[\n]\n[", "\n\t[\n]"},
  };
  for (const Case& c : cases) EXPECT_EQ(FirstValue(c.input), c.want) << c.input;
}

TEST(BatchInput, ValuesSpanningManyReads) {
  // Strings holding brackets and escaped quotes across read boundaries.
  std::string body;
  // Each round adds four bytes, a bracket, an escaped quote and a bracket, 200000 in all. A
  // scanner that forgot between reads that it was in a string or behind a backslash would end the
  // value early.
  for (int i = 0; i < 50000; ++i) body += "]\\\"[";
  const std::string value = "[{\"code\":\"" + body + "\"},[[]]]";
  EXPECT_EQ(FirstValue(value + " [\"rest\""), value);
  // Without a tail the value ends exactly where the input does.
  EXPECT_EQ(FirstValue(value), value);
}

TEST(BatchInput, ReadFailureIsAnError) {
  // No open descriptor has the number -1, so the read itself fails.
  auto got = ReadFirstJSONValue(-1);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Text().rfind("read standard input: ", 0), 0u) << got.error().Text();
}

// A descriptor reading `input` (a file, read from its start).
int InputFile(const std::string& input) {
  char path[] = "/tmp/qm-batch-input-XXXXXX";
  int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::lseek(fd, 0, SEEK_SET);
  ::unlink(path);
  // The name is already unlinked, so the file lives until the caller closes the descriptor, which
  // it owns.
  return fd;
}

// Members are chosen by two filters: keep applies to elements within the limit, keep_over_limit to
// larger ones. The default limit is 1 MiB, far above the small inputs here.
BatchReader::Options KeepOptions(uint64_t limit = uint64_t{1} << 20) {
  BatchReader::Options options;
  options.element_limit = limit;
  options.keep = [](std::string_view key) { return key == "id" || key == "code"; };
  options.keep_over_limit = [](std::string_view key) { return key == "id"; };
  return options;
}

// The elements of a batch as the reader gives them (compact JSON of each
// kept value, "over:<bytes>:<value>" past the limit), or the first error.
std::vector<std::string> Elements(const std::string& input, uint64_t limit = uint64_t{1} << 20) {
  const int fd = InputFile(input);
  BatchReader reader(fd, KeepOptions(limit));
  std::vector<std::string> got;
  auto array = reader.Begin();
  // Next is called only after Begin succeeded and found an array; an error from Begin is added
  // below the loop.
  for (bool more = array.ok() && *array; more;) {
    auto next = reader.Next();
    if (!next.ok()) {
      // An error ends the batch, but the elements given before it stay in the list ahead of it.
      got.push_back("error: " + next.error().Text());
      break;
    }
    more = next->has_value();
    if (!more) break;
    json::Writer w;
    w.WriteValue((*next)->value);
    std::string text = std::move(w).Finish().value();
    if ((*next)->over_limit) text = "over:" + std::to_string((*next)->bytes) + ":" + text;
    got.push_back(text);
  }
  if (!array.ok()) got.push_back("error: " + array.error().Text());
  ::close(fd);
  return got;
}

TEST(BatchReader, KeepsTheMembersAskedForAndChecksTheRest) {
  struct Case {
    std::string input;
    std::vector<std::string> want;
  } cases[] = {
      {"[]", {}},
      {" [ ] [", {}},
      {R"([{"id":"a","x":[1,{"y":"}]"}],"code":"c"}, {} ,null,3])",
       {R"({"id":"a","code":"c"})", "{}", "null", "3"}},
      // A key with escapes is the key it spells.
      {R"([{"\u0069d":"b","id\"":1}])", {R"({"id":"b"})"}},
      // What is passed over is still JSON, checked as the reader checks it.
      {R"([{"id":"a"},{"x":[1,]}])", {R"({"id":"a"})", "error: invalid character ']' looking for beginning of value at offset 20"}},
      {R"([{"id":"a"},{"x":"\q"}])", {R"({"id":"a"})", "error: invalid character 'q' in string escape code at offset 19"}},
      {R"([{"x":tru}])", {"error: invalid character '}' in literal true (expecting 'e') at offset 9"}},
      {R"([{"x":01}])", {"error: invalid character '1' after object key:value pair at offset 7"}},
      {R"([{"id":"a"} {"id":"b"}])", {R"({"id":"a"})", "error: invalid character '{' after array element at offset 12"}},
      {R"([{"id":"a"},{"x":[1,2)", {R"({"id":"a"})", "error: unexpected end of JSON input at offset 21"}},
  };
  // Offsets in the errors count from 0 at the start of the whole input, not of the element: in the
  // row with [1,] the stray bracket is byte 20.
  for (const Case& c : cases) EXPECT_EQ(Elements(c.input), c.want) << c.input;
}

TEST(BatchReader, NestingIsBoundedInsideMembersPassedOver) {
  std::string deep = R"([{"x":)";
  for (int i = 0; i < 5000; ++i) deep += "[";
  const std::vector<std::string> got = Elements(deep);
  ASSERT_EQ(got.size(), 1u);
  // The batch array and the object are levels 1 and 2, and the first added bracket, level 3, is at
  // offset 6. Offset 1004 is therefore level 1001, the first one past a depth of 1000.
  EXPECT_EQ(got[0], "error: exceeded max depth at offset 1004");
}

TEST(BatchReader, AnElementPastTheLimitKeepsOnlyItsId) {
  const std::string big(5000, 'x');
  // The second element has its id after the large member, so the id must still be picked up once
  // the limit is passed; its short code is dropped. Its size is 9 + 5000 + 22 = 5031 bytes. A
  // large string has no members to keep and becomes null.
  const std::string input = R"([{"id":"a","code":"1"},{"code":")" + big + R"(","id":"b","code":"2"},)" +
                            R"({"id":"c","x":")" + big + R"("},)" + "\"" + big + "\"," + R"({"id":"d"}])";
  const std::vector<std::string> want = {
      R"({"id":"a","code":"1"})",
      R"(over:5031:{"id":"b"})",
      R"(over:5017:{"id":"c"})",
      "over:5002:null",
      R"({"id":"d"})",
  };
  EXPECT_EQ(Elements(input, 4096), want);
}

TEST(BatchReader, GivesEachElementBeforeTheNextIsWritten) {
  // A pipe whose writer sends the rest only after the first element came
  // back: a reader that waited for the whole batch would never return.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string first = R"( [{"id":"a"})";
  ASSERT_EQ(::write(fds[1], first.data(), first.size()), static_cast<ssize_t>(first.size()));
  BatchReader reader(fds[0], KeepOptions());
  // At this point the pipe holds the opening bracket and one whole element, with the writing end
  // still open.
  auto array = reader.Begin();
  ASSERT_TRUE(array.ok() && *array);
  auto a = reader.Next();
  ASSERT_TRUE(a.ok()) << a.error().Text();
  ASSERT_TRUE(a->has_value());
  EXPECT_EQ((*a)->value.Find("id")->text(), "a");
  const std::string rest = R"(,{"id":"b"}])";
  ASSERT_EQ(::write(fds[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
  ::close(fds[1]);
  auto b = reader.Next();
  ASSERT_TRUE(b.ok() && b->has_value());
  EXPECT_EQ((*b)->value.Find("id")->text(), "b");
  // The closing bracket arrived with the second element, so the end is an empty optional, not an
  // error.
  auto end = reader.Next();
  ASSERT_TRUE(end.ok());
  EXPECT_FALSE(end->has_value());
  ::close(fds[0]);
}

TEST(BatchReader, AValueOtherThanAnArrayIsReadWhole) {
  for (const char* input : {"null [1", "  {\"a\":[1]} x"}) {
    const int fd = InputFile(input);
    BatchReader reader(fd, KeepOptions());
    auto array = reader.Begin();
    ASSERT_TRUE(array.ok());
    // Not being an array is an answer, not a failure. The bytes Begin looked at are not lost, as
    // Whole still returns the complete value and ignores the text behind it.
    EXPECT_FALSE(*array);
    auto whole = reader.Whole();
    ASSERT_TRUE(whole.ok()) << whole.error().Text();
    EXPECT_EQ(whole->is_null(), std::string(input).rfind("null", 0) == 0) << input;
    ::close(fd);
  }
}

}  // namespace
}  // namespace qm
