#include "manytomany/driver.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <string_view>
#include <tuple>

#include "manytomany/batch_input.h"
#include "manytomany/pipeline.h"
#include "manytomany/startup.h"
#include "backend/model/program_copy.h"
#include "backend/projection/rsource.h"
#include "backend/uast/semantic_json.h"
#include "eval/run.h"
#include "lang/language.h"
#include "matrixir/canonicalize.h"
#include "support/fault.h"
#include "support/format.h"
#include "support/request_budget.h"

namespace qm {
namespace {

void setError(Response& r, const Error& e) { r.error = e.Text(); }

// Each mode handler fills the response and returns the request's error, if
// any; what it filled before the error stays in the response.

Error analyzeMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(auto analysis, matrixir::BuildGraphAnalysis(req.source, req.code));
  auto parsed = Parse(req.source, req.code);
  if (!parsed.ok()) {
    matrixir::SetParseError(analysis, parsed.error());
  } else if (parsed->Graph && parsed->Source == req.source) {
    // The frontend's canonicaliser read the source under the name the
    // request gives: its graph of canonical actions is the program's.
    matrixir::SetParsedGraph(analysis, *parsed->Graph);
  } else if (auto canonical = matrixir::Canonicalize(req.source, req.code); canonical.ok() && canonical->Graph) {
    // A program another frontend read (or a language named otherwise than
    // its own name, which the canonicaliser reads as written): the
    // canonicaliser's graph of the source as the request names it.
    matrixir::SetParsedGraph(analysis, *canonical->Graph);
  }
  // A parsed program the canonicaliser does not read keeps the zero relation
  // fields.
  resp.analysis = std::move(analysis);
  return Error();
}

// The request of a translation of `code` in `source` into `target`.
TranspileRequest translationRequest(const std::string& source, const std::string& code, const std::string& target) {
  TranspileRequest treq;
  treq.Source = code;
  treq.SourceLanguage = source;
  treq.TargetLanguage = target;
  treq.EntryPoint = "api";
  treq.DigestUAST = false;  // the response carries no trace
  return treq;
}

// A translation of `code` in `source` into `target` through the route
// ladder: the text in `resp.code`, or the refusal returned.
Error translateTo(const std::string& source, const std::string& code, const std::string& target, Response& resp) {
  TranspileResult result;
  Error err = TranspileCore(translationRequest(source, code, target), result);
  resp.code = std::move(result.Code);
  return err;
}

// One target of a fanout is answered as the translation request of the same
// program and target answers it (the route ladder, its refusals classified
// alike). The source is read once: each target starts from a copy of the
// parsed program of its own, so nothing one target's emission completes or
// rewrites in the program reaches another target. A program the copy cannot
// take is read again.
void fanoutTarget(const std::string& target, const Request& req, const Program& parsed, Response& out) {
  out.id = target;
  withFaultBoundary(out, [&](Response& r) {
    std::shared_ptr<SemanticProgram> copy;
    if (parsed.Semantic) copy = CopySemanticProgram(*parsed.Semantic);
    if (parsed.Semantic && !copy) {
      if (Error err = translateTo(req.source, req.code, target, r)) setError(r, err);
      return;
    }
    Program own = parsed;
    own.Semantic = std::move(copy);
    TranspileResult result;
    Error err = TranspileParsed(translationRequest(req.source, req.code, target), own, result);
    r.code = std::move(result.Code);
    if (err) setError(r, err);
  });
}

Error fanoutMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(Program parsed, Parse(req.source, req.code));
  if (req.include_semantic) resp.semantic = parsed.Semantic;
  // No targets named: every target, in the language table's order.
  std::vector<std::string> every;
  if (req.targets.empty()) {
    for (const LanguageInfo& info : AllLanguages()) every.emplace_back(info.name);
  }
  for (const std::string& target : req.targets.empty() ? every : req.targets) {
    resp.results.emplace_back();
    fanoutTarget(target, req, parsed, resp.results.back());
  }
  return Error();
}

Error canonicalMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(Program parsed, Parse(req.source, req.code));
  QM_TRY_ASSIGN(resp.code, RSource(parsed.Semantic.get(), false));
  return Error();
}

Error semanticMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(Program parsed, Parse(req.source, req.code));
  resp.semantic = parsed.Semantic;
  return Error();
}

