// The external syntax checker, with stub tools on a test-only search path
// (scripts that print fixed diagnostics, exit with a code, or sleep past the
// limit) and with the real gcc when it is installed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <thread>

#include "manytomany/checker.h"
#include "manytomany/checker_server.h"
#include "support/process.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// The first rule that matches decides, not the first phrase in the text: "unexpected token; also
// expected expression" gives "expected expression". Text that no rule knows is "other", and blank
// text has an empty signature.
TEST(SyntaxSignature, RulesInOrderOnLowerCasedText) {
  struct Case {
    const char* diagnostic;
    const char* signature;
  };
  const Case cases[] = {
      {"error: expected expression before ')'", "expected expression"},
      {"x.c:1: Expected ';' after statement", "missing delimiter"},
      {"error: expected `;`, found `}`", "missing delimiter"},
      {"unexpected token; also expected expression", "expected expression"},
      {"Unexpected Token", "unexpected token"},
      {"invalid operator", "invalid operator"},
      {"INVALID CALL", "invalid call"},
      {"invalid index", "invalid index"},
      {"invalid declaration", "invalid declaration"},
      {"invalid assignment to x", "invalid assignment target"},
      {"expected statement", "expected statement"},
      {"segmentation fault", "other"},
      {" \n\t", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(SyntaxFailureSignature(c.diagnostic), c.signature) << c.diagnostic;
}

// One syntax marker outweighs any complaint about names, so "syntax error near x; x undeclared" is
// not excused. Text with neither kind of marker, or no text, is not excused either.
TEST(SyntaxSignature, NameResolutionOnlyCountsWhenNoSyntaxMarker) {
  struct Case {
    const char* diagnostic;
    bool only_names;
  };
  const Case cases[] = {
      {"error: 'x' undeclared (first use in this function)", true},
      {"error[E0425]: cannot find value `y` in this scope", true},
      {"Main.java:3: error: cannot find symbol", true},
      {"Unresolved reference: foo", true},
      {"Fehler: Symbol nicht gefunden", true},
      {"syntax error near x; x undeclared", false},
      {"expected ';' and implicit declaration of f", false},
      {"type mismatch", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(syntaxIsBlockedOnlyBySemanticResolution(c.diagnostic), c.only_names) << c.diagnostic;
  }
}

TEST(SyntaxCommand, TableOfToolsAndFiles) {
  EXPECT_EQ(syntaxFileName("java"), "Main.java");
  EXPECT_EQ(syntaxFileName("r"), "program.R");
  EXPECT_EQ(syntaxFileName("cpp"), "program.cpp");
  // An unknown target has no file name; the empty text is the sign of it.
  EXPECT_EQ(syntaxFileName("fortran"), "");

  // The output directory after -d is derived from the file's path: /t/d/Main.java gives /t/d, so
  // class files land beside the source.
  auto [tool, args] = syntaxCommand("java", "/t/d/Main.java");
  EXPECT_EQ(tool, "javac");
  // The JVM compilers start with the client compiler and the serial collector:
  // a check is one short run.
  EXPECT_EQ(args, (std::vector<std::string>{"-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-d", "/t/d",
                                            "/t/d/Main.java"}));
  // std::tie assigns the new pair to the two variables bound above. The jar also goes into the
  // file's own directory.
  std::tie(tool, args) = syntaxCommand("kotlin", "/t/d/program.kt");
  EXPECT_EQ(tool, "kotlinc");
  EXPECT_EQ(args, (std::vector<std::string>{"-J-XX:TieredStopAtLevel=1", "-J-XX:+UseSerialGC", "-J-Xshare:auto",
                                            "/t/d/program.kt", "-d", "/t/d/check.jar"}));
  std::tie(tool, args) = syntaxCommand("c", "/f.c");
  EXPECT_EQ(tool, "gcc");
  EXPECT_EQ(args, (std::vector<std::string>{"-std=c11", "-fsyntax-only", "/f.c"}));
  std::tie(tool, args) = syntaxCommand("python", "/f.py");
  EXPECT_EQ(tool, "python");
  EXPECT_EQ(args, (std::vector<std::string>{"-m", "py_compile", "/f.py"}));
  // An unknown target gives an empty tool and no arguments, which a caller must test before
  // starting anything.
  std::tie(tool, args) = syntaxCommand("brainfuck", "/f");
  EXPECT_EQ(tool, "");
  EXPECT_TRUE(args.empty());
}

TEST(CheckTargetSyntax, UnknownTargetIsNotChecked) {
  TargetSyntaxCheck c = CheckTargetSyntax("fortran", "x");
  // Checked tells whether a tool gave a judgement at all. Valid is false here too, so a target
  // without a checker does not pass as accepted.
  EXPECT_FALSE(c.Checked);
  EXPECT_FALSE(c.Valid);
  EXPECT_EQ(c.Tool, "");
  EXPECT_EQ(c.Failure, "unknown target");
}

// A directory of stub tools that replaces the search path for one test.
class StubTools : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/qm-stub-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    const char* old = std::getenv("PATH");
    // Copied into a string at once, because the pointer from getenv may not outlive the setenv
    // below.
    old_path_ = old != nullptr ? old : "";
    ::setenv("PATH", dir_.c_str(), 1);
    // Lookups are kept for the whole process, so a path found under the former PATH would
    // otherwise be used in place of the stubs.
    resetSyntaxToolCacheForTesting();
    old_timeout_ = syntaxCheckTimeout();
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    // Forgets the stub paths before their directory is removed, so that later tests look tools up
    // on the real PATH.
    resetSyntaxToolCacheForTesting();
    setSyntaxCheckTimeout(old_timeout_);
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // teardown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Installs a shell script under the tool's name, replacing an earlier one of that name. Its exit
  // code and output are what the checker gets to judge.
  void Tool(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    // The stub itself finds the system's utilities.
    std::ofstream(path) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    // The stream above is a temporary closed at the end of its statement, so the script is
    // complete before it becomes executable.
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  // Holds the stubs and is the entire search path during a test, so tools installed on the machine
  // are not found.
  std::string dir_;
  std::string old_path_;
  // The limit is a setting of the process; tests change it freely because TearDown puts this value
  // back.
  std::chrono::milliseconds old_timeout_{};
};

// Exit code 0 accepts the text. With another code the output decides: complaints about names alone
// still count as valid but set the semantic flag, and the rest is a refusal written as signature,
// colon and trimmed output. "exit 3" prints nothing, so both parts are empty and ": " remains.
// Standard output and standard error are judged together.
TEST_F(StubTools, OutcomesOfTheTool) {
  struct Case {
    const char* script;
    bool checked, valid, semantic;
    const char* failure;
  };
  const Case cases[] = {
      {"exit 0", true, true, false, ""},
      {"echo 'x.c:1:1: error: expected expression'; exit 1", true, false, false,
       "expected expression: x.c:1:1: error: expected expression"},
      {"echo '  warning only  ' >&2; exit 2", true, false, false, "other: warning only"},
      {"echo 'x undeclared'; exit 1", true, true, true, "x undeclared"},
      {"echo 'syntax error, x undeclared'; exit 1", true, false, false, "other: syntax error, x undeclared"},
      {"echo \"Expected ';' here\"; exit 1", true, false, false, "missing delimiter: Expected ';' here"},
      {"exit 3", true, false, false, ": "},
      {"echo out; echo err >&2; exit 1", true, false, false, "other: out\nerr"},
  };
  for (const Case& c : cases) {
    Tool("gcc", c.script);
    // The checked text is the same in each round, so kept answers are dropped to make every script
    // really run.
    resetSyntaxToolCacheForTesting();
    TargetSyntaxCheck r = CheckTargetSyntax("c", "int main(void){return 0;}");
    EXPECT_EQ(r.Checked, c.checked) << c.script;
    EXPECT_EQ(r.Valid, c.valid) << c.script;
    EXPECT_EQ(r.SemanticDiagnostics, c.semantic) << c.script;
    EXPECT_EQ(r.Tool, "gcc") << c.script;
    EXPECT_EQ(r.Failure, c.failure) << c.script;
  }
}

TEST_F(StubTools, ToolThatCannotStartIsARejectionNamingTheCause) {
  // Executable, but its interpreter does not exist: the start fails.
  std::string path = dir_ + "/gcc";
  std::ofstream(path) << "#!/nonexistent/interpreter\n";
  // The execute bit lets the lookup find the file; the failure comes later, when the system looks
  // for the interpreter and reports that no such file exists.
  ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  TargetSyntaxCheck r = CheckTargetSyntax("c", "int x;");
  // Unlike a missing tool, a tool that was found but could not start counts as checked and
  // refused.
  EXPECT_TRUE(r.Checked);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Tool, "gcc");
  EXPECT_EQ(r.Failure, "syntax check of c could not run gcc: No such file or directory");
}

TEST_F(StubTools, UnusableTemporaryLocationIsNotChecked) {
  Tool("gcc", "exit 0");
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", (dir_ + "/missing").c_str(), 1);
  TargetSyntaxCheck r = CheckTargetSyntax("c", "int x;");
  // TMPDIR is restored before the expectations, and unset if it was unset before, since an empty
  // value is not the same as none.
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  EXPECT_FALSE(r.Checked);
  EXPECT_FALSE(r.Valid);
  // The stub gcc is present, yet no tool is named, because the check stopped before any tool was
  // run.
  EXPECT_EQ(r.Tool, "");
  EXPECT_NE(r.Failure.find("No such file or directory"), std::string::npos) << r.Failure;
}

TEST_F(StubTools, MissingToolCountsAsUnchecked) {
  // The stub directory is empty, so zig is missing even on a machine that has it. The result still
  // names the tool that was wanted.
  TargetSyntaxCheck r = CheckTargetSyntax("zig", "const x = 1;");
  EXPECT_FALSE(r.Checked);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Tool, "zig");
  EXPECT_EQ(r.Failure, "tool unavailable");
}

// Without a tool nothing is written: no temporary directory is made, and an
// unusable temporary location does not hide that the tool is missing.
TEST_F(StubTools, MissingToolWritesNothing) {
  const std::string scratch = dir_ + "/scratch";
  ASSERT_TRUE(fs::create_directory(scratch));
  const char* old = std::getenv("TMPDIR");
  std::string saved = old != nullptr ? old : "";
  // One usable location, to show that nothing is put there, and one that does not exist, to show
  // that its error does not appear.
  const std::string locations[] = {scratch, dir_ + "/missing"};
  std::vector<TargetSyntaxCheck> results;
  for (const std::string& location : locations) {
    ::setenv("TMPDIR", location.c_str(), 1);
    // Results are collected first and judged after TMPDIR is back to its old value.
    results.push_back(CheckTargetSyntax("zig", "const x = 1;"));
  }
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
  for (const TargetSyntaxCheck& r : results) {
    EXPECT_FALSE(r.Checked);
    EXPECT_EQ(r.Tool, "zig");
    EXPECT_EQ(r.Failure, "tool unavailable");
  }
  EXPECT_TRUE(fs::is_empty(scratch));
  EXPECT_FALSE(fs::exists(dir_ + "/missing"));
}

// A tool's answer is given again for the same text without running the tool;
// anything that could change the answer runs it again.
TEST_F(StubTools, AnswersAreKeptPerTargetTextLimitAndTool) {
  const std::string runs = dir_ + "/runs";
  // Wraps a verdict so that each start of the stub first adds a line to the runs file; the number
  // of lines is then the number of real runs.
  auto counting = [&](const std::string& verdict) {
    return "echo run >> '" + runs + "'\n" + verdict;
  };
  auto count = [&]() {
    std::ifstream in(runs);
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'));
  };
  Tool("gcc", counting("exit 0"));
  Tool("g++", counting("echo 'x undeclared'; exit 1"));
  // Steps build on each other: run counts are totals since the start of the test, and a changed
  // limit or tool stays in force for the steps after it.
  struct Step {
    const char* what;
    std::function<void()> before;
    const char* target;
    const char* text;
    int runs;        // tool runs so far
    bool semantic;   // the answer's semantic-diagnostics flag
  };
  // The total rises only when the text, target, limit or tool is new. After "int y;" has brought
  // it to 2, going back to "int x;" leaves it at 2, so a new text does not push out the older
  // answer.
  const Step steps[] = {
      {"first text", [] {}, "c", "int x;", 1, false},
      {"same text again", [] {}, "c", "int x;", 1, false},
      {"another text", [] {}, "c", "int y;", 2, false},
      {"the first text, still kept", [] {}, "c", "int x;", 2, false},
      {"another target", [] {}, "cpp", "int x;", 3, true},
      {"other target kept", [] {}, "cpp", "int x;", 3, true},
      {"another time limit", [] { setSyntaxCheckTimeout(std::chrono::milliseconds(15000)); }, "c", "int x;", 4, false},
      {"tool replaced on disk", [&] { Tool("gcc", counting("echo 'x undeclared'; exit 1")); }, "c", "int x;", 5, true},
      {"replaced tool kept", [] {}, "c", "int x;", 5, true},
  };
  for (const Step& step : steps) {
    step.before();
    TargetSyntaxCheck r = CheckTargetSyntax(step.target, step.text);
    EXPECT_TRUE(r.Checked) << step.what;
    // Valid holds in every step, because "x undeclared" is a complaint about names alone. The
    // semantic flag is what tells the two verdicts apart.
    EXPECT_TRUE(r.Valid) << step.what;
    EXPECT_EQ(r.SemanticDiagnostics, step.semantic) << step.what;
    EXPECT_EQ(count(), step.runs) << step.what;
  }
}

// A tool stopped at the time limit gave no answer: the text is checked again.
TEST_F(StubTools, AnswerOfAToolPastTheLimitIsNotKept) {
  const std::string runs = dir_ + "/runs";
  // The line is written before the sleep, so a run that is stopped at the limit is still counted.
  Tool("gcc", "echo run >> '" + runs + "'\nsleep 5");
  setSyntaxCheckTimeout(std::chrono::milliseconds(200));
  for (int i = 0; i < 2; ++i) {
    TargetSyntaxCheck r = CheckTargetSyntax("c", "int x;");
    EXPECT_TRUE(r.Checked);
    EXPECT_FALSE(r.Valid);
    // The stub writes nothing to its output, so the message ends after the limit; 200 ms reads as
    // 0.2 s.
    EXPECT_EQ(r.Failure, "syntax check of c timed out after 0.2 s");
  }
  std::ifstream in(runs);
  // Two lines mean that both rounds started the tool; a kept timeout would have left one.
  EXPECT_EQ(std::count(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(), '\n'), 2);
}

// The loop in the stub leaves f at the last argument, which for javac is the source file. The exit
// code 1 matters, as the output of an accepted run would not come back in Failure.
TEST_F(StubTools, ToolRunsInTheTemporaryDirectoryOnAPrivateCopyWithNoInput) {
  // Prints the working directory, the file's mode and content, and what it
  // reads from standard input, then fails so that the output is returned.
  Tool("javac",
       "for a; do f=$a; done; echo \"dir=$PWD\"; echo \"args=$*\"; stat -c 'mode=%a' \"$f\"; cat \"$f\"; echo; "
       "echo \"stdin=$(cat)\"; exit 1");
  TargetSyntaxCheck r = CheckTargetSyntax("java", "public class Main {}");
  ASSERT_TRUE(r.Checked);
  ASSERT_FALSE(r.Valid);
  // Failure opens with the signature, so reading starts at the first "dir=". The lines must then
  // be taken in the order in which the stub prints them.
  std::istringstream lines(r.Failure.substr(r.Failure.find("dir=")));
  std::string dir_line, args_line, mode_line, text_line, stdin_line;
  std::getline(lines, dir_line);
  std::getline(lines, args_line);
  std::getline(lines, mode_line);
  std::getline(lines, text_line);
  std::getline(lines, stdin_line);
  // Skips the four characters of "dir=".
  std::string dir = dir_line.substr(4);
  EXPECT_EQ(fs::path(dir).filename().string().rfind("quillmorph-syntax-", 0), 0u) << dir;
  EXPECT_EQ(args_line, "args=-J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -d " + dir + " " + dir + "/Main.java");
  // Mode 600 lets the owner alone read and write the copy.
  EXPECT_EQ(mode_line, "mode=600");
  EXPECT_EQ(text_line, "public class Main {}");
  // The cat in the stub ended at once with nothing read, so standard input was empty and not the
  // terminal or pipe of the test.
  EXPECT_EQ(stdin_line, "stdin=");
  EXPECT_FALSE(fs::exists(dir)) << "temporary directory left behind";
}

TEST_F(StubTools, DebianNamesStandInForMissingTools) {
  Tool("python3", "echo \"ran as $0 with $*\" >&2; exit 1");
  // Accepts the text only if the first argument is the reference to System.Numerics, so a valid
  // result below shows that the reference was passed, and passed first.
  Tool("mcs", "case \"$1\" in -r:System.Numerics) exit 0;; esac; echo \"mcs without System.Numerics: $*\"; exit 1");
  TargetSyntaxCheck py = CheckTargetSyntax("python", "x = (");
  // Tool reports the name from the table even though python3 did the work; the output checked
  // below shows which program ran.
  EXPECT_EQ(py.Tool, "python");
  EXPECT_TRUE(py.Checked);
  EXPECT_NE(py.Failure.find("python3 with -m py_compile"), std::string::npos) << py.Failure;
  TargetSyntaxCheck cs = CheckTargetSyntax("csharp", "class A {}");
  EXPECT_EQ(cs.Tool, "csc");
  EXPECT_TRUE(cs.Checked);
  EXPECT_TRUE(cs.Valid) << cs.Failure;
}

TEST_F(StubTools, TheTablesOwnNameWinsOverTheDebianName) {
  Tool("python", "exit 0");
  // This stub refuses everything, so a valid result can only come from python.
  Tool("python3", "echo wrong tool; exit 1");
  TargetSyntaxCheck r = CheckTargetSyntax("python", "x = 1");
  EXPECT_TRUE(r.Valid) << r.Failure;
}

// Signal 0 sends nothing and only tests whether the process exists; ESRCH means that it does not.
// The 500 tries of 10 ms wait about 5 seconds at most before the process counts as surviving.
bool ProcessGone(pid_t pid) {
  // The orphan is reaped by init; allow it a moment.
  for (int i = 0; i < 500; ++i) {
    if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST_F(StubTools, ToolPastTheLimitIsKilledWithItsChildren) {
  setSyntaxCheckTimeout(std::chrono::milliseconds(300));
  // The script leaves one sleep in the background and waits in another, both far beyond the 300 ms
  // limit. Stopping the shell alone would leave the background child running, so its number is
  // printed for the test to look for.
  Tool("gofmt", "echo \"dir=$PWD\"; sleep 60 & echo \"child=$!\"; sleep 60; echo never");
  TargetSyntaxCheck r = CheckTargetSyntax("go", "package main");
  EXPECT_TRUE(r.Checked);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.Tool, "gofmt");
  // The refusal names the check and its limit, then what the tool wrote.
  const std::string lead = "syntax check of go timed out after 0.3 s: ";
  EXPECT_EQ(r.Failure.rfind(lead + "dir=", 0), 0u) << r.Failure;
  EXPECT_EQ(r.Failure.find("never"), std::string::npos);
  size_t at = r.Failure.find("child=");
  ASSERT_NE(at, std::string::npos) << r.Failure;
  // Skips the six characters of "child="; stol stops at the end of the digits.
  pid_t child = static_cast<pid_t>(std::stol(r.Failure.substr(at + 6)));
  EXPECT_TRUE(ProcessGone(child)) << "child " << child << " survived";
  // The directory starts after the lead and the four characters of "dir=", and runs to the first
  // line break.
  const size_t dir_at = lead.size() + 4;
  std::string dir = r.Failure.substr(dir_at, r.Failure.find('\n') - dir_at);
  EXPECT_FALSE(fs::exists(dir)) << dir;
}

TEST_F(StubTools, RelativeAndEmptySearchPaths) {
  Tool("gcc", "exit 0");
  // The current directory belongs to the whole process. It is restored before the expectations, so
  // that a failed ASSERT, which returns early, does not leave later tests in a removed directory.
  std::string old_cwd = fs::current_path();
  fs::current_path(dir_);
  // An empty search path names no directory, not the current one.
  ::setenv("PATH", "", 1);
  resetSyntaxToolCacheForTesting();
  TargetSyntaxCheck none = CheckTargetSyntax("c", "int x;");
  // A relative entry (here the empty one, the current directory) gives an
  // absolute path: the tool runs inside the temporary directory.
  ::setenv("PATH", ":/nonexistent", 1);
  resetSyntaxToolCacheForTesting();
  // The empty entry before the colon is read as ".", and the path is made absolute by putting the
  // current directory in front without tidying it, hence the "/./" expected below.
  syntaxToolPath found = resolveSyntaxTool("gcc");
  TargetSyntaxCheck relative = CheckTargetSyntax("c", "int x;");
  fs::current_path(old_cwd);

  EXPECT_FALSE(none.Checked);
  EXPECT_EQ(none.Failure, "tool unavailable");
  ASSERT_TRUE(found.ok);
  EXPECT_EQ(found.path, dir_ + "/./gcc");
  EXPECT_TRUE(relative.Checked);
  EXPECT_TRUE(relative.Valid) << relative.Failure;
}

// A failed lookup is kept just like a successful one, so a tool added later stays unavailable
// until the cache is reset.
TEST_F(StubTools, ToolCacheKeepsTheFirstLookup) {
  EXPECT_FALSE(resolveSyntaxTool("nim").ok);
  Tool("nim", "exit 0");
  // Installed while the process runs: not seen.
  EXPECT_FALSE(resolveSyntaxTool("nim").ok);
  EXPECT_EQ(CheckTargetSyntax("nim", "echo 1").Failure, "tool unavailable");
}

TEST_F(StubTools, ConcurrentLookupsAgree) {
  Tool("rustc", "exit 0");
  std::vector<std::thread> threads;
  // Sized before the threads start, so each one writes its own element and the vector never moves.
  std::vector<syntaxToolPath> seen(8);
  for (int i = 0; i < 8; ++i) {
    // The index is captured by value, because the loop goes on changing i while the threads run.
    threads.emplace_back([&, i] { seen[i] = resolveSyntaxTool("rustc"); });
  }
  // Joining first makes the results complete and visible before they are read.
  for (auto& t : threads) t.join();
  for (const auto& s : seen) {
    EXPECT_TRUE(s.ok);
    EXPECT_EQ(s.path, dir_ + "/rustc");
  }
}

// The kept form of a tool (started as `python -c <checker>`) that misbehaves:
// the check reads as a run of the tool that did the same, or the tool checks
// the text on its own.
TEST_F(StubTools, KeptCheckerFaults) {
  struct Case {
    const char* what;
    const char* server;  // what the stub does when started as the kept form
    bool valid;
    const char* failure;
  };
  // Run as the tool itself (-m py_compile <file>), the stub refuses the text.
  const std::string tool = "echo \"fresh run of $(basename \"$3\")\"; exit 1";
  // A kept checker greets with one line, then answers with an exit code and a byte count followed
  // by that many bytes: "1 12" announces "bad text", a line break and three dots, 9 + 3 bytes. A
  // bad greeting or an early death falls back to the tool, but running past the limit is itself
  // the result and starts no second run.
  const Case cases[] = {
      {"not a kept checker: the tool runs", "exit 0", false, "other: fresh run of program.py"},
      {"wrong greeting: the tool runs", "echo hello; sleep 60", false, "other: fresh run of program.py"},
      {"dies during the check: the tool runs", "echo 'quillmorph-syntax-server 1'; read x; exit 1", false,
       "other: fresh run of program.py"},
      {"past the limit: stopped, no answer", "echo 'quillmorph-syntax-server 1'; sleep 60", false,
       "syntax check of python timed out after 1.5 s"},
      {"answers: its verdict", "echo 'quillmorph-syntax-server 1'; cat > /dev/null & printf '0 0\\n'; sleep 60",
       true, ""},
      {"answers a refusal with its output",
       "echo 'quillmorph-syntax-server 1'; printf '1 12\\nbad text\\n...'; sleep 60", false,
       "other: bad text\n..."},
  };
  setSyntaxCheckTimeout(std::chrono::milliseconds(1500));
  for (const Case& c : cases) {
    const std::string pids = dir_ + "/pids";
    // The -c branch records the shell's process number before it plays its part, so each start of
    // the kept form can be looked for later. Other starts skip the branch and go on to the
    // refusal.
    Tool("python", std::string("case \"$1\" in -c) echo $$ >> '") + pids + "'; " + c.server + ";; esac\n" + tool);
    resetSyntaxToolCacheForTesting();
    TargetSyntaxCheck r = CheckTargetSyntax("python", "x = 1\n");
    EXPECT_TRUE(r.Checked) << c.what;
    EXPECT_EQ(r.Valid, c.valid) << c.what;
    EXPECT_EQ(r.Failure, c.failure) << c.what;
    // Must be read before the reset below, which stops the kept checkers.
    const int running = KeptSyntaxCheckerPid("python");
    resetSyntaxToolCacheForTesting();
    // Whatever started is gone once the checkers are stopped.
    std::ifstream in(pids);
    for (pid_t pid; in >> pid;) EXPECT_TRUE(ProcessGone(pid)) << c.what << ": " << pid << " survived";
    // A checker that answered, even with a refusal, must have been kept running after the check.
    if (std::string(c.what).rfind("answers", 0) == 0) {
      EXPECT_GT(running, 0) << c.what;
    }
    // Removed so that the next round lists just its own processes.
    fs::remove(pids);
  }
}

TEST(CheckTargetSyntaxRealTool, GccJudgesC) {
  // No stub fixture here: the lookup starts afresh on the machine's own search path.
  resetSyntaxToolCacheForTesting();
  if (!resolveSyntaxTool("gcc").ok) GTEST_SKIP() << "gcc is not installed";
  TargetSyntaxCheck good = CheckTargetSyntax("c", "int main(void) { return 0; }\n");
  EXPECT_TRUE(good.Checked);
  EXPECT_TRUE(good.Valid) << good.Failure;
  EXPECT_EQ(good.Failure, "");

  TargetSyntaxCheck names = CheckTargetSyntax("c", "int main(void) { return y; }\n");
  EXPECT_TRUE(names.Checked);
  // An undeclared y is not an error of syntax: the text counts as valid although gcc exits with an
  // error, and the compiler's message is still passed on in Failure.
  EXPECT_TRUE(names.Valid);
  EXPECT_TRUE(names.SemanticDiagnostics);
  EXPECT_NE(names.Failure.find("undeclared"), std::string::npos) << names.Failure;

  TargetSyntaxCheck bad = CheckTargetSyntax("c", "int main(void) { return (; }\n");
  EXPECT_TRUE(bad.Checked);
  EXPECT_FALSE(bad.Valid);
  // The rfind from position 0 is a test for the beginning of the text, which must be the signature
  // and not gcc's own words.
  EXPECT_EQ(bad.Failure.rfind("expected expression: ", 0), 0u) << bad.Failure;
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Every checker installed on this machine accepts a valid text and rejects a
// broken one (scripts/install-checkers.sh installs the packaged ones).
TEST(CheckTargetSyntaxRealTool, InstalledCheckersJudgeTheirLanguage) {
  struct Case {
    const char* target;
    const char* tool;
    // A second name under which the tool may be installed; empty if there is none.
    const char* alternative;
    const char* good;
    const char* bad;
  };
  const Case cases[] = {
      {"cpp", "g++", "", "int main() { return 0; }\n", "int main() { return (; }\n"},
      {"python", "python", "python3", "x = 1\n", "x = (\n"},
      {"go", "gofmt", "", "package main\n\nfunc main() {}\n", "package main\nfunc main( {\n"},
      {"r", "Rscript", "", "x <- 1\n", "x <- (\n"},
      {"java", "javac", "", "public class Main { public static void main(String[] a) {} }\n",
       "public class Main { void f( }\n"},
      {"rust", "rustc", "", "fn main() {}\n", "fn main( {\n"},
      {"nim", "nim", "", "echo 1\n", "proc f( =\n"},
      {"csharp", "csc", "mcs", "class A {}\n", "class A { void f() { int x = ; } }\n"},
  };
  resetSyntaxToolCacheForTesting();
  int ran = 0;
  for (const Case& c : cases) {
    // The dereference tests for a first character, that is, for a non-empty alternative. A
    // language is passed over when neither name is found.
    if (!resolveSyntaxTool(c.tool).ok && !(*c.alternative && resolveSyntaxTool(c.alternative).ok)) continue;
    ++ran;
    TargetSyntaxCheck good = CheckTargetSyntax(c.target, c.good);
    EXPECT_TRUE(good.Checked) << c.target;
    EXPECT_TRUE(good.Valid) << c.target << ": " << good.Failure;
    TargetSyntaxCheck bad = CheckTargetSyntax(c.target, c.bad);
    EXPECT_TRUE(bad.Checked) << c.target;
    EXPECT_FALSE(bad.Valid) << c.target;
    // The table's name is reported even where the alternative did the work.
    EXPECT_EQ(bad.Tool, c.tool);
  }
  // With no checker at hand nothing was tested, so the test reports a skip and not a pass.
  if (ran == 0) GTEST_SKIP() << "none of the optional checkers is installed";
}


// A kept checker gives the answer of a fresh run of its tool on the same file
// in the same directory: the exit code and the output (the JVM's own start-up
// warnings apart, which the kept JVM prints once).
TEST(CheckTargetSyntaxRealTool, KeptCheckersAnswerAsTheToolDoes) {
  struct Case {
    const char* target;
    const char* tool;
    const char* alternative;
    // Accepted and refused texts are mixed and go to the same kept checker one after another, so
    // state left over from one check would show up in the next.
    std::vector<const char*> texts;
  };
  const Case cases[] = {
      {"python", "python", "python3", {"x = 1\nprint(x)\n", "x = (\n", "def f(:\n  pass\n", "print('a' 'b'\n"}},
      {"r", "Rscript", "", {"x <- 1\nprint(x)\n", "x <- (\n", "f <- function(x) {\n  x +\n", "x <- \"abc\n"}},
      {"java", "javac", "",
       {"public class Main { public static void main(String[] a) { System.out.println(1); } }\n",
        "public class Main { void f( }\n", "public class Main { void f() { int x = y; } }\n"}},
      {"kotlin", "kotlinc", "", {"fun main() {\n    println(\"hello\")\n}\n", "fun main() {\n    println(\"hello\"\n}\n"}},
  };
  // Drops the JVM's warning lines and ends each remaining line with a line break. Both outputs go
  // through it, so a missing final line break makes no difference.
  auto withoutJvmWarnings = [](const std::string& text) {
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("OpenJDK 64-Bit Server VM warning:", 0) == 0) continue;
      out += line + "\n";
    }
    return out;
  };
  resetSyntaxToolCacheForTesting();
  int ran = 0;
  for (const Case& c : cases) {
    syntaxToolPath tool = resolveSyntaxTool(c.tool);
    if (!tool.ok && *c.alternative) tool = resolveSyntaxTool(c.alternative);
    if (!tool.ok) continue;
    for (const char* text : c.texts) {
      char templ[] = "/tmp/qm-kept-check-XXXXXX";
      ASSERT_NE(::mkdtemp(templ), nullptr);
      const std::string dir = templ;
      const std::string file = dir + "/" + syntaxFileName(c.target);
      std::ofstream(file) << text;
      // The second part of the pair holds the arguments; the tool's name in the first part gives
      // way to the path resolved above.
      std::vector<std::string> args = syntaxCommand(c.target, file).second;
      // Both runs get the same path, arguments and directory, because diagnostics may quote the
      // file name and must match to the letter.
      auto fresh = RunProcess(ProcessSpec{tool.path, args, dir, std::chrono::minutes(2)});
      ASSERT_TRUE(fresh.ok());
      std::optional<ProcessOutcome> kept =
          RunKeptSyntaxCheck({c.target, tool.path, args, dir, std::chrono::minutes(2)});
      std::error_code ec;
      // Removed before the kept result is asserted, so that a failure there leaves no directory
      // behind.
      fs::remove_all(dir, ec);
      // An empty result means that no kept checker could answer; there is then nothing to compare.
      ASSERT_TRUE(kept.has_value()) << c.target << ": no kept checker";
      ++ran;
      EXPECT_TRUE(fresh->exited && kept->exited) << c.target << ": " << text;
      EXPECT_EQ(kept->exit_code, fresh->exit_code) << c.target << ": " << text;
      EXPECT_EQ(withoutJvmWarnings(kept->output), withoutJvmWarnings(fresh->output)) << c.target << ": " << text;
    }
    // Still running after all of its texts: it was kept, not started and ended for each one.
    EXPECT_GT(KeptSyntaxCheckerPid(c.target), 0) << c.target;
  }
  resetSyntaxToolCacheForTesting();
  // A process number of 0 means that none is kept; the reset has to stop the checkers and not just
  // forget the answers.
  EXPECT_EQ(KeptSyntaxCheckerPid("python"), 0);
  if (ran == 0) GTEST_SKIP() << "none of the tools with a kept form is installed";
}
}  // namespace
}  // namespace qm
