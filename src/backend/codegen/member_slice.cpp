// Stand-in bodies until the member, slice, pointer and fallback writers are
// written: each answers that it is not available.
#include "backend/codegen/member_slice.h"

#include "support/format.h"

namespace qm {

// A success that holds no text, which a caller can tell from an error: the outer Result says
// whether the call failed, the optional whether there is an expression.
Result<std::optional<std::string>> uastTransparentExpression(targetGen&, const uastExecutionGraph&, int64_t) {
  return std::optional<std::string>();
}

Result<std::string> uastMemberExpression(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("member expression of node %d is not available", id);
}

Result<std::string> uastSliceExpression(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("slice expression of node %d is not available", id);
}

// Returns a plain string, so unlike its neighbours it cannot report an error; the empty text is
// all a caller sees.
std::string uastCppSteppedSlice(targetGen&, std::string_view, std::string_view, std::string_view, std::string_view,
                                bool, bool) {
  return "";
}

Result<std::string> uastPointerExpression(targetGen&, const uastExecutionGraph&, int64_t id, bool) {
  return Errorf("pointer expression of node %d is not available", id);
}

Result<std::string> uastFallbackExpression(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("fallback expression of node %d is not available", id);
}

// Returns a bare Error since a statement yields no text, and leaves the body as it was.
Error uastFallbackStatement(targetGen&, const uastExecutionGraph&, int64_t id) {
  return Errorf("fallback statement of node %d is not available", id);
}

}  // namespace qm
