// Message formatting with the system's placeholders.
//
//   %s  plain text             %d  decimal integer      %t  true / false
//   %q  double-quoted text with backslash escapes (a Rune argument: single-quoted)
//   %.0f a number without decimals (%f, %.Nf, %g also work)
//   %v  the default text form of the value   %T  the name of the value's kind
//   %w  the text of an Error, which Errorf keeps as the cause of the result
//   %%  a percent sign
//
// Arguments are passed as FmtArg, which converts implicitly from the common
// types. A verb with no argument left writes "%!v(MISSING)"; surplus
// arguments are appended as "%!(EXTRA ...)", as a careless caller would
// expect from a printf of this family.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"

namespace qm {

// A single code point formatted as a character (%q gives 'x', %c the character).
struct Rune {
  char32_t value;
};

// A value whose %T name is given explicitly (for run-time kinds of the evaluator).
struct Typed {
  std::string type_name;
  std::string text;
};

class FmtArg {
 public:
  enum class Kind { Nil, Str, Int, Uint, Float, Bool, Err, StrList, RuneKind, TypedKind };

  FmtArg(std::nullptr_t) : kind_(Kind::Nil) {}
  FmtArg(const char* s) : kind_(Kind::Str), str_(s ? s : "") {}
  FmtArg(std::string_view s) : kind_(Kind::Str), str_(s) {}
  FmtArg(const std::string& s) : kind_(Kind::Str), str_(s) {}
  FmtArg(bool b) : kind_(Kind::Bool), int_(b ? 1 : 0) {}
  FmtArg(int v) : kind_(Kind::Int), int_(v) {}
  FmtArg(long v) : kind_(Kind::Int), int_(v) {}
  FmtArg(long long v) : kind_(Kind::Int), int_(v) {}
  FmtArg(unsigned v) : kind_(Kind::Uint), uint_(v) {}
  FmtArg(unsigned long v) : kind_(Kind::Uint), uint_(v) {}
  FmtArg(unsigned long long v) : kind_(Kind::Uint), uint_(v) {}
  FmtArg(double v) : kind_(Kind::Float), float_(v) {}
  FmtArg(const Error& e) : kind_(Kind::Err), err_(e) {}
  FmtArg(const std::vector<std::string>& v) : kind_(Kind::StrList), list_(v) {}
  FmtArg(Rune r) : kind_(Kind::RuneKind), uint_(r.value) {}
  FmtArg(const Typed& t) : kind_(Kind::TypedKind), str_(t.text), type_(t.type_name) {}

  Kind kind() const { return kind_; }
  const std::string& str() const { return str_; }
  int64_t int_value() const { return int_; }
  uint64_t uint_value() const { return uint_; }
  double float_value() const { return float_; }
  const Error& error() const { return err_; }
  const std::vector<std::string>& list() const { return list_; }
  const std::string& type_name() const { return type_; }

 private:
  Kind kind_;
  std::string str_;
  int64_t int_ = 0;
  uint64_t uint_ = 0;
  double float_ = 0;
  Error err_;
  std::vector<std::string> list_;
  std::string type_;
};

// Formats `format` with `args`.
std::string FormatArgs(std::string_view format, std::initializer_list<FmtArg> args);

// Formats like FormatArgs; the first %w argument becomes the cause of the
// returned error (its chain stays searchable through Error::As).
Error ErrorfArgs(std::string_view format, std::initializer_list<FmtArg> args);

template <class... A>
std::string Sprintf(std::string_view format, const A&... args) {
  return FormatArgs(format, {FmtArg(args)...});
}

template <class... A>
Error Errorf(std::string_view format, const A&... args) {
  return ErrorfArgs(format, {FmtArg(args)...});
}

// The %q form of a text: double quotes, backslash escapes for quote,
// backslash and control characters, \xNN for invalid UTF-8 bytes, \uNNNN or
// \UNNNNNNNN for other non-printable code points.
std::string Quote(std::string_view text);

// The %q form of one code point: single quotes, same escapes.
std::string QuoteRune(char32_t rune);

// The shortest decimal text that reads back as `v` ("%v" of a float):
// exponent form when the decimal exponent is below -4 or at least 6, with two
// exponent digits at least, as in "1e-05" / "1e+06" / "1.234567e+06"; plain
// otherwise ("0.0001", "123456"). Infinities are "+Inf" / "-Inf", NaN "NaN".
std::string FormatFloatDefault(double v);

// The parts one after another with `sep` between each two.
std::string Join(const std::vector<std::string>& parts, std::string_view sep);

}  // namespace qm
