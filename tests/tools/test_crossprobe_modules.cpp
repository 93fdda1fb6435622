// End-to-end tests of module linking: stored programs sent in the mode
// "from-semantic-sp" to the built crossprobe with the module store in a
// temporary directory and the modules they name beside the batch.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../backend/modules/module_fixtures.h"
#include "../backend/modules/package_fixtures.h"
#include "../testing/crossprobe_run.h"
#include "../testing/program_run.h"
#include "backend/modules/package_manifest.h"
#include "backend/modules/sp_forms.h"
#include "backend/modules/spz.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using testmod::GraphProgram;
using testmod::WriteText;

// Each test works in its own scratch directory, with the store on disk below it. Answers starts a
// fresh batch every time, so whatever one call stores is there for the next call of the same test;
// the caching checks depend on that.
class CrossprobeModules : public testutil::ScratchDirTest {
 protected:
  // A caller may append more assignments after a space, as PlanAndLinkMessages does. The path
  // stands in single quotes, so it must not hold one itself.
  std::string Env() const { return "SEMANTIC_MODULE_BASE='" + (dir_ / "base").string() + "'"; }
  fs::path StoreRoot() const { return dir_ / "base" / "Semantic" / "Modules"; }

  // The SP text of a program naming `modules`, with link metadata.
  static std::string Stored(std::vector<std::string> modules, std::map<std::string, std::string> metadata = {}) {
    // The program is one function declaration, since these tests turn on the module list and the
    // link metadata, not on what the program computes.
    auto program = GraphProgram({{"FunctionDecl", "main"}});
    program->UniversalAST->Evaluation = "eager_left_to_right";
    program->UniversalAST->Origin.Modules = std::move(modules);
    program->UniversalAST->Metadata = std::move(metadata);
    auto sp = MarshalSemanticSP(program.get());
    // This helper returns a value, so it cannot use ASSERT, which returns void. A failed marshal
    // is recorded here and the empty text goes on to the batch.
    EXPECT_TRUE(sp.ok()) << sp.error().Text();
    return sp.ok() ? *sp : "";
  }

  // Only the code is quoted as JSON; the id is pasted in as it stands, so it must hold no quote or
  // backslash. Answers passes plain indexes such as "0".
  static std::string Request(const std::string& id, const std::string& code) {
    return R"({"id":")" + id + R"(","mode":"from-semantic-sp","target":"python","code":)" + json::Quoted(code) + "}";
  }

