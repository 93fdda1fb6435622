/*
 * Turns a C-style sprintf call into an expression of the target language that yields the same
 * text. The entry points take the call's arguments as target text, strip any wrapper from the
 * format literal, parse it into literal pieces and conversions, check the number of values, and
 * hand both to the writer named in the target's descriptor. A writer either builds one call of a
 * native formatter (C, C++, Python, R, Go, Rust) or formats each conversion alone and joins the
 * pieces (Nim, Java, Kotlin, C#). Helper functions needed by the expression are registered in the
 * generation as it is written. The runtime entry point first wraps the values in reader calls,
 * then uses the same writers.
 */
#include "backend/codegen/native/format_writers.h"

#include <optional>
#include <string_view>

#include "backend/codegen/native/native_text.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/format_spec.h"

namespace qm {
namespace {

// The text of a double-quoted literal as written by the targets ("\n",
// "\t", "\\", "\"", Kotlin's "\$"); nullopt for anything else.
std::optional<std::string> Unquoted(std::string_view literal) {
  // A lone quote character has size 1, so the length test keeps it from serving as both the
  // opening and the closing quote.
  if (literal.size() < 2 || literal.front() != '"' || literal.back() != '"') return std::nullopt;
  std::string out;
  // The bounds skip the two outer quotes, so the empty literal gives an empty text and not
  // nullopt.
  for (std::size_t i = 1; i + 1 < literal.size(); ++i) {
    const char c = literal[i];
    // A bare quote inside means the text is no single literal: "a" + "b" also starts and ends with
    // a quote, and must not be read as one constant.
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // Steps onto the escaped character. If that is the last character of the literal, the closing
    // quote is itself escaped and the literal never ends, as in a quote, an a, a backslash and a
    // quote: size 4, i becomes 3, and 3 + 1 >= 4 refuses it.
    if (++i + 1 >= literal.size()) return std::nullopt;
    switch (literal[i]) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case '\'': out.push_back('\''); break;
      case '$': out.push_back('$'); break;
      // Other escapes, such as hexadecimal or Unicode ones, make the whole literal unreadable
      // here; the caller then reports that the format is no constant text, so no wrong character
      // slips into the output.
      default: return std::nullopt;
    }
  }
  return out;
}

// A double-quoted literal of `text` for a target with C's escapes; Kotlin
// escapes "$" too.
std::string Quoted(std::string_view text, bool dollar = false) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      // Kotlin expands "$name" inside a string, so a dollar of the source text needs a backslash
      // there. In the other targets the backslash would be wrong, hence the flag.
      case '$':
        if (dollar) out += "\\";
        out.push_back(c);
        break;
      default: out.push_back(c);
    }
  }
  return out + "\"";
}

// Builds the error for a conversion the target cannot write faithfully. The prefix is the one that
// marks a missing native form, and `why`, when given, is added in parentheses after the target's
// name.
Error Refuse(const FormatConversion& c, std::string_view target, std::string_view why = "") {
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: format conversion %s has no form on target %s%s", c.text(),
                std::string(target), why.empty() ? std::string() : " (" + std::string(why) + ")");
}

// Looks at the first character alone: true for target text that begins with a string literal,
// false for a name or a call that happens to give a text. Callers treat false as "may be a
// number".
bool Text(std::string_view arg) { return !arg.empty() && arg.front() == '"'; }

// Takes the conversion by value, so the parsed format stays as it was. Writing %u as %d means that
// a negative value is printed with its minus sign and is not wrapped to a large positive number.
std::string Lowered(FormatConversion c) {
  if (c.conversion == 'u') c.conversion = 'd';
  return c.text();
}

// The value `v` (a double of the target) that a fixed conversion marked
// unsignedZero reads: 0 where the value rounds to zero at its precision, so
// that no sign is written (0.00 of -0.001). Half a unit of the last place
// is no binary64 value, so "below it" is "rounds to zero" with C's
// rounding. `form` is the target's (its format forms), `g` registers the
// helper it calls.
std::string UnsignedZero(targetGen* g, std::string_view form, std::string_view helper, const FormatConversion& c,
                         const std::string& v) {
  // Without the mark the value's text passes through untouched, so callers can send any conversion
  // through here without testing the flag first.
  if (!c.unsignedZero) return v;
  // The threshold is half a unit of the last printed place, written as target text. Precision 2
  // gives 5e-3, so -0.001 lies below it and is read as 0; with no precision C's default of 6
  // applies and the threshold is 5e-7.
  const std::string t = "5e-" + std::to_string((c.precision < 0 ? 6 : c.precision) + 1);
  // R's writer has no generation at hand and passes null with an empty helper name, so nothing is
  // registered for it.
  if (g != nullptr && !helper.empty()) g->requireHelper("helper.native.format.unsigned_zero", std::string(helper));
  return targets::fillForm(form, {v, t});
}

// The same in a target's own writer.
std::string UnsignedZero(targetGen& g, const FormatConversion& c, const std::string& v) {
  // The descriptor is used without a null test. That holds for calls arriving through FormatWith,
  // which refuses an unknown target before it calls a writer.
  const targets::FormatForms& forms = targets::targetDescriptor(g.target)->formats;
  return UnsignedZero(&g, forms.unsignedZero, forms.unsignedZeroHelper, c, v);
}

