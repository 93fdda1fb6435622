// The native Go frontend from a helper's answer to a program: the boundary
// checks of the answer (parse error, import paths, the checker's first
// error, the tree depth), the name tables, the type table, the sorting of
// the top-level declarations, the root block (globals, initialisers,
// helpers callees first, main, the initialiser calls, main's body), the
// numbering and span check of the tree, its facts, and the hand-off to the
// canonical pipeline.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "backend/gofrontend/go_answer.h"
#include "backend/gofrontend/go_lowerer.h"
#include "backend/model/program.h"
#include "backend/semantic/failure.h"
#include "support/result.h"

namespace qm {

// The deepest syntax tree the frontend lowers (the file node is level 1).
inline constexpr int kGoSyntaxDepthLimit = 1000;

// The program of one Go file from the helper's answer for it. `diagnostics`
// (may be null) receives the boundary and lowering failures; `seams` are the
// lowering operations (nativeGoLoweringSeams in the product). Errors: the
// parser's error; "Go syntax tree nested deeper than 1000 levels"; a type
// error that is not a boundary error; the last refused declaration; the
// first lowering failure; the span, profile, JSON and pipeline errors of the
// assembly ("native Go facts have no raw UAST", ...).
Result<std::shared_ptr<SemanticProgram>> nativeGoProgramFromAnswer(std::string_view filename, std::string_view source,
                                                                   DiagnosticContext* diagnostics,
                                                                   const gofront::GoAnswer& answer,
                                                                   const GoLoweringSeams& seams);

// Every name of every value specification of the var and const
// declarations of all the answer's files, "_" left out.
std::set<std::string> nativeGoPackageValueNames(const gofront::GoAnswer& answer);

// The import qualifiers of the requested file: an import's own name, else
// its path after the last "/"; imports whose path does not unquote, and the
// names "", "_" and ".", left out.
std::set<std::string> nativeGoImportNames(const gofront::GoAnswer& answer);

// The identifiers of the requested file that are keys of struct composite
// literals, found by the literals' written types and by their checked types.
std::set<gofront::NodeId> nativeGoStructLiteralFieldKeys(const gofront::GoAnswer& answer);

// The zero literal of a global without a value: "FALSE" for a boolean
// type, "0" for an integer, floating-point or complex type (typed or not),
// the null literal for a function type, `""` for anything else and for an
// absent type; it carries `span`.
ExprRef nativeGoZeroExpression(const gofront::GoAnswer& answer, gofront::TypeId type,
                               const std::shared_ptr<SemanticSourceSpan>& span);

}  // namespace qm
