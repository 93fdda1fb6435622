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
  // How a whole number in base 16 or 8 (x X o) is written: a negative
  // value as the two's complement of this many bits (8, 16, 32 or 64: C's
  // hh, h, none and l or ll, the int of Java, C#, Rust and R being 32), or,
  // with 0, as its sign and magnitude (-ff, as Go and Python write it).
  // Written back as "w<bits>" where not 32 ("%w64x", "%w0x").
  int bits = 32;

  // The conversion as C writes it, without length modifiers ("%-8.2f").
  std::string text() const;
  // A fixed conversion (f F) writing a value that rounds to zero without
  // its sign (0.00 of -0.001, as C#'s F on mono). Written back as "Z"
  // before the letter ("%.2Zf").
  bool unsignedZero = false;

  // The conversion with the marks beyond C's: its width of bits where that
  // is not 32 ("%w0x"), Z of an unsigned zero.
  std::string markedText() const;
  // Whether the conversion writes a whole number in base 16 or 8.
  bool based() const;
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
// modifiers (h l ll L q j z t, and w<bits>) give the bits of a conversion in
// base 16 or 8 and are read over otherwise; Z before f or F is
// unsignedZero.
Result<FormatSpec> parseCFormat(std::string_view format);

// The format written back in C's vocabulary ("%" doubled in texts).
std::string formatText(const FormatSpec& spec);

}  // namespace qm
