// The native Go lowering on generated files of about 1k, 5k and 20k lines:
// the helper's answer is taken once per size (outside the timing), then
// `Lowering` times the lowering of every function alone and `Frontend` the
// whole assembly from the answer (lowering, facts, canonical UAST). Counters
// give lines per file; divide the time per iteration by lines / 1000 for
// the cost per 1k lines. Skips when the Go helper is not built.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "backend/gofrontend/go_assembly.h"
#include "backend/gofrontend/go_helper_bridge.h"
#include "backend/gofrontend/go_lowerer.h"
#include "backend/gofrontend/go_lowering.h"

namespace {

using namespace qm;

std::string helperPath() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  return (self.parent_path().parent_path() / "tools" / "crossprobe" / "quillmorph-go-helper").string();
}

// About twelve lines per function.
std::string generated(int lines) {
  std::string src = "package main\n\nimport \"fmt\"\n\n";
  const int functions = lines / 12;
  for (int k = 0; k < functions; ++k) {
    const std::string n = std::to_string(k);
    src += "func f" + n + "(n int) int {\n\tt := 0\n\tfor i := 0; i < n; i++ {\n\t\tif i%3 == 0 {\n\t\t\tcontinue\n\t\t}\n";
    src += "\t\tt += i * " + n + "\n\t}\n\tvar x int8 = int8(t)\n\tx++\n\treturn t + int(x)\n}\n\n";
  }
  src += "func main() {\n\tfmt.Println(f0(3))\n}\n";
  return src;
}

struct Recorded {
  std::string source;
  std::unique_ptr<gofront::GoAnswer> answer;
  int lines = 0;
};

const Recorded* recorded(int lines) {
  static std::map<int, Recorded> cache;
  static const bool ready = [] {
    const std::string path = helperPath();
    if (path.empty() || !std::filesystem::exists(path)) return false;
    gofront::SetDefaultGoHelperPath(path);
    return true;
  }();
  if (!ready) return nullptr;
  auto it = cache.find(lines);
  if (it != cache.end()) return &it->second;
  Recorded r;
  r.source = generated(lines);
  for (char c : r.source) r.lines += c == '\n';
  auto answer = gofront::CheckGoSource("", r.source);
  if (!answer.ok() || !answer->parse_error.empty()) return nullptr;
  r.answer = std::make_unique<gofront::GoAnswer>(std::move(answer).value());
  return &cache.emplace(lines, std::move(r)).first->second;
}

void BM_GoLowering(benchmark::State& state) {
  const Recorded* r = recorded(static_cast<int>(state.range(0)));
  if (r == nullptr) {
    state.SkipWithError("the Go helper is not built");
    return;
  }
  const gofront::GoAnswer& a = *r->answer;
  for (auto _ : state) {
    goScalarLowerer L;
    L.answer = &a;
    L.structFieldKeys = nativeGoStructLiteralFieldKeys(a);
    L.packageValueNames = nativeGoPackageValueNames(a);
    L.packageImports = nativeGoImportNames(a);
    std::vector<gofront::NodeId> helpers;
    int numbered = 0;
    for (gofront::NodeId decl : a.Node(a.Root()).List("Decls")) {
      const gofront::GoNode& d = a.Node(decl);
      if (!d.Is(gofront::GoAst::FuncDecl)) continue;
      const std::string binding = "native_function_" + std::to_string(numbered++);
      L.functionDecls[decl] = binding;
      if (const gofront::ObjectId o = a.DefOf(d.Child("Name")); o != gofront::kNoId) L.functions[o] = binding;
      helpers.push_back(decl);
    }
    GoFunctionOrder order = orderFunctions(L, helpers);
    size_t statements = 0;
    for (gofront::NodeId decl : order.Order) statements += function(L, decl).Expression ? 1 : 0;
    benchmark::DoNotOptimize(statements);
  }
  state.counters["lines"] = r->lines;
}

void BM_GoFrontendFromAnswer(benchmark::State& state) {
  const Recorded* r = recorded(static_cast<int>(state.range(0)));
  if (r == nullptr) {
    state.SkipWithError("the Go helper is not built");
    return;
  }
  for (auto _ : state) {
    auto program = nativeGoProgramFromAnswer("", r->source, nullptr, *r->answer, nativeGoLoweringSeams());
    if (!program.ok()) {
      state.SkipWithError(program.error().Text().c_str());
      return;
    }
    benchmark::DoNotOptimize(program);
  }
  state.counters["lines"] = r->lines;
}

BENCHMARK(BM_GoLowering)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GoFrontendFromAnswer)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
