/*
 * Expands printf-style formats in the manner of Go's fmt over a list of typed arguments. A printer
 * walks the format once, copies literal text, parses the flags, width and precision of each verb,
 * and passes the next argument to a formatter chosen by its kind; the formatters share padding
 * helpers and one output string. A wrong verb or a missing or surplus argument does not fail but
 * shows in the output as a "%!" complaint. The error builder runs the same printer and wraps the
 * first error that %w consumed.
 */
#include "support/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "support/unicode.h"

namespace qm {

namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

// Flags, width and precision of one verb.
struct Spec {
  bool minus = false;
  bool plus = false;
  bool sharp = false;
  bool space = false;
  bool zero = false;
  int width = -1;
  // -1 means not given, which differs from an explicit 0: "%.0f" drops the decimals, while "%f"
  // prints six.
  int prec = -1;
};

// Collects the digits lowest first and then writes them backwards; 16 places hold any 64-bit
// value. The loop runs at least once, so 0 gives a digit too: 10 with four digits at least becomes
// "000a".
void AppendHex(std::string& out, uint64_t v, int min_digits) {
  char buf[16];
  int n = 0;
  do {
    buf[n++] = kHexLower[v & 0xF];
    v >>= 4;
  } while (v != 0);
  for (int i = n; i < min_digits; ++i) out.push_back('0');
  while (n > 0) out.push_back(buf[--n]);
}

// Appends the escaped form of one code point inside a quoted text.
void AppendQuotedRune(std::string& out, char32_t r, char quote) {
  // Only the quote in use is escaped, so a double quote stays bare in a quoted rune and a single
  // quote in a quoted string.
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out.push_back('\\');
    out.push_back(static_cast<char>(r));
    return;
  }
  if (unicode::IsPrint(r)) {
    unicode::AppendRune(out, r);
    return;
  }
  switch (r) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\v': out += "\\v"; return;
    default: break;
  }
  if (r < ' ' || r == 0x7F) {
    out += "\\x";
    AppendHex(out, r, 2);
  } else if (r < 0x10000) {
    out += "\\u";
    AppendHex(out, r, 4);
  } else {
    out += "\\U";
    AppendHex(out, r, 8);
  }
}

void AppendQuoted(std::string& out, std::string_view text) {
  out.push_back('"');
  for (std::size_t i = 0; i < text.size();) {
    unicode::Decoded d = unicode::DecodeRune(text, i);
    // A replacement character of size 1 marks a byte that did not decode, and that byte is shown
    // as \x. A genuine U+FFFD takes three bytes in UTF-8 and goes the ordinary way.
    if (d.rune == unicode::kReplacement && d.size == 1) {
      out += "\\x";
      AppendHex(out, static_cast<unsigned char>(text[i]), 2);
    } else {
      AppendQuotedRune(out, d.rune, '"');
    }
    i += static_cast<std::size_t>(d.size);
  }
  out.push_back('"');
}

// Shortest round-trip digits of a finite, non-negative double: the digit
// string (no leading zeros, at least one digit) and the decimal exponent of
// its first digit.
void ShortestDigits(double v, std::string& digits, int& exp) {
  char buf[64];
  // For 150 this writes "1.5e+02", from which the digits "15" and the exponent 2 are taken. The
  // value must be finite, or there would be no "e" to find.
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
  std::size_t e = s.find('e');
  digits.clear();
  for (char c : s.substr(0, e)) {
    if (c != '.') digits.push_back(c);
  }
  exp = std::atoi(std::string(s.substr(e + 1)).c_str());
}

