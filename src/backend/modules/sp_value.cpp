/*
 * Builds the tagged values of the storage forms and turns them into JSON. Each factory sets the
 * kind and the one field that belongs to it, leaving the others at their defaults. Object also
 * sorts and merges its members, and Find depends on that order for its binary search. Conversion
 * walks the tree into a json::Value, which the JSON writer then turns into text.
 */
#include "backend/modules/sp_value.h"

#include <algorithm>
#include <cmath>

namespace qm {

spValue spValue::Bool(bool b) {
  spValue v;
  v.kind = Kind::Bool;
  v.boolean = b;
  return v;
}

spValue spValue::Number(double d) {
  spValue v;
  v.kind = Kind::Number;
  v.number = d;
  return v;
}

spValue spValue::String(std::string s) {
  spValue v;
  v.kind = Kind::String;
  v.text = std::move(s);
  return v;
}

// The text is stored unparsed, so malformed JSON is reported by spValueToJSON and not here.
spValue spValue::Raw(std::string json_text) {
  spValue v;
  v.kind = Kind::RawJSON;
  v.text = std::move(json_text);
  return v;
}

spValue spValue::List(std::vector<spValue> items) {
  spValue v;
  v.kind = Kind::List;
  v.items = std::move(items);
  return v;
}

spValue spValue::Object(std::vector<std::pair<std::string, spValue>> members) {
  spValue v;
  v.kind = Kind::Object;
  // Stable sort keeps repeated keys in their order; the last one is kept.
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& member : members) {
    // Equal keys are neighbours after the sort, so comparing with the last kept member is enough.
    // Members b=1, a=2, b=3 sort to a=2, b=1, b=3 and end as a=2, b=3.
    if (!v.members.empty() && v.members.back().first == member.first) {
      v.members.back().second = std::move(member.second);
    } else {
      v.members.push_back(std::move(member));
    }
  }
  return v;
}

// Requires members sorted by key, as Object leaves them. The pointer leads into this value and is
// invalid once members is changed or destroyed; an absent key gives null.
const spValue* spValue::Find(std::string_view key) const {
  auto it = std::lower_bound(members.begin(), members.end(), key,
                             [](const auto& member, std::string_view k) { return member.first < k; });
  return it != members.end() && it->first == key ? &it->second : nullptr;
}

std::string_view spKindName(spValue::Kind kind) {
  switch (kind) {
    case spValue::Kind::Null: return "null";
    case spValue::Kind::Bool: return "boolean";
    case spValue::Kind::Number: return "number";
    case spValue::Kind::String: return "string";
    case spValue::Kind::List: return "list";
    case spValue::Kind::Object: return "object";
    case spValue::Kind::RawJSON: return "raw JSON";
  }
  return "unknown";
}

// Recurses once per nesting level with no limit of its own, so the depth must be bounded where the
// value is built. The first child that fails ends the whole conversion.
Result<json::Value> spValueToJSON(const spValue& value) {
  switch (value.kind) {
    case spValue::Kind::Null: return json::Value::Null();
    case spValue::Kind::Bool: return json::Value::Bool(value.boolean);
    case spValue::Kind::Number:
      // JSON has no spelling for NaN or the infinities, so they must be stopped before a number is
      // made.
      if (!std::isfinite(value.number)) {
        if (std::isnan(value.number)) return Error::New("json: unsupported value: NaN");
        return Error::New(value.number > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf");
      }
      return json::Value::Number(value.number);
    case spValue::Kind::String: return json::Value::String(value.text);
    case spValue::Kind::RawJSON: {
      json::ParseOptions one;
      one.exactly_one = true;
      return json::Parse(value.text, one);
    }
    case spValue::Kind::List: {
      std::vector<json::Value> items;
      items.reserve(value.items.size());
      for (const spValue& item : value.items) {
        QM_TRY_ASSIGN(json::Value v, spValueToJSON(item));
        items.push_back(std::move(v));
      }
      return json::Value::Array(std::move(items));
    }
    case spValue::Kind::Object: {
      std::vector<json::Member> members;
      members.reserve(value.members.size());
      for (const auto& [key, item] : value.members) {
        QM_TRY_ASSIGN(json::Value v, spValueToJSON(item));
        members.emplace_back(key, std::move(v));
      }
      return json::Value::Object(std::move(members));
    }
  }
  return json::Value::Null();
}

// Raw JSON is parsed and written again like the rest, so its original spacing is not carried over.
Result<std::string> spValueJSONText(const spValue& value) {
  QM_TRY_ASSIGN(json::Value v, spValueToJSON(value));
  return json::Write(v);
}

}  // namespace qm