  // Sends all the codes in one batch and turns each response into a text starting with "error: "
  // or "code: ". An error wins over a code, and a response with neither gives an empty text. A
  // reply that is not a JSON array gives an empty vector, which is why a test should check the
  // size before indexing.
  std::vector<std::string> Answers(const std::vector<std::string>& codes, const std::string& env) const {
    std::string batch = "[";
    for (size_t i = 0; i < codes.size(); ++i) batch += (i > 0 ? "," : "") + Request(std::to_string(i), codes[i]);
    testutil::CrossprobeResult r = Run(batch + "]", env);
    // A refused module is reported in the response of its own request, so the process must exit
    // with 0 even when requests fail.
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> answers;
    auto out = json::Parse(r.out);
    EXPECT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000) << r.err;
    if (!out.ok() || !out->is_array()) return answers;
    for (const json::Value& response : out->items()) {
      const json::Value* error = response.Find("error");
      const json::Value* code = response.Find("code");
      answers.push_back(error != nullptr ? "error: " + error->text() : code != nullptr ? "code: " + code->text() : "");
    }
    return answers;
  }

  // The names are the cache keys of the stored modules, one directory each. They are sorted
  // because directory iteration has no fixed order and the tests compare whole lists.
  std::vector<std::string> StoredModules() const {
    std::vector<std::string> names;
    // Iterating over a missing directory would throw; a store that was never laid out counts as
    // holding nothing.
    if (!fs::is_directory(StoreRoot() / "modules")) return names;
    for (const auto& e : fs::directory_iterator(StoreRoot() / "modules")) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // pkg/p.smod with one ready unit; empty/e.smod whose unit file is missing.
  void WritePackage() const {
    // Both manifests list their unit as ready, and only the first has the unit file written. The
    // refusal of empty/e.smod therefore comes from the missing file, not from the status in the
    // manifest.
    for (const auto& [dir, name, write] : {std::tuple<std::string, std::string, bool>{"pkg", "p", true},
                                           {"empty", "e", false}}) {
      SemanticPackageManifest m;
      m.Name = name;
      m.Root = (dir_ / dir).string();
      SemanticPackageFile f;
      f.Path = "u.py";
      f.Status = "SEMANTIC_READY";
      f.SemanticPath = "semantic/u.py.spz";
      m.Files.push_back(f);
      if (write) WriteText(dir_ / dir / f.SemanticPath, *MarshalSemanticSPZ(GraphProgram({{"FunctionDecl", "u"}}).get()));
      WriteText(dir_ / dir / (name + ".smod"), *marshalPackageManifest(m));
    }
  }

  // Linking passed when the answer is not one of the store's or the
  // linker's refusals (emission answers whatever it answers for the program).
  static bool ReachedEmission(const std::string& answer) {
    // Each entry is the beginning of a message, compared right after "error: ". An error that
    // matches none of them counts as having passed linking, so a new refusal of the store or the
    // linker has to be added here to be recognised.
    static const char* const kLinkingRefusals[] = {
        "link semantic",         "MODULE_NOT_INSTALLED",          "unsafe module name",
        "semantic module",       "invalid semantic module",       "acquire Semantic module",
        "cannot resolve user",   "missing canonical UAST",        "module has no program",
        "semantic root mismatch", "module cache key mismatch",    "nil semantic program",
        "unknown semantic module", "module contains no linkable", "mkdir ",
        "open ",                 "rename ",                       "spz: ",
    };
    // rfind with position 0 can match only at the start, so this is a prefix test.
    if (answer.rfind("code: ", 0) == 0) return true;
    if (answer.rfind("error: ", 0) != 0) return false;
    for (const char* refusal : kLinkingRefusals) {
      // 7 is the length of "error: ". For "error: mkdir /x: not a directory" the comparison starts
      // at "mkdir " and matches that entry, so the answer counts as a refusal. A message shorter
      // than the entry compares unequal.
      if (answer.compare(7, std::string_view(refusal).size(), refusal) == 0) return false;
    }
    return true;
  }
};

// The module "os" has no file in the scratch directory. The store still creates its directories,
// but gets no entry and the request is not refused. The download directory sits beside Modules,
// not inside it.
TEST_F(CrossprobeModules, NothingToLinkMakesTheLayout) {
  std::vector<std::string> answers = Answers({Stored({"os"})}, Env());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(ReachedEmission(answers[0])) << answers[0];
  for (const char* sub : {"index", "cache", "modules", "locks"}) EXPECT_TRUE(fs::is_directory(StoreRoot() / sub)) << sub;
  EXPECT_TRUE(fs::is_directory(dir_ / "base" / "Semantic" / "download"));
  EXPECT_TRUE(StoredModules().empty());
}

TEST_F(CrossprobeModules, StoreErrors) {
  // No base at all.
  std::vector<std::string> none =
      Answers({Stored({"os"})}, "-u SEMANTIC_MODULE_BASE -u LOCALAPPDATA -u XDG_CACHE_HOME -u HOME");
  // With all four variables unset there is no place left to derive a store from, so the request
  // fails before any directory is made.
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none[0], "error: cannot resolve user module store");
  // A base that cannot hold directories.
  WriteText(dir_ / "plainfile", "x");
  std::vector<std::string> unwritable =
      Answers({Stored({"os"})}, "SEMANTIC_MODULE_BASE='" + (dir_ / "plainfile").string() + "'");
  ASSERT_EQ(unwritable.size(), 1u);
  // The message names the base itself, the first path that is not a directory, and not the
  // Semantic directory wanted below it.
  EXPECT_EQ(unwritable[0], "error: mkdir " + (dir_ / "plainfile").string() + ": not a directory");
}

