// The package import driver: one package and, level by level, the packages
// it depends on.
#include "backend/modules/package_import.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <functional>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include "backend/modules/go_modules.h"
#include "backend/modules/module_fs.h"
#include "backend/modules/package_http.h"
#include "backend/modules/package_registry.h"
#include "backend/modules/resolver.h"
#include "lang/language.h"
#include "lang/registry.h"
#include "support/format.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::AsciiSpace;
using moduletext::TrimSpaceText;
using moduletext::Lower;
using moduletext::EndsWith;
using moduletext::UnsafeRelativeName;

// Zero or less leaves the number to the hardware. A positive g_workers overrides whatever would be
// worked out from the processors.
std::atomic<int> g_processors{0};
std::atomic<int> g_workers{0};
std::mutex g_probeMutex;
std::function<void(const std::string&)> g_probe;

// Hands out a copy, so the lock is not held while the probe runs. A probe set later takes effect
// with the next package analysed.
std::function<void(const std::string&)> AnalysisProbe() {
  std::lock_guard<std::mutex> lock(g_probeMutex);
  return g_probe;
}

// Go import paths never imported as packages: a GUI toolkit's domain and
// the repositories of a text layout, an editor widget and an interval-tree
// library it pulls in.
constexpr const char* kSkippedImportPrefixes[] = {
    "gioui.org",
    "github.com/go-text/typesetting",
    "github.com/oligo/gvcode",
    "github.com/rdleal/intervalst",
};

// Directory names of the store itself, never a package directory.
constexpr const char* kReservedNames[] = {"modules", "index", "cache", "locks"};

// Absolute, or with a ".." element (either separator).
bool IsTemporaryName(std::string_view name) { return name.find(".tmp-") != std::string_view::npos; }

// Gives "" when the working directory cannot be read or does not fit the buffer; Import then
// treats the tree as not extracted and does not delete it.
std::string Absolute(const std::string& path) {
  if (!path.empty() && path.front() == '/') return cleanPath(path);
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return "";
  return cleanPath(std::string(buffer) + "/" + path);
}

std::string GoRoot() {
  // An empty GOROOT counts as unset.
  const char* root = std::getenv("GOROOT");
  return root != nullptr && *root != '\0' ? std::string(root) : std::string("/usr/local/go");
}

// Every ready unit of the manifest is present (and named safely) under `dir`.
bool UnitsPresent(const SemanticPackageManifest& manifest, const std::string& dir) {
  for (const SemanticPackageFile& file : manifest.Files) {
    // Units that are not ready, or have no stored path, are not required. A manifest with no ready
    // unit therefore passes.
    if (file.Status != "SEMANTIC_READY" || file.SemanticPath.empty()) continue;
    if (UnsafeRelativeName(file.SemanticPath)) return false;
    if (modfs::TypeOf(modfs::Join(dir, file.SemanticPath)) != modfs::EntryType::File) return false;
  }
  return true;
}

// An unreadable file, a parse failure and a manifest without files all give null, so callers treat
// a damaged manifest like an absent one.
std::shared_ptr<SemanticPackageManifest> ReadManifest(const std::string& path) {
  auto text = modfs::ReadFile(path);
  if (!text.ok()) return nullptr;
  auto manifest = parsePackageManifest(*text);
  if (!manifest.ok() || manifest->Files.empty()) return nullptr;
  return std::make_shared<SemanticPackageManifest>(std::move(*manifest));
}

std::string Stem(const std::string& file) {
  size_t dot = file.rfind('.');
  return dot == std::string::npos ? file : file.substr(0, dot);
}

// Files holds paths that begin with the walked root, while Licenses holds paths relative to it,
// ready to be joined to another directory.
struct WalkedFiles {
  std::vector<std::string> Files;
  std::vector<std::string> Licenses;
};

