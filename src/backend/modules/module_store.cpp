/*
 * Keeps modules in directories named by their cache key, under a root found from the environment
 * or a configuration file beside the executable. Writing completes and verifies the record, fills
 * a temporary sibling directory and moves it into place as the last step. Reading goes the other
 * way: the program is parsed from module.spz, joined with its metadata and verified against the
 * directory name. Lookup by identity scans the metadata files and then opens the match, so it
 * passes the same checks as a read by key.
 */
#include "backend/modules/module_store.h"

#include <unistd.h>

#include <cstdlib>

#include "backend/modules/module_fs.h"
#include "backend/modules/se_text.h"
#include "backend/modules/spz.h"
#include "backend/uast/document.h"
#include "support/format.h"
#include "support/json.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::TrimSpaceText;

struct SemanticPathConfig {
  std::string BaseRoot;
};

// An unset variable and an empty one look the same to the callers, which then try the next source.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// Matches the "<cache key>.tmp-<pid>" directories of Put. A cache key is hexadecimal, so a
// finished module never matches.
bool IsTemporaryName(std::string_view name) { return name.find(".tmp-") != std::string_view::npos; }

}  // namespace
}  // namespace qm

// The record macro stands at global scope, so the namespace is closed before it and reopened
// after; the struct in the unnamed namespace can still be named through qm.
QM_JSON_RECORD(qm::SemanticPathConfig, QM_JSON_FIELD(qm::SemanticPathConfig, BaseRoot, "base_root"));

namespace qm {

std::string semanticPathConfigFile() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  // readlink adds no terminating zero, so the text is built from the returned length.
  std::string exe(buffer, static_cast<size_t>(n));
  return modfs::Join(modfs::DirName(exe), "semantic-path.json");
}

std::string semanticBaseRoot() {
  if (std::string base = TrimSpaceText(Env("SEMANTIC_MODULE_BASE")); !base.empty()) return base;
  if (std::string config = semanticPathConfigFile(); !config.empty()) {
    // A configuration file that is missing, does not parse or holds a blank base_root is no error;
    // the search goes on with the environment.
    if (auto text = modfs::ReadFile(config); text.ok()) {
      SemanticPathConfig parsed;
      if (json::Unmarshal(*text, parsed).ok() && !TrimSpaceText(parsed.BaseRoot).empty()) return parsed.BaseRoot;
    }
  }
  if (std::string local = Env("LOCALAPPDATA"); !local.empty()) return local;
  if (std::string cache = Env("XDG_CACHE_HOME"); !cache.empty()) return cache;
  if (std::string home = Env("HOME"); !home.empty()) return modfs::Join(home, ".cache");
  return "";
}

Result<SemanticModuleStore> DefaultSemanticModuleStore() {
  std::string base = semanticBaseRoot();
  if (base.empty()) return Error::New("cannot resolve user module store");
  SemanticModuleStore store;
  // A base of "/home/u/.cache" gives "/home/u/.cache/Semantic/Modules", and Ensure then puts
  // "download" at "/home/u/.cache/Semantic/download".
  store.Root = modfs::Join(modfs::Join(base, "Semantic"), "Modules");
  QM_TRY(store.Ensure());
  return store;
}

Error SemanticModuleStore::ensure(std::string_view root) {
  std::string r(root);
  for (const char* sub : {"index", "cache", "modules", "locks"}) QM_TRY(modfs::MakeDirs(modfs::Join(r, sub)));
  return modfs::MakeDirs(modfs::Join(modfs::DirName(r), "download"));
}

Error SemanticModuleStore::Ensure() const { return ensure(Root); }

Result<std::vector<std::string>> SemanticModuleStore::ListModules() const {
  QM_TRY(Ensure());
  QM_TRY_ASSIGN(std::vector<modfs::DirEntry> entries, modfs::ReadDir(modfs::Join(Root, "modules")));
  std::vector<std::string> names;
  for (const modfs::DirEntry& e : entries) {
    if (e.IsDir && !IsTemporaryName(e.Name)) names.push_back(e.Name);
  }
  return names;
}

