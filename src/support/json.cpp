// The JSON module: generic values, the reader, the writer and canonical bytes.
#include "support/json.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "support/fault.h"

namespace qm::json {

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

namespace {

// ---------------------------------------------------------------- UTF-8

// Length of the valid UTF-8 sequence that starts at `p` (a lead byte of 0x80
// or above), or 0 when the bytes there are not valid UTF-8 (overlong forms,
// surrogates, code points above U+10FFFF and truncated sequences included).
inline size_t ValidSequenceLength(const unsigned char* p, size_t n) {
  unsigned char c = p[0];
  auto cont = [&](size_t i, unsigned char lo, unsigned char hi) {
    return i < n && p[i] >= lo && p[i] <= hi;
  };
  if (c >= 0xC2 && c <= 0xDF) return cont(1, 0x80, 0xBF) ? 2 : 0;
  if (c == 0xE0) return cont(1, 0xA0, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
    return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xED) return cont(1, 0x80, 0x9F) && cont(2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xF0) return cont(1, 0x90, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3)
    return cont(1, 0x80, 0xBF) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  if (c == 0xF4) return cont(1, 0x80, 0x8F) && cont(2, 0x80, 0xBF) && cont(3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr char kHex[] = "0123456789abcdef";

// Bytes that a string literal (read) passes through unchanged without a
// closer look, and what a quoted string (written) makes of each ASCII byte:
// the byte itself, a backslash and a letter (\" \\ \b \f \n \r \t), or
// \u00xx (other control characters, '<', '>', '&'). Each written form is
// kept in eight bytes so that it is stored with one move.
struct ByteTables {
  std::array<bool, 256> read_plain{};
  std::array<std::array<char, 8>, 128> written{};
  std::array<uint8_t, 128> written_length{};
  constexpr ByteTables() {
    for (int c = 0; c < 256; ++c) {
      read_plain[c] = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
    for (int c = 0; c < 128; ++c) {
      if (c >= 0x20 && c != '"' && c != '\\' && c != '<' && c != '>' && c != '&') {
        written[c] = {static_cast<char>(c)};
        written_length[c] = 1;
      } else {
        written[c] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        written_length[c] = 6;
      }
    }
    const char pairs[][2] = {{'"', '"'}, {'\\', '\\'}, {'\b', 'b'}, {'\f', 'f'},
                             {'\n', 'n'}, {'\r', 'r'}, {'\t', 't'}};
    for (const auto& pair : pairs) {
      written[static_cast<unsigned char>(pair[0])] = {'\\', pair[1]};
      written_length[static_cast<unsigned char>(pair[0])] = 2;
    }
  }
};
constexpr ByteTables kTables;


// ---------------------------------------------------------------- reader

std::string QuoteByte(unsigned char c) {
  switch (c) {
    case '\'': return "'\\''";
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    default: break;
  }
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  std::string s = "'\\x";
  s.push_back(kHex[c >> 4]);
  s.push_back(kHex[c & 15]);
  s.push_back('\'');
  return s;
}

inline bool IsSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

inline int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Parser {
 public:
  Parser(std::string_view text, const ParseOptions& options)
      : begin_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(begin_),
        end_(begin_ + text.size()),
        options_(options) {}

  Result<Value> Run();

 private:
  Error Fail(const std::string& problem) const {
    return Error::New(problem + " at offset " + std::to_string(p_ - begin_));
  }
  Error UnexpectedEnd() const { return Fail("unexpected end of JSON input"); }
  Error BadChar(std::string_view context) const {
    return Fail("invalid character " + QuoteByte(*p_) + " " + std::string(context));
  }
  void SkipSpace() {
    while (p_ < end_ && IsSpace(*p_)) ++p_;
  }
  Error ParseString(std::string& out);
  Error ParseNumber(Value& slot);
  Error ParseLiteral(std::string_view word);
  // At a member key of `object`: reads `"key" :`, adds the member and points
  // `slot` at its value.
  [[gnu::always_inline]] Error ParseMemberKey(Value& object, Value*& slot) {
    if (*p_ != '"') return BadChar("looking for beginning of object key string");
    std::string key;
    QM_TRY(ParseString(key));
    SkipSpace();
    if (p_ >= end_) return UnexpectedEnd();
    if (*p_ != ':') return BadChar("after object key");
    ++p_;
    object.members().emplace_back(std::move(key), Value());
    slot = &object.members().back().second;
    return Error();
  }
  bool ReadHex4(const unsigned char* at, uint32_t& value) const {
    if (end_ - at < 4) return false;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      int h = HexValue(at[i]);
      if (h < 0) return false;
      v = (v << 4) | static_cast<uint32_t>(h);
    }
    value = v;
    return true;
  }

  const unsigned char* begin_;
  const unsigned char* p_;
  const unsigned char* end_;
  const ParseOptions& options_;
};

Error Parser::ParseLiteral(std::string_view word) {
  for (size_t i = 0; i < word.size(); ++i) {
    if (p_ >= end_) return UnexpectedEnd();
    if (*p_ != static_cast<unsigned char>(word[i])) {
      return BadChar("in literal " + std::string(word) + " (expecting " +
                     QuoteByte(static_cast<unsigned char>(word[i])) + ")");
    }
    ++p_;
  }
  return {};
}

Error Parser::ParseNumber(Value& slot) {
  const unsigned char* start = p_;
  if (*p_ == '-') {
    ++p_;
    if (p_ >= end_) return UnexpectedEnd();
  }
  if (*p_ == '0') {
    ++p_;
  } else if (*p_ >= '1' && *p_ <= '9') {
    while (p_ < end_ && IsDigit(*p_)) ++p_;
  } else {
    return BadChar("in numeric literal");
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ >= end_) return UnexpectedEnd();
    if (!IsDigit(*p_)) return BadChar("after decimal point in numeric literal");
    while (p_ < end_ && IsDigit(*p_)) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ >= end_) return UnexpectedEnd();
    if (!IsDigit(*p_)) return BadChar("in exponent of numeric literal");
    while (p_ < end_ && IsDigit(*p_)) ++p_;
  }
  slot = Value::NumberText(std::string(reinterpret_cast<const char*>(start), p_ - start));
  return {};
}

// Reads a string literal; `p_` is at the opening quote.
Error Parser::ParseString(std::string& out) {
  ++p_;
  for (;;) {
    const unsigned char* run = p_;
    while (p_ < end_ && kTables.read_plain[*p_]) ++p_;
    out.append(reinterpret_cast<const char*>(run), p_ - run);
    if (p_ >= end_) return UnexpectedEnd();
    unsigned char c = *p_;
    if (c == '"') {
      ++p_;
      return {};
    }
    if (c == '\\') {
      ++p_;
      if (p_ >= end_) return UnexpectedEnd();
      switch (*p_) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          ++p_;
          uint32_t cp = 0;
          for (int i = 0; i < 4; ++i) {
            if (p_ >= end_) return UnexpectedEnd();
            int h = HexValue(*p_);
            if (h < 0) return BadChar("in \\u hexadecimal character escape");
            cp = (cp << 4) | static_cast<uint32_t>(h);
            ++p_;
          }
          if (cp >= 0xD800 && cp < 0xDC00) {
            uint32_t low = 0;
            if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u' && ReadHex4(p_ + 2, low) &&
                low >= 0xDC00 && low < 0xE000) {
              p_ += 6;
              AppendUtf8(out, 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
            } else {
              out.append(kReplacement);
            }
          } else if (cp >= 0xDC00 && cp < 0xE000) {
            out.append(kReplacement);
          } else {
            AppendUtf8(out, cp);
          }
          continue;  // p_ already past the escape
        }
        default:
          return BadChar("in string escape code");
      }
      ++p_;
      continue;
    }
    if (c < 0x20) return BadChar("in string literal");
    // A byte of 0x80 or above: keep valid UTF-8, replace each invalid byte.
    size_t n = ValidSequenceLength(p_, static_cast<size_t>(end_ - p_));
    if (n == 0) {
      out.append(kReplacement);
      ++p_;
    } else {
      out.append(reinterpret_cast<const char*>(p_), n);
      p_ += n;
    }
  }
}