// Go's shortest %v/%g layout: exponent form when the exponent is below -4
// or at least 6, with at least two exponent digits.
std::string ShortestG(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  std::string out;
  // The sign bit also catches negative zero, which a comparison with 0 would miss; it prints as
  // "-0".
  if (std::signbit(v)) {
    out.push_back('-');
    v = -v;
  }
  std::string digits;
  int exp = 0;
  ShortestDigits(v, digits, exp);
  // 1234567 has exponent 6 and becomes "1.234567e+06"; 100000 has exponent 5 and stays "100000".
  if (exp < -4 || exp >= 6) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    int ae = exp;
    if (ae < 0) {
      out.push_back('-');
      ae = -ae;
    } else {
      out.push_back('+');
    }
    if (ae < 10) out.push_back('0');
    out += std::to_string(ae);
    return out;
  }
  if (exp < 0) {
    out += "0.";
    // For 0.05 the digits are "5" and the exponent -2, so one zero goes between the point and the
    // digit.
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
    return out;
  }
  const std::size_t int_digits = static_cast<std::size_t>(exp) + 1;
  // 1500 has digits "15" and four integer places, so two zeros are added; 12.5 has digits "125"
  // and two integer places, so the point goes after "12".
  if (digits.size() <= int_digits) {
    out += digits;
    out.append(int_digits - digits.size(), '0');
  } else {
    out.append(digits, 0, int_digits);
    out.push_back('.');
    out.append(digits, int_digits);
  }
  return out;
}

// Serves one Run: the output is moved out at its end and the index of the wrapped error stays set.
// The arguments are not copied, so they must outlive the printer.
class Printer {
 public:
  Printer(const FmtArg* args, std::size_t nargs) : args_(args), nargs_(nargs) {}

  std::string Run(std::string_view format);
  // The index of the first argument consumed by %w that is an error, or -1.
  int wrapped() const { return wrapped_; }

 private:
  void FormatArg(const FmtArg& arg, char32_t verb, const Spec& spec);
  void BadVerb(const FmtArg& arg, char32_t verb);
  void TypedValue(const FmtArg& arg);
  void Pad(std::string_view text, const Spec& spec);
  void PadNumber(std::string_view sign, std::string_view body, const Spec& spec);
  void FormatString(std::string_view text, char32_t verb, const Spec& spec, const FmtArg& arg);
  void FormatSigned(int64_t v, char32_t verb, const Spec& spec, const FmtArg& arg);
  void FormatUnsigned(uint64_t v, bool negative, char32_t verb, const Spec& spec, const FmtArg& arg);
  void FormatFloat(double v, char32_t verb, const Spec& spec, const FmtArg& arg);
  static std::string TypeName(const FmtArg& arg);
  static bool IsNil(const FmtArg& arg) {
    return arg.kind() == FmtArg::Kind::Nil || (arg.kind() == FmtArg::Kind::Err && !arg.error());
  }

  const FmtArg* args_;
  std::size_t nargs_;
  std::string out_;
  int wrapped_ = -1;
};

std::string Printer::TypeName(const FmtArg& arg) {
  switch (arg.kind()) {
    case FmtArg::Kind::Nil: return "<nil>";
    case FmtArg::Kind::Str: return "string";
    case FmtArg::Kind::Int: return "int";
    case FmtArg::Kind::Uint: return "uint";
    case FmtArg::Kind::Float: return "float64";
    case FmtArg::Kind::Bool: return "bool";
    case FmtArg::Kind::Err: return arg.error() ? "error" : "<nil>";
    case FmtArg::Kind::StrList: return "[]string";
    case FmtArg::Kind::RuneKind: return "int32";
    case FmtArg::Kind::TypedKind: return arg.type_name();
  }
  return "?";
}

void Printer::Pad(std::string_view text, const Spec& spec) {
  // Width counts code points, not bytes, so accented text lines up; without a width the count is
  // skipped.
  std::size_t n = spec.width > 0 ? unicode::RuneCount(text) : 0;
  std::size_t fill = (spec.width > 0 && n < static_cast<std::size_t>(spec.width))
                         ? static_cast<std::size_t>(spec.width) - n
                         : 0;
  if (!spec.minus) out_.append(fill, ' ');
  out_ += text;
  if (spec.minus) out_.append(fill, ' ');
}

