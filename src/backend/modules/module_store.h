// The per-user module store on disk: where it lives, its layout, and the
// operations that list, find, write, read and verify stored modules.
//
// Layout under the store root: "index", "cache", "locks" (made, unused),
// "modules/<cache key>/" holding module.se, module.spz and module.meta,
// package directories beside "modules", and "download" beside the root.
// A module is written under "modules/<cache key>.tmp-<pid>" and moved into
// place by a rename (an existing module directory is swapped out
// atomically), so a module directory exists only complete.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/modules/module_record.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

struct SemanticModuleStore {
  std::string Root;

  // Creates Root/index, Root/cache, Root/modules, Root/locks and
  // <parent of Root>/download, in that order, ancestors included; the first
  // failure is returned.
  Error Ensure() const;
  static Error ensure(std::string_view root);

  // The module directory names in byte order (temporary directories and
  // plain files are not listed); runs Ensure first.
  Result<std::vector<std::string>> ListModules() const;
  // The first module (in cache-key order) whose stored identity equals
  // `identity`, opened; the not-found error (modfs::IsNotExist) otherwise.
  Result<SemanticModule> FindModule(std::string_view identity) const;
  // Completes the record (symbols, cache key), verifies it and writes it.
  // "module has no program" without a program. A failure removes the
  // temporary directory and leaves an older module of the key in place.
  Error Put(SemanticModule* module) const;
  // Reads the module stored under the key: module.spz required, module.meta
  // optional; the directory name is the key.
  Result<SemanticModule> Open(std::string_view cache_key) const;
};

// The path of semantic-path.json beside the executable ("" when unknown).
std::string semanticPathConfigFile();
// SEMANTIC_MODULE_BASE (trimmed), base_root of semantic-path.json,
// LOCALAPPDATA, then the user cache directory ($XDG_CACHE_HOME, else
// $HOME/.cache); "" when none gives a value.
std::string semanticBaseRoot();
// The store at <base>/Semantic/Modules, its layout made; "cannot resolve
// user module store" without a base.
Result<SemanticModuleStore> DefaultSemanticModuleStore();

// Largest module.spz a directory import takes back from the store.
inline constexpr long long kModuleCacheMaxSPZBytes = 16777216;

}  // namespace qm
