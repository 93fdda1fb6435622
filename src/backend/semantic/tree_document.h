// The statement tree written as semantic document nodes, the pre-order
// numbering of a document tree, the scope-neutral canonical form of a tree's
// JSON, and the dialect check. The conversion sets kinds and members only:
// ids, types, scopes, semantics, effects, bindings and spans come later
// (assignDocumentIDs, decorateDocument).
//
// Conversions and numbering recurse once per tree level and refuse a tree
// deeper than kSemanticTreeDepthLimit ("semantic tree deeper than %d levels").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/model/document.h"
#include "backend/model/statement.h"
#include "backend/semantic/document_tree.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// A statement of the tree as a document node. An absent statement gives
// "nil semantic statement", an absent required expression "nil semantic
// expression"; a typed operation is validated for its operand count first.
Result<SemanticStatement> documentStatement(const Stmt* statement);
Result<SemanticExpression> documentExpression(const Expr* expression);
Result<std::vector<SemanticArgument>> documentArguments(const std::vector<Arg>& arguments);

// Numbers the tree in place in pre-order from 0: a statement, then its
// expression, condition, sequence, patterns, then, else, body and
// statements; an expression, then its left, right, value, argument values,
// and for a function each parameter followed by its default, then the body.
// Fails only for a tree deeper than the depth limit.
Error assignDocumentIDs(SemanticStatement& root);

// The text read as one JSON value, every "scope" member at any depth set to
// 0, numbers re-rendered in shortest form, written compact with sorted keys.
// A text that is not one JSON value (or holds a number out of range) comes
// back unchanged.
std::string canonicalizeScopeIDs(std::string_view text);

// "semantic dialect missing name"; "semantic dialect %q has operation
// without id or kind"; the first fault in list order.
Error validateDialects(const std::vector<SemanticDialect>& dialects);

}  // namespace qm
