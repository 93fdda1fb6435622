// The implementation matrix of the typed integer operations and the
// typed-requirement scan of a document.
#include "backend/semantic/implementation_matrix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "backend/semantic/exact_integer.h"
#include "backend/semantic/typed_requirements.h"

namespace qm {
namespace {
namespace implementation_matrix_test {

using Names = std::vector<std::string>;

// Checks the matrix from three sides that must agree: the axes (sorted operations, ordered
// stages), the two planes over those axes, and the language routes. The indices found here are
// relied on further down, where Reject's row is read by stage number. A new operation, stage or
// language changes the counts, the loop bounds and the lists of names together.
TEST(ImplementationMatrix, ShapeStagesAndRoutes) {
  const ImplementationMatrix m = TypedImplementationMatrix();
  ASSERT_EQ(m.Operations.size(), 23u);
  EXPECT_TRUE(std::is_sorted(m.Operations.begin(), m.Operations.end()));
  EXPECT_EQ(m.Operations.front(), "integer.add");
  EXPECT_EQ(m.Operations.back(), "integer.xor");
  ASSERT_EQ(m.Stages.size(), 28u);
  EXPECT_EQ(m.Stages[0], "semantic_json");
  EXPECT_EQ(m.Stages[1], "runtime");
  // The layout is positional: two general stages, then a run of frontends from index 2 and a run
  // of targets from index 15. With 13 languages that gives 2 + 13 + 13 = 28.
  EXPECT_EQ(m.Stages[2], "frontend.r");
  EXPECT_EQ(m.Stages[3], "frontend.go");
  EXPECT_EQ(m.Stages[15], "target.r");
  EXPECT_EQ(m.Stages[27], "target.swift");
  EXPECT_EQ(m.Languages.size(), 13u);
  EXPECT_EQ(m.Evidence,
            "Implementation declarations; external execution is verified separately by native integer differential "
            "tests.");

  // Every cell in exactly one plane; ten stages implement everything.
  Names implemented;
  for (int64_t s = 0; s < 28; ++s) {
    int count = 0;
    for (int64_t o = 0; o < 23; ++o) {
      EXPECT_EQ(m.Implemented.At(o, s) + m.Unsupported.At(o, s), 1) << o << " " << s;
      count += m.Implemented.At(o, s) == 1;
    }
    // A stage covers either the whole operation list or none of it. A stage that covered only some
    // operations would fail here, before the list of names below is compared.
    EXPECT_TRUE(count == 0 || count == 23) << m.Stages[static_cast<std::size_t>(s)];
    if (count == 23) implemented.push_back(m.Stages[static_cast<std::size_t>(s)]);
  }
  EXPECT_EQ(implemented, (Names{"semantic_json", "runtime", "frontend.go", "target.go", "target.python", "target.rust",
                                "target.c", "target.cpp", "target.csharp", "target.java"}));

  // Gives the row index of an operation. A name that is not in the list would give 23, one past
  // the last row, so pass only names the matrix holds.
  auto position = [&](const std::string& op) {
    return std::find(m.Operations.begin(), m.Operations.end(), op) - m.Operations.begin();
  };
  // A literal carries its value as text in the operation itself, so it takes no operands.
  EXPECT_EQ(m.Arity[static_cast<std::size_t>(position("integer.literal"))], 0);
  EXPECT_EQ(m.Arity[static_cast<std::size_t>(position("integer.value"))], 1);
  EXPECT_EQ(m.Arity[static_cast<std::size_t>(position("integer.add"))], 2);
  EXPECT_EQ(m.Results[static_cast<std::size_t>(position("integer.format"))], "string");
  EXPECT_EQ(m.Results[static_cast<std::size_t>(position("integer.less"))], "boolean");

  ASSERT_EQ(m.Routes.Rows, 13);
  ASSERT_EQ(m.Routes.Cols, 13);
  // Routes is a language by language grid with the source in the row and the target in the column.
  // The pairs are turned into names and sorted, so the order in which Each visits cells has no
  // effect on the result.
  std::vector<std::pair<std::string, std::string>> routes;
  m.Routes.Each([&](int64_t s, int64_t t, double v) {
    EXPECT_EQ(v, 1);
    routes.emplace_back(m.Languages[static_cast<std::size_t>(s)], m.Languages[static_cast<std::size_t>(t)]);
  });
  std::sort(routes.begin(), routes.end());
  // The routes agree with the stages above: go is the one implemented frontend, and seven targets
  // are implemented, which makes 1 x 7 = 7 pairs.
  EXPECT_EQ(routes, (std::vector<std::pair<std::string, std::string>>{
                        {"go", "c"}, {"go", "cpp"}, {"go", "csharp"}, {"go", "go"}, {"go", "java"}, {"go", "python"},
                        {"go", "rust"}}));
}

TEST(ImplementationMatrix, Checks) {
  struct Case {
    Names required;
    std::string stage;
    std::string error;
  };
  const Names all = TypedImplementationMatrix().Operations;
  // The rows fix the order of the checks as well as the messages. An unknown operation is reported
  // ahead of an unknown stage, as "integer.pow" with "target.nowhere" shows. A repeated operation
  // counts once. An empty requirement passes even on a stage that implements nothing, but the
  // stage name must still be registered, in its exact case.
  const std::vector<Case> cases = {
      {{"integer.add"}, "target.go", ""},
      {{"integer.add"}, "target.zig", "target.zig: 1 operations lack an implementation"},
      {{"integer.add", "integer.add"}, "target.zig", "target.zig: 1 operations lack an implementation"},
      {{"integer.add", "integer.xor"}, "target.zig", "target.zig: 2 operations lack an implementation"},
      {all, "frontend.r", "frontend.r: 23 operations lack an implementation"},
      {all, "runtime", ""},
      {all, "semantic_json", ""},
      {{"integer.pow"}, "target.nowhere", "operation \"integer.pow\" missing from implementation matrix"},
      // A name past every operation, and one before them all.
      {{"integer.zzz"}, "target.go", "operation \"integer.zzz\" missing from implementation matrix"},
      {{"a"}, "target.go", "operation \"a\" missing from implementation matrix"},
      {{"integer.add", "integer.ad"}, "target.go", "operation \"integer.ad\" missing from implementation matrix"},
      {{}, "target.kotlin", ""},
      {{}, "target.nowhere", "unregistered implementation stage \"target.nowhere\""},
      {{}, "target.GO", "unregistered implementation stage \"target.GO\""},
  };
  const ImplementationMatrix fresh = TypedImplementationMatrix();
  for (const Case& c : cases) {
    EXPECT_EQ(fresh.Check(c.required, c.stage).Text(), c.error) << c.stage;
    // The shared matrix has to answer just as a freshly built one does, so each case runs against
    // both.
    EXPECT_EQ(SharedTypedImplementationMatrix().Check(c.required, c.stage).Text(), c.error) << c.stage;
  }
  // Reject answers for all stages at once: one row with a column per stage, each holding how many
  // of the given operations that stage lacks. For two operations an implemented stage gives 0 and
  // an empty one gives 2.
  auto row = fresh.Reject({"integer.add", "integer.less"});
  ASSERT_TRUE(row.ok());
  EXPECT_EQ(row->Rows, 1);
  EXPECT_EQ(row->Cols, 28);
  EXPECT_EQ(row->At(0, 0), 0);
  EXPECT_EQ(row->At(0, 2), 2);   // frontend.r
  EXPECT_EQ(row->At(0, 27), 2);  // target.swift
}

// ------------------------------------------------------------ the typed-requirement scan

SemanticType Int(int bits, bool isSigned) {
  SemanticType t;
  t.Kind = "integer";
  t.Bits = bits;
  t.Signed = isSigned;
  // The origin is set so that one case below can change it alone and show that it plays no part
  // when types are compared.
  t.TypeOrigin = "explicit";
  return t;
}

using ExprP = std::shared_ptr<SemanticExpression>;

// Builds a typed operation node. The text matters for literals, which hold their value there;
// other operations leave it empty.
ExprP Typed(std::string name, SemanticType type, std::vector<ExprP> operands, std::string text = "") {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "typed_operation";
  e->TypedOperation = std::make_shared<SemanticOperation>(SemanticOperation{std::move(name), std::move(type),
                                                                            std::move(text)});
  // A null operand keeps its place as an argument flagged as missing. So {Ident("a"), nullptr}
  // counts as two operands and passes the count check, unlike {Ident("a")}.
  for (ExprP& operand : operands) e->Arguments.push_back({"", operand == nullptr, operand});
  return e;
}

// An untyped leaf: it fills an operand slot and adds nothing to the list of requirements.
ExprP Ident(std::string name) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "identifier";
  e->Name = std::move(name);
  return e;
}

// The passing mode decides what the scan does with a parameter: "value" adds an "integer.value"
// and has its type checked, while "reference" does neither. A null fallback means no default.
SemanticParameter Param(std::string name, std::string passing, SemanticType type, ExprP fallback = nullptr) {
  SemanticParameter p;
  p.Name = std::move(name);
  p.Passing = std::move(passing);
  p.Type = std::move(type);
  p.Default = std::move(fallback);
  return p;
}

// Puts each expression in a statement of its own under a block root, in the order given.
SemanticDocumentWire Doc(std::vector<ExprP> expressions) {
  SemanticDocumentWire doc;
  doc.Root.Kind = "block";
  for (ExprP& e : expressions) {
    SemanticStatement s;
    s.Kind = "expression";
    s.Expression = e;
    doc.Root.Statements.push_back(s);
  }
  return doc;
}

// Each case compares both the error and the names gathered before it, so the table shows at which
// point in the scan a refusal happens.
TEST(TypedRequirements, WalkOrderAndRefusals) {
  const SemanticType i32 = Int(32, true);
  const SemanticType u8 = Int(8, false);
  auto literal = [&](std::string text) { return Typed("integer.literal", i32, {}, std::move(text)); };

  // A function of two by-value parameters with defaults, a reference
  // parameter and a body: each "integer.value" just before its default,
  // both before the body.
  auto function = std::make_shared<SemanticExpression>();
  function->Kind = "function";
  function->Function = std::make_shared<SemanticFunction>();
  // Traced through: a gives integer.value, then integer.negate and the integer.literal inside it;
  // r gives nothing, although its type is left unset; b gives integer.value and integer.literal.
  // The body then adds integer.add, six names in all with repeats kept.
  function->Function->Parameters = {Param("a", "value", i32, Typed("integer.negate", i32, {literal("1")})),
                                    Param("r", "reference", SemanticType{}),
                                    Param("b", "value", u8, Typed("integer.literal", u8, {}, "2"))};
  function->Function->Body = std::make_shared<SemanticStatement>();
  function->Function->Body->Kind = "block";
  SemanticStatement ret;
  ret.Kind = "return";
  ret.Expression = Typed("integer.add", i32, {Ident("a"), Ident("a")});
  function->Function->Body->Statements.push_back(ret);

  struct Case {
    const char* name;
    SemanticDocumentWire doc;
    Names required;
    std::string error;
  };
  SemanticType text;
  text.Kind = "string";
  std::vector<Case> cases;
  cases.push_back({"nothing typed", Doc({Ident("x")}), {}, ""});
  cases.push_back({"function",
                   Doc({function}),
                   {"integer.value", "integer.negate", "integer.literal", "integer.value", "integer.literal",
                    "integer.add"},
                   ""});
  // An operation that is not known is refused before it is recorded, so the list stays empty.
  cases.push_back({"unknown operation", Doc({Typed("integer.pow", i32, {Ident("a"), Ident("b")})}), {},
                   "unsupported typed operation \"integer.pow\""});
  // The operand count is also checked before the operation is recorded.
  cases.push_back({"one operand of two", Doc({Typed("integer.add", i32, {Ident("a")})}), {},
                   "integer.add expects 2 operands, got 1"});
  // Two operands are present by count, so integer.add is recorded first and the empty slot is
  // found afterwards.
  cases.push_back({"operand without a value", Doc({Typed("integer.add", i32, {Ident("a"), nullptr})}),
                   {"integer.add"}, "missing operation operand"});
  // A boolean first operand ends the look before the missing one.
  cases.push_back({"look ends at a boolean",
                   Doc({Typed("integer.add", i32, {Typed("integer.less", i32, {Ident("a"), Ident("b")}), nullptr})}),
                   {"integer.add", "integer.less"}, ""});
  // An operand of another integer type ends the look too, except under a
  // conversion; the type origin takes no part.
  cases.push_back({"look ends at another width",
                   Doc({Typed("integer.add", i32, {Typed("integer.literal", u8, {}, "1"), nullptr})}),
                   {"integer.add", "integer.literal"}, ""});
  // Differs from i32 in its origin alone. The look at the operands therefore goes past the literal
  // to the missing one and fails while still at integer.add, before the literal has been visited,
  // which is why integer.literal is not in the list.
  SemanticType inferred = i32;
  inferred.TypeOrigin = "inferred";
  cases.push_back({"same type, other origin",
                   Doc({Typed("integer.add", i32, {Typed("integer.literal", inferred, {}, "1"), nullptr})}),
                   {"integer.add"}, "missing operation operand"});
  // A conversion takes one operand, whatever its integer type, but that operand must still have a
  // value.
  cases.push_back({"conversion looks on",
                   Doc({Typed("integer.convert", i32, {nullptr})}), {"integer.convert"}, "missing operation operand"});
  cases.push_back({"by-value parameter of a text type",
                   Doc({[&] {
                     // There is no typed operation here at all; the error comes from the
                     // parameter's type, and nothing is recorded before it.
                     auto f = std::make_shared<SemanticExpression>();
                     f->Kind = "function";
                     f->Function = std::make_shared<SemanticFunction>();
                     f->Function->Parameters = {Param("s", "value", text)};
                     return f;
                   }()}),
                   {}, "invalid fixed-width integer type"});
  for (Case& c : cases) {
    TypedRequirements got = typedRequirements(c.doc);
    EXPECT_EQ(got.error.Text(), c.error) << c.name;
    EXPECT_EQ(got.required, c.required) << c.name;
  }
}

}  // namespace implementation_matrix_test
}  // namespace
}  // namespace qm
