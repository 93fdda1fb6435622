// The translation ladder with test doubles at its seams: every route (direct,
// lowered except for C, each intermediate language in candidate order,
// compatibility), every failure class and stage, module linking, the route
// trace, and the smaller entries of the other modes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "../testing/crossprobe_run.h"
#include "backend/semantic/failure.h"
#include "manytomany/pipeline.h"
#include "support/fault.h"
#include "support/format.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using ProgramPtr = std::shared_ptr<SemanticProgram>;

// Both keys are written by the doubles below, at parse or when a stored form is read. A program
// built without them would make at() throw, so emitter doubles must only meet programs from those
// two places.
std::string TextOf(const SemanticProgram* p) { return p->Metadata.at("text"); }
std::string LangOf(const SemanticProgram* p) { return p->Metadata.at("lang"); }

// A small world of doubles. Programs remember their language and text; every
// emitter is a function of (target, program text) that tests replace.
struct Fake {
  using Emitter = std::function<Result<std::string>(const std::string& target, const std::string& text)>;
  // The doubles for parsing, emission, syntax checks, module steps and stored forms append here in
  // call order. Each entry starts with a fixed word such as "direct" or "check", and the tests
  // match on those prefixes, so changing the wording of an entry changes what they find. The R
  // view, the JSON and SP encoders, the taint test and Getenv leave no entry.
  std::vector<std::string> log;
  std::map<std::string, std::string> env;
  std::vector<std::string> modules;
  bool give_uast = true;
  std::string compatibility_r;
  std::function<Error(const std::string& lang, const std::string& text)> parse = [](auto&, auto&) { return Error(); };
  // By default the direct, legacy and compatibility emitters succeed and name their target and
  // input, so a result tells which route made it: "legacy go of x" can only come from the legacy
  // emitter.
  Emitter direct = [](auto& t, auto& s) { return Result<std::string>("direct " + t + " of " + s); };
  Emitter legacy = [](auto& t, auto& s) { return Result<std::string>("legacy " + t + " of " + s); };
  // Lowering fails unless a test replaces it, so a failing direct route falls through to the later
  // ones by default.
  Emitter lowered = [](auto&, auto&) { return Result<std::string>(Error::New("lowering failed")); };
  Emitter compat = [](auto& t, auto& s) { return Result<std::string>("compat " + t + " of " + s); };
  // Gives the document of a parsed program its shape (empty by default).
  std::function<void(const std::string& lang, const std::string& text, UniversalASTDocument&)> shape =
      [](auto&, auto&, auto&) {};
  // Handed to the pipeline at each lowered call, whether the emitter then succeeds or fails.
  LoweringTrace lowering_trace;
  Error store_error, ensure_error, link_error;

  // The closures hold this or pointers to members, so the Fake must stay in place and outlive the
  // pipeline made from its services. In return, a field changed after the pipeline was built takes
  // effect at the next call.
  PipelineServices Services() {
    PipelineServices s;
    s.LowerSource = [this](std::string_view lang, std::string_view file, std::string_view src) -> Result<ProgramPtr> {
      log.push_back("parse " + std::string(lang) + ": " + std::string(src));
      EXPECT_EQ(file, "");
      // The entry is already logged at this point, so a parse that is made to fail still shows up
      // in the log.
      QM_TRY(parse(std::string(lang), std::string(src)));
      auto p = std::make_shared<SemanticProgram>();
      p->Metadata["lang"] = std::string(lang);
      p->Metadata["text"] = std::string(src);
      p->Origin.Modules = modules;
      p->CompatibilityR = compatibility_r;
      // Without give_uast the program exists but its UniversalAST stays null, which is the state
      // Emit has to refuse. The shape hook runs only when there is a document to fill.
      if (give_uast) {
        p->UniversalAST = std::make_shared<UniversalASTDocument>();
        shape(std::string(lang), std::string(src), *p->UniversalAST);
      }
      return p;
    };
    s.RSource = [](SemanticProgram* p, bool enforce) -> Result<std::string> {
      EXPECT_FALSE(enforce);
      // Certain source texts switch a failure on: "no-r" makes the R view fail here and "no-json"
      // makes the encoder below fail.
      if (TextOf(p) == "no-r") return Error::New("no R view");
      return "R view of " + TextOf(p);
    };
    s.MarshalSemanticJSON = [](SemanticProgram* p) -> Result<std::string> {
      if (TextOf(p) == "no-json") return Error::New("cannot encode");
      return "json " + LangOf(p) + " " + TextOf(p);
    };
    s.ParseSemanticJSON = [](std::string_view) -> Result<ProgramPtr> { return Error::New("no documents here"); };
    // The emitter is passed by pointer and looked up at call time. Capturing a copy would freeze
    // the default and ignore the lambdas that tests assign later.
    auto wrap = [this](const char* name, Emitter* e) {
      return [this, name, e](std::string_view t, SemanticProgram* p) {
        log.push_back(std::string(name) + " " + std::string(t) + ": " + TextOf(p));
        return (*e)(std::string(t), TextOf(p));
      };
    };
    s.EmitSemanticDirect = wrap("direct", &direct);
    s.EmitSemantic = wrap("legacy", &legacy);
    s.EmitSemanticCompatibility = wrap("compat", &compat);
    s.EmitSemanticLoweredDirect = [this](std::string_view t, SemanticProgram* p, LoweringTrace& trace) {
      log.push_back("lowered " + std::string(t) + ": " + TextOf(p));
      // The trace is filled in before the emitter runs, so a failed lowering has handed over its
      // iterations, rules and residuals as well.
      trace = lowering_trace;
      return lowered(std::string(t), TextOf(p));
    };
    // Markers in the emitted text steer the next two doubles: RUNTIME makes it count as using the
    // runtime, BAD makes the syntax check reject it, and UNCHECKED makes the checker act as if its
    // tool were missing.
    s.AnalyzeRuntimeTaint = [](std::string_view text) {
      return text.find("RUNTIME") != std::string_view::npos ? std::vector<std::string>{"prelude"}
                                                              : std::vector<std::string>{};
    };
    s.CheckTargetSyntax = [this](std::string_view t, std::string_view text) {
      log.push_back("check " + std::string(t) + ": " + std::string(text));
      TargetSyntaxCheck c;
      c.Tool = "tool";
      // Tested before BAD, so a text with both markers comes back as not checked instead of
      // invalid.
      if (text.find("UNCHECKED") != std::string_view::npos) return c;  // tool unavailable
      c.Checked = true;
      c.Valid = text.find("BAD") == std::string_view::npos;
      if (!c.Valid) c.Failure = "other: rejected";
      return c;
    };
    s.NormalizeGoPackageModuleReferences = [this](SemanticProgram*, std::string_view base) {
      log.push_back("normalize " + std::string(base));
    };
    s.DefaultSemanticModuleStore = [this]() -> Result<std::string> {
      log.push_back("default store");
      if (store_error) return store_error;
      return std::string("/default/store");
    };
    s.EnsureModuleStore = [this](std::string_view root) {
      log.push_back("ensure " + std::string(root));
      return ensure_error;
    };
    s.LinkSemanticDependencies = [this](std::string_view root, SemanticProgram*, const SemanticModuleLinkOptions& o) {
      log.push_back(Sprintf("link %s base=%s all=%t mode=%s", root, o.BaseDir, o.EmbedAll, o.Mode));
      return link_error;
    };
    s.MarshalSemanticSP = [](SemanticProgram* p) -> Result<std::string> { return "SP of " + TextOf(p); };
    // Whatever the data, a stored form reads back as the text "stored" with an empty document.
    // Only the log entry shows which reader was chosen and what it was given.
    auto stored = [this](const char* form) {
      return [this, form](std::string_view data) -> Result<ProgramPtr> {
        log.push_back(std::string(form) + " " + std::string(data));
        auto p = std::make_shared<SemanticProgram>();
        p->Metadata["lang"] = "semantic";
        p->Metadata["text"] = "stored";
        p->Origin.Modules = modules;
        p->UniversalAST = std::make_shared<UniversalASTDocument>();
        return p;
      };
    };
    s.ParseSemanticSP = stored("sp");
    s.ParseSemanticSPZ = stored("spz");
    s.Getenv = [this](const char* name) {
      auto it = env.find(name);
      // An unset variable reads as an empty string, so tests turn a feature on simply by adding to
      // env.
      return it == env.end() ? std::string() : it->second;
    };
    return s;
  }

