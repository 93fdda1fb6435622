/*
 * Reads go.mod files and uses their module paths and required versions to match import paths to
 * modules. Parsing is line by line, and its result feeds both the search upwards from a directory
 * and the rewriting of a program's module list. Matching works on whole path elements and prefers
 * the longest module path. The remaining functions find the module directory in an unpacked tree,
 * split "module@version" names and build proxy URLs.
 */
#include "backend/modules/go_modules.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "backend/modules/module_fs.h"
#include "backend/modules/package_endpoints.h"
#include "backend/modules/package_source.h"
#include "backend/modules/store.h"
#include "lang/language.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::AsciiSpace;
using moduletext::TrimSpace;
using moduletext::TrimSlashes;

// Splits at runs of blanks. The pieces are views into the caller's text and are valid only as long
// as that text is.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && AsciiSpace(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !AsciiSpace(line[i])) ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

// Joins a relative path to the working directory and cleans the result. An empty string means the
// working directory could not be read, and callers then give up.
std::string Absolute(std::string_view path) {
  std::string p(path);
  if (p.empty() || p.front() != '/') {
    char buffer[4096];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return "";
    p = p.empty() ? std::string(buffer) : std::string(buffer) + "/" + p;
  }
  return cleanPath(p);
}

// The character after the prefix must be "/", so "example.com/ab" is not below "example.com/a",
// while "example.com/a/b" is.
bool BelowOrEqual(std::string_view path, std::string_view prefix) {
  return path == prefix || (path.size() > prefix.size() && path.substr(0, prefix.size()) == prefix &&
                            path[prefix.size()] == '/');
}

}  // namespace

GoModFile parseGoMod(std::string_view text) {
  GoModFile out;
  bool in_require = false;
  size_t start = 0;
  // Each pass sets start one past the line's end, so after the last line it becomes size + 1 and
  // the loop stops, with or without a final newline.
  while (start <= text.size()) {
    size_t cut = text.find('\n', start);
    if (cut == std::string_view::npos) cut = text.size();
    std::string_view line = text.substr(start, cut - start);
    start = cut + 1;
    // Cutting comments first also drops trailing marks such as "// indirect", so only the path and
    // version remain.
    if (size_t comment = line.find("//"); comment != std::string_view::npos) line = line.substr(0, comment);
    line = TrimSpace(line);
    if (line.empty()) continue;
    std::string_view requirement;
    if (line.rfind("module ", 0) == 0) {
      std::string_view path = TrimSpace(line.substr(7));
      while (!path.empty() && path.front() == '"') path.remove_prefix(1);
      while (!path.empty() && path.back() == '"') path.remove_suffix(1);
      out.ModulePath = std::string(path);
      continue;
    }
    // This test has to come before the "require " prefix test below, which would otherwise take
    // "(" as a requirement and leave the block unopened.
    if (line == "require (" || line == "require(") {
      in_require = true;
      continue;
    }
    if (in_require && line == ")") {
      in_require = false;
      continue;
    }
    if (line.rfind("require ", 0) == 0) {
      requirement = TrimSpace(line.substr(8));
    } else if (in_require) {
      requirement = line;
    } else {
      continue;
    }
    std::vector<std::string_view> fields = Fields(requirement);
    // A requirement needs both a path and a version; a line with fewer fields is passed over.
    if (fields.size() < 2) continue;
    out.Requires[std::string(fields[0])] = std::string(fields[1]);
  }
  return out;
}

// Climbs one parent at a time and stops at the first go.mod it can read, even if that file
// requires nothing. One that cannot be read is skipped and the climb goes on.
GoModuleRequirements readGoModuleRequirements(std::string_view baseDir) {
  GoModuleRequirements out;
  std::string dir = Absolute(baseDir);
  if (dir.empty()) return out;
  for (;;) {
    if (auto text = modfs::ReadFile(modfs::Join(dir, "go.mod")); text.ok()) {
      GoModFile parsed = parseGoMod(*text);
      out.ModulePath = parsed.ModulePath;
      for (const auto& [path, version] : parsed.Requires) out.Required.insert(path);
      return out;
    }
    std::string parent = modfs::DirName(dir);
    // At the top of the file system the parent is empty or the directory itself; without this test
    // the loop would not end.
    if (parent.empty() || parent == dir) return out;
    dir = parent;
  }
}

std::map<std::string, std::string> readGoModuleRequirementVersions(const std::string& goModPath) {
  auto text = modfs::ReadFile(goModPath);
  if (!text.ok()) return {};
  return parseGoMod(*text).Requires;
}

