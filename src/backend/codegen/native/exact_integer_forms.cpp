#include "backend/codegen/native/exact_integer_forms.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/printed/r_digits.h"
#include "backend/codegen/printed/shown_number_text.h"
#include "backend/codegen/printed/source_float_text.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {
namespace {


// How far a named type is looked through to the type it stands for.
constexpr int kNamedTypeSteps = 16;

struct IntegerShape {
  int bits = 0;
  bool isSigned = true;
};

// The width and signedness of a fixed-width integer type; bits 0 for any
// other type.
IntegerShape shapeOf(const SemanticType& start) {
  const SemanticType* t = &start;
  for (int step = 0; step < kNamedTypeSteps && t->Kind == "named" && t->Element; ++step) t = t->Element.get();
  if (t->Kind != "integer") return {};
  if (t->Bits == 8 || t->Bits == 16 || t->Bits == 32 || t->Bits == 64) {
    return {static_cast<int>(t->Bits), t->Signed.value_or(false)};
  }
  static constexpr std::array<std::pair<std::string_view, IntegerShape>, 13> kNamed{{
      {"int", {64, true}},
      {"int8", {8, true}},
      {"int16", {16, true}},
      {"int32", {32, true}},
      {"int64", {64, true}},
      {"uint", {64, false}},
      {"uint8", {8, false}},
      {"uint16", {16, false}},
      {"uint32", {32, false}},
      {"uint64", {64, false}},
      {"uintptr", {64, false}},
      {"byte", {8, false}},
      {"rune", {32, true}},
  }};
  for (const auto& [name, shape] : kNamed) {
    if (t->Name == name) return shape;
  }
  return {};
}

std::string cTypeOf(IntegerShape s) {
  if (s.bits == 0) return "";
  return std::string(s.isSigned ? "int" : "uint") + std::to_string(s.bits) + "_t";
}

bool comparison(std::string_view name) {
  return name == "integer.equal" || name == "integer.not_equal" || name == "integer.less" ||
         name == "integer.less_equal" || name == "integer.greater" || name == "integer.greater_equal";
}

std::string_view comparisonOperator(std::string_view name) {
  if (name == "integer.equal") return "==";
  if (name == "integer.not_equal") return "!=";
  if (name == "integer.less") return "<";
  if (name == "integer.less_equal") return "<=";
  if (name == "integer.greater") return ">";
  return ">=";
}

// "+", "-", "*", "&", "|", "^" of the operations that reduce to their
// width; empty for the others.
std::string_view wrappingOperator(std::string_view name) {
  if (name == "integer.add") return "+";
  if (name == "integer.subtract") return "-";
  if (name == "integer.multiply") return "*";
  if (name == "integer.and") return "&";
  if (name == "integer.or") return "|";
  if (name == "integer.xor") return "^";
  return {};
}

// A decimal integer text, an optional minus sign first.
bool decimalText(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  if (text.empty()) return false;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return false;
  }
  return true;
}

// Whether a decimal integer text lies in the range of the type.
bool inRange(IntegerShape s, std::string_view text) {
  const bool negative = text.starts_with('-');
  std::string_view digits = negative ? text.substr(1) : text;
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  if (negative && !s.isSigned) return digits == "0";
  // The largest magnitude: 2^(bits-1) (-1 when positive) signed, 2^bits - 1
  // unsigned; compared as digit texts.
  static constexpr std::array<std::string_view, 4> kPowers{"256", "65536", "4294967296", "18446744073709551616"};
  static constexpr std::array<std::string_view, 4> kHalves{"128", "32768", "2147483648", "9223372036854775808"};
  const std::size_t index = s.bits == 8 ? 0 : s.bits == 16 ? 1 : s.bits == 32 ? 2 : 3;
  const std::string_view bound = s.isSigned ? kHalves[index] : kPowers[index];
  auto less = [](std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  };
  // Signed: a negative value may reach the bound, a positive one stays
  // below it; unsigned values stay below 2^bits.
  if (s.isSigned && negative) return !less(bound, digits);
  return less(digits, bound);
}

