// Short package names and the expansion of archives nested in a package.
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "backend/modules/module_fs.h"
#include "backend/modules/package_http.h"
#include "backend/modules/package_import.h"
#include "support/format.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::AsciiSpace;
using moduletext::TrimSpaceText;
using moduletext::TrimSlashes;
using moduletext::EndsWith;
using moduletext::Lower;

// The last element of a "/"-separated path, separators at the end ignored:
// "/" for a path of separators only, "." for an empty one.
std::string LastElement(std::string_view path) {
  // "a/b//" loses its separators at the end and gives "b". Stripping stops at one character, so
  // "///" ends as "/" and is answered below instead of becoming an empty name.
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  size_t cut = path.rfind('/');
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Copies the tree `src` into `dst`, which must not exist (directories 0755,
// files 0644), the bytes counted against the budget. Only directories and
// regular files are copied: a link is never followed, and nothing is
// written through one (every file and directory is created new).
Error CopyTree(const std::string& src, const std::string& dst, UnpackBudget* budget) {
  // An explicit stack takes the place of recursion, so a deep tree does not use up the call stack.
  // A subdirectory is pushed only while its parent is being read, that is after the parent's copy
  // was made, so every target has a place to go.
  std::vector<std::pair<std::string, std::string>> stack{{src, dst}};
  while (!stack.empty()) {
    auto [from, to] = stack.back();
    stack.pop_back();
    QM_TRY(modfs::MakeNewDir(to));
    QM_TRY_ASSIGN(std::vector<modfs::DirEntry> entries, modfs::ReadDir(from));
    for (const modfs::DirEntry& e : entries) {
      std::string a = modfs::Join(from, e.Name);
      std::string b = modfs::Join(to, e.Name);
      struct stat st {};
      // lstat reports a link as a link. It is then neither a directory nor a regular file and is
      // passed over below, which is what keeps the copy inside `src`.
      if (::lstat(a.c_str(), &st) != 0) return modfs::PathError("lstat", a, errno);
      if (S_ISDIR(st.st_mode)) {
        stack.emplace_back(a, b);
        continue;
      }
      if (!S_ISREG(st.st_mode)) continue;
      // The size from lstat is tested before the file is read, so a file that would cross the
      // limit is neither loaded nor written. Bytes is shared by everything charged to this budget,
      // not just by this tree.
      if (budget->Bytes + st.st_size > kMaxUnpackBytes) {
        return UnpackLimitError(Sprintf("archive expands beyond %d bytes", static_cast<long long>(kMaxUnpackBytes)));
      }
      budget->Bytes += st.st_size;
      QM_TRY_ASSIGN(std::string data, modfs::ReadModuleFile(a, kMaxUnpackBytes));
      QM_TRY(modfs::WriteNewFile(b, data));
    }
  }
  return {};
}

// The name alone decides, in any letter case: "Lib.WHL" counts as an archive. Whether the content
// really is one shows when it is unpacked.
bool IsArchiveName(std::string_view name) {
  std::string lower = Lower(name);
  return EndsWith(lower, ".zip") || EndsWith(lower, ".whl") || EndsWith(lower, ".tar.gz") || EndsWith(lower, ".tgz");
}

}  // namespace

// The cases run from the most to the least specific, and the first that yields a name returns. A
// source without "://" is first cut to its last path element, backslashes read as slashes, so "
// dir\pkg.zip " goes on as "pkg.zip". `fallback` is used for a candidate of nothing but space.
std::string shortPackageName(std::string_view source, std::string_view fallback) {
  std::string candidate(source);
  std::string trimmed = TrimSpaceText(source);
  if (trimmed.find("://") == std::string::npos) {
    std::string slashed = trimmed;
    for (char& c : slashed) {
      if (c == '\\') c = '/';
    }
    if (!slashed.empty()) {
      std::string last = LastElement(slashed);
      // "." and "/" name no package, so for them the source stays as it was given.
      if (last != "." && last != "/" && !last.empty()) candidate = last;
    }
  }
  if (!pkgnet::URLHost(candidate).empty()) {
    const std::string full_path = pkgnet::URLPath(candidate);
    std::string_view path = TrimSlashes(full_path);
    size_t cut = path.rfind('/');
    std::string segment(cut == std::string_view::npos ? path : path.substr(cut + 1));
    if (!segment.empty()) {
      // A URL whose path is "/team/tool.git" gives "tool". Only ".git" is cut here; the archive
      // endings are cut from plain names further down.
      if (EndsWith(segment, ".git")) segment.resize(segment.size() - 4);
      return segment;
    }
  }
  if (candidate.find('/') != std::string::npos) {
    std::string_view t = TrimSlashes(candidate);
    size_t cut = t.rfind('/');
    return std::string(cut == std::string_view::npos ? t : t.substr(cut + 1));
  }
  // The text after the last colon is the name: "kind:tool" gives "tool".
  if (size_t colon = candidate.rfind(':'); colon != std::string::npos) return candidate.substr(colon + 1);
  if (TrimSpaceText(candidate).empty()) return std::string(fallback);
  // There is no break, so endings can come off one after another in the order listed:
  // "tool.git.zip" first loses ".zip", then ".git".
  for (const char* ending : {".tar.gz", ".tgz", ".whl", ".zip", ".git"}) {
    if (EndsWith(candidate, ending)) candidate.resize(candidate.size() - std::string_view(ending).size());
  }
  return candidate;
}

// Tells whether an expansion would find anything to do, without unpacking. `maxDepth` counts
// directory levels, root included: 1 looks at the files directly in `root`, 0 at nothing.
// Directories and entries that cannot be read are skipped, so false can also mean that they were
// not seen.
bool holdsNestedArchive(const std::string& root, int maxDepth) {
  std::vector<std::pair<std::string, int>> stack{{root, maxDepth}};
  while (!stack.empty()) {
    auto [dir, depth] = stack.back();
    stack.pop_back();
    if (depth <= 0) continue;
    auto entries = modfs::ReadDir(dir);
    if (!entries.ok()) continue;
    for (const modfs::DirEntry& e : *entries) {
      std::string path = modfs::Join(dir, e.Name);
      struct stat st {};
      if (::lstat(path.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        stack.emplace_back(path, depth - 1);
      } else if (S_ISREG(st.st_mode) && IsArchiveName(e.Name)) {
        return true;
      }
    }
  }
  return false;
}

// Gives the package a writable copy under `extractDir` and returns its path. The copy must not
// exist yet, because CopyTree makes its top directory new. `budget` must not be null.
Result<std::string> copyPackageTree(const std::string& root, const std::string& extractDir, UnpackBudget* budget) {
  std::string name = modfs::BaseName(root);
  // These names would make the target `extractDir` itself or a place outside it, so a fixed name
  // stands in.
  if (name.empty() || name == "." || name == ".." || name == "/") name = "package";
  const std::string target = modfs::Join(extractDir, name);
  QM_TRY(CopyTree(root, target, budget));
  return target;
}

// Unpacks the archives found in the tree beside themselves and then searches the results. A step
// into a subdirectory and a step into an expanded archive both use up one level: with `maxDepth`
// 2, an archive in `root` is expanded, and so is one at the top of that expansion, but nothing
// below.
Error expandNestedArchives(const std::string& root, int maxDepth, UnpackBudget* budget) {
  if (maxDepth <= 0) return {};
  // The listing is taken before anything is expanded, so the ".expanded" directories made in the
  // loop are not visited a second time by it.
  QM_TRY_ASSIGN(std::vector<modfs::DirEntry> entries, modfs::ReadDir(root));
  for (const modfs::DirEntry& e : entries) {
    std::string path = modfs::Join(root, e.Name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      QM_TRY(expandNestedArchives(path, maxDepth - 1, budget));
      continue;
    }
    if (!S_ISREG(st.st_mode) || !IsArchiveName(e.Name)) continue;
    PackageRootOptions options;
    // The nested archive draws on the caller's budget. With one of its own, archives within
    // archives could multiply the limit.
    options.Budget = budget;
    auto unpacked = packageRoot(path, options);
    if (!unpacked.ok()) {
      // Going over the limit ends the whole expansion. After another failure the file is left as
      // it is and the loop goes on, since a name like an archive's does not prove the content.
      if (IsUnpackLimitError(unpacked.error())) return unpacked.error();
      continue;
    }
    // "lib-1.0.whl" becomes "lib-1.0.expanded" in the same directory; the archive itself stays.
    std::string target = path;
    for (const char* ending : {".tar.gz", ".whl", ".zip"}) {
      if (EndsWith(target, ending)) target.resize(target.size() - std::string_view(ending).size());
    }
    target += ".expanded";
    // Whatever already holds the name (a link above all) is refused, never
    // written through.
    struct stat there {};
    if (::lstat(target.c_str(), &there) == 0) {
      unpacked->Release();
      return Errorf("cannot expand %s: %s already exists", path, target);
    }
    // The result is held until Release has run. Returning straight from the copy would leave the
    // unpacked directory unreleased on failure.
    Error copied = CopyTree(unpacked->Dir, target, budget);
    unpacked->Release();
    QM_TRY(copied);
    QM_TRY(expandNestedArchives(target, maxDepth - 1, budget));
  }
  return {};
}

}  // namespace qm
