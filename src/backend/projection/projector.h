// The one entry through which a canonical universal AST becomes source text
// of a target language. The projector runs the target checks, builds the
// execution graph and climbs the ladder of emission routes: native code,
// native code after universal lowering, hybrid code decided statement by
// statement, and code that calls the compatibility runtime. It checks each
// candidate for runtime use and with the target's own syntax checker, and
// hands the accepted text on as a layout document. It keeps no state.
#pragma once

#include <string>
#include <string_view>

#include "backend/codegen/assembly/layout.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/exec/execution_graph.h"
#include "backend/lowering/trace.h"
#include "backend/projection/projection_services.h"
#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

struct LoweredProjection {
  Doc Document;  // absent on failure
  LoweringTrace Trace;
  Error Err;
};

class UniversalTargetProjector {
 public:
  UniversalTargetProjector() : services_(&DefaultProjectionServices()) {}
  explicit UniversalTargetProjector(const ProjectionServices& services) : services_(&services) {}

  // The full ladder: native; on a failure carrying "DIRECT_NATIVE_UNAVAILABLE"
  // lowered, then hybrid (neither for c), then runtime. Native text that
  // uses the runtime or that the checker rejects is regenerated in runtime
  // form.
  Result<Doc> Project(UniversalASTDocument& u, const TargetSpec& spec) const;
  // Native only (the R view for r); runtime use and rejected syntax fail
  // with "DIRECT_NATIVE_UNAVAILABLE: ...".
  Result<Doc> ProjectDirect(UniversalASTDocument& u, const TargetSpec& spec) const;
  // Analysis, lowering and native emission of the lowered copy, with the
  // lowering trace; the structure and template checks are not run.
  LoweredProjection ProjectLoweredDirect(UniversalASTDocument& u, const TargetSpec& spec) const;
  // Native emission of a document lowering produced, formatted.
  Result<std::string> emitLoweredDirect(UniversalASTDocument& lowered, const TargetSpec& spec) const;
  // Look the target up ("unknown target %q"), project, format.
  Result<std::string> Emit(UniversalASTDocument& u, std::string_view target) const;
  Result<std::string> EmitDirect(UniversalASTDocument& u, std::string_view target) const;

  const ProjectionServices& services() const { return *services_; }

 private:
  Error checks(UniversalASTDocument& u, const TargetSpec& spec) const;
  Result<Doc> runtimeRoute(const uastExecutionGraph& graph, UniversalASTDocument& u, const TargetSpec& spec) const;
  ProjectionSyntaxCheck checkSyntax(std::string_view target, std::string_view text) const;

  const ProjectionServices* services_;
};

// Target text from an execution graph: "missing UAST execution graph"
// without a graph or document, "UAST evaluation contract mismatch" when the
// document's evaluation differs from `evaluation`; else `Emit` of the
// graph's document.
Result<std::string> generateTargetFromUniversal(std::string_view evaluation, std::string_view target,
                                                const uastExecutionGraph* graph,
                                                const ProjectionServices& services = DefaultProjectionServices());

// Wraps a finished text as a layout document ("native emitter requires target
// spec" for a profile without id); it prints as the text unchanged.
Result<Doc> EmitNativeDocument(const TargetSpec& spec, std::string_view text,
                               const ProjectionServices& services = DefaultProjectionServices());

// "runtime artifact " and the runtime artifacts the text uses, joined by
// ","; empty when it uses none.
std::string projectionRuntimeMarker(std::string_view text);

}  // namespace qm
