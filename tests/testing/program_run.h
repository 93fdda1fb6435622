// Building and running programs in a test: the toolchain that builds and
// runs a text of each target language, whether a tool is installed, and a
// runner that builds and runs many program directories a few at a time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"

namespace qm::testutil {

// How a target's text is built and run: the file it is written to, the tool
// that must be installed, and one shell command run in the program's
// directory that builds it (quietly, into build.log) and runs it. The
// programs of a target share the parent directory, where Go keeps its cache.
struct Toolchain {
  std::string file;
  std::string tool;
  std::string command;
};

inline const std::map<std::string, Toolchain>& Toolchains() {
  static const std::map<std::string, Toolchain> table = {
      {"r", {"program.R", "Rscript", "Rscript program.R"}},
      {"python", {"program.py", "python3", "python3 program.py"}},
      {"c", {"program.c", "gcc", "gcc -std=gnu11 -w program.c -o prog -lm >build.log 2>&1 && ./prog"}},
      {"cpp", {"program.cpp", "g++", "g++ -std=c++17 -w program.cpp -o prog >build.log 2>&1 && ./prog"}},
      {"go",
       {"program.go", "go",
        "GOCACHE=\"$PWD/../.gocache\" GOPATH=\"$PWD/../.gopath\" GO111MODULE=off go build -o prog program.go "
        ">build.log 2>&1 && ./prog"}},
      {"rust", {"program.rs", "rustc", "rustc -A warnings program.rs -o prog >build.log 2>&1 && ./prog"}},
      {"java", {"Main.java", "javac", "javac -nowarn Main.java >build.log 2>&1 && java -cp . Main"}},
      {"kotlin",
       {"program.kt", "kotlinc",
        "kotlinc -nowarn program.kt -include-runtime -d prog.jar >build.log 2>&1 && java -jar prog.jar"}},
      {"nim",
       {"program.nim", "nim",
        "nim c --hints:off --warnings:off --nimcache:\"$PWD/.nimcache\" -o:prog program.nim >build.log 2>&1 && "
        "./prog"}},
      {"csharp", {"program.cs", "mcs", "mcs -r:System.Numerics -nowarn:219,162,168 -out:prog.exe program.cs >build.log 2>&1 && mono prog.exe"}},
      {"julia", {"program.jl", "julia", "julia program.jl"}},
      {"zig", {"program.zig", "zig", "zig run program.zig"}},
      {"swift", {"program.swift", "swiftc", "swiftc program.swift -o prog >build.log 2>&1 && ./prog"}},
  };
  return table;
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

// Builds and runs every program directory listed, at most three at a time,
// each within five minutes (kotlinc alone can take two on a loaded machine);
// each leaves its printed output in out.txt and its exit status in status
// (124 when the time ran out).
inline void BuildAndRun(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                        const std::string& command) {
  if (dirs.empty()) return;
  std::ofstream(root / "run.sh", std::ios::binary)
      << "cd \"$1\" || exit 0\n"
      << "timeout 300 sh -c '" << command << "' >out.txt 2>/dev/null\n"
      << "echo $? >status\n";
  std::string list;
  for (const std::string& dir : dirs) list += dir + "\n";
  std::ofstream(root / "programs.txt", std::ios::binary) << list;
  ProcessSpec spec;
  spec.path = "/bin/sh";
  spec.args = {"-c", "xargs -P 3 -n 1 sh run.sh < programs.txt"};
  spec.dir = root.string();
  spec.timeout = std::chrono::seconds(7200);
  auto ran = RunProcess(spec);
  ASSERT_TRUE(ran.ok()) << ran.error().Text();
  ASSERT_TRUE(ran->success()) << ran->output;
}

}  // namespace qm::testutil
