// The parse-node projection: a table-driven parse tree turned into a
// canonical UAST node for node, without semantic events. The structural kind
// of each node comes from the parser producer registry, three CSV files
// read relative to the working directory on every projection; without them
// every node but the root is an "OperationExpr".
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "backend/uast/document.h"
#include "matrixir/glr_stack.h"
#include "support/result.h"

namespace qm {

// The registry: "language:state" -> producer class, "language:state:symbol"
// -> producer class, "language:class" -> structural kind.
struct parseProducerRegistry {
  std::map<std::string, std::string> byState;
  std::map<std::string, std::string> byStateSymbol;
  std::map<std::string, std::string> structure;
};

// Reads "matrices/REAL_TS_MATRIX/15_construct_true_parser_kernel.csv", the
// symbols "matrices/REAL_TS_MATRIX/execution_ready/symbols.csv" (once, by
// language) and "matrices/frontend_closure/producer_spec/producer_spec.csv".
// Missing or unreadable files leave their maps empty; never fails.
parseProducerRegistry loadParseProducerRegistry();

// One node per parse node in pre-order (root 0, a "Scope" of kind "block";
// the others of the registry's structural kind, kind its construct word),
// "syntax.child" relations of role "child" with their ordinals, source spans,
// the matrix frontend's facts header, then the canonical pipeline. The walk
// keeps its own stack. Errors: "nil parse root", field-mask errors, the
// pipeline's.
Result<UniversalASTDocument> BuildCanonicalUniversalASTFromParseNode(std::string_view language,
                                                                     const matrixir::ParseNode* root);

// The UAST kind written on a projected node of a structural kind ("Scope" ->
// "block", "OperationExpr" -> "expression", "IfStmt" -> "if", ...; other
// kinds lower-cased).
std::string projectedNodeKind(std::string_view structuralKind);

}  // namespace qm
