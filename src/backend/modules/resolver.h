// The linker and importer of module dependencies.
//
// `LinkSemanticDependenciesWithOptions` brings the modules a program's
// origin names into the program: a package manifest (".smod") on disk, a
// file or directory next to the program (imported into the store first), a
// module already in the store, a package directory in the store, or, for a
// "pkg:<language>:<name>" reference, a package imported on the spot. The
// program's metadata may restrict what is linked (a link plan and a unit
// plan) and records that linking was done ("semantic_modules_linked").
//
// `ImportTarget` turns one file or directory into a stored module: storage
// forms are read, assembly and machine code lifted, source files lowered,
// and a directory becomes one module whose primary file absorbs the others;
// directory imports are cached in the store by their source hash.
//
// Names taken from programs stay inside the base directory: an absolute
// module name or one with a ".." element fails with "unsafe module name %q",
// and a manifest unit path that is absolute or climbs out is never read.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "backend/modules/artifact_detection.h"
#include "backend/modules/module_record.h"
#include "backend/modules/module_store.h"
#include "backend/modules/package_manifest.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// The most universal AST nodes (or top-level statements) a program and the
// modules linked into it may have together.
inline constexpr size_t kMaxLinkedProgramNodes = 4000000;

// "needed", "references" or "all"; empty means "needed".
using SemanticModuleEmbeddingMode = std::string;

struct SemanticModuleLinkOptions {
  std::string BaseDir;  // relative names resolve against it; empty: the working directory
  bool EmbedAll = false;
  SemanticModuleEmbeddingMode Mode;
};

struct ModuleImportProgress {
  std::string Stage;  // "discovered", "cache-hit", "primary", "unit"
  std::string Path;
  int64_t Index = 0;
  int64_t Total = 0;
};

struct ModuleImportOptions {
  std::string Language;      // forces the source language ("sp"/"semantic": storage files only)
  bool SkipPersist = false;  // source files and directories are not stored
  std::function<void(const ModuleImportProgress&)> Progress;
};

// Imports a package from the public registry of its language into the
// store at `store_root`; the manifest of the stored package, or none.
using PackageImporter = std::function<Result<std::shared_ptr<SemanticPackageManifest>>(
    std::string_view store_root, std::string_view name, std::string_view language)>;

// The system's package importer (backend/modules/package_import.h): the
// package from its registry, archive or directory, stored with its
// dependencies; endpoints from QUILLMORPH_ENDPOINTS, read on every call.
Result<std::shared_ptr<SemanticPackageManifest>> ImportPackage(std::string_view store_root, std::string_view name,
                                                               std::string_view language);

// A module reference: "pkg:<language>:<name>" is automatic (language
// normalised, name trimmed); anything else is a plain trimmed name.
struct SemanticPackageRef {
  std::string Language;
  std::string Name;
  bool Automatic = false;
};
SemanticPackageRef semanticPackageReference(std::string_view reference);

// Link plan: origin module names, or none (every module). Unit plan: module
// name -> unit paths, or none (every unit).
using SemanticLinkPlan = std::optional<std::set<std::string>>;
using SemanticUnitPlan = std::optional<std::map<std::string, std::set<std::string>>>;

Result<SemanticLinkPlan> semanticModuleLinkRoots(const SemanticProgram* program);
Result<SemanticUnitPlan> semanticModuleUnitRoots(const SemanticProgram* program);
bool semanticModulesAlreadyLinked(const SemanticProgram* program, const SemanticLinkPlan& roots,
                                  const SemanticUnitPlan& units, bool embedAll);
void markSemanticModulesLinked(SemanticProgram* program, const SemanticLinkPlan& roots,
                               const SemanticUnitPlan& units, bool embedAll);

// The distinct non-empty values of "identity" members in the program's
// semantic JSON, in order of first occurrence.
std::vector<std::string> semanticProgramSymbolIdentities(SemanticProgram* program);

// The placeholder of a binary that could not be analysed: an empty program
// of origin "binary" with NATIVE_EXTERNAL metadata, given a storable
// universal AST by the document projection.
std::shared_ptr<SemanticProgram> opaqueNativeExternalProgram(std::string_view identity, std::string_view bytes,
                                                             const Error& cause);

// A lifted program carries only a statement tree: it gets its universal AST
// from the document projection, keeping its origin and metadata.
Error giveCanonicalUAST(SemanticProgram* program);

// SHA-256 of the primary's bytes followed by the 32-byte digest of every
// other file in order (unreadable files left out), as hexadecimal.
std::string directorySourceHash(std::string_view primary_bytes, const std::vector<std::string>& files,
                                const std::string& primary);

struct UniversalModuleResolver {
  SemanticModuleStore Store;
  // Null: the system's ImportPackage.
  PackageImporter ImportPackageFn;

  Error LinkSemanticDependenciesWithOptions(SemanticProgram* program, const SemanticModuleLinkOptions& options) const;

  Result<SemanticModule> ImportTarget(std::string_view target, const ModuleImportOptions& options) const;
  Result<SemanticModule> importDirectory(const std::string& directory, const std::string& language,
                                         const DetectionResult& detection, const ModuleImportOptions& options) const;
  // The cached module of a directory, or none.
  std::optional<SemanticModule> openDirectoryCache(const std::string& directory,
                                                   const std::vector<std::string>& files, const std::string& primary,
                                                   std::string_view primary_bytes) const;
  Result<SemanticModule> persist(SemanticModule module) const;

  // A stored package named `name` (file name or manifest name), linked;
  // the not-found error when there is none.
  Error linkPackageName(SemanticProgram* program, std::string_view name,
                        const std::set<std::string>* selection) const;
  Error linkSMODUnits(SemanticProgram* program, const std::string& manifest_path,
                      const std::set<std::string>* selection) const;

 private:
  Result<std::shared_ptr<SemanticPackageManifest>> importPackage(std::string_view name,
                                                                 std::string_view language) const;
};

}  // namespace qm
