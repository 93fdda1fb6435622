/*
 * Translates the text-formatting notations of Python, Rust, C#, Java, Kotlin and R into C's printf
 * vocabulary, and calls that use them into sprintf calls. Format specs are read into a
 * FormatConversion, and whatever C would write differently is refused with an error. Calls are
 * rewritten in two ways that share the same readers: over source text, where everything between
 * the calls is copied unchanged, and over tokens, where new tokens take the position of old ones.
 * The token rewriters leave a call they cannot carry as it was, as does rewriteFormatC, while
 * rewritePythonPercent and rewriteStringFormat return the error. Nothing is kept between calls.
 */
#include "matrixir/format_forms.h"

#include <functional>
#include <string>
#include <vector>

#include "lang/language.h"
#include "matrixir/print_plan.h"
#include "matrixir/text.h"
#include "matrixir/token_structure.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

// A token the rewriters put in, at the place of `at`.
Lexeme MadeToken(const Lexeme& at, TokenClass cls, std::string text) {
  // Copying `at` keeps its Start and End, so later position checks still see a place in the
  // source.
  Lexeme l = at;
  l.Class = cls;
  l.Text = std::move(text);
  return l;
}

// Digits of a width or precision, bounded.
Error Digits(std::string_view spec, std::size_t& i, int& out, std::string_view what) {
  // On success `i` stands just past the digits and `out` holds the number; on an error `out` is
  // untouched. The limit is checked after each digit, which stops a long run of digits before
  // `value` can overflow.
  long value = 0;
  const std::size_t from = i;
  while (i < spec.size() && Digit(spec[i])) {
    value = value * 10 + (spec[i] - '0');
    if (value > kFormatFieldLimit) {
      return Errorf("a format %s above %d", std::string(what), static_cast<int64_t>(kFormatFieldLimit));
    }
    ++i;
  }
  // Reached for a "." with nothing numeric after it, as in ".f".
  if (i == from) return Errorf("the format spec %q has no digits for its %s", std::string(spec), std::string(what));
  out = static_cast<int>(value);
  return Error();
}

// The parts both Python's and Rust's specs share:
// [[fill]align][sign][#][0][width][.precision] and what is left.
struct BraceSpec {
  char fill = ' ';
  // 0 means that no alignment was written, which callers must tell apart from a written one: the
  // default depends on the value. `sign` uses 0 in the same way, and -1 in `width` and `precision`
  // means absent.
  char align = 0;
  char sign = 0;
  bool alt = false;
  bool zero = false;
  int width = -1;
  int precision = -1;
  // What follows the shared parts, normally the type letter; the callers judge it.
  std::string rest;
};

// Reads the parts strictly from left to right, each optional. `aligns` lists the alignment
// characters of the language. "*>08.3f" gives fill "*", align ">", zero, width 8, precision 3 and
// rest "f".
Result<BraceSpec> ReadBraceSpec(std::string_view spec, std::string_view aligns) {
  BraceSpec b;
  std::size_t i = 0;
  // The two-character form is tested first so that a fill may itself be an alignment character:
  // "=>6" is fill "=" with align ">", not align "=" followed by garbage.
  if (spec.size() >= 2 && aligns.find(spec[1]) != std::string_view::npos) {
    b.fill = spec[0];
    b.align = spec[1];
    i = 2;
  } else if (!spec.empty() && aligns.find(spec[0]) != std::string_view::npos) {
    b.align = spec[0];
    i = 1;
  }
  if (i < spec.size() && (spec[i] == '+' || spec[i] == '-' || spec[i] == ' ')) b.sign = spec[i++];
  if (i < spec.size() && spec[i] == '#') {
    b.alt = true;
    ++i;
  }
  // The first "0" is a flag and not part of the width: "08" is zero with width 8, and "0" alone is
  // zero with no width.
  if (i < spec.size() && spec[i] == '0') {
    b.zero = true;
    ++i;
  }
  if (i < spec.size() && Digit(spec[i])) QM_TRY(Digits(spec, i, b.width, "width"));
  if (i < spec.size() && (spec[i] == ',' || spec[i] == '_')) {
    return Errorf("the format spec %q groups digits, which the format operation has no form for", std::string(spec));
  }
  if (i < spec.size() && spec[i] == '.') {
    ++i;
    QM_TRY(Digits(spec, i, b.precision, "precision"));
  }
  b.rest = std::string(spec.substr(i));
  return b;
}

// The shared parts as a conversion `type` ('s' for a text) of a value
// whose default alignment is `leftByDefault`.
Result<FormatConversion> Conversion(std::string_view spec, const BraceSpec& b, char type, bool leftByDefault) {
  // Every feature of the spec must end up either in `c` or in an error; dropping one silently
  // would change the text that is printed.
  FormatConversion c;
  c.conversion = type;
  c.width = b.width;
  c.precision = b.precision;
  c.alt = b.alt;
  c.plus = b.sign == '+';
  c.space = b.sign == ' ';
  if (b.align == '^') return Errorf("the format spec %q centres its value, which has no C form", std::string(spec));
  // A zero fill after the sign ("=" with "0", or the "0" flag).
  if (b.align == '=') {
    // With "=", only a zero fill has a C form: "0=6d" sets the zero flag, "=6d" would need blanks
    // between sign and digits, and "*=6d" a fill C does not have.
    if (b.fill != '0' && b.fill != ' ') {
      return Errorf("the format spec %q fills with %q, which has no C form", std::string(spec), std::string(1, b.fill));
    }
    if (b.fill != '0') return Errorf("the format spec %q pads after the sign with blanks", std::string(spec));
    c.zero = true;
  } else if (b.fill != ' ') {
    return Errorf("the format spec %q fills with %q, which has no C form", std::string(spec), std::string(1, b.fill));
  }
  // The "0" flag counts only when no alignment was written; together with "<" or ">" the next
  // check refuses it, as in ">06d".
  if (b.zero && b.align == 0) c.zero = true;
  if (b.zero && b.align != 0 && b.align != '=') {
    return Errorf("the format spec %q both aligns and pads with zeros", std::string(spec));
  }
  // A written alignment wins over the default of the value's kind. Right alignment needs no flag,
  // since C pads on the left by default.
  c.left = b.align == '<' || (b.align == 0 && leftByDefault);
  if (type == 's' && (c.zero || c.plus || c.space || c.alt)) {
    return Errorf("the format spec %q has a sign, \"#\" or \"0\" for a text", std::string(spec));
  }
  if (c.left) c.zero = false;
  return c;
}

}  // namespace