// The files below `root`, directories in name order; links are passed over.
Result<WalkedFiles> WalkPackage(const std::string& root, bool go) {
  WalkedFiles out;
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    std::string dir = stack.back();
    stack.pop_back();
    QM_TRY_ASSIGN(std::vector<modfs::DirEntry> entries, modfs::ReadDir(dir));
    std::vector<std::string> subdirs;
    for (const modfs::DirEntry& e : entries) {
      std::string path = modfs::Join(dir, e.Name);
      struct stat st {};
      // lstat looks at the link itself, so a symbolic link is neither a directory nor a regular
      // file here. Following links could loop or lead out of the package.
      if (::lstat(path.c_str(), &st) != 0) return modfs::PathError("lstat", path, errno);
      if (S_ISDIR(st.st_mode)) {
        subdirs.push_back(path);
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      if (go && (!EndsWith(e.Name, ".go") || EndsWith(e.Name, "_test.go") || e.Name.front() == '.')) continue;
      out.Files.push_back(path);
      // Cuts off the root and the slash after it: "/t/pkg/doc/LICENSE" below "/t/pkg" becomes
      // "doc/LICENSE". The root must not end in a slash.
      if (isLicenseName(e.Name)) out.Licenses.push_back(path.substr(root.size() + 1));
    }
    // Pushed in reverse because the stack gives back the last one first: for a and b, b goes on
    // before a, and a is walked next.
    for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) stack.push_back(*it);
  }
  return out;
}

// The total size of the source files being analysed at once. A file larger
// than the whole bound is analysed alone.
class SourceBudget {
 public:
  explicit SourceBudget(long long limit) : limit_(limit) {}

  void Acquire(long long size) {
    std::unique_lock<std::mutex> lock(mutex_);
    // With a limit of 100 and 60 in flight, a file of 40 may start and one of 50 waits. The test
    // for 0 lets a file above the limit run once nothing else does; without it that file would
    // wait for ever.
    ready_.wait(lock, [&] { return inFlight_ == 0 || inFlight_ + size <= limit_; });
    inFlight_ += size;
  }

  void Release(long long size) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      inFlight_ -= size;
    }
    // Waiters ask for different sizes, so all are woken: waking just one whose file still does not
    // fit could leave a smaller one asleep.
    ready_.notify_all();
  }

 private:
  const long long limit_;
  long long inFlight_ = 0;
  std::mutex mutex_;
  std::condition_variable ready_;
};

// Carries one request through: Import works depth first and leaves each new package in a temporary
// directory, and Commit moves them all once the whole tree is there. The members are changed
// without a lock, so one thread must drive it; only the file analysis inside Analyse runs in
// parallel.
class Importer {
 public:
  explicit Importer(const PackageImportRequest& request)
      : request_(request), language_(NormalizeLanguage(request.Language)) {}
  // A copy would own the same temporary directories and delete them a second time.
  Importer(const Importer&) = delete;
  Importer& operator=(const Importer&) = delete;
  // Whatever Commit has not moved is deleted here, so a failed import leaves no staged directories
  // behind.
  ~Importer() {
    for (const StagedPackage& staged : staged_) {
      if (!staged.Temp.empty()) (void)modfs::RemoveAll(staged.Temp);
    }
  }

  // Moves every staged package directory into place, in import order. A
  // failure removes the directories this commit placed.
  Error Commit() {
    std::vector<std::string> placed;
    for (size_t i = 0; i < staged_.size(); ++i) {
      if (Error err = modfs::ReplaceDir(staged_[i].Temp, staged_[i].Out)) {
        for (const std::string& dir : placed) (void)modfs::RemoveAll(dir);
        return err;
      }
      placed.push_back(staged_[i].Out);
      // An empty Temp tells the destructor that there is nothing left to delete. The entry that
      // failed keeps its path and is removed there.
      staged_[i].Temp.clear();
    }
    staged_.clear();
    return Error();
  }

