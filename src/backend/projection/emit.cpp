/*
 * Checks a semantic program and turns it into the source text of one target. The four emission
 * entry points start with `prepare`, which validates the program and yields its canonical UAST;
 * they differ in the checks that follow and in how much fallback they allow. `EmitSemantic` builds
 * the execution graph and runs the longest row of checks before it writes R or hands the graph's
 * document to the projector. The others go to `UniversalTargetProjector` directly, the lowered one
 * after a primitive closure. The document pointer passed between the steps belongs to the program,
 * so the program must outlive the emission.
 */
#include "backend/projection/emit.h"

#include <algorithm>
#include <memory>

#include "backend/codegen/assembly/rsource.h"
#include "backend/exec/canonical.h"
#include "backend/exec/direct_checks.h"
#include "backend/exec/execution_graph.h"
#include "backend/projection/document_memo.h"
#include "backend/projection/projector.h"
#include "backend/projection/rsource.h"
#include "backend/semantic/capability_matrix.h"
#include "backend/semantic/implementation_matrix.h"
#include "backend/semantic/typed_operation.h"
#include "backend/uast/behavior_extensions.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_json.h"
#include "lang/language.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {

namespace {

// The checks of a program that carries a universal AST, as
// `ValidateSemanticProgram` makes them (completion, full validation, the
// behaviour extensions), not kept in the memo.
Error universalProgramChecks(SemanticProgram* program) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  QM_TRY(validateUniversalASTDocument(document));
  return validateSemanticBehaviorExtensions(document);
}

// A semantic-document projection is checked up to its execution graph.
bool checkedToGraph(const UniversalASTDocument& document) { return document.Projection == "semantic_document.v1"; }

// The two checks every entry point begins with, then the canonical UAST.
// The ladder prepares one program for every rung and target: a universal AST
// that passed and has not changed since is the canonical UAST as it stands.
// The program checks run here as `ValidateSemanticProgram` runs them, in the
// same order, under the one memo entry of the whole preparation.
Result<UniversalASTDocument*> prepare(SemanticProgram* program, CheckedDocumentForm& checked) {
  // Reset first, because the branch without a universal AST never fills the form and a reused one
  // would otherwise keep an earlier document's state.
  checked = CheckedDocumentForm{};
  // A null program also takes this branch: `ValidateSemanticProgram` rejects it before `*program`
  // is read on the next line, so the order of the two checks matters.
  if (program == nullptr || !program->UniversalAST) {
    QM_TRY(ValidateSemanticProgram(program));
    QM_TRY(validateExecutableDialects(*program));
    return canonicalUniversalAST(program);
  }
  // The name "emission" keeps this entry apart from the "program" entry of
  // `ValidateSemanticProgram`. This one also covers the dialect check, so a pass under "program"
  // must not stand in for it.
  QM_TRY(validateOnce(program->UniversalAST.get(), "emission", [program]() -> Error {
    QM_TRY(universalProgramChecks(program));
    // Within the lambda `checked` is the document and hides the outer form, which `validateOnce`
    // receives as its last argument.
    UniversalASTDocument* checked = program->UniversalAST.get();
    if (checkedToGraph(*checked)) {
      // Only the error matters here. A projection whose graph cannot be built fails in
      // preparation, before any target is looked at.
      auto graph = sharedExecutionGraph(checked);
      if (!graph.ok()) return graph.error();
    }
    QM_TRY(validateExecutableDialects(*program));
    auto document = canonicalUniversalAST(program);
    return document.ok() ? Error() : document.error();
  }, checked));
  return program->UniversalAST.get();
}

// For entry points that do not ask for the graph themselves; `EmitSemantic` uses the other
// overload because it passes the form on to `sharedExecutionGraph`.
Result<UniversalASTDocument*> prepare(SemanticProgram* program) {
  CheckedDocumentForm checked;
  return prepare(program, checked);
}

// Both seams are tested before either runs, so a record with only one of them fails as unavailable
// instead of giving half a verdict. When both would reject, the capability error is the one
// reported.
Error targetChecks(const ProjectionServices& services, UniversalASTDocument& document, std::string_view target) {
  if (!services.ValidateTargetCapabilities || !services.ValidateTargetPreservation) {
    return projectionUnavailable();
  }
  QM_TRY(services.ValidateTargetCapabilities(document, target));
  return services.ValidateTargetPreservation(document, target);
}

Error evaluationCheck(const UniversalASTDocument& document) {
  if (document.Evaluation != "lazy_demand" && document.Evaluation != "eager_left_to_right") {
    return Errorf("unknown evaluation contract %q", document.Evaluation);
  }
  return {};
}