// Reads a spec such as "8.2f" in three steps: the shared parts, then checks of what the type
// letter allows, then the translation by Conversion. `value` matters only when there is no type,
// because Python then pads by the kind of the value.
Result<FormatConversion> pythonFormatSpec(std::string_view spec, FormatValue value) {
  QM_TRY_ASSIGN(BraceSpec b, ReadBraceSpec(spec, "<>=^"));
  // At most one character, the type, may remain after the shared parts.
  if (b.rest.size() > 1) return Errorf("the format spec %q cannot be read", std::string(spec));
  char type = b.rest.empty() ? 0 : b.rest[0];
  if (type == 0) {
    // No type: the value's own text, padded; where it pads by the value's
    // kind, the kind must be known.
    if (b.precision >= 0) {
      return Errorf("the format spec %q has a precision without a type", std::string(spec));
    }
    if (b.zero || b.sign != 0 || b.alt || b.align == '=') {
      return Errorf("the format spec %q has a sign, \"#\" or \"0\" without a type", std::string(spec));
    }
    if (b.width >= 0 && b.align == 0 && value == FormatValue::Unknown) {
      return Errorf("the format spec %q pads a value of unknown kind (a text is padded on the right, a number on the "
                    "left)",
                    std::string(spec));
    }
    // A value without a type is written as its own text, so the conversion is "s" even for a
    // number; only the side differs. "6" pads a text on the right and a number on the left.
    return Conversion(spec, b, 's', value == FormatValue::Text);
  }
  // Python's other types, such as "b", "n" and "%", end here.
  if (std::string_view("dcxXoeEfFgGs").find(type) == std::string_view::npos) {
    return Errorf("the format type %q of %q has no C form", std::string(1, type), std::string(spec));
  }
  // C's "#" writes a bare leading 0 for octal, so the two outputs would differ.
  if (type == 'o' && b.alt) return Errorf("the format spec %q writes Python's 0o prefix", std::string(spec));
  if (type == 'c' && b.precision >= 0) return Errorf("the format spec %q has a precision for a character", std::string(spec));
  // Python rejects such a spec, whereas C would take the precision as a minimum number of digits.
  if (std::string_view("dxXo").find(type) != std::string_view::npos && b.precision >= 0) {
    return Errorf("the format spec %q has a precision for a whole number", std::string(spec));
  }
  QM_TRY_ASSIGN(FormatConversion c, Conversion(spec, b, type, type == 's'));
  // Python writes a negative number in base 16 or 8 with its sign (-ff).
  if (c.based()) c.bits = 0;
  return c;
}

// Reads the part of a Rust placeholder after its colon. "=" is not passed as an alignment, so a
// spec containing it falls through to the rest and is refused there.
Result<FormatConversion> rustFormatSpec(std::string_view spec, FormatValue value) {
  QM_TRY_ASSIGN(BraceSpec b, ReadBraceSpec(spec, "<>^"));
  // The shared reader accepts a blank as a sign, which Rust's grammar does not have.
  if (b.sign == ' ') return Errorf("the format spec %q cannot be read", std::string(spec));
  if (b.rest == "?") return Errorf("the debug format %q has no exact counterpart", "{:" + std::string(spec) + "}");
  if (b.rest.size() > 1) return Errorf("the format spec %q cannot be read", std::string(spec));
  const char type = b.rest.empty() ? 0 : b.rest[0];
  // Rust has no letter for plain display, so the kind of the value decides: a text becomes "s"
  // aligned left, ".2" on a number becomes "f" with precision 2, and ">8" on a number becomes "s"
  // with width 8 aligned right.
  if (type == 0) {
    if (value == FormatValue::Text) {
      if (b.zero || b.sign != 0 || b.alt) {
        return Errorf("the format spec %q has a sign, \"#\" or \"0\" for a text", std::string(spec));
      }
      return Conversion(spec, b, 's', true);
    }
    // A value of unknown kind with a precision is taken for a number (a
    // text's precision cuts it, rarely written in a report).
    if (value == FormatValue::Unknown && b.width >= 0 && b.align == 0 && b.precision < 0) {
      return Errorf("the format spec %q formats a value of unknown kind (a text and a number differ)",
                    std::string(spec));
    }
    if (b.alt) return Errorf("the format spec %q has \"#\" without a type", std::string(spec));
    // A number with a precision has that many decimals; without one it is
    // written as Display writes it.
    if (b.precision >= 0) return Conversion(spec, b, 'f', false);
    // Without a precision the number is passed on as text, and a text conversion can carry neither
    // a sign nor zero padding.
    if (b.zero || b.sign != 0) {
      return Errorf("the format spec %q pads or signs a number of unknown kind", std::string(spec));
    }
    // Texts have returned above, so the default here is right alignment. A value of unknown kind
    // that has a width also has a written alignment by now, so the default does not decide its
    // side.
    return Conversion(spec, b, 's', value == FormatValue::Text);
  }
  // Rust's "e" is refused along with "b": it writes its exponent without the sign and the two
  // digits C puts there.
  if (std::string_view("xXo").find(type) == std::string_view::npos) {
    return Errorf("the format type %q of %q has no C form", std::string(1, type), std::string(spec));
  }
  if (b.precision >= 0) return Errorf("the format spec %q has a precision for a whole number", std::string(spec));
  if (b.alt && type == 'o') return Errorf("the format spec %q writes Rust's 0o prefix", std::string(spec));
  // `bits` is left alone here, in contrast to pythonFormatSpec, because Rust writes a negative
  // number in base 16 or 8 as its two's complement.
  return Conversion(spec, b, type, false);
}

namespace {

// Code-point positions of `text` as byte offsets.
std::vector<std::size_t> ByteOffsets(std::string_view text) {
  // Token positions count code points while string_view counts bytes, so the text rewriters
  // translate through this table. Bytes of the form 10xxxxxx continue a character and get no
  // entry: for "é%" the table is 0, 2, 3.
  std::vector<std::size_t> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) out.push_back(i);
  }
  // The extra last entry lets the End of a token that closes the text be looked up like the
  // others.
  out.push_back(text.size());
  return out;
}

