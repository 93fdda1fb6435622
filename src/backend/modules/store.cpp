#include "backend/modules/store.h"

#include "support/format.h"

namespace qm {

Error SemanticModuleStore::ensure(std::string_view) {
  return Error::New("module store is not available");
}

// The per-user store location is resolved by the module store, which this
// build does not contain.
Result<std::string> DefaultSemanticModuleStore() { return Error::New("cannot resolve user module store"); }

void NormalizeGoPackageModuleReferences(SemanticProgram*, std::string_view) {}

Error UniversalModuleResolver::LinkSemanticDependenciesWithOptions(std::string_view, SemanticProgram* program,
                                                                   const SemanticModuleLinkOptions& options) {
  if (program == nullptr) return Error::New("nil semantic program");
  std::string mode = options.EmbedAll ? "all" : options.Mode.empty() ? "needed" : options.Mode;
  if (mode != "needed" && mode != "references" && mode != "all") {
    return Errorf("unknown semantic module embedding mode %q (expected needed, references, or all)", mode);
  }
  return Error::New("module linker is not available");
}

}  // namespace qm
