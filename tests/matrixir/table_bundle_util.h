// Helpers of the table-driven frontend tests: the committed hand-made bundle,
// fresh temporary directories (removed at the end of the test) holding
// copies of it, and file writers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qm::matrixir::testutil {

// The committed bundle directory; its parent holds the primary states, the
// external symbol catalogue and the generated parser source.
inline std::string CommittedBundle() { return std::string(QM_SOURCE_DIR) + "/tests/matrixir/bundles/tables/exec"; }

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qm_tables_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Copies the committed bundle (and its parent's files) under this directory;
  // returns the bundle directory.
  std::string CopyBundle(const std::string& name = "exec") const {
    std::filesystem::path parent = std::filesystem::path(CommittedBundle()).parent_path();
    for (const auto& entry : std::filesystem::directory_iterator(parent)) {
      if (entry.path().filename() == "exec") continue;
      std::filesystem::copy(entry.path(), std::filesystem::path(path_) / entry.path().filename(),
                            std::filesystem::copy_options::recursive |
                                std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::copy(CommittedBundle(), std::filesystem::path(path_) / name,
                          std::filesystem::copy_options::recursive);
    return path_ + "/" + name;
  }

 private:
  std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace qm::matrixir::testutil