// The class is checked as well as the text, so a bracket inside a string literal does not count as
// one.
bool Opening(const Lexeme& t) { return t.Class == TokenDelimiter && (t.Text == "(" || t.Text == "[" || t.Text == "{"); }
bool Closing(const Lexeme& t) { return t.Class == TokenDelimiter && (t.Text == ")" || t.Text == "]" || t.Text == "}"); }

// The index just past the bracket group opening at t[at] (t.size() when
// it does not close).
std::size_t PastGroup(const std::vector<Lexeme>& t, std::size_t at) {
  // t[at] must be an opening bracket. Only the depth is counted, not which kind of bracket closes
  // which. For the tokens f ( a ) and at = 1 the result is 4.
  int depth = 0;
  for (std::size_t i = at; i < t.size(); ++i) {
    if (Opening(t[i])) ++depth;
    if (Closing(t[i]) && --depth == 0) return i + 1;
  }
  return t.size();
}

// Just past the operand of "%" starting at t[at]: a sign, then a name, a
// literal or a bracket group followed by its attributes, calls and
// subscripts, then a power.
std::size_t PastOperand(const std::vector<Lexeme>& t, std::size_t at) {
  // Returns `at` itself when no operand starts there, which callers use as the sign of a missing
  // value. In f(x)[0] * 2 it stops at the "*" with 7, because "%" binds no looser than "*" and its
  // right operand ends there.
  std::size_t i = at;
  while (i < t.size() && t[i].Class == TokenOperator && (t[i].Text == "-" || t[i].Text == "+")) ++i;
  // Signs with nothing after them are no operand, hence `at` and not `i`.
  if (i >= t.size()) return at;
  if (Opening(t[i])) {
    i = PastGroup(t, i);
  } else if (t[i].Class == TokenIdentifier || t[i].Class == TokenNumber || t[i].Class == TokenString) {
    ++i;
  } else {
    return at;
  }
  for (;;) {
    if (i < t.size() && t[i].Class == TokenDelimiter && (t[i].Text == "(" || t[i].Text == "[")) {
      i = PastGroup(t, i);
    } else if (i + 1 < t.size() && t[i].Text == "." && t[i + 1].Class == TokenIdentifier) {
      i += 2;
    } else if (i + 1 < t.size() && t[i].Class == TokenOperator && t[i].Text == "**") {
      // "**" binds tighter than "%" and takes a signed operand on its right, so the exponent is
      // read by the same rules.
      i = PastOperand(t, i + 1);
    } else {
      return i;
    }
  }
}

}  // namespace

