/*
 * Produces target text from a UAST by generating source, screening it and falling back where the
 * route allows. `Project` walks the whole ladder, while `ProjectDirect` and `ProjectLoweredDirect`
 * stay on one rung and return an error where `Project` would move on. Native text is screened for
 * runtime artifacts first and by the syntax checker second. The word DIRECT_NATIVE_UNAVAILABLE in
 * an error's text is what tells `Project` that another form may be tried.
 */
#include "backend/projection/projector.h"

#include <memory>

#include "backend/codegen/assembly/rsource.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/projection/document_memo.h"
#include "backend/projection/universal_lower.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {

namespace {

// The class is recognised by its word inside the message, so an error that loses the word ends the
// ladder in `Project`.
bool classWord(const Error& err) { return err.Text().find("DIRECT_NATIVE_UNAVAILABLE") != std::string::npos; }

Result<std::string> generate(const ProjectionServices& services, const uastExecutionGraph& graph,
                             std::string_view target, GeneratorMode mode) {
  if (!services.Generate) return projectionUnavailable();
  // The view points into the graph's document, which must live through the call; a graph without a
  // document passes an empty evaluation.
  std::string_view evaluation = graph.document != nullptr ? std::string_view(graph.document->Evaluation) : "";
  return services.Generate(evaluation, target, graph, mode);
}

std::string formatDoc(const Doc& doc, const TargetSpec& spec) {
  return UniversalFormatter{spec.Indent, "\n"}.Format(doc);
}

}  // namespace

// Empty means no artifact was found. Two artifacts a and b give "runtime artifact a,b", which
// callers set into their own messages.
std::string projectionRuntimeMarker(std::string_view text) {
  std::vector<std::string> artifacts = AnalyzeRuntimeTaint(text);
  if (artifacts.empty()) return {};
  std::string out = "runtime artifact ";
  for (size_t i = 0; i < artifacts.size(); ++i) {
    if (i > 0) out += ",";
    out += artifacts[i];
  }
  return out;
}

// A missing seam gives a result with `Checked` false. Callers reject only when `Checked` is true
// and `Valid` false, so such text passes.
ProjectionSyntaxCheck UniversalTargetProjector::checkSyntax(std::string_view target, std::string_view text) const {
  if (!services_->CheckSyntax) return {};
  return services_->CheckSyntax(target, text);
}

// The list of unsupported names from a successful analysis is not looked at; only its failure
// stops the projection. The two validation seams are tested together, so neither runs when the
// other is missing.
Error UniversalTargetProjector::checks(UniversalASTDocument& u, const TargetSpec& spec) const {
  if (!services_->Analyze) return projectionUnavailable();
  auto analysis = services_->Analyze(u, spec);
  if (!analysis.ok()) return analysis.error();
  if (!services_->ValidateStructureProjectionContracts || !services_->ValidateTargetSyntaxTemplates) {
    return projectionUnavailable();
  }
  QM_TRY(services_->ValidateStructureProjectionContracts(u));
  QM_TRY(services_->ValidateTargetSyntaxTemplates(u, spec));
  return {};
}

// The last rung: its text gets no artifact or syntax check, and a generator error here is final.
Result<Doc> UniversalTargetProjector::runtimeRoute(const uastExecutionGraph& graph, UniversalASTDocument&,
                                                   const TargetSpec& spec) const {
  QM_TRY_ASSIGN(std::string text, generate(*services_, graph, spec.ID, GeneratorMode::Runtime));
  return Doc(DocText{std::move(text)});
}

Result<Doc> UniversalTargetProjector::Project(UniversalASTDocument& u, const TargetSpec& spec) const {
  QM_TRY(checks(u, spec));
  QM_TRY_ASSIGN(std::shared_ptr<const uastExecutionGraph> graph, sharedExecutionGraph(&u));
  auto native = generate(*services_, *graph, spec.ID, GeneratorMode::Native);
  if (!native.ok()) {
    // Only an error of the unavailable class opens the fallbacks; anything else is a real failure
    // and is returned unchanged.
    if (!classWord(native.error())) return native.error();
    // C skips the lowered and hybrid rungs and goes straight to the runtime form.
    if (!IsLanguage(spec.ID, LanguageId::C)) {
      UniversalLowerResult lowered = UniversalLower(&u, spec.ID, *services_);
      // Errors from lowering and from emitting the lowered document are dropped on purpose of the
      // ladder: either one just leads to the hybrid attempt.
      if (lowered.Document) {
        auto text = emitLoweredDirect(*lowered.Document, spec);
        if (text.ok()) return Doc(DocText{std::move(text).value()});
      }
      // Hybrid text is taken without the artifact screen, as this form includes a runtime retry by
      // definition.
      auto hybrid = generate(*services_, *graph, spec.ID, GeneratorMode::Hybrid);
      if (hybrid.ok()) return Doc(DocText{std::move(hybrid).value()});
    }
    return runtimeRoute(*graph, u, spec);
  }
  // Native text that was generated but fails a screen goes directly to the runtime form; lowering
  // and hybrid are tried only when native generation itself reported the unavailable class.
  if (!AnalyzeRuntimeTaint(*native).empty()) return runtimeRoute(*graph, u, spec);
  ProjectionSyntaxCheck check = checkSyntax(spec.ID, *native);
  if (check.Checked && !check.Valid) return runtimeRoute(*graph, u, spec);
  return EmitNativeDocument(spec, *native, *services_);
}

