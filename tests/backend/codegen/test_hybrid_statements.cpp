// The hybrid retry of a statement over a statement writer double: native
// attempts that succeed, refusals retried in the runtime form, ineligible
// errors, failed runtime attempts, and that every refused attempt leaves no
// trace in the generation state.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "backend/codegen/runtime/hybrid_statements.h"
#include "codegen_graph.h"

namespace qm {
namespace {

// A statement writer double: statement id k writes "native k" or "runtime
// k", declares "v<k>", takes a fresh name and registers a helper on the way,
// and fails as the test says for each form.
struct Writer {
  std::map<int64_t, std::string> nativeError;
  std::map<int64_t, std::string> runtimeError;
  std::vector<std::string> calls;  // "<id>:<native|runtime>:<hybridFallback>"

  statementWriter core() {
    return [this](targetGen& g, const uastExecutionGraph&, int64_t id) -> Error {
      calls.push_back(std::to_string(id) + ":" + (g.nativeDirect ? "native" : "runtime") + ":" +
                      (g.hybridFallback ? "1" : "0"));
      g.line((g.nativeDirect ? "native " : "runtime ") + std::to_string(id));
      g.declared.back().insert("v" + std::to_string(id));
      g.freshName("t");
      g.requireHelper("helper." + std::to_string(id) + (g.nativeDirect ? ".native" : ".runtime"), "h");
      g.cValues.insert("c" + std::to_string(id));
      g.uastActiveInline.insert(id);
      g.breakContexts.push_back(breakContext{.clause = true});
      const auto& errors = g.nativeDirect ? nativeError : runtimeError;
      auto it = errors.find(id);
      if (it != errors.end()) return Error::New(it->second);
      g.uastActiveInline.erase(id);
      g.breakContexts.pop_back();
      return {};
    };
  }
};

targetGen Hybrid() {
  targetGen g;
  g.target = "go";
  g.nativeDirect = true;
  g.hybridFallback = true;
  return g;
}

// The restorable state as one comparable text.
std::string State(const targetGen& g) {
  std::string out = g.b + "|indent=" + std::to_string(g.indent) + "|temp=" + std::to_string(g.temp) + "|declared=";
  for (const auto& scope : g.declared) {
    for (const std::string& n : scope) out += n + ",";
    out += ";";
  }
  out += "|helpers=";
  for (const std::string& h : g.helperRequirements) out += h + ",";
  out += "|used=";
  for (const std::string& n : g.usedNames) out += n + ",";
  out += "|c=";
  for (const std::string& n : g.cValues) out += n + ",";
  out += "|inline=" + std::to_string(g.uastActiveInline.size()) + "|breaks=" + std::to_string(g.breakContexts.size());
  out += std::string("|runtime=") + (g.runtimeUsed ? "1" : "0");
  return out;
}

TEST(HybridRetry, Eligibility) {
  struct Row {
    std::string text;
    bool eligible;
  };
  const std::vector<Row> rows = {
      {"DIRECT_NATIVE_UNAVAILABLE: target go lacks a native pointer form", true},
      {"wrapped: DIRECT_NATIVE_UNAVAILABLE: index arity", true},
      {"DIRECT_NATIVE_UNAVAILABLE: unsupported UAST node Foo/3", true},
      {"unsupported UAST construct", true},
      {"universal node 4 kind \"weird\" has no direct expression lowering", true},
      {"helper has no native form", true},
      {"universal node 4 lacks required \"value\" child", false},
      {"lazy effectful argument requires a promise in this function body", false},
      {"direct_native_unavailable: lower case", false},
      {"", false},
  };
  for (const Row& r : rows) {
    Error err = r.text.empty() ? Error() : Error::New(r.text);
    EXPECT_EQ(hybridFallbackEligible(err), r.eligible) << r.text;
  }
}

TEST(HybridRetry, AllNativeStaysNative) {
  testgen::Graph graph;
  Writer w;
  targetGen g = Hybrid();
  for (int64_t id : {1, 2, 3}) ASSERT_FALSE(hybridRetry(g, graph.graph(), id, w.core()));
  EXPECT_EQ(g.b, "native 1\nnative 2\nnative 3\n");
  EXPECT_FALSE(g.runtimeUsed);
  EXPECT_TRUE(g.nativeDirect);
  EXPECT_TRUE(g.hybridFallback);
  // The native attempt runs with the retry switched off, so nested
  // statements are part of it.
  EXPECT_EQ(w.calls, (std::vector<std::string>{"1:native:0", "2:native:0", "3:native:0"}));
}

TEST(HybridRetry, RefusedStatementIsWrittenAgainInRuntimeForm) {
  testgen::Graph graph;
  Writer w;
  w.nativeError[2] = "DIRECT_NATIVE_UNAVAILABLE: call \"f\" has no native contract for target \"go\" (arguments: )";
  targetGen g = Hybrid();
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 1, w.core()));
  const std::string before = State(g);
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 2, w.core()));
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 3, w.core()));
  EXPECT_EQ(g.b, "native 1\nruntime 2\nnative 3\n");
  EXPECT_TRUE(g.runtimeUsed);
  EXPECT_TRUE(g.nativeDirect);
  EXPECT_TRUE(g.hybridFallback);
  EXPECT_EQ(w.calls, (std::vector<std::string>{"1:native:0", "2:native:0", "2:runtime:1", "3:native:0"}));
  // The refused attempt left nothing: its helper is gone and the runtime
  // attempt drew the same fresh-name number again.
  EXPECT_FALSE(g.helperSources.contains("helper.2.native"));
  EXPECT_TRUE(g.helperSources.contains("helper.2.runtime"));
  EXPECT_EQ(g.generatedAt.at("__zdo_t_2"), 2);
  EXPECT_EQ(g.temp, 3);
  EXPECT_NE(before, State(g));
}

