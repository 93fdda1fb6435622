/*
 * Turns what goes wrong while a Go file is read into failure records, error texts and yes-or-no
 * answers about a type checker's message. The two record builders share the stage, the language
 * and the node's data. They differ in where the role comes from: the lowering record looks it up
 * by node type, while the boundary record takes role and category from its caller. The classifiers
 * work by substring search on the message text, so they depend on the checker's exact wording.
 */
#include "backend/gofrontend/go_failures.h"

#include <array>
#include <utility>

#include "support/format.h"

namespace qm {

namespace {

constexpr std::string_view kStage = "SOURCE_TO_UAST";
constexpr std::string_view kUnsupportedCategory = "GO_NATIVE_UNSUPPORTED";

// Both views point at string literals, so a role handed out from the table stays valid for the
// life of the program.
struct RoleRow {
  std::string_view NodeType;
  std::string_view Role;
};

// Node types with a role of their own; every other type is "ast.contract".
constexpr std::array<RoleRow, 19> kRoles{{
    {"*ast.IndexExpr", "access.contract"},
    {"*ast.SelectorExpr", "access.contract"},
    {"*ast.SliceExpr", "access.contract"},
    {"*ast.BasicLit", "literal.contract"},
    {"*ast.CompositeLit", "literal.contract"},
    {"*ast.ValueSpec", "declaration.contract"},
    {"*ast.GenDecl", "declaration.contract"},
    {"*ast.DeclStmt", "declaration.contract"},
    {"*ast.RangeStmt", "control.contract"},
    {"*ast.IfStmt", "control.contract"},
    {"*ast.BranchStmt", "control.contract"},
    {"*ast.ForStmt", "control.contract"},
    {"*ast.UnaryExpr", "operator.contract"},
    {"*ast.BinaryExpr", "operator.contract"},
    {"*ast.CallExpr", "call.contract"},
    {"*ast.AssignStmt", "assignment.contract"},
    {"*ast.IncDecStmt", "assignment.contract"},
    {"*ast.ReturnStmt", "return.contract"},
    {"*ast.FuncDecl", "function.contract"},
}};

}  // namespace

std::string goPositionString(const GoPositionText& position) {
  if (position.Line <= 0) return position.File.empty() ? std::string("-") : std::string(position.File);
  std::string out(position.File);
  if (!out.empty()) out += ':';
  out += std::to_string(position.Line);
  if (position.Column != 0) out += ':' + std::to_string(position.Column);
  return out;
}

// A linear search by exact, case-sensitive name, leading "*" included. The result never refers to
// `nodeType`, so the caller may drop that string.
std::string_view goDiagnosticRole(std::string_view nodeType) {
  for (const RoleRow& row : kRoles) {
    if (row.NodeType == nodeType) return row.Role;
  }
  return "ast.contract";
}

// A "*ast.CallExpr" node gives role "call.contract" and family
// "GO_NATIVE_UNSUPPORTED:call.contract", so unsupported constructs are grouped by role while the
// category stays the same.
SemanticFailure nativeGoLoweringFailure(std::string_view file, const GoFailureNode& node, std::string_view detail) {
  const std::string role(goDiagnosticRole(node.NodeType));
  SemanticFailure f;
  f.Stage = kStage;
  f.Category = kUnsupportedCategory;
  f.SourceLanguage = "go";
  f.SourceFile = file;
  f.SourceStart = node.Start;
  f.SourceEnd = node.End;
  f.NodeKind = node.NodeType;
  f.SemanticRole = role;
  f.ExpectedSemanticClass = role;
  f.ObservedStructure = "go.ast.unsupported";
  f.Diagnostic = detail;
  f.FailureFamily = std::string(kUnsupportedCategory) + ":" + role;
  f.RecoveryKind = "SAFE_LOCAL_RECOVERY";
  f.RecoverySafety = "ast-node-boundary";
  return f;
}

SemanticFailure nativeGoBoundaryFailure(std::string_view file, const GoFailureNode* node, std::string_view role,
                                        std::string_view category, const Error& err) {
  SemanticFailure f;
  f.Stage = kStage;
  f.Category = category;
  f.SourceLanguage = "go";
  f.SourceFile = file;
  // Without a node the positions keep the values a new record starts with, and the kind stands for
  // the whole file.
  if (node != nullptr) {
    f.SourceStart = node->Start;
    f.SourceEnd = node->End;
    f.NodeKind = node->NodeType;
  } else {
    f.NodeKind = "go.ast.file";
  }
  f.SemanticRole = role;
  f.ExpectedSemanticClass = role;
  f.ObservedStructure = "go.ast.boundary";
  f.Diagnostic = err.Text();
  f.FailureFamily = category;
  f.RecoveryKind = "SAFE_STATEMENT_RECOVERY";
  f.RecoverySafety = "ast-boundary";
  return f;
}

void recordNativeGoBoundaryFailure(DiagnosticContext* diagnostics, std::string_view file, const GoFailureNode* node,
                                   std::string_view role, std::string_view category, const Error& err) {
  if (diagnostics == nullptr) return;
  // Outside the collecting mode Record answers with an error; the caller
  // decides from its own results, so the answer is not needed.
  (void)DiagnosticContext::Record(diagnostics, nativeGoBoundaryFailure(file, node, role, category, err));
}

Error nativeGoUnsupported(const GoPositionText& position, std::string_view detail) {
  return Error::New(goPositionString(position) + ": unsupported native Go semantics: " + std::string(detail));
}

bool nativeGoBoundaryTypecheckText(std::string_view text) {
  // "undefined" is listed with a colon and with a space, so the bare word followed by other
  // punctuation does not match.
  for (std::string_view marker : {"could not import", "can't find import", "undefined:", "undefined ", "undeclared name"}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  return false;
}

bool nativeGoConstantTypecheckText(std::string_view text) {
  // One marker is enough here, as in "constant 300 overflows byte". A failed conversion needs two:
  // "cannot convert" also appears for ordinary values, and only a message that holds " constant"
  // as well is about a constant.
  for (std::string_view marker : {"overflows", "(truncated)", "truncated to", "division by zero", "constant shift overflow",
                                  "constant overflow"}) {
    if (text.find(marker) != std::string_view::npos) return true;
  }
  // "cannot convert 1e300 * 1e300 (untyped float constant 1e+600) to type
  // float64".
  return text.find("cannot convert") != std::string_view::npos && text.find(" constant") != std::string_view::npos;
}

// The test of `err` comes first, so the text is searched only when there is an error.
bool nativeGoBoundaryTypecheckError(const Error& err) { return err && nativeGoBoundaryTypecheckText(err.Text()); }

}  // namespace qm
