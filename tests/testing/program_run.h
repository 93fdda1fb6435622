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
// instead of the package line and end; an empty text says the program is
// built on its own (with `command`). `batchFile`, when given, is where the
// batched text is written in the program's directory ("{dir}" replaced),
// beside its source, instead of over it; with `aloneOnFailure`, a program
// the batch compiler blames is built on its own rather than failed (its
// batched text is not its own text).
// A batch's entry point made from the root, the programs' directories and
// the name of each program's source file; a program's batched text made
// from its text and package.
using RunnerMaker = std::string (*)(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                                    const std::string& file);
using TextBatcher = std::string (*)(const std::string& text, const std::string& package);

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
  RunnerMaker makeRunner = nullptr;
  TextBatcher batchText = nullptr;
  std::string batchFile = {};
  bool aloneOnFailure = false;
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
inline std::string CxxBatchRunner(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                                  const std::string& file) {
  std::string headers, programs, calls;
  std::vector<std::string> seen;
  for (const std::string& dir : dirs) {
    std::ifstream in(root / dir / file, std::ios::binary);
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
    programs += "#include \"" + dir + "/" + file + "\"\n";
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

inline std::string RustBatchRunner(const std::filesystem::path&, const std::vector<std::string>& dirs,
                                   const std::string& file) {
  std::string modules, calls;
  for (const std::string& dir : dirs) {
    modules += "#[path = \"" + dir + "/" + file + "\"]\nmod q_" + dir + ";\n";
    calls += "        \"q_" + dir + "\" => q_" + dir + "::qm_batch_main(),\n";
  }
  return "#![allow(warnings)]\n" + modules +
         "\nfn main() {\n    let program = std::env::args().nth(1).unwrap_or_default();\n"
         "    match program.as_str() {\n" +
         calls + "        _ => std::process::exit(3),\n    }\n}\n";
}

// Nim runs the top-level code of every module a program imports when it
// starts, so the programs of a batch are modules whose top-level code is
// moved into an exported procedure, qmBatchRun, that the batch's entry point
// calls for the program named by its argument (see NimBatchRunner). Only
// the code is moved: the declarations stay where they are, since a
// procedure declared inside another is not seen where a generic is
// instantiated (`$` of a program's own type, printed in a seq, would print
// as the default). So a program is batched only when it reads as a head of
// declarations (imports, procedures, types, constants, and variables given
// no value or a literal one: their start runs nothing) followed by code
// that declares nothing at its top level: that code, indented, is the
// procedure's body. Anything else is built on its own (an empty batched
// text): a declaration after the code, a triple-quoted literal (whose lines
// indenting would change), a tab, a pragma in the code, or a word whose
// meaning differs in a procedure (return, defer and yield are refused at
// the top level; a destructor would run when the procedure ends; a variable
// of the code named like one of the head's names is a redefinition at the
// top level).
inline std::string NimBatchText(const std::string& text, const std::string&) {
  if (text.find("\"\"\"") != std::string::npos || text.find('\t') != std::string::npos ||
      text.find("qmBatchRun") != std::string::npos || text.find("=destroy") != std::string::npos) {
    return "";
  }
  std::vector<std::string> lines;
  std::stringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  auto word_at = [](const std::string& line, size_t at) {
    size_t end = at;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_')) ++end;
    return line.substr(at, end - at);
  };
  auto starts_item = [](const std::string& line) { return !line.empty() && line[0] != ' ' && line[0] != '#'; };
  // Whether the line, a variable given no value or a literal one, runs
  // nothing when the module starts.
  auto quiet_variable = [&](const std::string& line) {
    const std::string keyword = word_at(line, 0);
    if ((keyword != "var" && keyword != "let") || line.size() <= keyword.size() || line[keyword.size()] != ' ') {
      return false;
    }
    size_t at = line.find_first_not_of(' ', keyword.size());
    if (at == std::string::npos || word_at(line, at).empty()) return false;
    at = line.find_first_not_of(' ', at + word_at(line, at).size());
    if (at != std::string::npos && line[at] == ':') {
      at = line.find_first_not_of(' ', at + 1);
      const std::string type = at == std::string::npos ? "" : word_at(line, at);
      if (type.empty()) return false;
      at = line.find_first_not_of(' ', at + type.size());
    }
    if (at == std::string::npos) return true;
    if (line[at] != '=') return false;
    std::string value = line.substr(line.find_first_not_of(' ', at + 1) == std::string::npos
                                        ? line.size()
                                        : line.find_first_not_of(' ', at + 1));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    if (value == "true" || value == "false") return true;
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      return value.find_first_of("\"\\", 1) == value.size() - 1;
    }
    if (!value.empty() && value.front() == '-') value.erase(0, 1);
    if (value.empty() || !std::isdigit(static_cast<unsigned char>(value[0]))) return false;
    for (char c : value) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '_' && c != '\'') return false;
    }
    return true;
  };
  static const std::vector<std::string> kDeclarations = {"proc",     "func",   "type",      "const", "template",
                                                         "macro",    "iterator", "method",  "converter",
                                                         "import",   "from"};
  static const std::vector<std::string> kRefused = {"proc",     "func",   "type",   "const",   "template", "macro",
                                                    "iterator", "method", "converter", "import", "from",   "include",
                                                    "export",   "when",   "static", "mixin",   "bind",     "using"};
  auto among = [](const std::string& word, const std::vector<std::string>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
  };
  // The head: declaration items, each a line at column 0 with the indented,
  // blank and comment lines after it.
  size_t code = lines.size();
  std::vector<std::string> head_names;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!starts_item(lines[i])) continue;
    const std::string keyword = word_at(lines[i], 0);
    bool declaration = among(keyword, kDeclarations);
    if (!declaration && quiet_variable(lines[i])) {
      declaration = true;
      for (size_t j = i + 1; j < lines.size() && !starts_item(lines[j]); ++j) {
        const size_t first = lines[j].find_first_not_of(' ');
        if (first != std::string::npos && lines[j][first] != '#') declaration = false;
      }
    }
    if (keyword == "include") return "";
    if (!declaration) {
      code = i;
      break;
    }
    const size_t name = lines[i].find_first_not_of(' ', keyword.size());
    if (name != std::string::npos) head_names.push_back(word_at(lines[i], name));
  }
  std::string out;
  for (size_t i = 0; i < code; ++i) out += lines[i] + "\n";
  out += "proc qmBatchRun*() =\n";
  for (size_t i = code; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) {
      out += "\n";
      continue;
    }
    if (line[first] != '#') {
      if (among(word_at(line, first), kRefused) || line.find("{.") != std::string::npos) return "";
      for (size_t at = 0; at < line.size(); ++at) {
        if (!std::isalpha(static_cast<unsigned char>(line[at])) && line[at] != '_') continue;
        const std::string word = word_at(line, at);
        if (word == "return" || word == "defer" || word == "yield") return "";
        at += word.size();
      }
      if (first == 0 && (word_at(line, 0) == "var" || word_at(line, 0) == "let")) {
        const size_t name = line.find_first_not_of(' ', 3);
        if (name != std::string::npos && among(word_at(line, name), head_names)) return "";
      }
    }
    out += "  " + line + "\n";
  }
  return out + "  discard\n";
}

