// Stand-in bodies until the fast paths are written: the runtime form of
// `dispatch` is complete; every native form answers that it is not available.
#include "backend/codegen/native_fast_paths.h"

#include "backend/codegen/generator_primitives.h"
#include "support/format.h"

namespace qm {

// g.nativeDirect alone picks the form. When it is set, the result is whatever nativeDispatch
// gives, an error included, with no fall back to emitDispatch.
Result<std::string> dispatch(targetGen& g, std::string_view name, const std::vector<std::string>& args) {
  if (g.nativeDirect) return nativeDispatch(g, name, args);
  return emitDispatch(g.target, name, args);
}

// Fails for every operation; the argument list is unnamed because the message reports just the
// operation and the target.
Result<std::string> nativeDispatch(targetGen& g, std::string_view name, const std::vector<std::string>&) {
  return Errorf("native dispatch of %q for target %s is not available", name, g.target);
}

std::string nativeAssignment(targetGen& g, const std::string& n, std::string_view e) { return g.assignment(n, e); }

std::string nativeExpressionStatement(targetGen& g, std::string_view e, bool) { return exprStmt(g.target, e); }

// Copies the view into a string of its own, so the result outlives the buffer `text` points into.
// The first two parameters have no effect.
std::string nativeLiteral(std::string_view, std::string_view, std::string_view text) { return std::string(text); }

// Empty for all operands. An empty optional is not an empty text, so a caller has to test it
// before reading a value.
std::optional<std::string> directVectorBinary(std::string_view, std::string_view, std::string_view,
                                              std::string_view) {
  return std::nullopt;
}

std::optional<std::string> nativeIndexExpression(std::string_view, std::string_view, std::string_view) {
  return std::nullopt;
}

std::optional<std::string> nativeBinaryExpression(std::string_view, std::string_view, std::string_view,
                                                  std::string_view) {
  return std::nullopt;
}

NativeSum nativeSumExpression(std::string_view, std::string_view) { return {}; }

std::optional<std::string> nativeLengthExpression(std::string_view, std::string_view) { return std::nullopt; }

}  // namespace qm