// Pads a number: zeros go between the sign and the digits.
void Printer::PadNumber(std::string_view sign, std::string_view body, const Spec& spec) {
  std::size_t n = sign.size() + body.size();
  // The sign part may hold a base prefix as well: "%#08x" of 255 has "0x" and "ff", and four zeros
  // between them give "0x0000ff". With the minus flag the padding is blanks on the right instead.
  if (spec.zero && !spec.minus && spec.width > 0 && n < static_cast<std::size_t>(spec.width)) {
    out_ += sign;
    out_.append(static_cast<std::size_t>(spec.width) - n, '0');
    out_ += body;
    return;
  }
  std::string whole(sign);
  whole += body;
  Pad(whole, spec);
}

// Shows the verb and the argument it does not fit: "%d" given the text hi yields "%!d(string=hi)".
void Printer::BadVerb(const FmtArg& arg, char32_t verb) {
  out_ += "%!";
  unicode::AppendRune(out_, verb);
  out_.push_back('(');
  TypedValue(arg);
  out_.push_back(')');
}

// An argument as the complaints show it: "<nil>", or its type, "=" and its
// value.
void Printer::TypedValue(const FmtArg& arg) {
  if (IsNil(arg)) {
    out_ += "<nil>";
    return;
  }
  out_ += TypeName(arg);
  out_.push_back('=');
  // The plain v verb suits every kind of argument, so a complaint cannot lead to another one; the
  // empty spec keeps the width and flags of the failed verb out of it.
  FormatArg(arg, 'v', Spec{});
}

void Printer::FormatString(std::string_view text, char32_t verb, const Spec& spec, const FmtArg& arg) {
  std::string truncated;
  // The cut comes before the verb is looked at, so it limits the source text and not the quoted or
  // hexadecimal result: "%.1x" of "ab" gives "61".
  if (spec.prec >= 0) {
    // The precision limits the number of code points taken from the text.
    std::size_t i = 0;
    for (int k = 0; k < spec.prec && i < text.size(); ++k) {
      i += static_cast<std::size_t>(unicode::DecodeRune(text, i).size);
    }
    text = text.substr(0, i);
  }
  switch (verb) {
    case 'v':
    case 's':
      Pad(text, spec);
      return;
    case 'q':
      AppendQuoted(truncated, text);
      Pad(truncated, spec);
      return;
    case 'x':
    case 'X': {
      const char* digits = verb == 'x' ? kHexLower : kHexUpper;
      if (spec.sharp) truncated += verb == 'x' ? "0x" : "0X";
      for (unsigned char c : text) {
        truncated.push_back(digits[c >> 4]);
        truncated.push_back(digits[c & 0xF]);
      }
      Pad(truncated, spec);
      return;
    }
    default:
      BadVerb(arg, verb);
  }
}

void Printer::FormatSigned(int64_t v, char32_t verb, const Spec& spec, const FmtArg& arg) {
  const bool negative = v < 0;
  // Negating in unsigned arithmetic also works for the smallest 64-bit integer, whose magnitude
  // does not fit the signed type.
  uint64_t mag = negative ? (~static_cast<uint64_t>(v) + 1) : static_cast<uint64_t>(v);
  FormatUnsigned(mag, negative, verb, spec, arg);
}

