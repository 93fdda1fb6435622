/*
 * Pins the wording, classification and JSON form of transpile failures, and the two ways a
 * diagnostic context treats a recorded failure. A transpile failure carries a class, a stage, two
 * language names and a cause; its text, its reason and the class lookup along the cause chain are
 * each checked. Recording a SemanticFailure either hands an error straight back or, with a context
 * in the exact mode SATURATE, stores the failure with a matching hole and returns no error. An
 * Error tests true when it holds a failure, so EXPECT_FALSE around a call means that it succeeded.
 */
#include <gtest/gtest.h>

#include "backend/semantic/failure.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {
namespace {

TEST(TranspileFailure, Text) {
  struct Case {
    const char* cls;
    const char* stage;
    const char* want;
  } cases[] = {
      {"DIRECT_NATIVE_UNAVAILABLE", "direct", "DIRECT_NATIVE_UNAVAILABLE (stage=direct)"},
      {"DIRECT_NATIVE_UNAVAILABLE", "", "DIRECT_NATIVE_UNAVAILABLE"},
      {"", "runtime", " (stage=runtime)"},
      {"RUNTIME_DISABLED", "runtime", "RUNTIME_DISABLED (stage=runtime)"},
  };
  for (const Case& c : cases) {
    // The cause has a class-like lead and a message of its own, so the exact match shows that a
    // plain failure prints only its class and stage. An empty stage drops the whole parenthesis,
    // while an empty class still leaves the space in front of it.
    Error cause = Error::New("RUNTIME_DISABLED: native target emission unavailable for go");
    Error e = NewTranspileFailure(c.cls, c.stage, "python", "go", cause);
    EXPECT_EQ(e.Text(), c.want);
  }
}

TEST(TranspileFailure, ReasonAndCause) {
  Error cause = Error::New("frontend exploded");
  Error e = NewTranspileFailure("FRONTEND_PARSE_BUG", "frontend", "python", "go", cause);
  const TranspileFailure* f = e.As<TranspileFailure>();
  // Asserted, not just expected, because the next lines read through the pointer.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->Reason(), "frontend exploded");
  EXPECT_EQ(f->Source(), "python");
  EXPECT_EQ(f->Target(), "go");
  EXPECT_TRUE(e.Cause().Is(cause));
  // The plain text keeps the cause out, so a caller who wants it must ask for Reason() or walk the
  // chain.
  EXPECT_EQ(e.Text().find("exploded"), std::string::npos);

  // A refusal of the program read says why after the class and stage; the
  // cause stays the chain's.
  Error explained = NewExplainedTranspileFailure("FRONTEND_PARSE_BUG", "frontend", "python", "go", cause);
  EXPECT_EQ(explained.Text(), "FRONTEND_PARSE_BUG (stage=frontend): frontend exploded");
  EXPECT_EQ(FailureClassOf(explained), "FRONTEND_PARSE_BUG");
  EXPECT_TRUE(explained.Cause().Is(cause));
  // With no cause there is nothing to explain, so the colon goes too and the text equals that of
  // the plain failure.
  EXPECT_EQ(NewExplainedTranspileFailure("FRONTEND_PARSE_BUG", "frontend", "python", "go", Error()).Text(),
            "FRONTEND_PARSE_BUG (stage=frontend)");

  // A failure without a cause is still an error: it tests true itself, while its cause tests false
  // and its reason is empty.
  Error bare = NewTranspileFailure("RUNTIME_ROUTE_FAILED", "runtime", "r", "c", Error());
  EXPECT_TRUE(bare);
  EXPECT_EQ(bare.As<TranspileFailure>()->Reason(), "");
  EXPECT_FALSE(bare.Cause());
}

// An explained failure writes its reason once: a reason opening with the
// failure's own class (a message that names it, or a nested failure of the
// class) loses that lead; any other reason is written whole.
TEST(TranspileFailure, ExplainedReasonWithoutRepeatedClass) {
  // Its text is "DIRECT_NATIVE_UNAVAILABLE (stage=direct-reparse): target reparse failed: x". Used
  // as a cause under the same class, it loses the class together with the stage in parentheses,
  // although that stage differs from the outer one.
  const Error nested = NewExplainedTranspileFailure("DIRECT_NATIVE_UNAVAILABLE", "direct-reparse", "r", "c",
                                                    Error::New("DIRECT_NATIVE_UNAVAILABLE: target reparse failed: x"));
  struct Case {
    const char* cls;
    const char* stage;
    Error cause;
    const char* want;
  } cases[] = {
      {"DIRECT_NATIVE_UNAVAILABLE", "direct", Error::New("DIRECT_NATIVE_UNAVAILABLE: call \"f\" has no native contract"),
       "DIRECT_NATIVE_UNAVAILABLE (stage=direct): call \"f\" has no native contract"},
      {"DIRECT_NATIVE_UNAVAILABLE", "direct", nested,
       "DIRECT_NATIVE_UNAVAILABLE (stage=direct): target reparse failed: x"},
      {"RUNTIME_ROUTE_FAILED", "runtime", Error::New("unknown target \"cobol\""),
       "RUNTIME_ROUTE_FAILED (stage=runtime): unknown target \"cobol\""},
      {"RUNTIME_ROUTE_FAILED", "runtime", Error::New("DIRECT_NATIVE_UNAVAILABLE: no closure"),
       "RUNTIME_ROUTE_FAILED (stage=runtime): DIRECT_NATIVE_UNAVAILABLE: no closure"},
      {"RUNTIME_ROUTE_FAILED", "runtime", Error::New("RUNTIME_ROUTE_FAILEDX: y"),
       "RUNTIME_ROUTE_FAILED (stage=runtime): RUNTIME_ROUTE_FAILEDX: y"},
      {"RUNTIME_ROUTE_FAILED", "runtime", Error::New("RUNTIME_ROUTE_FAILED: "),
       "RUNTIME_ROUTE_FAILED (stage=runtime): RUNTIME_ROUTE_FAILED: "},
      {"RUNTIME_ROUTE_FAILED", "", Error::New("RUNTIME_ROUTE_FAILED (stage=x: y"),
       "RUNTIME_ROUTE_FAILED: RUNTIME_ROUTE_FAILED (stage=x: y"},
  };
  // The last four rows are near misses that keep the reason whole: another class in the lead, a
  // longer word that merely starts with the class, a lead with nothing after it, and a stage
  // parenthesis that is not closed where the lead should end.
  for (const Case& c : cases) {
    Error e = NewExplainedTranspileFailure(c.cls, c.stage, "r", "c", c.cause);
    EXPECT_EQ(e.Text(), c.want);
    // The reason and the chain keep the cause as it was written.
    EXPECT_EQ(e.As<TranspileFailure>()->Reason(), c.cause.Text());
    // Only the printed text is shortened, so a lookup along the chain still meets the original
    // cause.
    EXPECT_TRUE(e.Cause().Is(c.cause));
  }
}

TEST(TranspileFailure, ClassOfChain) {
  Error inner = NewTranspileFailure("RUNTIME_ROUTE_FAILED", "runtime", "r", "c", Error::New("x"));
  Error outer = NewTranspileFailure("DIRECT_NATIVE_UNAVAILABLE", "direct", "r", "c", inner);
  // The %w verb adds text in front but keeps inner in the chain, which lets the class lookup below
  // find it.
  Error wrapped = Errorf("route: %w", inner);
  Error emptyClass = NewTranspileFailure("", "direct", "r", "c", inner);

  // An empty error and an error with no transpile failure in its chain give the same fallback
  // class.
  EXPECT_EQ(FailureClassOf(Error()), "UNKNOWN_FAILURE");
  EXPECT_EQ(FailureClassOf(Error::New("plain")), "UNKNOWN_FAILURE");
  EXPECT_EQ(FailureClassOf(inner), "RUNTIME_ROUTE_FAILED");
  // The outermost failure decides: outer has inner as its cause, yet its own class is returned.
  // Only a wrapper that is no transpile failure, such as the one below, is passed through.
  EXPECT_EQ(FailureClassOf(outer), "DIRECT_NATIVE_UNAVAILABLE");
  EXPECT_EQ(FailureClassOf(wrapped), "RUNTIME_ROUTE_FAILED");
  EXPECT_EQ(wrapped.Text(), "route: RUNTIME_ROUTE_FAILED (stage=runtime)");
  // A failure with an empty class hides deeper ones.
  EXPECT_EQ(FailureClassOf(emptyClass), "UNKNOWN_FAILURE");
}

TEST(DiagnosticContext, Signature) {
  SemanticFailure f;
  f.Stage = "frontend";
  f.Category = "unsupported";
  f.FailureID = "caller-id";
  // Eight fields joined by seven bars; empty ones keep their place. FailureID is not among them,
  // so the caller's id does not show up.
  EXPECT_EQ(failureSignature(f), "FRONTEND|UNSUPPORTED||||||");

  // Differs from plain only in letter case and outer blanks, which the signature must ignore.
  SemanticFailure padded;
  padded.Stage = "  lower \t";
  padded.Category = "call|x";
  padded.NodeKind = "ident";
  padded.RecoveryKind = " skip ";
  SemanticFailure plain;
  plain.Stage = "LOWER";
  plain.Category = "CALL|X";
  plain.NodeKind = "IDENT";
  plain.RecoveryKind = "SKIP";
  EXPECT_EQ(failureSignature(padded), failureSignature(plain));
  // The bar inside the category is not escaped, so "CALL|X" is one field that reads like two. A
  // signature is therefore meant for comparing, not for splitting back into fields.
  EXPECT_EQ(failureSignature(plain), "LOWER|CALL|X|IDENT|||||SKIP");

  // Full Unicode case mapping.
  SemanticFailure sharp;
  // The sharp s becomes two letters in upper case, so six letters turn into the seven compared
  // below; mapping one character to one would fail here.
  sharp.Stage = "stra\u00dfe";
  EXPECT_EQ(failureSignature(sharp).substr(0, 7), "STRASSE");
}

TEST(DiagnosticContext, FailAtOnce) {
  struct Case {
    const char* mode;
    bool have_ctx;
    const char* diagnostic;
    const char* category;
    const char* want;
  } cases[] = {
      {"saturate", true, "bad call", "call", "go: bad call"},
      {"", true, "", "call", "go: call"},
      {"SATURATE", false, "bad call", "call", "go: bad call"},
      {"SATURATE ", true, "", "", "go: "},
  };
  // Each row misses saturation in its own way: lower case, empty mode, no context, or a trailing
  // blank. The mode is thus matched exactly, unlike the signature fields, which are trimmed and
  // put in upper case.
  for (const Case& c : cases) {
    DiagnosticContext ctx;
    ctx.Mode = c.mode;
    SemanticFailure f;
    f.Stage = "go";
    f.Diagnostic = c.diagnostic;
    f.Category = c.category;
    Error e = DiagnosticContext::Record(c.have_ctx ? &ctx : nullptr, f);
    ASSERT_TRUE(e);
    // The text is the stage, then the diagnostic, or the category when the diagnostic is empty.
    // With both empty, "go: " is left.
    EXPECT_EQ(e.Text(), c.want);
    // Record returns an ordinary error here, not a transpile failure, so it has no class to find.
    EXPECT_EQ(FailureClassOf(e), "UNKNOWN_FAILURE");
    EXPECT_TRUE(ctx.Failures.empty());
    EXPECT_TRUE(ctx.Holes.empty());
  }
}

TEST(DiagnosticContext, Saturate) {
  DiagnosticContext ctx;
  ctx.Mode = "SATURATE";
  SemanticFailure a;
  a.Stage = "lower";
  a.Category = "call";
  a.SourceStart = 4;
  a.SourceEnd = 9;
  a.NodeKind = "CallExpr";
  SemanticFailure b = a;
  b.RecoveryKind = "SKIP_STATEMENT";
  // No error comes back, so the caller can go on. The second a is a duplicate and is stored again,
  // which gives three entries in call order.
  for (const SemanticFailure& f : {a, b, a}) EXPECT_FALSE(DiagnosticContext::Record(&ctx, f));
  EXPECT_EQ(a.RecoveryKind, "");  // the caller's record is untouched
  ASSERT_EQ(ctx.Failures.size(), 3u);
  ASSERT_EQ(ctx.Holes.size(), 3u);
  EXPECT_EQ(ctx.Failures[0], ctx.Failures[2]);
  EXPECT_EQ(ctx.Holes[0], ctx.Holes[2]);
  // An empty recovery kind becomes NONE in the stored copies. This happens before the signature is
  // built, since the signature below ends in NONE.
  EXPECT_EQ(ctx.Holes[0].RecoveryClass, "NONE");
  EXPECT_EQ(ctx.Holes[1].RecoveryClass, "SKIP_STATEMENT");
  EXPECT_EQ(ctx.Failures[0].FailureID, "LOWER|CALL|CALLEXPR|||||NONE");
  // The caller gave no id, so the signature serves as the failure id as well. Source positions are
  // not part of it: 4 and 9 do not appear.
  EXPECT_EQ(ctx.Failures[0].NormalizedSignature, ctx.Failures[0].FailureID);
  EXPECT_EQ(ctx.Holes[1].SourceStart, 4);
  EXPECT_EQ(ctx.Holes[1].SourceEnd, 9);

  auto hole = json::Marshal(ctx.Holes[0]);
  ASSERT_TRUE(hole.ok());
  // An exact text match, so key order counts too. The hole has no category key, and it names the
  // recovery "recovery_class" where the record says "recovery_kind".
  EXPECT_EQ(*hole,
            R"({"failure_id":"LOWER|CALL|CALLEXPR|||||NONE","stage":"lower","node_kind":"CallExpr",)"
            R"("source_start":4,"source_end":9,"recovery_class":"NONE"})");
  auto rec = json::Marshal(ctx.Failures[0]);
  ASSERT_TRUE(rec.ok());
  // The diagnostic was never set and has no key here; an empty field is left out, not written as
  // an empty string.
  EXPECT_EQ(*rec,
            R"({"failure_id":"LOWER|CALL|CALLEXPR|||||NONE","stage":"lower","category":"call",)"
            R"("source_start":4,"source_end":9,"node_kind":"CallExpr",)"
            R"("normalized_signature":"LOWER|CALL|CALLEXPR|||||NONE","recovery_kind":"NONE"})");
}

}  // namespace
}  // namespace qm
