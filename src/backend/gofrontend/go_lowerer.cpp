/*
 * Gives the lowering operations their shared services: source spans and positions, the keeping of
 * failures, and literals for constants the checker has computed. Neither `fail` nor `refuse` stops
 * the lowering; each leaves an error in `err` and, when `diagnostics` is set, adds a record there.
 * The constant conversion reports through `fail` and returns null, so its callers must test the
 * result.
 */
#include "backend/gofrontend/go_lowerer.h"

#include <utility>

#include "backend/frontend/modern_frontend.h"

namespace qm {

using gofront::GoNode;
using gofront::NodeId;

GoFailureNode goFailureNode(const GoNode& node) { return GoFailureNode{node.type, node.pos, node.end}; }

std::shared_ptr<SemanticSourceSpan> goScalarLowerer::span(NodeId id) const {
  auto out = std::make_shared<SemanticSourceSpan>();
  const GoNode& n = node(id);
  // Without a start the span is returned with no file or offsets, never as null. A start without a
  // valid stop fills just the file and the start fields.
  if (!n.start.valid()) return out;
  out->File = answer->FileName(n.start);
  out->StartOffset = n.start.offset;
  out->StartLine = n.start.line;
  out->StartColumn = n.start.column;
  if (n.stop.valid()) {
    out->EndOffset = n.stop.offset;
    out->EndLine = n.stop.line;
    out->EndColumn = n.stop.column;
  }
  return out;
}

std::string goScalarLowerer::position(NodeId id) const {
  const GoNode& n = node(id);
  return goPositionString(GoPositionText{answer->FileName(n.start), n.start.line, n.start.column});
}

void goScalarLowerer::fail(NodeId id, const std::string& detail) {
  const GoNode& n = node(id);
  if (!err) err = nativeGoUnsupported(GoPositionText{answer->FileName(n.start), n.start.line, n.start.column}, detail);
  if (diagnostics == nullptr) return;
  // Outside the collecting mode Record answers with an error; the kept
  // failure above is what the frontend returns.
  (void)DiagnosticContext::Record(diagnostics, nativeGoLoweringFailure(filename, goFailureNode(n), detail));
}

void goScalarLowerer::refuse(NodeId id, const std::string& detail) {
  const GoNode& n = node(id);
  // A refusal replaces an ordinary failure but not an earlier refusal: after `fail`, refusal A and
  // refusal B, A is kept. A later `fail` changes nothing, since `err` is already set.
  if (!err || err.As<finalRefusalNode>() == nullptr) {
    err = FinalFrontendRefusal(
        goPositionString(GoPositionText{answer->FileName(n.start), n.start.line, n.start.column}) +
        ": go program refused: " + detail);
  }
  if (diagnostics == nullptr) return;
  (void)DiagnosticContext::Record(diagnostics, nativeGoLoweringFailure(filename, goFailureNode(n), detail));
}

std::string goFloatLiteralText(std::string_view shortest) {
  std::string text(shortest);
  if (text.find_first_of(".ni") != std::string::npos) return text;  // a point, or Inf/NaN
  const std::size_t exponent = text.find_first_of("eE");
  // In "-3e-07" the exponent is at index 2, which gives "-3.0e-07"; text without an exponent gets
  // the suffix at its end.
  text.insert(exponent == std::string::npos ? text.size() : exponent, ".0");
  return text;
}

ExprRef nativeGoConstantExpression(goScalarLowerer& lowerer, NodeId at, const gofront::GoConstant& value) {
  auto literal = std::make_shared<SemanticExpression>();
  literal->Kind = "literal";
  literal->Source = lowerer.span(at);
  if (value.kind == "bool") {
    literal->LiteralKind = "boolean";
    literal->Text = value.exact == "true" ? "TRUE" : "FALSE";
  } else if (value.kind == "string") {
    literal->LiteralKind = "string";
    literal->Text = value.exact;
  } else if (value.kind == "int") {
    literal->LiteralKind = "number";
    literal->Text = value.exact;
  } else if (value.kind == "float") {
    // The exact value is a fraction ("2001/2"); the program computes with
    // its nearest float64, written as a floating literal of every target.
    if (value.float64.empty()) {
      lowerer.fail(at, "float constant beyond the range of float64");
      return nullptr;
    }
    literal->LiteralKind = "number";
    // Integers and floats share the literal kind "number", so the point in the text is what tells
    // them apart: a float constant 2 becomes "2.0", while "1000.5" stays as it is.
    literal->Text = goFloatLiteralText(value.float64);
  } else {
    lowerer.fail(at, value.kind == "complex" ? "complex constant lowering" : "constant kind");
    return nullptr;
  }
  return literal;
}

}  // namespace qm
