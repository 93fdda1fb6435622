// Compiling and running the golden programs with the installed toolchains:
// the table of toolchains, the known faults, and the runner that compiles a
// set of programs for one target and compares what each prints with its
// expected output file (written by the update run, QM_UPDATE_GOLDEN=1).
//
// The JVMs start with the client compiler only, in one thread, the serial
// collector and no performance-data file (short runs; see kQuickJvm),
// kotlinc with room for a whole set.
//
// Toolchains whose start-up or whose compile of the standard library
// dominates (kotlinc, javac, go, mcs, g++, rustc) compile every program of a
// set in one call, the way the end-to-end runner batches them (see
// testutil::Toolchain): each program gets a directory and, where the
// language needs one to keep equal names apart, a package (a namespace
// around the text for C# and C++, a module for Rust) of its own, and each is
// then run by its package name (C#'s, C++'s and Rust's through a small
// entry point compiled with them). A program the compiler blames fails
// alone; the others are compiled again without it. Nim's programs are
// modules of one nim run where their text allows it (see
// testutil::NimBatchText); the others, and those the batch compiler
// blames, are built on their own.
//
// The remaining toolchains (python, c, r) build and run one program after
// another in sibling directories.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "lang/language.h"
#include "prelude_run.h"
#include "../../testing/program_run.h"

