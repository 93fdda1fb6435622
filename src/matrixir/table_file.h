// A table file of an execution-ready bundle mapped read-only into memory, so
// that its records are read in place one at a time. Files larger than
// kMaxTableFileBytes are refused with a TableFileTooLarge error.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/result.h"

namespace qm::matrixir {

// The error of a file above the size bound (its kind is searchable with As).
class TableFileTooLarge : public ErrorNode {
 public:
  explicit TableFileTooLarge(std::string text) : ErrorNode(std::move(text), nullptr) {}
};

class TableFile {
 public:
  // Maps the whole file. Errors: "open %s: %s" (the system's reason),
  // "read %s: is a directory", "%s: table file of %d bytes exceeds the limit of %d bytes".
  static Result<TableFile> Open(const std::string& path);

  TableFile(TableFile&& other) noexcept;
  TableFile& operator=(TableFile&& other) noexcept;
  TableFile(const TableFile&) = delete;
  TableFile& operator=(const TableFile&) = delete;
  ~TableFile();

  std::string_view text() const { return {data_, size_}; }

 private:
  TableFile(const char* data, std::size_t size) : data_(data), size_(size) {}
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace qm::matrixir
