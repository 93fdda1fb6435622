#include "backend/gofrontend/go_lowerer.h"

namespace qm {

const GoLoweringSeams& nativeGoLoweringSeams() {
  // The expression, statement, function and type lowering are not wired in
  // yet: every top-level declaration but imports is refused.
  static const GoLoweringSeams seams;
  return seams;
}

}  // namespace qm