void Printer::FormatUnsigned(uint64_t v, bool negative, char32_t verb, const Spec& spec, const FmtArg& arg) {
  switch (verb) {
    case 'c':
      // A number that can be no code point prints as the replacement character.
      if (negative || v > 0x10FFFF) v = unicode::kReplacement;
      Pad(unicode::EncodeRune(static_cast<char32_t>(v)), spec);
      return;
    case 'q': {
      std::string q = QuoteRune((negative || v > 0x10FFFF) ? unicode::kReplacement : static_cast<char32_t>(v));
      Pad(q, spec);
      return;
    }
    case 'U': {
      // A negative number leaves this switch and finds no U case in the next one, so it ends as a
      // bad verb.
      if (negative) break;
      std::string body = "U+";
      std::string hex;
      AppendHex(hex, v, 4);
      // The hex helper writes lower case, so 0x1f600 is raised here to give "U+1F600".
      for (char& c : hex) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      body += hex;
      Pad(body, spec);
      return;
    }
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G': {
      // A count handed to a float verb is formatted as the number it is.
      double d = static_cast<double>(v);
      FormatFloat(negative ? -d : d, verb, spec, arg);
      return;
    }
    default:
      break;
  }
  unsigned base;
  const char* digits = kHexLower;
  std::string_view prefix;
  switch (verb) {
    case 'd':
    case 'v': base = 10; break;
    case 'x': base = 16; prefix = spec.sharp ? "0x" : ""; break;
    case 'X': base = 16; digits = kHexUpper; prefix = spec.sharp ? "0X" : ""; break;
    case 'o': base = 8; prefix = spec.sharp ? "0" : ""; break;
    case 'b': base = 2; break;
    default:
      BadVerb(arg, verb);
      return;
  }
  // Base 2 is the longest case, with up to 64 digits.
  char buf[72];
  int n = 0;
  uint64_t x = v;
  do {
    buf[n++] = digits[x % base];
    x /= base;
  } while (x != 0);
  std::string body;
  if (spec.prec >= 0) {
    // An explicit precision of 0 prints the value 0 as no digits at all; otherwise the precision
    // is a minimum, so "%.3d" of 7 gives "007".
    if (spec.prec == 0 && v == 0) n = 0;
    for (int i = n; i < spec.prec; ++i) body.push_back('0');
  }
  while (n > 0) body.push_back(buf[--n]);
  std::string sign = negative ? "-" : (spec.plus ? "+" : (spec.space ? " " : ""));
  // The prefix joins the sign so that zero padding falls after both.
  sign += prefix;
  Spec s = spec;
  // A precision already sets the number of digits, so the width is then filled with blanks:
  // "%05.3d" of 7 gives two blanks and "007".
  if (spec.prec >= 0) s.zero = false;
  PadNumber(sign, body, s);
}

void Printer::FormatFloat(double v, char32_t verb, const Spec& spec, const FmtArg& arg) {
  std::string text;
  switch (verb) {
    case 'v':
      text = ShortestG(v);
      break;
    case 'g':
    case 'G':
      // Without a precision g prints the shortest digits that read back as the same value; with
      // one it goes on to the C library below.
      if (spec.prec < 0) {
        text = ShortestG(v);
        if (verb == 'G') {
          for (char& c : text) {
            if (c == 'e') c = 'E';
          }
        }
        break;
      }
      [[fallthrough]];
    case 'f':
    case 'F':
    case 'e':
    case 'E': {
      // Not-a-number and infinity are written here because the C library would spell them in its
      // own way.
      if (std::isnan(v)) {
        text = "NaN";
        break;
      }
      if (std::isinf(v)) {
        text = v > 0 ? "+Inf" : "-Inf";
        break;
      }
      int prec = spec.prec >= 0 ? spec.prec : 6;
      // Bounds the text a huge precision in the format could ask for.
      if (prec > 1000) prec = 1000;
      char conv = static_cast<char>(verb == 'F' ? 'f' : verb);
      char fmt[8] = {'%', '.', '*', conv, 0};
      // The first call only measures. The buffer then gets one more byte for the terminating zero
      // the second call writes, which the last resize drops.
      int n = std::snprintf(nullptr, 0, fmt, prec, v);
      text.resize(static_cast<std::size_t>(n) + 1);
      std::snprintf(text.data(), text.size(), fmt, prec, v);
      text.resize(static_cast<std::size_t>(n));
      break;
    }
    default:
      BadVerb(arg, verb);
      return;
  }
  std::string_view body = text;
  char sign = 0;
  // Takes the sign off the text so that zero padding can go between it and the digits.
  if (!body.empty() && (body[0] == '-' || body[0] == '+')) {
    sign = body[0];  // infinity keeps its "+" in every form
    body.remove_prefix(1);
  } else if (spec.plus) {
    sign = '+';
  } else if (spec.space) {
    sign = ' ';
  }
  Spec s = spec;
  // Zeros in front of a word would read as digits, so "%06f" of infinity is padded with blanks.
  if (std::isnan(v) || std::isinf(v)) s.zero = false;
  PadNumber(std::string_view(&sign, sign != 0 ? 1 : 0), body, s);
}