// C and C++: one snprintf of the whole format, each value cast to what its
// conversion reads; %s of a number is the number's text.
Result<std::string> CFamily(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values, bool cpp) {
  bool signedForm = false;
  std::string format;
  std::string rest;
  // Index of the next unused value. It advances on conversions and not on literal pieces, and is
  // not checked against the size of `values`: the count check in FormatOf must have passed before.
  std::size_t next = 0;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      // The literal text becomes part of a format that snprintf reads again, so "100%" has to be
      // written "100%%".
      for (char c : p.text) format += c == '%' ? std::string("%%") : std::string(1, c);
      continue;
    }
    const std::string& v = values[next++];
    std::string conversion = p.spec.text();
    const char letter = p.spec.conversion;
    // Has to be tested before the general integer branch, whose letters x, X and o would otherwise
    // catch this case too and print the two's complement of a negative value.
    if (p.spec.based() && p.spec.bits == 0) {
      // The sign and the magnitude (-ff): the magnitude's digits by the
      // conversion without its width, the text padded to the width.
      if (p.spec.zero && p.spec.width >= 0) return Refuse(p.spec, g.target, "zeros after the sign of a negative value");
      // The inner format keeps the other flags and the precision but loses width and left
      // alignment, because the padding must surround sign and digits together. The "ll" goes
      // before the letter, so %8x gives the inner format %llx.
      FormatConversion digits = p.spec;
      digits.width = -1;
      digits.left = false;
      std::string inner = digits.text();
      inner.insert(inner.size() - 1, "ll");
      // The outer conversion becomes a text conversion with the original alignment and width: %-8x
      // turns into %-8s. For -255 the helper gives "-ff", which is then padded to eight
      // characters.
      conversion = std::string("%") + (p.spec.left ? "-" : "") +
                   (p.spec.width >= 0 ? std::to_string(p.spec.width) : std::string()) + "s";
      // In C++ the helper returns a std::string, which cannot be passed to snprintf, so its
      // c_str() is. The temporary lives until the end of the full expression, hence past the
      // uast_format call that reads the pointer.
      rest += ", uast_format_signed(" + Quoted(inner) + ", (long long)(" + v + "))" + (cpp ? ".c_str()" : "");
      signedForm = true;
    } else if (letter == 'd' || letter == 'u' || letter == 'x' || letter == 'X' || letter == 'o') {
      // Length modifier and cast must agree, since a variadic call converts nothing by itself: %5d
      // becomes %5lld and its value is cast to long long.
      conversion.insert(conversion.size() - 1, "ll");
      if (letter == 'd') {
        rest += ", (long long)(" + v + ")";
      } else if (p.spec.based() && p.spec.bits < 64) {
        // The two's complement of the source's width of bits.
        rest += ", ((unsigned long long)(long long)(" + v + ") & 0x" +
                std::string(static_cast<std::size_t>(p.spec.bits / 4), 'f') + "ULL)";
      } else {
        // Goes through long long first because converting a negative double straight to an
        // unsigned type is undefined in C and C++. The second cast then wraps modulo 2^64, so -1
        // becomes 18446744073709551615.
        rest += ", (unsigned long long)(long long)(" + v + ")";
      }
    } else if (letter == 'c') {
      // %c reads an int from the variadic arguments, whatever type the expression has.
      rest += ", (int)(" + v + ")";
    } else if (p.spec.floating()) {
      // The cast matters when the value is an integer expression: %f reads a double, and an int
      // passed in its place is undefined behaviour.
      rest += ", " + UnsignedZero(g, p.spec, "(double)(" + v + ")");
    } else if (cpp) {
      rest += ", uast_text(" + v + ").c_str()";
    } else {
      // C has no overloading, so the text of the expression decides how %s reads it. A literal, a
      // name declared as const char* in `cTypes`, or a value that is wholly a uast_paste or
      // uast_format call is passed as a text. Anything else is taken for a number and written into
      // a compound literal of 32 characters, a separate buffer for each argument.
      auto declared = g.cTypes.find(v);
      const bool text = Text(v) || (declared != g.cTypes.end() && declared->second == "const char*") ||
                        wholeCall(v, "uast_paste") || wholeCall(v, "uast_format");
      rest += text ? ", " + v : ", uast_number_text((double)(" + v + "), (char[32]){0})";
    }
    // Appended after the branches because the sign-and-magnitude and integer cases have changed
    // the conversion by then. Order in the format and order in `rest` stay the same, piece by
    // piece.
    format += conversion;
  }
  // The returned text is dropped; the call is made for its effect on `g`, and a failure ends the
  // writer. The helpers registered below use text functions they don't define themselves, such as
  // uast_text_new in C.
  QM_TRY_ASSIGN([[maybe_unused]] std::string texts, nativePaste0(g, {"\"\""}));
  if (signedForm) {
    // The magnitude is computed as 0 minus the value in unsigned arithmetic, so the smallest long
    // long gives 2^63 without signed overflow. The C version puts '-' into the first byte and
    // starts the digits at offset 1 for a negative value, or at offset 0, overwriting the '-', for
    // the others; the limit 159 leaves room for that offset in the block of 160.
    g.requireHelper("helper.native.format.signed",
                    cpp ? "static std::string uast_format_signed(const char* format, long long v) {\n"
                          "    const unsigned long long m = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;\n"
                          "    char digits[160];\n"
                          "    std::snprintf(digits, sizeof digits, format, m);\n"
                          "    return std::string(v < 0 ? \"-\" : \"\") + digits;\n"
                          "}\n"
                        : "static const char* uast_format_signed(const char* format, long long v) {\n"
                          "    const unsigned long long m = v < 0 ? 0ULL - (unsigned long long)v : (unsigned long long)v;\n"
                          "    struct uast_text_block* b = uast_text_new(160);\n"
                          "    b->text[0] = '-';\n"
                          "    snprintf(b->text + (v < 0 ? 1 : 0), 159, format, m);\n"
                          "    return b->text;\n"
                          "}\n");
  }
  if (cpp) {
    QM_TRY_ASSIGN([[maybe_unused]] std::string text, nativePaste0(g, {"\"\""}));
    // The first snprintf measures, the second writes. The size passed is one more than the
    // string's length, which covers the terminating zero. A failed measurement (negative n) or an
    // empty result gives an empty string.
    g.requireHelper("helper.native.format",
                    "template <typename... Values>\n"
                    "static std::string uast_format(const char* format, Values... values) {\n"
                    "    const int n = std::snprintf(nullptr, 0, format, values...);\n"
                    "    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\\0');\n"
                    "    std::snprintf(&out[0], out.size() + 1, format, values...);\n"
                    "    return out;\n"
                    "}\n");
  } else {
    QM_TRY_ASSIGN([[maybe_unused]] std::string text, nativePaste0(g, {"\"\""}));
    // The arguments are walked twice, to measure and to write, and a va_list cannot be reused
    // after vsnprintf has consumed it; hence the copy taken before the first pass. A negative
    // length counts as 0, so the block has at least one byte for the terminator.
    g.requireHelper("helper.native.format",
                    "static const char* uast_format(const char* format, ...) {\n"
                    "    va_list ap;\n"
                    "    va_start(ap, format);\n"
                    "    va_list again;\n"
                    "    va_copy(again, ap);\n"
                    "    int n = vsnprintf(NULL, 0, format, ap);\n"
                    "    va_end(ap);\n"
                    "    if (n < 0) n = 0;\n"
                    "    struct uast_text_block* b = uast_text_new((size_t)n + 1);\n"
                    "    vsnprintf(b->text, (size_t)n + 1, format, again);\n"
                    "    va_end(again);\n"
                    "    return b->text;\n"
                    "}\n");
  }
  // For the format "%d items" and the value n the result is uast_format("%lld items", (long
  // long)(n)).
  return "uast_format(" + Quoted(format) + rest + ")";
}

// Writes Python's % operator with a tuple on its right. Each value is followed by a comma, which
// keeps a single value a tuple, and a format without conversions gets the empty tuple, so its
// doubled percent signs are still reduced.
Result<std::string> Python(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  std::string format;
  std::string rest;
  std::size_t next = 0;
  bool character = false;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      for (char c : p.text) format += c == '%' ? std::string("%%") : std::string(1, c);
      continue;
    }
    const std::string& v = values[next++];
    format += Lowered(p.spec);
    const char letter = p.spec.conversion;
    if (letter == 'c') {
      // Remembers that uast_char is used, so the helper is registered once after the loop and left
      // out of programs without %c.
      character = true;
      rest += "uast_char(" + v + "), ";
    } else if (p.spec.based() && p.spec.bits > 0) {
      // Python writes the sign of a negative number (-ff): the two's
      // complement of the source's width of bits instead.
      rest += "(int(" + v + ") & 0x" + std::string(static_cast<std::size_t>(p.spec.bits / 4), 'f') + "), ";
    } else if (p.spec.integral()) {
      // Also reached by base 16 and 8 with `bits` 0: Python prints a negative number as sign and
      // magnitude by itself, so -255 gives -ff with no helper. int() drops the fraction of a
      // float, which %x would refuse.
      rest += "int(" + v + "), ";
    } else if (p.spec.floating()) {
      rest += UnsignedZero(g, p.spec, "float(" + v + ")") + ", ";
    } else {
      // A precision on %s cuts the text, so the value is turned into its text first and the cut
      // works on the same characters for numbers and strings.
      rest += "uast_text(" + v + "), ";
    }
  }
  QM_TRY_ASSIGN([[maybe_unused]] std::string text, nativePaste0(g, {"\"\""}));
  if (character) {
    // Python's %c takes a one-character string or an integer code. A string passes unchanged, and
    // any other value is made an int, since a float is refused there.
    g.requireHelper("helper.native.format.char",
                    "def uast_char(v):\n"
                    "    return v if isinstance(v, str) else int(v)\n");
  }
  return "(" + Quoted(format) + " % (" + rest + "))";
}

