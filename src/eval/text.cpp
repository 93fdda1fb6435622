/*
 * Converts evaluator values to text, numbers and truth values, and compares them by their text.
 * AppendText() walks nested lists and keyword maps and passes the leaves to appendScalar(), which
 * sends numbers through AppendNumber(). ReadNumber() goes the other way and serves runNumber() for
 * strings. The two truth functions share truthOf() and differ only in what a list without exactly
 * one element gives.
 */
#include "eval/text.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "eval/interp.h"
#include "support/format.h"

namespace qm::eval {
namespace {

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts are needed because std::tolower is undefined for negative char values.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Checks the decimal form: digits [. digits] [e [sign] digits], at least one
// mantissa digit.
bool decimalForm(std::string_view s) {
  size_t i = 0, digits = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isDigit(s[i])) ++i, ++digits;
  }
  // A digit on either side of the point is enough: "5." and ".5" pass, while "." and "e5" do not.
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && isDigit(s[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

// Hexadecimal: hexdigits [. hexdigits] p [sign] digits (after "0x").
bool hexForm(std::string_view s) {
  size_t i = 0, digits = 0;
  while (i < s.size() && isHex(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && isHex(s[i])) ++i, ++digits;
  }
  // The binary exponent is required, so "0x10" is refused and "0x1p4" is read as 16.
  if (digits == 0 || i >= s.size() || (s[i] != 'p' && s[i] != 'P')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t exp = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++exp;
  return exp > 0 && i == s.size();
}

}  // namespace

void AppendNumber(std::string& out, double v) {
  if (std::isnan(v)) {
    out += "NA";
    return;
  }
  if (std::isinf(v)) {
    out += v > 0 ? "Inf" : "-Inf";
    return;
  }
  if (v == 0) {
    out += std::signbit(v) ? "-0" : "0";
    return;
  }
  char buf[40];
  // Without a precision, to_chars gives the fewest digits that read back as the same double. That
  // is at most 17, so both buffers are large enough.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  // buf holds [-]d[.ddd]e(+|-)dd: split it into digits and exponent.
  const char* p = buf;
  const char* end = res.ptr;
  if (*p == '-') {
    out.push_back('-');
    ++p;
  }
  char digits[24];
  size_t nd = 0;
  while (p < end && *p != 'e') {
    if (*p != '.') digits[nd++] = *p;
    ++p;
  }
  ++p;  // 'e'
  bool negExp = *p == '-';
  ++p;
  int exp = 0;
  while (p < end) exp = exp * 10 + (*p++ - '0');
  if (negExp) exp = -exp;
  // Exponents from -4 to 5 are written in plain form: 123456 stays as it is and 0.0001 gets three
  // zeros after the point. Outside that range 1000000 becomes "1e+06" and 0.00001 becomes "1e-05".
  if (exp >= -4 && exp <= 5) {
    if (exp < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out.append(digits, nd);
    } else if (static_cast<size_t>(exp) + 1 >= nd) {
      out.append(digits, nd);
      out.append(static_cast<size_t>(exp) + 1 - nd, '0');
    } else {
      out.append(digits, static_cast<size_t>(exp) + 1);
      out.push_back('.');
      out.append(digits + exp + 1, nd - static_cast<size_t>(exp) - 1);
    }
    return;
  }
  out.push_back(digits[0]);
  if (nd > 1) {
    out.push_back('.');
    out.append(digits + 1, nd - 1);
  }
  out.push_back('e');
  out.push_back(exp < 0 ? '-' : '+');
  int a = exp < 0 ? -exp : exp;
  if (a < 10) out.push_back('0');
  char eb[8];
  auto er = std::to_chars(eb, eb + sizeof eb, a);
  out.append(eb, static_cast<size_t>(er.ptr - eb));
}

std::string FormatNumber(double v) {
  std::string out;
  AppendNumber(out, v);
  return out;
}

// The whole text must be a number; blanks around it are not skipped, and malformed text gives
// nullopt. The sign is taken off first because from_chars does not accept a leading "+".
std::optional<double> ReadNumber(std::string_view text, bool* overflow) {
  if (overflow) *overflow = false;
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (equalFold(s, "inf") || equalFold(s, "infinity")) {
    return negative ? -HUGE_VAL : HUGE_VAL;
  }
  if (equalFold(s, "nan")) return NA();
  const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const std::string_view digits = hex ? s.substr(2) : s;
  if (!(hex ? hexForm(digits) : decimalForm(digits))) return std::nullopt;
  double v = 0;
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), v,
                           hex ? std::chars_format::hex : std::chars_format::general);
  // from_chars reports too large and too small alike and leaves `v` untouched, so strtod decides:
  // "1e999" becomes infinity and "1e-999" a value at or near zero. It is given `s`, not `digits`,
  // because it needs the "0x" prefix to read hexadecimal.
  if (r.ec == std::errc::result_out_of_range) {
    v = std::strtod(std::string(s).c_str(), nullptr);
  } else if (r.ec != std::errc() || r.ptr != digits.data() + digits.size()) {
    return std::nullopt;
  }
  // A written "inf" has returned earlier, so the flag marks only digits whose value was too large.
  if (std::isinf(v) && overflow) *overflow = true;
  return negative ? -v : v;
}

double runNumber(const Value& v) {
  switch (v.kind()) {
    case VKind::Number: return v.num();
    case VKind::Logical: return v.logical() ? 1 : 0;
    case VKind::String: {
      std::optional<double> d = ReadNumber(v.str());
      // Text that is not a number counts as 0, whereas kinds with no numeric reading give NA.
      return d ? *d : 0;
    }
    default: return NA();
  }
}

namespace {

// The truth of a value: a list of one element stands for that element; for a
// list of any other length the result is `onLength(length)`.
template <typename R, typename OnLength>
R truthOf(const Value& start, OnLength onLength) {
  const Value* v = &start;
  Value hold;
  for (;;) {
    switch (v->kind()) {
      case VKind::List: {
        const ListObj& l = v->list();
        if (l.size() != 1) return onLength(l.size());
        // Nested one-element lists are unwrapped by looping, not by recursion. `v` then points at
        // `hold`, and `l` must not be used after this assignment.
        hold = l.at(0);
        v = &hold;
        continue;
      }
      case VKind::Null: return false;
      // NaN compares unequal to 0, so without the second test it would count as true.
      case VKind::Number: return v->num() != 0 && !std::isnan(v->num());
      case VKind::Logical: return v->logical();
      // Only emptiness counts, so the strings "FALSE" and "0" are true.
      case VKind::String: return !v->str().empty();
      default: return true;
    }
  }
}

}  // namespace

Result<bool> runTruth(const Value& start) {
  return truthOf<Result<bool>>(start, [](size_t length) -> Result<bool> {
    return Errorf("condition has length %d", static_cast<int64_t>(length));
  });
}

bool TruthOrFalse(const Value& start) {
  return truthOf<bool>(start, [](size_t) { return false; });
}

namespace {

void appendScalar(const Value& v, std::string& out) {
  switch (v.kind()) {
    case VKind::Null: out += "NULL"; break;
    case VKind::Logical: out += v.logical() ? "TRUE" : "FALSE"; break;
    case VKind::Number: AppendNumber(out, v.num()); break;
    case VKind::String: out += v.str(); break;
    case VKind::Complex: {
      out.push_back('(');
      AppendNumber(out, v.re());
      double im = v.im();
      // A negative part, -0 included, brings its own "-" from AppendNumber(). NaN is written as
      // "NA" without a sign, so it needs the "+" whatever its sign bit.
      if (std::isnan(im) || !std::signbit(im)) out.push_back('+');
      AppendNumber(out, im);
      out += "i)";
      break;
    }
    case VKind::Exact: out += v.exact().String(); break;
    case VKind::Closure: out += ClosureText(v); break;
    case VKind::KeyMap: break;  // handled by the caller
    case VKind::List: break;    // handled by the caller
  }
}

}  // namespace

// The walk keeps its own stack, so deep nesting does not use the machine stack. `limit` applies to
// the whole of `out`, including text it held before the call, and is tested after each piece; on
// false the partial text remains in `out`.
bool AppendText(const Value& root, std::string& out, size_t limit) {
  // Frames of the walk: a list (or keyword map) and the next element index.
  struct Frame {
    Value holder;
    size_t next;
  };
  std::vector<Frame> stack;
  auto open = [&](const Value& v) {
    if (v.kind() == VKind::List) {
      out.push_back('[');
      stack.push_back({v, 0});
      return true;
    }
    if (v.kind() == VKind::KeyMap) {
      out.push_back('{');
      stack.push_back({v, 0});
      return true;
    }
    appendScalar(v, out);
    return false;
  };
  open(root);
  if (out.size() > limit) return false;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.holder.kind() == VKind::List) {
      const ListObj& l = f.holder.list();
      if (f.next == l.size()) {
        out.push_back(']');
        stack.pop_back();
      } else {
        if (f.next > 0) out += ", ";
        // The index moves on before open() runs, because open() may push a frame and reallocate
        // the stack, which leaves `f` dangling.
        Value el = l.at(f.next++);
        open(el);
      }
    } else {
      const auto& entries = KeyMapEntries(f.holder);
      if (f.next == entries.size()) {
        out.push_back('}');
        stack.pop_back();
      } else {
        if (f.next > 0) out += ", ";
        const auto& entry = entries[f.next++];
        out += entry.first;
        out += " = ";
        Value el = entry.second;
        open(el);
      }
    }
    if (out.size() > limit) return false;
  }
  return true;
}

std::string runText(const Value& v) {
  std::string out;
  AppendText(v, out, std::string::npos);
  return out;
}

bool TextEqual(const Value& a, const Value& b, size_t limit, bool* tooLong) {
  *tooLong = false;
  // The same-kind cases give the answer the texts would give without building them: NaN equals
  // NaN, as both read "NA", and 0 differs from -0.
  if (a.kind() == VKind::Number && b.kind() == VKind::Number) {
    double x = a.num(), y = b.num();
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
  }
  if (a.kind() == VKind::String && b.kind() == VKind::String) return a.str() == b.str();
  if (a.kind() == VKind::Logical && b.kind() == VKind::Logical) return a.logical() == b.logical();
  std::string ta, tb;
  // Mixed kinds compare by text, so the number 1 equals the string "1" but not TRUE. The limit
  // holds for each text separately, and a false result means "different" only while *tooLong is
  // false.
  if (!AppendText(a, ta, limit) || !AppendText(b, tb, limit)) {
    *tooLong = true;
    return false;
  }
  return ta == tb;
}

}  // namespace qm::eval
