#include "backend/codegen/runtime/operator_lowering.h"

#include <optional>
#include <vector>

#include "backend/codegen/assembly/generator_primitives.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

constexpr int kRowPlus = 0;
constexpr int kRowMinus = 1;
constexpr int kRowNot = 2;
constexpr int kRowAnd = 3;
constexpr int kRowOr = 4;
constexpr int kRowComplement = 5;
constexpr int kRules = 4;

// The product of the one-hot row `row` with the rule matrix.
std::vector<double> ruleOf(int row) {
  matrix::Matrix onehot = matrix::NewMatrix(1, 6);
  onehot.Set(0, row, 1);
  Result<matrix::Matrix> product = onehot.Multiply(expressionRuleMatrix());
  // Both shapes are fixed above; a mismatch is a broken invariant.
  if (!product.ok()) Fault("expression rule product: " + product.error().Text());
  std::vector<double> r(kRules);
  for (int c = 0; c < kRules; ++c) r[c] = product->At(0, c);
  return r;
}

// Python, nim and zig spell the connectives as words.
bool wordConnectives(std::optional<L> id) { return id == L::Python || id == L::Nim || id == L::Zig; }

std::string snapshotHelper(L id, const std::string& n) {
  switch (id) {
    case L::Go:
      return "func " + n +
             "(value any) any { if value == nil { return []any{} }; if items, ok := value.([]any); ok { copied := "
             "make([]any, len(items)); copy(copied, items); return copied }; return []any{value} }\n";
    case L::Cpp:
      return "static RValue " + n +
             "(const RValue& value) { if (std::holds_alternative<std::monostate>(value.v)) return "
             "RValue(std::vector<RValue>{}); if (auto items = std::get_if<std::vector<RValue>>(&value.v)) return "
             "RValue(*items); return RValue(std::vector<RValue>{value}); }\n";
    case L::Rust:
      return "fn " + n +
             "(value: RValue) -> RValue { match value { RValue::Null => RValue::Vec(Vec::new()), RValue::Vec(items) "
             "=> RValue::Vec(items), scalar => RValue::Vec(vec![scalar]) } }\n";
    case L::Java:
      return "final class " + n +
             " { static Object call(Object value) { if (value == null) return new Object[0]; if (value instanceof "
             "Object[]) return ((Object[])value).clone(); return new Object[]{value}; } }\n";
    case L::CSharp:
      return "static class " + n +
             " { public static object Call(object value) { if (value == null) return new object[0]; if (value is "
             "object[] items) return (object[])items.Clone(); return new object[]{value}; } }\n";
    case L::Kotlin:
      return "fun " + n +
             "(value: Any?): Any { if (value == null || value === RValue.Null) return emptyArray<Any?>(); if (value "
             "is Array<*>) return value.copyOf(); return arrayOf(value) }\n";
    case L::Swift:
      return "func " + n +
             "(_ value: Any) -> Any { if case RValue.null = value { return [Any]() }; if let items = value as? [Any] "
             "{ return Array(items) }; return [value] }\n";
    case L::Python:
      return "def " + n +
             "(value):\n"
             "    if value is None: return []\n"
             "    if isinstance(value, list): return list(value)\n"
             "    return [value]\n";
    case L::Julia:
      return "function " + n +
             "(value)\n"
             "    value === nothing && return Any[]\n"
             "    value isa AbstractArray && return Any[item for item in value]\n"
             "    return Any[value]\n"
             "end\n";
    case L::Nim:
      return "proc " + n +
             "(value: RValue): RValue =\n"
             "    let source = rIter(value)\n"
             "    var copied = newSeq[RValue](source.len)\n"
             "    for i in 0..<source.len: copied[i] = source[i]\n"
             "    return rVec(copied)\n";
    case L::Zig:
      return "fn " + n +
             "(value: RValue) RValue {\n"
             "    switch (value) {\n"
             "        .null => return .{ .vec = &[_]RValue{} },\n"
             "        .vec => |items| return .{ .vec = std.heap.page_allocator.dupe(RValue, items) catch "
             "@panic(\"iteration snapshot allocation failed\") },\n"
             "        else => { const items = std.heap.page_allocator.alloc(RValue, 1) catch @panic(\"iteration "
             "snapshot allocation failed\"); items[0] = value; return .{ .vec = items }; },\n"
             "    }\n"
             "}\n";
    case L::C:
      return "static RValue " + n +
             "(RValue value) {\n"
             "    size_t count = value.t == R_NULL ? 0 : (value.t == R_VEC ? value.len : 1);\n"
             "    if (count > (size_t)-1 / sizeof(RValue)) { fprintf(stderr, \"iteration snapshot size "
             "overflow\\n\"); exit(1); }\n"
             "    if (value.t == R_VEC && count && !value.v) { fprintf(stderr, \"invalid iteration vector\\n\"); "
             "exit(1); }\n"
             "    RValue* items = count ? (RValue*)malloc(count * sizeof(RValue)) : NULL;\n"
             "    if (count && !items) { fprintf(stderr, \"iteration snapshot allocation failed\\n\"); exit(1); }\n"
             "    if (count) { if (value.t == R_VEC) memcpy(items, value.v, count * sizeof(RValue)); else items[0] = "
             "value; }\n"
             "    RValue result = {R_VEC, 0, NULL, items, count}; return result;\n"
             "}\n";
    case L::R: break;
  }
  return "";
}

std::string snapshotCall(std::optional<L> id, const std::string& n, std::string_view value) {
  if (id == L::Java) return n + ".call(" + std::string(value) + ")";
  if (id == L::CSharp) return n + ".Call(" + std::string(value) + ")";
  return n + "(" + std::string(value) + ")";
}

