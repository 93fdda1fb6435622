#include "backend/modules/store.h"

namespace qm {

// Go import paths stay as they are written until module references of Go
// programs are resolved against their go.mod.
void NormalizeGoPackageModuleReferences(SemanticProgram*, std::string_view) {}

}  // namespace qm