// Whether the operand node is typed signed (a shift count of a signed type
// can be negative, which stops the program).
bool signedOperand(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return true;
  if (c->Operation.Typed) return shapeOf(c->Operation.Typed->Type).isSigned;
  IntegerShape s = shapeOf(c->Type);
  return s.bits == 0 || s.isSigned;
}

Error unavailable(std::string_view target, const SemanticOperation& op, std::string_view why) {
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s cannot write typed operation %s exactly: %s", target, op.Name,
                why);
}

// Python: every result is reduced to the width of its type.
std::string pythonWrap(IntegerShape s, const std::string& x) {
  const std::string mask = "0x" + std::string(static_cast<std::size_t>(s.bits / 4), 'F');
  if (!s.isSigned) return "((" + x + ") & " + mask + ")";
  const std::string half = "0x8" + std::string(static_cast<std::size_t>(s.bits / 4 - 1), '0');
  return "((((" + x + ") + " + half + ") & " + mask + ") - " + half + ")";
}

// A run-time error stops the program as Go's does: its message on the
// standard error stream and exit status 2 (deferred calls written as
// finally blocks still run, as Go runs them while panicking).
constexpr std::string_view kPythonPanic =
    "def _go_panic(message):\n"
    "    import sys\n"
    "    sys.stdout.flush()\n"
    "    sys.stderr.write(\"panic: runtime error: \" + message + \"\\n\")\n"
    "    sys.exit(2)\n";

constexpr std::string_view kPythonDivide =
    "def _go_int_divide(a, b):\n"
    "    if b == 0:\n"
    "        _go_panic(\"integer divide by zero\")\n"
    "    q = abs(a) // abs(b)\n"
    "    return q if (a < 0) == (b < 0) else -q\n";

constexpr std::string_view kPythonRemainder =
    "def _go_int_remainder(a, b):\n"
    "    if b == 0:\n"
    "        _go_panic(\"integer divide by zero\")\n"
    "    r = abs(a) % abs(b)\n"
    "    return r if a >= 0 else -r\n";

constexpr std::string_view kPythonShiftCount =
    "def _go_shift_count(n, width):\n"
    "    if n < 0:\n"
    "        _go_panic(\"negative shift amount\")\n"
    "    return min(n, width)\n";

Result<std::string> pythonForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                               IntegerShape s, const std::vector<int64_t>& ids, const std::vector<std::string>& x) {
  const std::string& name = op.Name;
  if (name == "integer.literal") {
    if (!decimalText(op.Text) || !inRange(s, op.Text)) {
      return unavailable(g.target, op, "literal is not a decimal integer of its type");
    }
    return op.Text.starts_with('-') ? "(" + op.Text + ")" : op.Text;
  }
  if (comparison(name)) return "(" + x[0] + " " + std::string(comparisonOperator(name)) + " " + x[1] + ")";
  if (name == "integer.value") return x[0];
  // int() truncates a floating-point operand toward zero first.
  if (name == "integer.convert") return pythonWrap(s, "int(" + x[0] + ")");
  if (name == "integer.format") return "str(" + x[0] + ")";
  if (name == "integer.negate") return pythonWrap(s, "-" + x[0]);
  if (name == "integer.complement") return pythonWrap(s, "~" + x[0]);
  if (std::string_view infix = wrappingOperator(name); !infix.empty()) {
    return pythonWrap(s, x[0] + " " + std::string(infix) + " " + x[1]);
  }
  if (name == "integer.and_not") return pythonWrap(s, x[0] + " & ~" + x[1]);
  if (name == "integer.divide") {
    g.requireHelper("helper.go.panic.python", std::string(kPythonPanic));
    g.requireHelper("helper.go.int.divide", std::string(kPythonDivide));
    return pythonWrap(s, "_go_int_divide(" + x[0] + ", " + x[1] + ")");
  }
  if (name == "integer.remainder") {
    g.requireHelper("helper.go.panic.python", std::string(kPythonPanic));
    g.requireHelper("helper.go.int.remainder", std::string(kPythonRemainder));
    return pythonWrap(s, "_go_int_remainder(" + x[0] + ", " + x[1] + ")");
  }
  if (name == "integer.shift_left" || name == "integer.shift_right") {
    // A count past the width shifts every bit out; the bound keeps Python
    // from building a huge number first.
    std::string count = "min(" + x[1] + ", " + std::to_string(s.bits) + ")";
    if (signedOperand(graph, ids[1])) {
      g.requireHelper("helper.go.panic.python", std::string(kPythonPanic));
    g.requireHelper("helper.go.shift.count", std::string(kPythonShiftCount));
      count = "_go_shift_count(" + x[1] + ", " + std::to_string(s.bits) + ")";
    }
    return pythonWrap(s, x[0] + (name == "integer.shift_left" ? " << " : " >> ") + count);
  }
  return unavailable(g.target, op, "no native form");
}

