// Building and running programs in a test: the toolchain that builds and
// runs a text of each target language, whether a tool is installed, and a
// runner that builds and runs many program directories a few at a time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "crossprobe_run.h"

namespace qm::testutil {

// How a target's text is built and run: the file it is written to, the tool
// that must be installed, and one shell command run in the program's
// directory that builds it (quietly, into build.log) and runs it. The
// programs of a target share the parent directory, where Go keeps its cache.
//
// The JVM toolchains and mcs start a compiler that costs most of a second of
// processor time or more per call whatever it compiles, and a C++ or Rust
// program costs a compiler run and a link of its own, so they also have a
// batched form: every program gets a package line of its own (`packageLine`,
// "%s" is the package) and, where the package encloses the text, its end
// (`packageEnd`); one `batchBuild` run in the parent directory compiles them
// all ("{files}" stands for every source, relative to it, "{dirs}" for every
// program's directory as ./<dir>) together with the `runner` source, written
// there as `runnerFile` when given, or made by `makeRunner` from the root and
// the programs' directories; and `batchRun` runs each program from its
// directory ("{package}" and "{dir}" replaced, see RunEach). `batchText`,
// when given, makes a program's batched text from its text and package
// instead of the package line and end.
struct Toolchain {
  std::string file;
  std::string tool;
  std::string command;
  std::string packageLine = {};
  std::string batchBuild = {};
  std::string batchRun = {};
  std::string packageEnd = {};
  std::string runnerFile = {};
  std::string runner = {};
  std::string (*makeRunner)(const std::filesystem::path& root, const std::vector<std::string>& dirs) = nullptr;
  std::string (*batchText)(const std::string& text, const std::string& package) = nullptr;
};

// kotlinc's own script gives its JVM 256 MB, which a batch of a hundred
// programs outgrows: the batched build gives it more.
//
// Options that start a short-lived JVM quickly: the client compiler only, in
// one thread, the serial collector, no performance-data file, the shared
// class archive (a sixth less processor time per run than without the
// first two and the fourth).
inline constexpr const char* kQuickJvm =
    "-XX:TieredStopAtLevel=1 -XX:CICompilerCount=1 -XX:+UseSerialGC -XX:-UsePerfData -Xshare:auto";

// The C# programs of a batch share one assembly, each in a namespace of its
// own; this entry point runs the Main of the namespace named by its argument
// as the program's own entry point would run: with no arguments, its int
// result as the exit status, an exception it lets escape rethrown as it was
// (mono reports it and exits with status 1).
inline constexpr const char* kCSharpRunner = R"(using System;
using System.Reflection;
using System.Runtime.ExceptionServices;

static class QmBatchRunner {
  static int Main(string[] args) {
    const BindingFlags kStatic =
        BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;
    foreach (Type type in typeof(QmBatchRunner).Assembly.GetTypes()) {
      if (type.Namespace != args[0]) continue;
      foreach (MethodInfo main in type.GetMethods(kStatic)) {
        if (main.Name != "Main") continue;
        object[] arguments = main.GetParameters().Length == 0 ? null : new object[] {new string[0]};
        try {
          object status = main.Invoke(null, arguments);
          return status is int ? (int)status : 0;
        } catch (TargetInvocationException e) {
          ExceptionDispatchInfo.Capture(e.InnerException).Throw();
        }
      }
    }
    Console.Error.WriteLine("no Main in namespace " + args[0]);
    return 3;
  }
}
)";

// A C++ program's text in its namespace (see CxxBatchRunner). Only the
// global `main` returns 0 when its end is reached; the program's `main`, now
// a function of its namespace, gets that `return 0;` written before its
// closing brace (the first line "}" after the line that begins "int main(",
// or the end of that line when it closes the function itself).
inline std::string CxxBatchText(const std::string& text, const std::string& package) {
  std::string body = text;
  size_t head = body.rfind("int main(", 0) == 0 ? 0 : body.find("\nint main(");
  if (head != std::string::npos && head != 0) ++head;
  if (head != std::string::npos) {
    const size_t line_end = std::min(body.find('\n', head), body.size());
    size_t close = std::string::npos;
    if (body[line_end - 1] == '}') {
      close = line_end - 1;
    } else {
      for (size_t at = body.find("\n}", line_end); at != std::string::npos; at = body.find("\n}", at + 1)) {
        if (at + 2 == body.size() || body[at + 2] == '\n') {
          close = at + 1;
          break;
        }
      }
    }
    if (close != std::string::npos) body.insert(close, "return 0; ");
  }
  return "namespace " + package + " {\n" + body + "\n}\n";
}

