/*
 * Evaluates typed integer operations by doing the arithmetic on unsigned 64-bit words and masking
 * each integer result to its width, so wrapping needs no case of its own. An operation first turns
 * its operands into normalized values, taking plain numbers through `runtimeIntegerScalar` only
 * for the two intake operations, then checks the count against the rule table and picks a branch
 * by name. Signedness matters only where the bit pattern is not enough: text, widening, right
 * shift, division and ordering. The rule table and the Go prelude are built on first use and kept
 * for the life of the process.
 */
#include "backend/semantic/exact_integer.h"

#include <bit>
#include <cmath>
#include <utility>

#include "support/fault.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view integer_go_prelude();
}  // namespace qm::embedded

namespace qm {

namespace {

uint64_t widthMask(int bits) {
  // Shifting a 64-bit word by 64 is undefined in C++, so the full width needs its own case.
  if (bits >= 64) return ~uint64_t{0};
  if (bits <= 0) return 0;
  return (uint64_t{1} << bits) - 1;
}

// Integer results pass through here, which keeps the rule that no bit above the width is set.
exactInteger makeInteger(uint64_t raw, int bits, bool isSigned) {
  return exactInteger{raw, bits, isSigned}.normalized();
}

Error invalidLiteral(int bits, bool isSigned, std::string_view text) {
  return Errorf("invalid %s literal %q", Sprintf("integer(%d,%t)", bits, isSigned), text);
}

// Reads a non-empty run of decimal digits no greater than `limit`.
bool readDigits(std::string_view digits, uint64_t limit, uint64_t* out) {
  if (digits.empty()) return false;
  uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying, so `value` cannot overflow even at the 64-bit limit. With limit
    // 127 and value 12, digit 7 passes since (127 - 7) / 10 is 12, while digit 8 gives 11 and is
    // refused. The subtraction needs a limit of at least 9, which every valid width provides.
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  *out = value;
  return true;
}

// Works on the binary64 bits instead of casting, because a cast of a value beyond the 64-bit range
// is undefined. Example: 6.0 has exponent field 1025 and so shift -50; the low 50 mantissa bits
// are zero, and shifting them out leaves 6.
std::optional<integerScalar> floatScalar(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const uint64_t word = std::bit_cast<uint64_t>(value);
  const bool negative = (word >> 63) != 0;
  const int exponent = static_cast<int>((word >> 52) & 0x7FF);
  uint64_t mantissa = word & ((uint64_t{1} << 52) - 1);
  // Covers both zeros; for -0.0 the sign is kept but `low64` still gives 0.
  if (exponent == 0 && mantissa == 0) return integerScalar{negative, 0};
  int shift;  // value = mantissa * 2^shift
  if (exponent == 0) {
    shift = -1074;  // subnormal: never an integer (it is not zero)
  } else {
    mantissa |= uint64_t{1} << 52;
    // 1075 is the exponent bias 1023 plus the 52 fraction bits, as the mantissa is read here as a
    // whole number.
    shift = exponent - 1075;
  }
  if (shift >= 0) {
    // Only the low 64 bits are kept: from a shift of 64 on they are all zero, and below that the
    // higher bits simply fall off.
    return integerScalar{negative, shift >= 64 ? 0 : mantissa << shift};
  }
  // Also keeps the shifts below under 64, where they are defined.
  if (shift <= -64) return std::nullopt;  // mantissa < 2^53: a fraction
  const int right = -shift;
  // Any bit set below the binary point means a fraction: 1.5 has shift -52 and its bit 51 set, so
  // it is not taken.
  if ((mantissa & ((uint64_t{1} << right) - 1)) != 0) return std::nullopt;
  return integerScalar{negative, mantissa >> right};
}

bool isComparison(std::string_view name) {
  return name == "integer.equal" || name == "integer.not_equal" || name == "integer.less" ||
         name == "integer.less_equal" || name == "integer.greater" ||
         name == "integer.greater_equal";
}

}  // namespace

const std::map<std::string, integerRule, std::less<>>& integerRules() {
  // The arity is what guards operand access in `exactIntegerOperation`, and a name added here also
  // needs a branch there. The map is never freed, so references and pointers into it stay valid
  // until the process ends.
  static const auto* const rules = new std::map<std::string, integerRule, std::less<>>{
      {"integer.literal", {0, "integer"}},
      {"integer.value", {1, "integer"}},
      {"integer.convert", {1, "integer"}},
      {"integer.format", {1, "string"}},
      {"integer.negate", {1, "integer"}},
      {"integer.complement", {1, "integer"}},
      {"integer.add", {2, "integer"}},
      {"integer.subtract", {2, "integer"}},
      {"integer.multiply", {2, "integer"}},
      {"integer.divide", {2, "integer"}},
      {"integer.remainder", {2, "integer"}},
      {"integer.and", {2, "integer"}},
      {"integer.or", {2, "integer"}},
      {"integer.xor", {2, "integer"}},
      {"integer.and_not", {2, "integer"}},
      {"integer.shift_left", {2, "integer"}},
      {"integer.shift_right", {2, "integer"}},
      {"integer.equal", {2, "boolean"}},
      {"integer.not_equal", {2, "boolean"}},
      {"integer.less", {2, "boolean"}},
      {"integer.less_equal", {2, "boolean"}},
      {"integer.greater", {2, "boolean"}},
      {"integer.greater_equal", {2, "boolean"}},
  };
  return *rules;
}

const integerRule* findIntegerRule(std::string_view name) {
  const auto& rules = integerRules();
  // The transparent comparator of the map lets a string_view be looked up without building a
  // string.
  auto it = rules.find(name);
  return it == rules.end() ? nullptr : &it->second;
}

bool validIntegerWidth(int bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

exactInteger exactInteger::normalized() const {
  return exactInteger{raw & widthMask(bits), bits, isSigned};
}

int64_t exactInteger::signedValue() const {
  if (bits >= 64) return static_cast<int64_t>(raw);
  if (bits <= 0) return 0;
  // Moves the sign bit of the value up to bit 63 and shifts back arithmetically, which copies it
  // downwards. For 8 bits, raw 0xFF becomes -1 and 0x7F stays 127. Bits above the width are pushed
  // out, so `raw` need not be normalized.
  const int shift = 64 - bits;
  return static_cast<int64_t>(raw << shift) >> shift;
}

std::string exactInteger::String() const {
  // The unsigned branch prints `raw` as it stands and so relies on a normalized value.
  return isSigned ? std::to_string(signedValue()) : std::to_string(raw);
}

ExactOperand ExactOperand::Exact(exactInteger value) {
  ExactOperand op;
  op.kind = Kind::Exact;
  op.exact = value;
  op.type_name = "exactInteger";
  return op;
}

ExactOperand ExactOperand::Int(int64_t value, std::string type_name) {
  ExactOperand op;
  op.kind = Kind::SignedInt;
  op.int_value = value;
  op.type_name = std::move(type_name);
  return op;
}

ExactOperand ExactOperand::Uint(uint64_t value, std::string type_name) {
  ExactOperand op;
  op.kind = Kind::UnsignedInt;
  op.uint_value = value;
  op.type_name = std::move(type_name);
  return op;
}

ExactOperand ExactOperand::Float64(double value, std::string type_name) {
  ExactOperand op;
  op.kind = Kind::Float64;
  op.float_value = value;
  op.type_name = std::move(type_name);
  return op;
}

ExactOperand ExactOperand::Float32(float value, std::string type_name) {
  ExactOperand op;
  op.kind = Kind::Float32;
  // Every binary32 value is exact in binary64, so one float reader serves both kinds.
  op.float_value = static_cast<double>(value);
  op.type_name = std::move(type_name);
  return op;
}

ExactOperand ExactOperand::Other(std::string type_name) {
  ExactOperand op;
  op.kind = Kind::Other;
  op.type_name = std::move(type_name);
  return op;
}

std::string ExactValueText(const ExactValue& value) {
  if (auto* i = std::get_if<exactInteger>(&value)) return i->String();
  if (auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  // Throws if the variant holds anything but a string here, so a new alternative of `ExactValue`
  // needs its own test above.
  return std::get<std::string>(value);
}

std::optional<integerScalar> runtimeIntegerScalar(const ExactOperand& value) {
  switch (value.kind) {
    case ExactOperand::Kind::SignedInt: {
      const bool negative = value.int_value < 0;
      const uint64_t bits = static_cast<uint64_t>(value.int_value);
      // Negating in unsigned arithmetic gives the magnitude of the most negative int64_t, 2^63,
      // which has no positive int64_t.
      return integerScalar{negative, negative ? 0 - bits : bits};
    }
    case ExactOperand::Kind::UnsignedInt:
      return integerScalar{false, value.uint_value};
    case ExactOperand::Kind::Float64:
    case ExactOperand::Kind::Float32:
      return floatScalar(value.float_value);
    case ExactOperand::Kind::Exact:
    // Exact integers carry their own width and signedness, and the caller handles them before it
    // gets here.
    case ExactOperand::Kind::Other:
      break;
  }
  return std::nullopt;
}

Result<exactInteger> parseExactIntegerValue(int bits, bool isSigned, std::string_view text) {
  if (!validIntegerWidth(bits)) return Error::New("invalid fixed-width integer type");
  uint64_t raw = 0;
  if (isSigned) {
    std::string_view digits = text;
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
      digits.remove_prefix(1);
    }
    // The negative side reaches one further: for 8 bits the limit is 128 after a minus sign and
    // 127 otherwise.
    const uint64_t limit = (uint64_t{1} << (bits - 1)) - (negative ? 0 : 1);
    uint64_t magnitude = 0;
    if (!readDigits(digits, limit, &magnitude)) return invalidLiteral(bits, isSigned, text);
    // Forms the two's complement in 64 bits, which `makeInteger` then cuts to the width: "-128" at
    // 8 bits becomes raw 0x80.
    raw = negative ? 0 - magnitude : magnitude;
  } else {
    // No sign is accepted for unsigned types, so "+5" is an invalid literal here, while for a
    // signed type it reads and fails the canonical check.
    if (!readDigits(text, widthMask(bits), &raw)) return invalidLiteral(bits, isSigned, text);
  }
  const exactInteger value = makeInteger(raw, bits, isSigned);
  // Printing the value back and comparing refuses leading zeros, a plus sign and "-0" with a
  // single test.
  if (value.String() != text) return Error::New("integer literal must use canonical decimal text");
  return value;
}

Result<ExactValue> exactIntegerOperation(std::string_view name, int bits, bool isSigned,
                                         std::string_view text,
                                         const std::vector<ExactOperand>& values) {
  // Handled before the operand loop because it takes its value from `text` and ignores `values`.
  if (name == "integer.literal") {
    QM_TRY_ASSIGN(exactInteger literal, parseExactIntegerValue(bits, isSigned, text));
    return ExactValue(literal);
  }
  if (!validIntegerWidth(bits)) return Error::New("invalid fixed-width integer type");

  // Only these two operations accept plain numbers; the others demand operands that are already
  // exact integers.
  const bool intake = name == "integer.value" || name == "integer.convert";
  std::vector<exactInteger> operands;
  operands.reserve(values.size());
  for (size_t i = 0; i < values.size(); ++i) {
    const ExactOperand& value = values[i];
    exactInteger operand;
    if (value.kind == ExactOperand::Kind::Exact) {
      operand = value.exact.normalized();
    } else {
      std::optional<integerScalar> scalar;
      if (intake) scalar = runtimeIntegerScalar(value);
      if (!scalar) {
        return Errorf("%s operand %d is not an exact integer (runtime type %T)", name, i,
                      Typed{value.type_name, ""});
      }
      // A plain number wraps to the target type instead of failing: 300 at 8 bits becomes 44, and
      // 200 at signed 8 bits becomes -56.
      operand = makeInteger(scalar->low64(), bits, isSigned);
    }
    // Conversion is exempt because its exact operand may come from another width or signedness.
    if (name != "integer.convert" && (operand.bits != bits || operand.isSigned != isSigned)) {
      return Errorf("%s operand type mismatch", name);
    }
    operands.push_back(operand);
  }

  const integerRule* rule = findIntegerRule(name);
  if (rule == nullptr) return Errorf("unimplemented operation %s", name);
  // Makes the unchecked reads of the first and second operand valid; the one rule of arity 0, the
  // literal, has already returned.
  if (operands.size() < static_cast<size_t>(rule->arity)) {
    return Errorf("%s expects %d operands, got %d", name, rule->arity, operands.size());
  }

  const uint64_t mask = widthMask(bits);
  auto integer = [&](uint64_t raw) { return ExactValue(makeInteger(raw, bits, isSigned)); };
  const exactInteger a = operands[0];

  // Unary operations.
  if (name == "integer.convert") {
    // Widens by the signedness of the source, not the target: signed 8-bit -1 becomes 0xFFFF at 16
    // bits, while unsigned 8-bit 255 becomes 0x00FF.
    const uint64_t raw = a.isSigned ? static_cast<uint64_t>(a.signedValue()) : a.raw;
    return integer(raw);
  }
  if (name == "integer.value") return ExactValue(a);
  if (name == "integer.format") return ExactValue(a.String());
  if (name == "integer.negate") return integer(0 - a.raw);
  if (name == "integer.complement") return integer(~a.raw);

  const exactInteger b = operands[1];

  if (name == "integer.shift_left" || name == "integer.shift_right") {
    // The count is read as an unsigned pattern, so a negative one is at least half the range of
    // the type and takes the branch for oversized counts: -1 at 8 bits counts as 255.
    const uint64_t count = b.raw;
    const bool right = name == "integer.shift_right";
    // A C++ shift by 64 or more is undefined, so full shifts are answered directly: all ones for a
    // negative value shifted right, otherwise zero.
    if (count >= static_cast<uint64_t>(bits)) {
      return integer(right && a.isSigned && a.signedValue() < 0 ? ~uint64_t{0} : 0);
    }
    if (!right) return integer(a.raw << count);
    // Shifts the sign-extended value so that copies of the sign enter from the left: -8 by 1 gives
    // -4.
    if (a.isSigned) return integer(static_cast<uint64_t>(a.signedValue() >> count));
    return integer(a.raw >> count);
  }

  if (name == "integer.divide" || name == "integer.remainder") {
    const bool divide = name == "integer.divide";
    // Both operations stop here with an error, as integer division by zero is undefined in C++.
    if (b.raw == 0) return Errorf("%s by zero", name);
    if (isSigned) {
      const int64_t x = a.signedValue();
      const int64_t y = b.signedValue();
      // x / -1 is exactly -x (which wraps for the most negative value), and
      // x % -1 is 0; the machine division would overflow there.
      if (y == -1) return integer(divide ? 0 - static_cast<uint64_t>(x) : 0);
      // C++ truncates toward zero and gives the remainder the sign of the dividend: -7 and 2 give
      // -3 and -1.
      return integer(static_cast<uint64_t>(divide ? x / y : x % y));
    }
    return integer(divide ? a.raw / b.raw : a.raw % b.raw);
  }

  // The low bits of a sum, difference or product are the same for signed and unsigned operands, so
  // one unsigned form serves both. Signed 8-bit 100 + 100 gives raw 200, which reads as -56.
  if (name == "integer.add") return integer(a.raw + b.raw);
  if (name == "integer.subtract") return integer(a.raw - b.raw);
  if (name == "integer.multiply") return integer(a.raw * b.raw);
  if (name == "integer.and") return integer(a.raw & b.raw);
  if (name == "integer.or") return integer(a.raw | b.raw);
  if (name == "integer.xor") return integer(a.raw ^ b.raw);
  if (name == "integer.and_not") return integer(a.raw & ~b.raw & mask);

  if (isComparison(name)) {
    // Order depends on signedness: at 8 bits, raw 0xFF is below 0x01 when signed (-1) and above it
    // when unsigned (255). Equality can compare raw words because both operands are normalized and
    // of the same type.
    const bool less = isSigned ? a.signedValue() < b.signedValue() : a.raw < b.raw;
    const bool equal = a.raw == b.raw;
    if (name == "integer.equal") return ExactValue(equal);
    if (name == "integer.not_equal") return ExactValue(!equal);
    if (name == "integer.less") return ExactValue(less);
    if (name == "integer.less_equal") return ExactValue(less || equal);
    if (name == "integer.greater") return ExactValue(!less && !equal);
    return ExactValue(!less);
  }
  // Reached by a name that is in the rule table but has no branch above.
  return Errorf("unimplemented operation %s", name);
}

const std::string& integerGoPrelude() {
  // Assembled once: a newline, the resource text after the marker, then the `rExact` wrapper,
  // which turns an error from the operation into a Go panic. Whatever precedes the marker, and the
  // marker itself, is left out.
  static const std::string* const prelude = [] {
    constexpr std::string_view kMarker = "// runtime:start";
    const std::string_view resource = embedded::integer_go_prelude();
    const size_t at = resource.find(kMarker);
    if (at == std::string_view::npos) Fault("missing integer runtime boundary");
    auto* text = new std::string("\n");
    text->append(resource.substr(at + kMarker.size()));
    text->append(
        "func rExact(name string, bits int, signed bool, text string, values []any) any {\n"
        " value, err := exactIntegerOperation(name, bits, signed, text, values)\n"
        " if err != nil { panic(err) }; return value\n"
        "}\n");
    return text;
  }();
  return *prelude;
}

}  // namespace qm
