// The typed-requirement scan: the typed integer operations a semantic
// document needs, each checked on the way. The document reader runs it on
// every document it reads and keeps only its verdict.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "backend/model/semantic_document.h"
#include "backend/semantic/semantic_walk.h"
#include "support/error.h"

namespace qm {

// The visitor of the scan. A parameter passed by value needs "integer.value"
// of the parameter's type (one operand, no text); an expression with a typed
// operation needs that operation, checked for the expression's number of
// arguments. The operands of an operation are then looked at in order: an
// argument without a value fails with "missing operation operand"; an
// argument whose typed operation does not yield an integer, or (for every
// outer operation but "integer.convert") yields a type other than the outer
// operation's declared type (the type origin aside), ends the look. Check
// errors of the operations pass unchanged.
class typedOperationVisitor final : public SemanticVisitor, public SemanticParameterVisitor {
 public:
  Error EnterExpression(SemanticExpression& expression) override;
  Error EnterStatement(SemanticStatement&) override { return {}; }
  Error LeaveExpression(SemanticExpression&) override { return {}; }
  Error LeaveStatement(SemanticStatement&) override { return {}; }
  SemanticParameterVisitor* ParameterVisitor() override { return this; }
  Error EnterParameter(SemanticParameter& parameter) override;

  // The operation names found so far, in walk order with repetitions.
  std::vector<std::string> required;
};

// The operations a document needs, in walk order with repetitions, and the
// first error of the walk (the list then holds what was found before it).
struct TypedRequirements {
  std::vector<std::string> required;
  Error error;
};
TypedRequirements typedRequirements(SemanticDocumentWire& document);

}  // namespace qm
