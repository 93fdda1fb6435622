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
  if (digits == 0 || i >= s.size() || (s[i] != 'p' && s[i] != 'P')) return false;
  ++i;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t exp = 0;
  while (i < s.size() && isDigit(s[i])) ++i, ++exp;
  return exp > 0 && i == s.size();
}

void appendNumber(std::string& out, double v) { out += FormatNumber(v); }

}  // namespace

std::string FormatNumber(double v) {
  if (std::isnan(v)) return "NA";
  if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  // sci is [-]d[.ddd]e(+|-)dd
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  size_t e = sci.find('e');
  std::string_view mant = sci.substr(0, e);
  int exp = std::atoi(std::string(sci.substr(e + 1)).c_str());
  std::string digits;
  for (char c : mant) {
    if (c != '.') digits.push_back(c);
  }
  std::string out;
  if (negative) out.push_back('-');
  if (exp >= -4 && exp <= 5) {
    if (exp < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    } else if (static_cast<size_t>(exp) + 1 >= digits.size()) {
      out += digits;
      out.append(static_cast<size_t>(exp) + 1 - digits.size(), '0');
    } else {
      out += digits.substr(0, static_cast<size_t>(exp) + 1);
      out.push_back('.');
      out += digits.substr(static_cast<size_t>(exp) + 1);
    }
    return out;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out += digits.substr(1);
  }
  out.push_back('e');
  out.push_back(exp < 0 ? '-' : '+');
  int a = exp < 0 ? -exp : exp;
  if (a < 10) out.push_back('0');
  out += std::to_string(a);
  return out;
}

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
  double v = 0;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    std::string_view h = s.substr(2);
    if (!hexForm(h)) return std::nullopt;
    auto r = std::from_chars(h.data(), h.data() + h.size(), v, std::chars_format::hex);
    if (r.ec == std::errc::result_out_of_range) {
      v = std::strtod(std::string(s).c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != h.data() + h.size()) {
      return std::nullopt;
    }
  } else {
    if (!decimalForm(s)) return std::nullopt;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      v = std::strtod(std::string(s).c_str(), nullptr);
    } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
      return std::nullopt;
    }
  }
  if (std::isinf(v) && overflow) *overflow = true;
  return negative ? -v : v;
}

double runNumber(const Value& v) {
  switch (v.kind()) {
    case VKind::Number: return v.num();
    case VKind::Logical: return v.logical() ? 1 : 0;
    case VKind::String: {
      std::optional<double> d = ReadNumber(v.str());
      return d ? *d : 0;
    }
    default: return NA();
  }
}

Result<bool> runTruth(const Value& start) {
  const Value* v = &start;
  Value hold;
  for (;;) {
    switch (v->kind()) {
      case VKind::List: {
        const ListObj& l = v->list();
        if (l.size() != 1) return Errorf("condition has length %d", static_cast<int64_t>(l.size()));
        hold = l.at(0);
        v = &hold;
        continue;
      }
      case VKind::Null: return false;
      case VKind::Number: return v->num() != 0 && !std::isnan(v->num());
      case VKind::Logical: return v->logical();
      case VKind::String: return !v->str().empty();
      default: return true;
    }
  }
}

bool TruthOrFalse(const Value& start) {
  const Value* v = &start;
  Value hold;
  for (;;) {
    switch (v->kind()) {
      case VKind::List: {
        const ListObj& l = v->list();
        if (l.size() != 1) return false;
        hold = l.at(0);
        v = &hold;
        continue;
      }
      case VKind::Null: return false;
      case VKind::Number: return v->num() != 0 && !std::isnan(v->num());
      case VKind::Logical: return v->logical();
      case VKind::String: return !v->str().empty();
      default: return true;
    }
  }
}

namespace {

void appendScalar(const Value& v, std::string& out) {
  switch (v.kind()) {
    case VKind::Null: out += "NULL"; break;
    case VKind::Logical: out += v.logical() ? "TRUE" : "FALSE"; break;
    case VKind::Number: appendNumber(out, v.num()); break;
    case VKind::String: out += v.str(); break;
    case VKind::Complex: {
      out.push_back('(');
      appendNumber(out, v.re());
      double im = v.im();
      if (std::isnan(im) || !std::signbit(im)) out.push_back('+');
      appendNumber(out, im);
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

bool TextEqual(const Value& a, const Value& b, bool* tooLong) {
  *tooLong = false;
  if (a.kind() == VKind::Number && b.kind() == VKind::Number) {
    double x = a.num(), y = b.num();
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y && std::signbit(x) == std::signbit(y);
  }
  if (a.kind() == VKind::String && b.kind() == VKind::String) return a.str() == b.str();
  if (a.kind() == VKind::Logical && b.kind() == VKind::Logical) return a.logical() == b.logical();
  std::string ta, tb;
  if (!AppendText(a, ta) || !AppendText(b, tb)) {
    *tooLong = true;
    return false;
  }
  return ta == tb;
}

}  // namespace qm::eval