// Two rules share one message: a document with a valid value model still fails when its index base
// is 0, since only 1-based indexing is accepted.
Error valueCheck(const UniversalASTDocument& document) {
  if (!validValueContract(document.ValueModel, document.Types) || document.IndexBase != 1) {
    return Error::New("unmodeled value or indexing contract");
  }
  return {};
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](std::string_view n) { return text.find(n) != std::string::npos; });
}

// The targets the legacy chain writes through the generator.
bool generatorTarget(std::string_view target) {
  // R is absent because `EmitSemantic` answers it before asking here; a name that is neither R nor
  // in this list ends as an unknown target.
  static const std::string_view kTargets[] = {"go",  "rust", "cpp",    "c",    "python", "zig",
                                              "julia", "nim", "csharp", "java", "kotlin", "swift"};
  return std::find(std::begin(kTargets), std::end(kTargets), target) != std::end(kTargets);
}

// Builds a matrix over just the requirements the document declares and reads the target's
// rejection count from row 0. With three requirements of which the target lacks two, the count is
// 2 and the error lists all three. `id` finds the column, while `target` is the caller's spelling
// for the message. Without requirements it returns early, so an unknown target is not noticed
// here.
Error requirementCheck(const UniversalASTDocument& document, std::string_view target, const std::string& id) {
  const std::vector<std::string>& requires_ = document.Contracts.Requires;
  if (requires_.empty()) return {};
  CapabilityMatrix matrix = SemanticCapabilityMatrix(requires_);
  QM_TRY_ASSIGN(matrixir::SparseMatrix rejected, matrix.RejectedTargets(requires_));
  // The position in `matrix.Targets` is also the column in `rejected`, so the two must stay in the
  // same order.
  for (size_t column = 0; column < matrix.Targets.size(); ++column) {
    if (matrix.Targets[column] != id) continue;
    double count = rejected.At(0, static_cast<int64_t>(column));
    if (count > 0) {
      return Errorf("target %q has %.0f unsupported semantic requirements: %v", target, count, requires_);
    }
    return {};
  }
  return Errorf("unknown target %q", target);
}

}  // namespace

Error ValidateSemanticProgram(SemanticProgram* program) {
  if (program == nullptr) return Error::New("missing semantic program");
  if (program->UniversalAST) {
    // Completion, validation and the graph build leave a document they
    // accepted as it is, so an unchanged document passes again unchecked.
    return validateOnceThenGraph(
        program->UniversalAST.get(), "program", [program]() { return universalProgramChecks(program); },
        checkedToGraph);
  }
  // The reparsed program is dropped; only whether the document could be written and read back
  // counts.
  QM_TRY_ASSIGN(SemanticDocument document, Document(program));
  auto rebuilt = ParseSemanticDocument(document);
  return rebuilt.ok() ? Error() : rebuilt.error();
}

Error validateExecutableDialects(const SemanticProgram& program) {
  // The universal AST's list wins whenever there is an AST, even if that list is empty and the
  // program's own is not.
  const std::vector<SemanticDialect>& dialects =
      program.UniversalAST ? program.UniversalAST->Dialects : program.Dialects;
  for (const SemanticDialect& dialect : dialects) {
    // Either condition is enough to reject: a "core" dialect with one operation fails just as a
    // foreign dialect without operations does. An empty list passes.
    if (dialect.Name != "core" || !dialect.Operations.empty()) {
      return Errorf("unsupported executable dialect %q: no operation lowerer registered", dialect.Name);
    }
  }
  return Error();
}

Result<std::string> EmitSemanticDirect(std::string_view target, SemanticProgram* program,
                                       const ProjectionServices& services) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  QM_TRY(targetChecks(services, *document, target));
  QM_TRY(evaluationCheck(*document));
  QM_TRY(valueCheck(*document));
  return UniversalTargetProjector(services).EmitDirect(*document, target);
}

Result<std::string> EmitSemanticCompatibility(std::string_view target, SemanticProgram* program,
                                              const ProjectionServices& services) {
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  return UniversalTargetProjector(services).Emit(*document, target);
}