// C helpers: a division by zero stops the program as Go's does, and the
// quotient of the most negative value by -1 wraps instead of trapping.
constexpr std::string_view kCPanic =
    "static void go_panic(const char* message) {\n"
    "    fflush(stdout);\n"
    "    fprintf(stderr, \"panic: runtime error: %s\\n\", message);\n"
    "    exit(2);\n"
    "}\n";

constexpr std::string_view kCDivide =
    "static int64_t go_div_int64(int64_t a, int64_t b) {\n"
    "    if (b == 0) go_panic(\"integer divide by zero\");\n"
    "    if (b == -1) return (int64_t)(0 - (uint64_t)a);\n"
    "    return a / b;\n"
    "}\n"
    "static int64_t go_rem_int64(int64_t a, int64_t b) {\n"
    "    if (b == 0) go_panic(\"integer divide by zero\");\n"
    "    if (b == -1) return 0;\n"
    "    return a % b;\n"
    "}\n"
    "static uint64_t go_div_uint64(uint64_t a, uint64_t b) {\n"
    "    if (b == 0) go_panic(\"integer divide by zero\");\n"
    "    return a / b;\n"
    "}\n"
    "static uint64_t go_rem_uint64(uint64_t a, uint64_t b) {\n"
    "    if (b == 0) go_panic(\"integer divide by zero\");\n"
    "    return a % b;\n"
    "}\n";

// Shifts: a count at or past 64 shifts every bit out (C leaves it
// undefined), a negative signed count stops the program.
constexpr std::string_view kCShift =
    "static uint64_t go_shift_count(int64_t n) {\n"
    "    if (n < 0) go_panic(\"negative shift amount\");\n"
    "    return (uint64_t)n;\n"
    "}\n"
    "static uint64_t go_shl(uint64_t x, uint64_t n) { return n >= 64 ? 0 : x << n; }\n"
    "static int64_t go_shr_int64(int64_t x, uint64_t n) {\n"
    "    if (n >= 64) return x < 0 ? -1 : 0;\n"
    "    return x < 0 ? (int64_t)~(~(uint64_t)x >> n) : (int64_t)((uint64_t)x >> n);\n"
    "}\n"
    "static uint64_t go_shr_uint64(uint64_t x, uint64_t n) { return n >= 64 ? 0 : x >> n; }\n";

void requireCHelper(targetGen& g, const std::string& id, std::string_view text, bool cpp) {
  g.requireHelper("helper.go.panic", (cpp ? "#include <cstdio>\n#include <cstdlib>\n" : "") + std::string(kCPanic));
  g.requireHelper(id, std::string(text));
}

// A C literal of the type: the most negative 64-bit value has no literal of
// its own.
std::string cLiteral(IntegerShape s, const std::string& text, const std::string& type) {
  if (s.bits == 64 && s.isSigned && text == "-9223372036854775808") return "(-INT64_C(9223372036854775807) - 1)";
  if (s.bits == 64) return (s.isSigned ? "INT64_C(" : "UINT64_C(") + text + ")";
  return "((" + type + ")" + text + ")";
}