Result<Value> Parser::Run() {
  Value root;
  std::vector<Value*> stack;  // open containers, innermost last
  Value* slot = &root;        // where the next value goes
  const size_t max_depth = options_.max_depth < 0 ? 0 : static_cast<size_t>(options_.max_depth);

  for (;;) {
    // ---- a value into *slot
    SkipSpace();
    if (p_ >= end_) return UnexpectedEnd();
    bool opened = false;
    switch (*p_) {
      case '{':
      case '[': {
        if (stack.size() >= max_depth) return Fail("exceeded max depth");
        bool object = *p_ == '{';
        *slot = object ? Value::Object() : Value::Array();
        stack.push_back(slot);
        ++p_;
        SkipSpace();
        if (p_ >= end_) return UnexpectedEnd();
        if (*p_ == (object ? '}' : ']')) {
          ++p_;
          stack.pop_back();
          break;
        }
        if (object) {
          QM_TRY(ParseMemberKey(*slot, slot));
        } else {
          // Room for a short array at once: most arrays read are small
          // tuples, which would otherwise grow through three allocations.
          slot->items().reserve(4);
          slot->items().emplace_back();
          slot = &slot->items().back();
        }
        opened = true;
        break;
      }
      case '"': {
        std::string s;
        QM_TRY(ParseString(s));
        *slot = Value::String(std::move(s));
        break;
      }
      case 't':
        QM_TRY(ParseLiteral("true"));
        *slot = Value::Bool(true);
        break;
      case 'f':
        QM_TRY(ParseLiteral("false"));
        *slot = Value::Bool(false);
        break;
      case 'n':
        QM_TRY(ParseLiteral("null"));
        *slot = Value();
        break;
      default:
        if (*p_ == '-' || IsDigit(*p_)) {
          QM_TRY(ParseNumber(*slot));
        } else {
          return BadChar("looking for beginning of value");
        }
    }
    if (opened) continue;

    // ---- after a complete value: close containers or move to the next slot
    for (;;) {
      if (stack.empty()) {
        if (options_.exactly_one) {
          SkipSpace();
          if (p_ < end_) return BadChar("after top-level value");
        }
        return root;
      }
      Value* top = stack.back();
      SkipSpace();
      if (p_ >= end_) return UnexpectedEnd();
      if (top->is_array()) {
        if (*p_ == ',') {
          ++p_;
          top->items().emplace_back();
          slot = &top->items().back();
          break;
        }
        if (*p_ == ']') {
          ++p_;
          stack.pop_back();
          continue;
        }
        return BadChar("after array element");
      }
      if (*p_ == ',') {
        ++p_;
        SkipSpace();
        if (p_ >= end_) return UnexpectedEnd();
        QM_TRY(ParseMemberKey(*top, slot));
        break;
      }
      if (*p_ == '}') {
        ++p_;
        stack.pop_back();
        continue;
      }
      return BadChar("after object key:value pair");
    }
  }
}