// The C++ programs of a batch are one translation unit, each program in a
// namespace of its own (its text unchanged inside it but for main's
// `return 0;`, see CxxBatchText). The unit first includes, at file scope,
// every header any program includes outside an #if block, so that a
// program's own #include lines inside its namespace find the header already
// read and add nothing; then each program; then an entry point that runs the
// `main` of the namespace named by its argument and gives its result as the
// exit status. One compiler run and one link replace one of each per program
// (each loading a precompiled header of 50 MB costs half a second of page
// faults here).
inline std::string CxxBatchRunner(const std::filesystem::path& root, const std::vector<std::string>& dirs) {
  std::string headers, programs, calls;
  std::vector<std::string> seen;
  for (const std::string& dir : dirs) {
    std::ifstream in(root / dir / "program.cpp", std::ios::binary);
    int conditional = 0;  // depth of #if blocks: what they include stays theirs
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("#if", 0) == 0) ++conditional;
      if (line.rfind("#endif", 0) == 0) --conditional;
      if (conditional != 0 || line.rfind("#include", 0) != 0) continue;
      bool known = false;
      for (const std::string& header : seen) known = known || header == line;
      if (known) continue;
      seen.push_back(line);
      headers += line + "\n";
    }
    programs += "#include \"" + dir + "/program.cpp\"\n";
    calls += "  if (std::strcmp(argv[1], \"q_" + dir + "\") == 0) return q_" + dir + "::main();\n";
  }
  return headers + "#include <cstring>\n" + programs + "\nint main(int argc, char** argv) {\n  if (argc < 2) return 3;\n" +
         calls + "  return 3;\n}\n";
}

// The Rust programs of a batch are one crate, each program's file a module
// of its own (its text unchanged but for a last line: a module's `main` is
// private to it, so the module gets a public function that calls it), and an
// entry point that runs the module named by its argument. One rustc run and
// one link replace one of each per program (about a second each).
inline std::string RustBatchText(const std::string& text, const std::string&) {
  return text + "\npub fn qm_batch_main() { main() }\n";
}

inline std::string RustBatchRunner(const std::filesystem::path&, const std::vector<std::string>& dirs) {
  std::string modules, calls;
  for (const std::string& dir : dirs) {
    modules += "#[path = \"" + dir + "/program.rs\"]\nmod q_" + dir + ";\n";
    calls += "        \"q_" + dir + "\" => q_" + dir + "::qm_batch_main(),\n";
  }
  return "#![allow(warnings)]\n" + modules +
         "\nfn main() {\n    let program = std::env::args().nth(1).unwrap_or_default();\n"
         "    match program.as_str() {\n" +
         calls + "        _ => std::process::exit(3),\n    }\n}\n";
}