namespace {

// A brace format's inside (Python's str.format, C#'s composite format) as
// a C format: a doubled brace is one brace, % becomes %%, a lone "}" is an
// error; with `escapes` a backslash and the character after it stay as
// written. Each item, from its "{" at `open` to its "}" at `close`, is
// written by `item` with the number of the value it takes; every one of
// the `count` values must be taken.
Result<std::string> BraceFormatAsC(
    const std::string& inside, std::size_t count, bool escapes,
    const std::function<Result<std::string>(std::size_t open, std::size_t close, std::size_t next)>& item) {
  // Walks the format once, copying plain characters and handing each item to the callback.
  // "{{{}}}" over one value gives "{%s}": the first pair is a brace, the item becomes %s, the last
  // pair is a brace again.
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    // Doubled braces must be tested before anything else, or "{{" would be taken for the start of
    // an item.
    if ((c == '{' || c == '}') && i + 1 < inside.size() && inside[i + 1] == c) {
      out.push_back(c);
      ++i;
      continue;
    }
    if (c == '}') return Errorf("the format %q has an unmatched \"}\"", inside);
    if (c == '%') {
      out += "%%";
      continue;
    }
    // Taking the pair together keeps the character after the backslash from being read as a brace
    // or a percent sign.
    if (escapes && c == '\\' && i + 1 < inside.size()) {
      out.push_back(c);
      out.push_back(inside[++i]);
      continue;
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    // An item ends at the first "}", so items do not nest. Python's "{:>{}}" is cut to the spec
    // ">{", whose type "{" pythonFormatSpec refuses.
    const std::size_t close = inside.find('}', i);
    if (close == std::string::npos) return Errorf("the format %q has an unmatched \"{\"", inside);
    auto conversion = item(i, close, next);
    if (!conversion.ok()) return conversion.error();
    out += *conversion;
    ++next;
    i = close;
  }
  // Too many values is an error too, even though Python's format ignores the surplus. Too few is
  // caught by the callbacks before they use the value.
  if (next != count) {
    return Errorf("the format %q takes %d values, %d are given", inside, static_cast<int64_t>(next),
                  static_cast<int64_t>(count));
  }
  return out;
}

Error MoreValuesThanGiven(const std::string& inside, std::size_t count) {
  return Errorf("the format %q needs more values than the %d given", inside, static_cast<int64_t>(count));
}

// Python's str.format literal (its inside) as a C format over values of
// `kinds`, placeholders taken in order ("{}" or "{0}", "{1}", ...).
Result<std::string> BracesAsC(const std::string& inside, const std::vector<FormatValue>& kinds) {
  // Escapes are off, so a backslash is copied like an ordinary character and the next one is
  // examined by itself.
  return BraceFormatAsC(inside, kinds.size(), false,
                        [&](std::size_t open, std::size_t close, std::size_t next) -> Result<std::string> {
    const std::string written = inside.substr(open, close + 1 - open);
    std::string field = inside.substr(open + 1, close - open - 1);
    std::string spec;
    const std::size_t colon = field.find(':');
    if (colon != std::string::npos) {
      spec = field.substr(colon + 1);
      field.resize(colon);
    }
    // C takes its values in order, so an explicit number must equal the running count. "{0} {1}"
    // passes; "{1} {0}", a repeated "{0}", names, attributes and "!r" are refused.
    if (!field.empty() && field != std::to_string(next)) {
      return Errorf("the placeholder %q takes no value in order", written);
    }
    // Must come before kinds[next] is read below.
    if (next >= kinds.size()) return MoreValuesThanGiven(inside, kinds.size());
    // Covers both "{}" and "{:}".
    if (spec.empty()) return std::string("%s");
    auto conversion = pythonFormatSpec(spec, kinds[next]);
    if (!conversion.ok()) return Errorf("the placeholder %q cannot be formatted: %w", written, conversion.error());
    return conversion->markedText();
  });
}

// Judges by a single literal token; a name, a call or a sum such as a + 1 is Unknown, and specs
// that depend on the kind are then refused.
FormatValue KindOf(const std::vector<Lexeme>& value) {
  if (value.size() == 1 && value[0].Class == TokenString) return FormatValue::Text;
  if (value.size() == 1 && value[0].Class == TokenNumber) return FormatValue::Number;
  return FormatValue::Unknown;
}

// The top-level pieces of t[from, to) between commas.
std::vector<std::vector<Lexeme>> Pieces(const std::vector<Lexeme>& t, std::size_t from, std::size_t to) {
  // Commas inside brackets do not split: a, f(b, c) gives two pieces. An empty range gives none,
  // and the empty piece after a trailing comma is dropped at the end.
  std::vector<std::vector<Lexeme>> out;
  if (from >= to) return out;
  out.emplace_back();
  int depth = 0;
  for (std::size_t k = from; k < to; ++k) {
    if (Opening(t[k])) ++depth;
    if (Closing(t[k])) --depth;
    if (depth == 0 && t[k].Class == TokenDelimiter && t[k].Text == ",") {
      out.emplace_back();
      continue;
    }
    out.back().push_back(t[k]);
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

}  // namespace

Result<std::string> rewritePythonPercent(std::string_view expression) {
  // Text without either form is returned before any lexing is done.
  if (expression.find('%') == std::string_view::npos && expression.find(".format") == std::string_view::npos) {
    return std::string(expression);
  }
  const std::vector<Lexeme> t = significant(Tokenize("python", expression));
  const std::vector<std::size_t> at = ByteOffsets(expression);
  // Converts a token position into a byte offset; positions beyond the table map to the end of the
  // expression.
  auto byte = [&](int position) {
    const std::size_t p = static_cast<std::size_t>(position);
    return p < at.size() ? at[p] : expression.size();
  };
  std::string out;
  // The byte up to which the source has already been written or replaced. Each rewrite first
  // copies from here to the start of its literal, then moves it past the call.
  std::size_t copied = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    // "...".format(values): the placeholders filled.
    if (t[i].Class == TokenString && i + 3 < t.size() && t[i + 1].Text == "." && t[i + 2].Text == "format" &&
        t[i + 3].Class == TokenDelimiter && t[i + 3].Text == "(" &&
        !(i > 0 && t[i - 1].Class == TokenIdentifier && t[i - 1].End == t[i].Start)) {
      // t[i + 3] is the "(", so the values lie in t[i + 4, end - 1) and t[end - 1] is the closing
      // parenthesis.
      const std::size_t end = PastGroup(t, i + 3);
      if (end > t.size() || end < i + 5) return Errorf("the call %s.format is not closed", Sprintf("%q", t[i].Text));
      QM_TRY_ASSIGN(std::string inside, literalInside("python", t[i]));
      std::vector<std::string> values;
      std::vector<FormatValue> kinds;
      for (const std::vector<Lexeme>& v : Pieces(t, i + 4, end - 1)) {
        // The value is cut from the source and not joined from tokens, which keeps its inner
        // spacing.
        const std::string value(Trim(expression.substr(byte(v.front().Start), byte(v.back().End) - byte(v.front().Start))));
        // sprintf takes its values by place only.
        if (v.size() >= 2 && v[0].Class == TokenIdentifier && v[1].Text == "=") {
          return Errorf("the keyword argument %q of format has no exact counterpart", value);
        }
        values.push_back(value);
        kinds.push_back(KindOf(v));
      }
      QM_TRY_ASSIGN(std::string format, BracesAsC(inside, kinds));
      // "{} of {}".format(a, b) becomes sprintf("%s of %s", a, b).
      std::string filled = "sprintf(\"" + format + "\"";
      for (const std::string& v : values) filled += ", " + v;
      filled += ")";
      out += expression.substr(copied, byte(t[i].Start) - copied);
      out += filled;
      copied = byte(t[end - 1].End);
      // The loop goes on after the closing parenthesis, so a format used inside one of the values
      // is carried over as written.
      i = end - 1;
      continue;
    }
    if (t[i].Class != TokenString || t[i + 1].Class != TokenOperator || t[i + 1].Text != "%") continue;
    // A prefixed literal (f"...", b"...") is glued to its prefix.
    if (i > 0 && t[i - 1].Class == TokenIdentifier && t[i - 1].End == t[i].Start) {
      return Errorf("the prefixed text %s on the left of %% cannot be formatted", Sprintf("%q", t[i - 1].Text + t[i].Text));
    }
    const std::size_t end = PastOperand(t, i + 2);
    // PastOperand returned its own start, so nothing usable follows the "%"; this also covers a
    // "%" that ends the expression.
    if (end == i + 2) return Errorf("the format %s has no values after %%", Sprintf("%q", t[i].Text));
    QM_TRY_ASSIGN(std::string inside, literalInside("python", t[i]));
    auto spec = parseCFormat(inside);
    if (!spec.ok()) return Errorf("the format %q cannot be read: %w", inside, spec.error());
    // Python writes a negative number in base 16 or 8 with its sign (-ff).
    for (FormatPiece& p : spec->pieces) {
      if (!p.literal && p.spec.based()) p.spec.bits = 0;
    }
    // The values: a tuple's elements, or one value.
    std::vector<std::string> values;
    const std::size_t from = i + 2;
    bool tuple = false;
    // The parentheses are a tuple only when they make up the whole operand. In "%d" % (a, b)[0]
    // the operand goes on after the group, so it is one value.
    if (Opening(t[from]) && t[from].Text == "(" && PastGroup(t, from) == end) {
      int depth = 0;
      std::size_t start = from + 1;
      for (std::size_t k = from + 1; k + 1 < end; ++k) {
        if (Opening(t[k])) ++depth;
        if (Closing(t[k])) --depth;
        // It is the comma that makes a tuple: (x) is one value and (x,) a tuple of one.
        if (depth == 0 && t[k].Class == TokenDelimiter && t[k].Text == ",") {
          tuple = true;
          values.push_back(std::string(expression.substr(byte(t[start].Start), byte(t[k].Start) - byte(t[start].Start))));
          start = k + 1;
        }
      }
      // Adds the element after the last comma. For (x,) `start` already stands on the closing
      // parenthesis, so nothing is added.
      if (tuple && start + 1 < end) {
        values.push_back(
            std::string(expression.substr(byte(t[start].Start), byte(t[end - 1].Start) - byte(t[start].Start))));
      }
    }
    if (!tuple) {
      // A single value keeps its own parentheses.
      values.push_back(std::string(expression.substr(byte(t[from].Start), byte(t[end - 1].End) - byte(t[from].Start))));
    }
    // Checked here because C, given too few values, would read arguments that do not exist.
    if (spec->conversions() != values.size()) {
      return Errorf("the format %q takes %d values, %d are given", inside, static_cast<int64_t>(spec->conversions()),
                    static_cast<int64_t>(values.size()));
    }
    out += expression.substr(copied, byte(t[i].Start) - copied);
    out += "sprintf(\"" + formatText(*spec) + "\"";
    for (const std::string& v : values) out += ", " + std::string(Trim(v));
    out += ")";
    copied = byte(t[end - 1].End);
    i = end - 1;
  }
  // Everything after the last rewritten call; the whole expression when there was none.
  out += expression.substr(copied);
  return out;
}

std::vector<Lexeme> pythonFormatTokens(std::vector<Lexeme> t) {
  // The token counterpart of rewritePythonPercent. It has no way to report an error, so a literal
  // whose format cannot be carried over is passed through and its operator or method call follows
  // as ordinary tokens.
  std::vector<Lexeme> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    // Only Class and End of the previous token are read, since its text may already have been
    // moved into `out`.
    const bool prefixed = i > 0 && t[i - 1].Class == TokenIdentifier && t[i - 1].End == t[i].Start;
    if (t[i].Class != TokenString || prefixed) {
      out.push_back(std::move(t[i]));
      continue;
    }
    auto inside = literalInside("python", t[i]);
    const bool method = i + 3 < t.size() && t[i + 1].Text == "." && t[i + 2].Text == "format" &&
                        t[i + 3].Class == TokenDelimiter && t[i + 3].Text == "(";
    const bool percent = i + 2 < t.size() && t[i + 1].Class == TokenOperator && t[i + 1].Text == "%";
    if (!inside.ok() || (!method && !percent)) {
      out.push_back(std::move(t[i]));
      continue;
    }
    std::vector<std::vector<Lexeme>> values;
    std::string format = *inside;
    // Set by both branches to the index just past the last token of the form.
    std::size_t end = 0;
    if (method) {
      end = PastGroup(t, i + 3);
      if (end > t.size() || end < i + 5) {
        out.push_back(std::move(t[i]));
        continue;
      }
      values = Pieces(t, i + 4, end - 1);
      std::vector<FormatValue> kinds;
      for (const std::vector<Lexeme>& v : values) kinds.push_back(KindOf(v));
      auto c = BracesAsC(*inside, kinds);
      if (!c.ok()) {
        out.push_back(std::move(t[i]));
        continue;
      }
      // The placeholders are already checked against the number of values by BracesAsC.
      format = *c;
    } else {
      end = PastOperand(t, i + 2);
      if (end == i + 2) {
        out.push_back(std::move(t[i]));
        continue;
      }
      // Python writes a negative number in base 16 or 8 with its sign (-ff).
      if (auto spec = parseCFormat(format); spec.ok()) {
        bool based = false;
        for (FormatPiece& p : spec->pieces) {
          if (!p.literal && p.spec.based()) {
            p.spec.bits = 0;
            based = true;
          }
        }
        // The format is written anew only when a base 16 or 8 conversion was changed; otherwise it
        // stays character for character as in the source.
        if (based) format = formatText(*spec);
      }
      if (Opening(t[i + 2]) && t[i + 2].Text == "(" && PastGroup(t, i + 2) == end) {
        values = Pieces(t, i + 3, end - 1);
        // Pieces drops the empty piece of (x,), so the comma before the closing parenthesis is
        // what tells that tuple from (x).
        if (values.size() == 1 && !(end >= 2 && t[end - 2].Text == ",")) {
          // One parenthesised value, not a tuple.
          values = {std::vector<Lexeme>(t.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                        t.begin() + static_cast<std::ptrdiff_t>(end))};
        }
      } else {
        values = {std::vector<Lexeme>(t.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                      t.begin() + static_cast<std::ptrdiff_t>(end))};
      }
    }
    const Lexeme at = t[i];
    // The head of the call takes the position of the literal, and the closing parenthesis that of
    // the last token consumed, so the call still spans the source it replaces.
    out.push_back(MadeToken(at, TokenIdentifier, "sprintf"));
    out.push_back(MadeToken(at, TokenDelimiter, "("));
    out.push_back(MadeToken(at, TokenString, "\"" + format + "\""));
    for (std::vector<Lexeme>& v : values) {
      out.push_back(MadeToken(at, TokenDelimiter, ","));
      // The values are copies of the tokens in `t`, so moving them leaves t[end - 1] intact for
      // the line after the loop.
      for (Lexeme& x : v) out.push_back(std::move(x));
    }
    out.push_back(MadeToken(t[end - 1], TokenDelimiter, ")"));
    i = end - 1;
  }
  return out;
}

}  // namespace qm::matrixir

