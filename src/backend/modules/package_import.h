// Package import: a "pkg:<language>:<name>" reference that nothing local
// provides becomes a package directory in the module store.
//
// The package is found (a local path, the Go root for Go standard-library
// names, or the registry of its language), unpacked safely into the
// download directory, archives nested in it expanded, every file analysed
// in parallel into a semantic unit, and stored as "<store root>/<safe name>"
// with "source/", "semantic/", "licenses/" and the manifest "<safe>.smod".
// The directory is written as a temporary sibling (".tmp-" in its name,
// which store walks pass over) and renamed into place once its manifest is
// written, so a failed import leaves the store as it was. The packages it
// depends on are imported afterwards, one level deeper each, each once per
// call; a package already stored is reused from its manifest.
//
// Bounds: dependencies nest at most 32 levels, one call imports at most
// 1,000 packages, one package unpacks at most 1 GiB and 100,000 entries
// (nested archives included). The store's own directory names ("modules",
// "index", "cache", "locks") are refused as package names.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "backend/modules/package_endpoints.h"
#include "backend/modules/package_manifest.h"
#include "backend/modules/package_source.h"
#include "support/result.h"

namespace qm {

inline constexpr int kMaxPackageDependencyDepth = 32;
inline constexpr int kMaxPackagesPerImport = 1000;
inline constexpr int kNestedArchiveDepth = 3;
// The source bytes of one package analysed at once (an analysis takes
// thousands of times its source's size at its peak).
inline constexpr long long kPackageSourceBytesInFlight = 262144;

// The workers of one package: (processors × 80) / 100, at least 32.
int packageWorkerCount(int processors);
// Seams: the processor count the pool is sized from (0: the machine's) and
// a forced worker count (0: computed).
void SetPackageImportProcessors(int processors);
void SetPackageImportWorkers(int workers);
// Seam: called in the worker before each file's analysis with the file's
// path; what it throws is that file's failure (empty: nothing is called).
void SetPackageAnalysisProbe(std::function<void(const std::string& path)> probe);

struct PackageImportRequest {
  std::string StoreRoot;
  std::string Language;  // as the reference gives it
  PackageEndpoints Endpoints;
};

// The whole import of one package and its dependencies.
Result<std::shared_ptr<SemanticPackageManifest>> importPackageTree(std::string_view source,
                                                                   const PackageImportRequest& request);

// The stored package a source names, reused when every ready unit it lists
// is present; none otherwise.
std::shared_ptr<SemanticPackageManifest> existingPackageManifest(std::string_view storeRoot, std::string_view source);

// One file of a package: its record, and for a ready unit the SPZ2 bytes
// and the program.
struct PackageFileAnalysis {
  SemanticPackageFile File;
  std::string Semantic;
  std::shared_ptr<SemanticProgram> Program;
  Error Err;
};
PackageFileAnalysis analyzePackageSource(const std::string& root, const std::string& path, std::string_view language);
Error persistPackageAnalysis(const std::string& out, const std::string& sourceRoot, const PackageFileAnalysis& analysis);

bool packagePathMatchesLanguage(std::string_view path, std::string_view language);
bool isPackageDocumentation(std::string_view path);
bool isGoStandardLibraryPath(std::string_view path);
bool isGoNonRuntimePackage(std::string_view path);

// The short name of a package source (a URL's last path segment without
// ".git", a path's last element, the part after the last ":", or a plain
// name without its archive ending); `fallback` when blank.
std::string shortPackageName(std::string_view source, std::string_view fallback);

// Unpacks every zip or tar.gz archive below `root` (down to `maxDepth`
// directory levels) into "<archive name without its ending>.expanded"
// beside it, and expands those again with one level less. An archive that
// cannot be unpacked is passed over, except when the budget is spent.
// The expansions are written only into new entries: a name that already
// exists where an expansion would go fails with "cannot expand <archive>:
// <path> already exists"; files are created with O_EXCL and O_NOFOLLOW and
// links in an archive's tree are never followed.
Error expandNestedArchives(const std::string& root, int maxDepth, UnpackBudget* budget);
// True when a zip or tar.gz archive lies below `root`, down to `maxDepth`
// directory levels (links are not entered).
bool holdsNestedArchive(const std::string& root, int maxDepth);
// Copies the directories and regular files of `root` (links left out) to
// "<extractDir>/<last element of root>", which must not exist; the copy.
Result<std::string> copyPackageTree(const std::string& root, const std::string& extractDir, UnpackBudget* budget);

}  // namespace qm
