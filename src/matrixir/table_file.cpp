/*
 * Owns one private read-only mapping per TableFile: Open checks the file and maps it, moves hand
 * the mapping on, and the destructor releases it. Text views point into the mapping, so they must
 * not outlive the object that owns it.
 */
#include "matrixir/table_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include "matrixir/real_tables.h"
#include "support/format.h"

namespace qm::matrixir {

Result<TableFile> TableFile::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Errorf("open %s: %s", path, std::strerror(errno));
  // Closes the descriptor on each return path, after the error text has been built from errno. The
  // mapping stays valid without it.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Errorf("stat %s: %s", path, std::strerror(errno));
  if (S_ISDIR(st.st_mode)) return Errorf("read %s: is a directory", path);
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size > kMaxTableFileBytes) {
    return Error(std::make_shared<TableFileTooLarge>(
        Sprintf("%s: table file of %d bytes exceeds the limit of %d bytes", path, size, kMaxTableFileBytes)));
  }
  // mmap refuses a length of 0, so an empty file is held as a null pointer, which the destructor
  // skips.
  if (size == 0) return TableFile(nullptr, 0);
  void* p = ::mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) return Errorf("read %s: %s", path, std::strerror(errno));
  return TableFile(static_cast<const char*>(p), static_cast<std::size_t>(size));
}

// Emptying the source leaves one owner, so the pages are unmapped once.
TableFile::TableFile(TableFile&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

TableFile& TableFile::operator=(TableFile&& other) noexcept {
  if (this != &other) {
    if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

TableFile::~TableFile() {
  if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace qm::matrixir