Error semanticSPMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(resp.code, SemanticSP(req.source, req.code));
  return Error();
}

Error fromSemanticSPMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(resp.code, TranspileSemanticSPWithOptions(req.target, req.code, TranspileRequest{}));
  return Error();
}

Error semanticDocumentMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(Program parsed, Parse(req.source, req.code));
  QM_TRY_ASSIGN(resp.code, MarshalSemanticJSON(parsed.Semantic.get()));
  return Error();
}

Error snapshotMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(Program parsed, Parse(req.source, req.code));
  SemanticProgram* program = parsed.Semantic.get();
  QM_TRY_ASSIGN(std::string semantic_json, MarshalSemanticJSON(program));
  QM_TRY_ASSIGN(std::string uast_json, MarshalUniversalASTJSON(program));
  QM_TRY_ASSIGN(auto provenance, AuditSemanticFactProvenance(program));
  QM_TRY_ASSIGN(auto demands, AuditBackendFactDemandTrace(program));
  resp.semantic_json = std::move(semantic_json);
  resp.uast_json = std::move(uast_json);
  resp.fact_provenance = std::move(provenance);
  resp.fact_demands = std::move(demands);
  return Error();
}

Error fromSemanticDocumentMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(auto program, ParseDocument(req.code));
  QM_TRY_ASSIGN(resp.code, Emit(req.target, program));
  return Error();
}

Error functionFlowMode(const Request& req, Response& resp) {
  QM_TRY_ASSIGN(Program parsed, Parse(req.source, req.code));
  QM_TRY_ASSIGN(resp.flows, AnalyzeSemanticFunctionFlows(parsed.Semantic.get()));
  return Error();
}

Error embeddedMode(const Request& req, Response& resp) {
  eval::RunResult run = eval::Run(req.code);
  resp.code = std::move(run.output);
  return run.error;
}

Error translateMode(const Request& req, Response& resp) {
  return translateTo(req.source, req.code, req.target, resp);
}

enum class BatchMode : uint8_t {
#define QM_BATCH_MODE(id, name, handler) id,
#include "manytomany/batch_modes.def"
#undef QM_BATCH_MODE
  Translate,  // any other mode value
};

using ModeHandler = Error (*)(const Request&, Response&);

constexpr std::string_view kModeNames[] = {
#define QM_BATCH_MODE(id, name, handler) name,
#include "manytomany/batch_modes.def"
#undef QM_BATCH_MODE
};

constexpr ModeHandler kModeHandlers[] = {
#define QM_BATCH_MODE(id, name, handler) handler,
#include "manytomany/batch_modes.def"
#undef QM_BATCH_MODE
    translateMode,
};

static_assert(std::size(kModeNames) == static_cast<std::size_t>(BatchMode::Translate));
static_assert(std::size(kModeHandlers) == std::size(kModeNames) + 1);

BatchMode ParseBatchMode(std::string_view mode) {
  for (std::size_t i = 0; i < std::size(kModeNames); ++i) {
    if (kModeNames[i] == mode) return static_cast<BatchMode>(i);
  }
  return BatchMode::Translate;
}

void dispatch(const Request& req, Response& resp) {
  const BatchMode mode = ParseBatchMode(req.mode);
  // The embedded evaluator bounds its program itself, at the same size.
  const size_t cap = mode == BatchMode::FromSemanticDocument || mode == BatchMode::FromSemanticSP
                         ? kMaxDocumentBytes
                         : kMaxCodeBytes;
  if (mode != BatchMode::Embedded && req.code.size() > cap) {
    return setError(resp, Errorf("RESOURCE_LIMIT: code has %d bytes, limit %d bytes", req.code.size(), cap));
  }
  if (Error budget = matrixir::CheckTokenBudget(req.source, req.code, req.max_tokens)) {
    return setError(resp, budget);
  }
  ModeHandler handler = kModeHandlers[static_cast<std::size_t>(mode)];
  if (Error err = handler(req, resp)) setError(resp, err);
}

}  // namespace

