// Exact fixed-width integers: the table of the 23 typed integer operations
// (`integerRules`), the run-time value of an integer of 8, 16, 32 or 64 bits
// that wraps modulo two to its width (`exactInteger`), the evaluation of one
// typed operation on run-time values (`exactIntegerOperation`), the reading of
// integer literals (`parseExactIntegerValue`), the intake of plain numbers
// (`runtimeIntegerScalar`) and the Go text of the same run time that Go
// targets carry (`integerGoPrelude`).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "support/result.h"

namespace qm {

// One row of the operation table: the number of operands and the kind of the
// result ("integer", "boolean" or "string").
struct integerRule {
  int arity = 0;
  std::string result;
};

// The 23 typed integer operations, keyed by name (iteration is in ascending
// byte order of the names). Built once, never changed.
const std::map<std::string, integerRule, std::less<>>& integerRules();

// The rule of an operation name, or null when the table lacks it.
const integerRule* findIntegerRule(std::string_view name);

// True for the widths a fixed-width integer may have: 8, 16, 32 and 64.
bool validIntegerWidth(int bits);

// The run-time value of a fixed-width integer. Only the low `bits` bits of
// `raw` are ever set. (`isSigned` is the signedness; "signed" is reserved.)
struct exactInteger {
  uint64_t raw = 0;
  int bits = 64;
  bool isSigned = true;

  // `raw` masked to the low `bits` bits.
  exactInteger normalized() const;
  // `raw` read as two's complement of `bits` bits.
  int64_t signedValue() const;
  // Decimal text: the signed value for a signed integer, else `raw`.
  std::string String() const;

  bool operator==(const exactInteger&) const = default;
};

// A run-time value handed to a typed operation: an exact integer, a plain
// number of the evaluator's value model, or any other value, known only by the
// name of its run-time kind. The kind name is what "%T" prints in the
// "is not an exact integer" message; the factories give Go-style defaults.
struct ExactOperand {
  enum class Kind { Exact, SignedInt, UnsignedInt, Float64, Float32, Other };

  Kind kind = Kind::Other;
  exactInteger exact;
  int64_t int_value = 0;
  uint64_t uint_value = 0;
  double float_value = 0;
  std::string type_name;

  static ExactOperand Exact(exactInteger value);
  // A signed integer kind of up to 64 bits ("int", "int8", ... "int64").
  static ExactOperand Int(int64_t value, std::string type_name = "int64");
  // An unsigned integer kind of up to 64 bits ("uint", "uint8", ... "uint64").
  static ExactOperand Uint(uint64_t value, std::string type_name = "uint64");
  static ExactOperand Float64(double value, std::string type_name = "float64");
  static ExactOperand Float32(float value, std::string type_name = "float32");
  // Any other value: a text, a truth value, a list, a function, NULL...
  static ExactOperand Other(std::string type_name);
};

// The result of a typed operation: an exact integer, a truth value (the six
// comparisons) or a text ("integer.format").
using ExactValue = std::variant<exactInteger, bool, std::string>;

// The default text of a result: the decimal text of an integer, "true" or
// "false", or the text itself.
std::string ExactValueText(const ExactValue& value);

// An integer taken from a plain run-time number. Every operation keeps only
// the low 64 bits of its two's complement, so the carrier holds the sign and
// the low 64 bits of the magnitude.
struct integerScalar {
  bool negative = false;
  uint64_t magnitude_low = 0;

  // The low 64 bits of the integer in two's complement.
  uint64_t low64() const { return negative ? 0 - magnitude_low : magnitude_low; }
};

// Takes plain numbers that hold an integer: integer kinds with their exact
// value, binary64 and binary32 floats whose value is an integer (of any
// magnitude). Not taken: fractions, infinities, NaN, exact integers and every
// other kind.
std::optional<integerScalar> runtimeIntegerScalar(const ExactOperand& value);

// Reads the canonical decimal text of a value of the given width and
// signedness. Errors: "invalid integer(%d,%t) literal %q" when the text does
// not read or is out of range, "integer literal must use canonical decimal
// text" when it reads but is not the value's own text.
Result<exactInteger> parseExactIntegerValue(int bits, bool isSigned, std::string_view text);

// Evaluates one typed integer operation at the given width and signedness.
// `text` is read only by "integer.literal".
Result<ExactValue> exactIntegerOperation(std::string_view name, int bits, bool isSigned,
                                         std::string_view text,
                                         const std::vector<ExactOperand>& values);

// The Go run-time text of exact integers, ending in the `rExact` wrapper that
// generated Go code calls. It uses "fmt", "math/big" and "strconv" but imports
// none of them.
const std::string& integerGoPrelude();

}  // namespace qm
