// Whether a JSON value held in a node field or an attribute can be written
// as JSON: numbers must hold valid number text (values built in code may not),
// and nesting stays within the reader's depth bound.
#pragma once

#include "support/json.h"

namespace qm {

// True when `value` writes as valid JSON. Walks the value with an explicit
// stack; deeper nesting than the JSON reader accepts counts as invalid.
bool validJSONValue(const json::Value& value);

}  // namespace qm
