// Each language's format forms read into the format operation's vocabulary
// (C's conversions, support/format_spec.h): Python's format specs
// (f"{x:>8.2f}", "{:d}".format), Rust's ("{:>4}", "{:08.3}") and Python's
// "%" of a text. What has no exact counterpart is refused with its name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "support/format_spec.h"
#include "support/result.h"

namespace qm::matrixir {

// What a spec knows of the value it formats: a text, a number, or neither
// (a name whose kind the canonicaliser does not know).
enum class FormatValue { Unknown, Text, Number };

// Python's format spec (the part after ":" in f"{x:...}"): fill and
// alignment, sign, "#", "0", width, precision and type. A default
// alignment that depends on the value's kind, a fill other than a blank,
// centring, grouping and the types n, b and % are refused.
Result<FormatConversion> pythonFormatSpec(std::string_view spec, FormatValue value);

// Rust's format spec (after ":" in "{:>8.2}"): alignment, sign, "#", "0",
// width, precision and the types x X o e E; "?" of a number or a text.
Result<FormatConversion> rustFormatSpec(std::string_view spec, FormatValue value);

// A Python expression with every `text % values` (a string literal on the
// left of "%") written as sprintf(text, values...): formatting, never a
// remainder. The expression unchanged when it has none.
Result<std::string> rewritePythonPercent(std::string_view expression);

// The same over a Python statement's tokens (significant ones): each
// `text % values` and `"...".format(values)` read as the call
// sprintf(format, values...), the format in C's vocabulary. A form the
// format operation cannot read is left as it is (the canonical text
// refuses it).
std::vector<Lexeme> pythonFormatTokens(std::vector<Lexeme> tokens);

// A C# format item split at its top level (outside brackets and quotes):
// "x,8:F2" is the value (an index or an expression) "x", the alignment "8"
// and the format "F2".
struct CSharpFormatItem {
  std::string value;
  std::string alignment;  // empty: none
  std::string format;     // empty: none
  bool aligned = false;
  bool formatted = false;
};
CSharpFormatItem splitCSharpItem(std::string_view item);

// A C# alignment and format string as one conversion: the alignment a
// width (negative: on the left), F/f n (n decimals, two by default), D/d n
// (at least n digits) and X/x n (hexadecimal, at least n digits). C#'s E
// writes three exponent digits, N groups digits, G, C, P, R and custom
// formats have no counterpart: those are refused. An alignment without a
// format pads the value as a plain item writes it (%8s).
Result<FormatConversion> csharpFormatSpec(const CSharpFormatItem& item);

// R's formatC(x, width = w, digits = d, format = "f", flag = "-") as the
// call sprintf("%-w.df", x): formatC writes with C's conversions. The
// formats f, e, E (with digits) and d (without) and the flags "-0+ #" are
// read; a negative width is on the left. Any other argument, a format
// named by a value and formatC's own defaults (g, digits chosen for the
// value) are not read: such a call stays formatC, which R writes itself and
// other targets refuse by name.
std::string rewriteFormatC(std::string_view expression);
// The same over a statement's tokens.
std::vector<Lexeme> formatCTokens(std::vector<Lexeme> tokens);

// A Java format's inside (Formatter's vocabulary, as written in the
// literal) in C's: "%n" is a line end, "%%" a percent sign. Java's %g
// keeps its trailing zeros and Java has no %i, %u or %F: those are
// refused, and so is whatever C's vocabulary has no counterpart of (%b,
// %h, %S, %t, "%,d", "%1$d").
Result<std::string> javaFormatAsC(std::string_view inside);

// Java's and Kotlin's String.format(format, values...), Kotlin's
// "...".format(values...) and C#'s string.Format(format, values...) (its
// items taking the values in order) in `language`'s tokens read as the call
// sprintf(format, values...), the format in C's vocabulary. A call the
// format operation cannot carry is left as it is (the canonical text
// refuses it by name).
std::vector<Lexeme> stringFormatTokens(std::string_view language, std::vector<Lexeme> tokens);

// The same over an expression's text: each such call written as
// sprintf(format, values...). A call that cannot be carried is an error
// naming it; the expression unchanged when it has none.
Result<std::string> rewriteStringFormat(std::string_view language, std::string_view expression);

}  // namespace qm::matrixir
