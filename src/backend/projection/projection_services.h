// The neighbouring steps that target projection, lowering and the emission
// entry points call: target analysis and the target checks, the generator of
// target source, the external syntax check, the template that wraps a
// finished text, the lowering registry and the primitive closure. The
// projector and the entry points take them from one record, so that tests
// can put doubles at these seams; the system's record is
// `DefaultProjectionServices()`.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/layout.h"
#include "backend/codegen/capability/target_spec.h"
#include "backend/exec/execution_graph.h"
#include "backend/lowering/lowering_rules.h"
#include "backend/uast/document.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// The three ways the generator writes a program: every statement native,
// each root statement native with a runtime retry, or all in runtime form.
enum class GeneratorMode { Native, Hybrid, Runtime };

// The verdict of a target's own syntax checker on a text. `Checked` is false
// when no checker ran (no tool, unknown target): the text then counts as
// accepted. `Failure` holds the checker's diagnostic when it rejected.
struct ProjectionSyntaxCheck {
  bool Checked = false;
  bool Valid = false;
  std::string Failure;
};

// What the primitive closure gives: the rewritten document and the ids of
// the applied rewrite proofs, in order.
struct PrimitiveClosureResult {
  UniversalASTDocument Document;
  std::vector<std::string> Proofs;
};

struct ProjectionServices {
  // Target analysis of a document for a profile: the decision's list of
  // unsupported names, or the analysis error.
  std::function<Result<std::vector<std::string>>(UniversalASTDocument& document, const TargetSpec& spec)> Analyze;
  // The structure projection contracts and the syntax templates of the
  // structural kinds a document uses.
  std::function<Error(UniversalASTDocument& document)> ValidateStructureProjectionContracts;
  std::function<Error(UniversalASTDocument& document, const TargetSpec& spec)> ValidateTargetSyntaxTemplates;
  // The capability and preservation checks for a target name as the caller
  // has it.
  std::function<Error(UniversalASTDocument& document, std::string_view target)> ValidateTargetCapabilities;
  std::function<Error(UniversalASTDocument& document, std::string_view target)> ValidateTargetPreservation;
  // The structural kinds the (normalised) target takes directly; empty when
  // the capability matrix cannot be built or does not know the target.
  std::function<std::set<std::string>(std::string_view target)> DirectStructures;
  // Target source from an execution graph in one of the three modes.
  std::function<Result<std::string>(std::string_view evaluation, std::string_view target,
                                    const uastExecutionGraph& graph, GeneratorMode mode)>
      Generate;
  // The target's own syntax checker.
  std::function<ProjectionSyntaxCheck(std::string_view target, std::string_view text)> CheckSyntax;
  // Wraps an accepted source text as a layout document through the
  // one-child document recipe of the target's syntax templates.
  std::function<Result<Doc>(const TargetSpec& spec, std::string_view text)> NativeDocument;
  // The lowering registry (built-in rules first, then one generated rule per
  // primitive recipe). The list is shared and outlives the call: callers walk
  // it and copy the rule they pick. Null: no rules.
  std::function<const std::vector<UniversalLoweringRule>*()> LoweringRegistry;
  // The primitive closure of a document for a target.
  std::function<Result<PrimitiveClosureResult>(UniversalASTDocument& document, std::string_view target)>
      PrimitiveClosure;
};

// The answer of a step whose seam is empty: "universal target projection is
// not available".
Error projectionUnavailable();

// The system's services. Start-up installs the syntax checker (it lives
// above this area); until then every text counts as unchecked.
const ProjectionServices& DefaultProjectionServices();

using ProjectionSyntaxChecker = ProjectionSyntaxCheck (*)(std::string_view target, std::string_view text);
void SetProjectionSyntaxChecker(ProjectionSyntaxChecker checker);

}  // namespace qm
