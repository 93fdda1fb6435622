// The table-driven frontend: loading a large generated bundle, parsing valid
// sums of 1k to 9k tokens, a grammar that forks on every token, the lexer's
// worst case (a token that scans to the end from every position and fails),
// and the time to the round-limit failure.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "matrixir/exec_ready_bundle.h"
#include "matrixir/glr_driver.h"
#include "matrixir/real_tables.h"
#include "matrixir/table_lexer.h"

namespace {

using namespace qm::matrixir;

const std::string& Bundle() {
  // The path is fixed at compile time through QM_SOURCE_DIR, so the benchmarks that use it need
  // the source tree in place at run time.
  static const std::string dir = std::string(QM_SOURCE_DIR) + "/tests/matrixir/bundles/tables/exec";
  return dir;
}

// A sum of `tokens` tokens ("1+1+...").
std::string Sum(int tokens) {
  std::string s = "1";
  // Each step adds two tokens to the first one, so the count is odd: 5 gives "1+1+1" with 5
  // tokens, while 1000 gives 999.
  for (int i = 2; i < tokens; i += 2) s += "+1";
  return s;
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A bundle whose dispatch file holds 100,000 rows of one language.
const std::string& GeneratedBundle() {
  // The initializer of a static runs once per process, so the files are written a single time
  // however often the benchmark is entered.
  static const std::string dir = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "qm_bench_tables_XXXXXX").string();
    // mkdtemp replaces the trailing X characters in the buffer itself, which is why `templ` is not
    // const and is passed through data().
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    std::filesystem::path d = std::filesystem::path(templ) / "exec";
    std::filesystem::create_directories(d);
    std::string dispatch = "language,parse_state,symbol_id,symbol_name,symbol_kind,dispatch_kind,next_state,action_list_id\n";
    std::string actions =
        "language,action_list_id,ordinal,count,reusable,kind,target_state,c8,c9,lhs,c11,child_count,dyn,production\n";
    std::string modes = "language,parse_state,lex_state,external_lex_state\n";
    for (int i = 0; i < 100000; ++i) {
      // 50 symbols per state give 2,000 states numbered from 1: i = 0 is state 1, symbol 0; i =
      // 125 is state 3, symbol 25; i = 99,999 is state 2000, symbol 49.
      int state = i / 50 + 1;
      int symbol = i % 50;
      // The row number doubles as the action list id, so no two dispatch rows share a list and the
      // actions file grows to 100,000 rows as well.
      dispatch += "gen," + std::to_string(state) + "," + std::to_string(symbol) + ",sym" + std::to_string(symbol) +
                  ",terminal,ACTION,0," + std::to_string(i) + "\n";
      // Each list is a single shift to the following state. State 2000 names 2001, which has no
      // rows of its own; the tables are loaded here, not parsed with.
      actions += "gen," + std::to_string(i) + ",0,1,true,SHIFT," + std::to_string(state + 1) + ",,,0,,0,0,0\n";
      // One mode row per state, written at its first symbol, which makes 2,000 rows.
      if (symbol == 0) modes += "gen," + std::to_string(state) + ",0,0\n";
    }
    Write(d / "parse_dispatch.csv", dispatch);
    Write(d / "parse_action_lists.csv", actions);
    Write(d / "lex_modes.csv", modes);
    // Only the header: this bundle has no lexer rows.
    Write(d / "lex_dispatch.csv", "language,function,state,ordinal,kind,next,predicate,codepoint,note\n");
    return d.string();
  }();
  return dir;
}

void BM_LoadGeneratedBundle(benchmark::State& state) {
  // Generating the files happens here, ahead of the timed loop.
  const std::string& dir = GeneratedBundle();
  for (auto _ : state) {
    auto t = LoadExecutionReadyTables(dir, "gen");
    // The size check makes a load that drops or merges dispatch rows count as a failure, not as a
    // fast run.
    if (!t.ok() || t->Parse.size() != 100000) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(t);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_LoadGeneratedBundle)->Unit(benchmark::kMillisecond);

void BM_ParseSum(benchmark::State& state) {
  const std::string source = Sum(static_cast<int>(state.range(0)));
  GenericLexerLREngine engine("sums");
  for (auto _ : state) {
    RealParseResult r = engine.ParseRealNodes(source, Bundle());
    if (!r.Ok) state.SkipWithError(r.Err.Text().c_str());
    benchmark::DoNotOptimize(r.Root);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
// The largest size has to stay under the parser's round limit, which the sum of 12,000 in
// BM_RoundLimitFailure is meant to exceed.
BENCHMARK(BM_ParseSum)->Arg(1000)->Arg(5000)->Arg(9000)->Unit(benchmark::kMillisecond);

void BM_ParseForkingEveryToken(benchmark::State& state) {
  std::string source;
  // Every token is the same "n" followed by a space, so 1,000 tokens make 2,000 bytes.
  for (int i = 0; i < state.range(0); ++i) source += "n ";
  GenericLexerLREngine engine("forkall");
  for (auto _ : state) {
    RealParseResult r = engine.ParseRealNodes(source, Bundle());
    if (!r.Ok) state.SkipWithError(r.Err.Text().c_str());
    benchmark::DoNotOptimize(r.Root);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseForkingEveryToken)->Arg(1000)->Unit(benchmark::kMillisecond);

// Every position starts a token that scans to the end and fails; lexing
// `positions` positions of a text of `bytes` bytes.
void BM_LexerWorstCase(benchmark::State& state) {
  const std::string source(static_cast<std::size_t>(state.range(0)), 'x');
  const int64_t positions = state.range(1);
  // The tables are loaded on the first entry and shared by all argument pairs, so loading stays
  // out of the timing.
  static const RealTables* tables = [] {
    auto t = LoadExecutionReadyTables(Bundle(), "scan");
    return new RealTables(std::move(t).value());
  }();
  GenericLexerEngine lexer{"scan"};
  for (auto _ : state) {
    // The position advances by one whatever NextToken returns, so a failed token does not end the
    // walk. `positions` should not exceed the length of the text.
    for (int64_t pos = 0; pos < positions; ++pos) {
      LexToken t = lexer.NextToken(*tables, 1, pos, source);
      benchmark::DoNotOptimize(t);
    }
  }
  // Items are start positions, not characters read, so the rate drops as the text gets longer.
  state.SetItemsProcessed(state.iterations() * positions);
}
// With scans that run to the end, {10000, 10000} reads about 50 million characters, {10000, 1000}
// about 9.5 million and {100000, 1000} about 99.5 million.
BENCHMARK(BM_LexerWorstCase)
    ->Args({10000, 10000})
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Unit(benchmark::kMillisecond);

void BM_RoundLimitFailure(benchmark::State& state) {
  // Sum rounds this down to 11,999 tokens.
  const std::string source = Sum(12000);
  GenericLexerLREngine engine("sums");
  for (auto _ : state) {
    RealParseResult r = engine.ParseRealNodes(source, Bundle());
    // The check is reversed here: the parse has to fail, and a success is the error.
    if (r.Ok) state.SkipWithError("a parse past the round limit succeeded");
    benchmark::DoNotOptimize(r.Root);
  }
}
BENCHMARK(BM_RoundLimitFailure)->Unit(benchmark::kMillisecond);

}  // namespace
