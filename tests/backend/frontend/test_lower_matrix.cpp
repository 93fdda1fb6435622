// The matrix frontend of one language: C# trivia blanking, the candidate
// bundle directories, the canonicaliser route for the golden programs of all
// thirteen languages, the table routes with a small hand-made bundle, and
// how the errors of two failed routes are kept.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../testing/relabelled_bundle.h"
#include "backend/frontend/lower_matrix.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/document.h"
#include "backend/uast/field_put.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {
namespace {

// Binary mode keeps the bytes as they are on disk, which the hash and length checks below rely on.
// A file that cannot be opened gives an empty string instead of an error, so
// CanonicalizerRouteForEveryLanguage first asserts that the source is not empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Sets an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv runs, because the pointer from getenv may no longer be
    // good afterwards. had_ keeps a variable that was set to an empty string apart from one that
    // was not set, so the destructor knows whether to restore or remove it.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had_) {
      ::setenv(name_, old_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object; the tests pass string literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// A fresh temporary directory, removed at the end of the test.
class Scratch {
 public:
  Scratch() {
    std::string templ = (std::filesystem::temp_directory_path() / "qm_lower_XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
    // writable buffer. A constructor cannot use the ASSERT macros, which return from the function,
    // so a failure is recorded with ADD_FAILURE.
    if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = templ;
  }
  ~Scratch() {
    std::error_code ec;
    // The overload with an error code reports file system errors without throwing, which matters
    // in a destructor; a directory that cannot be removed does not fail the test.
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(LowerMatrix, CSharpTriviaIsBlankedInPlace) {
  struct Case {
    std::string in, want;
  };
  const std::vector<Case> cases = {
      {"  #region Helpers\r\nint x = 1;\n", std::string(17, ' ') + "\r\nint x = 1;\n"},
      {"#regionX\nx", "        \nx"},
      {"#pragmawarning\n", "#pragmawarning\n"},
      {"   #line 200 \"f.cs\"\nx", std::string(19, ' ') + "\nx"},
      {"#nullable enable", "                "},
      {"#endregion\n#if DEBUG\n", "          \n#if DEBUG\n"},
      {"x = \"é\";\n#region é\n", "x = \"é\";\n" + std::string(10, ' ') + "\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const std::string got = stripCSharpTriviaDirectives(c.in);
    EXPECT_EQ(got, c.want) << c.in;
    // Equal length means that a byte offset into the blanked text points at the same place in the
    // source.
    EXPECT_EQ(got.size(), c.in.size());
  }
}

TEST(LowerMatrix, CandidatesRunFromTheWorkingDirectoryToTheRoot) {
  const std::vector<std::string> got = executionReadyCandidates();
  const std::filesystem::path cwd = std::filesystem::current_path();
  // The first two and the last two entries are read below, so a shorter list would be read out of
  // range. Each directory on the way up gives a pair, which is why the count is even and the
  // root's pair comes last.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], (cwd / "matrices" / "REAL_TS_MATRIX" / "execution_ready").string());
  EXPECT_EQ(got[1], (cwd / ".cache" / "execution-ready-in" / "matrix_execution_ready").string());
  EXPECT_EQ(got.back(), "/.cache/execution-ready-in/matrix_execution_ready");
  EXPECT_EQ(got[got.size() - 2], "/matrices/REAL_TS_MATRIX/execution_ready");
  EXPECT_EQ(got.size() % 2, 0u);
}

struct Golden {
  const char* language;
  const char* file;
};
constexpr Golden kGolden[] = {
    {"r", "r.R"},         {"go", "go.go"},         {"rust", "rust.rs"},   {"cpp", "cpp.cpp"},     {"c", "c.c"},
    {"python", "python.py"}, {"zig", "zig.zig"},   {"julia", "julia.jl"}, {"nim", "nim.nim"},     {"csharp", "csharp.cs"},
    {"java", "java.java"}, {"kotlin", "kotlin.kt"}, {"swift", "swift.swift"},
};

TEST(LowerMatrix, CanonicalizerRouteForEveryLanguage) {
  for (const Golden& g : kGolden) {
    const std::string source = ReadFile(std::string(QM_SOURCE_DIR) + "/tests/matrixir/golden/" + g.file);
    ASSERT_FALSE(source.empty()) << g.file;
    auto program = LowerMatrixLanguage(g.language, source);
    ASSERT_TRUE(program.ok()) << g.language << ": " << program.error().Text();
    const SemanticProgram& p = **program;
    ASSERT_TRUE(p.UniversalAST) << g.language;
    const UniversalASTDocument& u = *p.UniversalAST;
    EXPECT_EQ(u.Metadata.at("frontend_route"), "CANONICALIZE_ONLY") << g.language;
    EXPECT_EQ(u.Metadata.at("frontend"), "matrix-structured-facts-v1") << g.language;
    EXPECT_EQ(p.Metadata, u.Metadata) << g.language;
    EXPECT_EQ(u.Projection, "frontend_facts.v1") << g.language;
    ASSERT_TRUE(u.Surface) << g.language;
    // C# is hashed after its directives are blanked, the other languages as they stand. The length
    // below can still be compared with the unblanked source, because blanking keeps the byte
    // count.
    const std::string text = std::string(g.language) == "csharp" ? stripCSharpTriviaDirectives(source) : source;
    EXPECT_EQ(u.Surface->SHA256, Sha256Hex(text)) << g.language;
    EXPECT_EQ(u.Surface->ByteLength, static_cast<int64_t>(source.size())) << g.language;
    EXPECT_FALSE(p.CompatibilityR.empty()) << g.language;
    EXPECT_TRUE(p.ContractTable.empty() && p.ContractSchema.empty() && p.ContractRefs.empty()) << g.language;
    EXPECT_EQ(p.Origin.SourceLanguage, g.language);
    for (const UniversalASTNode& n : u.Nodes) {
      if (fieldMaskHas(n, "scope_id")) EXPECT_TRUE(n.Fields.count("scope_id")) << g.language << " node " << n.ID;
    }
    // The relations are in the closure's order.
    for (std::size_t i = 1; i < u.Relations.size(); ++i) {
      const UniversalASTRelation& a = u.Relations[i - 1];
      const UniversalASTRelation& b = u.Relations[i];
      // The order goes by kind, source node, target domain and target ID, each deciding only when
      // the ones before it are equal. The ID is text, so "10" comes before "2", and equal
      // neighbours are allowed.
      const bool ordered = a.Kind < b.Kind || (a.Kind == b.Kind && (a.From < b.From || (a.From == b.From &&
                           (a.To.Domain < b.To.Domain || (a.To.Domain == b.To.Domain && a.To.ID <= b.To.ID)))));
      EXPECT_TRUE(ordered) << g.language << " relation " << i;
    }
    // The finished document passes the full check again.
    UniversalASTDocument copy = u;
    // The check wants a pointer to a non-const document, so it runs on a copy. An Error counts as
    // true when something failed, hence EXPECT_FALSE.
    Error err = validateUniversalASTDocument(&copy);
    EXPECT_FALSE(err) << g.language << ": " << err.Text();
  }
}

TEST(LowerMatrix, FunctionsOfEveryLanguageAreNamed) {
  // Each golden program defines at least one function, and the UAST names
  // it: the function node carries its "name".
  for (const Golden& g : kGolden) {
    const std::string source = ReadFile(std::string(QM_SOURCE_DIR) + "/tests/matrixir/golden/" + g.file);
    auto program = LowerMatrixLanguage(g.language, source);
    ASSERT_TRUE(program.ok()) << g.language << ": " << program.error().Text();
    const UniversalASTDocument& u = *(*program)->UniversalAST;
    int functions = 0;
    int named = 0;
    for (const UniversalASTNode& n : u.Nodes) {
      auto kind = n.Fields.find("kind");
      if (kind == n.Fields.end() || !kind->second.is_string() || kind->second.text() != "function") continue;
      ++functions;
      auto name = n.Fields.find("name");
      if (name != n.Fields.end() && name->second.is_string() && !name->second.text().empty()) ++named;
    }
    // Without this line a program with no function nodes would pass, since 0 named out of 0
    // agrees.
    EXPECT_GT(functions, 0) << g.language;
    EXPECT_EQ(named, functions) << g.language;
  }
}

// A negated value is a negation, not a subtraction missing its left side;
// a subtraction stays one.
TEST(LowerMatrix, UnaryMinusNegates) {
  const std::pair<const char*, const char*> programs[] = {
      {"python", "x = 2\ny = -x\nz = y - x\n"},
      {"c", "int main(void) {\n    int x = 2;\n    int y = -x;\n    int z = y - x;\n    return 0;\n}\n"},
      {"kotlin", "fun main() {\n    val x = 2\n    val y = -x\n    val z = y - x\n}\n"},
  };
  for (const auto& [language, code] : programs) {
    auto program = LowerMatrixLanguage(language, code);
    ASSERT_TRUE(program.ok()) << language << ": " << program.error().Text();
    std::vector<std::string> operations;
    for (const UniversalASTNode& n : (*program)->UniversalAST->Nodes) {
      auto kind = n.Fields.find("kind");
      auto op = n.Fields.find("operation");
      if (kind == n.Fields.end() || op == n.Fields.end() || !kind->second.is_string()) continue;
      const json::Value* semantics = op->second.Find("semantics");
      // The name sits two levels down, in semantics.operation of the operation record. Records
      // without it are skipped, so the list holds only nodes that state such an operation.
      const json::Value* operation = semantics == nullptr ? nullptr : semantics->Find("operation");
      if (operation != nullptr && operation->is_string()) {
        operations.push_back(kind->second.text() + " " + operation->text());
      }
    }
    // The whole list is compared, in node order: -x gives "unary negate" and y - x gives "binary
    // subtract", and a third entry would fail the test as much as a missing one.
    EXPECT_EQ(operations, (std::vector<std::string>{"unary negate", "binary subtract"})) << language;
  }
}

// The committed "sums" bundle of the table tests, relabelled as language
// "c" in a temporary directory: it parses sums of numbers.
std::string CBundle(const Scratch& scratch) {
  // The bundle lives below the scratch directory, so the caller must keep that object alive while
  // the returned path is in use.
  return testutil::RelabelledSumsBundle(std::filesystem::path(scratch.path()) / "exec", "c");
}

TEST(LowerMatrix, TableRoutesWithABundle) {
  Scratch scratch;
  const std::string bundle = CBundle(scratch);
  // This is declared after the scratch directory and so destroyed before it: the variable is
  // restored before the directory it points into is removed.
  ScopedEnv env("QUILLMORPH_EXECUTION_READY_DIR", bundle);
  auto direct = LowerMatrixLanguageFromTables("c", "1 + 2", bundle);
  ASSERT_TRUE(direct.ok()) << direct.error().Text();
  auto program = LowerMatrixLanguage("c", "1 + 2");
  ASSERT_TRUE(program.ok()) << program.error().Text();
  const UniversalASTDocument& u = *(*program)->UniversalAST;
  // The producer's events give the program: a sum of two literals.
  EXPECT_EQ(u.Metadata.at("frontend_route"), "TABLE_PLUS_GENERIC_PRODUCER");
  std::vector<std::string> shape;
  for (const UniversalASTNode& n : u.Nodes) {
    universalDecodedCommon common;
    ASSERT_FALSE(decodeUniversalCommon(n, common));
    if (!common.Operation.Operator.empty()) shape.push_back(n.StructuralKind + " " + common.Operation.Operator);
    if (!common.Operation.LiteralKind.empty()) {
      shape.push_back(n.StructuralKind + " " + common.Operation.LiteralKind + " " + common.Operation.Text);
    }
  }
  EXPECT_EQ(shape, (std::vector<std::string>{"OperationExpr +", "LiteralExpr number 1", "LiteralExpr number 2"}));
  EXPECT_EQ(u.Metadata.at("frontend_table_bundle_language"), "c");
  // Only the length of the hash is fixed, so the test does not depend on the exact contents of the
  // bundle.
  EXPECT_EQ(u.Metadata.at("frontend_table_bundle_hash").size(), 64u);
  EXPECT_EQ((*program)->Metadata, u.Metadata);
  EXPECT_TRUE((*program)->CompatibilityR.empty());
  ASSERT_TRUE(u.Surface);
  EXPECT_EQ(u.Surface->ByteLength, 5);

  // Text the tables cannot parse takes the canonicaliser route, and nothing
  // of the failed parse shows.
  auto fallback = LowerMatrixLanguage("c", "int x = 1;\n");
  ASSERT_TRUE(fallback.ok()) << fallback.error().Text();
  EXPECT_EQ((*fallback)->UniversalAST->Metadata.at("frontend_route"), "CANONICALIZE_ONLY");
  EXPECT_FALSE((*fallback)->UniversalAST->Metadata.count("frontend_table_bundle_hash"));
}

TEST(LowerMatrix, BothRoutesFailing) {
  // Without a bundle the canonicaliser's error comes back alone; with one
  // whose parse fails too, the canonicaliser's error leads and stays the
  // cause, followed by the table route's.
  const std::string bad = "x = (1 +\n";
  // This call must come before the variable is set, so that it yields the canonicaliser's error
  // alone to compare with.
  auto alone = LowerMatrixLanguage("c", bad);
  ASSERT_FALSE(alone.ok());
  Scratch scratch;
  ScopedEnv env("QUILLMORPH_EXECUTION_READY_DIR", CBundle(scratch));
  auto both = LowerMatrixLanguage("c", bad);
  ASSERT_FALSE(both.ok());
  const std::string text = both.error().Text();
  // rfind with position 0 can only match at the start, so the result 0 means that the text begins
  // with this prefix; what the parser says after it is left open.
  EXPECT_EQ(text.rfind(alone.error().Text() + "; table-driven route: parse: ", 0), 0u) << text;
  EXPECT_EQ(both.error().Cause().Text(), alone.error().Text());
}

TEST(LowerMatrix, ProgramMetadataFollowsTheUAST) {
  auto program = LowerMatrixLanguage("python", "x = 1\n");
  ASSERT_TRUE(program.ok()) << program.error().Text();
  // One call must change both copies of the metadata, the program's and that of its UAST, which
  // the route tests expect to be equal.
  setProgramMetadata(**program, "frontend_route", "NATIVE_ORACLE_RESCUE");
  EXPECT_EQ((*program)->Metadata.at("frontend_route"), "NATIVE_ORACLE_RESCUE");
  EXPECT_EQ((*program)->UniversalAST->Metadata.at("frontend_route"), "NATIVE_ORACLE_RESCUE");
}

}  // namespace
}  // namespace qm
