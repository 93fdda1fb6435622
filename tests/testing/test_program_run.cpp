// The harness that builds and runs the translated programs: which lines of a
// batch compiler's log set a program aside, and the batches that build many
// programs in one compiler run, each of which must still run, print and
// exit as the program built on its own would, a program that does not
// build failing alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

TEST(BatchLog, AnErrorBlamesTheProgramItNames) {
  struct Case {
    const char* log;
    const char* file;
    bool blamed;
  };
  const Case cases[] = {
      {"p1/Main.java:3: error: cannot find symbol\n", "p1/Main.java", true},
      {"p1/Main.java:3: warning: [removal] Integer(int) is deprecated\n", "p1/Main.java", false},
      {"/tmp/q/p2/program.kt:2:16: error: type mismatch\n", "p2/program.kt", true},
      {"p2/program.kt:1:5: warning: parameter never used\n", "p2/program.kt", false},
      // Another program whose name ends alike is not this one.
      {"p12/program.kt:2:16: error: type mismatch\n", "p2/program.kt", false},
      {"xp2/program.kt:2:16: error: type mismatch\n", "p2/program.kt", false},
      {"p3/program.cs(4,9): error CS0103: The name `y' does not exist in the current context\n", "p3/program.cs",
       true},
      {"p3/program.cs(4,9): warning CS0162: Unreachable code detected\n", "p3/program.cs", false},
      // go says no "error": every line with a position is one.
      {"# qmprograms/p4\np4/program.go:2:15: x declared but not used\n", "p4/program.go", true},
      // The path without a position names no fault of the program.
      {"error: source file or directory not found: p5/program.kt\n", "p5/program.kt", false},
      {"p5/program.kt is newer than the jar\n", "p5/program.kt", false},
      {"In file included from programs.cpp:9:\np6/program.cpp:3:30: error: 'y' was not declared in this scope\n",
       "p6/program.cpp", true},
      // rustc names the file on a line of its own, under the message.
      {"error[E0425]: cannot find value `y` in this scope\n --> p7/program.rs:3:5\n  |\n", "p7/program.rs", true},
      {"warning: unused variable: `x`\n --> p7/program.rs:2:9\n", "p7/program.rs", false},
      {"warning: unused variable: `x`\n --> p7/program.rs:2:9\nerror: aborting\n   --> p7/program.rs:4:1\n",
       "p7/program.rs", true},
      {"error[E0425]: cannot find value `y` in this scope\n --> p17/program.rs:3:5\n", "p7/program.rs", false},
  };
  for (const Case& c : cases) EXPECT_EQ(testutil::Blamed(c.log, c.file), c.blamed) << c.log;
}

class Batches : public testutil::ScratchDirTest {
 protected:
  struct Program {
    std::string text;
    std::string status;  // "1" for a program that does not build
    std::string printed;
  };

  // Builds and runs the programs as one batch of the target's toolchain.
  void Check(const std::string& target, const std::vector<Program>& programs) {
    ASSERT_FALSE(testutil::Toolchains().at(target).batchBuild.empty()) << target;
    Run(target, programs);
  }

  // Builds and runs the programs as one set of the target's toolchain,
  // however it builds them, or each on its own.
  void Run(const std::string& target, const std::vector<Program>& programs, bool alone = false) {
    testutil::Toolchain chain = testutil::Toolchains().at(target);
    if (alone) chain.batchBuild.clear();
    if (!testutil::OnPath(chain.tool)) GTEST_SKIP() << chain.tool << " is not installed";
    std::vector<std::string> dirs;
    for (size_t i = 0; i < programs.size(); ++i) {
      dirs.push_back("p" + std::to_string(i));
      fs::create_directories(dir_ / dirs.back());
      std::ofstream(dir_ / dirs.back() / chain.file, std::ios::binary) << programs[i].text;
    }
    testutil::BuildAndRun(dir_, dirs, chain);
    for (size_t i = 0; i < programs.size(); ++i) {
      const fs::path dir = dir_ / dirs[i];
      EXPECT_EQ(testutil::ReadFile(dir / "status"), programs[i].status + "\n")
          << target << " " << dirs[i] << ":\n" << testutil::ReadFile(dir / "build.log").substr(0, 2000)
          << testutil::ReadFile(dir_ / "batch.log").substr(0, 2000);
      EXPECT_EQ(testutil::ReadFile(dir / "out.txt"), programs[i].printed) << target << " " << dirs[i];
    }
  }
};