  bool Logged(const std::string& prefix) const {
    for (const auto& l : log) {
      // rfind with position 0 can only match at the start of the entry. The space in a prefix
      // matters: "sp SPZ" does not match an entry that begins "spz SPZ2".
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
};

// The default code is 6 bytes long, which the direct test checks as SourceLength. The languages
// are passed on as written, so a test can send " R " or "Py" and watch them being normalised.
TranspileRequest Request(std::string source, std::string target, std::string code = "x <- 1") {
  TranspileRequest r;
  r.Source = std::move(code);
  r.SourceLanguage = std::move(source);
  r.TargetLanguage = std::move(target);
  r.EntryPoint = "api";
  return r;
}

// The result is kept beside the error because TranspileCore fills the trace on failures too, and
// the failure tests read it.
struct Outcome {
  Error err;
  TranspileResult result;
};

// Each call builds a new pipeline, but the log belongs to the Fake and keeps growing. A test that
// translates twice and looks at the log afterwards must clear it in between, or the first run's
// entries count as well.
Outcome Translate(Fake& fake, const TranspileRequest& request) {
  Pipeline pipeline(fake.Services());
  Outcome run;
  run.err = pipeline.TranspileCore(request, run.result);
  return run;
}

// Classifies the run with an empty intermediate route record. The test of an intermediate route
// reads its record from the written trace file instead.
SemanticTraceRoute RouteOf(const Outcome& run, const std::string& case_id = "") {
  return semanticTraceRoute(run.err, run.result.Trace, semanticIntermediateRoute{}, case_id);
}

TEST(Ladder, DirectSuccessIsNativeFirst) {
  Fake fake;
  // The spaces and the capital in " R " are removed and "Py" is taken as python, as the trace and
  // the log below confirm.
  Outcome run = Translate(fake, Request(" R ", "Py"));
  ASSERT_FALSE(run.err) << run.err.Text();
  EXPECT_EQ(run.result.Code, "direct python of x <- 1");
  const TranspileTrace& t = run.result.Trace;
  EXPECT_EQ(t.SourceLanguage, "r");
  EXPECT_EQ(t.TargetLanguage, "python");
  EXPECT_EQ(t.EntryPoint, "api");
  EXPECT_EQ(t.SourceLength, 6);
  EXPECT_EQ(t.SourceSHA256, sha256Text("x <- 1"));
  EXPECT_EQ(t.NormalizedSourceSHA256, t.SourceSHA256);
  // The digest is taken over the encoded program, here the encoder double's text "json r x <- 1",
  // and not over the source.
  EXPECT_EQ(t.UASTSHA256, sha256Text("json r x <- 1"));
  EXPECT_EQ(t.FinalSourceSHA256, sha256Text("direct python of x <- 1"));
  EXPECT_EQ(t.ProjectionMode, "native-first");
  EXPECT_TRUE(t.NativeAttempt);
  EXPECT_FALSE(t.UniversalLoweringAttempt);
  EXPECT_FALSE(t.RuntimeFallback);
  EXPECT_EQ(t.ErrorClass, "");
  SemanticTraceRoute route = RouteOf(run);
  EXPECT_EQ(route.RouteType, "DIRECT");
  EXPECT_TRUE(route.DirectSuccess);
  // The whole log is compared, so this also proves that nothing else ran: one parse, one emission
  // and one check, with no lowering, no module step and no second language.
  EXPECT_EQ(fake.log, (std::vector<std::string>{"parse r: x <- 1", "direct python: x <- 1",
                                                "check python: direct python of x <- 1"}));
}

TEST(Ladder, RejectedDirectTextThenLoweredRoute) {
  Fake fake;
  // Emission succeeds here, and it is the syntax check that turns the text down. The ladder must
  // treat that like a failed emission and move on to lowering.
  fake.direct = [](auto&, auto&) { return Result<std::string>("BAD direct"); };
  fake.lowered = [](auto&, auto&) { return Result<std::string>("lowered text"); };
  fake.lowering_trace.Iterations = 3;
  fake.lowering_trace.Rules = {"r1", "proof7"};
  fake.lowering_trace.Residuals = {"node 4"};
  Outcome run = Translate(fake, Request("r", "go"));
  ASSERT_FALSE(run.err) << run.err.Text();
  EXPECT_EQ(run.result.Code, "lowered text");
  const TranspileTrace& t = run.result.Trace;
  EXPECT_TRUE(t.UniversalLoweringAttempt);
  EXPECT_TRUE(t.UniversalLoweringSuccess);
  EXPECT_EQ(t.UniversalLoweringIterations, 3);
  // The rules, residuals and iterations in the result are those the lowering double handed over,
  // in the same order.
  EXPECT_EQ(t.UniversalLoweringRules, (std::vector<std::string>{"r1", "proof7"}));
  EXPECT_EQ(t.UniversalLoweringResiduals, (std::vector<std::string>{"node 4"}));
  EXPECT_EQ(t.ProjectionMode, "lowered-native");
  EXPECT_EQ(RouteOf(run).RouteType, "PRIMITIVE_LOWERING");
  EXPECT_FALSE(RouteOf(run).DirectSuccess);
  EXPECT_FALSE(fake.Logged("compat"));
}

TEST(Ladder, FailedLoweringKeepsItsTraceAndRejectedLoweringRecordsNothing) {
  Fake fake;
  fake.direct = [](auto&, auto&) { return Result<std::string>(Error::New("no direct")); };
  fake.lowering_trace.Iterations = 2;
  fake.lowering_trace.Rules = {"r"};
  // The translation still succeeds, because a later route takes over after the failed lowering.
  Outcome failed = Translate(fake, Request("r", "go"));
  ASSERT_FALSE(failed.err);
  // When the lowered emitter itself fails, its trace is kept as a record of how far it came.
  EXPECT_EQ(failed.result.Trace.UniversalLoweringIterations, 2);
  EXPECT_FALSE(failed.result.Trace.UniversalLoweringSuccess);

  fake.lowered = [](auto&, auto&) { return Result<std::string>("BAD lowered"); };
  Outcome rejected = Translate(fake, Request("r", "go"));
  ASSERT_FALSE(rejected.err);
  // When lowering yields a text that the checker rejects, its trace is discarded. The double still
  // hands over 2 iterations and one rule, so the 0 and the empty list show that they were not
  // copied.
  EXPECT_EQ(rejected.result.Trace.UniversalLoweringIterations, 0);
  EXPECT_TRUE(rejected.result.Trace.UniversalLoweringRules.empty());
  EXPECT_NE(rejected.result.Trace.ProjectionMode, "lowered-native");
}

TEST(Ladder, CSkipsTheLoweredRoute) {
  Fake fake;
  fake.direct = [](auto& t, auto& s) {
    // Only C from the original source fails. C from any other text works, so the route through r
    // can finish.
    if (t == "c" && s == "print(1)") return Result<std::string>(Error::New("no direct C"));
    return Result<std::string>(t + " text of " + s);
  };
  // A value that would appear in the trace if the lowered emitter were called for C.
  fake.lowering_trace.Iterations = 9;
  Outcome run = Translate(fake, Request("python", "c", "print(1)"));
  ASSERT_FALSE(run.err) << run.err.Text();
  EXPECT_FALSE(fake.Logged("lowered"));
  // The attempt flag is set although the lowered emitter was never called for C, so the flag alone
  // does not show that lowering ran.
  EXPECT_TRUE(run.result.Trace.UniversalLoweringAttempt);
  EXPECT_EQ(run.result.Trace.UniversalLoweringIterations, 0);
  // Straight to the first intermediate candidate (r), whose reparse gives the C text.
  EXPECT_EQ(run.result.Trace.IntermediateRoute, "python->r->c(native)");
  EXPECT_EQ(run.result.Trace.ProjectionMode, "matrix-route");
}

TEST(Ladder, IntermediateCandidatesInOrderWithTheMiddleTextUnchecked) {
  Fake fake;
  fake.env["UAST_MINER_CASE_ID"] = "case-9";
  // python: no first leg at all; rust: no reparse; c: rejected final text;
  // cpp: native first leg fails, the legacy one works, final text accepted.
  fake.direct = [](auto& t, auto& s) -> Result<std::string> {
    // The answer for go depends on the text being translated: the original source fails, the text
    // from c gives a final text that the check rejects, and the text from cpp gives a good one.
    if (t == "go") {
      if (s == "BAD middle from cpp") return std::string("go final");
      if (s == "BAD middle from c") return std::string("BAD final");
      return Error::New("no direct go");
    }
    if (t == "python" || t == "cpp") return Error::New("no direct " + t);
    // The middle texts contain BAD on purpose. If the ladder ran the syntax check on them, no
    // candidate would get past its first leg and cpp could not win.
    return "BAD middle from " + t;
  };
  // An empty text without an error counts as no result, so python is given up after both of its
  // emitters have been tried.
  fake.legacy = [](auto& t, auto&) -> Result<std::string> {
    if (t == "cpp") return std::string("BAD middle from cpp");
    return std::string();  // empty text: next candidate
  };
  // Rust gets a middle text, but reading it back fails, which ends that candidate before any
  // second leg.
  fake.parse = [](auto& lang, auto&) { return lang == "rust" ? Error::New("rust reparse fails") : Error(); };
  Outcome run = Translate(fake, Request("r", "go"));
  ASSERT_FALSE(run.err) << run.err.Text();
  EXPECT_EQ(run.result.Code, "go final");
  // Lowering and check entries are left out here, so the list shows only the emissions and parses
  // of each leg, in the order the candidates were tried.
  std::vector<std::string> legs;
  for (const auto& l : fake.log) {
    if (l.rfind("direct ", 0) == 0 || l.rfind("legacy ", 0) == 0 || l.rfind("parse ", 0) == 0) legs.push_back(l);
  }
  EXPECT_EQ(legs, (std::vector<std::string>{
                      "parse r: x <- 1",
                      "direct go: x <- 1",
                      "direct python: x <- 1", "legacy python: x <- 1",
                      "direct rust: x <- 1", "parse rust: BAD middle from rust",
                      "direct c: x <- 1", "parse c: BAD middle from c", "direct go: BAD middle from c",  // rejected
                      "direct cpp: x <- 1", "legacy cpp: x <- 1", "parse cpp: BAD middle from cpp",
                      "direct go: BAD middle from cpp",
                  }));
  // Middle texts never reach the checker; final texts do.
  std::vector<std::string> checks;
  for (const auto& l : fake.log) {
    if (l.rfind("check ", 0) == 0) checks.push_back(l);
  }
  EXPECT_EQ(checks, (std::vector<std::string>{"check go: BAD final", "check go: go final"}));

  const TranspileTrace& t = run.result.Trace;
  // The label reads compat although the last leg came from the direct emitter, because the first
  // leg needed the legacy one. Where both legs are direct, as in the C test above, it reads
  // native.
  EXPECT_EQ(t.IntermediateRoute, "r->cpp->go(compat)");
  EXPECT_EQ(t.ProjectionMode, "matrix-route");
  EXPECT_FALSE(fake.Logged("compat"));

  // The trace file carries the route record and the case ids of both legs.
  char templ[] = "/tmp/qm-ladder-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  // The path goes through the Getenv double, so the real environment is untouched. The same
  // translation is then run again, this time with a trace file.
  fake.env["UAST_SEMANTIC_TRACE_OUT"] = std::string(templ) + "/trace.json";
  fake.log.clear();
  run = Translate(fake, Request("r", "go"));
  ASSERT_FALSE(run.err);
  const std::string text = testutil::ReadFile(fake.env["UAST_SEMANTIC_TRACE_OUT"]);
  auto doc = json::Parse(text);
  ASSERT_TRUE(doc.ok()) << text;
  const json::Value* route = doc->Find("route");
  ASSERT_NE(route, nullptr);
  // A missing key reads as "<absent>", so the comparison fails with a readable message instead of
  // going through a null pointer.
  auto field = [&](const char* k) {
    const json::Value* v = route->Find(k);
    return v == nullptr ? std::string("<absent>") : v->text();
  };
  EXPECT_EQ(field("route_type"), "INTERMEDIATE");
  EXPECT_EQ(field("projection_mode"), "matrix-route");
  EXPECT_EQ(field("intermediate_language"), "cpp");
  EXPECT_EQ(field("intermediate_route"), "r->cpp->go(compat)");
  // Each leg gets the outer case id from UAST_MINER_CASE_ID with its own suffix.
  EXPECT_EQ(field("leg1_case_id"), "case-9:leg1");
  EXPECT_EQ(field("leg2_case_id"), "case-9:leg2");
  // The first leg starts from the original program, so its input hash equals the root hash.
  EXPECT_EQ(field("leg1_input_hash"), sha256Text("json r x <- 1"));
  EXPECT_EQ(field("root_uast_hash"), sha256Text("json r x <- 1"));
  EXPECT_EQ(field("leg1_output_hash"), sha256Text("BAD middle from cpp"));
  EXPECT_EQ(field("leg2_input_hash"), sha256Text("BAD middle from cpp"));
  EXPECT_EQ(field("leg2_output_hash"), sha256Text("go final"));
  // The second leg starts from the program read back from the cpp text. That program, encoded as
  // "json cpp BAD middle from cpp", gives both the intermediate and the final hash, while the leg
  // 2 input hash above is taken from the text itself.
  EXPECT_EQ(field("intermediate_uast_hash"), sha256Text("json cpp BAD middle from cpp"));
  EXPECT_EQ(field("final_uast_hash"), sha256Text("json cpp BAD middle from cpp"));
  EXPECT_TRUE(route->Find("intermediate_success")->bool_value());
  EXPECT_FALSE(route->Find("direct_success")->bool_value());
  std::error_code ec;
  fs::remove_all(templ, ec);
}

// A root block of `n` statements; with `hidden`, they sit in the body of an
// unnamed function literal that nothing calls, the way an entry point read
// back as a bare function leaves them.
void Statements(UniversalASTDocument& doc, int n, bool hidden) {
  auto node = [&](int64_t id, const char* kind) {
    UniversalASTNode out;
    out.ID = id;
    out.Fields["kind"] = json::Value::String(kind);
    doc.Nodes.push_back(std::move(out));
  };
  auto child = [&](int64_t from, const char* role, int64_t to) {
    UniversalASTRelation r;
    r.Kind = "syntax.child";
    r.From = from;
    r.To = UniversalASTReference{"node", std::to_string(to)};
    r.Attributes["role"] = json::Value::String(role);
    doc.Relations.push_back(std::move(r));
  };
  node(0, "block");
  // The block that receives the statements: the root, or with hidden the body block 2, reached
  // through 0 (root), 1 (function) and 2 (body).
  int64_t holder = 0;
  if (hidden) {
    node(1, "function");
    node(2, "block");
    child(0, "statement", 1);
    child(1, "body", 2);
    holder = 2;
  }
  for (int i = 0; i < n; ++i) {
    // Statement ids start at 10 to stay clear of the ids 0 to 2 used above. With n = 3 they are
    // 10, 11 and 12.
    node(10 + i, "call");
    child(holder, "statement", 10 + i);
  }
}

TEST(Ladder, AReadBackThatLostStatementsFailsItsRoute) {
  Fake fake;
  // The source runs 3 statements. Through go, the read-back hides them in a
  // function nothing calls; through python it keeps 2 of them; through rust
  // all 3 (and one more); every last leg is clean.
  fake.shape = [](auto& lang, auto&, UniversalASTDocument& doc) {
    // The function literal is unnamed and stands as a plain statement, so go counts 0 statements
    // against the source's 3. Python counts 2 and is dropped too. Rust counts 4 and passes,
    // because a read-back may have more statements than the source but not fewer.
    if (lang == "r") Statements(doc, 3, false);
    if (lang == "go") Statements(doc, 3, true);
    if (lang == "python") Statements(doc, 2, false);
    if (lang == "rust") Statements(doc, 4, false);
  };
  fake.direct = [](auto& t, auto& s) -> Result<std::string> {
    if (t == "csharp" && s == "x <- 1") return Error::New("no direct csharp");
    if (t == "csharp") return "csharp from " + s;
    // Each candidate's middle text names its language, so the final code "csharp from rust text"
    // shows which one was used.
    return t + " text";
  };
  Outcome run = Translate(fake, Request("r", "csharp"));
  ASSERT_FALSE(run.err) << run.err.Text();
  EXPECT_EQ(run.result.Code, "csharp from rust text");
  EXPECT_EQ(run.result.Trace.IntermediateRoute, "r->rust->csharp(native)");
  // The loss is noticed right after the read-back, so the second leg is never emitted for go or
  // python, even though it would have produced a clean text.
  EXPECT_FALSE(fake.Logged("direct csharp: go text"));
  EXPECT_FALSE(fake.Logged("direct csharp: python text"));

  // When every read-back loses statements the ladder goes on to the
  // compatibility route.
  fake.shape = [](auto& lang, auto&, UniversalASTDocument& doc) {
    // Now the source has 3 statements and each other language reads back with one at most, so no
    // candidate can pass.
    Statements(doc, lang == "r" ? 3 : 1, lang == "go");
  };
  fake.log.clear();
  run = Translate(fake, Request("r", "csharp"));
  ASSERT_FALSE(run.err) << run.err.Text();
  EXPECT_EQ(run.result.Code, "compat csharp of x <- 1");
  // The candidates that were tried and dropped leave no route in the trace.
  EXPECT_EQ(run.result.Trace.IntermediateRoute, "");
  EXPECT_FALSE(fake.Logged("direct csharp: go text"));
}

TEST(Ladder, CompatibilityIsTheLastRoute) {
  Fake fake;
  fake.direct = [](auto&, auto&) { return Result<std::string>(Error::New("never")); };
  // The legacy emitter must fail as well. Otherwise it could supply the first leg of an
  // intermediate route and the compatibility route would not be reached.
  fake.legacy = fake.direct;
  Outcome plain = Translate(fake, Request("r", "swift"));
  ASSERT_FALSE(plain.err) << plain.err.Text();
  EXPECT_EQ(plain.result.Code, "compat swift of x <- 1");
  // A compatibility text that does not use the runtime is recorded like a native one: the mode
  // stays native-first and the route type is DIRECT.
  EXPECT_EQ(plain.result.Trace.ProjectionMode, "native-first");
  EXPECT_EQ(RouteOf(plain).RouteType, "DIRECT");
  // The last route is no exception to the syntax check, and its check is the last thing the ladder
  // does here.
  EXPECT_EQ(fake.log.back(), "check swift: compat swift of x <- 1");

  // The same route with a text that uses the runtime is recorded differently, so it is the text
  // and not the emitter that decides the mode and the route type.
  fake.compat = [](auto&, auto&) { return Result<std::string>("RUNTIME call"); };
  Outcome runtime = Translate(fake, Request("r", "swift"));
  ASSERT_FALSE(runtime.err);
  EXPECT_TRUE(runtime.result.Trace.RuntimeFallback);
  EXPECT_EQ(runtime.result.Trace.ProjectionMode, "compatibility-runtime");
  EXPECT_EQ(RouteOf(runtime).RouteType, "RUNTIME");
}

TEST(Ladder, UncheckedTextsPass) {
  Fake fake;
  // A missing tool gives no verdict, and that does not count as a rejection. The text passes on
  // the direct route despite its BAD marker.
  fake.direct = [](auto&, auto&) { return Result<std::string>("BAD but UNCHECKED"); };
  Outcome run = Translate(fake, Request("r", "zig"));
  ASSERT_FALSE(run.err);
  EXPECT_EQ(run.result.Code, "BAD but UNCHECKED");
}

// The setup may change the doubles and the request alike. The text is what the outermost error
// says, and each cause must be found somewhere below it in the chain, at any depth.
struct FailureCase {
  const char* name;
  std::function<void(Fake&, TranspileRequest&)> setup;
  const char* text;
  const char* error_class;
  std::vector<const char*> causes;  // texts found down the chain
};

TEST(Ladder, EveryFailureClassAndStage) {
  // Fails both the direct and the legacy emitter, so intermediate candidates cannot produce a
  // first leg either and only lowering and compatibility remain. Lowering fails by default.
  auto noDirect = [](Fake& f) {
    f.direct = [](auto&, auto&) { return Result<std::string>(Error::New("direct emission failed")); };
    f.legacy = f.direct;
  };
  const FailureCase cases[] = {
      {"parse",
       [](Fake& f, TranspileRequest&) { f.parse = [](auto&, auto&) { return Error::New("parse boom"); }; },
       "FRONTEND_PARSE_BUG (stage=frontend): parse boom", "FRONTEND_PARSE_BUG", {"parse boom"}},
      {"unsupported source", [](Fake&, TranspileRequest& r) { r.SourceLanguage = "fortran"; },
       "unsupported source language \"fortran\"", "FRONTEND_PARSE_BUG",
       {"FRONTEND_PARSE_BUG (stage=frontend)", "unsupported source language \"fortran\""}},
      {"direct, runtime disabled",
       [&](Fake& f, TranspileRequest& r) {
         noDirect(f);
         // With the runtime disabled the ladder stops after the native attempts and reports why
         // the direct one failed.
         r.DisableRuntimeFallback = true;
       },
       "DIRECT_NATIVE_UNAVAILABLE (stage=direct): direct emission failed", "DIRECT_NATIVE_UNAVAILABLE",
       {"direct emission failed"}},
      {"direct rejected, runtime disabled",
       [](Fake& f, TranspileRequest& r) {
         f.direct = [](auto&, auto&) { return Result<std::string>("BAD"); };
         r.DisableRuntimeFallback = true;
         // C has no lowered route, so the rejected direct text is the only attempt, and its
         // rejection is the reason that gets reported.
         r.TargetLanguage = "c";
       },
       "DIRECT_NATIVE_UNAVAILABLE (stage=direct): target reparse failed: target syntax failed: other: rejected",
       "DIRECT_NATIVE_UNAVAILABLE",
       {"DIRECT_NATIVE_UNAVAILABLE (stage=direct-reparse): target reparse failed: target syntax failed: other: "
        "rejected",
        "DIRECT_NATIVE_UNAVAILABLE: target reparse failed: target syntax failed: other: rejected",
        "target syntax failed: other: rejected"}},
      {"compatibility emission",
       [&](Fake& f, TranspileRequest&) {
         noDirect(f);
         f.compat = [](auto&, auto&) { return Result<std::string>(Error::New("projector gave up")); };
       },
       "RUNTIME_ROUTE_FAILED (stage=runtime): projector gave up", "RUNTIME_ROUTE_FAILED", {"projector gave up"}},
      {"compatibility rejected",
       [&](Fake& f, TranspileRequest&) {
         noDirect(f);
         f.compat = [](auto&, auto&) { return Result<std::string>("BAD compat"); };
       },
       "RUNTIME_ROUTE_FAILED (stage=runtime-reparse): compatibility target reparse failed: target syntax failed: "
       "other: rejected",
       "RUNTIME_ROUTE_FAILED",
       {"compatibility target reparse failed: target syntax failed: other: rejected"}},
      {"runtime disabled",
       [](Fake& f, TranspileRequest& r) {
         // The emission works and its syntax is accepted, but the text uses the runtime. With the
         // fallback disabled this is a failure class of its own, separate from a failed emission.
         f.direct = [](auto&, auto&) { return Result<std::string>("RUNTIME helper"); };
         r.DisableRuntimeFallback = true;
       },
       "RUNTIME_DISABLED (stage=runtime)", "RUNTIME_DISABLED",
       {"RUNTIME_DISABLED: native target emission unavailable for go"}},
      {"unknown target",
       [](Fake& f, TranspileRequest& r) {
         // The direct double would answer for any target name, so this error shows that an unknown
         // target is not settled by the direct route. It reaches the compatibility emitter, whose
         // message is kept.
         r.TargetLanguage = "cobol";
         f.compat = [](auto& t, auto&) { return Result<std::string>(Errorf("unknown target %q", t)); };
       },
       "RUNTIME_ROUTE_FAILED (stage=runtime): unknown target \"cobol\"", "RUNTIME_ROUTE_FAILED",
       {"unknown target \"cobol\""}},
  };
  for (const FailureCase& c : cases) {
    Fake fake;
    TranspileRequest request = Request("r", "go");
    c.setup(fake, request);
    Outcome run = Translate(fake, request);
    ASSERT_TRUE(run.err) << c.name;
    EXPECT_EQ(run.err.Text(), c.text) << c.name;
    EXPECT_EQ(FailureClassOf(run.err), c.error_class) << c.name;
    // The class is written in the trace as well as carried by the error, and the two must agree.
    EXPECT_EQ(run.result.Trace.ErrorClass, c.error_class) << c.name;
    // No half-finished or rejected text may be left in the result of a failed translation.
    EXPECT_EQ(run.result.Code, "") << c.name;
    EXPECT_EQ(RouteOf(run).RouteType, "FAIL") << c.name;
    std::vector<std::string> chain;
    // The walk starts at the first cause, so the outer error's own text is not in the list, and it
    // ends at the first empty error.
    for (Error e = run.err.Cause(); e; e = e.Cause()) chain.push_back(e.Text());
    for (const char* cause : c.causes) {
      EXPECT_NE(std::find(chain.begin(), chain.end(), cause), chain.end()) << c.name << ": " << cause;
    }
  }
}

TEST(Ladder, RuntimeDisabledNeverTriesTheLaterRoutes) {
  Fake fake;
  fake.direct = [](auto&, auto&) { return Result<std::string>(Error::New("no")); };
  TranspileRequest request = Request("r", "go");
  request.DisableRuntimeFallback = true;
  Outcome run = Translate(fake, request);
  ASSERT_TRUE(run.err);
  // Lowering is still tried, since its output is native code. The intermediate languages, of which
  // python comes first for r to go, and the compatibility emitter are not.
  EXPECT_TRUE(fake.Logged("lowered go"));
  EXPECT_FALSE(fake.Logged("direct python"));
  EXPECT_FALSE(fake.Logged("compat"));
}

TEST(Ladder, ModulesAreLinkedBeforeEmission) {
  Fake fake;
  // A program that names a module goes through the linking steps. The direct test above, whose
  // program names none, has no such entries in its log.
  fake.modules = {"mod:a"};
  TranspileRequest request = Request("r", "go");
  request.ModuleBaseDir = "/src";
  request.ModuleStoreRoot = "/my/store";
  request.EmbedAllModules = true;
  request.ModuleEmbeddingMode = "references";
  Outcome run = Translate(fake, request);
  ASSERT_FALSE(run.err) << run.err.Text();
  // Entry 0 is the parse, and the four after it are the linking steps, so linking is finished
  // before any emitter is called. The default store is asked for even though the request names its
  // own root.
  std::vector<std::string> steps(fake.log.begin() + 1, fake.log.begin() + 5);
  EXPECT_EQ(steps, (std::vector<std::string>{"normalize /src", "default store", "ensure /my/store",
                                             "link /my/store base=/src all=true mode=references"}));

  // Without a root in the request the default store is linked as it is, and the step that prepares
  // a store is skipped.
  request.ModuleStoreRoot.clear();
  fake.log.clear();
  run = Translate(fake, request);
  EXPECT_TRUE(fake.Logged("link /default/store"));
  EXPECT_FALSE(fake.Logged("ensure"));

  struct Case {
    std::function<void(Fake&)> setup;
    const char* error;
  };
  const Case cases[] = {
      {[](Fake& f) { f.store_error = Error::New("cannot resolve user module store"); },
       "cannot resolve user module store"},
      {[](Fake& f) { f.ensure_error = Error::New("mkdir: denied"); }, "mkdir: denied"},
      {[](Fake& f) { f.link_error = Error::New("missing module"); }, "missing module"},
  };
  for (const Case& c : cases) {
    Fake failing;
    failing.modules = {"mod:a"};
    c.setup(failing);
    TranspileRequest r = Request("r", "go");
    // A named root is needed for the second case, because only then is the store prepared and the
    // mkdir error met.
    r.ModuleStoreRoot = "/root";
    Outcome bad = Translate(failing, r);
    ASSERT_TRUE(bad.err);
    EXPECT_EQ(bad.err.Text(), c.error);
    // Linking errors reach the caller with their text unchanged and without a failure class, and
    // they stop the translation before the first emission.
    EXPECT_EQ(bad.result.Trace.ErrorClass, "");
    EXPECT_FALSE(failing.Logged("direct"));
  }
}

TEST(Ladder, FailedSemanticEncodingLeavesTheHashEmpty) {
  Fake fake;
  // This source text makes the JSON encoder double fail. The digest is only a record, so it stays
  // empty and the translation goes on.
  Outcome run = Translate(fake, Request("r", "go", "no-json"));
  ASSERT_FALSE(run.err);
  EXPECT_EQ(run.result.Trace.UASTSHA256, "");
}

TEST(Ladder, ASparedDigestLeavesTheRestOfTheTranslation) {
  // Without the digest the program is never encoded (an encoder that cannot
  // write it is not asked) and the code and trace are those of a run with it.
  struct Case {
    std::string name;
    std::string code;
  };
  const std::vector<Case> cases = {{"an encodable program", "x <- 1"}, {"an unencodable program", "no-json"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fake fake;
    Outcome with = Translate(fake, Request("r", "go", c.code));
    TranspileRequest spared = Request("r", "go", c.code);
    // The only difference between the two requests. The other run keeps the default, which asks
    // for the digest.
    spared.DigestUAST = false;
    Fake sparing;
    int encoded = 0;
    // Built from the usual doubles with just the encoder replaced. The new one counts its calls
    // and fails, so an unwanted call would show in the counter.
    Pipeline pipeline([&] {
      PipelineServices s = sparing.Services();
      s.MarshalSemanticJSON = [&encoded](SemanticProgram*) -> Result<std::string> {
        ++encoded;
        return Error::New("not asked for");
      };
      return s;
    }());
    Outcome without;
    without.err = pipeline.TranspileCore(spared, without.result);
    ASSERT_EQ(bool(with.err), bool(without.err));
    EXPECT_EQ(encoded, 0);
    EXPECT_EQ(without.result.Code, with.result.Code);
    EXPECT_EQ(without.result.Trace.UASTSHA256, "");
    EXPECT_EQ(without.result.Trace.ProjectionMode, with.result.Trace.ProjectionMode);
    EXPECT_EQ(without.result.Trace.FinalSourceSHA256, with.result.Trace.FinalSourceSHA256);
  }
}

TEST(Ladder, AFaultStillWritesTheTraceAndReachesTheCaller) {
  char templ[] = "/tmp/qm-ladder-XXXXXX";
  ASSERT_NE(::mkdtemp(templ), nullptr);
  Fake fake;
  fake.env["UAST_SEMANTIC_TRACE_OUT"] = std::string(templ) + "/trace.json";
  // A fault is thrown as an exception and not returned as an Error, so it bypasses the failure
  // classes and must pass through TranspileCore to the caller. The lambda needs no return
  // statement because Fault does not return.
  fake.direct = [](auto&, auto&) -> Result<std::string> { Fault("broken invariant"); };
  Pipeline pipeline(fake.Services());
  TranspileResult result;
  EXPECT_THROW((void)pipeline.TranspileCore(Request("r", "go"), result), FaultException);
  const std::string text = testutil::ReadFile(fake.env["UAST_SEMANTIC_TRACE_OUT"]);
  // The trace is written even as the exception leaves the call. The parse had finished before the
  // emitter faulted, so parse_success is true while the route type is FAIL.
  EXPECT_NE(text.find(R"("route_type": "FAIL")"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("parse_success": true)"), std::string::npos) << text;
  std::error_code ec;
  fs::remove_all(templ, ec);
}

TEST(PipelineEntries, ParseNormalisesAndKeepsTheRView) {
  Fake fake;
  Pipeline pipeline(fake.Services());
  auto bad = pipeline.Parse("Fortran ", "x");
  ASSERT_FALSE(bad.ok());
  // The message quotes the name as the caller wrote it, with its capital and trailing space,
  // although lookup works on the normalised form.
  EXPECT_EQ(bad.error().Text(), R"(unsupported source language "Fortran ")");
  auto p = pipeline.Parse("C++", "int x;");
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->Source, "cpp");
  EXPECT_EQ(p->CanonicalR, "R view of int x;");
  auto no_r = pipeline.Parse("r", "no-r");
  ASSERT_TRUE(no_r.ok());
  // A program without an R view is still parsed successfully, and only CanonicalR stays empty.
  EXPECT_EQ(no_r->CanonicalR, "");
  // The double reads this field at each parse, so the existing pipeline sees the change. A
  // compatibility text that comes with the program wins over the R view, which would have been "R
  // view of x".
  fake.compatibility_r = "y <- 2";
  auto kept = pipeline.Parse("r", "x");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->CanonicalR, "y <- 2");
}

TEST(PipelineEntries, EmitNeedsACanonicalUAST) {
  Fake fake;
  fake.give_uast = false;
  Pipeline pipeline(fake.Services());
  auto p = pipeline.Parse("r", "x");
  ASSERT_TRUE(p.ok());
  auto legacy = pipeline.Emit("go", *p);
  ASSERT_FALSE(legacy.ok());
  // The outer error gives only the class and the stage, and the explanation is in its cause.
  EXPECT_EQ(legacy.error().Text(), "LEGACY_BACKEND_ESCAPE (stage=backend)");
  EXPECT_EQ(legacy.error().Cause().Text(), "canonical UAST is required; compatibility text emission is explicit-only");
  // The same program without a universal AST is used here, so the error shows that the target name
  // is checked before the program.
  auto unknown = pipeline.Emit("cobol", *p);
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().Text(), R"(unsupported target "cobol")");
  // EmitDirect accepts the program that Emit refused above and normalises the target name. It
  // fails with Emit's error only for the Program below, which was never parsed.
  auto direct = pipeline.EmitDirect("GO", *p);
  ASSERT_TRUE(direct.ok());
  EXPECT_EQ(*direct, "direct go of x");
  Program empty;
  empty.Source = "r";
  auto via_emit = pipeline.EmitDirect("go", empty);
  ASSERT_FALSE(via_emit.ok());
  EXPECT_EQ(via_emit.error().Text(), "LEGACY_BACKEND_ESCAPE (stage=backend)");
}

TEST(PipelineEntries, StoredFormsPickTheirReaderAndLinkModules) {
  Fake fake;
  Pipeline pipeline(fake.Services());
  TranspileRequest modules;
  // The first four characters choose the reader: "SPZ2" selects the packed form. The bare "SPZ"
  // further down is too short for that and goes to the plain reader.
  auto spz = pipeline.TranspileSemanticSPWithOptions("go", "SPZ2....", modules);
  ASSERT_TRUE(spz.ok()) << spz.error().Text();
  // Stored programs go straight to the legacy emitter, with no direct attempt before it.
  EXPECT_EQ(*spz, "legacy go of stored");
  EXPECT_TRUE(fake.Logged("spz SPZ2"));
  auto short_sp = pipeline.TranspileSemanticSPWithOptions("go", "SPZ", modules);
  ASSERT_TRUE(short_sp.ok());
  EXPECT_TRUE(fake.Logged("sp SPZ"));
  EXPECT_FALSE(fake.Logged("check"));  // no ladder, no syntax check

  fake.modules = {"m"};
  modules.ModuleBaseDir = "/b";
  fake.log.clear();
  ASSERT_TRUE(pipeline.TranspileSemanticSPWithOptions("go", "SP text", modules).ok());
  // Modules of a stored program are linked as well, with the base directory from the options. No
  // root was given, so the default store is used, and the unset embedding options go through as
  // false and empty.
  EXPECT_TRUE(fake.Logged("link /default/store base=/b all=false mode="));

  auto sp = pipeline.SemanticSP("r", "x <- 1");
  ASSERT_TRUE(sp.ok());
  EXPECT_EQ(*sp, "SP of x <- 1");
}

// The real services: nothing is registered yet, so every source is unknown.
class RealServices : public testutil::ScratchDirTest {
 protected:
  // The variable belongs to the whole process. Left set, it would make later translations keep
  // writing traces to this test's path.
  void TearDown() override {
    ::unsetenv("UAST_SEMANTIC_TRACE_OUT");
    ScratchDirTest::TearDown();
  }
};

TEST_F(RealServices, UnknownSourceWritesTheFailTrace) {
  // The directories "not" and "yet" do not exist beforehand, so the trace writer has to create
  // them.
  std::string path = dir_.string() + "/not/yet/trace.json";
  ::setenv("UAST_SEMANTIC_TRACE_OUT", path.c_str(), 1);
  TranspileResult result;
  Error err = TranspileCore(Request("klingon", "go"), result);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.Text(), "unsupported source language \"klingon\"");
  EXPECT_EQ(result.Trace.ErrorClass, "FRONTEND_PARSE_BUG");
  EXPECT_EQ(testutil::ReadFile(path), testutil::kUnparsedFailTrace);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_ / "not" / "yet")) names.push_back(entry.path().filename());
  // Only the finished trace may remain in the directory, with no temporary file beside it.
  EXPECT_EQ(names, (std::vector<std::string>{"trace.json"}));
}

