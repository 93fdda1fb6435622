/*
 * Decides whether a JSON value can be written out as valid JSON. A lone number is matched against
 * the number grammar and other scalars pass at once. Arrays and objects are walked with a
 * heap-allocated stack, so deep nesting uses no call stack, and the walk ends at the first bad
 * number or at a container nested too deeply.
 */
#include "backend/uast/json_value_check.h"

#include <cmath>
#include <utility>
#include <vector>

namespace qm {

namespace {

// The JSON number grammar: -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
bool validNumberText(const std::string& s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  auto digit = [&](std::size_t k) { return k < n && s[k] >= '0' && s[k] <= '9'; };
  if (i < n && s[i] == '-') ++i;
  if (!digit(i)) return false;
  if (s[i] == '0') {
    // A leading zero ends the integer part, so "01" stops here with i = 1 and n = 2 and fails the
    // final length test.
    ++i;
  } else {
    while (digit(i)) ++i;
  }
  if (i < n && s[i] == '.') {
    ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digit(i)) return false;
    while (digit(i)) ++i;
  }
  return i == n;
}

}  // namespace

bool validJSONValue(const json::Value& value) {
  if (value.is_number()) return validNumberText(value.text());
  if (!value.is_array() && !value.is_object()) return true;
  const int max_depth = json::ParseOptions{}.max_depth;
  std::vector<std::pair<const json::Value*, int>> stack{{&value, 1}};
  while (!stack.empty()) {
    auto [v, depth] = stack.back();
    stack.pop_back();
    switch (v->kind()) {
      case json::Kind::Number:
        if (!validNumberText(v->text())) return false;
        break;
      case json::Kind::Array:
        // The root has depth 1, so max_depth nested containers pass and one more fails, even when
        // it is empty. Scalars are not held to the bound.
        if (depth > max_depth) return false;
        for (const json::Value& item : v->items()) stack.emplace_back(&item, depth + 1);
        break;
      case json::Kind::Object:
        if (depth > max_depth) return false;
        for (const json::Member& member : v->members()) stack.emplace_back(&member.second, depth + 1);
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace qm
