/*
 * Takes a program from source text to target text by a ladder of routes tried in order: direct
 * emission, lowered emission, a detour through a middle language, and the compatibility generator.
 * TranspileCore and TranspileParsed both enter transpile, which sets up the trace, runs
 * transpileLadder and hands the outcome to the trace writer on every way out. Parsing, emission,
 * syntax checks, module linking and environment lookups go through the function table in
 * services_, so a Pipeline built on another table runs the same ladder over other implementations.
 * The free functions at the end share one default Pipeline.
 */
#include "manytomany/pipeline.h"

#include <cstdlib>
#include <exception>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/frontend/lower_source.h"
#include "backend/modules/sp_forms.h"
#include "backend/projection/emit.h"
#include "backend/projection/rsource.h"
#include "backend/semantic/failure.h"
#include "backend/uast/semantic_json.h"
#include "lang/language.h"
#include "manytomany/executed_statements.h"
#include "manytomany/registry.h"
#include "support/format.h"
#include "support/hash.h"

namespace qm {

// Most entries forward their arguments unchanged. The module store is the exception: the table
// passes it around as a plain root path, so the entries that need a store or a resolver object
// convert to and from that string.
PipelineServices DefaultPipelineServices() {
  PipelineServices s;
  s.LowerSource = [](std::string_view language, std::string_view file, std::string_view source) {
    return qm::LowerSource(language, file, source);
  };
  s.RSource = [](SemanticProgram* p, bool enforce) { return qm::RSource(p, enforce); };
  s.MarshalSemanticJSON = [](SemanticProgram* p) { return qm::MarshalSemanticJSON(p); };
  s.ParseSemanticJSON = [](std::string_view data) { return qm::ParseSemanticJSON(data); };
  s.EmitSemantic = [](std::string_view t, SemanticProgram* p) { return qm::EmitSemantic(t, p); };
  s.EmitSemanticDirect = [](std::string_view t, SemanticProgram* p) { return qm::EmitSemanticDirect(t, p); };
  s.EmitSemanticLoweredDirect = [](std::string_view t, SemanticProgram* p, LoweringTrace& trace) {
    return qm::EmitSemanticLoweredDirect(t, p, trace);
  };
  s.EmitSemanticCompatibility = [](std::string_view t, SemanticProgram* p) {
    return qm::EmitSemanticCompatibility(t, p);
  };
  s.AnalyzeRuntimeTaint = [](std::string_view text) { return qm::AnalyzeRuntimeTaint(text); };
  s.CheckTargetSyntax = [](std::string_view t, std::string_view text) { return qm::CheckTargetSyntax(t, text); };
  s.NormalizeGoPackageModuleReferences = [](SemanticProgram* p, std::string_view base) {
    qm::NormalizeGoPackageModuleReferences(p, base);
  };
  s.DefaultSemanticModuleStore = []() -> Result<std::string> {
    QM_TRY_ASSIGN(SemanticModuleStore store, qm::DefaultSemanticModuleStore());
    return store.Root;
  };
  s.EnsureModuleStore = [](std::string_view root) { return SemanticModuleStore::ensure(root); };
  // The resolver is built for this one call and pointed at the given root, so no resolver object
  // is kept between links.
  s.LinkSemanticDependencies = [](std::string_view root, SemanticProgram* p, const SemanticModuleLinkOptions& o) {
    UniversalModuleResolver resolver;
    resolver.Store.Root = std::string(root);
    return resolver.LinkSemanticDependenciesWithOptions(p, o);
  };
  s.MarshalSemanticSP = [](SemanticProgram* p) { return qm::MarshalSemanticSP(p); };
  s.ParseSemanticSP = [](std::string_view data) { return qm::ParseSemanticSP(data); };
  s.ParseSemanticSPZ = [](std::string_view data) { return qm::ParseSemanticSPZ(data); };
  // An unset variable reads as an empty string, so callers cannot tell it from one set to nothing;
  // an empty trace path, for instance, means no trace is written.
  s.Getenv = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  return s;
}

std::string sha256Text(std::string_view text) { return Sha256Hex(text); }

Pipeline::Pipeline() : services_(DefaultPipelineServices()) {}
Pipeline::Pipeline(PipelineServices services) : services_(std::move(services)) {}

// The language name is normalised before the support check, and the refusal quotes the name as the
// caller wrote it. No frontend runs for an unsupported language.
Result<Program> Pipeline::Parse(std::string_view source, std::string_view code) const {
  std::string id = NormalizeLanguage(source);
  if (!supported(id)) return Errorf("unsupported source language %q", source);
  QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> semantic, services_.LowerSource(id, "", code));
  Program program;
  program.Semantic = semantic;
  program.Source = id;
  // The graph is moved out of the semantic program, which program.Semantic shares. After a parse
  // it is to be read from program.Graph, not from the semantic program.
  if (semantic) program.Graph = std::move(semantic->CanonicalGraph);
  // R text the frontend left behind is taken as it stands; otherwise it is projected here. A
  // failed projection does not fail the parse, it leaves CanonicalR empty, so a reader of that
  // field must allow for an empty text.
  if (semantic && !semantic->CompatibilityR.empty()) {
    program.CanonicalR = semantic->CompatibilityR;
  } else {
    auto r = services_.RSource(semantic.get(), false);
    if (r.ok()) program.CanonicalR = *r;
  }
  return program;
}