TEST_F(RealServices, UnwritableTracePathIsNoError) {
  // A regular file stands where the path needs a directory, so the trace cannot be created there.
  // The caller must still get the translation's own error and not one about the file.
  std::ofstream(dir_.string() + "/file") << "x";
  ::setenv("UAST_SEMANTIC_TRACE_OUT", (dir_.string() + "/file/trace.json").c_str(), 1);
  TranspileResult result;
  Error err = TranspileCore(Request("klingon", "go"), result);
  EXPECT_EQ(err.Text(), "unsupported source language \"klingon\"");
}

TEST_F(RealServices, DocumentReaderRefusals) {
  struct Case {
    const char* input;
    const char* error;
  };
  // The third input has no schema name either, yet its error is about the unknown field: member
  // names are checked before the schema. The evaluation contract is reached only with a known
  // schema and version, as in the last input.
  const Case cases[] = {
      {"{}", R"(unsupported semantic document schema "" version 0)"},
      {"{} {}", "semantic document JSON: expected exactly one document"},
      {R"({"schema_version":1,"unknown_member":1})", R"(semantic document JSON: json: unknown field "unknown_member")"},
      {R"({"schema_version":1,"schema":"zendro.semantic-program","evaluation":"strict"})",
       R"(unknown semantic evaluation contract "strict")"},
  };
  for (const Case& c : cases) {
    auto p = ParseDocument(c.input);
    ASSERT_FALSE(p.ok()) << c.input;
    EXPECT_EQ(p.error().Text(), c.error);
  }
}