Result<std::string> EmitSemanticLoweredDirect(std::string_view target, SemanticProgram* program,
                                              LoweringTrace& trace, const ProjectionServices& services) {
  // The trace is started before anything can fail, so an error from `prepare` still leaves the
  // target and `Attempted` set for the caller.
  trace = LoweringTrace{};
  trace.Target = std::string(target);
  trace.Attempted = true;
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program));
  if (!services.PrimitiveClosure) {
    trace.ErrorClass = "PRIMITIVE_CLOSURE_FAILED";
    return Error::New("primitive closure is not available");
  }
  auto closure = services.PrimitiveClosure(*document, target);
  if (!closure.ok()) {
    trace.ErrorClass = "PRIMITIVE_CLOSURE_FAILED";
    return closure.error();
  }
  // A reference into `closure`, which must stay alive until the text is formatted. The target is
  // checked against the rewritten document, since the derived calls the closure replaced no longer
  // need support.
  UniversalASTDocument& rewritten = closure->Document;
  QM_TRY(targetChecks(services, rewritten, target));
  const TargetSpec* spec = targetSpec(target);
  if (spec == nullptr) return Errorf("unknown target %q", target);
  LoweredProjection projected = UniversalTargetProjector(services).ProjectLoweredDirect(rewritten, *spec);
  // On failure the projector's trace replaces the local one, and the closure's proofs are not
  // added to it.
  if (projected.Err) {
    trace = std::move(projected.Trace);
    return projected.Err;
  }
  trace = std::move(projected.Trace);
  // Must follow the move, which would overwrite the appended proofs. They stand after the lowering
  // rules although the closure ran first.
  trace.Rules.insert(trace.Rules.end(), closure->Proofs.begin(), closure->Proofs.end());
  return UniversalFormatter{spec->Indent, "\n"}.Format(projected.Document);
}

Result<std::string> EmitSemantic(std::string_view target, SemanticProgram* program,
                                 const ProjectionServices& services) {
  // Nothing touches the prepared document before its graph is asked for.
  CheckedDocumentForm checked;
  QM_TRY_ASSIGN(UniversalASTDocument * document, prepare(program, checked));
  QM_TRY_ASSIGN(std::shared_ptr<const uastExecutionGraph> graph, sharedExecutionGraph(document, checked));
  QM_TRY(targetChecks(services, *document, target));
  // Two ways to stop: an error means the contracts are invalid, while true means exact signatures
  // are in use, which this chain refuses for every target. Call resolutions below follow the same
  // pattern.
  QM_TRY_ASSIGN(bool exact_signatures, validateDirectSignatureContracts(*graph));
  if (exact_signatures) return Errorf("target %q does not implement %s", target, "function.signature.exact.v1");
  QM_TRY_ASSIGN(bool call_resolutions, validateDirectCallResolutions(*graph));
  if (call_resolutions) return Errorf("target %q does not implement %s", target, "call.resolution.exact.v1");
  std::string id = NormalizeLanguage(target);
  std::vector<std::string> typed;
  auto requirements = directTypedRequirements(*graph);
  if (requirements.ok()) {
    typed = std::move(requirements).value();
  } else if (!IsLanguage(id, LanguageId::Cpp) ||
             !containsAny(requirements.error().Text(), {"integer operands require a typed operation",
                                                        "integer value requires an explicit typed operation",
                                                        "exact integer indexing requires explicit index semantics"})) {
    return requirements.error();
  }
  // The matrix is keyed by the normalised name, for example "target.rust" for the id "rust".
  if (!typed.empty()) QM_TRY(SharedTypedImplementationMatrix().Check(typed, "target." + id));
  QM_TRY(evaluationCheck(*document));
  QM_TRY(valueCheck(*document));
  const BackendSpec* backend = nullptr;
  for (const BackendSpec& entry : backendRegistry()) {
    if (entry.ID == id) backend = &entry;
  }
  for (const SemanticDialect& dialect : document->Dialects) {
    for (const std::string& capability : dialect.Capabilities) {
      // A target without a registry entry offers nothing, so a single dialect capability rejects
      // it; a document whose dialects list no capabilities passes regardless.
      bool offered = backend != nullptr && std::find(backend->Capabilities.begin(), backend->Capabilities.end(),
                                                     capability) != backend->Capabilities.end();
      if (!offered) {
        return Errorf("target %q does not support dialect %q capability %q", target, dialect.Name, capability);
      }
    }
  }
  QM_TRY(requirementCheck(*document, target, id));
  if (IsLanguage(target, LanguageId::R)) return sharedUniversalRSource(*document, true);
  // The evaluation is passed beside the graph because `generateTargetFromUniversal` compares it
  // with the graph's own document and refuses a mismatch.
  if (generatorTarget(target)) return generateTargetFromUniversal(document->Evaluation, target, graph.get(), services);
  return Errorf("unknown target %q", target);
}

}  // namespace qm