// C++ takes the C form: the <stdint.h> types, the same helpers, and a number
// as text through std::to_string (which writes a one-byte integer as a
// number, never as a character).
Result<std::string> cForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op, IntegerShape s,
                          const std::vector<int64_t>& ids, const std::vector<std::string>& x, bool cpp) {
  const std::string& name = op.Name;
  if (cpp && name == "integer.format") return "std::to_string(" + x[0] + ")";
  const std::string type = cTypeOf(s);
  auto cast = [&](const std::string& value) { return "((" + type + ")(" + value + "))"; };
  auto wide = [](const std::string& value) { return "(uint64_t)(" + value + ")"; };
  if (name == "integer.literal") {
    if (!decimalText(op.Text) || !inRange(s, op.Text)) {
      return unavailable(g.target, op, "literal is not a decimal integer of its type");
    }
    return cLiteral(s, op.Text, type);
  }
  if (comparison(name)) return "(" + x[0] + " " + std::string(comparisonOperator(name)) + " " + x[1] + ")";
  if (name == "integer.value") return cast(x[0]);
  if (name == "integer.convert") return cast(x[0]);
  if (name == "integer.negate") return cast("0 - " + wide(x[0]));
  if (name == "integer.complement") return cast("~" + wide(x[0]));
  // Unsigned 64-bit arithmetic never overflows into undefined behaviour and
  // keeps the low bits the narrower type takes.
  if (std::string_view infix = wrappingOperator(name); !infix.empty()) {
    return cast(wide(x[0]) + " " + std::string(infix) + " " + wide(x[1]));
  }
  if (name == "integer.and_not") return cast(wide(x[0]) + " & ~" + wide(x[1]));
  if (name == "integer.divide" || name == "integer.remainder") {
    requireCHelper(g, "helper.go.int.divide", kCDivide, cpp);
    const std::string fn = std::string(name == "integer.divide" ? "go_div_" : "go_rem_") +
                           (s.isSigned ? "int64" : "uint64");
    return cast(fn + "(" + x[0] + ", " + x[1] + ")");
  }
  if (name == "integer.shift_left" || name == "integer.shift_right") {
    requireCHelper(g, "helper.go.int.shift", kCShift, cpp);
    const std::string count = signedOperand(graph, ids[1]) ? "go_shift_count(" + x[1] + ")" : wide(x[1]);
    if (name == "integer.shift_left") return cast("go_shl(" + wide(x[0]) + ", " + count + ")");
    if (s.isSigned) return cast("go_shr_int64(" + x[0] + ", " + count + ")");
    return cast("go_shr_uint64(" + x[0] + ", " + count + ")");
  }
  // A number as text needs storage C expressions do not have.
  return unavailable(g.target, op, "no native form");
}

std::string cFormat(const std::string& type) {
  if (type == "const char*") return "%s";
  if (type == "bool") return "%s";
  if (type.empty()) return "%g";
  const bool isSigned = !type.starts_with("u");
  const std::string width = type.substr(isSigned ? 3 : 4, type.size() - (isSigned ? 3 : 4) - 2);
  return std::string("%\" ") + (isSigned ? "PRId" : "PRIu") + width + " \"";
}

}  // namespace

bool exactIntegerNativeTarget(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr && descriptor->exactIntegers != nullptr;
}

Result<std::string> exactIntegerPythonForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                           const std::vector<int64_t>& operandIDs,
                                           const std::vector<std::string>& operands) {
  return pythonForm(g, graph, op, shapeOf(op.Type), operandIDs, operands);
}

Result<std::string> exactIntegerCForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                      const std::vector<int64_t>& operandIDs, const std::vector<std::string>& operands) {
  return cForm(g, graph, op, shapeOf(op.Type), operandIDs, operands, false);
}

Result<std::string> exactIntegerCppForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                        const std::vector<int64_t>& operandIDs,
                                        const std::vector<std::string>& operands) {
  return cForm(g, graph, op, shapeOf(op.Type), operandIDs, operands, true);
}