// The entry point of a batch of Nim programs: each program's module
// imported under a name of its own, and the qmBatchRun of the one named by
// the argument called.
inline std::string NimBatchRunner(const std::filesystem::path&, const std::vector<std::string>& dirs,
                                  const std::string& file) {
  std::string imports = "import os\n", calls;
  for (size_t i = 0; i < dirs.size(); ++i) {
    std::string module = dirs[i] + "/" + file;
    if (size_t at = module.find("{dir}"); at != std::string::npos) module.replace(at, 5, dirs[i]);
    module = module.substr(0, module.size() - 4);  // without ".nim"
    imports += "import \"" + module + "\" as qmProgram" + std::to_string(i) + "\n";
    calls += "of \"q_" + dirs[i] + "\": qmProgram" + std::to_string(i) + ".qmBatchRun()\n";
  }
  return imports + "if paramCount() < 1: quit(3)\ncase paramStr(1)\n" + calls + "else: quit(3)\n";
}

// The Go programs of a batch are packages of one module, each program's
// `package main` clause naming a package of its own instead (its lines keep
// their numbers) and a last line giving the package an exported function
// that calls its main; one main package (see GoBatchRunner) imports them all
// and runs the one named by its argument. One link replaces one per program
// (a third of a second each); a program the batch compiler blames fails
// with its messages. Every package of a binary is initialised
// when it starts, so a program that has an init function is built on its
// own (an empty batched text), as is one that reads its arguments (the
// batch's entry point has one more) or has no `package main` line.
inline std::string GoBatchText(const std::string& text, const std::string& package) {
  if (text.find("func init(") != std::string::npos || text.find("func init (") != std::string::npos ||
      text.find("os.Args") != std::string::npos || text.find("QmBatchMain") != std::string::npos) {
    return "";
  }
  size_t clause = text.rfind("package main\n", 0) == 0 ? 0 : text.find("\npackage main\n");
  if (clause == std::string::npos) return "";
  if (clause != 0) ++clause;
  std::string body = text;
  body.replace(clause, 12, "package " + package);
  if (!body.ends_with("\n")) body += "\n";
  return body + "func QmBatchMain() { main() }\n";
}