// The source becomes the marker "semantic" instead of a language id, and Graph and CanonicalR keep
// their defaults, since only the semantic program is filled from a document.
Result<Program> Pipeline::ParseDocument(std::string_view data) const {
  QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> semantic, services_.ParseSemanticJSON(data));
  Program program;
  program.Semantic = semantic;
  program.Source = "semantic";
  return program;
}

Result<std::string> Pipeline::Emit(std::string_view target, const Program& program) const {
  std::string id = NormalizeLanguage(target);
  if (!supported(id)) return Errorf("unsupported target %q", target);
  // Emission needs the UAST. A program without one is refused even when it has CanonicalR text,
  // which is not used as a substitute.
  if (program.Semantic && program.Semantic->UniversalAST) return services_.EmitSemantic(id, program.Semantic.get());
  return NewTranspileFailure(kLegacyBackendEscape, "backend", program.Source, id,
                             Error::New("canonical UAST is required; compatibility text emission is explicit-only"));
}

// Looser than Emit about its input: a semantic program goes to the direct emitter whether or not
// it has a UAST. Only a program with no semantic part falls through to Emit, which then answers
// with its refusal.
Result<std::string> Pipeline::EmitDirect(std::string_view target, const Program& program) const {
  std::string id = NormalizeLanguage(target);
  if (!supported(id)) return Errorf("unsupported target %q", target);
  if (program.Semantic) return services_.EmitSemanticDirect(id, program.Semantic.get());
  return Emit(target, program);
}

Result<std::string> Pipeline::SemanticSP(std::string_view source, std::string_view code) const {
  QM_TRY_ASSIGN(Program program, Parse(source, code));
  return services_.MarshalSemanticSP(program.Semantic.get());
}

// Works on the program in place, so it must run before anything hashes or emits it. Go package
// references are rewritten first, so that the linker sees them in their normalised form.
Error Pipeline::linkModules(SemanticProgram* program, const TranspileRequest& request) const {
  services_.NormalizeGoPackageModuleReferences(program, request.ModuleBaseDir);
  // The default store is resolved first and a failure there ends the link. A root named in the
  // request then replaces it, once that directory has been ensured.
  QM_TRY_ASSIGN(std::string root, services_.DefaultSemanticModuleStore());
  if (!request.ModuleStoreRoot.empty()) {
    QM_TRY(services_.EnsureModuleStore(request.ModuleStoreRoot));
    root = request.ModuleStoreRoot;
  }
  SemanticModuleLinkOptions options;
  options.BaseDir = request.ModuleBaseDir;
  options.EmbedAll = request.EmbedAllModules;
  options.Mode = request.ModuleEmbeddingMode;
  return services_.LinkSemanticDependencies(root, program, options);
}