// Answers are matched to programs by position, so a program added to the list shifts the expected
// index of all that follow it. A unit root is written as module, bar, unit path; the third and
// fourth programs break that form in its two halves.
TEST_F(CrossprobeModules, PlanAndLinkMessages) {
  WritePackage();
  const std::vector<std::string> codes = {
      Stored({"a", "b"}, {{"semantic_module_link_roots", "c"}}),
      Stored({"a"}, {{"semantic_module_link_roots", ";"}}),
      Stored({"a"}, {{"semantic_module_unit_roots", "a"}}),
      Stored({"a"}, {{"semantic_module_unit_roots", "a|../x.spz"}}),
      Stored({"a", "b"}, {{"semantic_module_link_roots", "a"}, {"semantic_module_unit_roots", "b|x.spz"}}),
      Stored({"pkg/p.smod"}, {{"semantic_module_unit_roots", "pkg/p.smod|semantic/none.spz"}}),
      Stored({"empty/e.smod"}),
      Stored({"../escape"}),
      Stored({"pkg:python:requests"}),
      Stored({"pkg/p.smod"}),
  };
  // Registries are asked at a closed loopback port.
  testpkg::ClosedPort closed;
  // The port of this object is written into the endpoints file and expected again in the message
  // for the requests package. Nothing listens there, so the lookup fails at once and without a
  // network.
  WriteText(dir_ / "endpoints.json", "{\"pythonIndexBase\":\"" + closed.Base() + "\"}");
  std::vector<std::string> answers =
      Answers(codes, Env() + " QUILLMORPH_ENDPOINTS='" + (dir_ / "endpoints.json").string() + "'");
  ASSERT_EQ(answers.size(), codes.size());
  EXPECT_EQ(answers[0], R"(error: semantic module link root "c" is not declared in origin modules)");
  EXPECT_EQ(answers[1], "error: semantic module link plan has no roots");
  EXPECT_EQ(answers[2], R"(error: invalid semantic module unit root "a")");
  EXPECT_EQ(answers[3], R"(error: invalid semantic module unit path "../x.spz")");
  EXPECT_EQ(answers[4], R"(error: semantic module unit root "b" lacks a matching link root)");
  // The package itself links, as the last program shows; here it is refused only because the unit
  // root asks for a path its manifest does not list.
  EXPECT_EQ(answers[5],
            R"(error: link semantic module "pkg/p.smod": module unit roots not found in manifest: semantic/none.spz)");
  EXPECT_EQ(answers[6], R"(error: link semantic module "empty/e.smod": module contains no linkable semantic units)");
  EXPECT_EQ(answers[7], R"(error: unsafe module name "../escape")");
  EXPECT_EQ(answers[8], R"(error: MODULE_NOT_INSTALLED "pkg:python:requests": automatic python package import )"
                        "failed: pypi lookup: Get \"" + closed.Base() + "/pypi/requests/json\": Couldn't connect to server");
  EXPECT_TRUE(ReachedEmission(answers[9])) << answers[9];
}

// A module file the program names that cannot be read fails its request
// with the module's name, at once (a FIFO never stalls the batch); a name
// or a package unit that a link carries outside the base directory or the
// package is refused; a link that stays inside is followed.
TEST_F(CrossprobeModules, UnreadableOddAndEscapingModulesFailTheirRequest) {
  WriteText(dir_ / "bad.spz", "SPZ2 and nothing of a container");
  WriteText(dir_ / "empty.se", "");
  // Opening a FIFO for reading waits for a writer, and none ever comes here. A linker that opened
  // the file before looking at its type would hang the whole batch.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.se").c_str(), 0644), 0);
  fs::create_directory_symlink("/", dir_ / "rootlink");
  fs::create_symlink("/etc/passwd", dir_ / "passwd.se");
  WriteText(dir_ / "inner" / "ok.se", *MarshalSemanticSP(GraphProgram({{"FunctionDecl", "ok_fn"}}).get()));
  // The link has an innocent name inside the base directory and points to a file that is also
  // inside it, which separates following links from escaping through them.
  fs::create_symlink(dir_ / "inner" / "ok.se", dir_ / "alias.se");
  SemanticPackageManifest m;
  m.Name = "l";
  SemanticPackageFile f;
  f.Path = "u.py";
  f.Status = "SEMANTIC_READY";
  f.SemanticPath = "semantic/u.spz";
  m.Files.push_back(f);
  WriteText(dir_ / "lnk" / "l.smod", *marshalPackageManifest(m));
  // Creating a symbolic link does not create its parent directories, so the package's unit
  // directory has to exist first.
  fs::create_directories(dir_ / "lnk" / "semantic");
  fs::create_symlink("/etc/passwd", dir_ / "lnk" / "semantic" / "u.spz");

  // The order fixes the indexes used below: 0 and 1 are unreadable contents, 2 is the FIFO, 3 to 5
  // lead outside, and 6 is the link that must work.
  const std::vector<std::string> names = {"bad.spz", "empty.se", "pipe.se", "rootlink", "passwd.se", "lnk/l.smod",
                                          "alias.se"};
  std::vector<std::string> codes;
  for (const std::string& name : names) codes.push_back(Stored({name}));
  std::vector<std::string> answers = Answers(codes, Env());
  ASSERT_EQ(answers.size(), names.size());
  for (size_t i : {0u, 1u}) {
    const std::string prefix = "error: link semantic module \"" + names[i] + "\": ";
    EXPECT_EQ(answers[i].rfind(prefix, 0), 0u) << answers[i];
    // For these two files only the module's name is pinned, plus the fact that some reason follows
    // it; the wording of the reason is free.
    EXPECT_GT(answers[i].size(), prefix.size()) << answers[i];
  }
  EXPECT_EQ(answers[2], R"(error: link semantic module "pipe.se": pipe.se: not a regular file or directory)");
  EXPECT_EQ(answers[3], R"(error: unsafe module name "rootlink": it resolves outside the base directory)");
  EXPECT_EQ(answers[4], R"(error: unsafe module name "passwd.se": it resolves outside the base directory)");
  EXPECT_EQ(answers[5], R"(error: link semantic module "lnk/l.smod": module contains no linkable semantic units: )"
                        R"(u.py: semantic path "semantic/u.spz" resolves outside its package)");
  EXPECT_TRUE(ReachedEmission(answers[6])) << answers[6];
}