std::string UnsupportedText(double d) {
  if (std::isnan(d)) return "json: unsupported value: NaN";
  return d > 0 ? "json: unsupported value: +Inf" : "json: unsupported value: -Inf";
}

// Appends the shortest round-trip text of a finite double: the shortest
// digits that read back as `d`, placed in plain decimal notation, or in
// exponent form below 1e-6 and from 1e21 up ("1e-7", "1.5e+21").
void AppendNumber(std::string& out, double d) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  size_t n = static_cast<size_t>(r.ptr - buf);
  double a = std::fabs(d);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    if (n >= 4 && buf[n - 4] == 'e' && buf[n - 2] == '0') {
      // "1e-07" -> "1e-7": the exponent has no leading zero.
      buf[n - 2] = buf[n - 1];
      --n;
    }
    out.append(buf, n);
    return;
  }
  // Split "-d.ddde+XX" into sign, digits and decimal exponent.
  const char* p = buf;
  const char* end = buf + n;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[32];
  size_t nd = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[nd++] = *p;
    ++p;
  }
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), end, exp);
  if (exp < 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-exp - 1), '0');
    out.append(digits, nd);
    return;
  }
  size_t whole = static_cast<size_t>(exp) + 1;
  if (nd <= whole) {
    out.append(digits, nd);
    out.append(whole - nd, '0');
  } else {
    out.append(digits, whole);
    out.push_back('.');
    out.append(digits + whole, nd - whole);
  }
}

}  // namespace

// ---------------------------------------------------------------- Value

std::string_view KindName(Kind kind) {
  switch (kind) {
    case Kind::Null: return "null";
    case Kind::Bool: return "bool";
    case Kind::Number: return "number";
    case Kind::String: return "string";
    case Kind::Array: return "array";
    case Kind::Object: return "object";
  }
  return "unknown";
}

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.bool_ = b;
  return v;
}

Value Value::NumberText(std::string text) {
  Value v;
  v.kind_ = Kind::Number;
  v.text_ = std::move(text);
  return v;
}

Value Value::Number(double d) { return NumberText(FormatNumber(d)); }

Value Value::Int(int64_t i) { return NumberText(std::to_string(i)); }

Value Value::String(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.text_ = std::move(s);
  return v;
}

Value Value::Array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  return v;
}