namespace qm::matrixir {
namespace {

// A Java format read into C's vocabulary (see javaFormatAsC).
Result<FormatSpec> JavaSpec(std::string_view inside) {
  // Java's own notations are replaced first, then the result is read as a C format, and
  // conversions that C knows but Java does not, or writes differently, are refused.
  std::string read;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    // The pair is consumed together so its second "%" cannot start a conversion: "%%n" stays a
    // percent sign and the letter n, not a line break.
    if (inside[i] == '%' && i + 1 < inside.size() && inside[i + 1] == '%') {
      read += "%%";
      ++i;
    } else if (inside[i] == '%' && i + 1 < inside.size() && inside[i + 1] == 'n') {
      // Two characters, a backslash and an n, because the format is kept as it stands between the
      // quotes of a literal.
      read += "\\n";
      ++i;
    } else {
      read.push_back(inside[i]);
    }
  }
  auto spec = parseCFormat(read);
  if (!spec.ok()) return Errorf("the format %q cannot be read: %w", read, spec.error());
  for (const FormatPiece& p : spec->pieces) {
    if (p.literal) continue;
    const char c = p.spec.conversion;
    if (c == 'g' || c == 'G') {
      return Errorf("the conversion %q keeps its trailing zeros in Java, and C's drops them", p.spec.text());
    }
    if (c == 'i' || c == 'u' || c == 'F') return Errorf("the conversion %q is no conversion of Java's", p.spec.text());
  }
  return spec;
}

// A call of String.format or of a text's format method starting at t[i]:
// the end of the tokens its head takes (through the format literal of
// String.format, through the "(" of a text's method), the format in C's
// vocabulary and whether values follow.
struct FormatCall {
  // One past the last token of the head, as an index into the statement's tokens.
  std::size_t headEnd = 0;  // 0: no such call
  std::string format;
  bool values = false;
};

// A C# composite format (its inside) as a C format over `count` values,
// the items taking the values in order ("{0}", "{1,5:F2}", ...).
Result<std::string> CompositeAsC(const std::string& inside, std::size_t count) {
  // Escapes are on here, so a backslash pair passes through unexamined.
  return BraceFormatAsC(inside, count, true,
                        [&](std::size_t open, std::size_t close, std::size_t next) -> Result<std::string> {
    const std::string written = inside.substr(open, close + 1 - open);
    const CSharpFormatItem item = splitCSharpItem(inside.substr(open + 1, close - open - 1));
    // In "{0:F2}}}" it is unclear from the item alone where the format ends, so the form is
    // refused. An item without a format is not affected by a brace after it.
    if (item.formatted && close + 1 < inside.size() && inside[close + 1] == '}') {
      return Errorf("the item %q is followed by a brace C# reads into its format", written);
    }
    // The same rule as for Python: the number must match the running count, so "{1} {0}" and names
    // are refused.
    if (item.value != std::to_string(next)) return Errorf("the item %q takes no value in order", written);
    if (next >= count) return MoreValuesThanGiven(inside, count);
    if (!item.aligned && !item.formatted) return std::string("%s");
    auto conversion = csharpFormatSpec(item);
    if (!conversion.ok()) return Errorf("the item %q cannot be formatted: %w", written, conversion.error());
    return conversion->markedText();
  });
}

// The format call starting at t[i]: headEnd 0 when t[i] starts none, an
// error naming the call when it starts one the format operation cannot
// carry.
Result<FormatCall> FormatCallAt(std::string_view language, const std::vector<Lexeme>& t, std::size_t i) {
  FormatCall call;
  const bool kotlin = IsLanguage(language, LanguageId::Kotlin);
  const bool csharp = IsLanguage(language, LanguageId::CSharp);
  // Only Java, Kotlin and C# have a form that is read here; for other languages the empty call
  // says that none was found.
  if (!kotlin && !csharp && !IsLanguage(language, LanguageId::Java)) return call;
  const std::string method = csharp ? "Format" : "format";
  auto formatAfter = [&](std::size_t k) {
    return k + 2 < t.size() && t[k].Text == "." && t[k + 1].Class == TokenIdentifier && t[k + 1].Text == method &&
           t[k + 2].Class == TokenDelimiter && t[k + 2].Text == "(";
  };
  auto owner = [&](const std::string& text) { return text == "String" || (csharp && text == "string"); };
  // The lexer reads a dotted name as one identifier.
  const std::string& head = t[i].Text;
  const bool dotted =
      t[i].Class == TokenIdentifier &&
      (csharp ? head == "string.Format" || head == "String.Format" || head == "System.String.Format"
              : head == "String.format" || head == "java.lang.String.format") &&
      i + 1 < t.size() && t[i + 1].Class == TokenDelimiter && t[i + 1].Text == "(";
  // Two token shapes are accepted for the same call: one dotted identifier followed by "(", or the
  // owner, ".", the method and "(" as four tokens.
  const bool named = dotted || (t[i].Class == TokenIdentifier && owner(head) && formatAfter(i + 1));
  const bool literalMethod = kotlin && t[i].Class == TokenString && formatAfter(i + 1);
  // After a "." the name belongs to a longer expression and is not the class itself.
  if ((!named && !literalMethod) || (i > 0 && t[i - 1].Text == ".")) return call;
  const std::string name = named ? (csharp ? "string.Format" : "String.format") : t[i].Text + ".format";
  // The index of the "(": right after a dotted name, otherwise three further on, past the owner or
  // literal, the dot and the method name.
  const std::size_t open = dotted ? i + 1 : i + 3;
  const std::size_t end = PastGroup(t, open);
  if (end > t.size() || end < open + 1 || !Closing(t[end - 1])) return Errorf("the call %s is not closed", name);
  std::vector<std::vector<Lexeme>> values = Pieces(t, open + 1, end - 1);
  std::size_t literal = i;
  // For a text's own method the head ends with the "(", and all the arguments are values.
  call.headEnd = open + 1;
  if (named) {
    if (values.empty()) return Errorf("%s without a format", name);
    // A first argument that is not a lone literal, such as a locale or a concatenation, is
    // refused, because the format has to be known here.
    if (values[0].size() != 1 || values[0][0].Class != TokenString) {
      return Errorf("%s with a format that is not a constant text", name);
    }
    literal = open + 1;
    // The head now runs through the literal, and the comma after it stays in the source to serve
    // as the separator in the sprintf call.
    call.headEnd = open + 2;
    // The format itself must not be counted as one of the values.
    values.erase(values.begin());
  }
  if (kotlin && interpolates(language, t, literal)) return Errorf("%s of a text that interpolates values", name);
  auto inside = literalInside(language, t[literal]);
  if (!inside.ok()) return Errorf("%s with a format that is no plain string literal", name);
  if (csharp) {
    // CompositeAsC compares the number of items with the number of values itself; the Java and
    // Kotlin path below has to do it separately.
    auto format = CompositeAsC(*inside, values.size());
    if (!format.ok()) return Errorf("%s: %w", name, format.error());
    call.format = std::move(format.value());
    call.values = !values.empty();
    return call;
  }
  auto spec = JavaSpec(*inside);
  if (!spec.ok()) return Errorf("%s: %w", name, spec.error());
  if (spec->conversions() != values.size()) {
    return Errorf("%s: the format %q takes %d values, %d are given", name, *inside,
                  static_cast<int64_t>(spec->conversions()), static_cast<int64_t>(values.size()));
  }
  call.format = formatText(*spec);
  call.values = !values.empty();
  return call;
}

}  // namespace

