#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "manytomany/batch_input.h"

namespace qm {
namespace {

// The bytes ReadFirstJSONValue returns for `input` on a descriptor.
std::string FirstValue(const std::string& input) {
  char path[] = "/tmp/qm-batch-input-XXXXXX";
  int fd = ::mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::lseek(fd, 0, SEEK_SET);
  auto got = ReadFirstJSONValue(fd);
  ::close(fd);
  ::unlink(path);
  EXPECT_TRUE(got.ok());
  return got.ok() ? *got : std::string("<error>");
}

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
  for (int i = 0; i < 50000; ++i) body += "]\\\"[";
  const std::string value = "[{\"code\":\"" + body + "\"},[[]]]";
  EXPECT_EQ(FirstValue(value + " [\"rest\""), value);
  EXPECT_EQ(FirstValue(value), value);
}

TEST(BatchInput, ReadFailureIsAnError) {
  auto got = ReadFirstJSONValue(-1);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Text().rfind("read standard input: ", 0), 0u) << got.error().Text();
}

}  // namespace
}  // namespace qm