// Takes one directory module through its life in the store: stored on first use, reused while
// unchanged, left alone for a program marked as linked, and stored anew once a file changes.
TEST_F(CrossprobeModules, DirectoryModuleIsStoredOnceAndCached) {
  auto unit = [](const std::string& f) { return *MarshalSemanticSP(GraphProgram({{"FunctionDecl", f}}).get()); };
  WriteText(dir_ / "lib" / "main.se", unit("primary"));
  WriteText(dir_ / "lib" / "extra.se", unit("extra"));
  std::vector<std::string> first = Answers({Stored({"lib"})}, Env());
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(ReachedEmission(first[0])) << first[0];
  std::vector<std::string> stored = StoredModules();
  ASSERT_EQ(stored.size(), 1u);
  fs::path meta = StoreRoot() / "modules" / stored[0] / "module.meta";
  std::string text = testutil::ReadFile(meta);
  // The metadata is compared as text, so the order of its members and the indent of two spaces are
  // part of what is checked. The file main.se is the primary one and does not appear among the
  // dependencies.
  EXPECT_EQ(text.rfind("{\n  \"identity\": \"lib\",\n", 0), 0u) << text;
  EXPECT_NE(text.find("\"cache_key\": \"" + stored[0] + "\""), std::string::npos);
  EXPECT_NE(text.find("\"dependencies\": [\n    \"lib/extra.se\"\n  ]"), std::string::npos) << text;
  // The metadata file ends at its closing brace, without a line break.
  EXPECT_NE(text.back(), '\n');
  // The time is taken before the second run, so that any rewriting of the entry would show as a
  // later time.
  auto created = fs::last_write_time(meta);

  // Again: taken from the store, nothing rewritten.
  std::vector<std::string> second = Answers({Stored({"lib"})}, Env());
  EXPECT_EQ(second, first);
  EXPECT_EQ(StoredModules(), stored);
  EXPECT_EQ(fs::last_write_time(meta), created);

  // A program already marked as linked links nothing.
  WriteText(dir_ / "other" / "main.se", unit("other"));
  std::vector<std::string> marked =
      Answers({Stored({"other"}, {{"semantic_modules_linked", "selected-roots:all|units:all"}})}, Env());
  EXPECT_TRUE(ReachedEmission(marked[0])) << marked[0];
  // The directory "other" holds a unit that could be linked, so an unchanged store shows that the
  // marker made linking skip it.
  EXPECT_EQ(StoredModules(), stored);

  // A changed file: a new key.
  WriteText(dir_ / "lib" / "extra.se", unit("changed"));
  Answers({Stored({"lib"})}, Env());
  // The key depends on the contents of the dependency too, not just of the primary file. The entry
  // under the old key stays, so the count goes from one to two.
  EXPECT_EQ(StoredModules().size(), 2u);
}