// R's sprintf reads C's conversions but %c, %u and %x of a fraction:
// a whole number is truncated first, a character is its code's text.
Result<std::vector<std::string>> RArguments(const FormatSpec& spec, const std::vector<std::string>& values) {
  std::string format;
  // Slot 0 is kept for the format, which is complete only after the loop; the values follow in
  // order. The result is thus the full argument list of an R sprintf call.
  std::vector<std::string> out(1);
  std::size_t next = 0;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      for (char c : p.text) format += c == '%' ? std::string("%%") : std::string(1, c);
      continue;
    }
    const std::string& v = values[next++];
    FormatConversion c = p.spec;
    if (c.conversion == 'u') c.conversion = 'd';
    if (c.conversion == 'd') {
      // An integer has no negative zero: trunc(-5 / 7) is -0 in R.
      out.push_back("(trunc(" + v + ") + 0)");
    } else if (c.based() && c.bits == 0) {
      // The sign and the magnitude (-ff), padded to the width as a text.
      if (c.zero && c.width >= 0) return Refuse(c, "r", "zeros after the sign of a negative value");
      // Same split as in the C writer: the inner sprintf writes the digits of the absolute value,
      // paste0 puts the sign before them, and the outer conversion pads the joined text.
      FormatConversion digits = c;
      digits.width = -1;
      digits.left = false;
      out.push_back("paste0(if ((" + v + ") < 0) \"-\" else \"\", sprintf(" + Quoted(digits.text()) +
                    ", as.integer(abs(" + v + "))))");
      // The outer %s conversion is appended here, so the `continue` must skip the append at the
      // end of the loop; otherwise the format would ask for one value more than is passed.
      format += std::string("%") + (c.left ? "-" : "") + (c.width >= 0 ? std::to_string(c.width) : "") + "s";
      continue;
    } else if (c.based() && c.bits == 64) {
      // R's integers have 32 bits.
      return Refuse(c, "r", "the two's complement of 64 bits");
    } else if (c.based() && c.bits < 32) {
      // Keeps the low bits of the source's width: 8 bits give the mask 255L and 16 bits give
      // 65535L, so -1 at 8 bits prints as ff. Since the width is below 32, the mask fits R's
      // integer type.
      out.push_back("bitwAnd(as.integer(" + v + "), " + std::to_string((1 << c.bits) - 1) + "L)");
    } else if (c.conversion == 'c') {
      // R's sprintf has no %c, so the conversion becomes %s with its width and flags kept, and a
      // numeric code is turned into its character when the R program runs.
      c.conversion = 's';
      out.push_back("if (is.character(" + v + ")) " + v + " else intToUtf8(" + v + ")");
    } else if (c.integral()) {
      // Takes the 32-bit case without a mask: R's integers have that width, so %x of a negative
      // one already prints its two's complement, ffffffff for -1.
      out.push_back("as.integer(" + v + ")");
    } else {
      // Covers floating conversions and %s. A value without the unsigned-zero mark is passed as it
      // is, since R's sprintf accepts a number for %s and converts it itself.
      out.push_back(UnsignedZero(nullptr, targets::kUnsignedZeroFunction, "", c, v));
    }
    // Uses the local copy `c` and not the parsed conversion, because %u has become %d and %c has
    // become %s by now.
    format += c.text();
  }
  out[0] = Quoted(format);
  return out;
}

// A refusal inside RArguments is returned as it is; otherwise the list already holds the quoted
// format first, so joining it gives the whole call.
Result<std::string> R(const FormatSpec& spec, const std::vector<std::string>& values) {
  QM_TRY_ASSIGN(std::vector<std::string> args, RArguments(spec, values));
  return "sprintf(" + Join(args, ", ") + ")";
}

Result<std::string> Go(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  std::string format;
  std::string rest;
  std::size_t next = 0;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      for (char c : p.text) format += c == '%' ? std::string("%%") : std::string(1, c);
      continue;
    }
    const std::string& v = values[next++];
    FormatConversion c = p.spec;
    // fmt.Sprintf has no %u verb. As %d the value is printed as a signed int64, so a negative one
    // keeps its sign.
    if (c.conversion == 'u') c.conversion = 'd';
    if (c.conversion == 'c') {
      rest += ", rune(int64(" + v + "))";
    } else if (c.based() && c.bits > 0) {
      // Go writes the sign of a negative number (-ff): the two's
      // complement of the source's width of bits instead.
      // (through a function: a constant's conversion must fit).
      const std::string type = "uint" + std::to_string(c.bits);
      // The parameter n makes the value a variable, so the conversion wraps at run time: -1 at 32
      // bits becomes 4294967295 and prints as ffffffff. Written directly, uint32 of a negative
      // constant would not compile.
      rest += ", func(n int64) " + type + " { return " + type + "(n) }(int64(" + v + "))";
    } else if (c.integral()) {
      // Integers whose `bits` is 0 arrive here as well; Go's own sign and magnitude is what they
      // ask for.
      rest += ", int64(" + v + ")";
    } else if (c.floating()) {
      // Go's %g without a precision is the shortest form; C's has six
      // significant digits, and a precision of 0 is 1.
      if (c.conversion == 'g' || c.conversion == 'G') {
        if (c.alt) return Refuse(c, g.target, "Go's # keeps no trailing zeros of %g");
        if (c.precision < 0) c.precision = 6;
        if (c.precision == 0) c.precision = 1;
      }
      rest += ", " + UnsignedZero(g, c, "float64(" + v + ")");
    } else {
      // Go's %s of a number prints a %!s(...) marker in place of the digits, so the value is first
      // written as a text expression.
      QM_TRY_ASSIGN(std::string text, nativePaste0(g, {v}));
      rest += ", " + text;
    }
    // Written from the adjusted copy, so a plain %g reaches Go as %.6g and %.0g as %.1g.
    format += c.text();
  }
  return "fmt.Sprintf(" + Quoted(format) + rest + ")";
}

// C's %e and %g in Rust, whose own exponent form differs (1.5e2): the
// digits come from Rust's exponent form of the same precision (rounded as
// C rounds them), the exponent is written signed with at least two digits,
// and %g chooses the fixed form where the exponent lies in [-4, precision)
// and drops the trailing zeros, as C does.
constexpr std::string_view kRustCFloat = R"rs(fn uast_c_float(x: f64, prec: usize, general: bool, upper: bool, plus: bool) -> String {
    fn trimmed(t: &str) -> String {
        if !t.contains('.') { return t.to_string(); }
        t.trim_end_matches('0').trim_end_matches('.').to_string()
    }
    let sign = if x.is_sign_negative() { "-" } else if plus { "+" } else { "" };
    let body = if x.is_nan() {
        "nan".to_string()
    } else if x.is_infinite() {
        "inf".to_string()
    } else {
        let a = x.abs();
        let p = if general && prec == 0 { 1 } else { prec };
        let sci = format!("{:.*e}", if general { p - 1 } else { p }, a);
        let (m, e) = sci.split_once('e').unwrap();
        let e: i64 = e.parse().unwrap();
        if general && e >= -4 && e < p as i64 {
            trimmed(&format!("{:.*}", (p as i64 - 1 - e) as usize, a))
        } else {
            let m = if general { trimmed(m) } else { m.to_string() };
            format!("{}e{}{:02}", m, if e < 0 { '-' } else { '+' }, e.abs())
        }
    };
    let out = format!("{}{}", sign, body);
    if upper { out.to_uppercase() } else { out }
}
)rs";

