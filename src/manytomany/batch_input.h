// Reads the first JSON value of a stream and nothing after it.
//
// The batch is one JSON value; whatever follows it on standard input is not
// read, so a producer may keep the pipe open after the batch.
#pragma once

#include <string>

#include "support/result.h"

namespace qm {

// Reads from `fd` until the first JSON value is complete (or the input ends)
// and returns the bytes read up to the end of that value. The value itself is
// not checked here; the JSON reader reports malformed input.
Result<std::string> ReadFirstJSONValue(int fd);

}  // namespace qm
