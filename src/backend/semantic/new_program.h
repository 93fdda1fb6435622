// The constructor of a semantic program around a statement tree.
#pragma once

#include <memory>
#include <string>

#include "backend/model/program.h"

namespace qm {

struct BlockStmt;

// A program holding `body` under the evaluation contract `evaluation`
// (stored unchecked), with value model "tagged_dynamic_binary64", index base
// 1, the default value contract, origin "semantic" / "main" and the evidence
// of the tree. A tree with a typed operation anywhere gets the value model
// "tagged_exact_scalars_v1" with fixed-width integers per operation instead.
// Nothing else is set. Never fails; a null body gives evidence without nodes.
std::shared_ptr<SemanticProgram> NewSemanticProgram(std::shared_ptr<BlockStmt> body, std::string evaluation);

}  // namespace qm