// Rust's format! with the format translated into its own specs: an
// explicit alignment always (Rust aligns texts left and numbers right).
Result<std::string> Rust(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  std::string format;
  std::string rest;
  std::size_t next = 0;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      for (char c : p.text) {
        // format! reads braces as placeholders, so each one in the literal text is doubled. The
        // percent sign means nothing to Rust and stays single.
        if (c == '{' || c == '}') format.push_back(c);
        format.push_back(c);
      }
      continue;
    }
    const std::string& v = values[next++];
    const FormatConversion& c = p.spec;
    if (c.space && c.conversion == 'd' && !c.plus && !c.zero && c.precision < 0) {
      // A blank where the sign of a number not negative goes: the text
      // with its sign, aligned as a number is.
      const std::string n = "((" + v + ") as i64)";
      // The sign or blank is written by an inner format!, and the outer placeholder aligns the
      // finished text. "% 5d" of 7 gives " 7", then "{:>5}" pads it to five characters. The
      // explicit ">" is needed because Rust aligns texts to the left by default.
      rest += ", (if " + n + " < 0 { format!(\"{}\", " + n + ") } else { format!(\" {}\", " + n + ") })";
      format += "{:" + std::string(c.left ? "<" : ">") + (c.width >= 0 ? std::to_string(c.width) : "") + "}";
      continue;
    }
    // Rust has no flag for a blank sign, and the rewriting above covers plain %d without plus,
    // zeros or precision; the other uses of the flag are refused.
    if (c.space) return Refuse(c, g.target, "a blank for the sign");
    if (c.based() && c.bits == 0) {
      // The sign and the magnitude (-ff), aligned as a number is.
      if (c.zero && c.width >= 0) return Refuse(c, g.target, "zeros after the sign of a negative value");
      if (c.precision >= 0) return Refuse(c, g.target, "a precision of a whole number");
      if (c.alt && c.conversion != 'x') return Refuse(c, g.target, "Rust's alternative forms differ from C's");
      // unsigned_abs gives the magnitude as u64, so the smallest i64 does not overflow. For -255
      // the block gives "-ff", and with the # flag "-0xff", the sign standing before the prefix as
      // it should.
      rest += ", { let n = (" + v + ") as i64; format!(\"{}{:" + (c.alt ? "#" : "") + std::string(1, c.conversion) +
              "}\", if n < 0 { \"-\" } else { \"\" }, n.unsigned_abs()) }";
      format += "{:" + std::string(c.left ? "<" : ">") + (c.width >= 0 ? std::to_string(c.width) : "") + "}";
      continue;
    }
    std::string s = ":";
    s += c.left ? "<" : ">";
    if (c.plus) s += "+";
    const char letter = c.conversion;
    // Zero padding replaces the alignment mark: %05d becomes {:05} and %+05d becomes {:+05}. Texts
    // and characters keep their alignment, as zeros are not meant for them.
    if (c.zero && letter != 's' && letter != 'c') s = c.plus ? ":+0" : ":0";
    if (c.alt) {
      if (letter != 'x') return Refuse(c, g.target, "Rust's alternative forms differ from C's");
      s += "#";
    }
    if (c.width >= 0) s += std::to_string(c.width);
    if (letter == 'd' || letter == 'u' || letter == 'x' || letter == 'X' || letter == 'o') {
      // In C this precision is a least number of digits. Rust ignores a precision on integers, so
      // the output would silently lack the zeros.
      if (c.precision >= 0) return Refuse(c, g.target, "a precision of a whole number");
      // Rust's decimal form has no type letter, so d and u add nothing to the placeholder.
      if (letter == 'x' || letter == 'X' || letter == 'o') s += letter;
      // A negative number in base 16 or 8 is the two's complement of the
      // source's width of bits.
      rest += c.based() && c.bits < 64 ? ", (((" + v + ") as i64) as u" + std::to_string(c.bits) + ")"
                                       : ", ((" + v + ") as i64)";
    } else if (letter == 'c') {
      // u8 is the one integer type Rust lets a plain `as` cast turn into a char.
      rest += ", (((" + v + ") as u8) as char)";
    } else if (letter == 'f' || letter == 'F') {
      if (c.alt) return Refuse(c, g.target, "a point without decimals");
      // The default of 6 decimals is spelled out, because Rust prints a float without a precision
      // in its shortest form: 0.5 would come out as 0.5 and not as 0.500000.
      s += "." + std::to_string(c.precision < 0 ? 6 : c.precision);
      rest += ", " + UnsignedZero(g, c, "((" + v + ") as f64)");
    } else if (letter == 's') {
      // On a string Rust's precision cuts the text as C's does, but on a float it sets the
      // decimals. Target text that begins with a literal is the case that can be told apart here,
      // so the others are refused.
      if (c.precision >= 0 && !Text(v)) return Refuse(c, g.target, "a precision of a value that may be a number");
      if (c.precision >= 0) s += "." + std::to_string(c.precision);
      rest += ", " + v;
    } else if (letter == 'e' || letter == 'E' || letter == 'g' || letter == 'G') {
      if (c.alt) return Refuse(c, g.target, "C's alternative form of an exponent");
      if (c.zero) return Refuse(c, g.target, "zeros before an exponent form");
      // For %.2e of 1500 the helper takes Rust's 1.50e3 and rewrites it as 1.50e+03. For %g with
      // precision 6, 100000 has exponent 5, below 6, and prints in fixed form as 100000, while
      // 1000000 has exponent 6 and becomes 1e+06.
      g.requireHelper("helper.native.format.c_float", std::string(kRustCFloat));
      // The helper writes the sign; the text is aligned as a number is.
      s = std::string(":") + (c.left ? "<" : ">") + (c.width >= 0 ? std::to_string(c.width) : "");
      // The placeholder has just been rebuilt with alignment and width alone. Plus sign, precision
      // and letter case go to the helper as arguments, since its result is a finished text for
      // format!.
      const bool general = letter == 'g' || letter == 'G';
      rest += ", uast_c_float((" + v + ") as f64, " + std::to_string(c.precision < 0 ? 6 : c.precision) + ", " +
              (general ? "true" : "false") + ", " + (letter == 'E' || letter == 'G' ? "true" : "false") + ", " +
              (c.plus ? "true" : "false") + ")";
    } else {
      return Refuse(c, g.target, "Rust writes this conversion otherwise");
    }
    // Right alignment without a width changes nothing, so ":>" is reduced to the plain placeholder
    // {}; "%s" becomes {} while "%5s" becomes {:>5}.
    format += "{" + (s == ":>" ? std::string() : s) + "}";
  }
  return "format!(" + Quoted(format) + rest + ")";
}

// Imports C's snprintf as a variadic procedure and wraps it in three overloads, for int64, float
// and string, so Nim picks the one that passes the argument type the conversion reads. Each
// overload calls snprintf twice: with a nil buffer to learn the length, then into a string of that
// length, the extra byte being the terminating zero. A negative length counts as 0.
constexpr std::string_view kNimFormat =
    "proc uastCSnprintf(buf: cstring, n: csize_t, format: cstring): cint {.importc: \"snprintf\", header: "
    "\"<stdio.h>\", varargs.}\n"
    "proc uastFormat(format: string, v: int64): string =\n"
    "  let n = uastCSnprintf(nil, 0, format.cstring, clonglong(v))\n"
    "  result = newString(max(n, 0))\n"
    "  discard uastCSnprintf(result.cstring, csize_t(result.len + 1), format.cstring, clonglong(v))\n"
    "proc uastFormat(format: string, v: float): string =\n"
    "  let n = uastCSnprintf(nil, 0, format.cstring, cdouble(v))\n"
    "  result = newString(max(n, 0))\n"
    "  discard uastCSnprintf(result.cstring, csize_t(result.len + 1), format.cstring, cdouble(v))\n"
    "proc uastFormat(format: string, v: string): string =\n"
    "  let n = uastCSnprintf(nil, 0, format.cstring, v.cstring)\n"
    "  result = newString(max(n, 0))\n"
    "  discard uastCSnprintf(result.cstring, csize_t(result.len + 1), format.cstring, v.cstring)\n";

// Nim: C's snprintf itself, one conversion at a time, the pieces joined.
Result<std::string> Nim(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  bool signedForm = false;
  std::vector<std::string> parts;
  std::size_t next = 0;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      // Literal pieces never pass through snprintf here; they are joined as plain strings, so
      // their percent signs are not doubled.
      parts.push_back(Quoted(p.text));
      continue;
    }
    const std::string& v = values[next++];
    std::string conversion = p.spec.text();
    const char letter = p.spec.conversion;
    if (p.spec.based() && p.spec.bits == 0) {
      // The sign and the magnitude (-ff): the magnitude's digits by the
      // conversion without its width, the text padded to the width.
      if (p.spec.zero && p.spec.width >= 0) return Refuse(p.spec, g.target, "zeros after the sign of a negative value");
      FormatConversion digits = p.spec;
      digits.width = -1;
      digits.left = false;
      std::string inner = digits.text();
      inner.insert(inner.size() - 1, "ll");
      const std::string text = "uastFormatSigned(" + Quoted(inner) + ", int64(" + v + "))";
      signedForm = true;
      // Without a width the signed text is complete. With one it goes through the string overload
      // of uastFormat: %-8x of -255 gives "-ff" first, then %-8s pads it on the right.
      if (p.spec.width < 0) {
        parts.push_back(text);
      } else {
        parts.push_back("uastFormat(" + Quoted(std::string("%") + (p.spec.left ? "-" : "") +
                                               std::to_string(p.spec.width) + "s") +
                        ", " + text + ")");
      }
    } else if (letter == 'd' || letter == 'u' || letter == 'x' || letter == 'X' || letter == 'o') {
      conversion.insert(conversion.size() - 1, "ll");
      // A negative number in base 16 or 8 is the two's complement of the
      // source's width of bits.
      const std::string mask =
          p.spec.based() && p.spec.bits < 64
              ? " and 0x" + std::string(static_cast<std::size_t>(p.spec.bits / 4), 'f') + "'i64"
              : std::string();
      // The argument must be an int64 to select the overload that passes a clonglong, matching the
      // "ll" put into the conversion. The mask keeps the source's width: -1 at 16 bits becomes
      // 65535 and prints as ffff.
      parts.push_back("uastFormat(" + Quoted(conversion) + ", (int64(" + v + ")" + mask + "))");
    } else if (letter == 'c') {
      // The character is passed as a one-character string, so the letter changes to s while flags
      // and width stay.
      conversion.back() = 's';
      parts.push_back("uastFormat(" + Quoted(conversion) + ", $char(int64(" + v + ")))");
    } else if (p.spec.floating()) {
      parts.push_back("uastFormat(" + Quoted(conversion) + ", " + UnsignedZero(g, p.spec, "float(" + v + ")") + ")");
    } else {
      // The overloads are chosen by type, so the value is made a text here; a number handed over
      // directly would pick a numeric overload under a %s conversion.
      QM_TRY_ASSIGN(std::string text, nativePaste0(g, {v}));
      parts.push_back("uastFormat(" + Quoted(conversion) + ", " + text + ")");
    }
  }
  g.requireHelper("helper.native.format", std::string(kNimFormat));
  if (signedForm) {
    // Registered after the general helper because uastFormatSigned calls uastFormat, and Nim wants
    // a procedure declared before its use.
    g.requireHelper("helper.native.format.signed",
                    "proc uastFormatSigned(format: string, v: int64): string =\n"
                    "  (if v < 0: \"-\" else: \"\") & uastFormat(format, (if v < 0: 0'i64 - v else: v))\n");
  }
  // An empty format has no pieces, and a pair of empty parentheses would be no string expression
  // in Nim.
  if (parts.empty()) return std::string("\"\"");
  std::string out = "(";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? " & " : "") + parts[i];
  return out + ")";
}

