// Failures of the native Go frontend: position texts, diagnostic roles, the
// two record forms as a collecting context keeps them, the kept first
// failure and the tolerance rule for type errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/gofrontend/go_failures.h"
#include "backend/gofrontend/go_lowerer.h"
#include "go_answer_builder.h"

namespace qm {
namespace {

using gofront::GoAst;
using gofront::kNoId;

TEST(GoPositionText, FileLineAndColumn) {
  struct Case {
    const char* file;
    int64_t line, column;
    const char* text;
  };
  const Case cases[] = {
      {"main.go", 3, 7, "main.go:3:7"},
      {"", 3, 7, "3:7"},
      {"main.go", 3, 0, "main.go:3"},
      {"", 3, 0, "3"},
      {"main.go", 0, 0, "main.go"},  // unknown position: the file alone
      {"", 0, 5, "-"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(goPositionString(GoPositionText{c.file, c.line, c.column}), c.text) << c.file << c.line << c.column;
  }
}

// Types without a role of their own, and the empty string, fall back to "ast.contract". Switch and
// select statements are among them, although if, for and range map to "control.contract".
TEST(GoDiagnosticRole, NodeTypesToRoles) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"*ast.IndexExpr", "access.contract"},      {"*ast.SelectorExpr", "access.contract"},
      {"*ast.SliceExpr", "access.contract"},      {"*ast.BasicLit", "literal.contract"},
      {"*ast.CompositeLit", "literal.contract"},  {"*ast.ValueSpec", "declaration.contract"},
      {"*ast.GenDecl", "declaration.contract"},   {"*ast.DeclStmt", "declaration.contract"},
      {"*ast.RangeStmt", "control.contract"},     {"*ast.IfStmt", "control.contract"},
      {"*ast.BranchStmt", "control.contract"},    {"*ast.ForStmt", "control.contract"},
      {"*ast.UnaryExpr", "operator.contract"},    {"*ast.BinaryExpr", "operator.contract"},
      {"*ast.CallExpr", "call.contract"},         {"*ast.AssignStmt", "assignment.contract"},
      {"*ast.IncDecStmt", "assignment.contract"}, {"*ast.ReturnStmt", "return.contract"},
      {"*ast.FuncDecl", "function.contract"},     {"*ast.Ident", "ast.contract"},
      {"*ast.SwitchStmt", "ast.contract"},        {"*ast.SelectStmt", "ast.contract"},
      {"*ast.TypeSwitchStmt", "ast.contract"},    {"*ast.TypeAssertExpr", "ast.contract"},
      {"*ast.FuncLit", "ast.contract"},           {"*ast.StarExpr", "ast.contract"},
      {"*ast.IndexListExpr", "ast.contract"},     {"", "ast.contract"},
  };
  for (const auto& [type, role] : cases) EXPECT_EQ(goDiagnosticRole(type), role) << type;
}

// A lowerer over a two-statement body; `fail` is called on both statements.
class GoFailTest : public ::testing::Test {
 protected:
  // The offsets expected below depend on this exact text. It is 57 bytes long, the range statement
  // starts at byte 28 and the call at byte 49, each after one tab and so in column 2. Changing the
  // source means recomputing them.
  GoFailTest() : b_("prog.go", "package main\nfunc main() {\n\tfor x := range y {}\n\tf(*p)\n}\n") {
    file_ = b_.Add(GoAst::File, kNoId, "", false, 0, 57);
    range_ = b_.AddText(GoAst::RangeStmt, file_, "Decls", true, "for x := range y {}");
    call_ = b_.AddText(GoAst::CallExpr, file_, "Decls", true, "f(*p)");
    star_ = b_.AddText(GoAst::StarExpr, call_, "Args", true, "*p");
    // The lowerer keeps a pointer to the builder's answer, so a test can still edit the answer
    // after this and the lowerer sees the change.
    lowerer_.answer = &b_.answer;
    lowerer_.filename = "prog.go";
  }

  // Declared before lowerer_, so it is destroyed after it and the answer pointer stays valid for
  // the lowerer's whole life.
  testutil::GoAnswerBuilder b_;
  gofront::NodeId file_, range_, call_, star_;
  goScalarLowerer lowerer_;
};

