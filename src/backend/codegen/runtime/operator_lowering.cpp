/*
 * Turns operators on runtime values into target source text. An operator selects a row of a small
 * rule matrix, and the columns of that row decide which text form is filled in from the target's
 * descriptor. Truth tests and boolean wrapping go through two shared helpers, so the unary,
 * logical and conditional forms agree on them. Only the iteration snapshot changes the generation:
 * it records a helper once and later calls find it again through its stored text.
 */
#include "backend/codegen/runtime/operator_lowering.h"

#include <optional>
#include <vector>

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm {
namespace {

// These indices must follow the row order of expressionRuleMatrix, and kRules its column count;
// changing one without the other selects the wrong rule.
constexpr int kRowPlus = 0;
constexpr int kRowMinus = 1;
constexpr int kRowNot = 2;
constexpr int kRowAnd = 3;
constexpr int kRowOr = 4;
constexpr int kRowComplement = 5;
constexpr int kRules = 4;

// The product of the one-hot row `row` with the rule matrix.
std::vector<double> ruleOf(int row) {
  // A 1 x 6 row with a single 1 times the 6 x 4 matrix yields just the chosen row. For kRowOr that
  // is {0, 0, -1, 0}. The entries are small whole numbers, so callers can compare the doubles
  // exactly.
  matrix::Matrix onehot = matrix::NewMatrix(1, 6);
  onehot.Set(0, row, 1);
  Result<matrix::Matrix> product = onehot.Multiply(expressionRuleMatrix());
  // Both shapes are fixed above; a mismatch is a broken invariant.
  if (!product.ok()) Fault("expression rule product: " + product.error().Text());
  std::vector<double> r(kRules);
  for (int c = 0; c < kRules; ++c) r[c] = product->At(0, c);
  return r;
}

// The operators of the target (the defaults for a name that is none).
const targets::RuntimeOperators& operatorsOf(std::string_view target) {
  static const targets::RuntimeOperators kDefault;
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr ? descriptor->operators : kDefault;
}

constexpr std::string_view kSnapshotHelper = "helper.iteration.snapshot";

// The name a recorded snapshot helper defines: the word after the opening
// keyword ("func", "static RValue", "final class", ...) up to "(" or " ".
std::string recordedHelperName(std::string_view text) {
  // The trailing space in each keyword keeps "func " from matching "function ", so the order of
  // the list does not matter. A text such as "func snap(v" gives "snap".
  for (std::string_view lead : {"static RValue ", "final class ", "static class ", "func ", "fn ", "fun ", "def ",
                                "function ", "proc "}) {
    if (!text.starts_with(lead)) continue;
    std::string_view rest = text.substr(lead.size());
    std::size_t end = rest.find_first_of("( ");
    return std::string(rest.substr(0, end));
  }
  // A new helper form that opens with another keyword ends here with an empty name, so its keyword
  // has to be added to the list above.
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
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  // A name without a descriptor falls back to the generic r_truth call.
  return targets::fillForm(descriptor != nullptr ? descriptor->runtimeForms.truth : "r_truth($1)", {x});
}

std::string booleanValue(std::string_view target, std::string_view b) {
  return targets::fillForm(operatorsOf(target).boolean, {b});
}

// The sign columns are tested first: "+" returns the operand text unchanged and "-" becomes a
// dispatched subtraction from zero. What remains is "!" or the complement, told apart by the last
// column.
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
  const targets::RuntimeOperators& operators = operatorsOf(target);
  // The operand is reduced to a native boolean first, negated with the target's own operator, then
  // wrapped again as a runtime value.
  if (r[3] != 1) return booleanValue(target, std::string(operators.logicalNot) + "(" + truthCall(target, a) + ")");
  return targets::fillForm(operators.complement, {a});
}

std::string lowerLogical(const targetGen& g, std::string_view op, std::string_view a, std::string_view b) {
  const std::string& target = g.target;
  // "||" yields -1 in the connective column and "&&" yields 1, so the sign picks the connective.
  // Each operand's truth call is parenthesised to keep its grouping inside the joined expression.
  const std::vector<double> r = ruleOf(op == "||" ? kRowOr : kRowAnd);
  const bool disjunction = r[2] < 0;
  const targets::RuntimeOperators& operators = operatorsOf(target);
  const std::string_view connective = disjunction ? operators.logicalOr : operators.logicalAnd;
  return booleanValue(target,
                      "(" + truthCall(target, a) + ") " + std::string(connective) + " (" + truthCall(target, b) + ")");
}

std::string conditionalValue(const targetGen& g, std::string_view condition, std::string_view yes,
                             std::string_view no) {
  const std::string& target = g.target;
  // A native condition is a plain boolean already.
  const std::string c = g.nativeDirect ? std::string(condition) : truthCall(target, condition);
  return targets::fillForm(operatorsOf(target).conditional, {c, yes, no});
}

Result<std::string> snapshotIteration(targetGen& g, std::string_view value) {
  const targets::RuntimeOperators& operators = operatorsOf(g.target);
  // The helper's name is not stored separately, so a repeated call reads it back from the recorded
  // text instead of defining a second helper.
  auto recorded = g.helperSources.find(std::string(kSnapshotHelper));
  if (recorded != g.helperSources.end()) {
    return targets::fillForm(operators.snapshotCall, {recordedHelperName(recorded->second), value});
  }
  // Checked before a fresh name is taken, so a refused target leaves the generation unchanged.
  if (operators.snapshotHelper.empty()) return Errorf("target %s has no iteration snapshot projection", g.target);
  const std::string n = g.freshName("snapshot");
  g.requireHelper(std::string(kSnapshotHelper), targets::fillForm(operators.snapshotHelper, {n}));
  return targets::fillForm(operators.snapshotCall, {n, value});
}

}  // namespace qm
