/*
 * Checks how requests turn into responses at several depths: single requests go through apply,
 * finished responses through json::Marshal or EncodeResponse, and a whole batch through RunBatch,
 * which reads a file descriptor. Failures met on the way are expected back as text in the error
 * field of the response they belong to, with the exact wording pinned. The parse test sets the
 * graph kept by Parse beside the one matrixir::Canonicalize builds from the same source. The
 * package test installs a probe with a free function and sets environment variables, so its
 * fixture has to clear the probe afterwards.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../backend/modules/module_fixtures.h"
#include "backend/modules/package_import.h"
#include "backend/modules/sp_forms.h"
#include "manytomany/driver.h"
#include "manytomany/pipeline.h"
#include "matrixir/canonicalize.h"
#include "matrixir/graph.h"
#include "matrixir/lexer.h"
#include "support/fault.h"
#include "support/json.h"

namespace qm {
namespace {

TEST(Driver, FaultBoundaryKeepsWhatWasSet) {
  Response r;
  r.id = "x";
  // The callback writes into the caller's response by reference, so the code assigned before the
  // fault survives and the boundary only adds the error.
  withFaultBoundary(r, [](Response& resp) {
    resp.code = "partial";
    Fault("sparse matrix cell out of range");
  });
  EXPECT_EQ(r.code, "partial");
  EXPECT_EQ(r.error, "panic: sparse matrix cell out of range");

  Response ok;
  withFaultBoundary(ok, [](Response& resp) { resp.code = "done"; });
  EXPECT_EQ(ok.code, "done");
  EXPECT_EQ(ok.error, "");

  Response other;
  // A standard library exception is reported like a Fault: its what() text behind the same "panic:
  // " prefix.
  withFaultBoundary(other, [](Response&) { throw std::length_error("vector too long"); });
  EXPECT_EQ(other.error, "panic: vector too long");
}

TEST(Driver, TokenBudgetAppliesToEveryMode) {
  const std::string code = "x = 1 + 2\nprint(x)\n";
  const int64_t count = static_cast<int64_t>(matrixir::CountLexemes("python", code));
  // With more than 3 tokens, count - 1 is still a positive limit, so the refusal below comes from
  // a real budget and not from a zero one.
  ASSERT_GT(count, 3);
  for (const char* mode : {"analyze", "embedded", "semantic", "", "fanout"}) {
    Request req;
    req.id = "b";
    req.source = "python";
    req.code = code;
    req.mode = mode;
    req.max_tokens = count - 1;
    // The limit is inclusive: a budget of count - 1 refuses the text in each listed mode, the
    // empty one too, and a budget of count lets it through. A refused request carries neither code
    // nor analysis.
    Response over = apply(req);
    EXPECT_EQ(over.error, "RESOURCE_LIMIT: lexical matrix has " + std::to_string(count) +
                              " tokens, audit limit " + std::to_string(count - 1))
        << mode;
    EXPECT_EQ(over.code, "");
    EXPECT_FALSE(over.analysis.has_value());

    req.max_tokens = count;
    Response exact = apply(req);
    // Only the limit error is ruled out, because a mode may still fail for a reason of its own
    // once the budget has let the request in.
    EXPECT_EQ(exact.error.find("RESOURCE_LIMIT"), std::string::npos) << mode;
  }
}

TEST(Driver, AnalyzeCarriesTheParseError) {
  // A program the frontend reads has no graph error and the relation graph
  // of its canonical actions (a root, one syntax edge to each action, a
  // control edge from each action to the next, every relation known); one
  // it refuses keeps the frontend's text as the graph error, with the
  // relation fields zero.
  struct Case {
    const char* code;
    // An empty string marks a program that parses and selects the branch with real counts below.
    const char* graph_error;
  };
  // Positions in the messages count from zero: in "def f(:" the open bracket is character 5, and
  // in "print(x))" the second closing bracket is character 8.
  const Case cases[] = {
      {"x = 1\nprint(x)\n", ""},
      {"def f(:\n", "unclosed delimiter \"(\" at 5"},
      {"print(x))\n", "unmatched delimiter \")\" at 8"},
  };
  for (const Case& c : cases) {
    Request req;
    req.mode = "analyze";
    req.source = "python";
    req.code = c.code;
    Response r = apply(req);
    // A source that does not parse is no failure of the analyze request: the error stays empty and
    // the analysis carries the frontend's text.
    ASSERT_EQ(r.error, "") << c.code;
    ASSERT_TRUE(r.analysis.has_value()) << c.code;
    const matrixir::GraphAnalysis& a = *r.analysis;
    EXPECT_EQ(a.graph_error, c.graph_error) << c.code;
    auto json = json::Marshal(r);
    ASSERT_TRUE(json.ok()) << json.error().Text();
    if (*c.graph_error == '\0') {
      ASSERT_GT(a.node_count, 1) << c.code;
      // One node is the root and the rest are actions. With a node_count of 3 the expected
      // relation counts are [2,1,0,0,0]: two syntax edges from the root and one control edge
      // between the two actions.
      const int64_t actions = a.node_count - 1;
      const std::string counts = "\"relation_counts\":[" + std::to_string(actions) + "," +
                                 std::to_string(actions - 1) + ",0,0,0],\"relation_known\":[1,1,1,1,1],";
      EXPECT_NE(json->find(counts), std::string::npos) << *json;
    } else {
      EXPECT_EQ(a.node_count, 0) << c.code;
      const std::string zero = "\"relation_counts\":[0,0,0,0,0],\"relation_known\":[0,0,0,0,0],\"node_count\":0,";
      // Searching for the joined text also pins the key order, since graph_error must follow
      // node_count directly.
      EXPECT_NE(json->find(zero + "\"graph_error\":"), std::string::npos) << *json;
    }
  }

  // An unknown language, unlike a parse error, fails the request itself and leaves no analysis
  // behind.
  Request req;
  req.mode = "analyze";
  req.source = "cobol";
  req.code = "x = 1\n";
  Response bad = apply(req);
  EXPECT_EQ(bad.error, "unknown matrix language \"cobol\"");
  EXPECT_FALSE(bad.analysis.has_value());
}

// The frontend's canonicaliser hands its graph of canonical actions to the
// parsed program (which analyze reads rather than canonicalise the source a
// second time): the graph the canonicaliser builds from the source, held by
// the parsed program alone. A program read from a text the frontend changed
// first (C# blanked of a directive) carries none.
TEST(Driver, ParseHandsOverTheCanonicalisersGraph) {
  struct Case {
    const char* language;
    const char* code;
    bool carried;
  };
  const Case cases[] = {
      {"python", "x = 1\nfor i in range(3):\n    x = x + i\nprint(x)\n", true},
      {"r", "x <- 2\nif (x > 1) {\n  print(x)\n}\n", true},
      {"java", "public class Main { public static void main(String[] a) { int x = 3; System.out.println(x); } }\n", true},
      {"csharp", "using System;\nclass P { static void Main() { Console.WriteLine(2); } }\n", true},
      {"csharp", "#pragma warning disable\nusing System;\nclass P { static void Main() { Console.WriteLine(2); } }\n",
       false},
  };
  for (const Case& c : cases) {
    Result<Program> parsed = Parse(c.language, c.code);
    ASSERT_TRUE(parsed.ok()) << c.language << ": " << parsed.error().Text();
    ASSERT_NE(parsed->Semantic, nullptr);
    EXPECT_EQ(parsed->Semantic->CanonicalGraph, nullptr) << c.language;
    if (!c.carried) {
      EXPECT_EQ(parsed->Graph, nullptr) << c.language;
      continue;
    }
    ASSERT_NE(parsed->Graph, nullptr) << c.language;
    // A separate canonicalisation of the same source is the reference. The graphs are compared by
    // node count and relation counts, not node by node.
    Result<matrixir::CanonicalProgram> canonical = matrixir::Canonicalize(c.language, c.code);
    ASSERT_TRUE(canonical.ok()) << c.language << ": " << canonical.error().Text();
    ASSERT_NE(canonical->Graph, nullptr);
    // More than one node is demanded so that two graphs holding nothing but a root cannot pass as
    // a match.
    EXPECT_GT(parsed->Graph->Nodes.size(), 1u) << c.language;
    EXPECT_EQ(parsed->Graph->Nodes.size(), canonical->Graph->Nodes.size()) << c.language;
    EXPECT_EQ(parsed->Graph->RelationCounts().values(), canonical->Graph->RelationCounts().values()) << c.language;
  }
}

TEST(Driver, ResponseKeysInOrderAndOmitted) {
  Response r;
  r.id = "";
  // The id is written even when empty, while the other empty fields are left out.
  EXPECT_EQ(*json::Marshal(r), "{\"id\":\"\"}");
  r.id = "a";
  r.semantic_json = "s";
  r.code = "c";
  r.error = "e";
  Response child;
  child.id = "go";
  r.results.push_back(child);
  // The keys follow a fixed order and not the order of assignment: semantic_json was set before
  // code but comes last. The nested response drops its empty fields in the same way.
  EXPECT_EQ(*json::Marshal(r), R"({"id":"a","code":"c","error":"e","results":[{"id":"go"}],"semantic_json":"s"})");
}

TEST(Driver, AResponseThatCannotBeEncodedBecomesItsOwnError) {
  struct Case {
    double value;
    std::string want;  // the whole encoded response
  };
  const std::vector<Case> cases = {
      {std::nan(""), R"({"id":"r7","error":"json: unsupported value: NaN"})"},
      {HUGE_VAL, R"({"id":"r7","error":"json: unsupported value: +Inf"})"},
      {-HUGE_VAL, R"({"id":"r7","error":"json: unsupported value: -Inf"})"},
  };
  for (const Case& c : cases) {
    Response r;
    r.id = "r7";
    r.code = "kept only when the response encodes";
    r.analysis = matrixir::BuildGraphAnalysis("r", "x <- 1").value();
    // JSON has no form for NaN or an infinity, so this one value makes the whole response
    // impossible to encode. The replacement keeps the id and the error and drops the code set
    // above.
    r.analysis->semantic.Set(3, c.value);
    EXPECT_EQ(EncodeResponse(r), c.want) << c.value;
  }
  Response fine;
  fine.id = "ok";
  fine.analysis = matrixir::BuildGraphAnalysis("r", "x <- 1").value();
  EXPECT_EQ(EncodeResponse(fine), json::Marshal(fine).value());
}

// A package import whose analysis worker fails (here an allocation failure
// thrown into it) fails the request that named the package, with the failure
// as its error; the batch's next request is answered.
class DriverPackageFault : public testutil::ScratchDirTest {
 protected:
  void TearDown() override {
    // The probe captures a local vector of the test body by reference. Left installed, it would
    // write to a dead object at the next package analysis.
    SetPackageAnalysisProbe(nullptr);
    ScratchDirTest::TearDown();
  }
};

TEST_F(DriverPackageFault, AFailedAnalysisWorkerFailsItsRequestOnly) {
  // A package of the Go root, analysed by the worker pool without a network.
  testmod::WriteText(dir_ / "goroot/src/mylib/lib.go", "package mylib\n\nfunc F() int { return 2 }\n");
  testmod::ScopedEnv goroot("GOROOT", (dir_ / "goroot").string());
  testmod::ScopedEnv base("SEMANTIC_MODULE_BASE", (dir_ / "base").string());
  std::vector<std::string> probed;
  SetPackageAnalysisProbe([&](const std::string& path) {
    // The path is recorded before the throw, because the expected error text below quotes it.
    probed.push_back(path);
    throw std::bad_alloc();
  });
  auto program = testmod::GraphProgram({{"FunctionDecl", "main"}});
  program->UniversalAST->Evaluation = "eager_left_to_right";
  // The module reference travels inside the encoded program, and it is what makes the first
  // request need a package import.
  program->UniversalAST->Origin.Modules = {"pkg:go:mylib"};
  auto sp = MarshalSemanticSP(program.get());
  ASSERT_TRUE(sp.ok()) << sp.error().Text();
  const std::filesystem::path batch = dir_ / "batch.json";
  testmod::WriteText(batch, R"([{"id":"linked","mode":"from-semantic-sp","target":"python","code":)" +
                                json::Quoted(*sp) +
                                R"(},{"id":"next","source":"python","target":"python","code":"print(2)\n"}])");
  const int fd = ::open(batch.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunBatch(fd, out, err);
  ::close(fd);
  EXPECT_EQ(status, 0) << err.str();
  // This must be an assertion that stops the test, since probed[0] is read next.
  ASSERT_EQ(probed.size(), 1u);
  // Both answers stand in request order in one array, and the status is 0 although the first
  // request failed.
  EXPECT_EQ(out.str(), R"([{"id":"linked","error":"MODULE_NOT_INSTALLED \"pkg:go:mylib\": automatic go package )"
                       R"(import failed: analysing )" +
                           probed[0] + R"(: std::bad_alloc"},{"id":"next","code":"\nprint(int(2))\n"}])" + "\n");
  EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace qm
