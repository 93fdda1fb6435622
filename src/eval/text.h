// The three conversions every part of the evaluator relies on: a value as a
// number (`runNumber`), as a truth value (`runTruth`) and as text (`runText`),
// plus the reading of number texts and the printing of numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "eval/value.h"
#include "support/result.h"

namespace qm::eval {

// A number as the language prints it: NA, Inf, -Inf, or the shortest
// round-trip digits, plain for decimal exponents -4..5 and otherwise in
// scientific form with at least two exponent digits (1e+06, 1.5e-07).
std::string FormatNumber(double v);
void AppendNumber(std::string& out, double v);

// Reads a number text: decimal or scientific, hexadecimal with a binary
// exponent, Inf/Infinity/NaN in any case with an optional sign. No spaces.
// `overflow` is set when a well-formed number is too large (the result is
// then an infinity). Empty when the text does not read.
std::optional<double> ReadNumber(std::string_view text, bool* overflow = nullptr);

double runNumber(const Value& v);

// The truth of a value; a list of length other than 1 fails with
// "condition has length %d".
Result<bool> runTruth(const Value& v);
// The truth, with a failure counting as false.
bool TruthOrFalse(const Value& v);

// The text of a value. Nested lists are walked without recursion.
std::string runText(const Value& v);
// Appends the text of `v` to `out`; false (with `out` unspecified) when the
// result would exceed `limit` bytes.
bool AppendText(const Value& v, std::string& out, size_t limit);

// The equality of the text forms of two values (what "==" compares).
// False with `tooLong` set when a text exceeds `limit` bytes.
bool TextEqual(const Value& a, const Value& b, size_t limit, bool* tooLong);

}  // namespace qm::eval