// Java, Kotlin and C#: one conversion at a time by a helper that reads the
// conversion and formats the exact binary64 value (BigDecimal, BigInteger),
// ties to even, as C's printf does; String.format and ToString round
// otherwise (ties away from zero, or from the shortest decimal).
constexpr std::string_view kJavaFormat = R"uast(final class UastFormat {
    static String one(String spec, Object v) {
        final int end = spec.length() - 1;
        final char conversion = spec.charAt(end);
        boolean left = false, plus = false, space = false, zero = false, alt = false;
        int i = 1;
        for (; i < end; ++i) {
            final char c = spec.charAt(i);
            if (c == '-') left = true;
            else if (c == '+') plus = true;
            else if (c == ' ') space = true;
            else if (c == '0') zero = true;
            else if (c == '#') alt = true;
            else break;
        }
        int width = 0;
        while (i < end && Character.isDigit(spec.charAt(i))) width = width * 10 + (spec.charAt(i++) - '0');
        int precision = -1;
        if (i < end && spec.charAt(i) == '.') {
            precision = 0;
            ++i;
            while (i < end && Character.isDigit(spec.charAt(i))) precision = precision * 10 + (spec.charAt(i++) - '0');
        }
        int bits = 32;
        if (i < end && spec.charAt(i) == 'w') {
            bits = 0;
            ++i;
            while (i < end && Character.isDigit(spec.charAt(i))) bits = bits * 10 + (spec.charAt(i++) - '0');
        }
        final boolean unsignedZero = i < end && spec.charAt(i) == 'Z';
        String sign = "";
        String body;
        boolean number = true;
        switch (conversion) {
            case 'd': case 'u': {
                final long n = whole(v);
                sign = n < 0 ? "-" : plus ? "+" : space ? " " : "";
                body = n < 0 ? new java.math.BigInteger(Long.toString(n)).negate().toString() : Long.toString(n);
                if (precision >= 0) {
                    zero = false;
                    if (precision == 0 && n == 0) body = "";
                    while (body.length() < precision) body = "0" + body;
                }
                break;
            }
            case 'x': case 'X': case 'o': {
                long n = whole(v);
                if (bits == 0) {
                    sign = n < 0 ? "-" : "";
                    n = Math.abs(n);
                } else if (bits < 64) {
                    n &= (1L << bits) - 1;
                }
                body = conversion == 'o' ? Long.toOctalString(n) : Long.toHexString(n);
                if (precision >= 0) {
                    zero = false;
                    while (body.length() < precision) body = "0" + body;
                }
                if (alt && conversion == 'o' && !body.startsWith("0")) body = "0" + body;
                if (alt && conversion != 'o' && n != 0) body = "0x" + body;
                if (conversion == 'X') body = body.toUpperCase(java.util.Locale.ROOT);
                break;
            }
            case 'c':
                number = false;
                body = v instanceof String ? ((String) v).substring(0, Math.min(1, ((String) v).length()))
                                           : new String(Character.toChars((int) whole(v)));
                break;
            case 's':
                number = false;
                body = UastText.text(v);
                if (precision >= 0 && body.length() > precision) body = body.substring(0, precision);
                break;
            default: {
                final double d = ((Number) v).doubleValue();
                final boolean negative = d < 0 || (d == 0 && 1 / d < 0);
                sign = negative ? "-" : plus ? "+" : space ? " " : "";
                final boolean upper = Character.isUpperCase(conversion);
                if (Double.isNaN(d) || Double.isInfinite(d)) {
                    body = Double.isNaN(d) ? "nan" : "inf";
                    if (Double.isNaN(d)) sign = plus ? "+" : space ? " " : "";
                    zero = false;
                } else {
                    final java.math.BigDecimal a = new java.math.BigDecimal(Math.abs(d));
                    final int p = precision < 0 ? 6 : precision;
                    final char kind = Character.toLowerCase(conversion);
                    if (kind == 'f') {
                        body = fixed(a, p, alt);
                    } else if (kind == 'e') {
                        body = exponent(a, p, alt);
                    } else {
                        final int significant = p == 0 ? 1 : p;
                        int x = 0;
                        if (a.signum() != 0) {
                            final java.math.BigDecimal r = a.round(new java.math.MathContext(significant, java.math.RoundingMode.HALF_EVEN));
                            x = r.precision() - r.scale() - 1;
                        }
                        body = significant > x && x >= -4 ? fixed(a, significant - 1 - x, alt) : exponent(a, significant - 1, alt);
                        if (!alt) body = trimmed(body);
                    }
                }
                if (unsignedZero && body.matches("[0.]*")) sign = plus ? "+" : space ? " " : "";
                if (upper) body = body.toUpperCase(java.util.Locale.ROOT);
            }
        }
        final int length = sign.length() + body.length();
        if (width <= length) return sign + body;
        final String pad = " ".repeat(width - length);
        if (left) return sign + body + pad;
        if (zero && number) return sign + "0".repeat(width - length) + body;
        return pad + sign + body;
    }

    private static long whole(Object v) {
        if (v instanceof String) return ((String) v).isEmpty() ? 0 : ((String) v).codePointAt(0);
        if (v instanceof Character) return (Character) v;
        return ((Number) v).longValue();
    }

    private static String fixed(java.math.BigDecimal a, int p, boolean alt) {
        final String s = a.setScale(p, java.math.RoundingMode.HALF_EVEN).toPlainString();
        return p == 0 && alt ? s + "." : s;
    }

    private static String exponent(java.math.BigDecimal a, int p, boolean alt) {
        int x = 0;
        String digits;
        if (a.signum() == 0) {
            digits = "0".repeat(p + 1);
        } else {
            final java.math.BigDecimal r = a.round(new java.math.MathContext(p + 1, java.math.RoundingMode.HALF_EVEN));
            x = r.precision() - r.scale() - 1;
            digits = r.unscaledValue().toString();
            if (digits.length() > p + 1) digits = digits.substring(0, p + 1);
            while (digits.length() < p + 1) digits += "0";
        }
        final String mantissa = digits.substring(0, 1) + (p > 0 || alt ? "." : "") + digits.substring(1);
        final int e = Math.abs(x);
        return mantissa + "e" + (x < 0 ? "-" : "+") + (e < 10 ? "0" : "") + e;
    }

    private static String trimmed(String body) {
        final int e = body.indexOf('e');
        String mantissa = e < 0 ? body : body.substring(0, e);
        final String rest = e < 0 ? "" : body.substring(e);
        if (mantissa.indexOf('.') >= 0) {
            int k = mantissa.length();
            while (mantissa.charAt(k - 1) == '0') --k;
            if (mantissa.charAt(k - 1) == '.') --k;
            mantissa = mantissa.substring(0, k);
        }
        return mantissa + rest;
    }
}
)uast";

