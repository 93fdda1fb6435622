// The call-resolution check: a call may carry a static record of how it binds
// to one of several candidate declarations, with its own evidence as
// matrices (obligations each candidate requires and satisfies, the cost of
// converting each argument, a priority per candidate) and the candidate it
// selects. The check derives the winner from that evidence again and accepts
// the record only when the evidence is well formed, the winner is unique and
// the selection names it.
#pragma once

#include <cstdint>

#include "backend/model/document.h"
#include "backend/model/semantic_document.h"
#include "backend/semantic/semantic_walk.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// Checks one record for a call of `arguments` arguments. The first fault in
// this order gives its message:
//   "call resolution has no valid selected candidate"
//   "call resolution matrix dimensions do not match candidates, obligations,
//    and arguments" (nothing is read from a matrix before its dimensions,
//    their product and its data length agree)
//   "call resolution obligation names must be unique and nonempty"
//   "call resolution candidates must be unique and named" (identity: name
//    and declaration)
//   per candidate in order: "call resolution priority must be finite and
//    nonnegative", "call resolution obligation planes must be binary and
//    satisfied implies required", "call resolution conversion costs must be
//    finite and nonnegative"
//   "call resolution is ambiguous at the minimum matrix score"
//   "selected call candidate %d does not match matrix result %d"
// The winner has the fewest missing obligations, then the lowest conversion
// cost (summed in argument order), then the lowest priority.
Error validateCallResolution(const SemanticCallResolution& resolution, int64_t arguments);

// The visitor of the document walk: fails with "call resolution attached to
// non-call expression" for a resolution on an expression whose kind is not
// "call", checks every other resolution, and remembers that one was met.
class callResolutionVisitor final : public SemanticVisitor {
 public:
  Error EnterExpression(SemanticExpression& expression) override;
  Error EnterStatement(SemanticStatement&) override { return {}; }
  Error LeaveExpression(SemanticExpression&) override { return {}; }
  Error LeaveStatement(SemanticStatement&) override { return {}; }

  bool exact = false;
};

// Walks the document and checks the resolution of every call; true when any
// call carries one. On an error the flag is false. The document is not
// changed.
Result<bool> validateCallResolutions(SemanticDocumentWire& document);

}  // namespace qm