// The runner starts each program once, in its own directory ("{dir}" and
// "{package}" name it) with empty input; one that runs past its processor
// time is ended without holding up the others.
TEST_F(Batches, EachProgramRunsOnceWithinItsTime) {
  std::vector<std::string> dirs;
  for (int i = 0; i < 7; ++i) {
    dirs.push_back("p" + std::to_string(i));
    fs::create_directories(dir_ / dirs.back());
  }
  testutil::RunEach(dir_, dirs,
                    "echo {dir} >>../ran; [ \"${PWD##*/}\" = {dir} ] || exit 9; "
                    "if [ {dir} = p3 ]; then while :; do :; done; fi; read line || echo {package}",
                    1);
  std::vector<std::string> ran;
  std::stringstream lines(testutil::ReadFile(dir_ / "ran"));
  for (std::string line; std::getline(lines, line);) ran.push_back(line);
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, dirs);
  for (const std::string& dir : dirs) {
    const bool endless = dir == "p3";
    EXPECT_EQ(testutil::ReadFile(dir_ / dir / "status"), endless ? "152\n" : "0\n") << dir;
    EXPECT_EQ(testutil::ReadFile(dir_ / dir / "out.txt"), endless ? "" : "q_" + dir + "\n") << dir;
  }
}

// Each program's own Main runs: its int result is the exit status, an
// exception it lets escape ends it with mono's status 1 after what it
// printed, Environment.Exit ends it with the status given; a class of the
// same name in every program is no clash, and one that does not compile
// leaves the others built.
TEST_F(Batches, CSharpProgramsRunAsOnTheirOwn) {
  Check("csharp",
        {
            {"using System;\nclass Program { static void Main() { Console.WriteLine(\"one\"); } }\n", "0", "one\n"},
            {"using System;\nclass Program { static void Main() {\n  Console.WriteLine(\"before\");\n"
             "  int[] x = new int[1];\n  Console.WriteLine(x[3]);\n} }\n",
             "1", "before\n"},
            {"using System;\nclass Program { static void Main() { Console.Write(\"b\"); Environment.Exit(2); } }\n",
             "2", "b"},
            {"using System;\nclass Program { static int Main(string[] args) { Console.Write(args.Length); return 7; } "
             "}\n",
             "7", "0"},
            {"using System;\nclass Program { static void Main() { Console.WriteLine(y); } }\n", "1", ""},
        });
}

// The programs are packages of one binary: programs defining the same
// names, exiting through the end of main, os.Exit or a panic (Go's status
// 2 after what was printed), run as on their own, and one that does not
// build fails alone. A program with an init function (every package of a
// binary is initialised when it starts: its line would be printed before
// every program's) or one that reads its arguments is built on its own.
TEST_F(Batches, GoProgramsRunAsOnTheirOwn) {
  Check("go", {
                  {"package main\n\nimport \"fmt\"\n\nvar count = 1\n\nfunc f() int { return count }\n\n"
                   "func main() {\n\tfmt.Println(\"one\", f())\n}\n",
                   "0", "one 1\n"},
                  {"package main\n\nfunc main() {\n\tx := 1\n}\n", "1", ""},
                  {"package main\n\nimport (\n\t\"fmt\"\n\t\"os\"\n)\n\nvar count = 2\n\nfunc f() int { return count * 2 }\n\n"
                   "func main() {\n\tfmt.Print(\"two\", f())\n\tos.Exit(3)\n}\n",
                   "3", "two4"},
                  {"// A program whose comment comes first.\npackage main\n\nimport \"fmt\"\n\nfunc main() {\n"
                   "\tfmt.Println(\"three\")\n\tvar v []int\n\tfmt.Println(v[2])\n}\n",
                   "2", "three\n"},
                  {"package main\n\nimport \"fmt\"\n\nfunc init() {\n\tfmt.Println(\"init\")\n}\n\n"
                   "func main() {\n\tfmt.Println(\"four\")\n}\n",
                   "0", "init\nfour\n"},
                  {"package main\n\nimport (\n\t\"fmt\"\n\t\"os\"\n)\n\nfunc main() {\n\tfmt.Println(len(os.Args))\n}\n",
                   "0", "1\n"},
              });
}