  // Finds the package in the store or else locates, unpacks and stages it, then does the same for
  // its dependencies one level deeper. Success with a null manifest means that this import has
  // already met the package.
  Result<std::shared_ptr<SemanticPackageManifest>> Import(std::string_view source, int depth) {
    if (depth > kMaxPackageDependencyDepth) {
      return Errorf("package dependencies nested deeper than %d levels", kMaxPackageDependencyDepth);
    }
    std::string key = Lower(TrimSpaceText(source)) + "|" + Lower(request_.Language);
    // The key is recorded before any work, which also ends cycles: when A needs B and B needs A,
    // the second visit to A returns null here. The language is part of the key because two
    // languages can use the same name.
    if (seen_.count(key) != 0) return std::shared_ptr<SemanticPackageManifest>();
    seen_.insert(key);
    // Packages found in the store count too, since the counter rises before the lookup.
    if (++packages_ > kMaxPackagesPerImport) {
      return Errorf("package import stopped after %d packages", kMaxPackagesPerImport);
    }
    if (auto existing = existingPackageManifest(request_.StoreRoot, source)) {
      // A stored package may have dependencies that are no longer in the store, so these are still
      // followed.
      QM_TRY(EnsureDependencies(*existing, depth));
      return existing;
    }
    QM_TRY_ASSIGN(std::string location, Locate(source));
    // One budget covers unpacking, copying and the nested archives of this package; each
    // dependency starts with its own.
    UnpackBudget budget;
    PackageRootOptions options;
    options.Endpoints = request_.Endpoints;
    options.Budget = &budget;
    options.Checksum = checksum_;
    QM_TRY_ASSIGN(UnpackedRoot unpacked, packageRoot(location, options));
    std::string root = unpacked.Dir;
    // Runs on every way out of Import, early errors included. Both guards live until the function
    // returns, so the unpacked tree stays on disk while the dependencies are imported.
    struct Cleanup {
      std::string remove;
      std::function<void()> release;
      ~Cleanup() {
        if (!remove.empty()) (void)modfs::RemoveAll(remove);
        if (release) release();
      }
    } cleanup{"", unpacked.Release}, copy{"", nullptr};
    std::string absolute_root = Absolute(root);
    std::string download = Absolute(semanticDownloadDir());
    // The added slash keeps a sibling from matching: with "/s/dl" as the download directory,
    // "/s/dl/x" lies inside it and "/s/dl-old/x" does not. Only a tree inside is marked for
    // removal, so a directory of the user's is left in place.
    const bool extracted =
        !absolute_root.empty() && !download.empty() && absolute_root.rfind(download + "/", 0) == 0;
    if (extracted) cleanup.remove = absolute_root;
    // Archives nested in a directory of the user's are expanded in a copy of
    // it made under the download directory, never beside themselves.
    if (!extracted && holdsNestedArchive(root, kNestedArchiveDepth)) {
      QM_TRY(modfs::MakeDirs(semanticDownloadDir()));
      std::string extract = modfs::Join(semanticDownloadDir(), "extract-XXXXXX");
      // mkdtemp writes the name it chose over the X's, so extract then holds the real path.
      if (::mkdtemp(extract.data()) == nullptr) return modfs::PathError("mkdir", extract, errno);
      // Set before the copy starts, so that a copy which fails half-way is removed as well.
      copy.remove = extract;
      QM_TRY_ASSIGN(root, copyPackageTree(root, extract, &budget));
    }
    QM_TRY(expandNestedArchives(root, kNestedArchiveDepth, &budget));
    // The package is staged before its dependencies, so Commit places it first.
    QM_TRY_ASSIGN(std::shared_ptr<SemanticPackageManifest> manifest, Store(source, location, root));
    QM_TRY(EnsureDependencies(*manifest, depth));
    return manifest;
  }