// One program names four modules, so there is a single answer, and a module that cannot be
// classified does not fail the request.
TEST_F(CrossprobeModules, FilesOfEachKind) {
  WriteText(dir_ / "one.se", *MarshalSemanticSP(GraphProgram({{"FunctionDecl", "se_fn"}}).get()));
  WriteText(dir_ / "five.asm", "mov rax, 5\nret\n");
  WriteText(dir_ / "tool.exe", "MZ but nothing else");
  fs::create_directories(dir_ / "mixed");
  WriteText(dir_ / "mixed" / "a.py", "x = 1\n");
  // A Python file beside a Rust file leaves no single language for the directory, which makes it
  // the ambiguous one.
  WriteText(dir_ / "mixed" / "b.rs", "fn main() {}\n");
  std::vector<std::string> answers = Answers({Stored({"one.se", "five.asm", "tool.exe", "mixed"})}, Env());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(ReachedEmission(answers[0])) << answers[0];
  std::map<std::string, std::string> kinds;
  for (const std::string& key : StoredModules()) {
    std::string text = testutil::ReadFile(StoreRoot() / "modules" / key / "module.meta");
    auto meta = json::Parse(text);
    ASSERT_TRUE(meta.ok());
    const json::Value* abi = meta->Find("abi");
    // Maps each identity to its kind, followed by the abi where the metadata has one, as in
    // "ASSEMBLY_MODULE win64"; a semantic module has the kind alone.
    kinds[meta->Find("identity")->text()] = meta->Find("kind")->text() + (abi ? " " + abi->text() : "");
  }
  // The ambiguous directory stores nothing.
  EXPECT_EQ(kinds, (std::map<std::string, std::string>{{"five.asm", "ASSEMBLY_MODULE win64"},
                                                         {"one.se", "SEMANTIC_MODULE"},
                                                         {"tool.exe", "NATIVE_EXTERNAL unknown"}}));
}

// How a translated program is run where its toolchain is installed: the
// file it is written to and the shell command, run in its directory, that
// builds and runs it.
struct Runner {
  const char* target;
  // The name looked up before running; when it is not found, only the run is left out, while the
  // translation is still checked.
  const char* tool;
  const char* file;
  std::string command;
};

// Each row is also a target of the batch in the test below, so a new row adds a request as well as
// a run.
const Runner kRunners[] = {
    {"python", "python3", "program.py", "python3 program.py"},
    {"r", "Rscript", "program.R", testutil::kRscript + " program.R"},
    {"go", "go", "program.go",
     // The build cache is shared between runs (Go keeps it safe for
     // concurrent builds); a fresh one would rebuild the standard library.
     "GOCACHE=\"${TMPDIR:-/tmp}/qm-test-gocache\" GOPATH=\"$PWD/.gopath\" GO111MODULE=off go build -ldflags='-s -w' -o prog program.go "
     ">build.log 2>&1 && ./prog"},
};

// The printed lines of a program (R's "[1] " prefixes dropped), or
// "<failed>" with the status when it did not build or run.
std::string Printed(const fs::path& dir, const Runner& runner, const std::string& code) {
  fs::create_directories(dir);
  WriteText(dir / runner.file, code);
  // The redirections bind to the last command of the line. For Go that is the built program, while
  // the build writes to its own build.log.
  const std::string cmd = "cd '" + dir.string() + "' && " + runner.command + " > run.out 2> run.err";
  const int rc = std::system(cmd.c_str());
  // This is the raw value from std::system, which on Linux holds the exit status in its upper
  // byte: a program that exits with 1 shows as 256.
  if (rc != 0) return "<failed " + std::to_string(rc) + ">: " + testutil::ReadFile(dir / "run.err");
  std::string out;
  std::istringstream lines(testutil::ReadFile(dir / "run.out"));
  for (std::string line; std::getline(lines, line);) {
    // R prints "[1] 2" where the others print "2"; dropping the prefix lets one expected text
    // serve all targets.
    if (line.rfind("[1] ", 0) == 0) line = line.substr(4);
    out += line + "\n";
  }
  return out;
}

