// The SE value notation: rendering from JSON, the readable layout, the value
// reader and the bracket balance of multi-line values.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "backend/modules/sp_value.h"
#include "support/format.h"
#include "support/unicode.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::NotationSpace;
using moduletext::HexDigit;

// Letters, "_" and "-" may stand anywhere, digits not in front: "a1" is bare, "1a" is quoted. An
// empty key is not bare either, and neither is one with a space, "=" or a byte outside ASCII,
// since these could not be told from the notation around them.
bool IsBareKey(std::string_view key) {
  if (key.empty()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char c = key[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    bool digit = c >= '0' && c <= '9';
    if (!letter && !(digit && i > 0)) return false;
  }
  return true;
}

// Object members in byte order of their keys, the last of repeated keys kept.
std::vector<const json::Member*> SortedMembers(const json::Value& object) {
  std::vector<const json::Member*> sorted;
  sorted.reserve(object.members().size());
  for (const json::Member& m : object.members()) sorted.push_back(&m);
  // The sort must be stable: equal keys stay in the order of the text, so overwriting the last
  // kept one below leaves the final occurrence.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const json::Member* a, const json::Member* b) { return a->first < b->first; });
  std::vector<const json::Member*> unique;
  unique.reserve(sorted.size());
  for (const json::Member* m : sorted) {
    if (!unique.empty() && unique.back()->first == m->first) {
      unique.back() = m;
    } else {
      unique.push_back(m);
    }
  }
  return unique;
}

// Writes a value on one line, elements parted by spaces without commas. {"b":1,"a":[true]} becomes
// object { a = list [ true ] b = 1 }, with the members sorted, so that the same content gives the
// same text whatever its order was.
void RenderSE(std::string& out, const json::Value& v) {
  switch (v.kind()) {
    case json::Kind::Null: out += "null"; return;
    case json::Kind::Bool: out += v.bool_value() ? "true" : "false"; return;
    // The number is copied as it stood in the JSON, not passed through a double, so no digit is
    // lost.
    case json::Kind::Number: out += v.text(); return;
    case json::Kind::String: out += Quote(v.text()); return;
    case json::Kind::Array:
      out += "list [ ";
      for (size_t i = 0; i < v.items().size(); ++i) {
        if (i > 0) out.push_back(' ');
        RenderSE(out, v.items()[i]);
      }
      out += " ]";
      return;
    case json::Kind::Object: {
      out += "object { ";
      bool first = true;
      for (const json::Member* m : SortedMembers(v)) {
        // Members of this name are left out at every depth. Because of the skip, the separator
        // hangs on `first` and not on a position.
        if (m->first == "field_mask") continue;
        if (!first) out.push_back(' ');
        first = false;
        out += IsBareKey(m->first) ? m->first : Quote(m->first);
        out += " = ";
        RenderSE(out, m->second);
      }
      out += " }";
      return;
    }
  }
}

void Indent(std::string& out, int n) { out.append(static_cast<size_t>(n), ' '); }

// Writes a value starting where `out` now ends. `indent` is the column of the line it starts on:
// contents go four further in, and the closing bracket returns to that column. No newline follows
// the value; the caller adds it.
void Pretty(std::string& out, const spValue& v, int indent) {
  switch (v.kind) {
    case spValue::Kind::Null: out += "null"; return;
    case spValue::Kind::Bool: out += v.boolean ? "true" : "false"; return;
    case spValue::Kind::Number: out += FormatFloatDefault(v.number); return;
    case spValue::Kind::String: out += Quote(v.text); return;
    // JSON kept raw by the reader is written back byte for byte, without a new layout.
    case spValue::Kind::RawJSON: out += v.text; return;
    case spValue::Kind::List: {
      if (v.items.empty()) {
        out += "list [ ]";
        return;
      }
      // Up to eight items without a list or object among them stay on one line; a ninth, or one
      // nested container, puts every item on a line of its own.
      bool flat = v.items.size() <= 8 && std::none_of(v.items.begin(), v.items.end(), [](const spValue& item) {
                    return item.kind == spValue::Kind::List || item.kind == spValue::Kind::Object;
                  });
      if (flat) {
        out += "list [ ";
        for (size_t i = 0; i < v.items.size(); ++i) {
          if (i > 0) out.push_back(' ');
          Pretty(out, v.items[i], indent);
        }
        out += " ]";
        return;
      }
      out += "list [\n";
      for (const spValue& item : v.items) {
        Indent(out, indent + 4);
        Pretty(out, item, indent + 4);
        out.push_back('\n');
      }
      Indent(out, indent);
      out.push_back(']');
      return;
    }
    case spValue::Kind::Object: {
      if (v.members.empty()) {
        out += "object { }";
        return;
      }
      out += "object {\n";
      for (const auto& [key, item] : v.members) {
        Indent(out, indent + 4);
        out += key;
        out += " = ";
        Pretty(out, item, indent + 4);
        out.push_back('\n');
      }
      Indent(out, indent);
      out.push_back('}');
      return;
    }
  }
}

// Shows a byte in an error message: printable ASCII in single quotes, the rest as two hexadecimal
// digits, so a newline appears as '\x0a'. The single quote takes the second form too, as it would
// look like the end of the quotation.
std::string ByteText(unsigned char c) {
  if (c >= 0x20 && c < 0x7F && c != '\'') return std::string("'") + static_cast<char>(c) + "'";
  return Sprintf("'\\x%s'", std::string{"0123456789abcdef"[c >> 4], "0123456789abcdef"[c & 15]});
}

// Reads `count` hexadecimal digits at `pos`; false when the text ends first
// (`bad` stays -1) or a character is not a digit (`bad` is its position).
bool ReadHex(std::string_view s, size_t pos, int count, uint32_t& value, long& bad) {
  value = 0;
  bad = -1;
  for (int i = 0; i < count; ++i) {
    if (pos + i >= s.size()) return false;
    int h = HexDigit(s[pos + i]);
    if (h < 0) {
      bad = static_cast<long>(pos + i);
      return false;
    }
    value = (value << 4) | static_cast<uint32_t>(h);
  }
  return true;
}

// The 2048 values from D800 to DFFF are halves of UTF-16 pairs and not characters by themselves.
bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp < 0xE000; }

}  // namespace

