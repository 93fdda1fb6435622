/*
 * Refuses every call with an error and leaves the given model unchanged.
 */
#include "backend/semantic/semantic_closure.h"

namespace qm {

Error buildSemanticClosureMatrices(SemanticClosureMatrix&) {
  return Error::New("semantic closure matrices are not available");
}

}  // namespace qm