Result<std::string> Pipeline::TranspileSemanticSPWithOptions(std::string_view target, std::string_view data,
                                                             const TranspileRequest& request) const {
  // Four leading bytes choose the reader: data starting with "SPZ2" goes to the SPZ parser, and
  // everything else, including data shorter than four bytes such as "SPZ", goes to the plain SP
  // parser.
  bool container = data.size() >= 4 && data.substr(0, 4) == "SPZ2";
  QM_TRY_ASSIGN(std::shared_ptr<SemanticProgram> semantic,
                container ? services_.ParseSemanticSPZ(data) : services_.ParseSemanticSP(data));
  // The module store is touched only when the program names modules. This link is also the only
  // use of the request here; its languages and entry point are not read.
  if (semantic && !semantic->Origin.Modules.empty()) QM_TRY(linkModules(semantic.get(), request));
  Program program;
  program.Semantic = semantic;
  program.Source = "semantic";
  return Emit(target, program);
}

// An error means the checker ran and rejected the text. When no check was made (Checked is false)
// the result is no error, so callers accept unchecked text just as they accept text that passed.
Error Pipeline::targetSyntaxError(std::string_view target, std::string_view text) const {
  TargetSyntaxCheck check = services_.CheckTargetSyntax(target, text);
  if (check.Checked && !check.Valid) return Errorf("target syntax failed: %s", check.Failure);
  return Error();
}

// Hashes the program's semantic JSON. A program that cannot be marshalled gives an empty string,
// so a digest missing from the trace does not fail the request.
std::string Pipeline::semanticHash(SemanticProgram* program) const {
  auto json = services_.MarshalSemanticJSON(program);
  return json.ok() ? sha256Text(*json) : std::string();
}

namespace {

// A program without a UAST counts as 0. On the source side that lets any read-back pass the
// comparison; on the read-back side it fails as soon as the source has one statement that runs.
int64_t executedStatements(const Program& program) {
  if (!program.Semantic || !program.Semantic->UniversalAST) return 0;
  return ExecutedStatementCount(*program.Semantic->UniversalAST);
}

}  // namespace

// Returns the first candidate that passes every step, so the order given by
// IntermediateRouteCandidates decides between several workable middles. A failed step only moves
// on to the next candidate; the error comes when none is left. Without `digests` the record has
// its language and route but empty hashes.
Result<IntermediateResult> Pipeline::transpileViaIntermediate(std::string_view target, const Program& program,
                                                              bool digests) const {
  // A Go program's fixed-width integers do not survive a read-back of
  // another language's text: Python's wrapping masks (`& 0xFFFF...`) read
  // back as logical operators, its functions as ones returning None.
  if (IsLanguage(program.Source, LanguageId::Go)) {
    return Errorf("no intermediate route from %s: fixed-width integers do not survive a read-back", program.Source);
  }
  // Counted once, as the floor for each candidate's read-back: with 5 statements here, a middle
  // text that reads back as 4 is dropped, while one that reads back as 5 or 6 goes on to the
  // second leg.
  const int64_t statements = executedStatements(program);
  for (const std::string& middle : IntermediateRouteCandidates(program.Source, target)) {
    if (middle == target || middle == program.Source) continue;
    // First leg: native when possible, else the legacy chain. The middle text
    // is not syntax-checked.
    std::string kind = "native";
    auto leg1 = EmitDirect(middle, program);
    // An empty text counts as a failure of the leg, as it does for the second leg below. The kind
    // only labels the route; both kinds pass through the same read-back checks.
    if (!leg1.ok() || leg1->empty()) {
      kind = "compat";
      leg1 = Emit(middle, program);
      if (!leg1.ok() || leg1->empty()) continue;
    }
    auto reparsed = Parse(middle, *leg1);
    if (!reparsed.ok()) continue;
    // A read-back that runs fewer statements than the source lost part of
    // the program (a whole program, when the middle text's entry point reads
    // back as a function nothing calls): the route fails, whatever the last
    // leg makes of it.
    if (executedStatements(*reparsed) < statements) continue;
    auto leg2 = EmitDirect(target, *reparsed);
    if (!leg2.ok() || leg2->empty()) continue;
    if (targetSyntaxError(target, *leg2)) continue;

    IntermediateResult out;
    out.Text = *leg2;
    // For source a, middle b and target c with a native first leg this gives "a->b->c(native)";
    // the suffix describes the first leg only.
    out.Route = program.Source + "->" + middle + "->" + std::string(target) + "(" + kind + ")";
    semanticIntermediateRoute& record = out.Record;
    record.Language = middle;
    record.Route = out.Route;
    if (digests) {
      record.RootUASTHash = semanticHash(program.Semantic.get());
      record.Leg1InputHash = record.RootUASTHash;
      record.Leg1OutputHash = sha256Text(*leg1);
      record.Leg2InputHash = record.Leg1OutputHash;
      // The input of the second leg is the middle text itself, so its hash equals the first leg's
      // output hash and ties the two legs together in the record.
      record.Leg2OutputHash = sha256Text(*leg2);
      record.IntermediateUASTHash = semanticHash(reparsed->Semantic.get());
      // The target text is syntax-checked but not parsed into a tree, so the tree read back from
      // the middle text, from which the target was written, stands as the final one.
      record.FinalUASTHash = record.IntermediateUASTHash;
    }
    return out;
  }
  return Errorf("no intermediate route from %s to %s", program.Source, target);
}