// A double-quoted SE string (quotes included) decoded by the JSON string
// rules plus \a, \v, \xHH (that byte) and \UHHHHHHHH, so that every string
// the writer quotes reads back unchanged. Errors are the JSON reader's.
Result<std::string> decodeSEQuotedString(std::string_view s) {
  const Error kEnd = Error::New("unexpected end of JSON input");
  if (s.empty() || s[0] != '"') return Error::New("invalid character looking for beginning of string");
  std::string out;
  size_t i = 1;
  while (true) {
    if (i >= s.size()) return kEnd;
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"') {
      // The closing quote must be the last byte of `s`; the caller has to cut the string out
      // exactly.
      if (i + 1 != s.size()) return Errorf("invalid character %s after string", ByteText(s[i + 1]));
      return out;
    }
    if (c == '\\') {
      if (++i >= s.size()) return kEnd;
      char e = s[i];
      uint32_t cp = 0;
      long bad = -1;
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'a': out.push_back('\a'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'v': out.push_back('\v'); break;
        // Puts in the byte itself, not a character encoded as UTF-8, so bytes that are not valid
        // text survive. In \x41, `i` stands on the "x"; adding 2 moves it to the "1", and the
        // common step after the switch moves past it.
        case 'x':
          if (!ReadHex(s, i + 1, 2, cp, bad)) {
            if (bad < 0) return kEnd;
            return Errorf("invalid character %s in \\x hexadecimal character escape", ByteText(s[bad]));
          }
          out.push_back(static_cast<char>(cp));
          i += 2;
          break;
        case 'U':
          if (!ReadHex(s, i + 1, 8, cp, bad)) {
            if (bad < 0) return kEnd;
            return Errorf("invalid character %s in \\U hexadecimal character escape", ByteText(s[bad]));
          }
          // Values above 10FFFF and surrogates have no encoding and become the replacement
          // character instead of an error.
          unicode::AppendRune(out, cp > 0x10FFFF || IsSurrogate(cp) ? unicode::kReplacement : cp);
          i += 8;
          break;
        case 'u': {
          if (!ReadHex(s, i + 1, 4, cp, bad)) {
            if (bad < 0) return kEnd;
            return Errorf("invalid character %s in \\u hexadecimal character escape", ByteText(s[bad]));
          }
          // `i` now stands on the last digit, so a second escape would have its backslash at i + 1
          // and its digits from i + 3 to i + 6.
          i += 4;
          if (cp >= 0xD800 && cp < 0xDC00) {
            uint32_t low = 0;
            if (i + 6 < s.size() && s[i + 1] == '\\' && s[i + 2] == 'u' && ReadHex(s, i + 3, 4, low, bad) &&
                low >= 0xDC00 && low < 0xE000) {
              i += 6;
              unicode::AppendRune(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
            } else {
              // A high half without its partner is replaced on its own. What follows is not
              // consumed, so an escape standing there is decoded in the next round.
              unicode::AppendRune(out, unicode::kReplacement);
            }
          } else {
            unicode::AppendRune(out, IsSurrogate(cp) ? unicode::kReplacement : cp);
          }
          break;
        }
        default: return Errorf("invalid character %s in string escape code", ByteText(e));
      }
      ++i;
      continue;
    }
    // Control characters must be written as escapes; a raw newline inside the quotes is an error.
    if (c < 0x20) return Errorf("invalid character %s in string literal", ByteText(c));
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    unicode::Decoded d = unicode::DecodeRune(s, i);
    // A replacement of size 1 means a byte that is not valid UTF-8. A real U+FFFD in the text
    // takes three bytes and is copied like any other character.
    if (d.rune == unicode::kReplacement && d.size == 1) {
      unicode::AppendRune(out, unicode::kReplacement);
    } else {
      out.append(s.substr(i, static_cast<size_t>(d.size)));
    }
    i += static_cast<size_t>(d.size);
  }
}

