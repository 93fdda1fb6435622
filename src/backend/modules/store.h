// The module store and module linking as the translation pipeline sees
// them: the store (backend/modules/module_store.h), the resolver
// (backend/modules/resolver.h) and the normalisation of Go package
// references.
#pragma once

#include <string_view>

#include "backend/model/program.h"
#include "backend/modules/merkle_roots.h"
#include "backend/modules/module_store.h"
#include "backend/modules/resolver.h"

namespace qm {

// For Go programs: module references outside the main module become
// "pkg:go:" package references, copied into the universal AST's origin.
void NormalizeGoPackageModuleReferences(SemanticProgram* program, std::string_view base_dir);

}  // namespace qm
