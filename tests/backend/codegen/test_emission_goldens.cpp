// Golden programs: each folder under tests/backend/codegen/golden holds a
// small source program (input.<ext>) and, per target, the native text or its
// refusal (<target>.native.<ext> or <target>.native.error) and the runtime
// form (<target>.runtime.<ext> or <target>.runtime.error), in which a
// leading prelude is replaced by the line "<<prelude>>" (the preludes are
// checked by their own tests). The program goes the way the emission ladder
// takes it: the matrix frontend, the canonical universal AST, the execution
// graph, then the generator.
//
// After a deliberate change, scripts/update-golden.sh rewrites the files
// (QM_UPDATE_GOLDEN=1); the diff is then read like any other change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/assembly/source_assembly.h"
#include "backend/exec/canonical.h"
#include "backend/exec/execution_graph.h"
#include "backend/frontend/lower_matrix.h"
#include "emission_graph.h"
#include "lang/language.h"
#include "golden_run.h"
#include "prelude_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

using testgolden::Extension;
using testgolden::GoldenDir;
using testgolden::ReadText;
using testgolden::Updating;

// The expected files of one generation: text or refusal.
void Check(const fs::path& dir, const std::string& stem, const std::string& ext, const Result<std::string>& got,
           const std::string& prelude) {
  const fs::path textFile = dir / (stem + "." + ext);
  const fs::path errorFile = dir / (stem + ".error");
  std::string text;
  if (got.ok()) {
    text = *got;
    if (!prelude.empty() && text.starts_with(prelude + "\n")) text = "<<prelude>>\n" + text.substr(prelude.size() + 1);
  }
  if (Updating()) {
    fs::remove(textFile);
    fs::remove(errorFile);
    std::ofstream(got.ok() ? textFile : errorFile, std::ios::binary) << (got.ok() ? text : got.error().Text() + "\n");
    return;
  }
  if (got.ok()) {
    ASSERT_TRUE(fs::exists(textFile)) << textFile << " missing; generated:\n" << text;
    EXPECT_EQ(text, ReadText(textFile)) << textFile;
  } else {
    ASSERT_TRUE(fs::exists(errorFile)) << errorFile << " missing; error: " << got.error().Text();
    EXPECT_EQ(got.error().Text() + "\n", ReadText(errorFile)) << errorFile;
  }
}

void CheckAllTargets(const fs::path& dir, const uastExecutionGraph& graph, const std::string& evaluation) {
  // The prelude heads a text as its source's program has it (an R program's
  // prints with R's digits).
  const std::string source = graph.document != nullptr ? graph.document->Origin.SourceLanguage : "";
  for (const LanguageInfo& info : AllLanguages()) {
    const std::string target(info.name);
    const std::string ext = Extension(info.id);
    const std::string prelude = targetPreludeFor(target, source);
    Check(dir, target + ".native", ext, generateTargetFromUniversalMode(evaluation, target, graph, true),
          prelude);
    Check(dir, target + ".runtime", ext, generateTargetFromUniversalMode(evaluation, target, graph, false),
          prelude);
    // The hybrid form: native statements, and those without a native form
    // in runtime form after the prelude (r has no runtime of its own).
    if (info.id == LanguageId::R) continue;
    Check(dir, target + ".hybrid", ext, generateTargetFromUniversalMode(evaluation, target, graph, true, {true}),
          prelude);
  }
}