// Splits the inside of an item into value, alignment and format: "0,5:F2" gives "0", "5" and "F2".
// The value may be an expression, so commas and colons within brackets or quotes do not split it.
CSharpFormatItem splitCSharpItem(std::string_view item) {
  CSharpFormatItem out;
  int depth = 0;
  char quote = 0;
  std::string* into = &out.value;
  for (std::size_t k = 0; k < item.size(); ++k) {
    const char c = item[k];
    // Once the format has begun, all that follows belongs to it, further commas and colons
    // included.
    if (into == &out.format) {
      out.format.push_back(c);
      continue;
    }
    if (quote != 0) {
      // An escaped quote must not end the quoted text.
      if (c == '\\' && k + 1 < item.size()) {
        into->push_back(c);
        into->push_back(item[++k]);
        continue;
      }
      if (c == quote) quote = 0;
      into->push_back(c);
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    if (c == '(' || c == '[' || c == '{') ++depth;
    if (c == ')' || c == ']' || c == '}') --depth;
    // Only the first comma splits; a later one stays in the alignment, where csharpFormatSpec
    // refuses it as no whole number.
    if (depth == 0 && c == ',' && into == &out.value) {
      out.aligned = true;
      into = &out.alignment;
      continue;
    }
    // A conditional expression keeps its colon only inside parentheses, where the depth is above
    // 0.
    if (depth == 0 && c == ':') {
      out.formatted = true;
      into = &out.format;
      continue;
    }
    into->push_back(c);
  }
  // The format is not trimmed, since blanks in it are part of what was written.
  out.value = std::string(Trim(out.value));
  out.alignment = std::string(Trim(out.alignment));
  return out;
}

// Builds the conversion from the alignment, which gives width and side, and the format, one letter
// with optional digits. "-8" with "F1" gives left alignment, width 8 and one decimal.
Result<FormatConversion> csharpFormatSpec(const CSharpFormatItem& item) {
  FormatConversion c;
  if (item.aligned) {
    std::string_view a = item.alignment;
    if (!a.empty() && a[0] == '-') {
      c.left = true;
      a.remove_prefix(1);
    }
    std::size_t i = 0;
    // An empty alignment, or a lone "-", fails here for lack of digits.
    QM_TRY(Digits(a, i, c.width, "width"));
    if (i != a.size()) return Errorf("the alignment %q is no whole number", item.alignment);
  }
  // Without a format the value is written as a plain item writes it.
  if (!item.formatted || item.format.empty()) return c;
  const std::string& f = item.format;
  int digits = -1;
  if (f.size() > 1) {
    std::size_t i = 1;
    auto read = Digits(f, i, digits, "precision");
    // `read` is true when Digits failed. Custom patterns such as "0.00" stop here, because no
    // digit follows their first character.
    if (read || i != f.size()) return Errorf("the format %q has no exact counterpart", f);
  }
  switch (f[0]) {
    case 'F':
    case 'f':
      c.conversion = 'f';
      // "F" without digits means two decimals, where C would default to six.
      c.precision = digits < 0 ? 2 : digits;
      // Mono writes a value that rounds to zero without its sign.
      c.unsignedZero = true;
      break;
    case 'D':
    case 'd':
    case 'X':
    case 'x':
      // "D" and "d" mean the same, but the case of "X" sets the case of the hexadecimal digits and
      // is kept.
      c.conversion = f[0] == 'D' || f[0] == 'd' ? 'd' : f[0];
      // As a precision the digits are a minimum count: "D5" writes 42 as 00042. "D0" leaves the
      // precision unset, because C prints nothing for a zero with precision 0.
      if (digits > 0) c.precision = digits;
      break;
    default:
      return Errorf("the format %q has no exact counterpart", f);
  }
  return c;
}

Result<std::string> javaFormatAsC(std::string_view inside) {
  QM_TRY_ASSIGN(FormatSpec spec, JavaSpec(inside));
  return formatText(spec);
}

// The head of each call is rewritten in place (String.format("...", as
// sprintf("...", and "...".format( as sprintf("...", ); its values stay
// where they are, and a format call among them is read in turn.
std::vector<Lexeme> stringFormatTokens(std::string_view language, std::vector<Lexeme> t) {
  std::vector<Lexeme> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto call = FormatCallAt(language, t, i);
    if (!call.ok() || call->headEnd == 0) {
      // A refused call is passed on token by token, so a format call among its arguments is still
      // found.
      out.push_back(t[i]);
      continue;
    }
    const Lexeme at = t[i];
    out.push_back(MadeToken(at, TokenIdentifier, "sprintf"));
    out.push_back(MadeToken(at, TokenDelimiter, "("));
    out.push_back(MadeToken(at, TokenString, "\"" + call->format + "\""));
    // Kotlin's "%d".format(n) has no comma in the source, so one is added when values follow.
    // String.format brings its own comma along after the literal.
    if (t[i].Class == TokenString && call->values) {
      out.push_back(MadeToken(at, TokenDelimiter, ","));
    }
    // Only the head is skipped; the values and the closing parenthesis are copied by later rounds
    // of the loop.
    i = call->headEnd - 1;
  }
  return out;
}