namespace {

void copyLowering(TranspileTrace& trace, const LoweringTrace& lowering) {
  trace.UniversalLoweringIterations = lowering.Iterations;
  trace.UniversalLoweringRules = lowering.Rules;
  trace.UniversalLoweringResiduals = lowering.Residuals;
}

}  // namespace

// The ladder proper, from `given` when the caller parsed the source, else
// from a parse of its own. `parsed` and `semantic` tell the trace writer what
// the parse gave; `route` receives the record of a successful intermediate
// route.
Error Pipeline::transpileLadder(const TranspileRequest& request, const Program* given, TranspileResult& result,
                                bool& parsed,
                                std::shared_ptr<SemanticProgram>& semantic,
                                semanticIntermediateRoute& route) const {
  TranspileTrace& trace = result.Trace;
  // Both names are references into the trace, which transpile fills with normalised ids
  // beforehand. The ladder must not run on a trace whose languages are unset.
  const std::string& source = trace.SourceLanguage;
  const std::string& target = trace.TargetLanguage;
  auto fail = [&](Error failure) {
    trace.ErrorClass = FailureClassOf(failure);
    return failure;
  };

  // Copying the given program copies its shared pointer, not the tree, so linking and emission
  // below act on the caller's semantic program.
  Result<Program> parsedProgram = given != nullptr ? Result<Program>(*given) : Parse(source, request.Source);
  if (!parsedProgram.ok()) {
    // A frontend that read the program says what it refused; an unknown
    // source language is answered as every other mode answers it, the
    // failure's class kept in the chain.
    if (supported(NormalizeLanguage(source))) {
      return fail(NewExplainedTranspileFailure(kFrontendParseBug, "frontend", source, target, parsedProgram.error()));
    }
    return fail(Error::Wrap(parsedProgram.error().Text(),
                            NewTranspileFailure(kFrontendParseBug, "frontend", source, target, parsedProgram.error())));
  }
  Program program = std::move(parsedProgram).value();
  // Set before linking, so that a link failure is still traced with the parsed tree. `semantic`
  // shares that tree, and the trace writer therefore sees it as the later steps left it.
  parsed = true;
  semantic = program.Semantic;

  if (semantic && !semantic->Origin.Modules.empty()) QM_TRY(linkModules(semantic.get(), request));

  // Taken after linking and before the first emission, so the hash describes the linked program.
  // It costs a full marshalling of the tree, which is why a request can turn it off.
  if (request.DigestUAST) trace.UASTSHA256 = semanticHash(semantic.get());

  // Direct route.
  std::string text;
  // Doubles as the ladder's state: while it is set, no route has given a usable text and the next
  // rung is tried. A rung that succeeds must both fill `text` and clear it.
  Error failure;
  auto direct = EmitDirect(target, program);
  if (direct.ok()) {
    if (Error rejected = targetSyntaxError(target, *direct)) {
      // Wrapped twice, so that a rejected text and a refused emission both end up with the outer
      // stage "direct", while the inner stage "direct-reparse" still tells them apart.
      Error reparse = NewExplainedTranspileFailure(kDirectNativeUnavailable, "direct-reparse", source, target,
                                                   Errorf("DIRECT_NATIVE_UNAVAILABLE: target reparse failed: %w", rejected));
      failure = NewExplainedTranspileFailure(kDirectNativeUnavailable, "direct", source, target, reparse);
    } else {
      text = *direct;
    }
  } else {
    failure = NewExplainedTranspileFailure(kDirectNativeUnavailable, "direct", source, target, direct.error());
  }
  // A tree nested past the emission's bound is as deep in every rung's text:
  // the lowered and intermediate routes are not tried (each would write it
  // again, the intermediate ones into a middle language and back), and the
  // compatibility route gives the refusal.
  const bool tooDeep = !direct.ok() && IsEmissionNestingFailure(direct.error());

  // Lowered route (never for C, nor for R from Python, C or Go: the lowered
  // R text writes their prints in R's forms, a print of several values as
  // R's print of the first, and calls their library functions by names R
  // does not have).
  if (failure) {
    // Set whenever the direct route failed, even if the condition below then skips the lowered
    // route, so it does not prove that the lowering ran.
    trace.UniversalLoweringAttempt = true;
    if (!tooDeep && !IsLanguage(target, LanguageId::C) &&
        !(IsLanguage(target, LanguageId::R) && (IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::C) ||
                                                IsLanguage(source, LanguageId::Go)))) {
      LoweringTrace lowering;
      auto lowered = services_.EmitSemanticLoweredDirect(target, semantic.get(), lowering);
      // A refusal keeps the lowering's trace and the direct failure. Text that passes the syntax
      // check clears the failure. Text the check rejects leaves the direct failure standing and
      // its lowering details out of the trace.
      if (!lowered.ok()) {
        copyLowering(trace, lowering);
      } else if (!targetSyntaxError(target, *lowered)) {
        trace.UniversalLoweringSuccess = true;
        copyLowering(trace, lowering);
        trace.ProjectionMode = "lowered-native";
        failure = Error();
        text = *lowered;
      }
    }
    // With the fallback disabled the ladder stops after the two native rungs, and the caller gets
    // the direct route's failure, not the lowering's.
    if (failure && request.DisableRuntimeFallback) return fail(failure);
    // R is written from the UAST only: the compatibility generator's R of a
    // Go program loses its functions (main among them), and a text read
    // back from another language loses a Python program's print forms (a
    // list printed as R's vector), so what R cannot write stays a visible
    // failure.
    if (failure && (IsLanguage(source, LanguageId::Go) || IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::C)) &&
        IsLanguage(target, LanguageId::R)) {
      // This `direct` hides the emission result of the same name: it is the failure record found
      // in the error chain. Its reason is preferred for the message, and the whole error text
      // serves when there is none.
      const TranspileFailure* direct = failure.As<TranspileFailure>();
      const std::string why = direct != nullptr && !direct->Reason().empty() ? direct->Reason() : failure.Text();
      return fail(Error::Wrap(Sprintf("DIRECT_NATIVE_UNAVAILABLE: r cannot write this %s program: %s", source, why),
                              failure));
    }
  }

  // Intermediate route, then the compatibility route.
  if (failure) {
    // The route's record goes to the trace file alone.
    const bool traced = !services_.Getenv("UAST_SEMANTIC_TRACE_OUT").empty();
    auto intermediate = tooDeep ? Result<IntermediateResult>(Error::New("no intermediate route for a tree this deep"))
                                : transpileViaIntermediate(target, program, traced);
    if (intermediate.ok()) {
      // The last leg's text was already syntax-checked inside transpileViaIntermediate, so it is
      // taken here without a second check.
      trace.IntermediateRoute = intermediate->Route;
      trace.ProjectionMode = "matrix-route";
      route = intermediate->Record;
      text = intermediate->Text;
    } else {
      // The last rung: its error becomes the request's error, in place of the direct failure that
      // led here.
      auto compat = services_.EmitSemanticCompatibility(target, semantic.get());
      if (!compat.ok()) {
        return fail(NewExplainedTranspileFailure(kRuntimeRouteFailed, "runtime", source, target, compat.error()));
      }
      if (Error rejected = targetSyntaxError(target, *compat)) {
        return fail(NewExplainedTranspileFailure(kRuntimeRouteFailed, "runtime-reparse", source, target,
                                                 Errorf("compatibility target reparse failed: %w", rejected)));
      }
      text = *compat;
    }
    failure = Error();
  }

  // Runtime check.
  std::vector<std::string> taint = services_.AnalyzeRuntimeTaint(text);
  // The text is examined whichever route wrote it, so with the fallback disabled even a direct or
  // lowered text is refused when it shows runtime taint.
  if (request.DisableRuntimeFallback && !taint.empty()) {
    return fail(NewTranspileFailure(kRuntimeDisabled, "runtime", source, target,
                                    Errorf("RUNTIME_DISABLED: native target emission unavailable for %s", target)));
  }
  trace.FinalSourceSHA256 = sha256Text(text);
  trace.RuntimeFallback = !taint.empty();
  // Taint overrides the mode a rung has set: a "matrix-route" text with taint is reported as
  // "compatibility-runtime". A mode still empty here, as after the direct route or an untainted
  // compatibility text, becomes "native-first".
  if (trace.RuntimeFallback) {
    trace.ProjectionMode = "compatibility-runtime";
  } else if (trace.ProjectionMode.empty()) {
    trace.ProjectionMode = "native-first";
  }
  result.Code = std::move(text);
  return Error();
}

