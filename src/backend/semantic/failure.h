// Classified translation failures and the diagnostic context.
//
// A TranspileFailure names the class of a failed translation and the pipeline
// stage where a route gave up; its text is the class and the stage (and the
// reason, for a failure made to show it), and the cause stays reachable
// through the error chain. FailureClassOf reads the
// class back from any error chain. A DiagnosticContext collects structured
// failure records of a frontend in mode "SATURATE" and fails at once otherwise.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/error.h"
#include "support/json.h"

namespace qm {

using FailureClass = std::string;

inline constexpr std::string_view kFrontendParseBug = "FRONTEND_PARSE_BUG";
inline constexpr std::string_view kDirectNativeUnavailable = "DIRECT_NATIVE_UNAVAILABLE";
inline constexpr std::string_view kRuntimeRouteFailed = "RUNTIME_ROUTE_FAILED";
inline constexpr std::string_view kRuntimeDisabled = "RUNTIME_DISABLED";
inline constexpr std::string_view kLegacyBackendEscape = "LEGACY_BACKEND_ESCAPE";
inline constexpr std::string_view kUnknownFailure = "UNKNOWN_FAILURE";

class TranspileFailure : public ErrorNode {
 public:
  TranspileFailure(FailureClass cls, std::string stage, std::string source, std::string target,
                   Error cause);

  // "CLASS" or "CLASS (stage=STAGE)"; never the languages or the cause, and
  // the reason only for a failure made to show it: "CLASS (stage=STAGE): REASON",
  // where a reason that opens with the same class ("CLASS: ..." or "CLASS
  // (stage=...): ...", a nested failure's) is written without that lead.
  std::string Text() const override;
  // The wrapped error (Unwrap).
  std::shared_ptr<const ErrorNode> Cause() const override { return cause_.shared(); }

  const FailureClass& Class() const { return class_; }
  const std::string& Stage() const { return stage_; }
  const std::string& Source() const { return source_; }
  const std::string& Target() const { return target_; }
  // The cause's text when the failure was built; empty without a cause.
  const std::string& Reason() const { return reason_; }
  const Error& CauseError() const { return cause_; }
  // True when the text ends with the reason.
  bool ShowsReason() const { return shows_reason_; }
  void ShowReason() { shows_reason_ = true; }

 private:
  FailureClass class_;
  std::string stage_;
  std::string source_;
  std::string target_;
  std::string reason_;
  Error cause_;
  bool shows_reason_ = false;
};

// A new failure; `cause` may be empty. Always gives an error.
Error NewTranspileFailure(std::string_view cls, std::string_view stage, std::string_view source,
                          std::string_view target, const Error& cause);

// A failure whose text also says why: the program the user gave was read and
// refused (a statement left untranslated), or no route could write it in the
// target, so the class alone tells nothing.
Error NewExplainedTranspileFailure(std::string_view cls, std::string_view stage, std::string_view source,
                                   std::string_view target, const Error& cause);

// The class of the first TranspileFailure in the chain (outermost first), or
// "UNKNOWN_FAILURE" when there is none or its class is empty.
FailureClass FailureClassOf(const Error& err);

using DiagnosticMode = std::string;
using RecoveryKind = std::string;

struct SemanticFailure {
  std::string FailureID;
  std::string Stage;
  std::string Category;
  std::string SourceLanguage;
  std::string SourceFile;
  std::string Function;
  int64_t SourceStart = 0;
  int64_t SourceEnd = 0;
  std::string NodeKind;
  std::string SemanticRole;
  std::string ExpectedSemanticClass;
  std::string ObservedStructure;
  std::string Diagnostic;
  std::string NormalizedSignature;
  std::string FailureFamily;
  std::string RecoveryKind;  // a RecoveryKind text
  std::string RecoverySafety;
  std::map<std::string, json::Value> Evidence;

  friend bool operator==(const SemanticFailure&, const SemanticFailure&) = default;
};

struct DiagnosticHole {
  std::string FailureID;
  std::string Stage;
  std::string NodeKind;
  std::string SemanticRole;
  int64_t SourceStart = 0;
  int64_t SourceEnd = 0;
  std::string RecoveryClass;

  friend bool operator==(const DiagnosticHole&, const DiagnosticHole&) = default;
};

struct DiagnosticContext {
  DiagnosticMode Mode;
  std::vector<SemanticFailure> Failures;
  std::vector<DiagnosticHole> Holes;

  // Records a copy of `failure` (recovery kind "NONE" when empty, id and
  // signature set to the normalised signature). In mode "SATURATE" it keeps
  // the record and its hole; otherwise, or with no context (`ctx` null), it
  // keeps nothing and gives the error "<stage>: <diagnostic or category>".
  static Error Record(DiagnosticContext* ctx, SemanticFailure failure);
};

// Stage|Category|NodeKind|SemanticRole|ExpectedSemanticClass|ObservedStructure|
// FailureFamily|RecoveryKind, each upper-cased and trimmed of white space.
std::string failureSignature(const SemanticFailure& failure);

}  // namespace qm

QM_JSON_RECORD(qm::SemanticFailure,
               QM_JSON_FIELD(qm::SemanticFailure, FailureID, "failure_id"),
               QM_JSON_FIELD(qm::SemanticFailure, Stage, "stage"),
               QM_JSON_FIELD(qm::SemanticFailure, Category, "category"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, SourceLanguage, "source_language"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, SourceFile, "source_file"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, Function, "function"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, SourceStart, "source_start"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, SourceEnd, "source_end"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, NodeKind, "node_kind"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, SemanticRole, "semantic_role"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, ExpectedSemanticClass, "expected_semantic_class"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, ObservedStructure, "observed_structure"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, Diagnostic, "diagnostic"),
               QM_JSON_FIELD(qm::SemanticFailure, NormalizedSignature, "normalized_signature"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, FailureFamily, "failure_family"),
               QM_JSON_FIELD(qm::SemanticFailure, RecoveryKind, "recovery_kind"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, RecoverySafety, "recovery_safety"),
               QM_JSON_FIELD_OMIT(qm::SemanticFailure, Evidence, "evidence"));

QM_JSON_RECORD(qm::DiagnosticHole,
               QM_JSON_FIELD(qm::DiagnosticHole, FailureID, "failure_id"),
               QM_JSON_FIELD(qm::DiagnosticHole, Stage, "stage"),
               QM_JSON_FIELD_OMIT(qm::DiagnosticHole, NodeKind, "node_kind"),
               QM_JSON_FIELD_OMIT(qm::DiagnosticHole, SemanticRole, "semantic_role"),
               QM_JSON_FIELD_OMIT(qm::DiagnosticHole, SourceStart, "source_start"),
               QM_JSON_FIELD_OMIT(qm::DiagnosticHole, SourceEnd, "source_end"),
               QM_JSON_FIELD(qm::DiagnosticHole, RecoveryClass, "recovery_class"));