constexpr std::string_view kKotlinFormat = R"uast(fun uastFormat(spec: String, v: Any?): String {
    val end = spec.length - 1
    val conversion = spec[end]
    var left = false; var plus = false; var space = false; var zero = false; var alt = false
    var i = 1
    flags@ while (i < end) {
        when (spec[i]) {
            '-' -> left = true
            '+' -> plus = true
            ' ' -> space = true
            '0' -> zero = true
            '#' -> alt = true
            else -> break@flags
        }
        ++i
    }
    var width = 0
    while (i < end && spec[i].isDigit()) width = width * 10 + (spec[i++] - '0')
    var precision = -1
    if (i < end && spec[i] == '.') {
        precision = 0
        ++i
        while (i < end && spec[i].isDigit()) precision = precision * 10 + (spec[i++] - '0')
    }
    var bits = 32
    if (i < end && spec[i] == 'w') {
        bits = 0
        ++i
        while (i < end && spec[i].isDigit()) bits = bits * 10 + (spec[i++] - '0')
    }
    val unsignedZero = i < end && spec[i] == 'Z'
    var sign = ""
    var body: String
    var number = true
    when (conversion) {
        'd', 'u' -> {
            val n = uastFormatWhole(v)
            sign = if (n < 0) "-" else if (plus) "+" else if (space) " " else ""
            body = if (n < 0) java.math.BigInteger.valueOf(n).negate().toString() else n.toString()
            if (precision >= 0) {
                zero = false
                if (precision == 0 && n == 0L) body = ""
                body = body.padStart(precision, '0')
            }
        }
        'x', 'X', 'o' -> {
            var n = uastFormatWhole(v)
            if (bits == 0) {
                sign = if (n < 0) "-" else ""
                n = Math.abs(n)
            } else if (bits < 64) {
                n = n and ((1L shl bits) - 1)
            }
            body = if (conversion == 'o') java.lang.Long.toOctalString(n) else java.lang.Long.toHexString(n)
            if (precision >= 0) {
                zero = false
                body = body.padStart(precision, '0')
            }
            if (alt && conversion == 'o' && !body.startsWith("0")) body = "0" + body
            if (alt && conversion != 'o' && n != 0L) body = "0x" + body
            if (conversion == 'X') body = body.toUpperCase(java.util.Locale.ROOT)
        }
        'c' -> {
            number = false
            body = if (v is String) v.take(1) else String(Character.toChars(uastFormatWhole(v).toInt()))
        }
        's' -> {
            number = false
            body = uastText(v)
            if (precision >= 0 && body.length > precision) body = body.substring(0, precision)
        }
        else -> {
            val d = (v as Number).toDouble()
            val negative = d < 0 || (d == 0.0 && 1 / d < 0)
            sign = if (negative) "-" else if (plus) "+" else if (space) " " else ""
            if (d.isNaN() || d.isInfinite()) {
                body = if (d.isNaN()) "nan" else "inf"
                if (d.isNaN()) sign = if (plus) "+" else if (space) " " else ""
                zero = false
            } else {
                val a = java.math.BigDecimal(Math.abs(d))
                val p = if (precision < 0) 6 else precision
                val kind = Character.toLowerCase(conversion)
                body = if (kind == 'f') {
                    uastFormatFixed(a, p, alt)
                } else if (kind == 'e') {
                    uastFormatExponent(a, p, alt)
                } else {
                    val significant = if (p == 0) 1 else p
                    var x = 0
                    if (a.signum() != 0) {
                        val r = a.round(java.math.MathContext(significant, java.math.RoundingMode.HALF_EVEN))
                        x = r.precision() - r.scale() - 1
                    }
                    val b = if (significant > x && x >= -4) uastFormatFixed(a, significant - 1 - x, alt)
                            else uastFormatExponent(a, significant - 1, alt)
                    if (alt) b else uastFormatTrimmed(b)
                }
            }
            if (unsignedZero && body.all { it == '0' || it == '.' }) sign = if (plus) "+" else if (space) " " else ""
            if (conversion.isUpperCase()) body = body.toUpperCase(java.util.Locale.ROOT)
        }
    }
    val length = sign.length + body.length
    if (width <= length) return sign + body
    val pad = " ".repeat(width - length)
    if (left) return sign + body + pad
    if (zero && number) return sign + "0".repeat(width - length) + body
    return pad + sign + body
}

fun uastFormatWhole(v: Any?): Long = when (v) {
    is String -> if (v.isEmpty()) 0L else v.codePointAt(0).toLong()
    is Char -> v.toLong()
    else -> (v as Number).toLong()
}

fun uastFormatFixed(a: java.math.BigDecimal, p: Int, alt: Boolean): String {
    val s = a.setScale(p, java.math.RoundingMode.HALF_EVEN).toPlainString()
    return if (p == 0 && alt) s + "." else s
}

fun uastFormatExponent(a: java.math.BigDecimal, p: Int, alt: Boolean): String {
    var x = 0
    var digits: String
    if (a.signum() == 0) {
        digits = "0".repeat(p + 1)
    } else {
        val r = a.round(java.math.MathContext(p + 1, java.math.RoundingMode.HALF_EVEN))
        x = r.precision() - r.scale() - 1
        digits = r.unscaledValue().toString()
        if (digits.length > p + 1) digits = digits.substring(0, p + 1)
        digits = digits.padEnd(p + 1, '0')
    }
    val mantissa = digits.substring(0, 1) + (if (p > 0 || alt) "." else "") + digits.substring(1)
    val e = Math.abs(x)
    return mantissa + "e" + (if (x < 0) "-" else "+") + (if (e < 10) "0" else "") + e
}

fun uastFormatTrimmed(body: String): String {
    val e = body.indexOf('e')
    var mantissa = if (e < 0) body else body.substring(0, e)
    val rest = if (e < 0) "" else body.substring(e)
    if (mantissa.indexOf('.') >= 0) {
        mantissa = mantissa.trimEnd('0').trimEnd('.')
    }
    return mantissa + rest
}
)uast";