Result<std::string> rewriteStringFormat(std::string_view language, std::string_view expression) {
  // Both spellings are looked for, since C# writes the method with a capital.
  if (expression.find("format") == std::string_view::npos && expression.find("Format") == std::string_view::npos) {
    return std::string(expression);
  }
  const std::vector<Lexeme> t = significant(Tokenize(language, expression));
  const std::vector<std::size_t> at = ByteOffsets(expression);
  auto byte = [&](int position) {
    const std::size_t p = static_cast<std::size_t>(position);
    return p < at.size() ? at[p] : expression.size();
  };
  std::string out;
  std::size_t copied = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    // An error in one call ends the whole rewrite, whereas stringFormatTokens keeps the call as it
    // was.
    QM_TRY_ASSIGN(FormatCall call, FormatCallAt(language, t, i));
    if (call.headEnd == 0) continue;
    out += expression.substr(copied, byte(t[i].Start) - copied);
    out += "sprintf(\"" + call.format + "\"";
    if (t[i].Class == TokenString && call.values) out += ", ";
    // Copying resumes right after the head, so the values reach `out` with the next piece of
    // source or with the tail.
    copied = byte(t[call.headEnd - 1].End);
    i = call.headEnd - 1;
  }
  out += expression.substr(copied);
  return out;
}

