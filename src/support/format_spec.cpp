/*
 * Turns a C format string into a list of literal and conversion pieces, and writes such a list
 * back as a format. The parser makes one pass with a single index: plain characters and "%%"
 * gather in a pending run, and each conversion first flushes that run, so the pieces keep their
 * order in the text. The first conversion it can't represent ends the parse with an error that
 * quotes the text from its "%" on. Writing back gives a normalized spelling, not the input:
 * "%-05ld" returns as "%-5d".
 */
#include "support/format_spec.h"

#include "support/format.h"

namespace qm {

std::string FormatConversion::text() const {
  std::string out = "%";
  if (left) out += '-';
  if (plus) out += '+';
  if (space) out += ' ';
  if (zero) out += '0';
  if (alt) out += '#';
  if (width >= 0) out += std::to_string(width);
  if (precision >= 0) out += "." + std::to_string(precision);
  out += conversion;
  return out;
}

// The marks go in just before the letter, where the parser looks for them after width and
// precision: "%08x" with 64 bits becomes "%08w64x". Bits of a conversion outside base 16 and 8 are
// not written.
std::string FormatConversion::markedText() const {
  std::string out = text();
  if (based() && bits != 32) out.insert(out.size() - 1, "w" + std::to_string(bits));
  if (unsignedZero && (conversion == 'f' || conversion == 'F')) out.insert(out.size() - 1, "Z");
  return out;
}

bool FormatConversion::based() const { return conversion == 'x' || conversion == 'X' || conversion == 'o'; }

bool FormatConversion::integral() const { return std::string_view("diuxXoc").find(conversion) != std::string_view::npos; }

bool FormatConversion::floating() const { return std::string_view("fFeEgG").find(conversion) != std::string_view::npos; }

// Neither bits nor unsignedZero is looked at, so "%w64x" also counts as plain.
bool FormatConversion::plain() const {
  return !left && !plus && !space && !zero && !alt && width < 0 && precision < 0;
}

std::size_t FormatSpec::conversions() const {
  std::size_t n = 0;
  for (const FormatPiece& p : pieces) n += p.literal ? 0 : 1;
  return n;
}

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A width or precision: digits up to the limit.
Error Field(std::string_view format, std::size_t& i, int& out, std::string_view what) {
  // With no digits the result is 0, not -1, so "%.f" gets precision 0. On return i stands at the
  // first character after the digits.
  long value = 0;
  while (i < format.size() && Digit(format[i])) {
    value = value * 10 + (format[i] - '0');
    // Checked after each digit, so value never passes 10249 and a long row of digits can't
    // overflow.
    if (value > kFormatFieldLimit) {
      return Errorf("a format %s above %d", std::string(what), static_cast<int64_t>(kFormatFieldLimit));
    }
    ++i;
  }
  out = static_cast<int>(value);
  return Error();
}

}  // namespace

Result<FormatSpec> parseCFormat(std::string_view format) {
  FormatSpec spec;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    FormatPiece p;
    p.literal = true;
    p.text = std::move(run);
    // A moved-from string has an unspecified value, so it is emptied before the next run.
    run.clear();
    spec.pieces.push_back(std::move(p));
  };
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      run.push_back(format[i]);
      continue;
    }
    const std::size_t from = i;
    ++i;
    if (i >= format.size()) return Error::New("the format ends with a lone \"%\"");
    if (format[i] == '%') {
      run.push_back('%');
      continue;
    }
    FormatConversion c;
    // Flags may come in any order and repeat. A leading 0 is taken here, so "%08d" gives zero and
    // width 8.
    for (; i < format.size(); ++i) {
      const char f = format[i];
      if (f == '-') c.left = true;
      else if (f == '+') c.plus = true;
      else if (f == ' ') c.space = true;
      else if (f == '0') c.zero = true;
      else if (f == '#') c.alt = true;
      else break;
    }
    if (i < format.size() && format[i] == '*') {
      return Errorf("the conversion %q takes its width from a value", std::string(format.substr(from, i + 1 - from)));
    }
    if (i < format.size() && Digit(format[i])) {
      const std::size_t digits = i;
      QM_TRY(Field(format, i, c.width, "width"));
      // A position looks like a width until the "$" is seen, so this test must follow the digits.
      if (i < format.size() && format[i] == '$') {
        return Errorf("the conversion %q names its value by position",
                      std::string(format.substr(from, i + 1 - from)));
      }
      (void)digits;
    }
    if (i < format.size() && format[i] == '.') {
      ++i;
      if (i < format.size() && format[i] == '*') {
        return Errorf("the conversion %q takes its precision from a value",
                      std::string(format.substr(from, i + 1 - from)));
      }
      QM_TRY(Field(format, i, c.precision, "precision"));
    }
    int bits = 32;
    if (i < format.size() && format[i] == 'w') {
      // w<bits>: 0 (sign and magnitude), 8, 16, 32 or 64.
      ++i;
      int n = 0;
      // At most two digits are read: "w128" stops at 12, which is refused.
      const std::size_t digits = i;
      while (i < format.size() && Digit(format[i]) && i - digits < 2) n = n * 10 + (format[i++] - '0');
      if (i == digits || (n != 0 && n != 8 && n != 16 && n != 32 && n != 64)) {
        return Errorf("the conversion %q has no width of bits", std::string(format.substr(from, i - from)));
      }
      bits = n;
    } else {
      const std::size_t modifiers = i;
      while (i < format.size() && std::string_view("hlLqjzt").find(format[i]) != std::string_view::npos) ++i;
      const std::string_view m = format.substr(modifiers, i - modifiers);
      if (m == "hh") bits = 8;
      else if (m == "h") bits = 16;
      else if (!m.empty()) bits = 64;
    }
    if (i < format.size() && format[i] == 'Z') {
      ++i;
      if (i >= format.size() || (format[i] != 'f' && format[i] != 'F')) {
        return Errorf("the conversion %q marks an unsigned zero of no fixed conversion",
                      std::string(format.substr(from, i - from)));
      }
      c.unsignedZero = true;
    }
    // The steps above check the end before reading optional parts, so a format cut short, such as
    // "%-8.2", arrives here.
    if (i >= format.size()) {
      return Errorf("the format ends inside the conversion %q", std::string(format.substr(from)));
    }
    c.conversion = format[i];
    if (std::string_view("diuxXocsfFeEgG").find(c.conversion) == std::string_view::npos) {
      return Errorf("the format conversion %q has no counterpart", std::string(format.substr(from, i + 1 - from)));
    }
    if (c.conversion == 'i') c.conversion = 'd';
    c.bits = bits;
    // C ignores '0' beside '-', and ' ' beside '+'.
    if (c.left) c.zero = false;
    if (c.plus) c.space = false;
    // Text before the conversion must be stored first, or the pieces would change order.
    flush();
    FormatPiece p;
    p.spec = c;
    spec.pieces.push_back(std::move(p));
  }
  // Stores the text after the last conversion.
  flush();
  return spec;
}

std::string formatText(const FormatSpec& spec) {
  std::string out;
  for (const FormatPiece& p : spec.pieces) {
    if (!p.literal) {
      out += p.spec.markedText();
      continue;
    }
    for (char c : p.text) {
      if (c == '%') out += '%';
      out += c;
    }
  }
  return out;
}

}  // namespace qm
