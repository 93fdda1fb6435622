// The format operation's vocabulary: C's conversions (flags "-+ 0#", a
// width, a precision and one of d i u x X o c s f F e E g G, and "%%"),
// which every frontend rewrites its language's formats into and every
// target writes with its own facility. A format is a list of pieces: texts
// copied as they are and conversions each taking the next value.
//
// Reading is linear in the format's length and bounded: widths and
// precisions above kFormatFieldLimit, a width or precision taken from a
// value ("*"), positional values ("%1$d"), a "%" at the end and an
// unknown conversion are refused with what they are.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qm {

// The largest width or precision a format may ask for: a field wider than
// this is no report's table column, and every target writes it in bounded
// memory.
inline constexpr int kFormatFieldLimit = 1024;

struct FormatConversion {
  bool left = false;   // '-': padded on the right
  bool plus = false;   // '+': a sign always
  bool space = false;  // ' ': a blank where the sign of a positive number goes
  bool zero = false;   // '0': padded with zeros after the sign
  bool alt = false;    // '#': the alternative form
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  char conversion = 's';

  // The conversion as C writes it, without length modifiers ("%-8.2f").
  std::string text() const;
  // What the conversion reads: a whole number (d i u x X o c), a number
  // (f F e E g G) or a text (s).
  bool integral() const;
  bool floating() const;
  // A conversion with nothing but its letter ("%d", "%s").
  bool plain() const;
};

struct FormatPiece {
  bool literal = false;
  std::string text;  // a literal piece's text, "%%" read as one "%"
  FormatConversion spec;
};

struct FormatSpec {
  std::vector<FormatPiece> pieces;
  std::size_t conversions() const;
};

// Reads a C format (already unescaped: "\n" is a line end). Length
// modifiers (h l ll L q j z t) are read over.
Result<FormatSpec> parseCFormat(std::string_view format);

// The format written back in C's vocabulary ("%" doubled in texts).
std::string formatText(const FormatSpec& spec);

}  // namespace qm
