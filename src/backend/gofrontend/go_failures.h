// Failures of the native Go frontend: how a Go position is printed, the
// diagnostic role of each syntax node type, the failure records of a
// construct outside the lowered subset and of the frontend's boundary
// (parsing, imports, type checking, declarations), and the rule that lets
// lowering go on after a type error a missing or empty package causes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "backend/semantic/failure.h"
#include "support/error.h"

namespace qm {

// Boundary roles and categories.
inline constexpr std::string_view kGoParseRole = "parse.contract";
inline constexpr std::string_view kGoParseCategory = "GO_PARSE_CONTRACT";
inline constexpr std::string_view kGoImportRole = "import.contract";
inline constexpr std::string_view kGoImportCategory = "GO_IMPORT_CONTRACT";
inline constexpr std::string_view kGoTypeRole = "type.contract";
inline constexpr std::string_view kGoTypeCategory = "GO_TYPE_CONTRACT";
inline constexpr std::string_view kGoDeclarationRole = "declaration.contract";
inline constexpr std::string_view kGoDeclarationCategory = "GO_DECLARATION_CONTRACT";

// A position as the Go parser reports it (line directives applied): line
// and column 1-based, 0 when unknown.
struct GoPositionText {
  std::string_view File;
  int64_t Line = 0;
  int64_t Column = 0;
};

// "file:line:column"; "line:column" without a file name; the column left
// out when it is 0; an unknown position (line 0) prints as the file name
// alone, or "-" when there is none.
std::string goPositionString(const GoPositionText& position);

// The diagnostic role of a syntax node by its type name ("*ast.CallExpr"):
// "access.contract", "literal.contract", "declaration.contract",
// "control.contract", "operator.contract", "call.contract",
// "assignment.contract", "return.contract", "function.contract", and
// "ast.contract" for every other type.
std::string_view goDiagnosticRole(std::string_view nodeType);

// What a failure record says of the node it is about: its syntax type name
// and its start and end positions as the parser numbers them (for the
// translated file, the byte offset plus 1).
struct GoFailureNode {
  std::string NodeType;
  int64_t Start = 0;
  int64_t End = 0;
};

// The record of a construct outside the subset: stage "SOURCE_TO_UAST",
// category and family "GO_NATIVE_UNSUPPORTED" (the family followed by ":"
// and the node's role), observed structure "go.ast.unsupported", recovery
// "SAFE_LOCAL_RECOVERY" / "ast-node-boundary". Id and signature are left to
// DiagnosticContext::Record.
SemanticFailure nativeGoLoweringFailure(std::string_view file, const GoFailureNode& node, std::string_view detail);

// The record of a boundary failure: `node` null gives node kind
// "go.ast.file" and positions 0 and 0; observed structure
// "go.ast.boundary", family = category, recovery "SAFE_STATEMENT_RECOVERY" /
// "ast-boundary", diagnostic = the error's text.
SemanticFailure nativeGoBoundaryFailure(std::string_view file, const GoFailureNode* node, std::string_view role,
                                        std::string_view category, const Error& err);

// Records the boundary failure in `diagnostics`; nothing without a context.
void recordNativeGoBoundaryFailure(DiagnosticContext* diagnostics, std::string_view file, const GoFailureNode* node,
                                   std::string_view role, std::string_view category, const Error& err);

// The error of a lowering failure: "<position>: unsupported native Go
// semantics: <detail>".
Error nativeGoUnsupported(const GoPositionText& position, std::string_view detail);

// True when a type checker's error text names a missing or empty package or
// member ("could not import", "can't find import", "undefined:",
// "undefined ", "undeclared name"): lowering then goes on with what the
// checker recorded before it stopped. An absent error is not one.
bool nativeGoBoundaryTypecheckError(const Error& err);
bool nativeGoBoundaryTypecheckText(std::string_view text);

// True when a type checker's error text refuses a constant, as Go's compiler
// does: a value its type cannot hold ("overflows", "truncated", a constant
// that cannot be converted) or a constant division by zero. Such a program never builds, so no frontend may read it.
bool nativeGoConstantTypecheckText(std::string_view text);

}  // namespace qm