// m <- max(c(x, 7)) has no native form; print(m), and m <- m + 1, would
// take its runtime value for a plain one, so they go to the runtime form
// without a native attempt; print(y) and the statements before stay native.
TEST(HybridRetry, StatementsOnARuntimeValueAreWrittenInRuntimeForm) {
  testgen::Graph graph;
  const int64_t first = graph.Assign("y", graph.Num("2"));
  const int64_t refused = graph.Assign("m", graph.CallNamed("max", {graph.CallNamed("c", {graph.Id("x"), graph.Num("7")})}));
  const int64_t reads = graph.ExprStmt(graph.CallNamed("print", {graph.Id("m")}));
  const int64_t other = graph.ExprStmt(graph.CallNamed("print", {graph.Id("y")}));
  const int64_t binds = graph.Assign("m", graph.Bin("+", graph.Id("y"), graph.Num("1")));
  Writer w;
  w.nativeError[refused] = "DIRECT_NATIVE_UNAVAILABLE: call \"max\" has no native contract for target \"go\"";
  targetGen g = Hybrid();
  for (int64_t id : {first, refused, reads, other, binds}) ASSERT_FALSE(hybridRetry(g, graph.graph(), id, w.core()));
  const auto call = [](int64_t id, const std::string& form) {
    return std::to_string(id) + ":" + form + ":" + (form == "native" ? "0" : "1");
  };
  EXPECT_EQ(w.calls, (std::vector<std::string>{call(first, "native"), call(refused, "native"), call(refused, "runtime"),
                                               call(reads, "runtime"), call(other, "native"), call(binds, "runtime")}));
  EXPECT_EQ(g.runtimeHeld, (std::set<std::string>{"m"}));
  // A refused runtime attempt binds nothing.
  targetGen h = Hybrid();
  w.runtimeError[refused] = "runtime form refused";
  EXPECT_EQ(hybridRetry(h, graph.graph(), refused, w.core()).Text(), "runtime form refused");
  EXPECT_TRUE(h.runtimeHeld.empty());
}

TEST(HybridRetry, IneligibleErrorIsReturnedAfterTheRestore) {
  testgen::Graph graph;
  Writer w;
  w.nativeError[2] = "universal node 2 lacks required \"value\" child";
  targetGen g = Hybrid();
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 1, w.core()));
  const std::string before = State(g);
  Error err = hybridRetry(g, graph.graph(), 2, w.core());
  EXPECT_EQ(err.Text(), "universal node 2 lacks required \"value\" child");
  EXPECT_EQ(State(g), before);
  EXPECT_EQ(w.calls.size(), 2u);  // no runtime attempt
  EXPECT_TRUE(g.nativeDirect);
  EXPECT_TRUE(g.hybridFallback);
}

