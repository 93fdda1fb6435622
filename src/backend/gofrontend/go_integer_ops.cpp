/*
 * Maps Go operators and basic kind names to typed integer operations through constant tables, and
 * builds the expression nodes that carry them. A caller looks up the operation name, settles on a
 * type, then hands both to goIntegerOperation, which checks neither the name nor the operand
 * count. Nothing is kept between calls; the feature set belongs to the caller.
 */
#include "backend/gofrontend/go_integer_ops.h"

#include <array>
#include <utility>

#include "backend/semantic/typed_operation.h"

namespace qm {

namespace {

struct OperatorRow {
  std::string_view op;
  std::string_view operation;
};

constexpr std::array<OperatorRow, 3> kUnary = {{
    {"+", "integer.value"},
    {"-", "integer.negate"},
    {"^", "integer.complement"},
}};

// Rows match on the whole operator text, so their order is free: "&^" cannot stop at the "&" row.
constexpr std::array<OperatorRow, 17> kBinary = {{
    {"+", "integer.add"},
    {"-", "integer.subtract"},
    {"*", "integer.multiply"},
    {"/", "integer.divide"},
    {"%", "integer.remainder"},
    {"&", "integer.and"},
    {"|", "integer.or"},
    {"^", "integer.xor"},
    {"&^", "integer.and_not"},
    {"<<", "integer.shift_left"},
    {">>", "integer.shift_right"},
    {"==", "integer.equal"},
    {"!=", "integer.not_equal"},
    {"<", "integer.less"},
    {"<=", "integer.less_equal"},
    {">", "integer.greater"},
    {">=", "integer.greater_equal"},
}};

struct BasicRow {
  std::string_view kind;
  int64_t bits;
  bool isSigned;
};

constexpr std::array<BasicRow, 13> kFixed = {{
    {"int", 64, true},    {"int64", 64, true},   {"int8", 8, true},     {"int16", 16, true},
    {"int32", 32, true},  {"rune", 32, true},    {"uint", 64, false},   {"uint64", 64, false},
    {"uintptr", 64, false}, {"uint8", 8, false}, {"byte", 8, false},    {"uint16", 16, false},
    {"uint32", 32, false},
}};

}  // namespace

// The flag picks the table because spellings overlap: "-" gives "integer.negate" when unary,
// "integer.subtract" otherwise.
std::string nativeGoIRIntegerOperation(std::string_view op, bool unary) {
  if (unary) {
    for (const OperatorRow& row : kUnary) {
      if (row.op == op) return std::string(row.operation);
    }
    return "";
  }
  for (const OperatorRow& row : kBinary) {
    if (row.op == op) return std::string(row.operation);
  }
  return "";
}

bool nativeFixedIntegerBasic(std::string_view basicKind, SemanticType& out) {
  out = SemanticType{};
  out.Kind = "integer";
  out.TypeOrigin = "explicit";
  for (const BasicRow& row : kFixed) {
    if (row.kind == basicKind) {
      out.Bits = row.bits;
      out.Signed = row.isSigned;
      return true;
    }
  }
  // The kind stays "integer" even here, so callers must test the returned bool, not `out.Kind`.
  out.Bits = 0;
  out.Signed = true;
  return false;
}

// Gives the same fields as the "int" row of kFixed.
SemanticType goDefaultIndexType() {
  SemanticType t;
  t.Kind = "integer";
  t.Bits = 64;
  t.Signed = true;
  t.TypeOrigin = "explicit";
  return t;
}

ExprRef goIntegerOperation(std::set<std::string>& features, const std::string& name, const SemanticType& type,
                           std::vector<ExprRef> operands, const SpanRef& span, std::string text) {
  auto operation = std::make_shared<SemanticOperation>();
  operation->Name = name;
  operation->Type = type;
  operation->Type.TypeOrigin = name == "integer.convert" ? "explicit" : "inferred";
  operation->Text = std::move(text);
  // Must run before `operation` is moved into the expression below; repeated types leave a single
  // entry.
  features.insert(integerFeature(operation->Type));

  // The type sits on the typed operation; the expression's own Type is left unset.
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "typed_operation";
  e->TypedOperation = std::move(operation);
  e->Source = copySpan(span);
  e->Arguments.reserve(operands.size());
  // A null operand still takes its slot, so later operands keep their positions.
  for (ExprRef& operand : operands) {
    SemanticArgument arg;
    arg.Value = std::move(operand);
    e->Arguments.push_back(std::move(arg));
  }
  return e;
}

}  // namespace qm