namespace qm::testgolden {

namespace fs = std::filesystem;

inline fs::path GoldenDir() { return fs::path(QM_SOURCE_DIR) / "tests/backend/codegen/golden"; }

inline bool Updating() {
  const char* v = std::getenv("QM_UPDATE_GOLDEN");
  return v != nullptr && std::string(v) == "1";
}

inline std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string Extension(LanguageId id) { return std::string(Info(id).extensions[0]).substr(1); }

// The golden folders in name order.
inline std::vector<fs::path> GoldenFolders() {
  std::vector<fs::path> dirs;
  for (const fs::directory_entry& entry : fs::directory_iterator(GoldenDir())) {
    if (entry.is_directory()) dirs.push_back(entry.path());
  }
  std::sort(dirs.begin(), dirs.end());
  return dirs;
}

struct Toolchain {
  std::string target;
  std::string tool;  // looked up on the search path; the row skips, by name, when it is missing
  std::string file;  // the name each program's source is written under
  // Batched toolchains: a package line ("%s" is the program's package) put
  // before each source, and the steps run once over all of them ("{files}"
  // stands for every source's path, "{dirs}" for every program's directory
  // as ./<dir>). Empty batch: every program is built on its own in a
  // directory of its own.
  std::string packageLine;
  std::vector<std::vector<std::string>> batch;
  // The steps of one program: "{tool}", "{file}", "{package}" and "{dir}"
  // are replaced, "./x" runs a file of the work directory, any other first
  // word is looked up on the search path. The last step's output is
  // compared.
  std::vector<std::vector<std::string>> steps;
  // What closes a package that encloses the text, and a source compiled
  // with the batch (written as `runnerFile` beside the programs: `runner`,
  // or what `makeRunner` makes of the programs); `batchText`, when given,
  // makes a program's batched text instead of the package line and end.
  std::string packageEnd = {};
  std::string runnerFile = {};
  std::string runner = {};
  testutil::RunnerMaker makeRunner = nullptr;
  testutil::TextBatcher batchText = nullptr;
  // Where the batched text is written in the program's directory ("{dir}"
  // replaced), beside its source, when not over it; and the steps that
  // build and run, in its directory, a program that is not batched (an
  // empty batched text) or that the batch compiler blames (its batched text
  // not being its own), when there are such steps: else it fails.
  std::string batchFile = {};
  std::vector<std::vector<std::string>> aloneSteps = {};
};

// Test names and failure messages show a toolchain by its target.
inline void PrintTo(const Toolchain& chain, std::ostream* os) { *os << chain.target; }

// `argv` with the blank-separated words of `options` after it.
inline std::vector<std::string> With(std::vector<std::string> argv, const std::string& options) {
  std::stringstream words(options);
  for (std::string word; words >> word;) argv.push_back(word);
  return argv;
}

// C programs are built without a shell in between.
inline const std::vector<Toolchain>& Toolchains() {
  static const std::vector<Toolchain> kToolchains = {
      {"python", "python3", "main.py", "", {}, {{"{tool}", "{file}"}}},
      {"c",
       "gcc",
       "main.c",
       "",
       {},
       {With({"{tool}", "-std=c11", "-pipe", "-o", "main", "main.c", "-lm"}, testutil::Gold()), {"./main"}}},
      {"cpp",
       "g++",
       "main.cpp",
       "",
       {With({"{tool}", "-std=c++17", "-w", "-pipe", "-o", "programs", "programs.cpp"}, testutil::Gold())},
       {{"./programs", "{package}"}},
       "",
       "programs.cpp",
       "",
       testutil::CxxBatchRunner,
       testutil::CxxBatchText},
      // The programs are packages of one binary (see GoBatchText); one
      // that cannot be is built on its own.
      {"go",
       "go",
       "main.go",
       "",
       {{"sh", "-c", "[ -f go.mod ] || go mod init qmbatch"}, {"{tool}", "build", "-ldflags=-s -w", "-o", "programs", "."}},
       {{"./programs", "{package}"}},
       "",
       "main.go",
       "",
       testutil::GoBatchRunner,
       testutil::GoBatchText,
       "",
       {{"sh", "-c", "GO111MODULE=off go build -ldflags='-s -w' -o main main.go"}, {"./main"}}},
      {"rust",
       "rustc",
       "main.rs",
       "",
       {With({"{tool}", "--edition", "2021", "-A", "warnings", "-C", "prefer-dynamic", "-C", "rpath", "-C",
              "codegen-units=1", "-o", "programs", "programs.rs"},
             testutil::RustGold())},
       {{"./programs", "{package}"}},
       "",
       "programs.rs",
       "",
       testutil::RustBatchRunner,
       testutil::RustBatchText},
      {"java",
       "javac",
       "Main.java",
       "package %s;\n",
       {{"{tool}", "-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-nowarn", "-d", "classes", "{files}"}},
       {{"java", "-XX:TieredStopAtLevel=1", "-XX:CICompilerCount=1", "-XX:+UseSerialGC", "-XX:-UsePerfData",
         "-Xshare:auto", "-cp", "classes", "{package}.Main"}}},
      // R's default packages but methods (see kRscript).
      {"r",
       "Rscript",
       "main.r",
       "",
       {},
       {{"{tool}", testutil::kRPackages, "{file}"}}},
      // The programs are modules of one nim run (see NimBatchText); one that
      // cannot be is built on its own, from a directory every such build
      // shares with its cache of compiled modules.
      {"nim",
       "nim",
       "main.nim",
       "",
       {{"{tool}", "c", "--hints:off", "--warnings:off", "--stackTrace:off", "--lineTrace:off", "--nimcache:nimbatch",
         "-o:programs", "programs.nim"}},
       {{"./programs", "{package}"}},
       "",
       "programs.nim",
       "",
       testutil::NimBatchRunner,
       testutil::NimBatchText,
       "q_{dir}.nim",
       {{"sh", "-c",
         "mkdir -p ../nimbuild && cp main.nim ../nimbuild/ && nim c --hints:off --verbosity:0 --stackTrace:off "
         "--lineTrace:off --nimcache:\"$PWD/../nimbuild/cache\" -o:\"$PWD/main\" ../nimbuild/main.nim"},
        {"./main"}}},
      {"csharp",
       "mcs",
       "main.cs",
       "namespace %s {\n",
       {{"{tool}", "-r:System.Numerics", "-main:QmBatchRunner", "-out:programs.exe", "runner.cs", "{files}"}},
       {{"mono", "programs.exe", "{package}"}},
       "\n}\n",
       "runner.cs",
       testutil::kCSharpRunner},
      {"kotlin",
       "kotlinc",
       "main.kt",
       "package %s\n",
       {{"{tool}", "-J-Xmx1536M", "-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-J-Xshare:auto", "-nowarn",
         "-include-runtime", "-d", "programs.jar", "{files}"}},
       {{"java", "-XX:TieredStopAtLevel=1", "-XX:CICompilerCount=1", "-XX:+UseSerialGC", "-XX:-UsePerfData",
         "-Xshare:auto", "-cp", "programs.jar", "{package}.MainKt"}}},
  };
  return kToolchains;
}

// The targets of the thirteen whose toolchain has no Debian package: their
// goldens are never compiled here (the test says so by name).
inline const std::vector<std::string>& UncompiledTargets() {
  static const std::vector<std::string> kTargets = {"julia", "swift", "zig"};
  return kTargets;
}

// A golden text of one form that does not yet compile or print correctly,
// with the reason.
struct KnownFault {
  std::string golden, target, form, reason;
};

inline const std::vector<KnownFault>& KnownFaults() {
  static const std::vector<KnownFault> kFaults = [] {
    std::vector<KnownFault> out;
    // Go's runtime print writes a double in its shortest form, with an
    // exponent from six digits on.
    out.push_back({"recursion", "go", "runtime",
                   "runtime form: go prints a double in its shortest form (3.6288e+06 for 3628800)"});
    return out;
  }();
  return kFaults;
}

inline bool IsKnownFault(const std::string& golden, const std::string& target, const std::string& form) {
  for (const KnownFault& f : KnownFaults()) {
    if (f.golden == golden && f.target == target && f.form == form) return true;
  }
  return false;
}

// One program to compile and run: a name that is also a valid package name,
// its full text, and the file holding what it must print.
struct GoldenProgram {
  std::string package;
  std::string text;
  fs::path expected;
};

// The golden texts of `form` ("native" or "runtime") for the chain's target,
// known faults left out; `head` replaces a leading "<<prelude>>" line.
inline std::vector<GoldenProgram> GoldenPrograms(const Toolchain& chain, const std::string& form,
                                                 const std::string& head) {
  std::vector<GoldenProgram> programs;
  const std::string ext = Extension(*LanguageNamed(chain.target));
  for (const fs::path& dir : GoldenFolders()) {
    const fs::path source = dir / (chain.target + "." + form + "." + ext);
    if (!fs::exists(source) || IsKnownFault(dir.filename().string(), chain.target, form)) continue;
    std::string text = ReadText(source);
    const std::string marker = "<<prelude>>\n";
    if (text.starts_with(marker)) text = head + "\n" + text.substr(marker.size());
    programs.push_back({"g_" + dir.filename().string() + "_" + form, std::move(text),
                        dir / (chain.target + "." + form + ".out")});
  }
  return programs;
}

inline std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Runs `steps` in `work` for the program in directory `dir` (empty: the
// batch) and package `package`: whether every step succeeded, with the last
// step's output or the failed step's.
inline bool RunStepsQuietly(const std::string& tool, const fs::path& work,
                            const std::vector<std::vector<std::string>>& steps, const std::string& file,
                            const std::vector<std::string>& dirs, const std::string& dir, const std::string& package,
                            std::string& output) {
  for (const std::vector<std::string>& step : steps) {
    std::vector<std::string> args;
    for (size_t i = 1; i < step.size(); ++i) {
      if (step[i] == "{files}" || step[i] == "{dirs}") {
        for (const std::string& each : dirs) args.push_back(step[i] == "{files}" ? each + "/" + file : "./" + each);
        continue;
      }
      args.push_back(Replace(Replace(Replace(step[i], "{file}", file), "{package}", package), "{dir}", dir));
    }
    std::string program = Replace(Replace(step[0], "{package}", package), "{dir}", dir);
    if (program == "{tool}") {
      program = tool;
    } else if (program.starts_with("./")) {
      program = (work / program.substr(2)).string();
    } else {
      program = testutil::FindTool(program);
    }
    ProcessOutcome out = testutil::RunIn(work, program, args);
    output = out.output;
    if (!out.success()) {
      output = step[0] + " failed:\n" + output;
      return false;
    }
  }
  return true;
}

// RunStepsQuietly, a failure naming the program.
inline bool RunSteps(const Toolchain& chain, const std::string& tool, const fs::path& work,
                     const std::vector<std::vector<std::string>>& steps, const std::string& file,
                     const std::string& dir, const std::string& package, std::string& output) {
  if (RunStepsQuietly(tool, work, steps, file, {}, dir, package, output)) return true;
  ADD_FAILURE() << chain.target << " " << package << ": step " << output.substr(0, 6000);
  return false;
}

inline void CompareOutput(const GoldenProgram& program, const std::string& output) {
  if (Updating()) {
    std::ofstream(program.expected, std::ios::binary) << output;
    return;
  }
  ASSERT_TRUE(fs::exists(program.expected)) << program.expected << " missing; printed:\n" << output;
  EXPECT_EQ(output, ReadText(program.expected)) << program.expected;
}

// Compiles and runs every program with the chain, comparing outputs.
inline void CompileAndRun(const Toolchain& chain, const std::string& tool, const std::vector<GoldenProgram>& programs,
                          const std::string& label) {
  if (programs.empty()) return;
  const fs::path root =
      fs::temp_directory_path() / ("qm_golden_" + chain.target + "_" + label + "_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  if (chain.batch.empty()) {
    for (const GoldenProgram& program : programs) {
      SCOPED_TRACE(program.package);
      const fs::path work = root / program.package;
      fs::create_directories(work);
      std::ofstream(work / chain.file, std::ios::binary) << program.text;
      std::string output;
      if (RunSteps(chain, tool, work, chain.steps, chain.file, program.package, program.package, output)) {
        CompareOutput(program, output);
      }
    }
  } else {
    // Each program in its directory, in package q_<directory> (as the
    // end-to-end runner names them).
    std::vector<std::string> dirs, alone;
    const std::string batch_file = chain.batchFile.empty() ? chain.file : chain.batchFile;
    for (const GoldenProgram& program : programs) {
      const fs::path work = root / program.package;
      fs::create_directories(work);
      std::ofstream(work / chain.file, std::ios::binary) << program.text;
      const std::string text = testutil::BatchedText(program.text, "q_" + program.package, chain.packageLine,
                                                     chain.packageEnd, chain.batchText);
      if (text.empty()) {
        alone.push_back(program.package);
        continue;
      }
      std::ofstream(work / Replace(batch_file, "{dir}", program.package), std::ios::binary) << text;
      dirs.push_back(program.package);
    }
    if (!chain.runnerFile.empty() && chain.makeRunner == nullptr) {
      std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.runner;
    }
    auto compile = [&](const std::vector<std::string>& some, std::string& log) {
      if (chain.makeRunner != nullptr) {
        std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.makeRunner(root, some, batch_file);
      }
      return RunStepsQuietly(tool, root, chain.batch, chain.file, some, "", "", log);
    };
    auto failed = [&](const std::string& dir, const std::string& log) {
      if (!chain.aloneSteps.empty()) {
        alone.push_back(dir);
        return;
      }
      ADD_FAILURE() << chain.target << " " << dir << ": the batch build failed:\n" << log.substr(0, 6000);
    };
    const std::vector<std::string> built = testutil::CompileTogether(dirs, batch_file, compile, failed);
    for (const GoldenProgram& program : programs) {
      SCOPED_TRACE(program.package);
      std::string output;
      if (std::find(built.begin(), built.end(), program.package) != built.end()) {
        if (RunSteps(chain, tool, root, chain.steps, chain.file, program.package, "q_" + program.package, output)) {
          CompareOutput(program, output);
        }
      } else if (std::find(alone.begin(), alone.end(), program.package) != alone.end()) {
        if (chain.aloneSteps.empty()) {
          ADD_FAILURE() << chain.target << " " << program.package << ": cannot be batched";
        } else if (RunSteps(chain, tool, root / program.package, chain.aloneSteps, chain.file, program.package,
                            program.package, output)) {
          CompareOutput(program, output);
        }
      }
    }
  }
  fs::remove_all(root);
}

}  // namespace qm::testgolden
