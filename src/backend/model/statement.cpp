/*
 * Names a node's record type by using its kind as index into tables built from the enums' own kind
 * list.
 */
#include "backend/model/statement.h"

#include <cstddef>
#include <iterator>

namespace qm {

namespace {

constexpr const char* kStmtNames[] = {
#define QM_STMT_KIND(kind) #kind "Stmt",
#include "backend/model/statement_kinds.def"
};

constexpr const char* kExprNames[] = {
#define QM_EXPR_KIND(kind) #kind "Expr",
#include "backend/model/statement_kinds.def"
};

// Adding a kind breaks the build until the literal count is raised.
static_assert(std::size(kStmtNames) == kStmtKindCount && kStmtKindCount == 10);
static_assert(std::size(kExprNames) == kExprKindCount && kExprKindCount == 9);

}  // namespace

const char* Stmt::TypeName() const { return kStmtNames[static_cast<std::size_t>(kind_)]; }

const char* Expr::TypeName() const { return kExprNames[static_cast<std::size_t>(kind_)]; }

}  // namespace qm
