/*
 * Classifies a path by matching lower-cased names against two fixed tables, one of extensions and
 * one of manifest file names. A single file takes its kind and language straight from its
 * extension row. For a directory, the files below it add to per-language scores and to sets of
 * languages and kinds, and the verdict comes from the sizes of those sets; the scores are reported
 * but do not pick a winner.
 */
#include "backend/modules/artifact_detection.h"

#include <set>

#include "backend/modules/module_fs.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::Lower;

// A row with dir_score 0 still records its kind in a directory but adds no language, so semantic
// and binary files decide the verdict only where no scored language was found.
struct ExtensionRow {
  const char* ext;
  const char* kind;
  const char* language;  // "" for none
  int64_t file_score;    // score of a single file (0: no score entry)
  int64_t dir_score;     // what the extension adds inside a directory
};

// One row per extension; kind and language hold for files and directories.
constexpr ExtensionRow kExtensions[] = {
    {".c", "SOURCE_MODULE", "c", 5, 3},        {".h", "SOURCE_MODULE", "c", 5, 3},
    {".cc", "SOURCE_MODULE", "cpp", 5, 3},     {".cpp", "SOURCE_MODULE", "cpp", 5, 3},
    {".hpp", "SOURCE_MODULE", "cpp", 5, 3},    {".py", "SOURCE_MODULE", "python", 5, 5},
    {".rs", "SOURCE_MODULE", "rust", 5, 5},    {".go", "SOURCE_MODULE", "go", 5, 5},
    {".java", "SOURCE_MODULE", "java", 5, 5},  {".s", "ASSEMBLY_MODULE", "assembly", 5, 5},
    {".asm", "ASSEMBLY_MODULE", "assembly", 5, 5},
    {".se", "SEMANTIC_MODULE", "se", 0, 0},    {".spz", "SEMANTIC_MODULE", "spz", 0, 0},
    {".dll", "BINARY_MODULE", "", 0, 0},       {".exe", "BINARY_MODULE", "", 0, 0},
    {".obj", "BINARY_MODULE", "", 0, 0},
};

// Names must be in lower case, because the file's base name is lowered before the comparison:
// "Cargo.toml" matches "cargo.toml".
constexpr std::pair<const char*, const char*> kManifests[] = {
    {"go.mod", "go"},           {"pom.xml", "java"},   {"setup.py", "python"},
    {"pyproject.toml", "python"}, {"cargo.toml", "rust"}, {"package.json", "javascript"},
};

const ExtensionRow* FindExtension(const std::string& ext) {
  for (const ExtensionRow& row : kExtensions) {
    if (ext == row.ext) return &row;
  }
  return nullptr;
}

DetectionResult DetectFile(std::string_view path) {
  DetectionResult result;
  result.Kind = "SOURCE_MODULE";
  result.Confidence = "UNKNOWN";
  const ExtensionRow* row = FindExtension(modfs::LowerExt(path));
  if (row == nullptr) return result;
  result.Confidence = "DETECTED";
  result.Language = row->language;
  // A single assembly file is a source file in the language "assembly".
  result.Kind = std::string(row->kind) == "ASSEMBLY_MODULE" ? "SOURCE_MODULE" : row->kind;
  // Without this test, binary files would add a zero score under an empty language name.
  if (row->file_score > 0) result.Scores[row->language] = row->file_score;
  return result;
}

DetectionResult DetectDirectory(const std::string& path) {
  std::map<std::string, int64_t> scores;
  std::set<std::string> languages;
  std::set<std::string> kinds;
  for (const std::string& file : modfs::WalkFiles(path)) {
    std::string base = Lower(modfs::BaseName(file));
    for (const auto& [name, language] : kManifests) {
      if (base == name) {
        // A manifest can score twice, by name and by extension: "setup.py" gives python 8 here and
        // 5 below, 13 in all.
        scores[language] += 8;
        languages.insert(language);
        kinds.insert("SOURCE_MODULE");
      }
    }
    const ExtensionRow* row = FindExtension(modfs::LowerExt(file));
    if (row == nullptr) continue;
    kinds.insert(row->kind);
    if (row->dir_score > 0) {
      scores[row->language] += row->dir_score;
      languages.insert(row->language);
    }
  }
  DetectionResult result;
  result.Scores = scores;
  result.Languages.assign(languages.begin(), languages.end());
  result.Kind = "SOURCE_MODULE";
  // ".h" counts as c, so a directory with one ".cpp" and one ".h" file scores 3 for each language
  // and ends up AMBIGUOUS.
  if (languages.size() > 1) {
    result.Confidence = "AMBIGUOUS";
    result.Mixed = true;
  } else if (languages.size() == 1) {
    result.Language = *languages.begin();
    result.Confidence = "DETECTED";
    // One language can still come with several kinds: ".c" files beside an ".obj" give language c
    // with Mixed set.
    result.Mixed = kinds.size() > 1;
  } else if (kinds.count("SEMANTIC_MODULE") != 0) {
    result.Kind = "SEMANTIC_MODULE";
    result.Language = "semantic";
    result.Confidence = "DETECTED";
  } else if (kinds.count("BINARY_MODULE") != 0) {
    result.Kind = "BINARY_MODULE";
    result.Confidence = "DETECTED";
  } else {
    result.Confidence = "UNKNOWN";
  }
  return result;
}

}  // namespace

DetectionResult DetectArtifact(std::string_view path) {
  std::string p(path);
  if (modfs::IsDir(p)) return DetectDirectory(p);
  return DetectFile(path);
}

}  // namespace qm
