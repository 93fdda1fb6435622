// Small constructors of the statement and expression shapes the native Go
// lowering writes again and again: identifiers, literals, calls of the fixed
// helpers, transparent blocks and synthetic assignments. Every constructor
// makes new records; nothing is shared between the trees it returns.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "backend/model/document.h"

namespace qm {

using ExprRef = std::shared_ptr<SemanticExpression>;
using SpanRef = std::shared_ptr<SemanticSourceSpan>;

// A fresh copy of a span, or none.
SpanRef copySpan(const SpanRef& span);

// Kind "identifier" with the binding name.
ExprRef goIdentifier(std::string name, const SpanRef& span);

// Kind "literal" with the literal kind and text.
ExprRef goLiteral(std::string literalKind, std::string text, const SpanRef& span);

// Kind "call" with the evaluation order "eager_left_to_right", the callee and
// the arguments (each an argument with only a value).
ExprRef goCall(ExprRef callee, std::vector<ExprRef> arguments, const SpanRef& span);

// A call of one of the fixed helpers ("length", "print", "__index_set", ...).
ExprRef goHelperCall(const std::string& helper, std::vector<ExprRef> arguments, const SpanRef& span);

// Kind "binary" with the operator and both operands.
ExprRef goBinary(std::string op, ExprRef left, ExprRef right, const SpanRef& span);

// Kind "index" of `base` with one argument.
ExprRef goIndex(ExprRef base, ExprRef index, const SpanRef& span);

// Statement of kind "assign" with the operator "<-".
SemanticStatement goAssign(std::string name, ExprRef value, const SpanRef& span);

// Statement of kind "expression".
SemanticStatement goExpressionStatement(ExprRef value, const SpanRef& span);

// Statement of kind "block" marked "synthetic_scope": "transparent": it opens
// no scope of its own.
SemanticStatement goTransparentBlock(std::vector<SemanticStatement> statements, const SpanRef& span);

// True when the statement is a block marked transparent.
bool goIsTransparentBlock(const SemanticStatement& statement);

// The boolean attribute `key` of a map, false when absent or not a boolean.
bool goAttributeTrue(const JSONMap& attributes, const std::string& key);

// Deep copies: no node of the copy is shared with the original, so the
// document numbering can give every node its own id.
ExprRef goCloneExpression(const ExprRef& expression);
SemanticExpression goCloneExpressionValue(const SemanticExpression& expression);
SemanticStatement goCloneStatement(const SemanticStatement& statement);

// A record written as a free-form JSON value (types in attributes).
json::Value goTypeValue(const SemanticType& type);

}  // namespace qm