// Which Go programs a batch takes: the package clause (the first line, or
// after a comment) names the program's package, every other line kept at
// its number; a program the batch's start would change, or whose clause is
// missing, is left to be built on its own (an empty text).
TEST(GoBatchText, TheClauseNamesTheProgramsPackage) {
  struct Case {
    const char* text;
    const char* batched;
  };
  const Case cases[] = {
      {"package main\nfunc main() {}\n", "package q_p1\nfunc main() {}\nfunc QmBatchMain() { main() }\n"},
      {"// c\npackage main\nfunc main() {}", "// c\npackage q_p1\nfunc main() {}\nfunc QmBatchMain() { main() }\n"},
      {"package main\nfunc init() {}\nfunc main() {}\n", ""},
      {"package main\nfunc init () {}\nfunc main() {}\n", ""},
      {"package main\nimport \"os\"\nfunc main() { _ = os.Args }\n", ""},
      {"package mainly\nfunc main() {}\n", ""},
      {"func main() {}\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(testutil::GoBatchText(c.text, "q_p1"), c.batched) << c.text;
}

// Programs built one by one share nim's caches of compiled modules: each
// still runs its own code (the main module of every program has the same
// name) with its own exit status, whatever was built before it in the same
// cache, and one that does not build fails alone.
TEST_F(Batches, NimProgramsSharingCachesRunAsOnTheirOwn) {
  Run("nim", {
                 {"echo \"one\"\n", "0", "one\n"},
                 {"import strutils\necho \"a,b,c\".split(',').len\nquit(3)\n", "3", "3\n"},
                 {"echo missing\n", "1", ""},
                 {"import strutils\necho toUpperAscii(\"two\")\n", "0", "TWO\n"},
                 {"echo \"three\"\n", "0", "three\n"},
             },
      true);
}

// The Nim programs of a batch are modules of one nim run, each one's code
// moved into a procedure the entry point calls: a program's own `$` still
// prints its values inside a seq, its variables keep their start values,
// quit gives its status and an exception that escapes ends it with status
// 1 after what it printed; one that does not build fails alone. Programs
// whose code would mean otherwise inside a procedure are built on their
// own, as they are: code that declares a procedure after code ran, a
// triple-quoted literal (its lines would be indented), a return at the top
// level (an error there), a variable named like a procedure of the program
// (a redefinition there).
TEST_F(Batches, NimProgramsRunAsOnTheirOwn) {
  Check("nim", {
                   {"type Obj = object\n  v: int\nproc `$`(o: Obj): string = \"Obj#\" & $o.v\nvar count = 2\n"
                    "proc next(): int =\n  inc count\n  count\necho @[Obj(v: next()), Obj(v: next())]\n",
                    "0", "@[Obj#3, Obj#4]\n"},
                   {"import strutils\nlet parts = \"a,b,c\".split(',')\nstdout.write parts.len\nquit(4)\n", "4",
                    "3"},
                   {"echo \"before\"\nif true:\n  raise newException(ValueError, \"boom\")\necho \"after\"\n", "1",
                    "before\n"},
                   {"echo missing\n", "1", ""},
                   {"var total = 0\nproc add(x: int) =\n  total += x\nadd(2)\nadd(3)\necho total\n", "0", "5\n"},
                   {"let s = \"\"\"\nline\n\"\"\"\necho s\n", "0", "line\n\n"},
                   {"echo \"a\"\nreturn\n", "1", ""},
                   {"proc total(): int = 1\nvar total = 2\necho total\n", "1", ""},
                   {"echo \"last\"\n", "0", "last\n"},
               });
}

// The C++ programs of a batch are one translation unit, each in a namespace
// of its own: programs defining the same names, including headers another
// does not include (or only under a condition that does not hold here),
// exiting through return, std::exit or an exception that escapes main, run
// as on their own, and one that does not build fails alone.
TEST_F(Batches, CppProgramsRunAsOnTheirOwn) {
  Check("cpp", {
                   {"#include <iostream>\nint count = 1;\nint f() { return count; }\nint main() { std::cout << f() << "
                    "\"\\n\"; }\n",
                    "0", "1\n"},
                   {"#include <iostream>\n#include <string>\nstatic int count = 2;\nint f() { return count * 2; }\n"
                    "int main() { std::string s = \"ab\"; std::cout << s.size() + f() << \"\\n\"; return 4; }\n",
                    "4", "6\n"},
                   {"#include <iostream>\nint main() { std::cout << y; }\n", "1", ""},
                   {"#include <cstdio>\n#include <cstdlib>\n#ifdef _WIN32\n#include <io.h>\n#endif\nint main() { "
                    "std::printf(\"three\\n\"); std::exit(5); }\n",
                    "5", "three\n"},
                   {"#include <map>\n#include <iostream>\n#include <stdexcept>\nint main() { std::map<int, int> m; "
                    "std::cout << \"four\\n\" << std::flush; throw std::runtime_error(\"x\"); }\n",
                    "134", "four\n"},
               });
}

// The Rust programs of a batch are one crate, each a module of its own:
// programs defining the same names, with their own inner attributes,
// exiting through the end of main, std::process::exit or a panic, run as on
// their own, and one that does not build fails alone.
TEST_F(Batches, RustProgramsRunAsOnTheirOwn) {
  Check("rust", {
                    {"fn f() -> i64 { 1 }\nfn main() {\n    println!(\"{}\", f());\n}\n", "0", "1\n"},
                    {"#![allow(dead_code)]\nuse std::collections::HashMap;\nstatic COUNT: i64 = 2;\nfn f() -> i64 { "
                     "COUNT * 2 }\nfn main() {\n    let m: HashMap<i64, i64> = HashMap::new();\n    print!(\"{}\", "
                     "m.len() as i64 + f());\n    std::process::exit(4);\n}\n",
                     "4", "4"},
                    {"fn main() {\n    println!(\"{}\", y);\n}\n", "1", ""},
                    {"fn main() {\n    println!(\"three\");\n    let v: Vec<i64> = Vec::new();\n    println!(\"{}\", "
                     "v[1]);\n}\n",
                     "101", "three\n"},
                });
}

}  // namespace
}  // namespace qm