// Whether `tool` is an executable file in a directory of PATH.
inline bool OnPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty() && ::access((std::filesystem::path(dir) / tool).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// Rscript with R's default packages but methods, whose start costs more than
// most programs' run (0.2 s of 0.5 s before anything runs); the programs
// use no S4 class. Attached in R's own order, so that a name means what it
// means under the default set. kRPackages is the option alone, for a caller
// that passes Rscript its arguments one by one.
inline constexpr const char* kRPackages = "--default-packages=datasets,utils,grDevices,graphics,stats";
inline const std::string kRscript = std::string("Rscript ") + kRPackages;

// The linker option of gcc, g++ and rustc that links with gold where it is
// installed (empty where it is not): it links a small program in half the
// time of the default linker, the C++ library most of all.
inline const std::string& Gold() {
  static const std::string option = OnPath("ld.gold") ? "-fuse-ld=gold" : "";
  return option;
}
inline const std::string& RustGold() {
  static const std::string option = OnPath("ld.gold") ? "-C link-arg=-fuse-ld=gold" : "";
  return option;
}

// A shell script, run in the program's directory, that builds the C++ text
// `file` into `out` with g++ and `flags`. The leading #include lines of the
// text are precompiled once per distinct block and flags, in the parent
// directory the programs of a set share, and read back with -include: the
// same headers in the same order, parsed once (a header g++ finds unfit for
// the flags is parsed as text instead). Linked with gold (kGold); -pipe
// spares the assembly file.
inline std::string GxxBuild(const std::string& flags, const std::string& file, const std::string& out) {
  return "blk=$(sed -n '/^#include/!q;p' " + file + "); h=\"../pch-$(printf '%s\\n%s' '" + flags +
         "' \"$blk\" | cksum | cut -d' ' -f1).h\"; if [ ! -f \"$h.gch\" ]; then printf '%s\\n' \"$blk\" " +
         ">\"$h.$$\" && g++ " + flags + " -x c++-header \"$h.$$\" -o \"$h.gch.$$\" >/dev/null 2>&1 && " +
         "mv \"$h.$$\" \"$h\" && mv \"$h.gch.$$\" \"$h.gch\"; fi; g++ " + flags +
         " $([ -f \"$h.gch\" ] && echo \"-include $h\") -pipe " + Gold() + " " + file + " -o " + out;
}

inline const std::map<std::string, Toolchain>& Toolchains() {
  static const std::map<std::string, Toolchain> table = {
      {"r", {"program.R", "Rscript", std::string(kRscript) + " program.R"}},
      {"python", {"program.py", "python3", "python3 program.py"}},
      // gold and -pipe as for C++ (see GxxBuild).
      {"c",
       {"program.c", "gcc",
        "gcc -std=gnu11 -w -pipe " + Gold() + " program.c -o prog -lm >build.log 2>&1 && ./prog"}},
      {"cpp",
       {"program.cpp", "g++", GxxBuild("-std=c++17 -w", "program.cpp", "prog") + " >build.log 2>&1 && ./prog",
        "", "g++ -std=c++17 -w -pipe " + Gold() + " programs.cpp -o programs", "../programs {package}", "",
        "programs.cpp", "", CxxBatchRunner, CxxBatchText}},
      // One go command builds every program of a batch, each directory a
      // main package of one module, into bin/<directory>. Linked without the
      // symbol table and debugging data (-s -w): a quarter less processor
      // time, and a panic's trace still names its function and line.
      {"go",
       {"program.go", "go",
        "GOCACHE=\"$PWD/../.gocache\" GOPATH=\"$PWD/../.gopath\" GO111MODULE=off go build -ldflags='-s -w' -o prog program.go "
        ">build.log 2>&1 && ./prog",
        "", "[ -f go.mod ] || go mod init qmprograms; GOCACHE=\"$PWD/.gocache\" GOPATH=\"$PWD/.gopath\" go build -ldflags='-s -w' -o bin/ {dirs}",
        "../bin/{dir}"}},
      // Linked against the shared standard library (found through the
      // rpath), in one codegen unit: the same program, less work.
      {"rust",
       {"program.rs", "rustc",
        "rustc -A warnings -C prefer-dynamic -C rpath -C codegen-units=1 " + RustGold() +
            " program.rs -o prog >build.log 2>&1 && ./prog",
        "", "rustc -A warnings -C prefer-dynamic -C rpath -C codegen-units=1 " + RustGold() + " programs.rs -o programs",
        "../programs {package}", "", "programs.rs", "", RustBatchRunner, RustBatchText}},
      {"java",
       {"Main.java", "javac", "javac -nowarn Main.java >build.log 2>&1 && java -cp . Main", "package %s;\n",
        "javac -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -nowarn -d classes {files}",
        std::string("java ") + kQuickJvm + " -cp ../classes {package}.Main"}},
      {"kotlin",
       {"program.kt", "kotlinc",
        "kotlinc -nowarn program.kt -include-runtime -d prog.jar >build.log 2>&1 && java -jar prog.jar",
        "package %s\n",
        "kotlinc -J-Xmx1536M -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -J-Xshare:auto -nowarn -include-runtime {files} -d programs.jar",
        std::string("java ") + kQuickJvm + " -cp ../programs.jar {package}.ProgramKt"}},
      // Without stack and line traces nim writes less C for gcc to compile;
      // every run-time check stays, only the trace of a fatal error is gone.
      // Most of a build is gcc compiling the C of the system and standard
      // modules, which nim leaves out when the C it generates for a module
      // is the file already in its cache and the object is newer. That C
      // names the directory of the program's source, so the programs of a
      // set are built from a few shared directories beside them (each with
      // its cache), each held by one build at a time, one per program
      // RunEach builds at once: flock -n -E 75 says a directory is taken,
      // and the next is tried.
      {"nim",
       {"program.nim", "nim",
        "i=0; while :; do flock -n -E 75 \"../.nimlock$i\" sh -c 'mkdir -p \"$1\" && cp program.nim \"$1/\" && "
        "nim c --hints:off --warnings:off --stackTrace:off --lineTrace:off --nimcache:\"$1/cache\" "
        "-o:\"$PWD/prog\" \"$1/program.nim\"' - \"$PWD/../.nimslot$i\" >build.log 2>&1; s=$?; "
        "[ $s -ne 75 ] && break; i=$(( (i + 1) % 3 )); [ $i -eq 0 ] && sleep 1; done; [ $s -eq 0 ] && ./prog"}},
      {"csharp",
       {"program.cs", "mcs",
        "mcs -r:System.Numerics -nowarn:219,162,168 -out:prog.exe program.cs >build.log 2>&1 && mono prog.exe",
        "namespace %s {\n",
        "mcs -r:System.Numerics -nowarn:219,162,168 -main:QmBatchRunner -out:programs.exe runner.cs {files}",
        "mono ../programs.exe {package}", "\n}\n", "runner.cs", kCSharpRunner}},
      {"julia", {"program.jl", "julia", "julia program.jl"}},
      {"zig", {"program.zig", "zig", "zig run program.zig"}},
      {"swift", {"program.swift", "swiftc", "swiftc program.swift -o prog >build.log 2>&1 && ./prog"}},
  };
  return table;
}

// Runs `script` with /bin/sh in `root`, within `limit`.
inline void RunShell(const std::filesystem::path& root, const std::string& script, std::chrono::seconds limit) {
  ProcessSpec spec;
  spec.path = "/bin/sh";
  spec.args = {"-c", script};
  spec.dir = root.string();
  spec.timeout = limit;
  auto ran = RunProcess(spec);
  ASSERT_TRUE(ran.ok()) << ran.error().Text();
  ASSERT_TRUE(ran->success()) << ran->output;
}

// Runs `command` in every program directory listed, three at a time, each
// of its processes within `seconds` of processor time. Each leaves its
// printed output in out.txt and its exit status in status (152 when a process
// ran out of time: SIGXCPU, then SIGKILL five seconds later if it goes on).
// "{package}" in the command is the directory's package name, "{dir}" the
// directory's own name: each directory gets its own command as command.sh.
//
// Starting a process costs about ten milliseconds of processor time here,
// as much as a small program's run, so the runner starts as few as it can:
// three shells share the list (each claims the next program no other has
// claimed, by creating a file only where none exists) and run each program's
// command in a subshell of their own, with no other process; no program
// reads anything (standard input is empty).
inline void RunEach(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                    const std::string& command, int seconds = 300) {
  if (dirs.empty()) return;
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  std::string list;
  for (const std::string& dir : dirs) {
    for (char c : dir) {
      ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.')
          << "program directory " << dir;
    }
    std::ofstream(root / dir / "command.sh", std::ios::binary)
        << replaced(replaced(command, "{package}", "q_" + dir), "{dir}", dir) << "\n";
    list += " " + dir;
  }
  std::ofstream(root / "lane.sh", std::ios::binary)
      << "for d in" << list << "; do\n"
      << "  set -C\n"
      << "  { : >\"$d/claimed\"; } 2>/dev/null || { set +C; continue; }\n"
      << "  set +C\n"
      << "  (cd \"$d\" && ulimit -S -t " << seconds << " && ulimit -H -t " << seconds + 5
      << " && . ./command.sh) </dev/null >\"$d/out.txt\" 2>/dev/null\n"
      << "  echo $? >\"$d/status\"\n"
      << "done\n";
  RunShell(root, "sh lane.sh & sh lane.sh & sh lane.sh & wait", std::chrono::seconds(7200));
}

// Whether a line of the compiler's `log` reports a fault in `file`: it
// begins with the file's path (after a directory, if any) and its position,
// after ':' (javac, kotlinc, go, g++) or '(' (mcs), and the message after the
// position is no warning; or it is rustc's " --> <file>:<position>" under a
// message that is no warning.
inline bool Blamed(const std::string& log, const std::string& file) {
  std::stringstream lines(log);
  bool warning = false;  // the last message rustc began was a warning
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("warning", 0) == 0) warning = true;
    if (line.rfind("error", 0) == 0) warning = false;
    for (size_t at = line.find(file); at != std::string::npos; at = line.find(file, at + 1)) {
      const size_t end = at + file.size();
      if (end >= line.size() || (line[end] != ':' && line[end] != '(')) continue;
      const size_t lead = line.find_first_not_of(' ');
      if (line.compare(lead, 4, "--> ") == 0 && at == lead + 4) {
        if (!warning) return true;
        continue;
      }
      if (at != 0 && line[at - 1] != '/') continue;
      const size_t message = line.find(": ", end);
      if (message == std::string::npos || line.compare(message + 2, 7, "warning") != 0) return true;
    }
  }
  return false;
}

