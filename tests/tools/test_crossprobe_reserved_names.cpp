// Program names that are reserved or predeclared words of a target: the
// text declares the renamed name and reads it, on every target, and a
// source's own constant that the program does not bind keeps its name.
// crossprobe runs with the syntax checkers off its search path; the
// translation program reserved_names builds and runs such texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

// Counts the places where word stands as a whole identifier in text. A match is dropped when the
// character on either side is an ASCII letter, a digit or an underscore, so "val" is not counted
// inside "__uast_val", nor "TRUE" inside "uast_TRUE". The word must not be empty: the search
// resumes word.size() further on, and with a size of 0 it would find the same place for ever.
std::size_t Occurrences(const std::string& text, const std::string& word) {
  std::size_t count = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size())) {
    const auto identifier = [](char c) {
      return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    };
    // A match at the very start or end of the text has no neighbour on that side; the bounds test
    // comes first so that no character outside the text is read.
    const bool before = at > 0 && identifier(text[at - 1]);
    const bool after = at + word.size() < text.size() && identifier(text[at + word.size()]);
    if (!before && !after) ++count;
  }
  return count;
}

class CrossprobeReservedNames : public testutil::ScratchDirTest {};

// Sends one request per row in a single batch, then looks for the row's renamed spelling in the
// answer at the same position. The last row binds a name that already starts with the prefix and
// expects the prefix to be put on once more.
TEST_F(CrossprobeReservedNames, TargetWordsAreRenamedWhereDeclaredAndRead) {
  struct Row {
    std::string target, source, name, written;
  };
  // Each program binds the name and reads it: "NAME <- 4; print(NAME + 1)".
  const std::vector<Row> rows = {
      {"c", "r", "union", "__uast_union"},          {"c", "r", "default", "__uast_default"},
      {"c", "r", "exp", "__uast_exp"},          {"cpp", "r", "new", "__uast_new"},
      {"cpp", "r", "this", "__uast_this"},      {"csharp", "r", "lock", "__uast_lock"},
      {"csharp", "r", "is", "__uast_is"},       {"go", "r", "type", "__uast_type"},
      {"go", "r", "len", "__uast_len"},   {"java", "r", "final", "__uast_final"},
      {"java", "r", "new", "__uast_new"},       {"julia", "r", "end", "__uast_end"},
      {"julia", "r", "let", "__uast_let"},      {"kotlin", "r", "val", "__uast_val"},
      {"kotlin", "r", "when", "__uast_when"},   {"kotlin", "r", "interface", "__uast_interface"},
      {"python", "r", "is", "__uast_is"},       {"python", "r", "type", "__uast_type"},
      {"r", "python", "TRUE", "uast_TRUE"},     {"r", "python", "next", "uast_next"},
      {"r", "python", "NA", "uast_NA"},         {"rust", "r", "match", "__uast_match"},
      {"rust", "r", "self", "__uast_self"},     {"rust", "r", "loop", "__uast_loop"},
      {"swift", "r", "let", "__uast_let"},      {"swift", "r", "default", "__uast_default"},
      {"zig", "r", "type", "__uast_type"},      {"zig", "r", "error", "__uast_error"},
      {"nim", "r", "when", "zdos7768656e"},     {"go", "python", "__uast_x", "__uast___uast_x"},
  };
  std::string batch = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    // R source is written with the arrow assignment, and any other source in the table with "=".
    // The name thus stands exactly twice in each program, once bound and once read.
    const std::string code = row.source == "r" ? row.name + " <- 4\nprint(" + row.name + " + 1)\n"
                                               : row.name + " = 4\nprint(" + row.name + " + 1)\n";
    if (i > 0) batch += ",";
    // Target and source are plain words and go in as they are; the code holds line breaks and has
    // to pass through json::Quoted to stay valid JSON.
    batch += R"({"id":")" + std::to_string(i) + R"(","source":")" + row.source + R"(","target":")" + row.target +
             R"(","code":)" + json::Quoted(code) + "}";
  }
  testutil::CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  // Answers are matched to rows by position, so the sizes must agree before the loop below indexes
  // the items.
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == rows.size()) << r.out.substr(0, 2000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    const json::Value* code = out->items()[i].Find("code");
    ASSERT_TRUE(code != nullptr && !code->text().empty()) << row.target << " " << row.name << ": " << r.out;
    // Two whole-word hits stand for the declaration and the read. A translation that renamed only
    // one of them would give 1 and fail here.
    EXPECT_GE(Occurrences(code->text(), row.written), 2u) << row.target << " " << row.name << "\n" << code->text();
  }
}

// The reverse of the test above: the original spelling must occur and the prefixed one must not.
// For Java, "val" has to be found on its own, and "__uast_val" nowhere.
TEST_F(CrossprobeReservedNames, NamesTheProgramDoesNotBindKeepTheirSpelling) {
  struct Row {
    std::string target, source, code, kept, renamed;
  };
  const std::vector<Row> rows = {
      // A constant of the source read, never bound.
      {"julia", "r", "x <- Inf\nprint(x > 1)\n", "Inf", "__uast_Inf"},
      {"r", "r", "x <- TRUE\nprint(x)\n", "TRUE", "uast_TRUE"},
      // A word of another target only.
      {"java", "r", "val <- 4\nprint(val + 1)\n", "val", "__uast_val"},
      {"kotlin", "r", "new <- 4\nprint(new + 1)\n", "new", "__uast_new"},
  };
  std::string batch = "[";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) batch += ",";
    batch += R"({"id":")" + std::to_string(i) + R"(","source":")" + rows[i].source + R"(","target":")" +
             rows[i].target + R"(","code":)" + json::Quoted(rows[i].code) + "}";
  }
  testutil::CrossprobeResult r = Run(batch + "]", "PATH=/nonexistent");
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array() && out->items().size() == rows.size()) << r.out.substr(0, 2000);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const json::Value* code = out->items()[i].Find("code");
    ASSERT_TRUE(code != nullptr && !code->text().empty()) << rows[i].target << ": " << r.out;
    // One hit is enough, since Inf and TRUE stand only once in their programs. The renamed form
    // cannot satisfy this check by accident, because the underscore before the word rules the
    // match out.
    EXPECT_GE(Occurrences(code->text(), rows[i].kept), 1u) << rows[i].target << "\n" << code->text();
    EXPECT_EQ(Occurrences(code->text(), rows[i].renamed), 0u) << rows[i].target << "\n" << code->text();
  }
}

}  // namespace
}  // namespace qm