Value Value::Object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::Object;
  v.members_ = std::move(members);
  return v;
}

double Value::number() const {
  double d = 0;
  const char* b = text_.data();
  const char* e = b + text_.size();
  auto r = std::from_chars(b, e, d);
  if (r.ec == std::errc::result_out_of_range) return std::strtod(text_.c_str(), nullptr);
  return d;
}

std::optional<int64_t> Value::integer() const {
  if (kind_ != Kind::Number || text_.empty()) return std::nullopt;
  for (size_t i = 0; i < text_.size(); ++i) {
    char c = text_[i];
    if (!(c >= '0' && c <= '9') && !(i == 0 && c == '-')) return std::nullopt;
  }
  int64_t v = 0;
  auto r = std::from_chars(text_.data(), text_.data() + text_.size(), v);
  if (r.ec != std::errc() || r.ptr != text_.data() + text_.size()) return std::nullopt;
  return v;
}

const Value* Value::Find(std::string_view key) const {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

Value* Value::Find(std::string_view key) {
  return const_cast<Value*>(static_cast<const Value*>(this)->Find(key));
}

void Value::Set(std::string key, Value value) {
  if (Value* v = Find(key)) {
    *v = std::move(value);
    return;
  }
  members_.emplace_back(std::move(key), std::move(value));
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Kind::Null: return true;
    case Kind::Bool: return a.bool_ == b.bool_;
    case Kind::Number:
    case Kind::String: return a.text_ == b.text_;
    case Kind::Array: return a.items_ == b.items_;
    case Kind::Object: return a.members_ == b.members_;
  }
  return false;
}

// ---------------------------------------------------------------- reading

Result<Value> Parse(std::string_view text, const ParseOptions& options) {
  Parser parser(text, options);
  return parser.Run();
}

// ---------------------------------------------------------------- writing

std::string FormatNumber(double d) {
  if (!std::isfinite(d)) Fault(UnsupportedText(d));
  std::string s;
  AppendNumber(s, d);
  return s;
}

namespace {

// Writes the byte at `p` of a string as the writer does (at most eight
// bytes are stored, of which up to six count); returns the position after
// what was used.
// `kRawReplacement`: an invalid byte is written as U+FFFD itself (three
// bytes), the way a text read back and written again holds it; otherwise as
// the escape.
template <bool kRawReplacement>
inline const unsigned char* WriteOne(const unsigned char* p, const unsigned char* end, char*& w) {
  unsigned char c = *p;
  if (c < 0x80) {
    std::memcpy(w, kTables.written[c].data(), 8);
    w += kTables.written_length[c];
    return p + 1;
  }
  size_t len = ValidSequenceLength(p, static_cast<size_t>(end - p));
  if (len == 0) {
    if constexpr (kRawReplacement) {
      std::memcpy(w, "\xEF\xBF\xBD", 3);
      w += 3;
    } else {
      std::memcpy(w, "\\ufffd", 6);
      w += 6;
    }
    return p + 1;
  }
  if (len == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) {
    std::memcpy(w, p[2] == 0xA8 ? "\\u2028" : "\\u2029", 6);
    w += 6;
    return p + 3;
  }
  for (size_t i = 0; i < len; ++i) w[i] = static_cast<char>(p[i]);
  w += len;
  return p + len;
}

// Copies `n` (< 16) bytes from `p` to `w` and advances `w`: one 16-byte
// move while sixteen bytes can be read at `p`.
inline void CopyShort(char*& w, const unsigned char* p, size_t n, const unsigned char* end) {
  if (end - p >= 16) {
    std::memcpy(w, p, 16);
  } else {
    std::memcpy(w, p, n);
  }
  w += n;
}

}  // namespace