Result<std::string> exactIntegerNativeForm(targetGen& g, const uastExecutionGraph& graph, const SemanticOperation& op,
                                           const std::vector<int64_t>& operandIDs,
                                           const std::vector<std::string>& operands) {
  const IntegerShape s = shapeOf(op.Type);
  if (s.bits == 0) return unavailable(g.target, op, "not a fixed-width integer type");
  if (operands.size() != operandIDs.size()) return unavailable(g.target, op, "operand count");
  const std::size_t need = op.Name == "integer.literal"                                    ? 0
                           : comparison(op.Name) || !wrappingOperator(op.Name).empty() ||
                                   op.Name == "integer.and_not" || op.Name == "integer.divide" ||
                                   op.Name == "integer.remainder" || op.Name == "integer.shift_left" ||
                                   op.Name == "integer.shift_right"
                               ? 2
                               : 1;
  if (operands.size() != need) return unavailable(g.target, op, "operand count");
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor != nullptr && descriptor->exactIntegers != nullptr) {
    return descriptor->exactIntegers(g, graph, op, operandIDs, operands);
  }
  return unavailable(g.target, op, "no exact native form for this target");
}

std::string cIntegerType(const SemanticType& type) { return cTypeOf(shapeOf(type)); }

int64_t cResultOrdinal(const universalDecodedCommon& index) {
  auto product = index.Attributes.find("result_product");
  auto ordinal = index.Attributes.find("result_ordinal");
  if (product == index.Attributes.end() || ordinal == index.Attributes.end()) return 0;
  if (!ordinal->second.is_number()) return 0;
  std::optional<int64_t> k = ordinal->second.integer();
  return k && *k >= 1 ? *k : 0;
}

std::string cDeclaredType(const SemanticType& type) {
  if (type.Kind == "string") return "const char*";
  if (type.Kind == "boolean") return "bool";
  return cIntegerType(type);
}

std::string cppDeclaredType(const SemanticType& type) {
  std::string c = cDeclaredType(type);
  return c == "const char*" ? "std::string" : c;
}

std::string cppResultType(const SemanticType& type) {
  if (type.Kind != "tuple") return cppDeclaredType(type);
  if (type.Parameters.size() == 1) return cppDeclaredType(type.Parameters[0]);
  if (type.Parameters.empty() && type.Name == "()") return "void";
  return "";
}

namespace {

constexpr std::string_view kResultStruct = "struct go_results";

// The C type of one member of a result structure: that of
// `cDeclaredType`, double for a floating-point number.
std::string cMemberType(const SemanticType& type) {
  std::string c = cDeclaredType(type);
  if (c.empty() && type.Kind == "float") c = "double";
  return c;
}

// A type read from a record's JSON form: kind, name, bits and signedness,
// and of a named type the type it is defined over (`type Meters int`
// holds the integers of int), followed as far as `shapeOf` follows it.
SemanticType typeFromJSON(const json::Value& t, int depth = 0) {
  SemanticType read;
  if (!t.is_object()) return read;
  if (const json::Value* kind = t.Find("kind"); kind != nullptr && kind->is_string()) read.Kind = kind->text();
  if (const json::Value* n = t.Find("name"); n != nullptr && n->is_string()) read.Name = n->text();
  if (const json::Value* bits = t.Find("bits"); bits != nullptr && bits->is_number()) {
    read.Bits = static_cast<int64_t>(bits->number());
  }
  if (const json::Value* sign = t.Find("signed"); sign != nullptr && sign->is_bool()) read.Signed = sign->bool_value();
  if (const json::Value* element = t.Find("element");
      read.Kind == "named" && element != nullptr && depth < kNamedTypeSteps) {
    read.Element = std::make_shared<SemanticType>(typeFromJSON(*element, depth + 1));
  }
  return read;
}

// The structure of the member types, registered with `g`; empty when a
// member has no C type.
std::string resultStruct(targetGen& g, const std::vector<SemanticType>& results) {
  std::string name(kResultStruct);
  std::string members;
  for (std::size_t i = 0; i < results.size(); ++i) {
    const std::string type = cMemberType(results[i]);
    if (type.empty()) return "";
    name += "__" + std::string(type == "const char*" ? "text" : type);
    members += " " + type + " r" + std::to_string(i + 1) + ";";
  }
  g.requireHelper("helper.c.results." + name, name + " {" + members + " };\n");
  return name;
}

// The member types of a result structure's name, in order.
std::vector<std::string> resultMembers(std::string_view type) {
  std::vector<std::string> out;
  if (!type.starts_with(kResultStruct)) return out;
  type.remove_prefix(kResultStruct.size());
  while (type.starts_with("__")) {
    type.remove_prefix(2);
    const std::size_t end = type.find("__");
    std::string member(type.substr(0, end));
    out.push_back(member == "text" ? "const char*" : member);
    if (end == std::string_view::npos) break;
    type.remove_prefix(end);
  }
  return out;
}

}  // namespace

