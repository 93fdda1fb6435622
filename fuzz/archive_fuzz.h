// The shared body of the archive fuzzers: the input is written as an
// archive of one kind and unpacked under a budget with 16 MiB and 1,000
// entries left. Nothing may land outside the extraction directory, and a
// failed unpack leaves no extraction directory behind.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "backend/modules/package_source.h"

namespace qm::fuzzing {

inline int UnpackOne(const uint8_t* data, size_t size, ArchiveKind kind, const char* suffix) {
  static const std::filesystem::path scratch = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "qm-fuzz-archive-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    return std::filesystem::path(pattern);
  }();
  const std::filesystem::path archive = scratch / (std::string("input") + suffix);
  const std::filesystem::path dest = scratch / "box" / "extract";
  std::filesystem::remove_all(scratch / "box");
  std::filesystem::create_directories(dest);
  std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<long>(size));
  UnpackBudget budget{kMaxUnpackBytes - (int64_t{16} << 20), kMaxUnpackEntries - 1000};
  Error err = unpackArchive(archive.string(), kind, dest.string(), &budget);
  if (err && std::filesystem::exists(dest)) __builtin_trap();
  if (budget.Bytes > kMaxUnpackBytes || budget.Entries > kMaxUnpackEntries) __builtin_trap();
  // Only the extraction directory may exist beside nothing else in the box.
  for (const auto& entry : std::filesystem::directory_iterator(scratch / "box")) {
    if (entry.path() != dest) __builtin_trap();
  }
  if (std::filesystem::exists(dest)) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dest)) {
      if (entry.is_symlink()) __builtin_trap();
    }
  }
  return 0;
}

}  // namespace qm::fuzzing
