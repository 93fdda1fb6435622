// The committed "sums" table bundle (tests/matrixir/bundles/tables/exec: it
// parses sums of numbers) copied into a directory with every field "sums"
// renamed to another language, so that the table routes of that language's
// frontend can run on it.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qm::testutil {

// Copies the bundle into `to` (created) relabelled as `language`; returns
// `to` as text.
inline std::string RelabelledSumsBundle(const std::filesystem::path& to, const std::string& language) {
  const std::filesystem::path from = std::filesystem::path(QM_SOURCE_DIR) / "tests/matrixir/bundles/tables/exec";
  std::filesystem::create_directories(to);
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    std::string out;
    std::istringstream lines(text.str());
    std::string line;
    while (std::getline(lines, line)) {
      // Every field "sums" (a byte-order mark before the first one included)
      // names the language.
      std::string row;
      std::size_t start = 0;
      while (true) {
        const std::size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (field == "sums") field = language;
        if (field == "\xEF\xBB\xBFsums") field = "\xEF\xBB\xBF" + language;
        row += field;
        if (comma == std::string::npos) break;
        row += ",";
        start = comma + 1;
      }
      out += row + "\n";
    }
    std::ofstream(to / entry.path().filename(), std::ios::binary) << out;
  }
  return to.string();
}

}  // namespace qm::testutil