// The text goes through a block on the stack that is appended whole when
// full, so a text dense with escapes costs no string bookkeeping per escape.
// Sixteen bytes are looked at (and stored) at a time where the vector unit
// allows; the store runs ahead of the bytes kept, which the block has room
// for.
namespace {

template <bool kRawReplacement>
void appendQuotedAs(std::string& out, std::string_view s) {
  constexpr size_t kBlock = 8192;
  // Room for one group of sixteen bytes written out: a 16-byte store and
  // sixteen escapes of up to eight stored bytes.
  constexpr size_t kSlack = 160;
  char block[kBlock];
  char* w = block;
  char* const limit = block + kBlock - kSlack;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  out.reserve(out.size() + s.size() + 2);
  *w++ = '"';
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i less = _mm_set1_epi8('<');
  const __m128i greater = _mm_set1_epi8('>');
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i space = _mm_set1_epi8(0x20);
  while (end - p >= 16) {
    if (w > limit) {
      out.append(block, static_cast<size_t>(w - block));
      w = block;
    }
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Bytes of 0x80 and above are negative as signed bytes, so one signed
    // comparison finds the control bytes and the non-ASCII ones.
    __m128i hit = _mm_cmpgt_epi8(space, v);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, quote));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, backslash));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, less));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, greater));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, amp));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
    if (mask == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
      p += 16;
      w += 16;
      continue;
    }
    // Every byte of the group that needs writing out is in `mask`: the plain
    // runs between them are copied without looking at the group again.
    const unsigned char* const base = p;
    const unsigned char* const stop = p + 16;
    for (;;) {
      const unsigned char* at = base + __builtin_ctz(mask);
      CopyShort(w, p, static_cast<size_t>(at - p), end);
      p = WriteOne<kRawReplacement>(at, end, w);
      if (p >= stop) break;
      mask &= ~0u << static_cast<unsigned>(p - base);
      if (mask == 0) {
        CopyShort(w, p, static_cast<size_t>(stop - p), end);
        p = stop;
        break;
      }
    }
  }
#endif
  while (p < end) {
    if (w > limit) {
      out.append(block, static_cast<size_t>(w - block));
      w = block;
    }
    p = WriteOne<kRawReplacement>(p, end, w);
  }
  *w++ = '"';
  out.append(block, static_cast<size_t>(w - block));
}

// Appends `s` with each invalid UTF-8 byte as U+FFFD.
void appendAsRead(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* end = p + s.size();
  while (p < end) {
    const auto* plain = p;
    while (plain < end && *plain < 0x80) ++plain;
    out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(plain - p));
    p = plain;
    if (p == end) break;
    size_t len = ValidSequenceLength(p, static_cast<size_t>(end - p));
    if (len == 0) {
      out.append("\xEF\xBF\xBD");
      ++p;
    } else {
      out.append(reinterpret_cast<const char*>(p), len);
      p += len;
    }
  }
}

}  // namespace

void AppendQuoted(std::string& out, std::string_view s) { appendQuotedAs<false>(out, s); }

std::string Quoted(std::string_view s) {
  std::string out;
  out.reserve(s.size() + 2);
  AppendQuoted(out, s);
  return out;
}

Writer::Writer(std::string indent) : indent_(std::move(indent)) {}

Writer Writer::Canonical() {
  Writer w;
  w.canonical_ = true;
  return w;
}

Writer Writer::Fingerprint() {
  Writer w;
  w.fingerprint_ = true;
  return w;
}

Writer Writer::Tree() {
  Writer w;
  w.tree_ = true;
  return w;
}

// Where the next value of a tree writer goes: the root, a new element of the
// open array, or a new member of the open object under the pending key.
Value* Writer::TreeSlot() {
  if (tree_open_.empty()) return &tree_root_;
  Value* top = tree_open_.back();
  if (top->is_object()) {
    if (!after_key_) Fault("json writer: value without a key inside an object");
    after_key_ = false;
    top->members().emplace_back(std::move(tree_key_), Value());
    tree_key_.clear();
    return &top->members().back().second;
  }
  top->items().emplace_back();
  return &top->items().back();
}

void Writer::TreeScalar(Value v) { *TreeSlot() = std::move(v); }

// A tag, the length of `bytes` (one byte below 253, else 255 and eight
// bytes) and `bytes` themselves.
void Writer::fingerprintBytes(char tag, std::string_view bytes) {
  const uint64_t size = bytes.size();
  if (size < 253) {
    char record[256];
    record[0] = tag;
    record[1] = static_cast<char>(size);
    std::memcpy(record + 2, bytes.data(), size);
    out_.append(record, size + 2);
  } else {
    char head[2 + sizeof size];
    head[0] = tag;
    head[1] = static_cast<char>(255);
    std::memcpy(head + 2, &size, sizeof size);
    out_.append(head, sizeof head);
    out_.append(bytes);
  }
  // The text before a record is never written again: it may go.
  if (drain_ && out_.size() >= drain_chunk_) {
    drain_(out_);
    out_.clear();
  }
}

void Writer::DrainTo(std::function<void(std::string_view)> sink, size_t chunk) {
  drain_ = std::move(sink);
  drain_chunk_ = chunk;
}

