// The batch driver: reads one JSON array of requests, answers each request
// behind its own fault boundary, and writes one JSON array of responses in
// the same order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backend/exec/function_flow.h"
#include "backend/exec/audit.h"
#include "backend/model/program.h"
#include "matrixir/analysis.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct Request {
  std::string id;
  std::string source;
  std::string target;
  std::string code;
  std::string mode;
  int64_t max_tokens = 0;
  std::vector<std::string> targets;
  bool include_semantic = false;
};

struct Response {
  std::string id;
  std::string code;
  std::string error;
  std::optional<matrixir::GraphAnalysis> analysis;
  std::vector<FunctionFlowEvidence> flows;
  std::shared_ptr<SemanticProgram> semantic;
  std::vector<Response> results;
  std::string semantic_json;
  std::string uast_json;
  std::vector<AuditFactProvenance> fact_provenance;
  std::vector<AuditBackendFactDemand> fact_demands;
};

// Bounds of one request, each ending that request with its own error while
// the batch goes on. A request is at most kMaxRequestBytes as written in the
// batch (its members it does not have included); its code at most
// kMaxCodeBytes, or kMaxDocumentBytes for the modes that read a document
// (from-semantic-document, from-semantic-sp).
inline constexpr uint64_t kMaxRequestBytes = uint64_t{32} << 20;
inline constexpr size_t kMaxCodeBytes = size_t{4} << 20;
inline constexpr size_t kMaxDocumentBytes = size_t{16} << 20;

// Runs `body` on `response` behind a fault boundary: a fault raised inside
// leaves the response as it stands with `error` = "panic: <fault text>"; a
// spent request budget or a refused allocation with its RESOURCE_LIMIT text.
void withFaultBoundary(Response& response, const std::function<void(Response&)>& body);

// Answers one request within the process's request bounds (the
// QUILLMORPH_REQUEST_* settings); never fails outward.
Response apply(const Request& request);

// The compact JSON text of a response. A response that cannot be encoded
// (a NaN or an infinity somewhere in it) becomes the response of the same id
// with the encoding failure as its error.
std::string EncodeResponse(const Response& response);
// The same text in place of the contents of `out`, reusing its memory.
void EncodeResponseInto(std::string& out, const Response& response);

// Reads the batch from `in_fd`, writes the responses to `out` as one JSON
// array, each response as soon as it is answered, and on a read or write
// failure one line to `err`. Returns the exit status (0 or 1).
int RunBatch(int in_fd, std::ostream& out, std::ostream& err);

}  // namespace qm

QM_JSON_RECORD(qm::Request,
               QM_JSON_FIELD(qm::Request, id, "id"),
               QM_JSON_FIELD(qm::Request, source, "source"),
               QM_JSON_FIELD(qm::Request, target, "target"),
               QM_JSON_FIELD(qm::Request, code, "code"),
               QM_JSON_FIELD(qm::Request, mode, "mode"),
               QM_JSON_FIELD(qm::Request, max_tokens, "max_tokens"),
               QM_JSON_FIELD(qm::Request, targets, "targets"),
               QM_JSON_FIELD(qm::Request, include_semantic, "include_semantic"));

QM_JSON_RECORD(qm::Response,
               QM_JSON_FIELD(qm::Response, id, "id"),
               QM_JSON_FIELD_OMIT(qm::Response, code, "code"),
               QM_JSON_FIELD_OMIT(qm::Response, error, "error"),
               QM_JSON_FIELD_OMIT(qm::Response, analysis, "analysis"),
               QM_JSON_FIELD_OMIT(qm::Response, flows, "flows"),
               QM_JSON_FIELD_OMIT(qm::Response, semantic, "semantic"),
               QM_JSON_FIELD_OMIT(qm::Response, results, "results"),
               QM_JSON_FIELD_OMIT(qm::Response, semantic_json, "semantic_json"),
               QM_JSON_FIELD_OMIT(qm::Response, uast_json, "uast_json"),
               QM_JSON_FIELD_OMIT(qm::Response, fact_provenance, "fact_provenance"),
               QM_JSON_FIELD_OMIT(qm::Response, fact_demands, "fact_demands"));
