#include "manytomany/driver.h"

#include <cerrno>
#include <cstring>
#include <exception>

#include "manytomany/batch_input.h"
#include "manytomany/pipeline.h"
#include "backend/projection/rsource.h"
#include "backend/uast/semantic_json.h"
#include "eval/run.h"
#include "support/fault.h"
#include "support/format.h"

namespace qm {
namespace {

void setError(Response& r, const Error& e) { r.error = e.Text(); }

void analyzeMode(const Request& req, Response& resp) {
  auto analysis = matrixir::BuildGraphAnalysis(req.source, req.code);
  if (!analysis.ok()) return setError(resp, analysis.error());
  auto parsed = Parse(req.source, req.code);
  if (!parsed.ok()) {
    matrixir::SetParseError(*analysis, parsed.error());
  } else if (parsed->Graph) {
    matrixir::SetParsedGraph(*analysis, *parsed->Graph);
  }
  // A parsed program without a relation graph keeps the zero relation fields.
  resp.analysis = std::move(*analysis);
}

void fanoutTarget(const std::string& target, const Program& program, Response& out) {
  out.id = target;
  withFaultBoundary(out, [&](Response& r) {
    Program copy = program;  // shallow: the semantic program is shared
    auto text = Emit(target, copy);
    if (!text.ok()) return setError(r, text.error());
    r.code = std::move(*text);
  });
}

void fanoutMode(const Request& req, Response& resp) {
  auto parsed = Parse(req.source, req.code);
  if (!parsed.ok()) return setError(resp, parsed.error());
  if (req.include_semantic) resp.semantic = parsed->Semantic;
  for (const std::string& target : req.targets) {
    resp.results.emplace_back();
    fanoutTarget(target, *parsed, resp.results.back());
  }
}

void snapshotMode(const Request& req, Response& resp) {
  auto parsed = Parse(req.source, req.code);
  if (!parsed.ok()) return setError(resp, parsed.error());
  SemanticProgram* program = parsed->Semantic.get();
  auto semantic_json = MarshalSemanticJSON(program);
  if (!semantic_json.ok()) return setError(resp, semantic_json.error());
  auto uast_json = MarshalUniversalASTJSON(program);
  if (!uast_json.ok()) return setError(resp, uast_json.error());
  auto provenance = AuditSemanticFactProvenance(program);
  if (!provenance.ok()) return setError(resp, provenance.error());
  auto demands = AuditBackendFactDemandTrace(program);
  if (!demands.ok()) return setError(resp, demands.error());
  resp.semantic_json = std::move(*semantic_json);
  resp.uast_json = std::move(*uast_json);
  resp.fact_provenance = std::move(*provenance);
  resp.fact_demands = std::move(*demands);
}

void translateMode(const Request& req, Response& resp) {
  TranspileRequest treq;
  treq.Source = req.code;
  treq.SourceLanguage = req.source;
  treq.TargetLanguage = req.target;
  treq.EntryPoint = "api";
  TranspileResult result;
  Error err = TranspileCore(treq, result);
  resp.code = std::move(result.Code);
  if (err) setError(resp, err);
}

void dispatch(const Request& req, Response& resp) {
  if (Error budget = matrixir::CheckTokenBudget(req.source, req.code, req.max_tokens)) {
    return setError(resp, budget);
  }
  const std::string& mode = req.mode;
  if (mode == "analyze") return analyzeMode(req, resp);
  if (mode == "fanout") return fanoutMode(req, resp);
  if (mode == "canonical") {
    auto parsed = Parse(req.source, req.code);
    if (!parsed.ok()) return setError(resp, parsed.error());
    auto text = RSource(parsed->Semantic.get(), false);
    if (!text.ok()) return setError(resp, text.error());
    resp.code = std::move(*text);
    return;
  }
  if (mode == "semantic") {
    auto parsed = Parse(req.source, req.code);
    if (!parsed.ok()) return setError(resp, parsed.error());
    resp.semantic = parsed->Semantic;
    return;
  }
  if (mode == "semantic-sp") {
    auto sp = SemanticSP(req.source, req.code);
    if (!sp.ok()) return setError(resp, sp.error());
    resp.code = std::move(*sp);
    return;
  }
  if (mode == "from-semantic-sp") {
    auto text = TranspileSemanticSPWithOptions(req.target, req.code, TranspileRequest{});
    if (!text.ok()) return setError(resp, text.error());
    resp.code = std::move(*text);
    return;
  }
  if (mode == "semantic-document") {
    auto parsed = Parse(req.source, req.code);
    if (!parsed.ok()) return setError(resp, parsed.error());
    auto doc = MarshalSemanticJSON(parsed->Semantic.get());
    if (!doc.ok()) return setError(resp, doc.error());
    resp.code = std::move(*doc);
    return;
  }
  if (mode == "semantic-snapshot") return snapshotMode(req, resp);
  if (mode == "from-semantic-document") {
    auto program = ParseDocument(req.code);
    if (!program.ok()) return setError(resp, program.error());
    auto text = Emit(req.target, *program);
    if (!text.ok()) return setError(resp, text.error());
    resp.code = std::move(*text);
    return;
  }
  if (mode == "function-flow") {
    auto parsed = Parse(req.source, req.code);
    if (!parsed.ok()) return setError(resp, parsed.error());
    auto flows = AnalyzeSemanticFunctionFlows(parsed->Semantic.get());
    if (!flows.ok()) return setError(resp, flows.error());
    resp.flows = std::move(*flows);
    return;
  }
  if (mode == "embedded") {
    eval::RunResult run = eval::Run(req.code);
    resp.code = std::move(run.output);
    if (run.error) setError(resp, run.error);
    return;
  }
  translateMode(req, resp);
}

}  // namespace

void withFaultBoundary(Response& response, const std::function<void(Response&)>& body) {
  try {
    body(response);
  } catch (const FaultException& f) {
    response.error = Sprintf("panic: %v", f.what());
  } catch (const std::exception& e) {
    // Any other escaping exception is a broken invariant as well (for
    // example an allocation failure); the batch goes on.
    response.error = Sprintf("panic: %v", e.what());
  }
}

Response apply(const Request& request) {
  Response response;
  response.id = request.id;
  withFaultBoundary(response, [&](Response& r) { dispatch(request, r); });
  return response;
}

std::string EncodeResponse(const Response& response) {
  auto encoded = json::Marshal(response);
  if (encoded.ok()) return std::move(*encoded);
  Response failed;
  failed.id = response.id;
  failed.error = encoded.error().Text();
  return json::Marshal(failed).value();  // an id and an error text always encode
}

int RunBatch(int in_fd, std::ostream& out, std::ostream& err) {
  auto text = ReadFirstJSONValue(in_fd);
  if (!text.ok()) {
    err << text.error().Text() << '\n';
    return 1;
  }
  std::vector<Request> requests;
  if (Error e = json::Unmarshal(*text, requests, json::DecodeMode::Lenient)) {
    err << e.Text() << '\n';
    return 1;
  }
  *text = std::string();  // the requests hold all that is still needed
  // Each response is written and flushed as soon as it is answered, so the
  // memory of a batch is that of its largest request and the responses
  // before a request that never ends are not lost.
  errno = 0;
  out << '[';
  for (size_t i = 0; i < requests.size() && out; ++i) {
    std::string encoded = EncodeResponse(apply(requests[i]));
    requests[i] = Request();
    if (i > 0) out << ',';
    out << encoded;
    out.flush();
  }
  out << "]\n";
  out.flush();
  if (!out) {
    const int code = errno;
    err << "write standard output: " << (code != 0 ? std::strerror(code) : "stream failure") << '\n';
    return 1;
  }
  return 0;
}

}  // namespace qm