namespace {

// A tag and the eight bytes of a number, or, for a whole number from -128
// to 127 (not -0), the tag in upper case and one byte: documents hold many
// of them.
template <class Number>
void appendNumberRecord(std::string& out, char tag, Number n, bool small) {
  static_assert(sizeof n == 8);
  if (small) {
    const char record[2] = {static_cast<char>(tag - 'a' + 'A'), static_cast<char>(static_cast<int8_t>(n))};
    out.append(record, 2);
    return;
  }
  char record[1 + sizeof n];
  record[0] = tag;
  std::memcpy(record + 1, &n, sizeof n);
  out.append(record, sizeof record);
}

void appendFixed(std::string& out, char tag, int64_t n) {
  appendNumberRecord(out, tag, n, n >= -128 && n <= 127);
}

void appendFixed(std::string& out, char tag, uint64_t n) { appendNumberRecord(out, tag, n, n <= 127); }

void appendFixed(std::string& out, char tag, double n) {
  bool small = n >= -128 && n <= 127 && static_cast<double>(static_cast<int8_t>(n)) == n && !(n == 0 && std::signbit(n));
  appendNumberRecord(out, tag, n, small);
}

}  // namespace

void Writer::NewLine() {
  if (indent_.empty()) return;
  out_.push_back('\n');
  for (size_t i = 0; i < stack_.size(); ++i) out_.append(indent_);
}

void Writer::BeforeValue() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (stack_.empty()) return;
  Level& top = stack_.back();
  if (top.is_object) Fault("json writer: value without a key inside an object");
  if (!top.empty) out_.push_back(',');
  top.empty = false;
  NewLine();
}

void Writer::BeginObject() {
  if (tree_) {
    if (tree_open_.size() >= static_cast<size_t>(ParseOptions{}.max_depth)) Fail(Error::New("exceeded max depth"));
    Value* slot = TreeSlot();
    *slot = Value::Object();
    tree_open_.push_back(slot);
    return;
  }
  BeforeValue();
  out_.push_back('{');
  stack_.push_back({true, true, true, marks_.size(), keys_.size()});
}

// Puts the members of the object `level` closes in key order, the last of
// equal keys alone. Members are the texts from one key to the comma before
// the next (the last one to the end of the text); a nested object in a
// member was put in order when it closed.
void Writer::sortMembers(const Level& level) {
  const size_t count = marks_.size() - level.marks;
  const Mark* marks = marks_.data() + level.marks;
  auto key = [&](size_t i) { return std::string_view(keys_).substr(marks[i].key, marks[i].key_size); };
  order_.resize(count);
  for (size_t i = 0; i < count; ++i) order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  const size_t start = marks[0].at;
  scratch_.clear();
  for (size_t n = 0; n < count; ++n) {
    size_t i = order_[n];
    if (n + 1 < count && key(order_[n + 1]) == key(i)) continue;
    size_t end = i + 1 < count ? marks[i + 1].at - 1 : out_.size();
    if (!scratch_.empty()) scratch_.push_back(',');
    scratch_.append(out_, marks[i].at, end - marks[i].at);
  }
  out_.resize(start);
  out_.append(scratch_);
}

void Writer::EndObject() {
  if (tree_) {
    if (tree_open_.empty() || !tree_open_.back()->is_object() || after_key_) {
      Fault("json writer: unbalanced end of object");
    }
    tree_open_.pop_back();
    return;
  }
  if (stack_.empty() || !stack_.back().is_object || after_key_) {
    Fault("json writer: unbalanced end of object");
  }
  bool empty = stack_.back().empty;
  if (canonical_) {
    const Level& level = stack_.back();
    if (!level.ordered) sortMembers(level);
    marks_.resize(level.marks);
    keys_.resize(level.keys);
  }
  stack_.pop_back();
  if (!empty) NewLine();
  out_.push_back('}');
}

void Writer::BeginArray() {
  if (tree_) {
    if (tree_open_.size() >= static_cast<size_t>(ParseOptions{}.max_depth)) Fail(Error::New("exceeded max depth"));
    Value* slot = TreeSlot();
    *slot = Value::Array();
    tree_open_.push_back(slot);
    return;
  }
  BeforeValue();
  out_.push_back('[');
  stack_.push_back({false, true, true, marks_.size(), keys_.size()});
}

void Writer::EndArray() {
  if (tree_) {
    if (tree_open_.empty() || tree_open_.back()->is_object()) Fault("json writer: unbalanced end of array");
    tree_open_.pop_back();
    return;
  }
  if (stack_.empty() || stack_.back().is_object) Fault("json writer: unbalanced end of array");
  bool empty = stack_.back().empty;
  stack_.pop_back();
  if (!empty) NewLine();
  out_.push_back(']');
}