Result<Doc> UniversalTargetProjector::ProjectDirect(UniversalASTDocument& u, const TargetSpec& spec) const {
  QM_TRY(checks(u, spec));
  QM_TRY_ASSIGN(std::shared_ptr<const uastExecutionGraph> graph, sharedExecutionGraph(&u));
  // R is written from the graph by its own writer and bypasses the generator and both screens. The
  // flag is true for "eager_left_to_right" and false for any other evaluation.
  if (IsLanguage(spec.ID, LanguageId::R)) {
    QM_TRY_ASSIGN(std::string text, universalRSourceOfGraph(*graph, u.Evaluation == "eager_left_to_right", true));
    return EmitNativeDocument(spec, text, *services_);
  }
  QM_TRY_ASSIGN(std::string text, generate(*services_, *graph, spec.ID, GeneratorMode::Native));
  // There is no fallback here, so a failed screen becomes an error that carries the class word and
  // the reason.
  std::string marker = projectionRuntimeMarker(text);
  if (!marker.empty()) return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s emitted %s", spec.ID, marker);
  ProjectionSyntaxCheck check = checkSyntax(spec.ID, text);
  if (check.Checked && !check.Valid) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s emitted invalid syntax (%s)", spec.ID, check.Failure);
  }
  return EmitNativeDocument(spec, text, *services_);
}

Result<std::string> UniversalTargetProjector::emitLoweredDirect(UniversalASTDocument& lowered,
                                                               const TargetSpec& spec) const {
  // A fresh graph owned by this call, not the shared one, since the lowered document is a
  // temporary result. The graph refers to `lowered`, which must outlive it.
  QM_TRY_ASSIGN(std::unique_ptr<uastExecutionGraph> graph, newUASTExecutionGraph(&lowered));
  QM_TRY_ASSIGN(std::string text, generate(*services_, *graph, spec.ID, GeneratorMode::Native));
  std::string marker = projectionRuntimeMarker(text);
  if (!marker.empty()) return Errorf("DIRECT_NATIVE_UNAVAILABLE: lowered output contains %s", marker);
  ProjectionSyntaxCheck check = checkSyntax(spec.ID, text);
  if (check.Checked && !check.Valid) return Error::New("DIRECT_NATIVE_UNAVAILABLE: lowered output has invalid syntax");
  QM_TRY_ASSIGN(Doc doc, EmitNativeDocument(spec, text, *services_));
  return formatDoc(doc, spec);
}

LoweredProjection UniversalTargetProjector::ProjectLoweredDirect(UniversalASTDocument& u,
                                                                 const TargetSpec& spec) const {
  LoweredProjection out;
  // A missing analysis seam and a failed analysis end the same way. The trace is filled by hand in
  // that case because `UniversalLower`, which normally supplies it, has not run.
  Error analysis = services_->Analyze ? Error() : projectionUnavailable();
  if (!analysis) {
    auto result = services_->Analyze(u, spec);
    if (!result.ok()) analysis = result.error();
  }
  if (analysis) {
    out.Trace.Target = spec.ID;
    out.Trace.Attempted = true;
    out.Err = analysis;
    return out;
  }
  UniversalLowerResult lowered = UniversalLower(&u, spec.ID, *services_);
  // Moved before the document is tested, so a failed lowering still reports its trace.
  out.Trace = std::move(lowered.Trace);
  if (!lowered.Document) {
    out.Err = lowered.Err;
    return out;
  }
  auto text = emitLoweredDirect(*lowered.Document, spec);
  if (!text.ok()) {
    // Lowering may have succeeded before emission failed, so the trace is corrected to show the
    // overall result; `ErrorClass` takes the whole error text.
    out.Trace.Success = false;
    out.Trace.ErrorClass = text.error().Text();
    out.Err = text.error();
    return out;
  }
  out.Trace.Success = true;
  // The text has already been through the formatter in `emitLoweredDirect`; it is wrapped as a
  // single text node for the caller to format.
  out.Document = Doc(DocText{std::move(text).value()});
  return out;
}

Result<std::string> UniversalTargetProjector::Emit(UniversalASTDocument& u, std::string_view target) const {
  const TargetSpec* spec = targetSpec(target);
  if (spec == nullptr) return Errorf("unknown target %q", target);
  QM_TRY_ASSIGN(Doc doc, Project(u, *spec));
  return formatDoc(doc, *spec);
}

Result<std::string> UniversalTargetProjector::EmitDirect(UniversalASTDocument& u, std::string_view target) const {
  const TargetSpec* spec = targetSpec(target);
  if (spec == nullptr) return Errorf("unknown target %q", target);
  QM_TRY_ASSIGN(Doc doc, ProjectDirect(u, *spec));
  return formatDoc(doc, *spec);
}

Result<std::string> generateTargetFromUniversal(std::string_view evaluation, std::string_view target,
                                                const uastExecutionGraph* graph,
                                                const ProjectionServices& services) {
  // The graph serves only to reach its document and to compare evaluations: `Emit` starts from the
  // document and asks for the shared graph itself.
  if (graph == nullptr || graph->document == nullptr) return Error::New("missing UAST execution graph");
  if (graph->document->Evaluation != evaluation) return Error::New("UAST evaluation contract mismatch");
  return UniversalTargetProjector(services).Emit(*graph->document, target);
}

// An empty seam is no error here, unlike `Generate` or `Analyze`: the text becomes a plain text
// node. The target id is required in both cases.
Result<Doc> EmitNativeDocument(const TargetSpec& spec, std::string_view text, const ProjectionServices& services) {
  if (spec.ID.empty()) return Error::New("native emitter requires target spec");
  if (services.NativeDocument) return services.NativeDocument(spec, text);
  return Doc(DocText{std::string(text)});
}

}  // namespace qm
