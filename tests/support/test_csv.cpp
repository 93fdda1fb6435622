/*
 * Checks the CSV reader through its two entry points, Read, which returns all records at once, and
 * Scan, which hands them to a callback. Fixed tables pin down accepted texts and exact error
 * messages. Random records are then written by WriteRecords and read back, and random bytes must
 * give either records of one width or an error that names a line. The last test holds Scan to the
 * results of Read and shows that a callback can stop it.
 */
#include "support/csv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qm::csv {
namespace {

using Records = std::vector<Record>;

// Line breaks are treated by where they stand. Outside quotes an empty line gives no record;
// inside quotes it is kept, but CRLF becomes a plain LF, so "l1\r\nl2" in quotes reads as l1\nl2.
// The default options let records differ in width.
TEST(Read, ValidTexts) {
  struct Case {
    std::string name;
    std::string text;
    Records want;
    Options options = {};
  };
  Options semicolon;
  semicolon.comma = ';';
  Options comments;
  // Counts only as the first character of a line: " #not a comment" begins with a blank and is
  // read as a record.
  comments.comment = '#';
  Options trim;
  // Also lets a quoted field follow blanks. Without it, a quote after a blank is a bare quote and
  // an error, as the "blank before quote" case in Errors shows.
  trim.trim_leading_space = true;
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"only line breaks", "\n\r\n\n", {}},
      {"simple LF", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"CRLF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"no final break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"final CR dropped", "a,b\r", {{"a", "b"}}},
      {"CR inside a field kept", "a\rb,c\n", {{"a\rb", "c"}}},
      {"empty fields", ",a,,\n", {{"", "a", "", ""}}},
      {"single empty quoted", "\"\"\n", {{""}}},
      {"empty lines skipped", "a\n\n\nb\n\r\nc", {{"a"}, {"b"}, {"c"}}},
      {"quoted comma", "\"x,y\",z\n", {{"x,y", "z"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
      {"line break in quotes", "\"line1\nline2\",b\nc,d\n", {{"line1\nline2", "b"}, {"c", "d"}}},
      {"CRLF in quotes", "\"l1\r\nl2\"\r\n", {{"l1\nl2"}}},
      {"empty line in quotes kept", "\"a\n\nb\"\n", {{"a\n\nb"}}},
      {"quoted last field then comma", "\"a\",\n", {{"a", ""}}},
      {"variable field counts", "a,b,c\n1\n2,3\n", {{"a", "b", "c"}, {"1"}, {"2", "3"}}},
      {"multi-byte text", "名前,€uro,😀\n\"é,è\",ü\n", {{"名前", "€uro", "😀"}, {"é,è", "ü"}}},
      {"invalid UTF-8 passes through", "\xff,\xe4\xb8\n", {{"\xff", "\xe4\xb8"}}},
      {"other separator", "a;b,c;\"d;e\"\n", {{"a", "b,c", "d;e"}}, semicolon},
      {"comment lines", "#x,y\na,b\n #not a comment\n", {{"a", "b"}, {" #not a comment"}}, comments},
      {"trim leading space", "  a,\t\"b, c\", \u3000d\n", {{"a", "b, c", "d"}}, trim},
      {"BOM is data", "\xef\xbb\xbfName,V\n", {{"\xef\xbb\xbfName", "V"}}},
  };
  for (const auto& c : cases) {
    auto r = Read(c.text, c.options);
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error().Text();
    EXPECT_EQ(*r, c.want) << c.name;
  }
  // Leading blanks are part of an unquoted field.
  auto kept = Read(" a, b\n");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(*kept, (Records{{" a", " b"}}));
}

TEST(Read, Errors) {
  struct Case {
    std::string name;
    std::string text;
    std::string error;
    Options options = {};
  };
  Options same_width;
  // Zero takes the width from the first record; a positive number, as in the next options, fixes
  // it in advance.
  same_width.fields_per_record = 0;
  Options three;
  three.fields_per_record = 3;
  Options bad_comma;
  bad_comma.comma = '"';
  Options comment_is_comma;
  // Clashes with the default separator. The text "a\n" holds neither character, so the options
  // alone cause the refusal.
  comment_is_comma.comment = ',';
  const std::vector<Case> cases = {
      {"bare quote", "a,b\"c\n", "record on line 1: bare \" in non-quoted field"},
      {"bare quote on line 3", "x\n\ny,\"ok\",z\"\n", "record on line 3: bare \" in non-quoted field"},
      {"blank before quote", "a, \"b\"\n", "record on line 1: bare \" in non-quoted field"},
      {"text after closing quote", "\"a\"b,c\n", "record on line 1: extraneous or missing \" in quoted field"},
      {"unterminated at end", "a\n\"abc", "record on line 2: extraneous or missing \" in quoted field"},
      {"unterminated over lines", "\"abc\ndef\n", "record on line 1: extraneous or missing \" in quoted field on line 2"},
      {"quote error on a later line", "\"a\nb\"c\n", "record on line 1: extraneous or missing \" in quoted field on line 2"},
      {"width of the first record", "a,b\n1,2\n3\n", "record on line 3: wrong number of fields", same_width},
      {"width after a multi-line record", "a,b\n\"1\n2\",3\n4,5,6\n", "record on line 4: wrong number of fields",
       same_width},
      {"fixed width", "a,b,c\n1,2\n", "record on line 2: wrong number of fields", three},
      {"invalid separator", "a\n", "invalid field or comment delimiter", bad_comma},
      {"comment equals separator", "a\n", "invalid field or comment delimiter", comment_is_comma},
  };
  for (const auto& c : cases) {
    auto r = Read(c.text, c.options);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().Text(), c.error) << c.name;
  }
}

TEST(Read, SameWidthAcceptsConsistentTables) {
  Options same_width;
  same_width.fields_per_record = 0;
  // The comma inside the quotes does not split the field, and the one that ends the last row adds
  // an empty third field, so all rows have width 3.
  auto r = Read("EvidenceID,Language,Notes\nE0001,Python,\"a, \"\"b\"\"\"\nE0002,Go,\n", same_width);
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_EQ(*r, (Records{{"EvidenceID", "Language", "Notes"}, {"E0001", "Python", "a, \"b\""}, {"E0002", "Go", ""}}));
}

// Writes records the way RFC 4180 asks: a field is quoted when it holds the
// separator, a quote or a line break, or when it is the only field of a record
// and empty (an empty line would be skipped).
std::string WriteRecords(const Records& records) {
  std::string out;
  for (const Record& r : records) {
    for (std::size_t i = 0; i < r.size(); ++i) {
      if (i > 0) out.push_back(',');
      const std::string& f = r[i];
      // An empty field needs no quotes when it has neighbours: two empty fields are written as a
      // lone comma, which reads back as two.
      bool quote = f.find_first_of(",\"\r\n") != std::string::npos || (r.size() == 1 && f.empty());
      if (!quote) {
        out += f;
        continue;
      }
      out.push_back('"');
      for (char c : f) {
        // A quote inside the field is doubled, so a"b is written as "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
      }
      out.push_back('"');
    }
    out += "\r\n";
  }
  return out;
}

TEST(Read, RandomRecordsRoundTrip) {
  // The fixed seed gives the same records on every run, so a failure can be repeated.
  std::mt19937 rng(3);
  // No piece holds a CR, since a CR before an LF in quotes would be read back as LF alone and the
  // records would differ.
  const std::vector<std::string> pieces = {"a", "b", ",", "\"", "\n", " ", "é", "\xff", "\"\"", "x y"};
  for (int iter = 0; iter < 2000; ++iter) {
    Records records(1 + rng() % 4);
    for (Record& r : records) {
      // At least one field, because a record with none would be written as an empty line and
      // skipped on reading.
      r.resize(1 + rng() % 4);
      for (std::string& f : r) {
        int n = static_cast<int>(rng() % 4);
        for (int k = 0; k < n; ++k) f += pieces[rng() % pieces.size()];
      }
    }
    std::string text = WriteRecords(records);
    auto got = Read(text);
    ASSERT_TRUE(got.ok()) << text << ": " << got.error().Text();
    ASSERT_EQ(*got, records) << text;
  }
}

TEST(Read, RandomBytesGiveRecordsOrAnError) {
  std::mt19937 rng(5);
  const char alphabet[] = {'a', ',', '"', '\n', '\r', ' ', '#', '\xff'};
  Options options;
  options.comment = '#';
  options.fields_per_record = 0;
  for (int iter = 0; iter < 5000; ++iter) {
    std::string text;
    int n = static_cast<int>(rng() % 20);
    // The array is a list of characters with no terminating NUL, so sizeof is exactly the number
    // of choices.
    for (int k = 0; k < n; ++k) text.push_back(alphabet[rng() % sizeof alphabet]);
    auto got = Read(text, options);
    if (got.ok()) {
      // Follows from fields_per_record being 0. With no records the loop body does not run, so
      // front() is not called on an empty list.
      for (const Record& r : *got) ASSERT_EQ(r.size(), got->front().size()) << text;
    } else {
      // Finding the prefix at position 0 means the text starts with it. The options are valid
      // here, so the delimiter message, which has no line, cannot be the cause.
      ASSERT_EQ(got.error().Text().rfind("record on line ", 0), 0u) << text;
    }
  }
}

TEST(Scan, RecordsOneAtATimeMatchRead) {
  // The callback sees each record as Read gives it, although Scan reuses one
  // record; a callback error stops the scan after the records before it.
  const std::vector<std::string> texts = {
      "a,b,c\nd\n\"e\",f\n", "x,\"y\nz\"\n\nlast,,\n", "one\r\ntwo,three\r\n", "bad,\"q\nok\n"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    std::vector<Record> seen;
    Error err = Scan(text, Options{}, [&seen](Record& r) {
      // Copies the record, so that later ones written into the reused object do not change those
      // already seen.
      seen.push_back(r);
      return Error();
    });
    auto all = Read(text);
    // The last text has an unclosed quote, so this also checks that both calls fail together;
    // records are compared only on success.
    ASSERT_EQ(err.ok(), all.ok());
    if (all.ok()) EXPECT_EQ(seen, *all);
  }
  int calls = 0;
  Error stop = Scan("a\nb\nc\n", Options{}, [&calls](Record&) {
    // The error comes on record b, so c must not reach the callback, and Scan must return the
    // callback's text unchanged.
    return ++calls == 2 ? Error::New("enough") : Error();
  });
  EXPECT_EQ(stop.Text(), "enough");
  EXPECT_EQ(calls, 2);
}

}  // namespace
}  // namespace qm::csv
