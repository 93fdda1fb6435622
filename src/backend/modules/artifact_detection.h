// What a module target is, judged from names alone (extensions and a few
// manifest file names), never from contents: a source file, a semantic
// storage file, assembly, machine code, or a directory of such files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/modules/module_record.h"

namespace qm {

struct DetectionResult {
  ArtifactKind Kind;         // never "NATIVE_EXTERNAL"
  std::string Language;      // possibly empty
  std::string Confidence;    // "DETECTED", "UNKNOWN" or "AMBIGUOUS"
  std::map<std::string, int64_t> Scores;
  std::vector<std::string> Languages;  // languages seen in a directory, sorted
  bool Mixed = false;                  // several kinds or languages in a directory
};

// A directory: every file below it is scored (manifest names, then
// extensions). Anything else, existing or not, by its extension. Never fails.
DetectionResult DetectArtifact(std::string_view path);

}  // namespace qm
