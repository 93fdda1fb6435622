// Execution-ready bundles: finding the directory of parse and lex tables to
// use, identifying it by a content hash, and loading one language's tables
// from it.
//
// A directory is complete when "lex_modes.csv", "lex_dispatch.csv",
// "parse_dispatch.csv" and "parse_action_lists.csv" exist in it as files.
// The first complete directory whose eight core files can all be read is
// hashed once and remembered for the rest of the process (a reader-writer
// locked cache keyed by absolute path, never refreshed).
#pragma once

#include <string>
#include <vector>

#include "matrixir/real_tables.h"
#include "support/json.h"
#include "support/result.h"

namespace qm::matrixir {

// JSON keys: "dir", "hash", "languages" (null when there are none).
struct ExecutionReadyBundle {
  // Absolute path of the chosen directory.
  std::string Dir;
  // Lower-case hexadecimal SHA-256 over the name and content of each core file.
  std::string Hash;
  // Distinct language ids of the coverage file, ascending by bytes.
  std::vector<std::string> Languages;
  friend bool operator==(const ExecutionReadyBundle&, const ExecutionReadyBundle&) = default;
};

// The core files in hashing order.
inline constexpr const char* kExecutionReadyCoreFiles[] = {
    "lex_modes.csv",          "lex_dispatch.csv", "lex_accepts.csv",   "parse_dispatch.csv",
    "parse_action_lists.csv", "symbols.csv",      "productions.csv",   "field_map.csv",
};

// The explicit directory (ignored when blank) and then the candidates, in
// order; the first complete and readable one. Error: "no complete
// execution-ready frontend bundle".
Result<ExecutionReadyBundle> ResolveExecutionReadyBundle(const std::string& explicit_dir,
                                                         const std::vector<std::string>& candidates);

// Whether the four completeness files exist in `dir` and none is a directory.
bool executionReadyComplete(const std::string& dir);

// The bundle record of `dir` (Dir as passed), or the error of the first core
// file that cannot be read.
Result<ExecutionReadyBundle> inspectExecutionReadyBundle(const std::string& dir);

// The language's tables with every predicate's instructions in ascending
// ordinal order (equal ordinals keep file order); LoadRealTables' error
// unchanged. Keeps nothing.
Result<RealTables> LoadExecutionReadyTables(const std::string& dir, const std::string& language);

}  // namespace qm::matrixir

QM_JSON_RECORD(qm::matrixir::ExecutionReadyBundle,
               QM_JSON_FIELD(qm::matrixir::ExecutionReadyBundle, Dir, "dir"),
               QM_JSON_FIELD(qm::matrixir::ExecutionReadyBundle, Hash, "hash"),
               QM_JSON_FIELD_NULL(qm::matrixir::ExecutionReadyBundle, Languages, "languages"));
