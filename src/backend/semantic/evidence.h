// Evidence of a statement tree: the numbered nodes of a program with their
// type and effect axes, the syntax, control, data, binding, evaluation-order,
// call-mode and scope matrices, the scopes, the bindings and the contract
// vector (axes in backend/semantic/evidence_axes.h).
//
// Nodes are numbered in pre-order; the walk keeps its own stack, so a tree of
// any depth is analysed without recursion. An absent root gives a record
// without nodes (the program scope, no bindings, the contract vector); an
// absent statement or expression anywhere else, a function without a body
// included, produces no node and breaks the evaluation-order chain of its
// siblings.
//
// An identifier is linked to every binding of its name whose scope is the
// identifier's scope or encloses it, whether the binding comes before or
// after it.
#pragma once

#include <string_view>

#include "backend/model/document.h"

namespace qm {

struct BlockStmt;
struct SemanticProgram;

// The evidence of a statement tree under an evaluation contract. Never fails.
SemanticEvidence analyzeStatementTree(const BlockStmt* root, std::string_view evaluation);

// The evidence of the program's statement tree (`Body`) under its
// `Evaluation`; the program is not changed.
SemanticEvidence analyze(const SemanticProgram& program);

}  // namespace qm