// A number as the system's float reader takes it: decimal or hexadecimal
// (with a "p" exponent) notation with an optional sign, or inf, infinity
// (optionally signed) and nan in any letter case. Overflow is refused,
// underflow reads as zero.
bool parseFloatWord(std::string_view word, double& out) {
  // The lower-case copy serves the comparisons. `out` is set only when the result is true.
  if (word.empty()) return false;
  std::string lower(word);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  // This comes before the sign is cut off, so "-nan" does not match and is refused further down.
  if (lower == "nan") {
    out = std::nan("");
    return true;
  }
  bool negative = false;
  std::string_view body = word;
  std::string_view lower_body = lower;
  // from_chars takes no leading plus, so the sign is removed here and put back at the end.
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
    lower_body.remove_prefix(1);
  }
  if (lower_body == "inf" || lower_body == "infinity") {
    out = negative ? -HUGE_VAL : HUGE_VAL;
    return true;
  }
  // from_chars does take a minus, so without this test "+-1" would pass as a number.
  if (body.empty() || body[0] == '+' || body[0] == '-') return false;
  double value = 0;
  std::from_chars_result r;
  if (lower_body.size() > 2 && lower_body[0] == '0' && lower_body[1] == 'x') {
    // from_chars expects hexadecimal digits without the "0x" and would do without an exponent, so
    // both are settled here: "0x1p4" is 16, "0x10" is refused.
    if (lower_body.find('p') == std::string_view::npos) return false;
    std::string_view hex = body.substr(2);
    if (hex.empty() || hex[0] == '+' || hex[0] == '-') return false;
    r = std::from_chars(hex.data(), hex.data() + hex.size(), value, std::chars_format::hex);
    if (r.ptr != hex.data() + hex.size()) return false;
  } else {
    // Only characters of a decimal number may pass, which shuts out the other spellings from_chars
    // knows, such as "nan(1)".
    for (char c : body) {
      if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return false;
    }
    r = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // The whole word has to be used up: "1-2" would otherwise read as 1.
    if (r.ptr != body.data() + body.size()) return false;
  }
  // from_chars reports too large and too small alike and gives no value. strtod tells them apart:
  // "1e999" comes back infinite and is refused, "1e-999" comes back as zero and is taken. It reads
  // the full word, so the sign is already in the result.
  if (r.ec == std::errc::result_out_of_range) {
    std::string copy(word);
    errno = 0;
    double v = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(v)) return false;
    out = v;
    return true;
  }
  if (r.ec != std::errc()) return false;
  out = negative ? -value : value;
  return true;
}

