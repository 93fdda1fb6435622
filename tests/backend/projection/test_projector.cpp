// The emission ladder of the projector, with a generator double (which mode
// ran, what it wrote) and, for the syntax checks, stub checker tools on a
// private search path.
#include "backend/projection/projector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "backend/exec/execution_graph.h"
#include "manytomany/checker.h"
#include "projection_doubles.h"
#include "support/format.h"

namespace qm {
namespace {

using namespace testproj;
namespace fs = std::filesystem;

// Dereferences the lookup result with no check, so the id must be one targetSpec knows. Aliases
// and unknown names are tested through Emit instead.
const TargetSpec& Spec(std::string_view id) { return *targetSpec(id); }

// Project returns a Doc rather than text, so it is laid out here with a four-space indent and "\n"
// line ends before it is compared.
std::string Print(const Doc& doc) { return UniversalFormatter{"    ", "\n"}.Format(doc); }

using M = GeneratorMode;

// Each case scripts the double, projects the same program and compares both the result and the
// exact sequence of generator modes. The longest route is native, native again on the lowered
// copy, hybrid, runtime.
TEST(Projector, LadderRoutes) {
  const std::string marked = "x <- RValue(1)\n";  // uses the compatibility runtime
  // The leading class word is what lets the ladder go on after a native failure. The second case
  // fails with a text that lacks it and stops after a single call.
  const Error worded = Error::New("DIRECT_NATIVE_UNAVAILABLE: call \"f\" has no native contract");
  struct Case {
    std::string name;
    std::string target;
    std::function<void(Doubles&)> setup;
    std::string want;  // text, or "error: ..." for an error
    // Modes in the order they ran. A second Native entry is the attempt on the lowered copy, since
    // both attempts use the same mode.
    std::vector<M> calls;
  };
  std::vector<Case> cases = {
      {"accepted native text", "go", [](Doubles&) {}, "native text\n", {M::Native}},
      {"native failure without the class word ends the ladder", "go",
       [](Doubles& d) { d.Text(M::Native, Error::New("universal node 3 lacks required \"value\" child")); },
       "error: universal node 3 lacks required \"value\" child", {M::Native}},
      {"c goes straight to the runtime form", "c", [&](Doubles& d) { d.Text(M::Native, worded); },
       "runtime text\n", {M::Native, M::Runtime}},
      {"lowered native fails too, hybrid succeeds", "go", [&](Doubles& d) { d.Text(M::Native, worded); },
       "hybrid text\n", {M::Native, M::Native, M::Hybrid}},
      {"hybrid fails, runtime", "rust",
       [&](Doubles& d) {
         // The scripted answer belongs to the mode, not to one call, so the attempt on the lowered
         // copy fails with the same error and Native appears twice in the expected calls.
         d.Text(M::Native, worded);
         d.Text(M::Hybrid, Error::New("hybrid refused"));
       },
       "runtime text\n", {M::Native, M::Native, M::Hybrid, M::Runtime}},
      {"runtime failure is returned", "c",
       [&](Doubles& d) {
         // For c neither the lowered attempt nor the hybrid form is tried, so scripting these two
         // modes is enough to make the whole ladder fail.
         d.Text(M::Native, worded);
         // The runtime form is the last rung: nothing is left to fall back to, so its error is the
         // one the caller sees.
         d.Text(M::Runtime, Error::New("runtime refused"));
       },
       "error: runtime refused", {M::Native, M::Runtime}},
      {"lowering fails: hybrid without a lowered attempt", "go",
       [&](Doubles& d) {
         d.Text(M::Native, worded);
         // The program has call nodes, and with the empty registry below no rule can take them.
         // Lowering therefore stops with residuals, and there is no lowered copy to hand to the
         // generator.
         d.unsupported = [](UniversalASTDocument&) { return std::vector<std::string>{"call"}; };
         d.registry = [] { return std::vector<UniversalLoweringRule>{}; };
       },
       "hybrid text\n", {M::Native, M::Hybrid}},
      {"native text using the runtime is regenerated", "go", [&](Doubles& d) { d.Text(M::Native, marked); },
       "runtime text\n", {M::Native, M::Runtime}},
      {"native text the checker rejects is regenerated", "go",
       [](Doubles& d) { d.check = {true, false, "other: bad"}; }, "runtime text\n", {M::Native, M::Runtime}},
      {"native text the checker accepts", "go", [](Doubles& d) { d.check = {true, true, ""}; }, "native text\n",
       {M::Native}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Program and double are new for each case, so the recorded calls start empty and no scripted
    // answer carries over.
    Parsed p = ParseR(kIfElse);
    Doubles d;
    c.setup(d);
    ProjectionServices s = d.Services();
    auto doc = UniversalTargetProjector(s).Project(*p.doc, Spec(c.target));
    std::string got = doc.ok() ? Print(*doc) : "error: " + doc.error().Text();
    EXPECT_EQ(got, c.want);
    // The text alone would not tell the routes apart: "runtime text" comes after Native, Native,
    // Hybrid, Runtime for rust but after Native, Runtime for c.
    EXPECT_EQ(d.calls, c.calls);
  }
}

TEST(Projector, LoweredRungEmitsTheLoweredCopy) {
  // The generator has no native form for a document whose comparison is not
  // yet lowered; the lowering marks it, and the lowered copy is emitted.
  Parsed p = ParseR(kIfElse);
  // The id is taken from the input and used later to find the same node in the lowered copy, which
  // works because the rewrite keeps node ids.
  const int64_t binary = NodesOfKind(*p.doc, "binary").at(0);
  Doubles d;
  // Reports greater_than until the rewrite has changed the operation, then an empty list, which
  // ends the lowering as proven. The empty() test guards the [0] index and also keeps a vanished
  // comparison from counting as lowered.
  d.unsupported = [](UniversalASTDocument& u) {
    return NodesOfKind(u, "binary").empty() || OperationOf(u, NodesOfKind(u, "binary")[0]) == "greater_than"
               ? std::vector<std::string>{"greater_than"}
               : std::vector<std::string>{};
  };
  // Picked by position, so a change in the order of the built-in rules would silently select
  // another one. Only the source semantic is replaced; the rewrite and the other fields stay as
  // they are.
  UniversalLoweringRule rule = UniversalLoweringRules()[4];  // control.short_circuit: canonical "if"
  rule.SourceSemantic = "greater_than";
  d.registry = [&] { return std::vector<UniversalLoweringRule>{rule}; };
  ProjectionServices s = d.Services();
  // This replaces the double's own generator, so the lambda has to record the mode itself for the
  // check on d.calls to work.
  s.Generate = [&](std::string_view, std::string_view, const uastExecutionGraph& g, GeneratorMode mode)
      -> Result<std::string> {
    d.calls.push_back(mode);
    // Reads the document behind the graph it was given: the input still says greater_than and
    // fails with the class word, while the lowered copy no longer does and gets its text.
    if (OperationOf(*g.document, binary) == "greater_than") {
      return Error::New("DIRECT_NATIVE_UNAVAILABLE: comparison");
    }
    return std::string("lowered native\n");
  };
  auto text = UniversalTargetProjector(s).Emit(*p.doc, "kotlin");
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(*text, "lowered native\n");
  // The first call is for the input and the second for the lowered copy. No Hybrid entry follows,
  // because the second attempt succeeded.
  EXPECT_EQ(d.calls, (std::vector<M>{M::Native, M::Native}));
  EXPECT_EQ(OperationOf(*p.doc, binary), "greater_than") << "lowering works on a copy";
}

// The first two cases also make a later check fail, so the error that comes back shows which check
// ran first: analysis, then structure contracts, then syntax templates.
TEST(Projector, ChecksComeFirstInOrder) {
  struct Case {
    std::string name;
    std::function<void(Doubles&)> setup;
    std::string error;
  };
  std::vector<Case> cases = {
      {"analysis", [](Doubles& d) {
         d.unsupported = [](UniversalASTDocument&) -> Result<std::vector<std::string>> {
           return Error::New("UNSUPPORTED_TARGET_SEMANTICS: go");
         };
         // Set only to be outranked: if the structure check ran before the analysis, the result
         // would be "structure".
         d.structureError = Error::New("structure");
       },
       "UNSUPPORTED_TARGET_SEMANTICS: go"},
      {"structure contracts", [](Doubles& d) {
         d.structureError = Error::New("PROJECTION_GAP: structure");
         d.templateError = Error::New("template");
       },
       "PROJECTION_GAP: structure"},
      {"syntax templates", [](Doubles& d) { d.templateError = Error::New("TARGET_SYNTAX_TEMPLATE: x"); },
       "TARGET_SYNTAX_TEMPLATE: x"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = ParseR(kIfElse);
    Doubles d;
    c.setup(d);
    ProjectionServices s = d.Services();
    UniversalTargetProjector projector(s);
    EXPECT_EQ(projector.Project(*p.doc, Spec("go")).error().Text(), c.error);
    // The native-only entry point has to run the same checks in the same order as the full ladder.
    EXPECT_EQ(projector.ProjectDirect(*p.doc, Spec("go")).error().Text(), c.error);
    // Covers both calls above: a failed check stops the projection before the generator is asked
    // for anything.
    EXPECT_TRUE(d.calls.empty());
  }
}

// Native-only emission has no rung to fall back to. What the ladder answers by regenerating, such
// as runtime use or rejected syntax, is an error here, and each case makes exactly one generator
// call.
TEST(Projector, DirectOnly) {
  struct Case {
    std::string name;
    std::string target;
    std::function<void(Doubles&)> setup;
    std::string want;
  };
  // The runtime markers found are joined by a comma without a space: a text using both RValue and
  // r_truth is reported as "RValue,r_truth".
  std::vector<Case> cases = {
      {"native text", "swift", [](Doubles&) {}, "native text\n"},
      {"runtime use is refused with its marker", "go",
       [](Doubles& d) { d.Text(M::Native, std::string("var x = RValue(1)\nr_truth(x)\n")); },
       "error: DIRECT_NATIVE_UNAVAILABLE: target go emitted runtime artifact RValue,r_truth"},
      {"rejected syntax carries the diagnostic", "java",
       [](Doubles& d) { d.check = {true, false, "other: Main.java:1: error"}; },
       "error: DIRECT_NATIVE_UNAVAILABLE: target java emitted invalid syntax (other: Main.java:1: error)"},
      {"generator errors come back unchanged", "nim",
       [](Doubles& d) { d.Text(M::Native, Error::New("DIRECT_NATIVE_UNAVAILABLE: no closure")); },
       "error: DIRECT_NATIVE_UNAVAILABLE: no closure"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = ParseR(kIfElse);
    Doubles d;
    c.setup(d);
    ProjectionServices s = d.Services();
    auto text = UniversalTargetProjector(s).EmitDirect(*p.doc, c.target);
    EXPECT_EQ(text.ok() ? *text : "error: " + text.error().Text(), c.want);
    EXPECT_EQ(d.calls, std::vector<M>{M::Native});
  }
}

TEST(Projector, DirectForRIsTheRView) {
  Parsed p = ParseR("x <- 1\nprint(x)\n");
  Doubles d;
  d.check = {true, false, "rejected"};  // neither the checker nor the taint test runs for r
  ProjectionServices s = d.Services();
  auto text = UniversalTargetProjector(s).EmitDirect(*p.doc, "r");
  ASSERT_TRUE(text.ok()) << text.error().Text();
  // An eager program: its calls go through the generated forcing helper.
  EXPECT_NE(text->find("x <- 1\nzdo_eager_1(print, x)\n"), std::string::npos) << *text;
  EXPECT_TRUE(d.calls.empty());
  // An empty list shows that the checker was not called at all, rather than called and its
  // rejection ignored.
  EXPECT_TRUE(d.checked.empty());
}

// By default the double reports nothing unsupported, so lowering succeeds without a rewrite and
// the failures come from the emission step after it. Both entry points must give the same error;
// only ProjectLoweredDirect adds a trace.
TEST(Projector, LoweredEmission) {
  struct Case {
    std::string name;
    std::function<void(Doubles&)> setup;
    std::string error;
  };
  std::vector<Case> cases = {
      {"runtime use", [](Doubles& d) { d.Text(M::Native, std::string("r_call(\"f\")\n")); },
       "DIRECT_NATIVE_UNAVAILABLE: lowered output contains runtime artifact r_call"},
      {"rejected syntax", [](Doubles& d) { d.check = {true, false, "x"}; },
       "DIRECT_NATIVE_UNAVAILABLE: lowered output has invalid syntax"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p = ParseR(kIfElse);
    Doubles d;
    c.setup(d);
    ProjectionServices s = d.Services();
    UniversalTargetProjector projector(s);
    EXPECT_EQ(projector.emitLoweredDirect(*p.doc, Spec("go")).error().Text(), c.error);
    LoweredProjection r = projector.ProjectLoweredDirect(*p.doc, Spec("go"));
    EXPECT_EQ(r.Err.Text(), c.error);
    EXPECT_TRUE(r.Trace.Attempted);
    EXPECT_FALSE(r.Trace.Success);
    // UniversalLower puts a short class such as LOWERING_RESIDUAL in this field. A failure after
    // the lowering puts the full message there, so readers of the trace must expect both.
    EXPECT_EQ(r.Trace.ErrorClass, c.error) << "the whole error text";
    // The status describes the lowering alone, so it can say proven while Success is false.
    // Success is the field that covers the emission too.
    EXPECT_EQ(r.Trace.Status, "LOWERING_PROVEN") << "lowering itself succeeded";
    EXPECT_TRUE(r.Document.absent());
  }
  // Success: the trace of the lowering with the success flag.
  Parsed p = ParseR(kIfElse);
  Doubles d;
  ProjectionServices s = d.Services();
  LoweredProjection ok = UniversalTargetProjector(s).ProjectLoweredDirect(*p.doc, Spec("go"));
  ASSERT_FALSE(ok.Err) << ok.Err.Text();
  EXPECT_TRUE(ok.Trace.Success);
  EXPECT_EQ(ok.Trace.Target, "go");
  EXPECT_EQ(Print(ok.Document), "native text\n");
  // An analysis failure leaves only the target and the attempt in the trace.
  Doubles failing;
  failing.unsupported = [](UniversalASTDocument&) -> Result<std::vector<std::string>> {
    return Error::New("UNSUPPORTED_TARGET_SEMANTICS: go");
  };
  // The trailing underscore keeps the variable from hiding the fs namespace alias.
  ProjectionServices fs_ = failing.Services();
  LoweredProjection refused = UniversalTargetProjector(fs_).ProjectLoweredDirect(*p.doc, Spec("go"));
  EXPECT_EQ(refused.Err.Text(), "UNSUPPORTED_TARGET_SEMANTICS: go");
  EXPECT_EQ(refused.Trace.Target, "go");
  EXPECT_TRUE(refused.Trace.Attempted);
  // UniversalLower given a failing analysis would fill in RESIDUAL_ANALYSIS_FAILED and a status.
  // Empty fields therefore show that the projector stopped before it started the lowering.
  EXPECT_TRUE(refused.Trace.Status.empty() && refused.Trace.BeforeDigest.empty() && refused.Trace.ErrorClass.empty());
}

TEST(Projector, TextFormsAndFreeOperations) {
  Parsed p = ParseR(kIfElse);
  Doubles d;
  ProjectionServices s = d.Services();
  UniversalTargetProjector projector(s);
  EXPECT_EQ(projector.Emit(*p.doc, "golang").error().Text(), "unknown target \"golang\"");
  EXPECT_EQ(projector.EmitDirect(*p.doc, "").error().Text(), "unknown target \"\"");
  // The padded " Kotlin " shows that names are trimmed and compared without regard to case,
  // besides the short aliases.
  for (std::string_view alias : {"c++", "py", "rs", "c#", " Kotlin "}) {
    auto text = projector.Emit(*p.doc, alias);
    EXPECT_TRUE(text.ok()) << alias << ": " << text.error().Text();
  }
  EXPECT_EQ(generateTargetFromUniversal("eager_left_to_right", "go", nullptr, s).error().Text(),
            "missing UAST execution graph");
  // A graph that was never built from a document is refused with the same error as a null pointer.
  uastExecutionGraph empty;
  EXPECT_EQ(generateTargetFromUniversal("eager_left_to_right", "go", &empty, s).error().Text(),
            "missing UAST execution graph");
  auto graph = newUASTExecutionGraph(p.doc);
  ASSERT_TRUE(graph.ok()) << graph.error().Text();
  // The alias loop above recorded native calls. Without this reset the check that the mismatch
  // reaches no generator could not pass.
  d.calls.clear();
  EXPECT_EQ(generateTargetFromUniversal("lazy_demand", "go", graph->get(), s).error().Text(),
            "UAST evaluation contract mismatch");
  EXPECT_TRUE(d.calls.empty());
  // The same graph is accepted once the evaluation named by the caller equals the one stored in
  // the document.
  auto text = generateTargetFromUniversal(p.doc->Evaluation, "go", graph->get(), s);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  EXPECT_EQ(*text, "native text\n");

  TargetSpec nameless;
  EXPECT_EQ(EmitNativeDocument(nameless, "x").error().Text(), "native emitter requires target spec");
  // The tab in the text matters: Print indents with four spaces, so an unchanged tab shows that
  // the text is not laid out again.
  auto wrapped = EmitNativeDocument(Spec("go"), "package main\n\tfunc f() {}\n");
  ASSERT_TRUE(wrapped.ok());
  EXPECT_EQ(Print(*wrapped), "package main\n\tfunc f() {}\n") << "the text prints unchanged";
}

// Stub checker tools on a private search path, the real syntax checker.
class ProjectorWithCheckers : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template must be a writable array and
    // not a string literal.
    char templ[] = "/tmp/qm-projector-tools-XXXXXX";
    ASSERT_NE(::mkdtemp(templ), nullptr);
    dir_ = templ;
    const char* old = std::getenv("PATH");
    // Copied before setenv, which may invalidate the pointer from getenv. An unset PATH is stored
    // as an empty string, because a std::string cannot be built from null.
    old_path_ = old != nullptr ? old : "";
    ::setenv("PATH", dir_.c_str(), 1);
    // Has to come after the PATH change, so that tool lookups remembered from the old path are not
    // used with the new one.
    resetSyntaxToolCacheForTesting();
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    resetSyntaxToolCacheForTesting();
    // With an error_code, remove_all reports a failure there instead of throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The script sets its own PATH because the process's PATH now holds only the private directory,
  // where ordinary commands would not be found.
  void Tool(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    // The temporary stream is destroyed at the end of this statement, so the file is flushed and
    // closed before chmod and before anything runs it.
    std::ofstream(path) << "#!/bin/sh\nPATH=/usr/bin:/bin\n" << body << "\n";
    ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
  }
  std::string dir_;
  std::string old_path_;
};

// A missing tool counts as no verdict, not as a rejection: the unchecked native text is kept by
// the ladder and by native-only emission alike.
TEST_F(ProjectorWithCheckers, AcceptRejectMissing) {
  struct Case {
    std::string name;
    std::string script;  // empty: no tool
    std::string project;  // what the ladder gives
    std::string direct;   // what native-only gives
  };
  std::vector<Case> cases = {
      {"accepting tool", "exit 0", "native text\n", "native text\n"},
      {"rejecting tool", "echo 'program.go:1:1: expected declaration, found x' >&2; exit 2", "runtime text\n",
       "error: DIRECT_NATIVE_UNAVAILABLE: target go emitted invalid syntax ("},
      {"missing tool", "", "native text\n", "native text\n"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    // Removes the stub of the previous case, so that the missing-tool case really finds none.
    fs::remove(dir_ + "/gofmt", ec);
    // The tool keeps its name while its behaviour changes between cases, so what was remembered
    // for the last one must be dropped.
    resetSyntaxToolCacheForTesting();
    if (!c.script.empty()) Tool("gofmt", c.script);
    Parsed p = ParseR(kIfElse);
    Doubles d;
    ProjectionServices s = d.Services();
    // Puts the real checker in place of the double's fixed answer and copies its result into the
    // struct the services use. The generator stays a double.
    s.CheckSyntax = [](std::string_view target, std::string_view text) {
      TargetSyntaxCheck check = CheckTargetSyntax(target, text);
      return ProjectionSyntaxCheck{check.Checked, check.Valid, check.Failure};
    };
    UniversalTargetProjector projector(s);
    auto project = projector.Emit(*p.doc, "go");
    EXPECT_EQ(project.ok() ? *project : "error: " + project.error().Text(), c.project);
    auto direct = projector.EmitDirect(*p.doc, "go");
    std::string got = direct.ok() ? *direct : "error: " + direct.error().Text();
    // Compares only the prefix, because the rejection message goes on with the tool's diagnostic
    // after the opening parenthesis.
    EXPECT_EQ(got.substr(0, c.direct.size()), c.direct);
    // The stub wrote this to standard error, so finding it here shows that the tool's output
    // reaches the caller's error.
    if (!direct.ok()) EXPECT_NE(got.find("expected declaration"), std::string::npos) << got;
  }
}

}  // namespace
}  // namespace qm