// The main package of a batch of Go programs: each program's package
// imported (the module is qmbatch, see the toolchain's batch build), and
// the QmBatchMain of the one named by the argument called.
inline std::string GoBatchRunner(const std::filesystem::path&, const std::vector<std::string>& dirs,
                                 const std::string&) {
  std::string imports, calls;
  for (const std::string& dir : dirs) {
    imports += "\tq_" + dir + " \"qmbatch/" + dir + "\"\n";
    calls += "\tcase \"q_" + dir + "\":\n\t\tq_" + dir + ".QmBatchMain()\n";
  }
  return "package main\n\nimport (\n\t\"os\"\n" + imports +
         ")\n\nfunc main() {\n\tif len(os.Args) < 2 {\n\t\tos.Exit(3)\n\t}\n\tswitch os.Args[1] {\n" + calls +
         "\tdefault:\n\t\tos.Exit(3)\n\t}\n}\n";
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
      // One go command builds every program of a batch into one binary,
      // each program a package of one module (see GoBatchText). Linked
      // without the symbol table and debugging data (-s -w): a quarter less
      // processor time, and a panic's trace still names its function and
      // line.
      {"go",
       {"program.go", "go",
        "GOCACHE=\"$PWD/../.gocache\" GOPATH=\"$PWD/../.gopath\" GO111MODULE=off go build -ldflags='-s -w' -o prog program.go "
        ">build.log 2>&1 && ./prog",
        "", "[ -f go.mod ] || go mod init qmbatch; GOCACHE=\"$PWD/.gocache\" GOPATH=\"$PWD/.gopath\" go build -ldflags='-s -w' -o programs .",
        "../programs {package}", "", "main.go", "", GoBatchRunner, GoBatchText}},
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
      // and the next is tried. Most programs are built together instead, in
      // one nim run (see NimBatchText), with the same options; this builds
      // those that cannot be.
      {"nim",
       {"program.nim", "nim",
        "i=0; while :; do flock -n -E 75 \"../.nimlock$i\" sh -c 'mkdir -p \"$1\" && cp program.nim \"$1/\" && "
        "nim c --hints:off --warnings:off --stackTrace:off --lineTrace:off --nimcache:\"$1/cache\" "
        "-o:\"$PWD/prog\" \"$1/program.nim\"' - \"$PWD/../.nimslot$i\" >build.log 2>&1; s=$?; "
        "[ $s -ne 75 ] && break; i=$(( (i + 1) % 3 )); [ $i -eq 0 ] && sleep 1; done; [ $s -eq 0 ] && ./prog",
        "", "nim c --hints:off --warnings:off --stackTrace:off --lineTrace:off --nimcache:\"$PWD/.nimbatch\" "
        "-o:\"$PWD/programs\" programs.nim",
        "../programs {package}", "", "programs.nim", "", NimBatchRunner, NimBatchText, "q_{dir}.nim", true}},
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

// A program's text as a batch compiles it, in `package`: made by
// `batchText` when given, else between `packageLine` ("%s" is the package)
// and `packageEnd`.
inline std::string BatchedText(const std::string& text, const std::string& package, const std::string& packageLine,
                               const std::string& packageEnd, TextBatcher batchText) {
  if (batchText != nullptr) return batchText(text, package);
  std::string head = packageLine;
  if (size_t at = head.find("%s"); at != std::string::npos) head.replace(at, 2, package);
  return head + text + packageEnd;
}

// Compiles the programs of `dirs` together: `compile` builds the ones it is
// given in one compiler run and answers whether it succeeded, leaving the
// compiler's messages in `log`. When a run fails, the programs its messages
// blame (see Blamed; each program's source is <dir>/<file>) are handed to
// `failed` with the log, and the others are compiled again without them; a
// failure that blames none fails them all ("{dir}" in `file` is the
// program's directory). Answers the programs built.
template <typename Compile, typename Failed>
std::vector<std::string> CompileTogether(std::vector<std::string> dirs, const std::string& file, Compile compile,
                                         Failed failed) {
  while (!dirs.empty()) {
    std::string log;
    if (compile(dirs, log)) return dirs;
    std::vector<std::string> built;
    for (const std::string& dir : dirs) {
      std::string path = dir + "/" + file;
      if (size_t at = path.find("{dir}"); at != std::string::npos) path.replace(at, 5, dir);
      if (Blamed(log, path)) {
        failed(dir, log);
      } else {
        built.push_back(dir);
      }
    }
    if (built.size() == dirs.size()) {
      for (const std::string& dir : dirs) failed(dir, log);
      return {};
    }
    dirs = std::move(built);
  }
  return dirs;
}

// Builds every listed program of a batched toolchain in one compiler run
// (see CompileTogether): a program that does not build gets the compiler's
// messages as its build log and a failed status. Answers the programs that
// were built; those to build on their own instead are added to `alone`.
inline std::vector<std::string> BatchBuild(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                                           const Toolchain& chain, std::vector<std::string>& alone) {
  const std::string batch_file = chain.batchFile.empty() ? chain.file : chain.batchFile;
  std::vector<std::string> batched;
  for (const std::string& dir : dirs) {
    const std::filesystem::path file = root / dir / chain.file;
    const std::string text =
        BatchedText(ReadFile(file), "q_" + dir, chain.packageLine, chain.packageEnd, chain.batchText);
    if (text.empty()) {
      alone.push_back(dir);
      continue;
    }
    std::string name = batch_file;
    if (size_t at = name.find("{dir}"); at != std::string::npos) name.replace(at, 5, dir);
    std::ofstream(root / dir / name, std::ios::binary) << text;
    batched.push_back(dir);
  }
  if (!chain.runnerFile.empty() && chain.makeRunner == nullptr) {
    std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.runner;
  }
  auto compile = [&](const std::vector<std::string>& some, std::string& log) {
    std::string files, packages;
    for (const std::string& dir : some) {
      files += " " + dir + "/" + chain.file;
      packages += " ./" + dir;
    }
    std::string command = chain.batchBuild;
    if (size_t at = command.find("{files}"); at != std::string::npos) command.replace(at, 7, files.substr(1));
    if (size_t at = command.find("{dirs}"); at != std::string::npos) command.replace(at, 6, packages.substr(1));
    if (chain.makeRunner != nullptr) {
      std::ofstream(root / chain.runnerFile, std::ios::binary) << chain.makeRunner(root, some, batch_file);
    }
    std::ofstream(root / "batch.sh", std::ios::binary) << command << "\n";
    RunShell(root, "timeout 1800 sh batch.sh >batch.log 2>&1; echo $? >batch.status", std::chrono::seconds(2000));
    log = ReadFile(root / "batch.log");
    return ReadFile(root / "batch.status") == "0\n";
  };
  auto failed = [&](const std::string& dir, const std::string& log) {
    if (chain.aloneOnFailure) {
      alone.push_back(dir);
      return;
    }
    std::ofstream(root / dir / "build.log", std::ios::binary) << log;
    std::ofstream(root / dir / "status", std::ios::binary) << "1\n";
    std::ofstream(root / dir / "out.txt", std::ios::binary);
  };
  return CompileTogether(std::move(batched), batch_file, compile, failed);
}

// Builds and runs every program directory listed with the toolchain: a
// batched toolchain compiles them all at once (but those it builds on
// their own), any other builds and runs each on its own (see RunEach).
inline void BuildAndRun(const std::filesystem::path& root, const std::vector<std::string>& dirs,
                        const Toolchain& chain) {
  if (chain.batchBuild.empty() || dirs.empty()) {
    RunEach(root, dirs, chain.command);
    return;
  }
  std::vector<std::string> alone;
  const std::vector<std::string> built = BatchBuild(root, dirs, chain, alone);
  RunEach(root, built, chain.batchRun);
  RunEach(root, alone, chain.command);
}

}  // namespace qm::testutil