 private:
  // Where the package's files are: the Go root for Go standard-library
  // names, else what the registry of the language answers, else the source.
  Result<std::string> Locate(std::string_view source) {
    // Cleared so that the checksum of the package located before cannot be applied to this one.
    // Files from the Go root then go on without one.
    checksum_ = {};
    const bool go = IsLanguage(language_, LanguageId::Go);
    std::string trimmed = TrimSpaceText(source);
    // An empty string means that the Go root has no such directory, which is no error. Absolute
    // paths and URLs are never looked up there.
    auto go_root_dir = [&](const std::string& location) -> Result<std::string> {
      if (!go || location.empty() || location.front() == '/' || location.find("://") != std::string::npos) {
        return std::string();
      }
      if (UnsafeRelativeName(location)) return Errorf("unsafe module name %q", location);
      // For example, "net/http" becomes "src/net/http" below the Go root.
      std::string dir = modfs::Join(modfs::Join(GoRoot(), "src"), location);
      return modfs::IsDir(dir) ? dir : std::string();
    };
    // The first path element decides: "net" in "net/http" has no dot and may be a standard
    // package, while "github.com" has one. A hit here needs no registry lookup.
    if (go && !trimmed.empty() && trimmed.substr(0, trimmed.find('/')).find('.') == std::string::npos) {
      QM_TRY_ASSIGN(std::string dir, go_root_dir(trimmed));
      if (!dir.empty()) return dir;
    }
    QM_TRY_ASSIGN(PackageLocation resolved, resolveNamedPackage(source, request_.Language, request_.Endpoints));
    // A name that the registry code does not resolve is used as it stands, which is how paths and
    // URLs get through.
    std::string location = resolved.Found ? resolved.Location : std::string(source);
    checksum_ = resolved.Checksum;
    // The resolved location can itself be a name below the Go root, so it is looked up there
    // again.
    QM_TRY_ASSIGN(std::string dir, go_root_dir(location));
    return dir.empty() ? location : dir;
  }

  Result<std::shared_ptr<SemanticPackageManifest>> Store(std::string_view source, const std::string& location,
                                                         const std::string& root) {
    const bool go = IsLanguage(language_, LanguageId::Go);
    std::string name = shortPackageName(source, modfs::BaseName(root));
    // These names would not give the package a directory of its own in the store.
    if (name == "." || name == "/" || name.empty()) name = "package";
    const std::string safe = SafeModuleName(name);
    auto manifest = std::make_shared<SemanticPackageManifest>();
    manifest->SchemaVersion = 1;
    manifest->Name = name;
    manifest->Source = location;
    manifest->Root = root;
    if (go) {
      std::string module_dir = goModuleDirInTree(root);
      if (!module_dir.empty()) {
        manifest->ModulePath = readGoModuleRequirements(module_dir).ModulePath;
        manifest->GoRequirements = readGoModuleRequirementVersions(modfs::Join(module_dir, "go.mod"));
      }
    }
    QM_TRY_ASSIGN(WalkedFiles walked, WalkPackage(root, go));
    manifest->Licenses = walked.Licenses;
    std::vector<std::string>& files = walked.Files;
    // Sorted by full path, so the order of the manifest and the input of the package hash do not
    // depend on the order of the walk.
    std::sort(files.begin(), files.end());

    if (TrimSpaceText(request_.StoreRoot).empty()) return Error::New("module store is not configured");
    for (const char* reserved : kReservedNames) {
      // Compared after SafeModuleName, because that form becomes the directory name.
      if (safe == reserved) return Errorf("package name %q is reserved by the module store", name);
    }
    const std::string out = modfs::Join(request_.StoreRoot, safe);
    QM_TRY(modfs::MakeDirs(request_.StoreRoot));
    // Made inside the store next to its final place. The ".tmp-" in a name like
    // "demo.tmp-4242-aB3xYz" makes the store search in existingPackageManifest pass over it while
    // it is unfinished.
    std::string temp = modfs::Join(request_.StoreRoot, safe + ".tmp-" + std::to_string(::getpid()) + "-XXXXXX");
    if (::mkdtemp(temp.data()) == nullptr) return modfs::PathError("mkdir", temp, errno);
    // Owns the temporary directory until it is staged, so each error return in between removes it.
    struct TempGuard {
      std::string path;
      ~TempGuard() {
        if (!path.empty()) (void)modfs::RemoveAll(path);
      }
    } guard{temp};

    std::vector<PackageFileAnalysis> slots = Analyse(root, temp, files);
    for (PackageFileAnalysis& slot : slots) {
      // Slots are in file order, so with several failures the first file by name is reported,
      // whichever worker finished first.
      if (slot.Err) return slot.Err;
      manifest->Files.push_back(std::move(slot.File));
    }
    manifest->PackageHash = packageHash(manifest->Files);
    std::vector<std::string> dependencies;
    for (const SemanticPackageFile& file : manifest->Files) {
      for (const std::string& dep : file.Dependencies) {
        if (!dep.empty()) dependencies.push_back(dep);
      }
    }
    std::sort(dependencies.begin(), dependencies.end());
    // unique drops only neighbours that are equal, hence the sort before it: b, a, b becomes a, b.
    dependencies.erase(std::unique(dependencies.begin(), dependencies.end()), dependencies.end());
    manifest->Dependencies = std::move(dependencies);
    for (const std::string& licence : manifest->Licenses) {
      std::string target = modfs::Join(modfs::Join(temp, "licenses"), licence);
      // Licence copies are best effort: a directory or a copy that fails does not fail the import.
      if (modfs::MakeDirs(modfs::DirName(target))) continue;
      (void)copyFile(modfs::Join(root, licence), target);
    }
    // Names the final directory although the manifest is still written to the temporary one; it
    // becomes true when Commit moves the package.
    manifest->Root = out;
    QM_TRY_ASSIGN(std::string text, marshalPackageManifest(*manifest));
    QM_TRY(modfs::WriteFile(modfs::Join(temp, safe + ".smod"), text));
    // Staged: moved into place with its dependencies once all of them are
    // imported (Commit), removed with the importer otherwise.
    staged_.push_back({temp, out});
    // Cleared only after the entry is in staged_, so the directory has an owner at each moment.
    guard.path.clear();
    return manifest;
  }

