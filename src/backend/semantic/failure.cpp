/*
 * Builds errors that carry a failure class and stage, renders their text, and records structured
 * failures. A cause's text is copied at construction and shown only after ShowReason, which
 * NewExplainedTranspileFailure calls before wrapping the object in an Error. Recording derives a
 * signature that doubles as the failure's id, then the context's mode decides whether the failure
 * is stored or returned as an error.
 */
#include "backend/semantic/failure.h"

#include "support/unicode.h"

namespace qm {

// Members are initialised in the order the class declares them, reason_ before cause_, so the
// cause's text is read before the cause is moved away. Swapping those declarations would break
// this.
TranspileFailure::TranspileFailure(FailureClass cls, std::string stage, std::string source,
                                   std::string target, Error cause)
    : class_(std::move(cls)),
      stage_(std::move(stage)),
      source_(std::move(source)),
      target_(std::move(target)),
      reason_(cause ? cause.Text() : std::string()),
      cause_(std::move(cause)) {}

namespace {

// The reason without a lead that repeats the class ("CLASS: ..." or
// "CLASS (stage=...): ..."), which the text has already written.
std::string_view WithoutClassLead(std::string_view reason, std::string_view cls) {
  if (cls.empty() || reason.substr(0, cls.size()) != cls) return reason;
  std::string_view rest = reason.substr(cls.size());
  if (rest.substr(0, 8) == " (stage=") {
    const std::size_t close = rest.find(')');
    if (close == std::string_view::npos) return reason;
    rest.remove_prefix(close + 1);
  }
  // With class "A", "AB: x" is kept whole because no colon follows the class, and "A: " is kept
  // because cutting it would leave an empty reason.
  if (rest.substr(0, 2) != ": " || rest.size() == 2) return reason;
  return rest.substr(2);
}

}  // namespace

std::string TranspileFailure::Text() const {
  std::string text = stage_.empty() ? class_ : class_ + " (stage=" + stage_ + ")";
  if (shows_reason_ && !reason_.empty()) {
    // A reason that is itself a failure of this class, explained, keeps
    // only its own reason.
    std::string_view reason = reason_;
    // Leads can stack: for class "A", "A (stage=s): A: boom" shrinks to "A: boom" and then to
    // "boom". The helper returns its input when it cuts nothing, so an unchanged size ends the
    // loop.
    for (std::string_view rest = WithoutClassLead(reason, class_); rest.size() < reason.size();
         rest = WithoutClassLead(reason, class_)) {
      reason = rest;
    }
    text += ": ";
    text += reason;
  }
  return text;
}

Error NewTranspileFailure(std::string_view cls, std::string_view stage, std::string_view source,
                          std::string_view target, const Error& cause) {
  return Error(std::make_shared<TranspileFailure>(std::string(cls), std::string(stage),
                                                  std::string(source), std::string(target), cause));
}

Error NewExplainedTranspileFailure(std::string_view cls, std::string_view stage, std::string_view source,
                                   std::string_view target, const Error& cause) {
  auto failure = std::make_shared<TranspileFailure>(std::string(cls), std::string(stage), std::string(source),
                                                    std::string(target), cause);
  failure->ShowReason();
  return Error(std::move(failure));
}

FailureClass FailureClassOf(const Error& err) {
  const TranspileFailure* f = err.As<TranspileFailure>();
  if (f == nullptr || f->Class().empty()) return std::string(kUnknownFailure);
  return f->Class();
}

std::string failureSignature(const SemanticFailure& failure) {
  const std::string* fields[] = {&failure.Stage,        &failure.Category,
                                 &failure.NodeKind,     &failure.SemanticRole,
                                 &failure.ExpectedSemanticClass, &failure.ObservedStructure,
                                 &failure.FailureFamily, &failure.RecoveryKind};
  std::string out;
  bool first = true;
  for (const std::string* f : fields) {
    // Empty fields still get their bar, so each value keeps its position: "PARSE|GAP||||||NONE"
    // has only stage, category and recovery kind set.
    if (!first) out += '|';
    first = false;
    out += unicode::TrimSpace(unicode::ToUpper(*f));
  }
  return out;
}

Error DiagnosticContext::Record(DiagnosticContext* ctx, SemanticFailure failure) {
  // Must come before the signature is built, since the recovery kind is its last field.
  if (failure.RecoveryKind.empty()) failure.RecoveryKind = "NONE";
  std::string sig = failureSignature(failure);
  failure.NormalizedSignature = sig;
  failure.FailureID = sig;
  if (ctx != nullptr && ctx->Mode == "SATURATE") {
    DiagnosticHole hole;
    hole.FailureID = failure.FailureID;
    hole.Stage = failure.Stage;
    hole.NodeKind = failure.NodeKind;
    hole.SemanticRole = failure.SemanticRole;
    hole.SourceStart = failure.SourceStart;
    hole.SourceEnd = failure.SourceEnd;
    hole.RecoveryClass = failure.RecoveryKind;
    // The hole has to be filled before this move. Both lists grow by one per call, so a failure
    // and its hole share an index.
    ctx->Failures.push_back(std::move(failure));
    ctx->Holes.push_back(std::move(hole));
    return Error();
  }
  const std::string& detail = failure.Diagnostic.empty() ? failure.Category : failure.Diagnostic;
  return Error::New(failure.Stage + ": " + detail);
}

}  // namespace qm
