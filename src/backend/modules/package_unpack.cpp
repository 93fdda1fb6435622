// Reading zip and gzip-compressed tar archives into an extraction directory.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "backend/modules/module_fs.h"
#include "backend/modules/package_source.h"
#include "backend/modules/shared_library.h"
#include "support/format.h"

namespace qm {

namespace {

// libarchive is opened on the first unpacking, not at start: most runs
// unpack nothing.
struct ArchiveLibrary {
  // The types come from the libarchive header, so a pointer cannot drift from the signature it is
  // called with. The pointers may be called only when `failure` is empty; until they are bound
  // they are null.
  decltype(&::archive_entry_filetype) entry_filetype = nullptr;
  decltype(&::archive_entry_pathname) entry_pathname = nullptr;
  decltype(&::archive_error_string) error_string = nullptr;
  decltype(&::archive_filter_code) filter_code = nullptr;
  decltype(&::archive_filter_count) filter_count = nullptr;
  decltype(&::archive_read_data) read_data = nullptr;
  decltype(&::archive_read_free) read_free = nullptr;
  decltype(&::archive_read_new) read_new = nullptr;
  decltype(&::archive_read_next_header) read_next_header = nullptr;
  decltype(&::archive_read_open_filename) read_open_filename = nullptr;
  decltype(&::archive_read_support_filter_gzip) read_support_filter_gzip = nullptr;
  decltype(&::archive_read_support_format_tar) read_support_format_tar = nullptr;
  decltype(&::archive_read_support_format_zip_seekable) read_support_format_zip_seekable = nullptr;
  std::string failure;  // why the library is not there; empty when loaded
};

// The static is set up once, also when several threads arrive together. A failed load is kept too
// and not tried again in this process. The pointers are used after `opened` is gone, so the
// library has to stay loaded beyond that object's life.
const ArchiveLibrary& Archive() {
  static const ArchiveLibrary lib = [] {
    ArchiveLibrary l;
    SharedLibrary opened("libarchive.so.13", "libarchive");
    if (!opened.failure().empty()) {
      l.failure = opened.failure();
      return l;
    }
    opened.Bind(l.entry_filetype, "archive_entry_filetype");
    opened.Bind(l.entry_pathname, "archive_entry_pathname");
    opened.Bind(l.error_string, "archive_error_string");
    opened.Bind(l.filter_code, "archive_filter_code");
    opened.Bind(l.filter_count, "archive_filter_count");
    opened.Bind(l.read_data, "archive_read_data");
    opened.Bind(l.read_free, "archive_read_free");
    opened.Bind(l.read_new, "archive_read_new");
    opened.Bind(l.read_next_header, "archive_read_next_header");
    opened.Bind(l.read_open_filename, "archive_read_open_filename");
    opened.Bind(l.read_support_filter_gzip, "archive_read_support_filter_gzip");
    opened.Bind(l.read_support_format_tar, "archive_read_support_format_tar");
    opened.Bind(l.read_support_format_zip_seekable, "archive_read_support_format_zip_seekable");
    // The failure is taken again after the binds, so that one recorded while a symbol was looked
    // up also marks the library as missing.
    l.failure = opened.failure();
    return l;
  }();
  return lib;
}

// Sets the limit error apart by its type. IsUnpackLimitError looks for this node, so callers can
// tell a spent budget from a damaged archive without comparing texts.
class UnpackLimitNode final : public ErrorNode {
 public:
  explicit UnpackLimitNode(std::string text) : ErrorNode(std::move(text), nullptr) {}
};

// libarchive may have no text for a failure, or an empty one; `fallback` then says what was being
// done. The text is copied, because the library's own belongs to the reader and goes when that is
// freed.
Error ArchiveError(struct archive* a, std::string_view fallback) {
  const char* text = Archive().error_string(a);
  return Error::New(text != nullptr && *text != '\0' ? std::string(text) : std::string(fallback));
}

// Enabling gzip in libarchive permits the filter but does not demand it, so an uncompressed tar
// opens as well. The filters in use are known once the file has been opened, and this search is
// what shows whether gzip is among them.
bool HasGzipFilter(struct archive* a) {
  for (int i = 0; i < Archive().filter_count(a); ++i) {
    if (Archive().filter_code(a, i) == ARCHIVE_FILTER_GZIP) return true;
  }
  return false;
}

// write may take less than it was offered, so the loop goes on from `done` until everything is
// out. A call interrupted by a signal is repeated at the same offset.
Error WriteAll(int fd, const char* data, size_t size, const std::string& target) {
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return modfs::PathError("write", target, errno);
    }
    done += static_cast<size_t>(n);
  }
  return {};
}

// The entry's data into `target`, counted against the budget.
Error CopyEntry(struct archive* a, const std::string& target, UnpackBudget* budget) {
  // O_NOFOLLOW makes the open fail when the last element of the path is a link. O_TRUNC lets a
  // later entry of the same name replace an earlier one.
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return modfs::PathError("open", target, errno);
  std::vector<char> buffer(65536);
  Error err;
  for (;;) {
    la_ssize_t n = Archive().read_data(a, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      err = ArchiveError(a, "archive entry cannot be read");
      break;
    }
    // The bytes counted are those really decompressed, not the size a header claims. The test
    // comes before the write, so the block that crosses the limit does not reach the disk.
    if (budget->Bytes + n > kMaxUnpackBytes) {
      err = UnpackLimitError(Sprintf("archive expands beyond %d bytes", static_cast<long long>(kMaxUnpackBytes)));
      break;
    }
    budget->Bytes += n;
    // An error converts to true here. Leaving by break instead of return lets the descriptor be
    // closed on every way out of the loop.
    if ((err = WriteAll(fd, buffer.data(), static_cast<size_t>(n), target))) break;
  }
  ::close(fd);
  return err;
}