TEST(HybridRetry, FailedRuntimeAttemptRestoresTheStateBeforeTheStatement) {
  testgen::Graph graph;
  Writer w;
  w.nativeError[2] = "DIRECT_NATIVE_UNAVAILABLE: unsupported UAST node Foo/2";
  w.runtimeError[2] = "runtime writer failed";
  targetGen g = Hybrid();
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 1, w.core()));
  const std::string before = State(g);
  Error err = hybridRetry(g, graph.graph(), 2, w.core());
  EXPECT_EQ(err.Text(), "runtime writer failed");
  // The checkpoint restored twice gives exactly the earlier state, with
  // runtimeUsed back off.
  EXPECT_EQ(State(g), before);
  EXPECT_FALSE(g.runtimeUsed);
  EXPECT_TRUE(g.nativeDirect);
  EXPECT_TRUE(g.hybridFallback);
}

TEST(HybridRetry, RuntimeUsedStaysOnceSetByAnEarlierStatement) {
  testgen::Graph graph;
  Writer w;
  w.nativeError[1] = "DIRECT_NATIVE_UNAVAILABLE: x";
  w.nativeError[2] = "DIRECT_NATIVE_UNAVAILABLE: y";
  w.runtimeError[2] = "runtime writer failed";
  targetGen g = Hybrid();
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 1, w.core()));
  EXPECT_TRUE(g.runtimeUsed);
  EXPECT_TRUE(hybridRetry(g, graph.graph(), 2, w.core()));
  EXPECT_TRUE(g.runtimeUsed);
  EXPECT_EQ(g.b, "runtime 1\n");
}

TEST(HybridRetry, NamesOfARefusedStatementAreNotDeclared) {
  testgen::Graph graph;
  Writer w;
  w.nativeError[5] = "DIRECT_NATIVE_UNAVAILABLE: z";
  targetGen g = Hybrid();
  g.declared = {{"outer"}};
  ASSERT_FALSE(hybridRetry(g, graph.graph(), 5, w.core()));
  // Declared once, by the runtime attempt itself.
  EXPECT_EQ(g.declared.back(), (std::set<std::string>{"outer", "v5"}));
  EXPECT_EQ(g.cValues, std::set<std::string>{"c5"});
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(GenerationCheckpoint, NameSetsRollBackToTheirMarks) {
  nameSet names{"a", "b"};
  const std::size_t mark = names.mark();
  names.insert("c");
  names.insert("a");  // already there: nothing enters
  EXPECT_EQ(names.mark(), mark + 1);
  names.rollback(mark);
  EXPECT_EQ(names, (std::set<std::string>{"a", "b"}));
  // A copy keeps the record, so a copy put back later rolls back alike.
  names.insert("d");
  nameSet copy = names;
  copy.rollback(mark);
  EXPECT_EQ(copy, (std::set<std::string>{"a", "b"}));
}

TEST(GenerationCheckpoint, RestoreTakesOutWhatCameAfter) {
  targetGen g;
  g.target = "go";
  g.usedNames = std::set<std::string>{"seed"};
  g.line("kept");
  g.declared.back().insert("x");
  const targetGenCheckpoint cp = g.checkpoint();
  for (int round = 0; round < 2; ++round) {
    g.line("dropped");
    g.declared.back().insert("y");
    g.declared.push_back({"inner"});
    (void)g.freshName("t");
    g.cValues.insert("c");
    g.directVectors.insert("v");
    // A writer that saves the scopes and puts them back whole.
    const std::vector<nameSet> saved = g.declared;
    g.declared.back().insert("z");
    g.declared = saved;
    g.restore(cp);
    EXPECT_EQ(g.b, "kept\n");
    ASSERT_EQ(g.declared.size(), 1u);
    EXPECT_EQ(g.declared[0], (std::set<std::string>{"x"}));
    EXPECT_EQ(g.usedNames, (std::set<std::string>{"seed"}));
    EXPECT_TRUE(g.cValues.empty());
    EXPECT_TRUE(g.directVectors.empty());
    EXPECT_EQ(g.temp, 0);
  }
}

}  // namespace
}  // namespace qm