TEST(EmissionGoldens, SourcePrograms) {
  int cases = 0;
  std::vector<fs::path> dirs;
  for (const fs::directory_entry& entry : fs::directory_iterator(GoldenDir())) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  for (const fs::path& dir : dirs) {
    for (const fs::directory_entry& file : fs::directory_iterator(dir)) {
      if (file.path().stem() != "input") continue;
      SCOPED_TRACE(dir.filename().string());
      std::optional<LanguageId> language;
      for (const LanguageInfo& info : AllLanguages()) {
        for (std::string_view e : info.extensions) {
          if (file.path().extension() == e) language = info.id;
        }
      }
      ASSERT_TRUE(language) << file.path();
      auto program = LowerMatrixLanguage(Info(*language).name, ReadText(file.path()));
      ASSERT_TRUE(program.ok()) << program.error().Text();
      auto document = canonicalUniversalAST(program->get());
      ASSERT_TRUE(document.ok()) << document.error().Text();
      auto graph = newUASTExecutionGraph(*document);
      ASSERT_TRUE(graph.ok()) << graph.error().Text();
      CheckAllTargets(dir, **graph, (*document)->Evaluation);
      ++cases;
    }
  }
  EXPECT_GE(cases, 8);
}

// switch (s) { case 1: print(1); case 2, 3: print(2); default: print(0) }
TEST(EmissionGoldens, SwitchWithMultiPatternCaseAndDefault) {
  testgen::EmissionGraph e;
  const int64_t sw = e.Node("switch");
  e.Child(sw, "condition", e.Id("s"));
  auto clause = [&](const std::string& kind, const std::vector<std::string>& patterns, const std::string& printed) {
    const int64_t c = e.Node(kind);
    for (const std::string& p : patterns) e.Child(c, "pattern", e.Num(p));
    e.Child(c, "body", e.Block({e.Expr(e.Call("print", {e.Num(printed)})), e.Node("break")}));
    e.Child(sw, "case", c);
  };
  clause("switch_case", {"1"}, "1");
  clause("switch_case", {"2", "3"}, "2");
  clause("switch_default", {}, "0");
  e.Program({e.Assign("s", e.Num("3")), sw});
  const fs::path dir = GoldenDir() / "switch_graph";
  fs::create_directories(dir);
  CheckAllTargets(dir, e.graph(), "eager_left_to_right");
}

// The goldens compile where the toolchain is installed and print what
// <target>.<form>.out holds (written by the update run, then read like the
// texts): the native texts, the hybrid texts and the runtime texts with the
// prelude back in place of the "<<prelude>>" line (r has neither a hybrid
// nor a runtime form to run). The three forms of a target are one set, so
// that a batched toolchain starts its compiler once for all of them. Known
// faults (golden_run.h) are left out with their reason.
class GoldensRun : public ::testing::TestWithParam<testgolden::Toolchain> {};

TEST_P(GoldensRun, CompileAndPrint) {
  const testgolden::Toolchain& chain = GetParam();
  const std::string tool = testutil::FindTool(chain.tool);
  if (tool.empty()) GTEST_SKIP() << chain.tool << " is not installed";
  std::vector<testgolden::GoldenProgram> programs = testgolden::GoldenPrograms(chain, "native", "");
  if (chain.target != "r") {
    const std::string prelude = targetPreludeExisting(chain.target);
    for (const char* form : {"hybrid", "runtime"}) {
      for (testgolden::GoldenProgram& program : testgolden::GoldenPrograms(chain, form, prelude)) {
        programs.push_back(std::move(program));
      }
    }
  }
  testgolden::CompileAndRun(chain, tool, programs, "all");
}

INSTANTIATE_TEST_SUITE_P(Targets, GoldensRun, ::testing::ValuesIn(testgolden::Toolchains()),
                         [](const ::testing::TestParamInfo<testgolden::Toolchain>& info) {
                           return info.param.target;
                         });

// The targets without a packaged toolchain are named, so that a run shows
// what it did not compile.
TEST(NativeGoldensRun, TargetsWithoutToolchain) {
  for (const std::string& target : testgolden::UncompiledTargets()) {
    ASSERT_TRUE(LanguageNamed(target)) << target;
    for (const testgolden::Toolchain& chain : testgolden::Toolchains()) EXPECT_NE(chain.target, target);
  }
  GTEST_SKIP() << "no toolchain for julia, swift, zig: their goldens are compared as text only";
}

}  // namespace
}  // namespace qm
