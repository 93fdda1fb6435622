/*
 * Gates writes to a node's fields by its mask and by whether the value can be written as JSON.
 */
#include "backend/uast/field_put.h"

#include <algorithm>
#include <string>

#include "backend/uast/json_value_check.h"

namespace qm {

bool fieldMaskHas(const UniversalASTNode& node, std::string_view key) {
  return std::find(node.FieldMask.begin(), node.FieldMask.end(), key) != node.FieldMask.end();
}

Error putValue(UniversalASTNode& node, std::string_view key, json::Value value) {
  if (!fieldMaskHas(node, key)) return {};
  if (!validJSONValue(value)) {
    auto written = json::Write(value);
    // The writer supplies the precise error; if it succeeds anyway, the nesting message below
    // ensures a refused value still returns an error.
    if (!written.ok()) return written.error();
    return Error::New("json: value nested too deeply");
  }
  node.Fields[std::string(key)] = std::move(value);
  return {};
}

}  // namespace qm