Error Pipeline::TranspileCore(const TranspileRequest& request, TranspileResult& result) const {
  return transpile(request, nullptr, result);
}

// The semantic program in `parsed` is handed on as mutable despite the const reference. A caller
// that reuses one parse for several targets gives each call its own copy, as the batch driver's
// fanout does.
Error Pipeline::TranspileParsed(const TranspileRequest& request, const Program& parsed,
                                TranspileResult& result) const {
  return transpile(request, &parsed, result);
}

Error Pipeline::transpile(const TranspileRequest& request, const Program* given, TranspileResult& result) const {
  // Clears whatever an earlier call left in the result, so one result object can be reused.
  result = TranspileResult{};
  TranspileTrace& trace = result.Trace;
  trace.SourceLength = static_cast<int64_t>(request.Source.size());
  trace.SourceSHA256 = sha256Text(request.Source);
  // No normalisation happens here, so this digest equals the one of the source as given.
  trace.NormalizedSourceSHA256 = sha256Text(request.Source);
  trace.SourceLanguage = NormalizeLanguage(request.SourceLanguage);
  trace.TargetLanguage = NormalizeLanguage(request.TargetLanguage);
  trace.EntryPoint = request.EntryPoint;
  // Set before the parse, so it is true even for a request whose source cannot be read.
  trace.NativeAttempt = true;

  bool parsed = false;
  std::shared_ptr<SemanticProgram> semantic;
  semanticIntermediateRoute route;
  // Every check of the request, the projection's own among them, shares one
  // memory of a check that ran out of its time.
  SyntaxCheckRequestScope checks;
  // Every way out, a fault included, ends with the trace writer. A fault is
  // traced as a failure and then passed on to the caller's boundary.
  auto writeTrace = [&](const Error& err) {
    std::string path = services_.Getenv("UAST_SEMANTIC_TRACE_OUT");
    if (path.empty()) return;
    SemanticTraceRoute record = semanticTraceRoute(err, trace, route, services_.Getenv("UAST_MINER_CASE_ID"));
    // The document traced is the source program's own tree, also after an intermediate route, and
    // null when the parse failed. The writer's result is dropped, so a trace that cannot be
    // written does not change the answer.
    const UniversalASTDocument* document = (parsed && semantic) ? semantic->UniversalAST.get() : nullptr;
    (void)WriteSemanticTrace(path, parsed, document, record);
  };
  Error err;
  try {
    err = transpileLadder(request, given, result, parsed, semantic, route);
  } catch (const std::exception& fault) {
    writeTrace(Errorf("panic: %s", fault.what()));
    // A bare throw passes on the same exception with its type intact, which withFaultBoundary
    // needs to tell a spent budget or a refused allocation from a panic.
    throw;
  } catch (...) {
    writeTrace(Error::New("panic"));
    throw;
  }
  // A failed request carries no code, while its trace stays in the result with what was recorded
  // up to the failure.
  if (err) result.Code.clear();
  writeTrace(err);
  return err;
}

