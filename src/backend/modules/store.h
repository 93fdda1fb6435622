// The module store and module linking: the per-user store on disk, the
// normalisation of Go package references and the linker that brings the
// modules a program names into it.
#pragma once

#include <string>
#include <string_view>

#include "backend/model/program.h"
#include "backend/modules/merkle_roots.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// "needed", "references" or "all"; empty means "needed".
using SemanticModuleEmbeddingMode = std::string;

struct SemanticModuleStore {
  std::string Root;
  // Creates "index", "cache", "modules" and "locks" under `root` and
  // "download" beside it (mode 0755, ancestors included).
  static Error ensure(std::string_view root);
};

// The root of the user's module store, its layout made sure of; "cannot
// resolve user module store" when no base directory can be found.
Result<std::string> DefaultSemanticModuleStore();

// For Go programs: module references outside the main module become
// "pkg:go:" package references, copied into the universal AST's origin.
void NormalizeGoPackageModuleReferences(SemanticProgram* program, std::string_view base_dir);

struct SemanticModuleLinkOptions {
  std::string BaseDir;
  bool EmbedAll = false;
  SemanticModuleEmbeddingMode Mode;
};

struct UniversalModuleResolver {
  // Links the modules the program names into it, in place.
  Error LinkSemanticDependenciesWithOptions(std::string_view store_root, SemanticProgram* program,
                                            const SemanticModuleLinkOptions& options);
};

}  // namespace qm
