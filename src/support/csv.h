// A small RFC 4180 CSV reader: comma-separated fields, double-quoted fields
// that may hold commas, line breaks and doubled quotes, CRLF or LF records,
// and a field count that may differ from record to record.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qm::csv {

using Record = std::vector<std::string>;

struct Options {
  char comma = ',';
  // Lines whose first character is this are skipped (0: none).
  char comment = 0;
  // Leading white space of a field is dropped.
  bool trim_leading_space = false;
  // Fields per record: below 0 any number; 0 as many as the first record;
  // above 0 exactly that many. A record of another width is an error.
  int fields_per_record = -1;
};

// Reads every record. Errors name the line: "record on line %d: ...".
// An empty line is skipped. A bare quote inside an unquoted field, or text
// after a closing quote, is an error.
Result<std::vector<Record>> Read(std::string_view text, const Options& options = {});

// Reads the records one at a time and hands each to `fn` right after it is
// read. Stops at the first malformed record (its error, as Read gives it) or
// at the first error `fn` returns; records handed over before stay handed over.
Error Scan(std::string_view text, const Options& options, const std::function<Error(Record&)>& fn);

}  // namespace qm::csv