// C# has no exact decimal type for this, so UastFormatScaled takes the double's bits apart into an
// exact fraction, multiplies by a power of ten and rounds ties to even: 0.125 at two places is
// 12.5, gives 12, and is padded to 0.12. UastFormatDigits guesses the exponent from Log10 and
// corrects it when the rounded number has a digit too many or too few: 9.996 at three digits
// scales to 1000, so the exponent goes to 1 and the digits are 100.
constexpr std::string_view kCSharpFormat = R"uast(static string UastFormat(string spec, object v) {
    int end = spec.Length - 1;
    char conversion = spec[end];
    bool left = false, plus = false, space = false, zero = false, alt = false;
    int i = 1;
    for (; i < end; ++i) {
        char c = spec[i];
        if (c == '-') left = true;
        else if (c == '+') plus = true;
        else if (c == ' ') space = true;
        else if (c == '0') zero = true;
        else if (c == '#') alt = true;
        else break;
    }
    int width = 0;
    while (i < end && char.IsDigit(spec[i])) width = width * 10 + (spec[i++] - '0');
    int precision = -1;
    if (i < end && spec[i] == '.') {
        precision = 0;
        ++i;
        while (i < end && char.IsDigit(spec[i])) precision = precision * 10 + (spec[i++] - '0');
    }
    int bits = 32;
    if (i < end && spec[i] == 'w') {
        bits = 0;
        ++i;
        while (i < end && char.IsDigit(spec[i])) bits = bits * 10 + (spec[i++] - '0');
    }
    bool unsignedZero = i < end && spec[i] == 'Z';
    string sign = "";
    string body;
    bool number = true;
    switch (conversion) {
        case 'd': case 'u': {
            long n = UastFormatWhole(v);
            sign = n < 0 ? "-" : plus ? "+" : space ? " " : "";
            body = System.Numerics.BigInteger.Abs(new System.Numerics.BigInteger(n)).ToString();
            if (precision >= 0) {
                zero = false;
                if (precision == 0 && n == 0) body = "";
                body = body.PadLeft(precision, '0');
            }
            break;
        }
        case 'x': case 'X': case 'o': {
            long n = UastFormatWhole(v);
            if (bits == 0) {
                sign = n < 0 ? "-" : "";
                n = System.Math.Abs(n);
            } else if (bits < 64) {
                n &= (1L << bits) - 1;
            }
            body = conversion == 'o' ? System.Convert.ToString(n, 8) : n.ToString("x");
            if (precision >= 0) {
                zero = false;
                body = body.PadLeft(precision, '0');
            }
            if (alt && conversion == 'o' && !body.StartsWith("0")) body = "0" + body;
            if (alt && conversion != 'o' && n != 0) body = "0x" + body;
            if (conversion == 'X') body = body.ToUpperInvariant();
            break;
        }
        case 'c':
            number = false;
            body = v is string ? ((string)v).Substring(0, System.Math.Min(1, ((string)v).Length))
                               : char.ConvertFromUtf32((int)UastFormatWhole(v));
            break;
        case 's':
            number = false;
            body = UastText(v);
            if (precision >= 0 && body.Length > precision) body = body.Substring(0, precision);
            break;
        default: {
            double d = System.Convert.ToDouble(v, System.Globalization.CultureInfo.InvariantCulture);
            bool negative = d < 0 || (d == 0 && 1 / d < 0);
            sign = negative ? "-" : plus ? "+" : space ? " " : "";
            if (double.IsNaN(d) || double.IsInfinity(d)) {
                body = double.IsNaN(d) ? "nan" : "inf";
                if (double.IsNaN(d)) sign = plus ? "+" : space ? " " : "";
                zero = false;
            } else {
                double a = System.Math.Abs(d);
                int p = precision < 0 ? 6 : precision;
                char kind = char.ToLowerInvariant(conversion);
                if (kind == 'f') {
                    body = UastFormatFixed(a, p, alt);
                } else if (kind == 'e') {
                    body = UastFormatExponent(a, p, alt);
                } else {
                    int significant = p == 0 ? 1 : p;
                    int x;
                    UastFormatDigits(a, significant, out x);
                    body = significant > x && x >= -4 ? UastFormatFixed(a, significant - 1 - x, alt)
                                                      : UastFormatExponent(a, significant - 1, alt);
                    if (!alt) body = UastFormatTrimmed(body);
                }
            }
            if (unsignedZero && body.Trim('0', '.').Length == 0) sign = plus ? "+" : space ? " " : "";
            if (char.IsUpper(conversion)) body = body.ToUpperInvariant();
            break;
        }
    }
    int length = sign.Length + body.Length;
    if (width <= length) return sign + body;
    string pad = new string(' ', width - length);
    if (left) return sign + body + pad;
    if (zero && number) return sign + new string('0', width - length) + body;
    return pad + sign + body;
}

static long UastFormatWhole(object v) {
    if (v is long) return (long)v;
    if (v is string) return ((string)v).Length == 0 ? 0 : char.ConvertToUtf32((string)v, 0);
    if (v is char) return (char)v;
    return (long)System.Convert.ToDouble(v, System.Globalization.CultureInfo.InvariantCulture);
}

// a * 10^s rounded to a whole number, ties to even (a >= 0, finite).
static System.Numerics.BigInteger UastFormatScaled(double a, int s) {
    long bits = System.BitConverter.DoubleToInt64Bits(a);
    int exponent = (int)((bits >> 52) & 0x7FF);
    long mantissa = bits & 0xFFFFFFFFFFFFFL;
    if (exponent == 0) exponent = 1; else mantissa |= 1L << 52;
    exponent -= 1075;
    System.Numerics.BigInteger num = mantissa, den = 1;
    if (exponent > 0) num <<= exponent; else den <<= -exponent;
    if (s > 0) num *= System.Numerics.BigInteger.Pow(10, s); else den *= System.Numerics.BigInteger.Pow(10, -s);
    System.Numerics.BigInteger rest;
    System.Numerics.BigInteger q = System.Numerics.BigInteger.DivRem(num, den, out rest);
    int half = (rest * 2).CompareTo(den);
    if (half > 0 || (half == 0 && !q.IsEven)) q += 1;
    return q;
}

// The first `count` significant digits of a (> 0), rounded; x the exponent
// of the first.
static string UastFormatDigits(double a, int count, out int x) {
    x = 0;
    if (a == 0) return new string('0', count);
    x = (int)System.Math.Floor(System.Math.Log10(a));
    System.Numerics.BigInteger low = System.Numerics.BigInteger.Pow(10, count - 1), high = low * 10;
    for (int tries = 0; tries < 4; ++tries) {
        System.Numerics.BigInteger q = UastFormatScaled(a, count - 1 - x);
        if (q >= high) { ++x; continue; }
        if (q < low) { --x; continue; }
        return q.ToString();
    }
    return UastFormatScaled(a, count - 1 - x).ToString().Substring(0, count);
}

static string UastFormatFixed(double a, int p, bool alt) {
    string digits = UastFormatScaled(a, p).ToString().PadLeft(p + 1, '0');
    string s = p == 0 ? digits : digits.Substring(0, digits.Length - p) + "." + digits.Substring(digits.Length - p);
    return p == 0 && alt ? s + "." : s;
}

static string UastFormatExponent(double a, int p, bool alt) {
    int x;
    string digits = UastFormatDigits(a, p + 1, out x);
    string mantissa = digits.Substring(0, 1) + (p > 0 || alt ? "." : "") + digits.Substring(1);
    int e = System.Math.Abs(x);
    return mantissa + "e" + (x < 0 ? "-" : "+") + (e < 10 ? "0" : "") + e;
}

static string UastFormatTrimmed(string body) {
    int e = body.IndexOf('e');
    string mantissa = e < 0 ? body : body.Substring(0, e);
    string rest = e < 0 ? "" : body.Substring(e);
    if (mantissa.IndexOf('.') >= 0) mantissa = mantissa.TrimEnd('0').TrimEnd('.');
    return mantissa + rest;
}
)uast";

// The pieces joined with "+", each conversion a call of `function`.
std::string Joined(const FormatSpec& spec, const std::vector<std::string>& values, std::string_view function,
                   bool dollar) {
  // Adds one part for each piece, so an empty `parts` means an empty format, and the later looks
  // at pieces[0] are valid once that case has returned.
  std::vector<std::string> parts;
  std::size_t next = 0;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) {
      parts.push_back(Quoted(p.text, dollar));
      continue;
    }
    // Passes the marked text, which differs from the plain C text where a conversion carries more
    // than C can spell. The Java, Kotlin and C# helpers read those marks; snprintf would not
    // understand them.
    parts.push_back(std::string(function) + "(" + Quoted(p.spec.markedText(), dollar) + ", " + values[next++] + ")");
  }
  if (parts.empty()) return "\"\"";
  // A format that is one literal is already a string expression, so it needs neither parentheses
  // nor a join.
  if (parts.size() == 1 && spec.pieces[0].literal) return parts[0];
  std::string out = "(";
  // When the first piece is a conversion, an empty literal goes in front, so the sum starts from a
  // string: "%d%d" becomes ("" + f(...) + f(...)). The parentheses keep the sum whole inside a
  // larger expression.
  if (spec.pieces[0].literal == false) out += "\"\" + ";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i > 0 ? " + " : "") + parts[i];
  return out + ")";
}

// The format operation of a parsed format over the target texts of its
// values, each written with the target's own facility.
Result<std::string> FormatWith(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  // The choice of writer lives in the target's descriptor, so supporting a target means setting
  // its formatWriter. A known target without one gets the refusal for a missing native form, an
  // unknown target a plain error.
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor == nullptr) return Errorf("unknown target %q", g.target);
  if (descriptor->formatWriter != nullptr) return descriptor->formatWriter(g, spec, values);
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: the format operation has no form on target %s yet", g.target);
}

