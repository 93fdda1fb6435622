// What a print statement writes, piece by piece: the texts of its format
// (printf's "%d", Rust's and Zig's "{}", C#'s "{0}"), the values filling
// it, the separators a multi-value print puts between its values, the
// pieces of a C++ output chain, and whether a line end follows. The
// canonicaliser writes the pieces as one text (print for a line, cat
// without one), so that a format never reaches the output as a literal and
// no value is dropped. Pure.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "matrixir/lexer.h"
#include "support/result.h"

namespace qm::matrixir {

struct PrintPiece {
  // A literal piece: its text as the inside of a double-quoted R string
  // (escapes as written in the source); otherwise the value's tokens.
  bool literal = false;
  std::string text;
  std::vector<Lexeme> tokens;
};

struct PrintPlan {
  // The statement is a call of no print function (printBoard(b)).
  bool notPrint = false;
  // One value printed on a line of its own (println(x), print(x)): the
  // statement needs no rewriting.
  bool single = false;
  std::vector<PrintPiece> pieces;
  bool newline = true;
  // The print function's name token (where the made events point).
  Lexeme callee;
};

// True when t[at] (with the token before it for Python's f"..." and C#'s
// $"...") is a string literal that interpolates values: Kotlin's and
// Julia's "$x", Swift's "\(x)", Python's f"{x}", C#'s $"{x}".
bool interpolates(std::string_view source, const std::vector<Lexeme>& tokens, std::size_t at);

// The inside of a string literal (double-quoted; single-quoted in Python
// and Nim) as the inside of a double-quoted R string.
Result<std::string> literalInside(std::string_view source, const Lexeme& t);

// The plan of a print statement (`tokens` without newlines and comments,
// positions within the statement) of language `source`. Errors say why the
// output cannot be kept: a format that is no literal, a conversion without
// exact counterpart (widths, precisions, %f, {:?}), a number of values that
// does not match the format, a keyword argument the print cannot honour.
Result<PrintPlan> planPrint(std::string_view source, const std::vector<Lexeme>& tokens);

// Rust's format!("...", values) calls in `t` written as the text they make:
// the literal pieces and values joined by paste0, a placeholder with a
// format spec ("{:.2}") as the format operation sprintf("%.2f", value),
// a format of one such placeholder as that call alone. A format the
// vocabulary has no counterpart for is an error naming it.
Result<std::vector<Lexeme>> rustFormatMacros(std::vector<Lexeme> t);

}  // namespace qm::matrixir