void Printer::FormatArg(const FmtArg& arg, char32_t verb, const Spec& spec) {
  // Comes before the nil test, so a nil argument answers T with "<nil>" rather than with a
  // complaint.
  if (verb == 'T') {
    Pad(TypeName(arg), spec);
    return;
  }
  if (IsNil(arg)) {
    if (verb == 'v') {
      Pad("<nil>", spec);
    } else {
      BadVerb(arg, verb);
    }
    return;
  }
  switch (arg.kind()) {
    case FmtArg::Kind::Nil:
      return;
    case FmtArg::Kind::Str:
    case FmtArg::Kind::TypedKind:
      if (verb == 'w') {
        BadVerb(arg, verb);
        return;
      }
      FormatString(arg.str(), verb, spec, arg);
      return;
    case FmtArg::Kind::Err: {
      if (verb == 'w') {
        // An error under w prints like v; the wrapping itself is left to the index that Run
        // records.
        FormatString(arg.error().Text(), 'v', spec, arg);
        return;
      }
      FormatString(arg.error().Text(), verb, spec, arg);
      return;
    }
    case FmtArg::Kind::Int:
    case FmtArg::Kind::RuneKind:
      if (arg.kind() == FmtArg::Kind::RuneKind) {
        FormatUnsigned(arg.uint_value(), false, verb, spec, arg);
      } else {
        FormatSigned(arg.int_value(), verb, spec, arg);
      }
      return;
    case FmtArg::Kind::Uint:
      FormatUnsigned(arg.uint_value(), false, verb, spec, arg);
      return;
    case FmtArg::Kind::Float:
      FormatFloat(arg.float_value(), verb, spec, arg);
      return;
    case FmtArg::Kind::Bool:
      if (verb == 't' || verb == 'v') {
        Pad(arg.int_value() ? "true" : "false", spec);
      } else {
        BadVerb(arg, verb);
      }
      return;
    case FmtArg::Kind::StrList: {
      // Each element takes the verb; the list is bracketed and blank-separated.
      out_.push_back('[');
      bool first = true;
      // Width and precision apply to each element, not to the bracketed whole: "%q" of a and b
      // gives ["a" "b"].
      for (const std::string& s : arg.list()) {
        if (!first) out_.push_back(' ');
        first = false;
        if (verb == 'w') {
          // The element is wrapped as an argument of its own, so the complaint names it as a
          // string and not as the list.
          BadVerb(FmtArg(s), verb);
        } else {
          FormatString(s, verb, spec, FmtArg(s));
        }
      }
      out_.push_back(']');
      return;
    }
  }
}

