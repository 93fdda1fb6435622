// Writing one field of a node under its field mask: a node never receives a
// field its structural kind and facets do not allow. The evidence-field step
// of the frontend pipeline and the projection of semantic documents write
// node fields through `put`; types go through `putType`
// (backend/frontend/type_inference.h).
#pragma once

#include <string_view>
#include <utility>

#include "backend/uast/document.h"
#include "support/error.h"
#include "support/json.h"

namespace qm {

// True when the node's field mask lists `key` (exact comparison).
bool fieldMaskHas(const UniversalASTNode& node, std::string_view key);

// Stores `value` under `key` (replacing an earlier value, creating the field
// map as needed) when the mask lists `key`; otherwise does nothing and
// reports no error. A value that cannot be written as JSON is refused with
// the writer's error and the node is left unchanged.
Error putValue(UniversalASTNode& node, std::string_view key, json::Value value);

// `put` for any value with a JSON encoding: encodes it first (an encoding
// failure is returned and the node is unchanged), then stores it as
// `putValue` does. A key the mask lacks encodes nothing.
template <class T>
Error put(UniversalASTNode& node, std::string_view key, const T& value) {
  if (!fieldMaskHas(node, key)) return {};
  if constexpr (std::is_same_v<T, json::Value>) {
    return putValue(node, key, value);
  } else {
    auto text = json::Marshal(value);
    if (!text.ok()) return text.error();
    auto parsed = json::Parse(*text, json::ParseOptions{true, 1000});
    if (!parsed.ok()) return parsed.error();
    return putValue(node, key, std::move(*parsed));
  }
}

}  // namespace qm
