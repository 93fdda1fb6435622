// Throughput of the universal tokenizer, the lexical graph with the analyze
// vectors, and statement segmentation.
#include <benchmark/benchmark.h>

#include <string>

#include "matrixir/analyze.h"
#include "matrixir/graph.h"
#include "matrixir/lexer.h"
#include "matrixir/segments.h"
#include "matrixir/token_structure.h"

namespace {

using namespace qm::matrixir;

// A Go-like source of about `bytes` bytes: functions, loops, calls, strings,
// comments and a few non-ASCII characters.
std::string Source(std::size_t bytes) {
  static const char* kBlock =
      "// compute the running total of the values\n"
      "func total(xs []int, limit int) int {\n"
      "\tsum := 0\n"
      "\tfor i := 0; i < len(xs); i++ {\n"
      "\t\tif xs[i] > limit && sum != 0 {\n"
      "\t\t\tsum += xs[i] * 2 / 3\n"
      "\t\t} else {\n"
      "\t\t\tsum = sum - 1.5e+3\n"
      "\t\t}\n"
      "\t}\n"
      "\tfmt.Println(\"total: \", sum, \"caf\xC3\xA9 \xE2\x82\xAC\")\n"
      "\treturn sum /* done */\n"
      "}\n\n";
  std::string out;
  out.reserve(bytes + 512);
  while (out.size() < bytes) out += kBlock;
  return out;
}

// A source of at least `lines` lines, made of whole functions.
std::string Lines(int lines) {
  static const char* kLines[] = {
      "func f(a int, b int) int {", "\tx := a + b", "\tif x > 3 {", "\t\tfmt.Println(x)", "\t} else {",
      "\t\tx = g(a,", "\t\t\tb)", "\t}", "\ty := []int{1, 2}; z := y[0]", "\treturn x + z", "}",
  };
  constexpr int kCount = sizeof(kLines) / sizeof(kLines[0]);
  std::string out;
  for (int i = 0; i < lines || i % kCount != 0; ++i) {
    out += kLines[i % kCount];
    out += '\n';
  }
  return out;
}

// The result of a 10 MB text (about 260 MB of lexemes) is fresh memory on
// every run, while the C library reuses the pages of smaller results; the
// dense benchmark below has fresh memory from 1 MB on.
void BM_Tokenize(benchmark::State& state) {
  const std::string code = Source(static_cast<std::size_t>(state.range(0)));
  std::size_t lexemes = 0;
  for (auto _ : state) {
    auto tokens = Tokenize("go", code);
    lexemes = tokens.size();
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
  state.counters["lexemes"] = static_cast<double>(lexemes);
}
BENCHMARK(BM_Tokenize)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Dense code (about one lexeme a byte, three times the density of Source):
// the output outgrows any fixed guess from the text size.
std::string DenseSource(std::size_t bytes) {
  static const char* kBlock = "x[i]=a+b*(c-d);y=f(x,y)<=z||!w;\n";
  std::string out;
  out.reserve(bytes + 64);
  while (out.size() < bytes) out += kBlock;
  return out;
}

void BM_TokenizeDense(benchmark::State& state) {
  const std::string code = DenseSource(static_cast<std::size_t>(state.range(0)));
  std::size_t lexemes = 0;
  for (auto _ : state) {
    auto tokens = Tokenize("go", code);
    lexemes = tokens.size();
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
  state.counters["lexemes"] = static_cast<double>(lexemes);
}
BENCHMARK(BM_TokenizeDense)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

void BM_CountLexemes(benchmark::State& state) {
  const std::string code = Source(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(CountLexemes("go", code));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_CountLexemes)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Tokenize + BuildLexicalGraph + the analyze vectors (semantic, features,
// relation counts).
void BM_LexicalGraphAnalyze(benchmark::State& state) {
  const std::string code = Source(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto graph = BuildLexicalGraph("go", code);
    Vector semantic = AnalyzeExpression("go", code);
    auto features = FeatureRequirements(semantic);
    Vector counts = graph->graph.RelationCounts();
    benchmark::DoNotOptimize(counts.data());
    benchmark::DoNotOptimize(features->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_LexicalGraphAnalyze)->Arg(100 << 10)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

// Segmentation of a 10,000-line file (lexemes and structure prepared once).
void BM_StatementSegments(benchmark::State& state) {
  const std::string code = Lines(static_cast<int>(state.range(0)));
  auto lexical = BuildLexicalGraph("go", code).value();
  auto structure = AnalyzeTokenStructure(lexical.lexemes).value();
  std::size_t segments = 0;
  for (auto _ : state) {
    auto lines = statementSegments("go", code, lexical.lexemes, structure);
    segments = lines.size();
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
  state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_StatementSegments)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The whole front of the canonicaliser on a 10,000-line file: lexical graph,
// structure check and segmentation.
void BM_SegmentPipeline(benchmark::State& state) {
  const std::string code = Lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto lexical = BuildLexicalGraph("go", code).value();
    auto structure = AnalyzeTokenStructure(lexical.lexemes).value();
    auto lines = statementSegments("go", code, lexical.lexemes, structure);
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
}
BENCHMARK(BM_SegmentPipeline)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
