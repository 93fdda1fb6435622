// State the expression and statement lowering keeps beside the lowerer's
// own fields: enclosing loops for `continue`, the body whose statements may
// defer calls, counters of its temporaries, the bound of type mappings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/gofrontend/go_answer.h"
#include "backend/gofrontend/go_type_budget.h"

namespace qm {

struct GoLowerScopes {
  // Enclosing loops, innermost last: the loop's label (empty when none) and
  // its post statement (kNoId when none), so that a `continue` aimed at a
  // three-clause loop runs the post statement first.
  struct Loop {
    std::string Label;
    gofront::NodeId Post = gofront::kNoId;
  };
  std::vector<Loop> loops;
  // Label of the statement being lowered under a labeled statement.
  std::string pendingLabel;
  // The body block whose own statements may defer calls.
  gofront::NodeId deferBody = gofront::kNoId;
  int64_t deferTempSeq = 0;
  int64_t typeSwitchSeq = 0;
  // Bound and memory of the file's type mappings.
  GoTypeBudget typeBudget;
};

}  // namespace qm