namespace {

// Reads one SE value at a time from a text; containers deeper than the bound
// are refused.
class SEReader {
 public:
  SEReader(std::string_view text, int64_t* ranges_budget) : s_(text), ranges_budget_(ranges_budget) {}

  // Chooses the kind of value by its first characters and calls itself again through ObjectValue
  // and ListValue. `depth` is the number of containers around the value, 0 at the top. On success
  // the position is just past the value.
  Result<spValue> Value(int depth) {
    SkipWhite();
    if (pos_ >= s_.size()) return Error::New("missing value");
    // The keywords match as prefixes, so "object{" needs no space. No valid plain word begins with
    // one of them; such a word fails for want of its bracket.
    if (Keyword("object")) return ObjectValue(depth);
    if (Keyword("list")) return ListValue(depth);
    if (Keyword("ranges")) return Ranges();
    if (s_[pos_] == '"') {
      size_t end = StringEnd(pos_);
      // Without a closing quote the rest of the text goes to the decoder, which then reports the
      // error.
      if (end == std::string_view::npos) end = s_.size();
      std::string_view quoted = s_.substr(pos_, end - pos_);
      pos_ = end;
      QM_TRY_ASSIGN(std::string text, decodeSEQuotedString(quoted));
      return spValue::String(std::move(text));
    }
    // The word is empty when a stray "]", "}" or "=" stands here. It then fails as an invalid
    // token, so a container closed by the wrong bracket ends in an error and not in an endless
    // loop.
    std::string_view word = Word();
    if (word == "null") return spValue::Null();
    if (word == "true") return spValue::Bool(true);
    if (word == "false") return spValue::Bool(false);
    double d = 0;
    if (parseFloatWord(word, d)) return spValue::Number(d);
    return Errorf("invalid token %q", word);
  }