std::string cResultType(targetGen& g, const SemanticType& type) {
  if (type.Kind != "tuple") return cDeclaredType(type);
  if (type.Parameters.size() == 1) return cDeclaredType(type.Parameters[0]);
  if (type.Parameters.size() < 2) return "";
  return resultStruct(g, type.Parameters);
}

std::string cResultMember(const std::string& value, int64_t ordinal) {
  return value + ".r" + std::to_string(ordinal);
}

bool cWithoutResults(const universalDecodedCommon& function) {
  const std::shared_ptr<SemanticType>& result = function.Type.Result;
  return result && result->Kind == "tuple" && result->Parameters.empty() && result->Name == "()";
}

bool cTypedSignature(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* f = graph.decoded(id);
  if (f != nullptr && cWithoutResults(*f)) return true;
  if (f != nullptr && f->Type.Result && !cDeclaredType(*f->Type.Result).empty()) return true;
  for (const universalChild& p : graph.many(id, "parameter")) {
    const universalDecodedCommon* c = graph.decoded(p.ID);
    if (c != nullptr && !cDeclaredType(c->Type).empty()) return true;
  }
  return false;
}

std::string cValueType(targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return "";
  if (c->Kind == "typed_operation" && c->Operation.Typed) {
    const SemanticOperation& op = *c->Operation.Typed;
    if (comparison(op.Name)) return "bool";
    if (op.Name == "integer.format") return "";
    return cIntegerType(op.Type);
  }
  if (c->Kind == "literal") {
    if (c->Operation.LiteralKind == "string") return "const char*";
    return c->Operation.LiteralKind == "boolean" && c->Type.Kind == "boolean" ? "bool" : "";
  }
  // An element of a vector of texts, or of truth values (an array of bool).
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (c->Kind == "index" && descriptor != nullptr && descriptor->nativeTypes.textElementsAsPointers) {
    Result<std::optional<int64_t>> value = graph.one(id, "value", false);
    if (value.ok() && value->has_value() && graph.many(id, "argument").size() == 1) {
      const nativeKind element = nativeElementKind(g, graph, **value);
      if (element == nativeKind::text) return "const char*";
      if (element == nativeKind::truth && IsLanguage(g.target, LanguageId::C)) return "bool";
    }
  }
  // A joined text: a `+` of texts, or paste0.
  if (c->Kind == "binary" && textConcatenation(*c)) return "const char*";
  // A logical operation the source's checker typed as a truth value.
  if ((c->Kind == "binary" || c->Kind == "unary") && c->Type.Kind == "boolean") return "bool";
  if (c->Kind == "identifier") {
    std::string type = cDeclaredType(c->Type);
    if (!type.empty()) return type;
    auto declared = g.cTypes.find(g.name(c->Name));
    if (declared != g.cTypes.end()) return declared->second;
    // A program function read as a value: a pointer to it.
    const std::string n = g.name(c->Name);
    const bool local = std::any_of(g.declared.begin(), g.declared.end(), [&](const auto& s) { return s.contains(n); });
    // A local renamed apart from the function of its name holds no function.
    const bool rebound = std::any_of(g.bindings.begin(), g.bindings.end(), [&](const auto& s) { return s.contains(n); });
    if (descriptor != nullptr && descriptor->nativeTypes.functionValuesAsPointers && !local && !rebound &&
        g.uastFunctions.contains(n)) {
      return cFunctionPointerType(g, graph, n);
    }
    return "";
  }
  if (c->Kind == "call") {
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
    if (callee.ok() && callee->has_value()) {
      const universalDecodedCommon* named = graph.decoded(**callee);
      // A join, or the letters of one text changed; over a vector, a vector.
      if (named != nullptr && named->Kind == "identifier" &&
          (named->Name == "paste0" || named->Name == "paste" || named->Name == "toupper" ||
           named->Name == "tolower") &&
          !g.uastFunctions.contains(g.name(named->Name))) {
        if (uastVectorValued(g, graph, id)) return "";
        if (named->Name.starts_with("paste") || nativeValueKind(g, graph, id) == nativeKind::text) return "const char*";
      }
      // Java's Arrays.toString gives one held text.
      if (named != nullptr && named->Kind == "identifier" && named->Name == "Arrays.toString" &&
          !g.uastFunctions.contains(g.name(named->Name))) {
        return "const char*";
      }
      // The format operation gives one text, as R's format of one number
      // does.
      if (named != nullptr && named->Kind == "identifier" &&
          (named->Name == "sprintf" ||
           (named->Name == "format" && graph.document != nullptr &&
            IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R))) &&
          !g.uastFunctions.contains(g.name(named->Name))) {
        return "const char*";
      }
      // A program function whose returns all give texts.
      if (named != nullptr && named->Kind == "identifier") {
        auto function = g.uastFunctions.find(g.name(named->Name));
        if (function != g.uastFunctions.end() && givesInferredText(g, graph, function->second)) return "const char*";
      }
    }
    auto arity = c->Attributes.find("result_arity");
    auto types = c->Attributes.find("result_types");
    if (arity == c->Attributes.end() || types == c->Attributes.end()) return "";
    if (!arity->second.is_number() || !types->second.is_array()) return "";
    const std::vector<json::Value>& items = types->second.items();
    if (arity->second.number() != static_cast<double>(items.size())) return "";
    if (items.size() == 1) return cDeclaredType(typeFromJSON(items[0]));
    if (items.size() < 2) return "";
    std::vector<SemanticType> results;
    for (const json::Value& t : items) results.push_back(typeFromJSON(t));
    return resultStruct(g, results);
  }
  if (c->Kind == "index") {
    const int64_t ordinal = cResultOrdinal(*c);
    Result<std::optional<int64_t>> value = graph.one(id, "value", false);
    if (ordinal < 1 || !value.ok() || !value->has_value()) return "";
    const std::vector<std::string> members = resultMembers(cValueType(g, graph, **value));
    return ordinal <= static_cast<int64_t>(members.size()) ? members[static_cast<std::size_t>(ordinal - 1)] : "";
  }
  return "";
}

