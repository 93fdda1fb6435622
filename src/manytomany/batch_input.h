// Reads the batch from a stream.
//
// The batch is one JSON value; whatever follows it on standard input is not
// read, so a producer may keep the pipe open after the batch. A batch that is
// an array is read one element at a time (`BatchReader`), so that each
// request is answered before the next is read and the memory of a batch is
// that of its largest request, however long the batch.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/json.h"
#include "support/result.h"

namespace qm {

// Reads from `fd` until the first JSON value is complete (or the input ends)
// and returns the bytes read up to the end of that value. The value itself is
// not checked here; the JSON reader reports malformed input.
Result<std::string> ReadFirstJSONValue(int fd);

// One element of a batch array.
struct BatchElement {
  // The element when it is not an object; otherwise an object of the members
  // the reader keeps (in the order read), every other member checked as JSON
  // and passed over without being built.
  json::Value value;
  // The element's size in bytes, as written in the batch.
  uint64_t bytes = 0;
  // Larger than the element limit: only the members `keep_over_limit`
  // accepts were kept (and each only when itself within the limit).
  bool over_limit = false;
};

class BatchReader {
 public:
  struct Options {
    // The largest element read in full, in bytes.
    uint64_t element_limit = uint64_t{32} << 20;
    // The members of an element object that are built (by key).
    std::function<bool(std::string_view)> keep;
    // Those still built from an element past the limit (say, its id).
    std::function<bool(std::string_view)> keep_over_limit;
    // The deepest nesting of containers, the batch array included.
    int max_depth = 1000;
  };

  BatchReader(int fd, Options options);
  ~BatchReader();
  BatchReader(const BatchReader&) = delete;
  BatchReader& operator=(const BatchReader&) = delete;

  // Reads up to the first value: true when it is an array (then `Next`
  // gives its elements), false otherwise (then `Whole` gives the value).
  Result<bool> Begin();
  // The first value, when it is not an array; at most the element limit.
  Result<json::Value> Whole();
  // The array's next element, or nothing past its end. Malformed JSON is an
  // error naming its offset in the batch; nothing after it is read.
  Result<std::optional<BatchElement>> Next();

 private:
  class stream;
  Error readElement(BatchElement& element);
  Options options_;
  std::unique_ptr<stream> in_;
  bool first_ = true;
  bool done_ = false;
};

}  // namespace qm