  void SkipWhite() {
    while (pos_ < s_.size() && NotationSpace(s_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= s_.size(); }

 private:
  // Moves the position only on a match, so the keywords can be tried in turn.
  bool Keyword(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The end of a string starting at `start` (a double quote): just past the
  // next double quote that no backslash escapes; npos when there is none.
  size_t StringEnd(size_t start) const {
    size_t i = start + 1;
    while (i < s_.size()) {
      if (s_[i] == '\\') {
        i += 2;
        continue;
      }
      if (s_[i] == '"') return i + 1;
      ++i;
    }
    return std::string_view::npos;
  }

  // Returns a view into the text, empty when a stop character comes first. "=", "]" and "}" end a
  // word without a space, so "a=1}" splits properly. "[" and "{" do not.
  std::string_view Word() {
    SkipWhite();
    size_t start = pos_;
    while (pos_ < s_.size()) {
      char c = s_[pos_];
      if (NotationSpace(c) || c == '=' || c == ']' || c == '}') break;
      ++pos_;
    }
    return s_.substr(start, pos_ - start);
  }

  Result<spValue> ObjectValue(int depth) {
    SkipWhite();
    if (pos_ >= s_.size() || s_[pos_] != '{') return Error::New("object missing {");
    // Tested before going deeper, so the nesting of a text cannot exhaust the call stack. The top
    // container has depth 0, which allows kSPMaxValueDepth of them inside each other.
    if (depth >= kSPMaxValueDepth) return Error::New("value nested too deeply");
    ++pos_;
    std::vector<std::pair<std::string, spValue>> members;
    while (true) {
      SkipWhite();
      if (pos_ < s_.size() && s_[pos_] == '}') {
        ++pos_;
        return spValue::Object(std::move(members));
      }
      std::string key;
      if (pos_ < s_.size() && s_[pos_] == '"') {
        size_t end = StringEnd(pos_);
        if (end == std::string_view::npos) {
          return Errorf("object key: %w", Error::New("unterminated quoted string"));
        }
        auto decoded = decodeSEQuotedString(s_.substr(pos_, end - pos_));
        if (!decoded.ok()) return Errorf("object key: %w", decoded.error());
        key = std::move(*decoded);
        pos_ = end;
      } else {
        key = std::string(Word());
      }
      // This also ends an object whose text stops before "}": at the end of the text the word is
      // empty.
      if (key.empty()) return Error::New("object key missing");
      SkipWhite();
      if (pos_ >= s_.size() || s_[pos_] != '=') return Error::New("object key missing =");
      ++pos_;
      QM_TRY_ASSIGN(spValue value, Value(depth + 1));
      // Members keep the order of the text, and a repeated key is kept as often as it occurs.
      members.emplace_back(std::move(key), std::move(value));
    }
  }

  Result<spValue> ListValue(int depth) {
    SkipWhite();
    if (pos_ >= s_.size() || s_[pos_] != '[') return Error::New("list missing [");
    if (depth >= kSPMaxValueDepth) return Error::New("value nested too deeply");
    ++pos_;
    std::vector<spValue> items;
    while (true) {
      SkipWhite();
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return spValue::List(std::move(items));
      }
      // When the text stops before "]", Value fails with "missing value", and that ends the loop.
      QM_TRY_ASSIGN(spValue item, Value(depth + 1));
      items.push_back(std::move(item));
    }
  }

  // Expands the short form into a full list of zeros and ones: "ranges 5 [ 1-2 4 ]" gives 0 1 1 0
  // 1. The dimension needs a space after it, because "[" does not end a word.
  Result<spValue> Ranges() {
    int64_t n = 0;
    if (!parseDecimalInteger(Word(), n) || n < 0) return Error::New("ranges missing dimension");
    // The length comes from the text and a few characters can ask for a huge list, so both limits
    // are tested before `entries` is allocated.
    if (n > kSPMaxRangesDimension) return Errorf("ranges dimension above %d", kSPMaxRangesDimension);
    if (ranges_budget_ != nullptr) {
      if (n > *ranges_budget_) return Errorf("ranges above %d entries in one text", kSPMaxRangesDimension);
      *ranges_budget_ -= n;
    }
    SkipWhite();
    if (pos_ >= s_.size() || s_[pos_] != '[') return Error::New("ranges missing [");
    ++pos_;
    std::vector<spValue> entries(static_cast<size_t>(n), spValue::Number(0));
    while (true) {
      SkipWhite();
      if (pos_ < s_.size() && s_[pos_] == ']') {
        ++pos_;
        return spValue::List(std::move(entries));
      }
      std::string_view word = Word();
      if (word.empty()) return Error::New("empty range");
      // In "1-2" the dash is at 1 and parts the two ends. A single index has no dash, so the first
      // substr takes the whole word and `last` equals `first`. In "-3" the first part is empty and
      // the range is invalid.
      size_t dash = word.find('-');
      int64_t first = 0, last = 0;
      bool ok = parseDecimalInteger(word.substr(0, dash), first) && first >= 0;
      if (ok && dash != std::string_view::npos) {
        ok = parseDecimalInteger(word.substr(dash + 1), last) && last >= first;
      } else {
        last = first;
      }
      if (!ok) return Errorf("invalid range %q", word);
      // `first` is at least 0 and at most `last`, so this one comparison keeps the loop below
      // inside `entries`. Ranges may overlap or come in any order, as setting an entry twice
      // changes nothing.
      if (last >= n) return Error::New("range exceeds dimension");
      for (int64_t i = first; i <= last; ++i) entries[static_cast<size_t>(i)] = spValue::Number(1);
    }
  }

  // A view: the text has to outlive the reader.
  std::string_view s_;
  size_t pos_ = 0;
  // The entries still allowed, owned by the caller and lowered by every ranges value, so one count
  // can span several reads. Null leaves just the limit on a single dimension.
  int64_t* ranges_budget_ = nullptr;
};

}  // namespace

// Takes digits with at most one sign: "+7" is 7, "-7" is -7, while "+-7", a lone sign and a number
// beyond 64 bits give false. `out` then keeps its old value.
bool parseDecimalInteger(std::string_view text, int64_t& out) {
  if (text.empty()) return false;
  size_t start = (text[0] == '+' || text[0] == '-') ? 1 : 0;
  if (start == text.size()) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // Only the plus is cut off; from_chars reads the minus itself, which lets the smallest 64-bit
  // value through.
  std::string_view digits = text.substr(text[0] == '+' ? 1 : 0);
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

std::string renderNativeSEAny(const json::Value& value) {
  std::string out;
  RenderSE(out, value);
  return out;
}

Result<std::string> renderNativeSEValue(std::string_view json_text) {
  QM_TRY_ASSIGN(json::Value value, json::Parse(json_text));
  return renderNativeSEAny(value);
}

// Writes the indexes of the entries that are not zero, runs joined by a dash: [0,1,1,0,1] becomes
// "ranges 5 [ 1-2 4 ]". The leading count keeps the zeros at the end. What an entry was besides
// not zero is not kept; it reads back as 1. An array with anything but numbers is refused, and the
// caller falls back to the general form.
Result<std::string> renderFacetRanges(const json::Value& value) {
  if (!value.is_array()) return Error::New("facet ranges need an array of numbers");
  for (const json::Value& item : value.items()) {
    if (!item.is_number()) return Error::New("facet ranges need an array of numbers");
  }
  const auto& items = value.items();
  std::string out = "ranges " + std::to_string(items.size()) + " [ ";
  bool first = true;
  for (size_t i = 0; i < items.size();) {
    if (items[i].number() == 0) {
      ++i;
      continue;
    }
    // `j` moves to the last entry of the run that starts at `i`; a run of one is written without a
    // dash.
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1].number() != 0) ++j;
    if (!first) out.push_back(' ');
    first = false;
    out += std::to_string(i);
    if (j > i) {
      out += '-';
      out += std::to_string(j);
    }
    i = j + 1;
  }
  out += " ]";
  return out;
}

std::string prettySEValue(const spValue& value, int indent) {
  std::string out;
  Pretty(out, value, indent);
  return out;
}

// Reads exactly one value from the text, with white space around it allowed. Both notations are
// accepted, and `ranges_budget` may be null.
Result<spValue> parseNativeSEValue(std::string_view text, int64_t* ranges_budget) {
  size_t b = 0, e = text.size();
  while (b < e && NotationSpace(text[b])) ++b;
  while (e > b && NotationSpace(text[e - 1])) --e;
  std::string_view trimmed = text.substr(b, e - b);
  // SE containers start with a word, so a bracket in front can only mean JSON. It is checked but
  // kept as its text, to be written back unchanged. When it is not valid JSON, the SE reader below
  // gets it and its error is the one reported.
  if (!trimmed.empty() && (trimmed[0] == '{' || trimmed[0] == '[')) {
    json::ParseOptions one;
    one.exactly_one = true;
    // The same bound as for SE containers.
    one.max_depth = kSPMaxValueDepth;
    if (json::Parse(trimmed, one).ok()) return spValue::Raw(std::string(trimmed));
  }
  SEReader reader(trimmed, ranges_budget);
  QM_TRY_ASSIGN(spValue value, reader.Value(0));
  reader.SkipWhite();
  if (!reader.AtEnd()) return Error::New("trailing value");
  return value;
}

// Returns how many brackets this piece opens less those it closes. The two flags belong to the
// caller and carry over, so a value can be fed line by line with the results added up: "object { a
// = list [" gives 2, a following "] }" gives -2, and at a sum of 0 the value is complete. Braces
// and square brackets share the count, so a mismatched pair is left for the reader to find.
int nativeSEScanBalance(std::string_view text, bool& in_string, bool& escaped) {
  int balance = 0;
  for (char c : text) {
    // The escape comes first: the character after a backslash is skipped whatever it is, so \"
    // does not close the string.
    if (escaped) {
      escaped = false;
    } else if (in_string && c == '\\') {
      escaped = true;
    } else if (c == '"') {
      in_string = !in_string;
    } else if (!in_string) {
      if (c == '{' || c == '[') ++balance;
      if (c == '}' || c == ']') --balance;
    }
  }
  return balance;
}

// For a text that stands by itself, starting outside a string. A string left open at the end does
// not show in the result.
int nativeSEBraceBalance(std::string_view text) {
  bool in_string = false, escaped = false;
  return nativeSEScanBalance(text, in_string, escaped);
}

}  // namespace qm