// The first matching case names the route, so an error outranks all others and taint outranks the
// rung that wrote the text: a tainted text from a middle language is RUNTIME although
// IntermediateSuccess is true.
SemanticTraceRoute semanticTraceRoute(const Error& err, const TranspileTrace& trace,
                                      const semanticIntermediateRoute& route, std::string_view case_id) {
  SemanticTraceRoute r;
  bool intermediate = !trace.IntermediateRoute.empty();
  if (err) {
    r.RouteType = "FAIL";
  } else if (trace.RuntimeFallback) {
    r.RouteType = "RUNTIME";
  } else if (intermediate) {
    r.RouteType = "INTERMEDIATE";
  } else if (trace.UniversalLoweringSuccess) {
    r.RouteType = "PRIMITIVE_LOWERING";
  } else {
    r.RouteType = "DIRECT";
  }
  r.ProjectionMode = trace.ProjectionMode;
  r.RuntimeFallbackUsed = trace.RuntimeFallback;
  r.DirectSuccess = !err && !trace.UniversalLoweringSuccess && !intermediate && !trace.RuntimeFallback;
  // These two flags tell which rung produced a text, not whether the request succeeded. A lowered
  // text refused for taint with the fallback disabled is a FAIL with PrimitiveLoweringSuccess
  // still true.
  r.PrimitiveLoweringSuccess = trace.UniversalLoweringSuccess;
  r.IntermediateSuccess = intermediate;
  r.IntermediateRoute = trace.IntermediateRoute;
  r.IntermediateLanguage = route.Language;
  r.Leg1InputHash = route.Leg1InputHash;
  r.Leg1OutputHash = route.Leg1OutputHash;
  r.Leg2InputHash = route.Leg2InputHash;
  r.Leg2OutputHash = route.Leg2OutputHash;
  r.RootUASTHash = route.RootUASTHash;
  r.IntermediateUASTHash = route.IntermediateUASTHash;
  r.FinalUASTHash = route.FinalUASTHash;
  // Only a route with two legs gets leg ids: case "t7" becomes "t7:leg1" and "t7:leg2". Otherwise
  // both stay empty.
  if (!case_id.empty() && intermediate) {
    r.Leg1CaseID = std::string(case_id) + ":leg1";
    r.Leg2CaseID = std::string(case_id) + ":leg2";
  }
  return r;
}