// Reads each verb in a fixed order: flags, width, point and precision, then the verb itself. Every
// verb but %% takes the next argument, even when it does not fit it.
std::string Printer::Run(std::string_view format) {
  std::size_t argi = 0;
  const std::size_t n = format.size();
  std::size_t i = 0;
  while (i < n) {
    std::size_t start = i;
    while (i < n && format[i] != '%') ++i;
    out_.append(format.substr(start, i - start));
    if (i >= n) break;
    ++i;  // the percent sign
    Spec spec;
    for (; i < n; ++i) {
      char c = format[i];
      if (c == '-') {
        spec.minus = true;
        // Minus wins over zero in either order: it clears the flag here, and a later zero is
        // ignored.
        spec.zero = false;
      } else if (c == '+') {
        spec.plus = true;
      } else if (c == '#') {
        spec.sharp = true;
      } else if (c == ' ') {
        spec.space = true;
      } else if (c == '0') {
        spec.zero = !spec.minus;
      } else {
        break;
      }
    }
    auto read_number = [&](int& value) {
      int v = 0;
      bool any = false;
      while (i < n && format[i] >= '0' && format[i] <= '9') {
        // Stops growing at seven digits so that a long number cannot overflow, but still consumes
        // the remaining ones; otherwise they would be taken for the verb.
        if (v < 1000000) v = v * 10 + (format[i] - '0');
        any = true;
        ++i;
      }
      // With no digits the value stays as it was, so an absent width remains -1.
      if (any) value = v;
      return any;
    };
    read_number(spec.width);
    if (i < n && format[i] == '.') {
      ++i;
      // A point without digits means a precision of 0, so "%.f" prints no decimals.
      if (!read_number(spec.prec)) spec.prec = 0;
    }
    // The format ended inside a verb: "50%" gives "50%!(NOVERB)".
    if (i >= n) {
      out_ += "%!(NOVERB)";
      break;
    }
    // The verb is decoded as a whole code point, so a complaint can repeat a non-ASCII one intact.
    unicode::Decoded d = unicode::DecodeRune(format, i);
    i += static_cast<std::size_t>(d.size);
    char32_t verb = d.rune;
    if (verb == '%') {
      out_.push_back('%');
      continue;
    }
    if (argi >= nargs_) {
      out_ += "%!";
      unicode::AppendRune(out_, verb);
      out_ += "(MISSING)";
      continue;
    }
    const FmtArg& arg = args_[argi];
    // Only the first error under w is remembered; a later one is printed but not kept in the
    // chain.
    if (verb == 'w' && wrapped_ < 0 && arg.kind() == FmtArg::Kind::Err && arg.error()) {
      wrapped_ = static_cast<int>(argi);
    }
    FormatArg(arg, verb, spec);
    ++argi;
  }
  // Arguments left over are listed at the end: the format "a" with the number 1 gives "a%!(EXTRA
  // int=1)".
  if (argi < nargs_) {
    out_ += "%!(EXTRA ";
    for (std::size_t k = argi; k < nargs_; ++k) {
      if (k > argi) out_ += ", ";
      TypedValue(args_[k]);
    }
    out_.push_back(')');
  }
  return std::move(out_);
}

}  // namespace

std::string FormatArgs(std::string_view format, std::initializer_list<FmtArg> args) {
  Printer p(args.begin(), args.size());
  return p.Run(format);
}

Error ErrorfArgs(std::string_view format, std::initializer_list<FmtArg> args) {
  Printer p(args.begin(), args.size());
  std::string text = p.Run(format);
  if (p.wrapped() >= 0) {
    // The index counts from the start of the argument list, which is still alive here; the text
    // already holds the wrapped error's own text.
    return Error::Wrap(std::move(text), (args.begin() + p.wrapped())->error());
  }
  return Error::New(std::move(text));
}

std::string Quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  AppendQuoted(out, text);
  return out;
}

std::string QuoteRune(char32_t rune) {
  // Surrogates and values past the last code point have no valid encoding, so they are replaced
  // before quoting.
  if (rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) rune = unicode::kReplacement;
  std::string out = "'";
  AppendQuotedRune(out, rune, '\'');
  out.push_back('\'');
  return out;
}

std::string FormatFloatDefault(double v) { return ShortestG(v); }

std::string Join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The separator goes before each part but the first, so an empty list gives an empty text.
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

}  // namespace qm
