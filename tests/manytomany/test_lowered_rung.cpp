// The lowered rung of the translation ladder with the system's services:
// a program whose direct emission refuses a DOUBLE call is closed over the
// verified rewrites, emitted natively, checked, and its text runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../backend/codegen/prelude_run.h"
#include "../backend/lowering/rewrite_fixtures.h"
#include "manytomany/pipeline.h"
#include "manytomany/startup.h"

namespace qm {
namespace {

using namespace rewritefix;
namespace fs = std::filesystem;

// x <- 21; print(double(x)), DOUBLE written as a unary operation that no
// target has: the direct route refuses it.
std::shared_ptr<SemanticProgram> DoubledProgram() {
  SemanticDocument document = Prints({{"x", "21"}});
  PrintedOf(document, 1) = UnaryDerived("double", PrintedOf(document, 1));
  return programAroundUniversalAST(std::make_shared<UniversalASTDocument>(Project(document)));
}

struct Translated {
  Error err;
  TranspileResult result;
};

Translated Translate(std::string_view target) {
  RunBackendStartup();
  PipelineServices services = DefaultPipelineServices();
  services.LowerSource = [](std::string_view, std::string_view, std::string_view) -> Result<std::shared_ptr<SemanticProgram>> {
    return DoubledProgram();
  };
  Pipeline pipeline(services);
  TranspileRequest request;
  request.Source = "x <- 21\nprint(double(x))\n";
  request.SourceLanguage = "r";
  request.TargetLanguage = std::string(target);
  request.EntryPoint = "api";
  Translated out;
  out.err = pipeline.TranspileCore(request, out.result);
  return out;
}

// Runs a text with the target's own tool in a fresh directory; false when
// the tool is not installed.
bool RunText(const std::string& target, const std::string& text, std::string& output) {
  const bool python = target == "python";
  const std::string tool = testutil::FindTool(python ? "python3" : "go");
  if (tool.empty()) return false;
  const fs::path dir = fs::temp_directory_path() / ("qm-lowered-" + target + "-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string file = python ? "main.py" : "main.go";
  std::ofstream(dir / file) << text;
  ProcessOutcome run = testutil::RunIn(dir, tool, python ? std::vector<std::string>{file}
                                                         : std::vector<std::string>{"run", file});
  fs::remove_all(dir);
  EXPECT_TRUE(run.success()) << run.output;
  output = run.output;
  return true;
}

TEST(LoweredRung, ADoubleCallTheDirectRouteRefusesRunsLowered) {
  for (const std::string target : {"python", "go"}) {
    SCOPED_TRACE(target);
    auto direct = EmitDirect(target, Program{DoubledProgram(), "r"});
    ASSERT_FALSE(direct.ok());
    Translated run = Translate(target);
    ASSERT_FALSE(run.err) << run.err.Text();
    const TranspileTrace& trace = run.result.Trace;
    EXPECT_TRUE(trace.UniversalLoweringAttempt);
    EXPECT_TRUE(trace.UniversalLoweringSuccess);
    EXPECT_EQ(trace.ProjectionMode, "lowered-native");
    EXPECT_FALSE(trace.RuntimeFallback);
    EXPECT_EQ(semanticTraceRoute(run.err, trace, semanticIntermediateRoute{}, "").RouteType, "PRIMITIVE_LOWERING");
    ASSERT_FALSE(trace.UniversalLoweringRules.empty());
    EXPECT_EQ(trace.UniversalLoweringRules.back(), "recipe.double");
    EXPECT_NE(run.result.Code.find("(x + x)"), std::string::npos) << run.result.Code;
    std::string output;
    if (!RunText(target, run.result.Code, output)) {
      std::cout << "[  SKIPPED ] no " << target << " toolchain to run the lowered text\n";
      continue;
    }
    EXPECT_EQ(output, "42\n");
  }
}

}  // namespace
}  // namespace qm