// The parsed format of sprintf's first argument (`literal`, a constant text
// as the target writes it) and the count check of its values.
Result<FormatSpec> FormatOf(std::string_view target, std::string_view literal, std::size_t values) {
  // The format has to be known now, because each writer translates it piece by piece; a format
  // held in a variable is refused.
  std::optional<std::string> format = Unquoted(literal);
  if (!format) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: the format of sprintf is no constant text on target %s: %s",
                  std::string(target), std::string(literal));
  }
  QM_TRY_ASSIGN(FormatSpec spec, parseCFormat(*format));
  // Too many values fail as well as too few: "%d of %d" needs exactly two. The writers rely on
  // this, since they take values by a running index without a bounds test. The message has no
  // refusal prefix, as the call itself is at fault and not the target.
  if (spec.conversions() != values) {
    return Errorf("the format %q takes %d values, %d are given", *format, static_cast<int64_t>(spec.conversions()),
                  static_cast<int64_t>(values));
  }
  return spec;
}

}  // namespace

namespace formatWriters {
// C and C++ share one writer; the flag selects std::string helpers and c_str() arguments in place
// of the text blocks of C.
Result<std::string> C(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  return CFamily(g, spec, values, false);
}
Result<std::string> Cpp(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  return CFamily(g, spec, values, true);
}
Result<std::string> Python(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  // The qualification is needed: inside this namespace the bare name would find this very function
  // and call it without end. The same holds for the R, Go, Rust and Nim wrappers.
  return qm::Python(g, spec, values);
}
// The generation is unused because R's own functions do the work and no helper has to be
// registered.
Result<std::string> R(targetGen&, const FormatSpec& spec, const std::vector<std::string>& values) {
  return qm::R(spec, values);
}
Result<std::string> Go(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  return qm::Go(g, spec, values);
}
Result<std::string> Rust(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  return qm::Rust(g, spec, values);
}
Result<std::string> Nim(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  return qm::Nim(g, spec, values);
}
Result<std::string> Java(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  // The call's text is not used, but its effect on `g` is wanted: the format helper below calls
  // UastText.text for %s and does not define it.
  QM_TRY_ASSIGN([[maybe_unused]] std::string text, nativePaste0(g, {"\"\""}));
  g.requireHelper("helper.native.format", std::string(kJavaFormat));
  return Joined(spec, values, "UastFormat.one", false);
}
Result<std::string> Kotlin(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  QM_TRY_ASSIGN([[maybe_unused]] std::string text, nativePaste0(g, {"\"\""}));
  g.requireHelper("helper.native.format", std::string(kKotlinFormat));
  // The last argument asks for escaped dollars in the literal pieces and in the conversion texts,
  // since both end up inside Kotlin string literals.
  return Joined(spec, values, "uastFormat", true);
}
Result<std::string> CSharp(targetGen& g, const FormatSpec& spec, const std::vector<std::string>& values) {
  QM_TRY_ASSIGN([[maybe_unused]] std::string text, nativePaste0(g, {"\"\""}));
  g.requireHelper("helper.native.format", std::string(kCSharpFormat));
  return Joined(spec, values, "UastFormat", false);
}
}  // namespace formatWriters

// Expects the format as the first argument and the values after it, all as target text. The result
// is an expression in the target's plain code, or an error when the format is missing, not
// constant, or does not match the values.
Result<std::string> nativeFormat(targetGen& g, const std::vector<std::string>& args) {
  if (args.empty()) return Error::New("DIRECT_NATIVE_UNAVAILABLE: sprintf without a format");
  // Rust writes a text constant as an owned String.
  std::string_view literal = args[0];
  // The test includes the closing quote, so the suffix is recognised after a string literal and
  // not after some other expression; the removal leaves that quote in place. "%d".to_string()
  // becomes "%d". The view points into args[0], which outlives it.
  if (literal.ends_with("\".to_string()")) literal.remove_suffix(std::string_view(".to_string()").size());
  const std::vector<std::string> values(args.begin() + 1, args.end());
  QM_TRY_ASSIGN(FormatSpec spec, FormatOf(g.target, literal, values.size()));
  return FormatWith(g, spec, values);
}

// A filled readWhole form is the sign that the target's runtime can format. An unknown target
// gives false and not an error, so callers can ask before they commit to the runtime form.
bool runtimeFormats(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr && !descriptor->formats.readWhole.empty();
}

Result<std::string> runtimeFormat(targetGen& g, const std::vector<std::string>& args) {
  // This test also proves that the descriptor exists, which the later lookups rely on when they
  // use it without a null test.
  if (!runtimeFormats(g.target)) return Errorf("target %s runtime has no format operation (sprintf)", g.target);
  if (args.empty()) return Error::New("sprintf without a format");
  // The format is a text constant, which rust and nim hold as a runtime
  // value.
  std::string_view literal = args[0];
  // Takes off at most one wrapper: RValue::Str("%d".to_string()) and rStr("%d") both give "%d". A
  // format without a wrapper is left as it is, and one that is still no literal afterwards is
  // refused by FormatOf.
  for (const auto& [open, close] : {std::pair<std::string_view, std::string_view>{"RValue::Str(", ".to_string())"},
                                    {"rStr(", ")"}}) {
    if (literal.starts_with(open) && literal.ends_with(close)) {
      literal = literal.substr(open.size(), literal.size() - open.size() - close.size());
      break;
    }
  }
  // The subtraction cannot wrap around, since an empty argument list has been refused above.
  QM_TRY_ASSIGN(FormatSpec spec, FormatOf(g.target, literal, args.size() - 1));
  const targets::FormatForms& forms = targets::targetDescriptor(g.target)->formats;
  std::vector<std::string> values;
  // Starts at 1 because args[0] is the format; from there each conversion takes one argument.
  std::size_t next = 1;
  for (const FormatPiece& p : spec.pieces) {
    if (p.literal) continue;
    // The arguments are runtime values, which the native writers cannot cast. The reader picked by
    // the kind of conversion turns each into a plain whole number, real or text, so the same
    // writers serve both forms.
    const std::string_view reader = p.spec.integral()   ? forms.readWhole
                                    : p.spec.floating()                             ? forms.readReal
                                                                                    : forms.readText;
    values.push_back(std::string(reader) + args[next++] + std::string(forms.readClose));
  }
  g.requireHelper("helper.runtime.format.readers", std::string(forms.readersHelper));
  // Only the values differ from the native path; the writer and its helpers are the same. The
  // plain text it yields is then wrapped again, because the surrounding runtime code expects a
  // runtime value.
  QM_TRY_ASSIGN(std::string text, FormatWith(g, spec, values));
  // The formatted text is a runtime text.
  return targets::fillForm(targets::targetDescriptor(g.target)->runtimeText, {text});
}

// Tells whether a format carries something its plain C text would lose, such as the bit width of a
// hexadecimal conversion. A text that is no literal or does not parse gives false and no error, so
// this is a question and not a check of the format.
bool markedFormat(std::string_view literal) {
  std::optional<std::string> format = Unquoted(literal);
  if (!format) return false;
  Result<FormatSpec> spec = parseCFormat(*format);
  if (!spec.ok()) return false;
  for (const FormatPiece& p : spec->pieces) {
    if (!p.literal && p.spec.markedText() != p.spec.text()) return true;
  }
  return false;
}

// Gives the arguments for an R sprintf call as a list, not as a finished expression: "%u" with x
// becomes "%d" and (trunc(x) + 0). The format must be a bare double-quoted literal, as no wrapper
// is taken off here.
Result<std::vector<std::string>> rFormatArguments(const std::vector<std::string>& args) {
  if (args.empty()) return Error::New("sprintf without a format");
  std::optional<std::string> format = Unquoted(args[0]);
  if (!format) return Errorf("the format of sprintf is no constant text: %s", args[0]);
  QM_TRY_ASSIGN(FormatSpec spec, parseCFormat(*format));
  const std::vector<std::string> values(args.begin() + 1, args.end());
  // RArguments indexes the values without a bounds test, so the count has to be checked first, as
  // FormatOf does for the other paths.
  if (spec.conversions() != values.size()) {
    return Errorf("the format %q takes %d values, %d are given", *format, static_cast<int64_t>(spec.conversions()),
                  static_cast<int64_t>(values.size()));
  }
  return RArguments(spec, values);
}

}  // namespace qm