// Works on a path that went through cleanPath, which is never empty and keeps ".." at the front
// only. So "a/../../x" arrives as "../x" and is refused, while "a/../x" arrives as "x" and "..x"
// is an ordinary name.
bool UnsafeEntry(const std::string& cleaned) {
  return cleaned.front() == '/' || cleaned == ".." || cleaned.rfind("../", 0) == 0;
}

// Takes the entries in archive order: count, clean and check the name, and only then touch the
// disk. An error leaves the earlier entries in `dest`; unpackArchive removes them.
Error ExtractEntries(struct archive* a, const std::string& dest, UnpackBudget* budget) {
  for (;;) {
    struct archive_entry* entry = nullptr;
    int r = Archive().read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) return {};
    // A warning still comes with a usable header, so the entry is taken.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return ArchiveError(a, "archive header cannot be read");
    // Directories count as entries too, so an archive of countless empty ones, which adds no
    // bytes, is stopped here.
    if (++budget->Entries > kMaxUnpackEntries) {
      return UnpackLimitError(Sprintf("archive holds more than %d entries", static_cast<long long>(kMaxUnpackEntries)));
    }
    const char* raw = Archive().entry_pathname(entry);
    std::string name = raw != nullptr ? raw : "";
    std::string cleaned = cleanPath(name);
    if (UnsafeEntry(cleaned)) return Errorf("unsafe archive path %q", name);
    std::string target = cleaned == "." ? dest : dest + "/" + cleaned;
    // Anything that is not a directory is written as a regular file with the entry's data. A link
    // entry therefore creates no link that a later entry could be written through.
    if (Archive().entry_filetype(entry) == AE_IFDIR) {
      (void)modfs::MakeDirs(target);
      continue;
    }
    // An archive need not list the directories its files lie in, or may list them later, so the
    // parents are made here.
    QM_TRY(modfs::MakeDirs(modfs::DirName(target)));
    QM_TRY(CopyEntry(a, target, budget));
  }
}

}  // namespace

Error UnpackLimitError(std::string text) { return Error(std::make_shared<UnpackLimitNode>(std::move(text))); }

bool IsUnpackLimitError(const Error& err) { return err.As<UnpackLimitNode>() != nullptr; }

// Resolves a path by its text alone, without asking the file system. "a/./b//../c" gives "a/c",
// "../x" stays as it is, "/../x" gives "/x", and an empty path or "a/.." gives ".".
std::string cleanPath(std::string_view path) {
  bool rooted = !path.empty() && path.front() == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  // With <= an empty path still makes one pass. After the last element `start` is one past the
  // size, which ends the loop.
  while (start <= path.size()) {
    size_t cut = path.find('/', start);
    if (cut == std::string_view::npos) cut = path.size();
    std::string element(path.substr(start, cut - start));
    start = cut + 1;
    if (element.empty() || element == ".") continue;
    if (element == "..") {
      // A ".." takes back the element before it unless that is itself a kept "..": in "../../x"
      // both must stay. At the root there is nothing above, so it is dropped.
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back("..");
      }
      continue;
    }
    parts.push_back(element);
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) out.push_back('.');
  return out;
}

// Decides by the name's ending in any letter case, without opening the file: "Tool.TAR.GZ" is
// TarGz, while "notes.gz" is None.
ArchiveKind archiveKindOf(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto ends = [&lower](std::string_view suffix) {
    return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  if (ends(".zip") || ends(".whl") || ends(".jar") || ends(".nupkg")) return ArchiveKind::Zip;
  if (ends(".tar.gz") || ends(".tgz")) return ArchiveKind::TarGz;
  return ArchiveKind::None;
}

// Unpacks into `dest` and removes `dest` with all it holds when reading fails, so it must be a
// directory the caller can lose. Only a missing library returns before that and leaves it alone. A
// kind other than Zip is read as tar.
Error unpackArchive(const std::string& archive_path, ArchiveKind kind, const std::string& dest,
                    UnpackBudget* budget) {
  UnpackBudget local;
  // Without a caller's budget the limits hold for this one archive.
  if (budget == nullptr) budget = &local;
  if (!Archive().failure.empty()) return Errorf("libarchive cannot be loaded: %s", Archive().failure);
  struct archive* a = Archive().read_new();
  Error err;
  if (a == nullptr) {
    err = Error::New("archive reader cannot be created");
  } else {
    if (kind == ArchiveKind::Zip) {
      Archive().read_support_format_zip_seekable(a);
    } else {
      Archive().read_support_filter_gzip(a);
      Archive().read_support_format_tar(a);
    }
    // Opening reads the start of the file and settles the filters, so the gzip test has to come
    // after it.
    if (Archive().read_open_filename(a, archive_path.c_str(), 65536) != ARCHIVE_OK) {
      err = ArchiveError(a, "archive cannot be opened");
    } else if (kind == ArchiveKind::TarGz && !HasGzipFilter(a)) {
      err = Error::New("gzip: invalid header");
    } else {
      err = ExtractEntries(a, dest, budget);
    }
    // Every path with a reader arrives here, and `err` already holds its own copy of the message.
    Archive().read_free(a);
  }
  if (err) (void)modfs::RemoveAll(dest);
  return err;
}

}  // namespace qm