// Entries whose metadata cannot be read or parsed are skipped, so one damaged module does not hide
// the others. Once an identity matches, the result of Open is final: its error is returned and no
// later entry is tried.
Result<SemanticModule> SemanticModuleStore::FindModule(std::string_view identity) const {
  QM_TRY_ASSIGN(std::vector<std::string> names, ListModules());
  for (const std::string& name : names) {
    auto text = modfs::ReadFile(modfs::Join(modfs::Join(modfs::Join(Root, "modules"), name), "module.meta"));
    if (!text.ok()) continue;
    auto meta = parseModuleMeta(*text);
    if (!meta.ok()) continue;
    if (meta->Identity == identity) return Open(name);
  }
  return modfs::ErrNotExist();
}

// Changes the caller's record: the symbol lists and the cache key stay updated even when a later
// step fails. The document is validated before the key and root checks because validation can
// complete it in place. A recorded semantic root that no longer fits the program stops the write
// before any module file is made.
Error SemanticModuleStore::Put(SemanticModule* module) const {
  if (module == nullptr || !module->Program) return Error::New("module has no program");
  QM_TRY(Ensure());
  QM_TRY(validateUniversalASTDocument(module->Program->UniversalAST.get()));
  enrichSemanticModule(module);
  QM_TRY_ASSIGN(module->CacheKey, moduleCacheKey(module));
  QM_TRY(VerifySemanticModule(module));
  std::string final_dir = modfs::Join(modfs::Join(Root, "modules"), module->CacheKey);
  // The temporary directory is a sibling of the final one, so the move stays within one parent
  // directory; the process id separates writers in different processes.
  std::string temp_dir = final_dir + ".tmp-" + std::to_string(static_cast<long long>(::getpid()));
  (void)modfs::RemoveAll(temp_dir);
  QM_TRY(modfs::MakeDirs(temp_dir));
  // The steps run inside a lambda so that an early return from any of them still reaches the
  // cleanup below.
  auto written = [&]() -> Error {
    QM_TRY_ASSIGN(std::string se, marshalSemanticSE(module->Program.get(), /*preserve_source=*/false));
    QM_TRY_ASSIGN(std::string spz, MarshalSemanticSPZ(module->Program.get()));
    QM_TRY(modfs::WriteFile(modfs::Join(temp_dir, "module.se"), se));
    QM_TRY(modfs::WriteFile(modfs::Join(temp_dir, "module.spz"), spz));
    QM_TRY_ASSIGN(std::string meta, marshalModuleMeta(*module, rfc3339Now()));
    QM_TRY(modfs::WriteFile(modfs::Join(temp_dir, "module.meta"), meta));
    // The move comes after all three files are written, so readers of the final name do not meet a
    // half-filled directory.
    return modfs::ReplaceDir(temp_dir, final_dir);
  }();
  if (written) (void)modfs::RemoveAll(temp_dir);
  return written;
}

Result<SemanticModule> SemanticModuleStore::Open(std::string_view cache_key) const {
  std::string dir = modfs::Join(modfs::Join(Root, "modules"), cache_key);
  QM_TRY_ASSIGN(std::string spz, modfs::ReadFile(modfs::Join(dir, "module.spz")));
  QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> program, ParseSemanticSPZ(spz));
  SemanticModule module;
  if (auto text = modfs::ReadFile(modfs::Join(dir, "module.meta")); text.ok()) {
    if (auto meta = parseModuleMeta(*text); meta.ok()) module = std::move(*meta);
  }
  // The directory name replaces the key read from the metadata, so verification tests the contents
  // against the place they were found in.
  module.CacheKey = std::string(cache_key);
  module.Program = program;
  QM_TRY_ASSIGN(std::string root, semanticModuleRoot(program.get()));
  // Only an empty root is filled in. A recorded one is kept, so that verification can compare it
  // with the program just parsed.
  if (module.SemanticRoot.empty()) module.SemanticRoot = root;
  QM_TRY(VerifySemanticModule(&module));
  return module;
}

}  // namespace qm