constexpr std::string_view kSnapshotHelper = "helper.iteration.snapshot";

// The name a recorded snapshot helper defines: the word after the opening
// keyword ("func", "static RValue", "final class", ...) up to "(" or " ".
std::string recordedHelperName(std::string_view text) {
  for (std::string_view lead : {"static RValue ", "final class ", "static class ", "func ", "fn ", "fun ", "def ",
                                "function ", "proc "}) {
    if (!text.starts_with(lead)) continue;
    std::string_view rest = text.substr(lead.size());
    std::size_t end = rest.find_first_of("( ");
    return std::string(rest.substr(0, end));
  }
  return "";
}

}  // namespace

matrixir::Matrix expressionRuleMatrix() {
  Result<matrix::Matrix> m = matrix::MatrixFromRows({
      {1, 0, 0, 0},   // unary +
      {-1, 0, 0, 0},  // unary -
      {0, 1, 0, 0},   // !
      {0, 0, 1, 0},   // &&
      {0, 0, -1, 0},  // ||
      {0, 0, 0, 1},   // ^ or ~
  });
  if (!m.ok()) Fault("expression rule matrix: " + m.error().Text());
  return *m;
}

std::string truthCall(std::string_view target, std::string_view x) {
  std::optional<L> id = LanguageNamed(target);
  const std::string v(x);
  if (id) {
    switch (*id) {
      case L::Go:
      case L::Nim:
      case L::Zig:
      case L::Swift:
      case L::Kotlin: return "rTruth(" + v + ")";
      case L::Java: return "Zdr.rTruth(" + v + ")";
      case L::Rust: return "r_truth(&" + v + ")";
      case L::CSharp: return "Zdr.Truth(" + v + ")";
      default: break;
    }
  }
  return "r_truth(" + v + ")";
}

std::string booleanValue(std::string_view target, std::string_view b) {
  std::optional<L> id = LanguageNamed(target);
  const std::string v(b);
  if (id) {
    switch (*id) {
      case L::C: return "r_bool(" + v + ")";
      case L::Cpp: return "RValue(" + v + ")";
      case L::Nim: return "rBool(" + v + ")";
      case L::Zig: return "RValue{ .boolean = " + v + " }";
      case L::Rust: return "RValue::Bool(" + v + ")";
      default: break;
    }
  }
  return "(" + v + ")";
}

Result<std::string> lowerUnary(const targetGen& g, std::string_view op, std::string_view a) {
  const std::string& target = g.target;
  int row = -1;
  if (op == "+") row = kRowPlus;
  if (op == "-") row = kRowMinus;
  if (op == "!") row = kRowNot;
  if (op == "^" || op == "~") row = kRowComplement;
  if (row < 0) return Errorf("unmodeled unary operator %q", op);
  const std::vector<double> r = ruleOf(row);
  if (r[0] == 1) return std::string(a);
  if (r[0] == -1) return emitDispatch(target, "__binary_-", {targetNumber(target, "0"), std::string(a)});
  std::optional<L> id = LanguageNamed(target);
  if (r[3] != 1) {
    const std::string negation = (id == L::Python || id == L::Nim) ? "not " : "!";
    return booleanValue(target, negation + "(" + truthCall(target, a) + ")");
  }
  if (id == L::R) return "bitwNot(as.integer(" + std::string(a) + "))";
  return "(~" + std::string(a) + ")";
}

std::string lowerLogical(const targetGen& g, std::string_view op, std::string_view a, std::string_view b) {
  const std::string& target = g.target;
  const std::vector<double> r = ruleOf(op == "||" ? kRowOr : kRowAnd);
  const bool disjunction = r[2] < 0;
  std::optional<L> id = LanguageNamed(target);
  const char* connective = wordConnectives(id) ? (disjunction ? "or" : "and") : (disjunction ? "||" : "&&");
  return booleanValue(target, Sprintf("(%s) %s (%s)", truthCall(target, a), connective, truthCall(target, b)));
}

std::string conditionalValue(const targetGen& g, std::string_view condition, std::string_view yes,
                             std::string_view no) {
  const std::string& target = g.target;
  // A native condition is a plain boolean already.
  const std::string c = g.nativeDirect ? std::string(condition) : truthCall(target, condition);
  const std::string y(yes);
  const std::string n(no);
  std::optional<L> id = LanguageNamed(target);
  if (id) {
    switch (*id) {
      case L::Go: return "func() any { if " + c + " { return " + y + " }; return " + n + " }()";
      case L::Nim: return "(if " + c + ": " + y + " else: " + n + ")";
      case L::Rust: return "(if " + c + " { " + y + " } else { " + n + " })";
      case L::Zig:
      case L::Kotlin: return "(if (" + c + ") " + y + " else " + n + ")";
      case L::Python: return "(" + y + " if " + c + " else " + n + ")";
      default: break;
    }
  }
  return "(" + c + " ? " + y + " : " + n + ")";
}

Result<std::string> snapshotIteration(targetGen& g, std::string_view value) {
  std::optional<L> id = LanguageNamed(g.target);
  auto recorded = g.helperSources.find(std::string(kSnapshotHelper));
  if (recorded != g.helperSources.end()) {
    return snapshotCall(id, recordedHelperName(recorded->second), value);
  }
  if (!id || *id == L::R) return Errorf("target %s has no iteration snapshot projection", g.target);
  const std::string n = g.freshName("snapshot");
  g.requireHelper(std::string(kSnapshotHelper), snapshotHelper(*id, n));
  return snapshotCall(id, n, value);
}

}  // namespace qm
