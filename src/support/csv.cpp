/*
 * Splits CSV text into records in one pass: a line reader hands out one physical line at a time,
 * and the scanner cuts it into fields, asking for more lines while a quoted field stays open. Each
 * finished record goes to a callback, and the first error, from the text or from the callback,
 * ends the scan. Reading everything at once is the same scan with a callback that collects the
 * records.
 */
#include "support/csv.h"

#include "support/format.h"
#include "support/unicode.h"

namespace qm::csv {

namespace {

constexpr std::string_view kBareQuote = "bare \" in non-quoted field";
constexpr std::string_view kBadQuote = "extraneous or missing \" in quoted field";
constexpr std::string_view kFieldCount = "wrong number of fields";

// Splits the text into physical lines. A line break is LF or CRLF (the CR is
// dropped); a CR right before the end of the text is dropped too.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}

  // The next line without its break; false at the end of the text.
  bool Next(std::string_view& line, bool& had_break) {
    // A break at the very end of the text starts no further line: "a\n" is one line, not two.
    if (pos_ >= text_.size()) return false;
    std::size_t nl = text_.find('\n', pos_);
    std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
    line = text_.substr(pos_, end - pos_);
    had_break = nl != std::string_view::npos;
    pos_ = had_break ? nl + 1 : text_.size();
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number_;
    return true;
  }

  int number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int number_ = 0;
};

// Names the second line only where a quoted field has carried the record past the line it began
// on.
Error RecordError(int start_line, int line, std::string_view what) {
  if (line != start_line) return Errorf("record on line %d: %s on line %d", start_line, what, line);
  return Errorf("record on line %d: %s", start_line, what);
}

std::size_t SkipSpace(std::string_view line, std::size_t i) {
  while (i < line.size()) {
    unicode::Decoded d = unicode::DecodeRune(line, i);
    if (!unicode::IsSpace(d.rune)) break;
    i += static_cast<std::size_t>(d.size);
  }
  return i;
}

}  // namespace

Result<std::vector<Record>> Read(std::string_view text, const Options& options) {
  std::vector<Record> records;
  Error err = Scan(text, options, [&records](Record& record) {
    // Taking the record is allowed: the scan checks its size before reusing a field, so it may
    // come back in any state.
    records.push_back(std::move(record));
    return Error();
  });
  if (err) return err;
  return records;
}

Error Scan(std::string_view text, const Options& options, const std::function<Error(Record&)>& fn) {
  const char comma = options.comma;
  // Delimiters are compared as single bytes, so one of 0x80 or above could match inside a
  // multi-byte UTF-8 character.
  if (comma == '"' || comma == '\r' || comma == '\n' || comma == '\0' ||
      static_cast<unsigned char>(comma) >= 0x80 || options.comment == comma || options.comment == '"' ||
      options.comment == '\r' || options.comment == '\n' || static_cast<unsigned char>(options.comment) >= 0x80) {
    return Error::New("invalid field or comment delimiter");
  }
  // A working copy, since a width of 0 is replaced by that of the first record.
  int fields_per_record = options.fields_per_record;

  LineReader lines(text);
  std::string_view line;
  bool had_break = false;
  // One record is reused from line to line, so that its fields keep their
  // storage when the callback does not take them.
  Record record;
  while (lines.Next(line, had_break)) {
    if (line.empty()) continue;
    if (options.comment != 0 && line.front() == options.comment) continue;
    const int start_line = lines.number();
    std::size_t count = 0;
    std::size_t i = 0;
    while (true) {
      if (options.trim_leading_space) i = SkipSpace(line, i);
      // After a trailing separator `i` equals the line's length, so "a," still yields a second,
      // empty field.
      if (i >= line.size() || line[i] != '"') {
        // A field without quotes runs to the next separator.
        std::size_t sep = line.find(comma, i);
        std::size_t end = sep == std::string_view::npos ? line.size() : sep;
        std::string_view field = line.substr(i, end - i);
        if (field.find('"') != std::string_view::npos) {
          return RecordError(start_line, lines.number(), kBareQuote);
        }
        if (count < record.size()) {
          record[count].assign(field);
        } else {
          record.emplace_back(field);
        }
        ++count;
        if (sep == std::string_view::npos) break;
        i = sep + 1;
        continue;
      }
      // A quoted field: runs to the closing quote, across line breaks.
      std::string field;
      ++i;
      bool end_of_record = false;
      while (true) {
        std::size_t q = line.find('"', i);
        if (q == std::string_view::npos) {
          field.append(line.substr(i));
          if (!had_break) return RecordError(start_line, lines.number(), kBadQuote);
          // The break becomes part of the field as LF, even where the text had CRLF.
          field.push_back('\n');
          // Lines fetched here skip the tests for empty and comment lines, so both are kept as
          // text inside quotes.
          if (!lines.Next(line, had_break)) return RecordError(start_line, lines.number(), kBadQuote);
          i = 0;
          continue;
        }
        field.append(line.substr(i, q - i));
        std::size_t after = q + 1;
        // A doubled quote stands for one: in "a""b" the first inner quote is followed by another,
        // so one quote is added and the scan goes on to b, giving a"b.
        if (after < line.size() && line[after] == '"') {
          field.push_back('"');
          i = after + 1;
          continue;
        }
        if (after < line.size() && line[after] == comma) {
          i = after + 1;
          break;
        }
        if (after >= line.size()) {
          end_of_record = true;
          break;
        }
        return RecordError(start_line, lines.number(), kBadQuote);
      }
      if (count < record.size()) {
        record[count] = std::move(field);
      } else {
        record.push_back(std::move(field));
      }
      ++count;
      if (end_of_record) break;
    }
    // Drops fields left over from a wider record before: after a,b,c the line d,e fills two of
    // three places, and the third must go.
    record.resize(count);
    if (fields_per_record == 0) {
      fields_per_record = static_cast<int>(record.size());
    } else if (fields_per_record > 0 && record.size() != static_cast<std::size_t>(fields_per_record)) {
      return RecordError(start_line, start_line, kFieldCount);
    }
    QM_TRY(fn(record));
  }
  return Error();
}

}  // namespace qm::csv
