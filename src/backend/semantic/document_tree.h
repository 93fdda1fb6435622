// The statement tree rebuilt from the root of a semantic document: each
// document node is checked for its kind and the members that kind needs, and
// a new tree is built (the document is never changed). The first failure
// ends the conversion and no partial tree is returned.
//
// The conversion recurses once per tree level; a document nested deeper than
// kSemanticTreeDepthLimit levels is refused ("semantic tree deeper than %d
// levels"), a depth no document the JSON reader accepts can reach.
#pragma once

#include <vector>

#include "backend/model/document.h"
#include "backend/model/statement.h"
#include "support/result.h"

namespace qm {

// The deepest statement and expression nesting the tree conversions accept.
inline constexpr int kSemanticTreeDepthLimit = 1000;

// One statement. Kinds "if"/"ifstmt", "for"/"forstmt", "block", "break",
// "while"/"whilestmt", "repeat"/"repeatstmt", "return", "assign", "continue",
// "expression"; any other gives "unknown semantic statement kind %q".
Result<StmtPtr> documentStatementAST(const SemanticStatement& statement);

// An absent statement gives "semantic statement missing body".
Result<StmtPtr> documentStatementPointerAST(const SemanticStatement* statement);

// An absent expression gives "semantic expression missing".
Result<ExprPtr> documentExpressionAST(const SemanticExpression* expression);

// Arguments of a call or index: "missing semantic argument has value" for a
// missing slot that holds a value, "semantic expression missing" for a
// present one without.
Result<std::vector<Arg>> documentArgumentsAST(const std::vector<SemanticArgument>& arguments);

}  // namespace qm