void Writer::Key(std::string_view key) {
  if (tree_) {
    if (tree_open_.empty() || !tree_open_.back()->is_object() || after_key_) {
      Fault("json writer: key outside an object");
    }
    tree_key_.clear();
    appendAsRead(tree_key_, key);
    after_key_ = true;
    return;
  }
  if (stack_.empty() || !stack_.back().is_object || after_key_) {
    Fault("json writer: key outside an object");
  }
  Level& top = stack_.back();
  if (!top.empty) out_.push_back(',');
  NewLine();
  if (fingerprint_) {
    fingerprintBytes('k', key);
  } else if (canonical_) {
    // The key as a reader would hold it (invalid UTF-8 as U+FFFD), since
    // that is what the members are sorted by.
    const size_t at = keys_.size();
    appendAsRead(keys_, key);
    if (!top.empty && top.ordered) {
      const Mark& last = marks_.back();
      top.ordered = std::string_view(keys_).substr(last.key, last.key_size) < std::string_view(keys_).substr(at);
    }
    marks_.push_back(Mark{out_.size(), at, keys_.size() - at});
    appendQuotedAs<true>(out_, key);
  } else {
    AppendQuoted(out_, key);
  }
  top.empty = false;
  out_.push_back(':');
  if (!indent_.empty()) out_.push_back(' ');
  after_key_ = true;
}

void Writer::String(std::string_view s) {
  if (tree_) {
    std::string read;
    read.reserve(s.size());
    appendAsRead(read, s);
    TreeScalar(Value::String(std::move(read)));
    return;
  }
  BeforeValue();
  if (fingerprint_) {
    fingerprintBytes('s', s);
  } else if (canonical_) {
    appendQuotedAs<true>(out_, s);
  } else {
    AppendQuoted(out_, s);
  }
}

void Writer::Bool(bool b) {
  if (tree_) {
    TreeScalar(Value::Bool(b));
    return;
  }
  BeforeValue();
  out_.append(b ? "true" : "false");
}

void Writer::Null() {
  if (tree_) {
    TreeScalar(Value());
    return;
  }
  BeforeValue();
  out_.append("null");
}