std::string goModuleDirInTree(const std::string& root_in) {
  std::string root = Absolute(root_in);
  if (root.empty()) return "";
  struct stat st {};
  if (::stat(modfs::Join(root, "go.mod").c_str(), &st) == 0) return root;
  // Depth-first, names in byte order; the stack holds (directory, depth).
  std::vector<std::pair<std::string, int>> stack{{root, 0}};
  std::string best;
  int best_depth = -1;
  while (!stack.empty()) {
    auto [dir, depth] = stack.back();
    stack.pop_back();
    auto entries = modfs::ReadDir(dir);
    if (!entries.ok()) continue;
    std::vector<std::string> children;
    for (const modfs::DirEntry& e : *entries) {
      std::string path = modfs::Join(dir, e.Name);
      struct stat link {};
      // lstat does not follow links, so a link to a directory is not entered and cannot lead the
      // walk into a cycle.
      if (::lstat(path.c_str(), &link) != 0) continue;
      if (S_ISDIR(link.st_mode)) {
        if (e.Name == ".git" || e.Name == "vendor" || e.Name == "testdata") continue;
        children.push_back(path);
      } else if (e.Name == "go.mod" && !modfs::IsDir(path)) {
        // The strict comparison keeps the first go.mod found among those of equal depth.
        if (best_depth < 0 || depth < best_depth) {
          best = dir;
          best_depth = depth;
        }
      }
    }
    // Pushed in reverse because the stack pops the last entry first; the children are then visited
    // in the order they were listed.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.emplace_back(*it, depth + 1);
  }
  return best;
}

bool dependencyBelongsToGoModule(std::string_view dependency, std::string_view modulePath) {
  std::string_view dep = TrimSlashes(TrimSpace(dependency));
  std::string_view mod = TrimSlashes(TrimSpace(modulePath));
  if (dep.empty() || mod.empty()) return false;
  return BelowOrEqual(dep, mod);
}

GoModuleChoice goModuleRequirementForImport(std::string_view importPath,
                                            const std::map<std::string, std::string>& requirements) {
  GoModuleChoice out;
  for (const auto& [path, version] : requirements) {
    if (version.empty() || !dependencyBelongsToGoModule(importPath, path)) continue;
    // With example.com/a and example.com/a/b both required, the import example.com/a/b/c belongs
    // to both, and the longer path wins.
    if (!out.Found || path.size() > out.ModulePath.size()) out = {path, version, true};
  }
  return out;
}

namespace {

// Upper-case letters become "!" and the lower-case letter, so that a
// case-insensitive file system behind the proxy keeps modules apart; every
// other byte is path-escaped, "/" too unless it is kept as the separator.
std::string ProxyEscape(std::string_view text, bool keepSlash) {
  std::string out;
  std::string run;
  auto flush = [&] {
    out += urlPathEscape(run);
    run.clear();
  };
  for (char c : text) {
    if (c == '/' && keepSlash) {
      flush();
      out += '/';
    } else if (c >= 'A' && c <= 'Z') {
      flush();
      out += '!';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      run += c;
    }
  }
  flush();
  return out;
}

}  // namespace

// For example, "example.com/BigLib" becomes "example.com/!big!lib".
std::string goModuleProxyEscape(std::string_view path) { return ProxyEscape(path, true); }

// In the version "/" is escaped too, so the version stays a single path element.
std::string goModuleProxyZipURL(std::string_view proxyBase, std::string_view modulePath, std::string_view version) {
  return std::string(proxyBase) + "/" + ProxyEscape(modulePath, true) + "/@v/" + ProxyEscape(version, false) + ".zip";
}

std::pair<std::string, std::string> splitGoModuleVersion(std::string_view name) {
  size_t at = name.rfind('@');
  if (at == std::string_view::npos || at + 1 == name.size() ||
      name.find('/', at) != std::string_view::npos) {
    return {std::string(name), ""};
  }
  return {std::string(name.substr(0, at)), std::string(name.substr(at + 1))};
}

// Does nothing unless the source language is Go and the nearest go.mod requires something. Entries
// that match no required module stay as they are, and two packages of one module become two equal
// entries, which are not merged here.
void NormalizeGoPackageModuleReferences(SemanticProgram* program, std::string_view base_dir) {
  if (program == nullptr) return;
  std::string language = program->Origin.SourceLanguage;
  std::transform(language.begin(), language.end(), language.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (!IsLanguage(language, LanguageId::Go) || program->Origin.Modules.empty()) return;
  GoModuleRequirements reqs = readGoModuleRequirements(base_dir);
  if (reqs.Required.empty()) return;
  for (std::string& entry : program->Origin.Modules) {
    std::string_view t = TrimSpace(entry);
    // Skipping entries already rewritten makes a second call harmless.
    if (t.empty() || t.rfind("pkg:go:", 0) == 0) continue;
    std::string_view first = t.substr(0, t.find('/'));
    // Standard library paths such as "net/http" have no dot in their first element, whereas a
    // module path fetched by host name does.
    if (first.find('.') == std::string_view::npos) continue;
    // The program's own packages are not dependencies, so they keep their import paths.
    if (!reqs.ModulePath.empty() && BelowOrEqual(t, reqs.ModulePath)) continue;
    const std::string* best = nullptr;
    for (const std::string& module : reqs.Required) {
      if (BelowOrEqual(t, module) && (best == nullptr || module.size() > best->size())) best = &module;
    }
    if (best != nullptr) entry = "pkg:go:" + *best;
  }
  // The universal AST holds its own copy of the list. mergeSemanticPrograms can copy that Origin
  // back over the program's, so an old list there would undo the rewriting.
  if (program->UniversalAST) program->UniversalAST->Origin.Modules = program->Origin.Modules;
}

}  // namespace qm