TEST_F(CrossprobeModules, SourceDirectoryTranslatesAndPrints) {
  // The program is a real one: its SP text comes from the batch, and only
  // its module list is set here.
  testutil::CrossprobeResult lowered =
      Run(R"([{"id":"p","mode":"semantic-sp","source":"python","code":"print(1)\n"}])");
  ASSERT_EQ(lowered.status, 0) << lowered.err;
  auto sp = json::Parse(lowered.out);
  ASSERT_TRUE(sp.ok() && sp->is_array() && sp->items().size() == 1u) << lowered.out.substr(0, 400);
  const json::Value* text = sp->items()[0].Find("code");
  ASSERT_NE(text, nullptr) << lowered.out.substr(0, 400);
  auto program = ParseSemanticSP(text->text());
  ASSERT_TRUE(program.ok()) << program.error().Text();
  (*program)->Origin.Modules = {"lib"};
  // The module list is held both by the program and by its tree, and the two are set to the same
  // value. This check guards the access to the tree that follows.
  ASSERT_TRUE((*program)->UniversalAST);
  (*program)->UniversalAST->Origin.Modules = {"lib"};
  const std::string stored = *MarshalSemanticSP(program->get());

  // The directory: its primary file (the first of its language) and one
  // more, each printing a number.
  WriteText(dir_ / "lib" / "a.py", "print(2)\n");
  WriteText(dir_ / "lib" / "b.py", "print(3)\n");

  std::string batch = "[";
  for (const Runner& runner : kRunners) {
    // The batch starts as "[", so a size above 1 means that a request is already in it and a comma
    // is due.
    batch += std::string(batch.size() > 1 ? "," : "") + R"({"id":")" + runner.target +
             R"(","mode":"from-semantic-sp","target":")" + runner.target + R"(","code":)" + json::Quoted(stored) + "}";
  }
  batch += "]";
  // Runs the same batch against the same store each time. The result is keyed by target, so two
  // runs can be compared whole, and errors are kept as text so that a failing target shows up in
  // the comparison.
  auto translate = [&] {
    testutil::CrossprobeResult r = Run(batch, Env());
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> codes;
    auto out = json::Parse(r.out);
    EXPECT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000);
    if (!out.ok() || !out->is_array()) return codes;
    for (const json::Value& response : out->items()) {
      const json::Value* code = response.Find("code");
      const json::Value* error = response.Find("error");
      codes[response.Find("id")->text()] = code ? code->text() : "error: " + (error ? error->text() : "");
    }
    return codes;
  };
  const std::map<std::string, std::string> first = translate();
  // The lookups by target below throw on a missing key, so every runner must have its entry before
  // they start.
  ASSERT_EQ(first.size(), std::size(kRunners));

  // One module stored, its other file named as a dependency.
  std::vector<std::string> modules = StoredModules();
  // Three targets asked for the same module within one batch, yet it is stored once: the entry
  // does not depend on the target.
  ASSERT_EQ(modules.size(), 1u);
  const std::string meta = testutil::ReadFile(StoreRoot() / "modules" / modules[0] / "module.meta");
  EXPECT_EQ(meta.rfind("{\n  \"identity\": \"lib\",\n", 0), 0u) << meta;
  EXPECT_NE(meta.find("\"dependencies\": [\n    \"lib/b.py\"\n  ]"), std::string::npos) << meta;
  EXPECT_NE(meta.find("\"frontend\": \"python\""), std::string::npos) << meta;

  // The program's own statements run first, then the module's: its primary
  // file's before the joined file's.
  for (const Runner& runner : kRunners) {
    SCOPED_TRACE(runner.target);
    const std::string& code = first.at(runner.target);
    ASSERT_NE(code.rfind("error: ", 0), 0u) << code;
    if (std::system((std::string("command -v ") + runner.tool + " > /dev/null 2>&1").c_str()) != 0) {
      std::cout << "[  SKIPPED ] " << runner.target << ": " << runner.tool << " is not installed\n";
      // A skip of the whole test would return here and leave out the remaining targets and the
      // second translation below.
      continue;
    }
    EXPECT_EQ(Printed(dir_ / "run" / runner.target, runner, code), "1\n2\n3\n") << code;
  }

  // Again: the same texts from the stored module, nothing rewritten.
  EXPECT_EQ(translate(), first);
  // The keys are unchanged as well, so the second batch added no entry of its own.
  EXPECT_EQ(StoredModules(), modules);
}

}  // namespace
}  // namespace qm
