// Go modules as package import sees them: `go.mod` files (the module path
// and the required versions), the module directory of an unpacked tree,
// the required module an import path belongs to, the module proxy's zip URL
// and "module@version" names, and the rewriting of a Go program's module
// list into "pkg:go:<module>" references for the modules its go.mod requires.
// Nothing here reports an error: a file that cannot be read counts as absent.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "backend/model/program.h"

namespace qm {

struct GoModFile {
  std::string ModulePath;                       // the last "module" line's path
  std::map<std::string, std::string> Requires;  // module path -> version (the last line wins)
};
// Reads the text of a go.mod: "//" comments, "module" lines (quotes
// removed), single "require" lines and "require (" blocks; every other
// directive is passed over.
GoModFile parseGoMod(std::string_view text);

struct GoModuleRequirements {
  std::string ModulePath;
  std::set<std::string> Required;
};
// The nearest go.mod at or above `baseDir` (empty: the working directory).
GoModuleRequirements readGoModuleRequirements(std::string_view baseDir);
// The required versions of one go.mod file (empty when it cannot be read).
std::map<std::string, std::string> readGoModuleRequirementVersions(const std::string& goModPath);

// The directory of the shallowest go.mod under `root` (the root itself when
// it holds one; ".git", "vendor" and "testdata" below it are not entered;
// the first in name order among equals); "" when there is none.
std::string goModuleDirInTree(const std::string& root);

// Both trimmed of blanks, then of "/"; neither empty; equal, or the
// dependency below the module path.
bool dependencyBelongsToGoModule(std::string_view dependency, std::string_view modulePath);

struct GoModuleChoice {
  std::string ModulePath;
  std::string Version;
  bool Found = false;
};
// The longest required module (with a version) the import path belongs to.
GoModuleChoice goModuleRequirementForImport(std::string_view importPath,
                                            const std::map<std::string, std::string>& requirements);

// A module path as the Go module proxy protocol writes it: each upper-case
// letter as "!" and its lower case, "/" kept as the separator, every other
// byte path-escaped within its element.
std::string goModuleProxyEscape(std::string_view path);
// <proxyBase>/<escaped module>/@v/<escaped version>.zip
std::string goModuleProxyZipURL(std::string_view proxyBase, std::string_view modulePath, std::string_view version);
// "module@version" at the last "@" (no "/" after it, not last); otherwise
// the whole name and an empty version.
std::pair<std::string, std::string> splitGoModuleVersion(std::string_view name);

}  // namespace qm
