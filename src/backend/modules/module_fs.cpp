/*
 * Wraps Linux file calls for reading, writing, listing, removing and replacing files and
 * directories, and adds helpers that work on path text alone. System call failures are mostly
 * turned into errors by PathError, which folds two errno values into one shared not-exist error
 * that IsNotExist recognises. The probes (TypeOf and its callers, FileSize) and WalkFiles give no
 * reason for a failure: they answer with a plain value or skip the entry. Descriptors and
 * directory streams are opened and closed within a single call.
 */
#include "backend/modules/module_fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "support/format.h"

namespace qm::modfs {

namespace {

// A type of its own lets IsNotExist test for the node's type instead of comparing message text.
class NotExistNode final : public ErrorNode {
 public:
  NotExistNode() : ErrorNode("file does not exist", nullptr) {}
};

const Error& NotExistSingleton() {
  static const Error err(std::make_shared<NotExistNode>());
  return err;
}

}  // namespace

Error ErrNotExist() { return NotExistSingleton(); }

bool IsNotExist(const Error& err) { return err.As<NotExistNode>() != nullptr; }

// ENOTDIR counts as not existing too: opening "a/b" where "a" is a plain file gives that code. For
// other codes only the strerror text survives. The code comes in as an argument, so a caller that
// must close a descriptor first saves errno beforehand.
Error PathError(std::string_view op, std::string_view path, int errno_value) {
  if (errno_value == ENOENT || errno_value == ENOTDIR) return Errorf("%s %s: %w", op, path, ErrNotExist());
  return Errorf("%s %s: %s", op, path, std::strerror(errno_value));
}

Result<std::string> ReadFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PathError("open", path, errno);
  struct stat st {};
  // Opening a directory read-only succeeds, so it is caught here. A failed fstat is tolerated,
  // because the size below is only a hint.
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Errorf("read %s: is a directory", path);
  }
  std::string data;
  if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      // A signal arrived before any byte was read, so trying again loses nothing.
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return PathError("read", path, e);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<std::string> ReadModuleFile(const std::string& path, long long max_bytes) {
  // The file's type is known only after opening. O_NONBLOCK keeps the open from waiting on a FIFO
  // without a writer, and O_NOCTTY keeps a terminal from becoming the controlling one. Checking
  // with fstat on the descriptor then judges the same file that is read.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return PathError("open", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return PathError("stat", path, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Errorf("%s: not a regular file", path);
  }
  // The bound is inclusive: with max_bytes 10, a file of 10 bytes passes and one of 11 is refused,
  // before any memory is reserved for it.
  if (st.st_size > max_bytes) {
    ::close(fd);
    return Errorf("%s: module file is larger than %d bytes", path, max_bytes);
  }
  std::string data;
  data.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return PathError("read", path, e);
    }
    if (n == 0) break;
    // A file that grows while it is read stops at the bound all the same.
    if (static_cast<long long>(data.size()) + n > max_bytes) {
      ::close(fd);
      return Errorf("%s: module file is larger than %d bytes", path, max_bytes);
    }
    data.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

Result<std::string> RealPath(const std::string& path) {
  // An empty path means the current directory. Given a null buffer, realpath allocates the result,
  // which is why it is freed below.
  char* resolved = ::realpath(path.empty() ? "." : path.c_str(), nullptr);
  if (resolved == nullptr) return PathError("realpath", path, errno);
  std::string out(resolved);
  std::free(resolved);
  return out;
}

// Compares text only, so both paths should already be resolved and root should have no trailing
// slash. The prefix must end at a component boundary: "/a/b" contains itself and "/a/b/c", but not
// "/a/bc", where the character after the prefix is 'c'. Root "/" is handled first because its own
// slash is that boundary.
bool WithinDir(std::string_view root, std::string_view path) {
  if (root == "/") return !path.empty() && path.front() == '/';
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

Error WriteNewFile(const std::string& path, std::string_view data) {
  // O_EXCL makes the open fail when the name is already taken, even by a dangling link, so nothing
  // existing is overwritten.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return PathError("open", path, errno);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return PathError("write", path, e);
    }
    // write may accept fewer bytes than offered; the next round continues from there.
    done += static_cast<size_t>(n);
  }
  // Some file systems report a delayed write error only at close, so its result counts.
  if (::close(fd) != 0) return PathError("close", path, errno);
  return Error();
}

Error MakeNewDir(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return PathError("mkdir", path, errno);
  return Error();
}

// Unlike WriteNewFile, this replaces the content of an existing file and follows a link to its
// target.
Error WriteFile(const std::string& path, std::string_view data) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return PathError("open", path, errno);
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return PathError("write", path, e);
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return PathError("close", path, errno);
  return Error();
}

// stat follows links: a link to a directory is a Directory and a dangling link is Missing. Any
// other stat failure also reads as Missing.
EntryType TypeOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return EntryType::Missing;
  if (S_ISDIR(st.st_mode)) return EntryType::Directory;
  if (S_ISREG(st.st_mode)) return EntryType::File;
  return EntryType::Other;
}

bool Exists(const std::string& path) { return TypeOf(path) != EntryType::Missing; }
bool IsDir(const std::string& path) { return TypeOf(path) == EntryType::Directory; }

// The -1 tells a missing or non-regular file from an empty one, which gives 0.
long long FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<long long>(st.st_size);
}