// Separates the two outputs of fail: err keeps the first failure alone, while a collecting context
// gets one failure and one hole for each call.
TEST_F(GoFailTest, FirstFailureKeptEveryFailureRecorded) {
  DiagnosticContext ctx{"SATURATE", {}, {}};
  lowerer_.diagnostics = &ctx;
  lowerer_.fail(range_, "statement *ast.RangeStmt");
  lowerer_.fail(call_, "expression *ast.CallExpr");
  lowerer_.fail(star_, "integer expression shape");
  // Still names the range statement after three calls, so later failures do not overwrite it.
  EXPECT_EQ(lowerer_.err.Text(), "prog.go:3:2: unsupported native Go semantics: statement *ast.RangeStmt");

  ASSERT_EQ(ctx.Failures.size(), 3u);
  ASSERT_EQ(ctx.Holes.size(), 3u);
  struct Want {
    const char* kind;
    const char* role;
    int64_t start, end;
    const char* diagnostic;
  };
  // Start and end are both shifted by one, and the end is exclusive: "f(*p)" occupies bytes 49 to
  // 54 and is recorded as 50 to 55. The star expression lies inside the call and still gets its
  // own record.
  const Want want[] = {
      {"*ast.RangeStmt", "control.contract", 29, 48, "statement *ast.RangeStmt"},
      {"*ast.CallExpr", "call.contract", 50, 55, "expression *ast.CallExpr"},
      {"*ast.StarExpr", "ast.contract", 52, 54, "integer expression shape"},
  };
  for (size_t i = 0; i < 3; ++i) {
    const SemanticFailure& f = ctx.Failures[i];
    EXPECT_EQ(f.Stage, "SOURCE_TO_UAST");
    EXPECT_EQ(f.Category, "GO_NATIVE_UNSUPPORTED");
    EXPECT_EQ(f.SourceLanguage, "go");
    EXPECT_EQ(f.SourceFile, "prog.go");
    EXPECT_EQ(f.Function, "");
    EXPECT_EQ(f.NodeKind, want[i].kind);
    EXPECT_EQ(f.SemanticRole, want[i].role);
    EXPECT_EQ(f.ExpectedSemanticClass, want[i].role);
    // The parser's numbering: byte offset plus 1.
    EXPECT_EQ(f.SourceStart, want[i].start);
    EXPECT_EQ(f.SourceEnd, want[i].end);
    EXPECT_EQ(f.ObservedStructure, "go.ast.unsupported");
    EXPECT_EQ(f.Diagnostic, want[i].diagnostic);
    // The family joins category and role, for example "GO_NATIVE_UNSUPPORTED:call.contract".
    // Boundary failures, tested further down, use the category alone.
    EXPECT_EQ(f.FailureFamily, std::string("GO_NATIVE_UNSUPPORTED:") + want[i].role);
    EXPECT_EQ(f.RecoveryKind, "SAFE_LOCAL_RECOVERY");
    EXPECT_EQ(f.RecoverySafety, "ast-node-boundary");
    EXPECT_TRUE(f.Evidence.empty());
    // The ID joins stage, category, node kind, role, expected class, observed structure, family
    // and recovery kind with bars. It contains neither position nor diagnostic text, so two
    // failures of the same kind and role share one ID.
    const std::string signature = std::string("SOURCE_TO_UAST|GO_NATIVE_UNSUPPORTED|") + want[i].kind + "|" +
                                  "" + want[i].role + "|" + want[i].role + "|GO.AST.UNSUPPORTED|" +
                                  "GO_NATIVE_UNSUPPORTED:" + want[i].role + "|SAFE_LOCAL_RECOVERY";
    std::string upper = signature;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF. Uppercasing changes the node kind and roles, as in "*AST.CALLEXPR|CALL.CONTRACT".
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(f.FailureID, upper);
    // Holes run parallel to failures: entry i in both lists comes from the same call and carries
    // the same ID.
    EXPECT_EQ(ctx.Holes[i].FailureID, upper);
    EXPECT_EQ(ctx.Holes[i].SemanticRole, want[i].role);
    EXPECT_EQ(ctx.Holes[i].RecoveryClass, "SAFE_LOCAL_RECOVERY");
  }
}

// Here the call fails before the range statement that precedes it in the source, and its error is
// the one kept. First therefore means first reported, not first in the file.
TEST_F(GoFailTest, WithoutContextOnlyTheKeptErrorRemains) {
  lowerer_.fail(call_, "expression *ast.CallExpr");
  lowerer_.fail(range_, "statement *ast.RangeStmt");
  EXPECT_EQ(lowerer_.err.Text(), "prog.go:4:2: unsupported native Go semantics: expression *ast.CallExpr");
  // A context that does not collect keeps nothing either.
  DiagnosticContext strict{"STRICT", {}, {}};
  lowerer_.diagnostics = &strict;
  lowerer_.fail(star_, "integer expression shape");
  EXPECT_TRUE(strict.Failures.empty());
  EXPECT_TRUE(strict.Holes.empty());
}

