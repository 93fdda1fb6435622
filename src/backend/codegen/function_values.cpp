// Stand-in bodies until the function shape tests and function values are
// written.
#include "backend/codegen/function_values.h"

#include "support/format.h"

namespace qm {

// The graph is not read: the answer is false for each function and parameter list, and the three
// tests below work the same way.
bool uastFunctionHasExternalCapture(const uastExecutionGraph&, int64_t, const std::vector<std::string>&) {
  return false;
}

bool uastFunctionContainsLoop(const uastExecutionGraph&, int64_t) { return false; }

bool uastFunctionRequiresStatementClosure(const uastExecutionGraph&, int64_t) { return false; }

bool uastFunctionHasExplicitReturn(const uastExecutionGraph&, int64_t) { return false; }

// The result holds an error for each arity, so a caller has to check it before using the text.
Result<std::string> csharpFunctionType(int64_t arity) {
  return Errorf("C# function type of arity %d is not available", arity);
}

Error uastFunctionAssign(targetGen& g, const uastExecutionGraph&, const std::string& name, int64_t) {
  // The fixed wording holds none of the markers hybridFallbackEligible looks for, so hybridRetry
  // hands such an error back without a runtime attempt.
  return Errorf("function definition %q for target %s is not available", name, g.target);
}

Result<std::string> uastLambdaValueExpression(targetGen& g, const uastExecutionGraph&, int64_t functionID) {
  return Errorf("function value of node %d for target %s is not available", functionID, g.target);
}

}  // namespace qm
