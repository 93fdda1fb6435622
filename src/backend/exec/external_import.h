// External imports: a body-less function node reached through an ABI
// contract projects to the native library, symbol, calling convention and
// types it is imported with. Every problem means "not an external import";
// the projection never fails with an error.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "backend/model/document.h"
#include "support/json.h"

namespace qm {

struct ProjectExternalImport {
  std::string Library;
  std::string Symbol;
  std::string CallingConvention;
  std::vector<SemanticType> Parameters;
  SemanticType Result;
  bool Variadic = false;
};

// The projection of function node `node_id`, or null.
std::unique_ptr<ProjectExternalImport> projectExternalImport(const uastExecutionGraph& g, int64_t node_id);
std::unique_ptr<ProjectExternalImport> projectExternalImportForNode(const uastExecutionGraph& g, int64_t id);

// True when `raw` is a JSON object with the key "parameters" and the key
// "result" or "results" (whatever their values).
bool hasCompleteSemanticABIPayload(const json::Value& raw);

}  // namespace qm

QM_JSON_RECORD(qm::ProjectExternalImport,
               QM_JSON_FIELD(qm::ProjectExternalImport, Library, "library"),
               QM_JSON_FIELD(qm::ProjectExternalImport, Symbol, "symbol"),
               QM_JSON_FIELD(qm::ProjectExternalImport, CallingConvention, "calling_convention"),
               QM_JSON_FIELD(qm::ProjectExternalImport, Parameters, "parameters"),
               QM_JSON_FIELD(qm::ProjectExternalImport, Result, "result"),
               QM_JSON_FIELD_OMIT(qm::ProjectExternalImport, Variadic, "variadic"));
