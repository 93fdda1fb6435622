// Throughput of the JSON module on a batch of 10,000 requests (about 20 MB):
// reading (Parse + Decode into request records) and writing (Marshal of the
// response records), as the batch driver does.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "support/json.h"

namespace qm::bench_json {

struct Request {
  std::string id;
  std::string source;
  std::string target;
  std::string code;
  std::string mode;
  int max_tokens = 0;
};

struct Response {
  std::string id;
  std::string code;
  std::string error;
  std::vector<double> vector;
  std::vector<Response> results;
};

}  // namespace qm::bench_json

QM_JSON_RECORD(qm::bench_json::Request,
               QM_JSON_FIELD(qm::bench_json::Request, id, "id"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Request, source, "source"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Request, target, "target"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Request, code, "code"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Request, mode, "mode"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Request, max_tokens, "max_tokens"));

QM_JSON_RECORD(qm::bench_json::Response,
               QM_JSON_FIELD(qm::bench_json::Response, id, "id"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Response, code, "code"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Response, error, "error"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Response, vector, "vector"),
               QM_JSON_FIELD_OMIT(qm::bench_json::Response, results, "results"));

namespace qm::bench_json {
namespace {

constexpr int kRequests = 10000;

// About 1.4 KB of program text (2 KB once escaped) with quotes, newlines, tabs, '<' and '&'.
std::string CodeText(int i) {
  std::string code;
  code += "# request " + std::to_string(i) + "\n";
  while (code.size() < 1400) {
    code +=
        "f <- function(x, y) {\n\tif (x < y && y > 0) {\n\t\tprint(\"x is \\\"small\\\": \" & x)\n"
        "\t}\n\treturn(x * 2.5e-3 + y) # caf\xC3\xA9\n}\n";
  }
  return code;
}

const std::string& BatchText() {
  static const std::string text = [] {
    std::vector<Request> batch(kRequests);
    const char* const modes[] = {"translate", "analyze", "semantic", "fanout"};
    for (int i = 0; i < kRequests; ++i) {
      batch[i] = {"req-" + std::to_string(i), "r", "python", CodeText(i), modes[i % 4], 100000 + i};
    }
    return *json::Marshal(batch);
  }();
  return text;
}

std::vector<Response> Responses() {
  std::vector<Response> out(kRequests);
  for (int i = 0; i < kRequests; ++i) {
    out[i].id = "req-" + std::to_string(i);
    out[i].code = CodeText(i);
    if (i % 10 == 0) out[i].error = "RESOURCE_LIMIT: <limit> & more";
    if (i % 4 == 1) {
      for (int k = 0; k < 48; ++k) out[i].vector.push_back(k * 0.125 - i * 1e-9);
    }
  }
  return out;
}

void BM_ReadBatch(benchmark::State& state) {
  const std::string& text = BatchText();
  for (auto _ : state) {
    std::vector<Request> batch;
    Error e = json::Unmarshal(text, batch);
    if (e || batch.size() != kRequests) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(batch.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadBatch)->Unit(benchmark::kMillisecond);

void BM_ParseBatch(benchmark::State& state) {
  const std::string& text = BatchText();
  for (auto _ : state) {
    auto v = json::Parse(text);
    if (!v.ok()) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseBatch)->Unit(benchmark::kMillisecond);

void BM_WriteBatch(benchmark::State& state) {
  const std::vector<Response> responses = Responses();
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = json::Marshal(responses);
    if (!out.ok()) state.SkipWithError("write failed");
    bytes = out->size();
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_WriteBatch)->Unit(benchmark::kMillisecond);

// The same responses written one at a time, as the batch driver streams
// them, into output whose memory is reused from run to run. The writing of
// one whole array above builds a new 23 MB text in fresh memory every run,
// and on a virtual machine the page faults of that memory can cost more than
// the writing itself.
void BM_WriteResponses(benchmark::State& state) {
  const std::vector<Response> responses = Responses();
  std::string sink;
  for (auto _ : state) {
    sink.clear();
    sink.push_back('[');
    for (size_t i = 0; i < responses.size(); ++i) {
      auto one = json::Marshal(responses[i]);
      if (!one.ok()) state.SkipWithError("write failed");
      if (i > 0) sink.push_back(',');
      sink.append(*one);
    }
    sink.push_back(']');
    benchmark::DoNotOptimize(sink.data());
  }
  if (sink != json::Marshal(responses).value()) state.SkipWithError("streamed bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(sink.size()));
}
BENCHMARK(BM_WriteResponses)->Unit(benchmark::kMillisecond);

// The whole array written into memory reused from run to run (as the batch
// driver reuses one buffer for every response), so that the figure is the
// writer's own speed and not the page faults of fresh memory.
void BM_WriteBatchInto(benchmark::State& state) {
  const std::vector<Response> responses = Responses();
  std::string out;
  for (auto _ : state) {
    if (json::MarshalInto(out, responses)) state.SkipWithError("write failed");
    benchmark::DoNotOptimize(out.data());
  }
  if (out != json::Marshal(responses).value()) state.SkipWithError("bytes differ");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_WriteBatchInto)->Unit(benchmark::kMillisecond);

void BM_CanonicalBatch(benchmark::State& state) {
  const std::string& text = BatchText();
  for (auto _ : state) {
    auto out = json::CanonicalJSONBytes(text);
    if (!out.ok()) state.SkipWithError("canonical failed");
    benchmark::DoNotOptimize(out->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_CanonicalBatch)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::bench_json