  // Every file analysed and stored by the worker pool; the slots in file order.
  std::vector<PackageFileAnalysis> Analyse(const std::string& root, const std::string& out,
                                           const std::vector<std::string>& files) {
    // Sized before the workers start and never resized, and each worker writes only the slots
    // whose index it drew, so no lock is needed.
    std::vector<PackageFileAnalysis> slots(files.size());
    int forced = g_workers.load();
    int processors = g_processors.load();
    if (processors <= 0) processors = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int workers = forced > 0 ? forced : packageWorkerCount(processors);
    std::atomic<size_t> next{0};
    const std::string language = request_.Language;
    SourceBudget budget(kPackageSourceBytesInFlight);
    const std::function<void(const std::string&)> probe = AnalysisProbe();
    // Made before any worker runs: the error of a file whose own error text
    // cannot be allocated.
    const Error unrecorded = Error::New("analysing a package file failed and its error could not be recorded");
    auto work = [&] {
      // fetch_add hands each index to exactly one worker. Big and small files balance out, since a
      // worker draws again as soon as it is done.
      for (size_t i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) {
        PackageFileAnalysis slot;
        // The analysis of a file needs memory in proportion to its size:
        // the files analysed at once share a bound on their total size.
        const long long size = std::max(0LL, modfs::FileSize(files[i]));
        // Taken outside the try block and given back after the handlers, so a file that fails
        // returns its share too and no other worker waits for it in vain.
        budget.Acquire(size);
        try {
          if (probe) probe(files[i]);
          slot = analyzePackageSource(root, files[i], language);
          if (!slot.Err) slot.Err = persistPackageAnalysis(out, root, slot);
        } catch (...) {
          // No failure of one file's analysis (an allocation that fails
          // among them) may end the process: it fails this package's
          // import, which is the request's error, and the batch answers on.
          slot = PackageFileAnalysis{};
          try {
            std::string what = "unknown failure";
            try {
              // Throws the caught exception again, only to sort it by type and read its text.
              throw;
            } catch (const std::exception& e) {
              what = e.what();
            } catch (...) {
            }
            slot.File.Path = files[i];
            slot.Err = Errorf("analysing %s: %s", files[i], what);
          } catch (...) {
            // Building the message needs memory as well. When that fails, the error made
            // beforehand is used, and no exception leaves the thread, which would end the process.
            slot.Err = unrecorded;
          }
        }
        budget.Release(size);
        // Store reads only File and Err. The rest is dropped at once, as the slots stay alive
        // until the last file is done.
        slot.Semantic.clear();
        slot.Program.reset();
        slots[i] = std::move(slot);
      }
    };
    std::vector<std::thread> pool;
    // No more workers than files.
    const int started = static_cast<int>(std::min<size_t>(static_cast<size_t>(std::max(workers, 1)), files.size()));
    pool.reserve(static_cast<size_t>(started));
    for (int w = 0; w < started; ++w) {
      try {
        pool.emplace_back(work);
      } catch (const std::system_error&) {
        // If some threads started, they share all the files among them.
        break;  // the workers started take every file
      }
    }
    // Reached with no files, where work returns at once, or when no thread could be started, where
    // the calling thread does everything.
    if (pool.empty()) work();
    // The workers use locals of this function by reference, so all must have ended before it
    // returns.
    for (std::thread& t : pool) t.join();
    return slots;
  }

