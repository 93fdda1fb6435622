/*
 * Collects the names of the typed integer operations a document needs, validating them on the way.
 * The document walk calls the visitor's Enter methods, which append to its shared list, and
 * typedRequirements hands that list back with the walk's error. Names follow visiting order, and
 * repeats are kept.
 */
#include "backend/semantic/typed_requirements.h"

#include "backend/semantic/typed_operation.h"
#include "support/json.h"

namespace qm {

namespace {

// Equal in every member but the type origin.
bool sameTypeApartFromOrigin(SemanticType a, SemanticType b) {
  // Both parameters are copies, so clearing the origins leaves the callers' types intact.
  a.TypeOrigin.clear();
  b.TypeOrigin.clear();
  auto left = json::Marshal(a);
  auto right = json::Marshal(b);
  return left.ok() && right.ok() && *left == *right;
}

}  // namespace

Error typedOperationVisitor::EnterParameter(SemanticParameter& parameter) {
  if (parameter.Passing != "value") return {};
  // A by-value parameter is checked as a one-operand operation. The text stays empty because the
  // check refuses text on anything but a literal.
  SemanticOperation value{"integer.value", parameter.Type, ""};
  QM_TRY(validate(value, 1));
  required.push_back("integer.value");
  return {};
}

Error typedOperationVisitor::EnterExpression(SemanticExpression& expression) {
  if (!expression.TypedOperation) return {};
  const SemanticOperation& operation = *expression.TypedOperation;
  QM_TRY(validate(operation, static_cast<int64_t>(expression.Arguments.size())));
  // Recorded only after the check has passed, but before the operands are looked at.
  required.push_back(operation.Name);
  for (const SemanticArgument& argument : expression.Arguments) {
    if (!argument.Value) return Error::New("missing operation operand");
    if (!argument.Value->TypedOperation) continue;
    const SemanticType result = resultType(*argument.Value->TypedOperation);
    if (result.Kind != "integer") break;
    if (operation.Name != "integer.convert" && !sameTypeApartFromOrigin(result, operation.Type)) break;
  }
  return {};
}

TypedRequirements typedRequirements(SemanticDocumentWire& document) {
  typedOperationVisitor visitor;
  Error error = WalkSemanticDocument(&document, &visitor);
  // The names gathered so far are returned even when the walk fails, so callers must look at the
  // error before using them.
  return {std::move(visitor.required), std::move(error)};
}

}  // namespace qm
