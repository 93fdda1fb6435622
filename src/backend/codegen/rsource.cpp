/*
 * Refuses every document with a fixed error, ignoring both arguments.
 */
#include "backend/codegen/rsource.h"

namespace qm {

Result<std::string> universalRSource(const UniversalASTDocument&, bool) {
  return Error::New("R compatibility writer is not available");
}

}  // namespace qm