namespace {

// Built on first use and then shared by every free function below. The language makes that first
// construction thread-safe, and the object is const afterwards.
const Pipeline& defaultPipeline() {
  static const Pipeline pipeline;
  return pipeline;
}

}  // namespace

// The free functions run on the default services; a caller that needs other ones builds its own
// Pipeline and calls its methods.
Result<Program> Parse(std::string_view source, std::string_view code) { return defaultPipeline().Parse(source, code); }
Result<Program> ParseDocument(std::string_view data) { return defaultPipeline().ParseDocument(data); }
Result<std::string> Emit(std::string_view target, const Program& program) {
  return defaultPipeline().Emit(target, program);
}
Result<std::string> EmitDirect(std::string_view target, const Program& program) {
  return defaultPipeline().EmitDirect(target, program);
}
Result<std::string> SemanticSP(std::string_view source, std::string_view code) {
  return defaultPipeline().SemanticSP(source, code);
}
Result<std::string> TranspileSemanticSPWithOptions(std::string_view target, std::string_view data,
                                                   const TranspileRequest& request) {
  return defaultPipeline().TranspileSemanticSPWithOptions(target, data, request);
}
Error TranspileCore(const TranspileRequest& request, TranspileResult& result) {
  return defaultPipeline().TranspileCore(request, result);
}
Error TranspileParsed(const TranspileRequest& request, const Program& parsed, TranspileResult& result) {
  return defaultPipeline().TranspileParsed(request, parsed, result);
}

}  // namespace qm