void withFaultBoundary(Response& response, const std::function<void(Response&)>& body) {
  try {
    body(response);
  } catch (const RequestBudgetExceeded& spent) {
    response.error = spent.what();
  } catch (const std::bad_alloc&) {
    // An allocation the system refused ends the request as a bound would;
    // what the request held is freed on the way out.
    response.error = "RESOURCE_LIMIT: out of memory";
  } catch (const FaultException& f) {
    response.error = Sprintf("panic: %v", f.what());
  } catch (const std::exception& e) {
    // Any other escaping exception is a broken invariant as well (for
    // example an allocation failure); the batch goes on.
    response.error = Sprintf("panic: %v", e.what());
  }
}

Response apply(const Request& request) {
  static const RequestBounds bounds = ProcessRequestBounds();
  Response response;
  response.id = request.id;
  RequestBudgetScope budget(bounds);
  withFaultBoundary(response, [&](Response& r) { dispatch(request, r); });
  return response;
}

void EncodeResponseInto(std::string& out, const Response& response) {
  std::string failure;
  try {
    Error err = json::MarshalInto(out, response);
    if (!err) return;
    failure = err.Text();
  } catch (const RequestBudgetExceeded& spent) {
    failure = spent.what();
  } catch (const std::bad_alloc&) {
    failure = "RESOURCE_LIMIT: out of memory";
  }
  Response failed;
  failed.id = response.id;
  failed.error = std::move(failure);
  out = json::Marshal(failed).value();  // an id and an error text always encode
}

std::string EncodeResponse(const Response& response) {
  std::string out;
  EncodeResponseInto(out, response);
  return out;
}

int RunBatch(int in_fd, std::ostream& out, std::ostream& err) {
  RunBackendStartup();
  // Only the members a request has are built; any other member is checked as
  // JSON and passed over. Past the size bound only the id is kept, to answer
  // with.
  BatchReader::Options options;
  options.element_limit = kMaxRequestBytes;
  options.keep = [](std::string_view key) {
    return std::apply([&](const auto&... field) { return (json::KeyMatches(field.key, key) || ...); },
                      json::RecordTraits<Request>::members());
  };
  options.keep_over_limit = [](std::string_view key) { return json::KeyMatches("id", key); };
  BatchReader reader(in_fd, std::move(options));
  const RequestBounds bounds = ProcessRequestBounds();

  // Each request is read, answered, and its response written and flushed
  // before the next is read, so the memory of a batch is that of its largest
  // request and the responses before a request that never ends are not lost.
  // One buffer serves every response. The array is opened with the first
  // response: a batch unreadable from its first request writes nothing, one
  // that turns unreadable later keeps the responses before (an array left
  // open) with the failure on standard error.
  errno = 0;
  bool opened = false;
  std::string encoded;
  auto answer = [&](const Response& response) {
    EncodeResponseInto(encoded, response);
    out << (opened ? ',' : '[');
    opened = true;
    out.write(encoded.data(), static_cast<std::streamsize>(encoded.size()));
    out.flush();
  };
  auto fail = [&](const Error& e) {
    out.flush();
    err << e.Text() << '\n';
    return 1;
  };

  auto array = reader.Begin();
  if (!array.ok()) return fail(array.error());
  if (!*array) {
    // Not an array: the reader's own verdict (null is the empty batch).
    auto whole = reader.Whole();
    if (!whole.ok()) return fail(whole.error());
    std::vector<Request> requests;
    if (Error e = json::Decode(*whole, requests, json::DecodeMode::Lenient)) return fail(e);
    for (size_t i = 0; i < requests.size() && out; ++i) {
      RequestBudgetScope budget(bounds);
      answer(apply(requests[i]));
    }
  }
  for (size_t index = 0; *array && out; ++index) {
    auto next = reader.Next();
    if (!next.ok()) return fail(next.error());
    if (!next->has_value()) break;
    BatchElement& element = **next;
    if (element.over_limit && !element.value.is_object()) {
      return fail(Errorf("batch request %d is not a request object", index));
    }
    Request request;
    if (Error e = json::Decode(element.value, request, json::DecodeMode::Lenient)) {
      return fail(Errorf("batch request %d: %w", index, e));
    }
    element.value = json::Value();
    if (element.over_limit) {
      Response refused;
      refused.id = request.id;
      refused.error = Sprintf("RESOURCE_LIMIT: request has %d bytes, limit %d bytes", element.bytes, kMaxRequestBytes);
      answer(refused);
      continue;
    }
    // The request's budget covers its answer and the encoding of it.
    RequestBudgetScope budget(bounds);
    answer(apply(request));
  }
  if (!opened) out << '[';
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