  // One import as a package of `language`, the rest of the import's state
  // (packages seen, counts, staged directories) shared.
  Result<std::shared_ptr<SemanticPackageManifest>> ImportIn(const std::string& language, std::string_view source,
                                                            int depth) {
    if (language == language_) return Import(source, depth);
    // Import reads the language from these two members, so they are swapped for the nested import
    // and put back after it, also when it returned an error. The siblings that follow are then
    // read in the parent's language again.
    std::string savedRequest = request_.Language;
    std::string savedLanguage = language_;
    request_.Language = language;
    language_ = NormalizeLanguage(language);
    auto imported = Import(source, depth);
    request_.Language = std::move(savedRequest);
    language_ = std::move(savedLanguage);
    return imported;
  }

  // Imports what a manifest lists, except packages of its own module, the Go standard library and
  // the names on the skip lists. depth is that of the manifest's own package; its dependencies go
  // in at depth + 1.
  Error EnsureDependencies(const SemanticPackageManifest& manifest, int depth) {
    const bool go = IsLanguage(language_, LanguageId::Go);
    for (const std::string& dependency : manifest.Dependencies) {
      std::string entry = TrimSpaceText(dependency);
      if (entry.empty() || dependencyBelongsToGoModule(entry, manifest.ModulePath)) continue;
      if (go && isGoStandardLibraryPath(entry)) continue;
      if (isGoNonRuntimePackage(entry)) continue;
      bool skipped = false;
      // A plain prefix test on the text, so "gioui.org/layout" is skipped along with "gioui.org".
      for (const char* prefix : kSkippedImportPrefixes) skipped = skipped || entry.rfind(prefix, 0) == 0;
      if (skipped) continue;
      // A dependency written as the linker reads a module name,
      // "pkg:<language>:<name>", names a package of that language.
      if (SemanticPackageRef ref = semanticPackageReference(entry); ref.Automatic) {
        // The name comes from a manifest, so a path that would leave the store is refused before
        // it is used as a source.
        if (UnsafeRelativeName(ref.Name)) return Errorf("unsafe module name %q", entry);
        auto imported = ImportIn(ref.Language, ref.Name, depth + 1);
        if (!imported.ok()) return Errorf("transitive dependency %q of %q: %w", entry, manifest.Name, imported.error());
        continue;
      }
      std::string source = entry;
      if (go) {
        GoModuleChoice choice = goModuleRequirementForImport(entry, manifest.GoRequirements);
        if (choice.Found) source = choice.ModulePath + "@" + choice.Version;
      }
      auto imported = Import(source, depth + 1);
      // A null manifest is success here, because the package was met before. Each level wraps the
      // error again, so the text shows the chain down to the package that failed.
      if (!imported.ok()) return Errorf("transitive dependency %q of %q: %w", entry, manifest.Name, imported.error());
    }
    return {};
  }

  struct StagedPackage {
    std::string Temp;  // empty once moved into place
    std::string Out;
  };

  // A copy of the caller's request, because ImportIn changes its Language.
  PackageImportRequest request_;
  std::string language_;
  std::vector<StagedPackage> staged_;
  std::set<std::string> seen_;
  int packages_ = 0;
  // Set by Locate and read by Import right after it; a nested import overwrites it.
  PackageChecksum checksum_;
};

}  // namespace

// At least 32, else 80 percent of the processors rounded down: 8 gives 32 and 64 gives 51.
int packageWorkerCount(int processors) { return std::max(32, (processors * 80) / 100); }

void SetPackageImportProcessors(int processors) { g_processors.store(processors); }

void SetPackageImportWorkers(int workers) { g_workers.store(workers); }