// Builds every listed program of a batched toolchain in one compiler run.
// When the run fails, the programs its diagnostics name get the diagnostics
// as their build log and a failed status, and the others are compiled
// again without them; a failure that names no program fails them all.
// Answers the programs that were built.
inline std::vector<std::string> BatchBuild(const std::filesystem::path& root, std::vector<std::string> dirs,
                                           const Toolchain& chain) {
  for (const std::string& dir : dirs) {
    const std::filesystem::path file = root / dir / chain.file;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (chain.batchText != nullptr) {
      std::ofstream(file, std::ios::binary) << chain.batchText(text.str(), "q_" + dir);
      continue;
    }
    char line[256];
    std::snprintf(line, sizeof line, chain.packageLine.c_str(), ("q_" + dir).c_str());
    std::ofstream(file, std::ios::binary) << line << text.str() << chain.packageEnd;
  }
  if (!chain.runnerFile.empty() && chain.makeRunner == nullptr) {
    std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.runner;
  }
  auto fail = [&](const std::string& dir, const std::string& log) {
    std::ofstream(root / dir / "build.log", std::ios::binary) << log;
    std::ofstream(root / dir / "status", std::ios::binary) << "1\n";
    std::ofstream(root / dir / "out.txt", std::ios::binary);
  };
  while (!dirs.empty()) {
    std::string files, packages;
    for (const std::string& dir : dirs) {
      files += " " + dir + "/" + chain.file;
      packages += " ./" + dir;
    }
    std::string command = chain.batchBuild;
    if (size_t at = command.find("{files}"); at != std::string::npos) command.replace(at, 7, files.substr(1));
    if (size_t at = command.find("{dirs}"); at != std::string::npos) command.replace(at, 6, packages.substr(1));
    if (chain.makeRunner != nullptr) std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.makeRunner(root, dirs);
    std::ofstream(root / "batch.sh", std::ios::binary) << command << "\n";
    RunShell(root, "timeout 1800 sh batch.sh >batch.log 2>&1; echo $? >batch.status", std::chrono::seconds(2000));
    if (ReadFile(root / "batch.status") == "0\n") return dirs;
    const std::string log = ReadFile(root / "batch.log");
    std::vector<std::string> built;
    for (const std::string& dir : dirs) {
      if (Blamed(log, dir + "/" + chain.file)) {
        fail(dir, log);
      } else {
        built.push_back(dir);
      }
    }
    if (built.size() == dirs.size()) {
      for (const std::string& dir : dirs) fail(dir, log);
      return {};
    }
    dirs = std::move(built);
  }
  return dirs;
}

// Builds and runs every program directory listed with the toolchain: a
// batched toolchain compiles them all at once, any other builds and runs
// each on its own (see RunEach).
inline void BuildAndRun(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                        const Toolchain& chain) {
  if (chain.batchBuild.empty() || dirs.empty()) {
    RunEach(root, dirs, chain.command);
    return;
  }
  RunEach(root, BatchBuild(root, dirs, chain), chain.batchRun);
}

}  // namespace qm::testutil
