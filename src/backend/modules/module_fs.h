// File-system helpers of the module store: whole-file reads and writes with
// the store's modes (directories 0755, files 0644), recursive creation and
// removal, directory listings in byte order, a tree walk, an atomic swap of
// two directories, and the one not-found error callers test for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/result.h"

namespace qm::modfs {

// The cause every not-found failure of this area carries: "file does not exist".
Error ErrNotExist();
// True when `err` is the not-found error or wraps it.
bool IsNotExist(const Error& err);

// "<op> <path>: <reason>"; ENOENT wraps ErrNotExist().
Error PathError(std::string_view op, std::string_view path, int errno_value);

Result<std::string> ReadFile(const std::string& path);

// The largest module file a program may name.
inline constexpr long long kMaxModuleFileBytes = 67108864;
// Reads a file a program names as a module: opened without blocking (a FIFO
// or device never stalls the read), refused unless it is a regular file, and
// refused past `max_bytes` ("<path>: not a regular file", "<path>: module
// file is larger than <n> bytes").
Result<std::string> ReadModuleFile(const std::string& path, long long max_bytes = kMaxModuleFileBytes);

// The canonical absolute path (symbolic links resolved); the path must exist.
Result<std::string> RealPath(const std::string& path);
// True when canonical `path` is `root` or lies below it (both canonical).
bool WithinDir(std::string_view root, std::string_view path);
// Writes the whole file (created with mode 0644, truncated when present).
Error WriteFile(const std::string& path, std::string_view data);
// Writes a file that must not exist yet, never through a link (O_EXCL,
// O_NOFOLLOW): for trees built from untrusted input.
Error WriteNewFile(const std::string& path, std::string_view data);
// Creates one directory (mode 0755) that must not exist yet.
Error MakeNewDir(const std::string& path);

enum class EntryType { Missing, Directory, File, Other };
// lstat-free: follows symbolic links. Missing also for unreadable paths.
EntryType TypeOf(const std::string& path);
bool Exists(const std::string& path);
bool IsDir(const std::string& path);
// Size of a regular file; -1 when it cannot be read.
long long FileSize(const std::string& path);

// Creates the directory and its missing ancestors with mode 0755.
Error MakeDirs(const std::string& path);
// Removes a file or a whole tree; a missing path is not an error. Walks
// with an explicit stack, never recursion.
Error RemoveAll(const std::string& path);

struct DirEntry {
  std::string Name;
  bool IsDir = false;
};
// The entries of a directory (without "." and ".."), in byte order of name.
Result<std::vector<DirEntry>> ReadDir(const std::string& path);

// Every file (non-directory) below `root`, as `root` joined with its relative
// path, in no particular order; `skip_dir_name` (when not empty) names a
// directory that is not entered. Unreadable entries are passed over. Symbolic
// links to directories are passed over (never followed, so a cycle cannot be
// walked); links to files count as files.
std::vector<std::string> WalkFiles(const std::string& root, std::string_view skip_dir_name = "");

// `a` + "/" + `b` (no separator doubled; `b` absolute is returned as is).
std::string Join(std::string_view a, std::string_view b);
// The last path element ("/" and "\\" end an element); separators at the end ignored.
std::string BaseName(std::string_view path);
// Everything before the last element ("." when there is none).
std::string DirName(std::string_view path);
// The extension of the last element, from its last "." ("" when none), lower-cased.
std::string LowerExt(std::string_view path);

// Renames `from` to `to`. When `to` is an existing directory the two are
// exchanged atomically and the older copy (now at `from`) is removed.
Error ReplaceDir(const std::string& from, const std::string& to);

}  // namespace qm::modfs
