// The SP value notation, the unquoting of SP strings and the Base64 decoding
// of legacy payloads.
#include <cerrno>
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

// Takes exactly count digits, high digit first, and leaves moving past them to the caller. On
// false, value may hold a partial result. Eight digits are the most that the 32-bit value can
// take.
bool ReadHex(std::string_view s, size_t pos, int count, uint32_t& value) {
  value = 0;
  if (pos + static_cast<size_t>(count) > s.size()) return false;
  for (int i = 0; i < count; ++i) {
    int h = HexDigit(s[pos + i]);
    if (h < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(h);
  }
  return true;
}

bool ValidRune(uint32_t cp) { return cp <= 0x10FFFF && !(cp >= 0xD800 && cp < 0xE000); }

// This only gathers a candidate run; parseFloatWord decides whether it is a number. "1-2" passes
// here whole and fails there.
bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E'; }

// A recursive-descent reader over one forward-moving cursor. It holds a view, so the text must
// outlive it. After an error the cursor stays wherever the failure was found, so reading cannot
// simply continue.
class SPReader {
 public:
  explicit SPReader(std::string_view text) : s_(text) {}

  void SkipWhite() {
    while (pos_ < s_.size() && NotationSpace(s_[pos_])) ++pos_;
  }
  bool AtEnd() const { return pos_ >= s_.size(); }

  Result<spValue> Value(int depth) {
    SkipWhite();
    if (pos_ >= s_.size()) return Error::New("empty value");
    char c = s_[pos_];
    if (c == '"') {
      QM_TRY_ASSIGN(std::string text, String());
      return spValue::String(std::move(text));
    }
    if (c == '[') return List(depth);
    if (c == '{') return Object(depth);
    // Only the word itself is compared, not what follows it. "truex" yields true and leaves "x"
    // behind, which parseSPValue refuses as trailing data and List as a missing comma.
    if (Prefix("true")) return spValue::Bool(true);
    if (Prefix("false")) return spValue::Bool(false);
    if (Prefix("null")) return spValue::Null();
    if (c == 'f' || c == 'n' || c == 't') return Error::New("invalid value");
    size_t start = pos_;
    while (pos_ < s_.size() && IsNumberChar(s_[pos_])) ++pos_;
    std::string_view run = s_.substr(start, pos_ - start);
    if (run.empty()) return Error::New("invalid number");
    double d = 0;
    if (!parseFloatWord(run, d)) {
      std::string copy(run);
      char* end = nullptr;
      errno = 0;
      // The run has already failed; this second parse only picks the message. "1e999" is consumed
      // whole and gives infinity, so it is out of range, while "1-2" stops at the minus sign.
      double v = std::strtod(copy.c_str(), &end);
      if (end == copy.c_str() + copy.size() && std::isinf(v)) return Errorf("parsing %q: value out of range", run);
      return Errorf("parsing %q: invalid syntax", run);
    }
    return spValue::Number(d);
  }

 private:
  bool Prefix(std::string_view word) {
    if (s_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // The string at the current position: up to the next double quote that no
  // backslash escapes, then unquoted.
  Result<std::string> String() {
    // The first character is skipped unchecked. Object calls this for keys without looking for a
    // quote, and relies on unquoteSPString refusing a first character that differs from the
    // closing one.
    size_t i = pos_ + 1;
    while (i < s_.size()) {
      if (s_[i] == '\\') {
        // After a final backslash this steps beyond the end, which is why the test below uses >=
        // and not equality.
        i += 2;
        continue;
      }
      if (s_[i] == '"') break;
      ++i;
    }
    if (i >= s_.size()) return Error::New("unterminated string");
    std::string_view quoted = s_.substr(pos_, i + 1 - pos_);
    pos_ = i + 1;
    return unquoteSPString(quoted);
  }

  Result<spValue> List(int depth) {
    // The outermost container has depth 0, so 1000 nested containers pass and the next one fails.
    // Scalars are not checked.
    if (depth >= kSPMaxValueDepth) return Error::New("value nested too deeply");
    ++pos_;
    std::vector<spValue> items;
    SkipWhite();
    // The empty list is settled before the loop, because the loop demands a value after the
    // bracket and after each comma. "[1,]" therefore fails, as Value finds no number at "]".
    if (pos_ < s_.size() && s_[pos_] == ']') {
      ++pos_;
      return spValue::List();
    }
    while (true) {
      QM_TRY_ASSIGN(spValue item, Value(depth + 1));
      items.push_back(std::move(item));
      SkipWhite();
      if (pos_ >= s_.size()) return Error::New("unterminated array");
      char c = s_[pos_++];
      if (c == ']') return spValue::List(std::move(items));
      if (c != ',') return Error::New("expected comma");
    }
  }

  Result<spValue> Object(int depth) {
    if (depth >= kSPMaxValueDepth) return Error::New("value nested too deeply");
    ++pos_;
    std::vector<std::pair<std::string, spValue>> members;
    SkipWhite();
    if (pos_ < s_.size() && s_[pos_] == '}') {
      ++pos_;
      return spValue::Object();
    }
    while (true) {
      SkipWhite();
      QM_TRY_ASSIGN(std::string key, String());
      SkipWhite();
      if (pos_ >= s_.size() || s_[pos_] != ':') return Error::New("expected colon");
      ++pos_;
      QM_TRY_ASSIGN(spValue value, Value(depth + 1));
      // Repeated keys are collected as they come; spValue::Object settles which one stays.
      members.emplace_back(std::move(key), std::move(value));
      SkipWhite();
      if (pos_ >= s_.size()) return Error::New("unterminated object");
      char c = s_[pos_++];
      if (c == '}') return spValue::Object(std::move(members));
      if (c != ',') return Error::New("expected comma");
    }
  }

  std::string_view s_;
  size_t pos_ = 0;
};

}  // namespace

Result<std::string> unquoteSPString(std::string_view s) {
  const Error kSyntax = Error::New("invalid syntax");
  // The length test keeps a lone quote from counting as both the opening and the closing one.
  if (s.size() < 2 || s.front() != s.back()) return kSyntax;
  std::string_view inner = s.substr(1, s.size() - 2);
  if (s.front() == '`') {
    if (inner.find('`') != std::string_view::npos) return kSyntax;
    return std::string(inner);
  }
  // A raw line feed is refused here but kept between back quotes. Other raw control characters are
  // copied unchanged.
  if (s.front() != '"' || inner.find('\n') != std::string_view::npos) return kSyntax;
  std::string out;
  out.reserve(inner.size());
  for (size_t i = 0; i < inner.size();) {
    char c = inner[i];
    // SPReader::String ends at the first unescaped quote, so this case concerns text handed in
    // directly.
    if (c == '"') return kSyntax;
    if (c != '\\') {
      out.push_back(c);
      ++i;
      continue;
    }
    if (++i >= inner.size()) return kSyntax;
    char e = inner[i++];
    uint32_t cp = 0;
    switch (e) {
      case 'a': out.push_back('\a'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'v': out.push_back('\v'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case 'x':
        if (!ReadHex(inner, i, 2, cp)) return kSyntax;
        // Appends one raw byte, so \xE9 gives the single byte E9 and the result need not be valid
        // UTF-8.
        out.push_back(static_cast<char>(cp));
        i += 2;
        break;
      case 'u':
      case 'U': {
        int count = e == 'u' ? 4 : 8;
        if (!ReadHex(inner, i, count, cp) || !ValidRune(cp)) return kSyntax;
        unicode::AppendRune(out, cp);
        i += static_cast<size_t>(count);
        break;
      }
      case '0':
      case '1':
      case '2':
      case '3':
      case '4':
      case '5':
      case '6':
      case '7': {
        uint32_t v = static_cast<uint32_t>(e - '0');
        // Exactly three octal digits are required: \101 gives (1 * 8 + 0) * 8 + 1 = 65, "A", while
        // \0 alone fails. Three digits reach 511, hence the limit below: \400 is 256 and fails.
        for (int k = 0; k < 2; ++k) {
          if (i >= inner.size() || inner[i] < '0' || inner[i] > '7') return kSyntax;
          v = v * 8 + static_cast<uint32_t>(inner[i++] - '0');
        }
        if (v > 255) return kSyntax;
        out.push_back(static_cast<char>(v));
        break;
      }
      default: return kSyntax;
    }
  }
  return out;
}

Result<spValue> parseSPValue(std::string_view text) {
  SPReader reader(text);
  QM_TRY_ASSIGN(spValue value, reader.Value(0));
  reader.SkipWhite();
  if (!reader.AtEnd()) return Error::New("trailing value data");
  return value;
}

Result<std::string> decodeLegacyBase64(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 3);
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    if (c == '=') break;
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else
      return Error::New("invalid base64 character");
    // At most 6 bits are pending before a character, so the old bits shifted out of the top are
    // already written. For "TWE=", T and W (19, 22) make 12 bits and emit 77, "M"; E (4) brings
    // the 4 left over to 10 and emits 97, "a". The last 2 bits are dropped.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  return out;
}

}  // namespace qm
