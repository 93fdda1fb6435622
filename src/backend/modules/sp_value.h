// The value the SE and SP storage-form readers produce (`spValue`), and the
// value notations of both forms:
//
// * SE notation (`renderNativeSEValue`, `parseNativeSEValue`): "list [ ... ]",
//   "object { key = value ... }", "ranges n [ runs ]", quoted strings with
//   the system's backslash escapes, bare numbers, null, true and false;
//   `prettySEValue` lays a value out over indented lines.
// * SP notation (`parseSPValue`): JSON as the JSON writer writes it, with the
//   SE string escapes and back-quoted strings (`unquoteSPString`).
//
// Every reader refuses values nested deeper than `kSPMaxValueDepth` ("value
// nested too deeply") and a "ranges" dimension above `kSPMaxRangesDimension`
// ("ranges dimension above 1048576"), and the SP/SE reader bounds the ranges
// entries of a whole text the same, so a short text cannot drive the stack
// or the memory; the renderers recurse only as deep as the value they render.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qm {

inline constexpr int kSPMaxValueDepth = 1000;
inline constexpr int64_t kSPMaxRangesDimension = 1048576;

// One of seven kinds: null, boolean, number (a 64-bit float), string, list,
// object (members sorted by key bytes, each key once) or raw JSON text (only
// the SE reader makes it, for a whole member value written as JSON).
struct spValue {
  enum class Kind : uint8_t { Null, Bool, Number, String, List, Object, RawJSON };

  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string text;  // String and RawJSON
  std::vector<spValue> items;
  std::vector<std::pair<std::string, spValue>> members;

  static spValue Null() { return spValue(); }
  static spValue Bool(bool b);
  static spValue Number(double d);
  static spValue String(std::string s);
  static spValue Raw(std::string json_text);
  static spValue List(std::vector<spValue> items = {});
  // Members sorted by key bytes; a repeated key keeps its last value.
  static spValue Object(std::vector<std::pair<std::string, spValue>> members = {});

  const spValue* Find(std::string_view key) const;
};

// The kind's word in messages: "null", "boolean", "number", "string", "list",
// "object", "raw JSON".
std::string_view spKindName(spValue::Kind kind);

// The value as JSON, written by the JSON writer's rules (keys in byte order,
// shortest float numbers); a NaN or infinity fails with the writer's error.
Result<json::Value> spValueToJSON(const spValue& value);
Result<std::string> spValueJSONText(const spValue& value);

// ---------------------------------------------------------------- SE notation

// The SE text of a JSON value (numbers as written; "field_mask" members left
// out at every depth).
std::string renderNativeSEAny(const json::Value& value);
// The SE text of the first JSON value of `json_text`, or the parse error.
Result<std::string> renderNativeSEValue(std::string_view json_text);
// "ranges n [ runs ]" of an array of numbers: maximal runs of non-zero
// entries, "i" or "first-last". Fails for anything but an array of numbers.
Result<std::string> renderFacetRanges(const json::Value& value);

// The readable layout of a value at `indent` blanks (4 for a member value).
std::string prettySEValue(const spValue& value, int indent);

// Reads one SE value; a whole text that is valid JSON starting with "{" or
// "[" is kept as raw JSON text. With `ranges_budget`, the entries of every
// "ranges" value are taken from it, shared by all values of one text: past
// it the value fails with "ranges above 1048576 entries in one text".
Result<spValue> parseNativeSEValue(std::string_view text, int64_t* ranges_budget = nullptr);

// The bracket balance of one value line from a fresh state.
int nativeSEBraceBalance(std::string_view text);
// The balance of one continuation line, carrying the inside-a-string and
// escaped flags from line to line.
int nativeSEScanBalance(std::string_view text, bool& in_string, bool& escaped);

// ---------------------------------------------------------------- SP notation

// Reads one value in the SP notation.
Result<spValue> parseSPValue(std::string_view text);

// A double-quoted string with the SE escapes plus \ooo octal bytes, or a
// back-quoted string taken literally; "invalid syntax" otherwise.
Result<std::string> unquoteSPString(std::string_view text);

// Standard Base64 alphabet, decoding stops at the first "=", leftover bits
// dropped; any other character fails with "invalid base64 character".
Result<std::string> decodeLegacyBase64(std::string_view text);

// ---------------------------------------------------------------- shared helpers

// A double-quoted SE string (quotes included): the JSON string rules plus
// \a, \v, \xHH (that byte) and \UHHHHHHHH; errors are the JSON reader's.
Result<std::string> decodeSEQuotedString(std::string_view quoted);
// A 64-bit float in decimal or hexadecimal ("p" exponent) notation with an
// optional sign, or inf / infinity / nan in any letter case; overflow fails.
bool parseFloatWord(std::string_view word, double& out);
// A decimal integer with an optional sign that fits 64 bits.
bool parseDecimalInteger(std::string_view text, int64_t& out);

}  // namespace qm
