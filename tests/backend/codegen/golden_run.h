// Compiling and running the golden programs with the installed toolchains:
// the table of toolchains, the known faults, and the runner that compiles a
// set of programs for one target and compares what each prints with its
// expected output file (written by the update run, QM_UPDATE_GOLDEN=1).
//
// The JVMs start with the client compiler only, in one thread, the serial
// collector and no performance-data file (short runs; see kQuickJvm),
// kotlinc with room for a whole set.
//
// Toolchains whose start-up dominates (kotlinc, javac, go, mcs) compile every
// program of a set in one call: each program gets a directory and, where the
// language needs one to keep equal class names apart, a package (a namespace
// around the text for C#) of its own, and each is then run by its package
// name (C#'s through a small entry point compiled with them).
//
// The others build one program after another in sibling directories and
// share what a set can share: nim's cache of compiled modules (nim builds
// each from one directory, as the C it writes names it), and the
// precompiled headers of g++ (see GxxBuild).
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
  // stands for every source's path). Empty batch: every program is built on
  // its own in a directory of its own.
  std::string packageLine;
  std::vector<std::vector<std::string>> batch;
  // The steps of one program: "{tool}", "{file}" and "{package}" are
  // replaced, "./x" runs a file of the work directory, any other first word
  // is looked up on the search path. The last step's output is compared.
  std::vector<std::vector<std::string>> steps;
  // What closes a package that encloses the text, and a source compiled
  // with the batch (written as `runnerFile` beside the programs).
  std::string packageEnd = {};
  std::string runnerFile = {};
  std::string runner = {};
};

// Test names and failure messages show a toolchain by its target.
inline void PrintTo(const Toolchain& chain, std::ostream* os) { *os << chain.target; }

// `argv` with the blank-separated words of `options` after it.
inline std::vector<std::string> With(std::vector<std::string> argv, const std::string& options) {
  std::stringstream words(options);
  for (std::string word; words >> word;) argv.push_back(word);
  return argv;
}

// C and Rust programs are built without a shell in between.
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
       {},
       {{"sh", "-c", testutil::GxxBuild("-std=c++17", "main.cpp", "main")}, {"./main"}}},
      {"go",
       "go",
       "main.go",
       "",
       {{"{tool}", "mod", "init", "goldens"}, {"{tool}", "build", "-ldflags=-s -w", "-o", "bin/", "./..."}},
       {{"./bin/{package}"}}},
      {"rust",
       "rustc",
       "main.rs",
       "",
       {},
       {With({"{tool}", "--edition", "2021", "-A", "warnings", "-C", "prefer-dynamic", "-C", "rpath", "-C",
              "codegen-units=1", "-o", "main", "main.rs"},
             testutil::RustGold()),
        {"./main"}}},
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
      {"nim",
       "nim",
       "main.nim",
       "",
       {},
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

// Runs `steps` in `work`; the last step's output, or a failure naming the
// step and the program.
inline bool RunSteps(const Toolchain& chain, const std::string& tool, const fs::path& work,
                     const std::vector<std::vector<std::string>>& steps, const std::string& file,
                     const std::vector<std::string>& files, const std::string& package, std::string& output) {
  for (const std::vector<std::string>& step : steps) {
    std::vector<std::string> args;
    for (size_t i = 1; i < step.size(); ++i) {
      if (step[i] == "{files}") {
        args.insert(args.end(), files.begin(), files.end());
        continue;
      }
      args.push_back(Replace(Replace(step[i], "{file}", file), "{package}", package));
    }
    std::string program = Replace(step[0], "{package}", package);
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
      ADD_FAILURE() << chain.target << " " << (package.empty() ? "batch" : package) << ": step " << step[0]
                    << " failed:\n"
                    << out.output.substr(0, 6000);
      return false;
    }
  }
  return true;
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
      if (RunSteps(chain, tool, work, chain.steps, chain.file, {}, program.package, output)) {
        CompareOutput(program, output);
      }
    }
  } else {
    std::vector<std::string> files;
    for (const GoldenProgram& program : programs) {
      fs::create_directories(root / program.package);
      const std::string file = program.package + "/" + chain.file;
      std::string head = chain.packageLine.empty() ? "" : Replace(chain.packageLine, "%s", program.package);
      std::ofstream(root / file, std::ios::binary) << head << program.text << chain.packageEnd;
      files.push_back(file);
    }
    if (!chain.runnerFile.empty()) std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.runner;
    std::string output;
    if (RunSteps(chain, tool, root, chain.batch, "", files, "", output)) {
      for (const GoldenProgram& program : programs) {
        SCOPED_TRACE(program.package);
        if (RunSteps(chain, tool, root, chain.steps, chain.file, files, program.package, output)) {
          CompareOutput(program, output);
        }
      }
    }
  }
  fs::remove_all(root);
}

}  // namespace qm::testgolden