void Writer::Int(int64_t i) {
  char buf[24];
  if (tree_) {
    auto r = std::to_chars(buf, buf + sizeof buf, i);
    TreeScalar(Value::NumberText(std::string(buf, r.ptr)));
    return;
  }
  BeforeValue();
  if (fingerprint_) {
    appendFixed(out_, 'i', i);
    return;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out_.append(buf, r.ptr);
}

void Writer::Uint(uint64_t u) {
  char buf[24];
  if (tree_) {
    auto r = std::to_chars(buf, buf + sizeof buf, u);
    TreeScalar(Value::NumberText(std::string(buf, r.ptr)));
    return;
  }
  BeforeValue();
  if (fingerprint_) {
    appendFixed(out_, 'u', u);
    return;
  }
  auto r = std::to_chars(buf, buf + sizeof buf, u);
  out_.append(buf, r.ptr);
}

void Writer::Double(double d) {
  if (tree_) {
    if (!std::isfinite(d)) {
      Fail(Error::New(UnsupportedText(d)));
      TreeScalar(Value());
      return;
    }
    std::string text;
    AppendNumber(text, d);
    TreeScalar(Value::NumberText(std::move(text)));
    return;
  }
  BeforeValue();
  if (!std::isfinite(d)) {
    Fail(Error::New(UnsupportedText(d)));
    out_.append("null");
    return;
  }
  if (fingerprint_) {
    appendFixed(out_, 'd', d);
    return;
  }
  AppendNumber(out_, d);
}

void Writer::NumberText(std::string_view text) {
  if (tree_) {
    TreeScalar(Value::NumberText(std::string(text)));
    return;
  }
  BeforeValue();
  if (fingerprint_) {
    fingerprintBytes('x', text);
    return;
  }
  out_.append(text);
}

void Writer::NumberTextRepeated(std::string_view text, size_t count) {
  if (count == 0) return;
  NumberText(text);
  if (!indent_.empty() || fingerprint_ || tree_) {
    for (size_t i = 1; i < count; ++i) NumberText(text);
    return;
  }
  // Compact: the rest is "," + text over and over. The first copy is
  // written in place and then doubled from the text itself, so no block is
  // built per call.
  const size_t unit = text.size() + 1;
  const size_t total = (count - 1) * unit;
  const size_t from = out_.size();
  out_.resize(from + total);
  char* run = out_.data() + from;
  run[0] = ',';
  std::memcpy(run + 1, text.data(), text.size());
  size_t done = unit;
  while (done < total) {
    const size_t n = std::min(done, total - done);
    std::memcpy(run + done, run, n);
    done += n;
  }
}

void Writer::WriteValue(const Value& v, bool sort_keys) {
  switch (v.kind()) {
    case Kind::Null: Null(); return;
    case Kind::Bool: Bool(v.bool_value()); return;
    case Kind::Number: NumberText(v.text()); return;
    case Kind::String: String(v.text()); return;
    case Kind::Array:
      BeginArray();
      for (const Value& item : v.items()) WriteValue(item, sort_keys);
      EndArray();
      return;
    case Kind::Object: {
      BeginObject();
      const auto& members = v.members();
      if (!sort_keys) {
        for (const Member& m : members) {
          Key(m.first);
          WriteValue(m.second, sort_keys);
        }
      } else {
        std::vector<const Member*> order;
        order.reserve(members.size());
        for (const Member& m : members) order.push_back(&m);
        // Stable: among equal keys the last one read comes last.
        std::stable_sort(order.begin(), order.end(),
                         [](const Member* a, const Member* b) { return a->first < b->first; });
        for (size_t i = 0; i < order.size(); ++i) {
          if (i + 1 < order.size() && order[i + 1]->first == order[i]->first) continue;
          Key(order[i]->first);
          WriteValue(order[i]->second, sort_keys);
        }
      }
      EndObject();
      return;
    }
  }
}

void Writer::Fail(Error e) {
  if (!error_ && e) error_ = std::move(e);
}

Result<std::string> Writer::Finish() && {
  if (error_) return error_;
  if (!stack_.empty() || after_key_) Fault("json writer: unfinished value");
  return std::move(out_);
}

Result<Value> Writer::FinishValue() && {
  if (error_) return error_;
  if (!tree_open_.empty() || after_key_) Fault("json writer: unfinished value");
  return std::move(tree_root_);
}

void Writer::Reuse(std::string buffer) {
  out_ = std::move(buffer);
  out_.clear();
}

Error Writer::FinishInto(std::string& out) && {
  if (!error_ && (!stack_.empty() || after_key_)) Fault("json writer: unfinished value");
  out = std::move(out_);
  return error_;
}

Result<std::string> Write(const Value& v, std::string_view indent) {
  Writer w{std::string(indent)};
  w.WriteValue(v);
  return std::move(w).Finish();
}

Result<std::string> CanonicalJSONBytes(std::string_view text) {
  auto parsed = Parse(text);
  if (!parsed.ok()) return parsed.error();
  Writer w;
  w.buffer().reserve(text.size());
  w.WriteValue(*parsed, /*sort_keys=*/true);
  return std::move(w).Finish();
}

// ---------------------------------------------------------------- records

namespace {
std::string DescribeValue(const Value& v) {
  if (v.is_number()) return "number " + v.text();
  return std::string(KindName(v.kind()));
}
}  // namespace

Error TypeMismatch(const Value& v, std::string_view path, std::string_view type_name) {
  std::string text = "json: cannot unmarshal " + DescribeValue(v) + " into ";
  text += path.empty() ? std::string_view("value") : path;
  text += " of type ";
  text += type_name;
  return Error::New(std::move(text));
}

Error UnknownField(std::string_view key, std::string_view path) {
  (void)path;  // the key alone names the member, as readers report it
  std::string text = "json: unknown field \"";
  for (unsigned char c : key) {
    switch (c) {
      case '"': text += "\\\""; break;
      case '\\': text += "\\\\"; break;
      case '\n': text += "\\n"; break;
      case '\r': text += "\\r"; break;
      case '\t': text += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          text += "\\x";
          text.push_back(kHex[c >> 4]);
          text.push_back(kHex[c & 15]);
        } else {
          text.push_back(static_cast<char>(c));
        }
    }
  }
  text += "\"";
  return Error::New(std::move(text));
}

bool KeyMatches(std::string_view declared, std::string_view given) {
  if (declared.size() != given.size()) return false;
  for (size_t i = 0; i < declared.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(declared[i]);
    unsigned char b = static_cast<unsigned char>(given[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<unsigned char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace qm::json