TEST_F(GoFailTest, PositionsWithoutFileNameOrPosition) {
  // lowerer_.filename is still "prog.go", yet the text becomes "4:2", so the file name in the
  // error comes from the answer's position table.
  b_.answer.position_files[0] = "";
  lowerer_.fail(call_, "expression *ast.CallExpr");
  EXPECT_EQ(lowerer_.err.Text(), "4:2: unsupported native Go semantics: expression *ast.CallExpr");
  // A fresh lowerer is needed because lowerer_ already holds an error and would not replace it.
  goScalarLowerer other;
  other.answer = &b_.answer;
  // With a default start position and the file name already cleared, nothing is left to print, and
  // the position becomes "-".
  b_.answer.nodes[static_cast<size_t>(star_)].start = gofront::GoPosition{};
  other.fail(star_, "integer expression shape");
  EXPECT_EQ(other.err.Text(), "-: unsupported native Go semantics: integer expression shape");
}

// Covers failures at the level of file, import, type and declaration, where the caller passes role
// and category instead of having them derived from the node type.
TEST(GoBoundaryFailure, RecordsByRole) {
  struct Case {
    const char* name;
    bool has_node;
    const char* role;
    const char* category;
    const char* kind;
    int64_t start, end;
  };
  // The parse case passes no node, so its kind and zero range are the values the recorder must
  // fill in itself. In the other rows they are the node's own values.
  const Case cases[] = {
      {"parse", false, "parse.contract", "GO_PARSE_CONTRACT", "go.ast.file", 0, 0},
      {"import", true, "import.contract", "GO_IMPORT_CONTRACT", "*ast.ImportSpec", 15, 22},
      {"type", true, "type.contract", "GO_TYPE_CONTRACT", "*ast.File", 1, 40},
      {"declaration", true, "declaration.contract", "GO_DECLARATION_CONTRACT", "*ast.FuncDecl", 23, 40},
  };
  // One context serves all cases, so the order of the records must match the order of the table
  // for the indexed checks below.
  DiagnosticContext ctx{"SATURATE", {}, {}};
  for (const Case& c : cases) {
    // Positions are already in their final numbering here: the import's 15 and 22 come out as 15
    // and 22, with no further shift.
    GoFailureNode node{c.kind, c.start, c.end};
    recordNativeGoBoundaryFailure(&ctx, "a.go", c.has_node ? &node : nullptr, c.role, c.category,
                                  Error::New(std::string(c.name) + " failed"));
  }
  ASSERT_EQ(ctx.Failures.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const SemanticFailure& f = ctx.Failures[i];
    const Case& c = cases[i];
    EXPECT_EQ(f.Stage, "SOURCE_TO_UAST") << c.name;
    EXPECT_EQ(f.Category, c.category) << c.name;
    // The family equals the category, with no role appended, unlike the records made by fail.
    EXPECT_EQ(f.FailureFamily, c.category) << c.name;
    EXPECT_EQ(f.NodeKind, c.kind) << c.name;
    EXPECT_EQ(f.SourceStart, c.start) << c.name;
    EXPECT_EQ(f.SourceEnd, c.end) << c.name;
    EXPECT_EQ(f.SemanticRole, c.role) << c.name;
    EXPECT_EQ(f.ExpectedSemanticClass, c.role) << c.name;
    EXPECT_EQ(f.ObservedStructure, "go.ast.boundary") << c.name;
    EXPECT_EQ(f.Diagnostic, std::string(c.name) + " failed") << c.name;
    EXPECT_EQ(f.RecoveryKind, "SAFE_STATEMENT_RECOVERY") << c.name;
    EXPECT_EQ(f.RecoverySafety, "ast-boundary") << c.name;
    EXPECT_EQ(f.SourceFile, "a.go") << c.name;
  }
  // No context: nothing happens.
  recordNativeGoBoundaryFailure(nullptr, "a.go", nullptr, "parse.contract", "GO_PARSE_CONTRACT", Error::New("x"));
}

// The decision rests on the message text, since each error is built from a string alone. Missing
// imports and unknown names count as boundary errors; unused imports or variables, mismatched
// types and redeclarations do not. "undefinedness" shows that merely starting with "undefined" is
// not enough.
TEST(GoBoundaryTypecheckError, MissingPackagesAndMembersOnly) {
  const std::vector<std::pair<const char*, bool>> cases = {
      {"a.go:3:8: could not import example.com/m/p (no such package)", true},
      {"a.go:3:8: can't find import: \"x\"", true},
      {"a.go:5:2: undefined: p.F", true},
      {"a.go:5:2: undefined p", true},
      {"a.go:5:2: undeclared name: q", true},
      {"a.go:3:8: \"os\" imported but not used", false},
      {"a.go:5:2: x declared but not used", false},
      {"a.go:5:6: cannot use s (variable of type string) as int value", false},
      {"a.go:6:6: f redeclared in this block", false},
      {"undefinedness", false},
  };
  for (const auto& [text, boundary] : cases) {
    EXPECT_EQ(nativeGoBoundaryTypecheckError(Error::New(text)), boundary) << text;
  }
  // An empty error is no boundary error, so the check can be called without first testing whether
  // there was one.
  EXPECT_FALSE(nativeGoBoundaryTypecheckError(Error()));
}

}  // namespace
}  // namespace qm
