// The state of one native Go lowering (`goScalarLowerer`), shared by every
// lowering operation of one frontend call, with its two services every
// operation uses (`span`, `fail`) and the seams through which the assembly
// reaches the expression, statement, function and type lowering.
//
// The record is made fresh for each call by the assembly and dropped with
// it; nothing in it is shared between calls or threads.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/gofrontend/go_answer.h"
#include "backend/gofrontend/go_failures.h"
#include "backend/gofrontend/go_lower_scopes.h"
#include "backend/model/document.h"
#include "backend/semantic/failure.h"
#include "matrix/matrix.h"
#include "support/error.h"

namespace qm {

struct goScalarLowerer;

using ExprRef = std::shared_ptr<SemanticExpression>;

// Helper function declarations in call order (callees first) and their call
// graph, rows and columns in the order the declarations were given.
struct GoFunctionOrder {
  std::vector<gofront::NodeId> Order;
  matrixir::SparseMatrix Graph;
};

// The lowering operations the assembly calls. A seam left empty means that
// part of the lowering is not available: the assembly then refuses every
// top-level declaration but imports.
struct GoLoweringSeams {
  // One Go expression; null only after a recorded failure.
  std::function<ExprRef(goScalarLowerer&, gofront::NodeId)> expr;
  // One Go statement.
  std::function<SemanticStatement(goScalarLowerer&, gofront::NodeId)> stmt;
  // One function declaration with a body: the "assign" statement binding it.
  std::function<SemanticStatement(goScalarLowerer&, gofront::NodeId)> function;
  // The helper declarations (file order) in call order, with the call graph.
  std::function<GoFunctionOrder(goScalarLowerer&, const std::vector<gofront::NodeId>&)> orderFunctions;
  // The semantic type of a checker type (kNoId: absent), with a fresh guard.
  std::function<SemanticType(goScalarLowerer&, gofront::TypeId)> nativeGoType;
  // The binding name of an identifier.
  std::function<std::string(goScalarLowerer&, gofront::NodeId)> name;
  // main's body block, lowered once more for the top level; empty: `stmt`.
  std::function<SemanticStatement(goScalarLowerer&, gofront::NodeId)> mainBody;

  // True when every seam but `mainBody` is set.
  bool complete() const { return expr && stmt && function && orderFunctions && nativeGoType && name; }
};

// The system's own seams (the lowering of the frontend). Built once; read
// from any thread.
const GoLoweringSeams& nativeGoLoweringSeams();

// The deepest nesting of statements the lowering follows; a deeper program
// stops the frontend with "go program nested too deeply: more than %d levels
// of statements" (the lowering recurses once a level, and the native stack
// would overflow long before the shared source bound of 1,000 levels).
inline constexpr int kMaxGoStatementNesting = 64;

struct goScalarLowerer {
  // The helper's answer: nodes, positions, the checker's records, objects
  // and types. Every span and message position is read from it.
  const gofront::GoAnswer* answer = nullptr;
  // Binding of each local variable object ("native_var_%d").
  std::map<gofront::ObjectId, std::string> symbols;
  // Semantic type of each binding name (the extension native_binding_types).
  std::map<std::string, SemanticType> types;
  // The first lowering failure; later failures never replace it.
  Error err;
  int loopDepth = 0;
  int switchDepth = 0;
  // Statements being lowered, one inside the other (bounded by
  // kMaxGoStatementNesting).
  int statementDepth = 0;
  // Binding of each declared function, by the object its name defines.
  std::map<gofront::ObjectId, std::string> functions;
  // Binding of each function declaration with a body.
  std::map<gofront::NodeId, std::string> functionDecls;
  // Binding by declared name (the last declaration of a name wins).
  std::map<std::string, std::string> functionNames;
  bool inFunction = false;
  // Integer feature names of the typed integer operations; made on first use.
  std::optional<std::set<std::string>> integerFeatures;
  // Identifiers that are field keys of struct composite literals.
  std::set<gofront::NodeId> structFieldKeys;
  std::set<std::string> packageValueNames;
  std::set<std::string> packageImports;
  // Where failures are recorded; null records nothing.
  DiagnosticContext* diagnostics = nullptr;
  // The file name as the caller gave it.
  std::string filename;
  int64_t resultTempSeq = 0;
  // An error that ends the frontend outright (a bound the lowering ran
  // into); returned in place of the kept failure once the tree is lowered.
  Error limit;
  GoLoweringSeams seams;
  // Loops, deferring bodies, temporaries and type-mapping bound of the
  // expression and statement lowering.
  GoLowerScopes lowerScopes;

  const gofront::GoNode& node(gofront::NodeId id) const { return answer->Node(id); }

  // The span of a node: its first position and the position just after it,
  // line directives applied; offsets in bytes, lines and columns 1-based.
  // A node without a position gives an empty span.
  std::shared_ptr<SemanticSourceSpan> span(gofront::NodeId id) const;

  // "file:line:column" of a node's start (see goPositionString).
  std::string position(gofront::NodeId id) const;

  // A construct outside the subset: keeps "%s: unsupported native Go
  // semantics: %s" (the node's start, the detail) when no failure is kept
  // yet, and records the failure in `diagnostics` every time.
  void fail(gofront::NodeId id, const std::string& detail);

  // A construct this frontend reads, and that the matrix frontend would
  // translate into a program printing something else: "%s: go program
  // refused: %s" ends the translation as a final refusal (no other
  // frontend is tried), in place of any failure kept before.
  void refuse(gofront::NodeId id, const std::string& detail);
};

// A float's shortest text ("2", "1e+20") as a floating literal: a point
// before the exponent or at the end ("2.0", "1.0e+20").
std::string goFloatLiteralText(std::string_view shortest);
// The literal of a constant as the checker holds it: a boolean "TRUE" or
// "FALSE", a string in Go's double-quoted form, an integer as the checker's
// exact text, a float as its nearest float64 (goFloatLiteralText), each a
// "number"; a float beyond float64's range fails, a complex constant with
// "complex constant lowering" and any other kind with "constant kind" at
// `at` (the result is then null). The literal carries the span of `at`.
ExprRef nativeGoConstantExpression(goScalarLowerer& lowerer, gofront::NodeId at, const gofront::GoConstant& value);

// The failure-record view of a node: its type name and raw positions.
GoFailureNode goFailureNode(const gofront::GoNode& node);

}  // namespace qm