// An empty function turns the probe off. Workers call it at the same time, so it must allow for
// that.
void SetPackageAnalysisProbe(std::function<void(const std::string& path)> probe) {
  std::lock_guard<std::mutex> lock(g_probeMutex);
  g_probe = std::move(probe);
}

// Looks first in the directory that carries the package's name, then through the whole store. Null
// covers no store, no match and a package with missing units, and in each case Import fetches it
// anew.
std::shared_ptr<SemanticPackageManifest> existingPackageManifest(std::string_view storeRoot, std::string_view source) {
  const std::string root = TrimSpaceText(storeRoot).empty() ? std::string() : std::string(storeRoot);
  if (root.empty()) return nullptr;
  std::string wanted = shortPackageName(source, modfs::BaseName(source));
  for (const char* ending : {".tar.gz", ".tgz", ".whl", ".zip", ".git"}) {
    // Lets an archive or repository address find the package stored under its plain name:
    // "demo.tar.gz" becomes "demo".
    if (EndsWith(wanted, ending)) wanted.resize(wanted.size() - std::string_view(ending).size());
  }
  wanted = SafeModuleName(wanted);
  const std::string dir = modfs::Join(root, wanted);
  if (auto entries = modfs::ReadDir(dir); entries.ok()) {
    for (const modfs::DirEntry& e : *entries) {
      if (e.IsDir || modfs::LowerExt(e.Name) != ".smod") continue;
      auto manifest = ReadManifest(modfs::Join(dir, e.Name));
      if (!manifest) continue;
      if (TrimSpaceText(manifest->Name).empty()) manifest->Name = Stem(e.Name);
      // A package with missing units counts as absent, so it is imported again instead of being
      // used half complete.
      if (!UnitsPresent(*manifest, dir)) continue;
      manifest->Root = dir;
      return manifest;
    }
    // Once a directory of that name can be read, it alone decides, and the rest of the store is
    // not searched.
    return nullptr;
  }
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    std::string current = stack.back();
    stack.pop_back();
    auto entries = modfs::ReadDir(current);
    // A directory that cannot be read is passed over, so it does not end the search.
    if (!entries.ok()) continue;
    std::vector<std::string> subdirs;
    for (const modfs::DirEntry& e : *entries) {
      std::string path = modfs::Join(current, e.Name);
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (!IsTemporaryName(e.Name)) subdirs.push_back(path);
        continue;
      }
      if (modfs::LowerExt(e.Name) != ".smod") continue;
      auto manifest = ReadManifest(path);
      if (!manifest) continue;
      std::string name = TrimSpaceText(manifest->Name).empty() ? Stem(e.Name) : manifest->Name;
      if (SafeModuleName(name) != wanted) continue;
      manifest->Name = name;
      manifest->Root = current;
      // The first manifest with the wanted name settles the search, even when its units are
      // missing.
      return UnitsPresent(*manifest, current) ? manifest : nullptr;
    }
    for (auto it = subdirs.rbegin(); it != subdirs.rend(); ++it) stack.push_back(*it);
  }
  return nullptr;
}

Result<std::shared_ptr<SemanticPackageManifest>> importPackageTree(std::string_view source,
                                                                   const PackageImportRequest& request) {
  Importer importer(request);
  QM_TRY_ASSIGN(std::shared_ptr<SemanticPackageManifest> manifest, importer.Import(source, 0));
  // Reached only when the whole tree was imported. After an earlier error the importer's
  // destructor removes the staged packages, and the store gains none of them.
  QM_TRY(importer.Commit());
  return manifest;
}

Result<std::shared_ptr<SemanticPackageManifest>> ImportPackage(std::string_view store_root, std::string_view name,
                                                               std::string_view language) {
  // Gives the transfers of this import a time-out. importPackageTree sets none itself, so a caller
  // that goes there directly keeps whatever is in force.
  pkgnet::EnsurePackageHttpTimeout();
  QM_TRY_ASSIGN(PackageEndpoints endpoints, LoadPackageEndpoints());
  PackageImportRequest request;
  request.StoreRoot = std::string(store_root);
  request.Language = std::string(language);
  request.Endpoints = std::move(endpoints);
  return importPackageTree(name, request);
}

}  // namespace qm