// The print type of a Go float64 in `cTypedPrint`: no C type is named so.
constexpr std::string_view kGoFloat = "go float64";
// The print type of a value the source holds as an integer and C as a
// double.
constexpr std::string_view kSourceInteger = "source integer";
// The print type of a Python program's number of open kind.
constexpr std::string_view kShownNumber = "shown number";
// The print type of a float its source writes its own way.
constexpr std::string_view kStyledFloat = "styled float";
// The print type of a Python list's text.
constexpr std::string_view kPythonList = "python list";

std::optional<std::string> cTypedPrint(targetGen& g, const uastExecutionGraph& graph, const std::vector<int64_t>& argumentIDs,
                                       const std::vector<std::string>& arguments, bool lineEnd) {
  if (argumentIDs.size() != arguments.size() || arguments.empty()) return std::nullopt;
  std::vector<std::string> types;
  bool typed = false;
  for (std::size_t k = 0; k < argumentIDs.size(); ++k) {
    const int64_t id = argumentIDs[k];
    // A Python list (or a Java array) comes as its text, held for the
    // print to release.
    if (wholeCall(arguments[k], "py_list_text_numbers") || wholeCall(arguments[k], "py_list_text_texts") ||
        wholeCall(arguments[k], "py_list_text_truths") || wholeCall(arguments[k], "java_list_text_numbers") ||
        wholeCall(arguments[k], "java_list_text_texts") || wholeCall(arguments[k], "java_list_text_truths")) {
      types.emplace_back(kPythonList);
      typed = true;
      continue;
    }
    types.push_back(cValueType(g, graph, id));
    if (!types.back().empty() && types.back() != "const char*") typed = true;
    // A text held in a name or made by an expression: the untyped form
    // tells only string constants and paste calls by their text.
    const universalDecodedCommon* c = graph.decoded(id);
    if (types.back() == "const char*" && c != nullptr && c->Kind != "literal") typed = true;
    // A truth value the source's checker did not type (R's 3 > 2, a name
    // assigned one) prints as one, not as the number C holds it in.
    if (types.back().empty() && nativeValueKind(g, graph, id) == nativeKind::truth) {
      types.back() = "bool";
      typed = true;
    }
    // A value its source holds as an integer prints its digits.
    if (types.back().empty() && sourceIntegerValue(graph, id) && nativeValueKind(g, graph, id) == nativeKind::number &&
        !uastVectorValued(g, graph, id)) {
      types.back() = kSourceInteger;
      typed = true;
    }
    // A float prints as its source writes it (Python's 3.0 and 0.1, Java's
    // 1.0E7, Rust's 3), where %g keeps six digits.
    // A value the reading does not know (a call of a function given as an
    // argument) C prints as the double it holds, as it would here.
    if (types.back().empty() && styledFloatValue(graph, id) && nativeValueKind(g, graph, id) != nativeKind::text &&
        nativeValueKind(g, graph, id) != nativeKind::truth && !uastVectorValued(g, graph, id)) {
      types.back() = kStyledFloat;
      typed = true;
    }
    // A Go float64 prints as Go's shortest text, where %g keeps six digits.
    if (types.back().empty() && goFloat64Value(graph, id)) {
      types.back() = kGoFloat;
      typed = true;
    }
    // A number of a Python program whose kind the reading leaves open (a
    // count a float is added to): its digits where it is whole, else
    // Python's repr, where %g keeps six digits.
    if (types.back().empty() && sourceFloatStyle(graph) == floatStyle::python && !sourceIntegerValue(graph, id) &&
        nativeValueKind(g, graph, id) == nativeKind::number && !uastVectorValued(g, graph, id)) {
      types.back() = kShownNumber;
      typed = true;
    }
  }
  if (!typed) return std::nullopt;
  // A truth value is written in its source's words (the language table's);
  // a source printing numbers for them (C, C++) reads true and false here.
  const std::optional<LanguageId> source =
      graph.document != nullptr ? LanguageNamed(graph.document->Origin.SourceLanguage) : std::nullopt;
  const bool sourceWords = source && !Info(*source).true_word.empty();
  const std::string truthWords = sourceWords ? "\"" + std::string(Info(*source).true_word) + "\" : \"" +
                                                   std::string(Info(*source).false_word) + "\""
                                             : std::string("\"true\" : \"false\"");
  std::string format;
  std::string values;
  std::size_t shown = 0;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) format += ' ';
    values += ", ";
    // A number an R program prints comes as its text.
    if (rDigitsCall(arguments[i])) {
      format += "%s";
      values += arguments[i];
      continue;
    }
    format += types[i] == kGoFloat || types[i] == kStyledFloat || types[i] == kShownNumber || types[i] == kPythonList ? "%s"
              : types[i] == kSourceInteger                   ? "%lld"
                                                             : cFormat(types[i]);
    if (types[i] == kPythonList) {
      values += cShownText(arguments[i], true, shown);
    } else if (types[i] == kStyledFloat) {
      values += styledFloatTextOf(g, graph, argumentIDs[i], arguments[i]).value_or("");
    } else if (types[i] == kShownNumber) {
      values += shownNumberText(g, graph, arguments[i]).value_or("");
    } else if (types[i] == kSourceInteger) {
      values += integerDigitsForm(g.target, arguments[i]);
    } else if (types[i] == kGoFloat) {
      values += goFloatText(g, arguments[i]).value_or("");
    } else if (types[i] == "bool") {
      // R writes TRUE and FALSE, Go true and false, Python True and False.
      values += "(" + arguments[i] + ") ? " + truthWords;
    } else if (types[i].empty()) {
      values += "(double)(" + arguments[i] + ")";
    } else if (types[i] == "const char*") {
      values += cShownText(arguments[i], cOwnedText(g, graph, argumentIDs[i], arguments[i]), shown);
    } else {
      values += arguments[i];
    }
  }
  if (shown > 0) requireCTextHelper(g);
  return cReleasingPrint("printf(\"" + format + (lineEnd ? "\\n" : "") + "\"" + values + ")", shown);
}

}  // namespace qm