Error MakeDirs(const std::string& path) {
  if (path.empty()) return Error::New("mkdir : empty path");
  // Each ancestor in turn, from the top.
  std::string current;
  size_t pos = 0;
  // For "/a/b" the prefixes are "" (skipped), "/a" and "/a/b"; pos then becomes 5, past the size
  // of 4, and the loop ends.
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    current = path.substr(0, next);
    pos = next + 1;
    if (current.empty() || current == "." || current == "..") continue;
    if (::mkdir(current.c_str(), 0755) != 0) {
      int e = errno;
      // An existing directory, or a link to one, is accepted, so repeated calls succeed.
      if (e == EEXIST) {
        if (IsDir(current)) continue;
        return Errorf("mkdir %s: not a directory", current);
      }
      return PathError("mkdir", current, e);
    }
  }
  return Error();
}

Error RemoveAll(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a link is unlinked and its target left alone. A path that
  // is already gone counts as success.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Error();
    return PathError("remove", path, errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return PathError("remove", path, errno);
    return Error();
  }
  // Depth-first with an explicit stack: a directory is removed once its
  // entries are gone (it is visited a second time for that).
  std::vector<std::pair<std::string, bool>> stack{{path, false}};
  // Keeps the first failure while the removal goes on with the remaining entries.
  Error first;
  while (!stack.empty()) {
    auto [dir, emptied] = stack.back();
    stack.pop_back();
    if (emptied) {
      if (::rmdir(dir.c_str()) != 0 && errno != ENOENT && !first) first = PathError("remove", dir, errno);
      continue;
    }
    // Pushed before its children, the second visit lies beneath them on the stack: for "a" holding
    // "a/b", "a/b" is finished before "a" reaches rmdir.
    stack.push_back({dir, true});
    DIR* d = ::opendir(dir.c_str());
    // The second visit is still queued, so rmdir reports the failure if the directory cannot be
    // removed.
    if (d == nullptr) continue;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child = dir + "/" + name;
      struct stat cs {};
      if (::lstat(child.c_str(), &cs) != 0) continue;
      if (S_ISDIR(cs.st_mode)) {
        stack.push_back({child, false});
      } else if (::unlink(child.c_str()) != 0 && errno != ENOENT && !first) {
        first = PathError("remove", child, errno);
      }
    }
    ::closedir(d);
  }
  return first;
}

Result<std::vector<DirEntry>> ReadDir(const std::string& path) {
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) return PathError("open", path, errno);
  std::vector<DirEntry> out;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    out.push_back({name, IsDir(path + "/" + name)});
  }
  ::closedir(d);
  // readdir promises no order; sorting by name makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.Name < b.Name; });
  return out;
}

// The result is unsorted, and directories that cannot be opened are skipped. skip_dir_name applies
// at every depth below root but not to root itself; an empty name skips nothing.
std::vector<std::string> WalkFiles(const std::string& root, std::string_view skip_dir_name) {
  std::vector<std::string> files;
  std::vector<std::string> stack{root};
  while (!stack.empty()) {
    std::string dir = std::move(stack.back());
    stack.pop_back();
    DIR* d = ::opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string child = Join(dir, name);
      struct stat st {};
      if (::lstat(child.c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        if (!skip_dir_name.empty() && name == skip_dir_name) continue;
        stack.push_back(child);
      } else if (S_ISLNK(st.st_mode) && IsDir(child)) {
        continue;  // a link to a directory is neither entered nor read as a file
      } else {
        // Takes whatever is left, including links to files, dangling links and special files.
        files.push_back(child);
      }
    }
    ::closedir(d);
  }
  return files;
}

// An absolute b replaces a altogether. "a" and "a/" both join with "b" to "a/b", while an empty b
// leaves "a/".
std::string Join(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  if (!b.empty() && b.front() == '/') return std::string(b);
  std::string out(a);
  if (out.back() != '/') out.push_back('/');
  out.append(b);
  return out;
}

// Trailing separators are dropped first, so "a/b//" gives "b"; one character is always kept, so
// "/" stays "/".
std::string BaseName(std::string_view path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.remove_suffix(1);
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string_view::npos) return std::string(path);
  if (cut + 1 == path.size()) return std::string(path);  // the root itself
  return std::string(path.substr(cut + 1));
}

// Only '/' separates here: "a/b" gives "a", "/a" gives "/" and "a" gives ".".
std::string DirName(std::string_view path) {
  size_t cut = path.find_last_of('/');
  if (cut == std::string_view::npos) return ".";
  if (cut == 0) return "/";
  return std::string(path.substr(0, cut));
}

// The dot is sought in the last element only: "x.d/file" gives "", "Foo.TAR.GZ" gives ".gz". The
// dot is part of the result, and only ASCII letters are lowered.
std::string LowerExt(std::string_view path) {
  size_t element = path.find_last_of("/\\");
  std::string_view last = element == std::string_view::npos ? path : path.substr(element + 1);
  size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return "";
  std::string ext(last.substr(dot));
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext;
}

Error ReplaceDir(const std::string& from, const std::string& to) {
  if (IsDir(to)) {
    // The exchange swaps both names in one step, so "to" is never absent. Afterwards "from" names
    // the old directory, which is why that one is removed.
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE) == 0) {
      (void)RemoveAll(from);
      return Error();
    }
    // Only these two codes lead to the fallback; any other failure returns with "to" still in
    // place.
    if (errno != EINVAL && errno != ENOSYS) return PathError("rename", from, errno);
    // A file system without the exchange: remove, then rename.
    (void)RemoveAll(to);
  }
  if (::rename(from.c_str(), to.c_str()) != 0) return PathError("rename", from, errno);
  return Error();
}

}  // namespace qm::modfs