namespace {

// A formatC call at t[i, end): its conversion and its value's tokens.
struct FormatCCall {
  std::size_t end = 0;  // 0: no such call
  std::string conversion;
  std::vector<Lexeme> value;
};

// Joins the tokens without blanks; used for error messages only.
std::string Written(const std::vector<Lexeme>& v) {
  std::string out;
  for (const Lexeme& x : v) out += x.Text;
  return out;
}

// Reads R's formatC when the value comes first and each further argument is a named literal.
// formatC(x, digits = 2, format = "f") gives the conversion "f" with precision 2 over x.
Result<FormatCCall> FormatCAt(const std::vector<Lexeme>& t, std::size_t i) {
  FormatCCall call;
  if (t[i].Class != TokenIdentifier || t[i].Text != "formatC" || i + 1 >= t.size() || t[i + 1].Text != "(" ||
      (i > 0 && (t[i - 1].Text == "." || t[i - 1].Text == "$"))) {
    return call;
  }
  const std::size_t end = PastGroup(t, i + 1);
  if (end > t.size() || !Closing(t[end - 1])) return Error::New("the call formatC is not closed");
  std::vector<std::vector<Lexeme>> args = Pieces(t, i + 2, end - 1);
  if (args.empty()) return Error::New("formatC without a value");
  auto named = [](const std::vector<Lexeme>& a) {
    // At least one token must follow the "=", so the value taken from a[2] on below is not empty.
    return a.size() >= 3 && a[0].Class == TokenIdentifier && (a[1].Text == "=");
  };
  if (named(args[0])) return Error::New("formatC whose value is named has no counterpart");
  FormatConversion c;
  std::string format;
  bool digits = false;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::vector<Lexeme>& a = args[k];
    if (!named(a)) return Errorf("formatC with the value %q after its first has no counterpart", Written(a));
    const std::string name = a[0].Text;
    const std::vector<Lexeme> v(a.begin() + 2, a.end());
    const bool minus = v.size() == 2 && v[0].Text == "-" && v[1].Class == TokenNumber;
    const bool number = (v.size() == 1 && v[0].Class == TokenNumber) || minus;
    const bool text = v.size() == 1 && v[0].Class == TokenString;
    std::string digitsText = number ? v.back().Text : "";
    // R marks whole numbers with a trailing L, so 8L is read as 8.
    if (!digitsText.empty() && digitsText.back() == 'L') digitsText.pop_back();
    int n = -1;
    if (number) {
      std::size_t at = 0;
      // Digits stops at the first other character, so 2.5 or 1e3 leaves a remainder and is
      // refused.
      if (Digits(digitsText, at, n, name) || at != digitsText.size()) {
        return Errorf("formatC with %s = %s has no counterpart", name, Written(v));
      }
    }
    if (name == "width" && number) {
      c.width = n;
      // A negative width means left alignment in R, and a "-" flag read earlier must survive a
      // positive width.
      c.left = c.left || minus;
    } else if (name == "digits" && number && !minus) {
      c.precision = n;
      digits = true;
    } else if ((name == "format" || name == "flag") && text) {
      auto inside = literalInside("r", v[0]);
      if (!inside.ok()) return Errorf("formatC with %s = %s has no counterpart", name, Written(v));
      if (name == "format") {
        format = *inside;
        continue;
      }
      for (char f : *inside) {
        if (f == '-') c.left = true;
        else if (f == '0') c.zero = true;
        else if (f == '+') c.plus = true;
        else if (f == ' ') c.space = true;
        else if (f == '#') c.alt = true;
        else return Errorf("formatC with the flag %q has no counterpart", *inside);
      }
    } else {
      // Arguments such as big.mark or mode, and values that are not literals, end here, since
      // ignoring them would change the output.
      return Errorf("formatC with %s = %s has no counterpart", name, Written(v));
    }
  }
  // The format is judged after the loop because named arguments may come in any order.
  if (format.empty()) return Error::New("formatC without a format chooses its conversion by the value: no counterpart");
  if (format == "f" || format == "e" || format == "E") {
    if (!digits) return Errorf("formatC with the format %q and no digits chooses its own: no counterpart", format);
  } else if (format == "d") {
    if (digits) return Error::New("formatC with the format \"d\" and digits has no counterpart");
  } else {
    return Errorf("formatC with the format %q has no counterpart", format);
  }
  c.conversion = format[0];
  call.end = end;
  call.conversion = c.text();
  call.value = args[0];
  return call;
}

}  // namespace

std::string rewriteFormatC(std::string_view expression) {
  if (expression.find("formatC") == std::string_view::npos) return std::string(expression);
  const std::vector<Lexeme> t = significant(Tokenize("r", expression));
  const std::vector<std::size_t> at = ByteOffsets(expression);
  auto byte = [&](int position) {
    const std::size_t p = static_cast<std::size_t>(position);
    return p < at.size() ? at[p] : expression.size();
  };
  std::string out;
  std::size_t copied = 0;
  // A call that FormatCAt refuses is left as written, and the scan goes on with the next token, so
  // another formatC inside it can still be rewritten.
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto call = FormatCAt(t, i);
    if (!call.ok() || call->end == 0) continue;
    const std::size_t from = byte(call->value.front().Start);
    const std::string value(Trim(expression.substr(from, byte(call->value.back().End) - from)));
    out += expression.substr(copied, byte(t[i].Start) - copied);
    // Only the value's text is carried over; the named arguments are now part of the conversion.
    out += "sprintf(\"" + call->conversion + "\", " + value + ")";
    copied = byte(t[call->end - 1].End);
    i = call->end - 1;
  }
  out += expression.substr(copied);
  return out;
}

// The token counterpart of rewriteFormatC, with the same reader and the same treatment of refused
// calls.
std::vector<Lexeme> formatCTokens(std::vector<Lexeme> t) {
  std::vector<Lexeme> out;
  out.reserve(t.size());
  for (std::size_t i = 0; i < t.size(); ++i) {
    auto call = FormatCAt(t, i);
    if (!call.ok() || call->end == 0) {
      out.push_back(t[i]);
      continue;
    }
    const Lexeme at = t[i];
    out.push_back(MadeToken(at, TokenIdentifier, "sprintf"));
    out.push_back(MadeToken(at, TokenDelimiter, "("));
    out.push_back(MadeToken(at, TokenString, "\"" + call->conversion + "\""));
    out.push_back(MadeToken(at, TokenDelimiter, ","));
    for (Lexeme& x : call->value) out.push_back(std::move(x));
    out.push_back(MadeToken(t[call->end - 1], TokenDelimiter, ")"));
    // Skips the whole call, so a formatC inside the value is carried over unchanged.
    i = call->end - 1;
  }
  return out;
}

}  // namespace qm::matrixir