TEST_F(RealServices, UnknownSourceInTheOtherEntries) {
  auto p = Parse("klingon", "x");
  ASSERT_FALSE(p.ok());
  EXPECT_EQ(p.error().Text(), R"(unsupported source language "klingon")");
  // A registered language reaches its frontend: a program it reads gives a
  // universal AST, one it refuses gives the frontend's own error.
  auto r = Parse("r", "x <- 1");
  ASSERT_TRUE(r.ok()) << r.error().Text();
  ASSERT_TRUE(r->Semantic && r->Semantic->UniversalAST);
  EXPECT_EQ(r->Source, "r");
  EXPECT_EQ(r->Semantic->UniversalAST->Metadata["frontend_route"], "CANONICALIZE_ONLY");
  // The capital R is normalised and reaches the same frontend. The position counts from zero, so
  // the bracket in "x <- (" is character 5. The message comes through without a failure class in
  // front, unlike a parse failure in TranspileCore.
  auto broken = Parse("R", "x <- (");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().Text(), R"(unclosed delimiter "(" at 5)");
  auto sp = SemanticSP("klingon", "x");
  ASSERT_FALSE(sp.ok());
  EXPECT_EQ(sp.error().Text(), R"(unsupported source language "klingon")");
}

}  // namespace
}  // namespace qm
