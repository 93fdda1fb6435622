// Decoration of document nodes from evidence, and the canonical type table.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "backend/semantic/document_decoration.h"
#include "backend/semantic/evidence.h"
#include "backend/semantic/evidence_check.h"
#include "backend/semantic/tree_document.h"
#include "support/json.h"
#include "tree_builders.h"

namespace qm {
namespace {
namespace document_decoration_test {

using namespace treebuild;

// Types are compared as JSON text, so one string covers the kind, the origin and the other written
// members, and a member that should have been left out also fails the comparison.
std::string Write(const SemanticType& t) { return json::Marshal(t).value(); }

// Evidence of `rows` nodes over the system's axes, cells set by the test.
SemanticEvidence Evidence(int64_t rows) {
  // Matrices not set up here keep their default state. The tests fill in types, effects and
  // bindings, which are the relations they then look for in the decorated nodes.
  SemanticEvidence e;
  e.TypeAxes = {"binary64", "string", "boolean", "null", "na", "nan", "function", "unknown"};
  e.EffectAxes = {"local.read", "local.write", "io.write"};
  // The scope i % 3 differs between neighbouring rows, so a scope copied from the wrong row is
  // noticed: row 1 has scope 1, while row 3 is back at scope 0.
  for (int64_t i = 0; i < rows; ++i) e.Nodes.push_back({i, "x", "", i % 3});
  // A column number is a position in the axis list above, so Set(3, 0, 1) marks node 3 as
  // binary64. The widths 8 and 3 have to follow the lengths of TypeAxes and EffectAxes.
  e.Types = matrixir::NewSparseMatrix(rows, 8);
  e.Effects = matrixir::NewSparseMatrix(rows, 3);
  e.Bindings.resize(3);
  e.Binding = matrixir::NewSparseMatrix(rows, 3);
  return e;
}

// The wrapping block takes ID 0 and the statement ID 1, which is why the tests address the
// statement through evidence row 1 and its parts through the rows after it. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
SemanticStatement Document(StmtPtr statement) {
  auto block = Block(std::move(statement));
  auto doc = documentStatement(block.get());
  EXPECT_TRUE(doc.ok());
  EXPECT_FALSE(assignDocumentIDs(*doc));
  return *doc;
}

TEST(DecorateDocument, TypesEffectsScopesAndBindingsFromEvidenceRows) {
  // block 0, assign 1, binary 2, identifier 3, literal 4
  SemanticStatement root = Document(Assign("x", Bin("^", Id("y"), Num("2"))));
  SemanticEvidence e = Evidence(4);                             // node 4 has no row
  e.Types.Set(1, 1, std::numeric_limits<double>::quiet_NaN());  // NaN counts as set: string
  // Column 2 is boolean. With columns 1 and 2 both set, the expected kind is string, so the lowest
  // set column decides the type.
  e.Types.Set(1, 2, 1);
  e.Types.Set(2, 5, 1);  // nan
  e.Types.Set(3, 0, 1);
  // Effects are a set, unlike the type: both cells are kept and come out as names in axis order,
  // local.write and then io.write.
  e.Effects.Set(1, 1, 1);
  e.Effects.Set(1, 2, 1);
  // The higher column is set first on purpose, so the expected binding 1 depends on column order
  // and not on the order of insertion.
  e.Binding.Set(3, 2, 1);
  e.Binding.Set(3, 1, 1);
  decorateDocument(root, 1, e);

  const SemanticStatement& assign = root.Statements[0];
  // Row 0 exists but has no type cell, and that gives the same unknown type as having no row at
  // all.
  EXPECT_EQ(Write(root.Type), R"({"kind":"unknown","type_origin":"unknown"})");
  EXPECT_EQ(Write(assign.Type), R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(assign.TypeOrigin, "inferred");
  EXPECT_EQ(assign.Effects, (std::vector<std::string>{"local.write", "io.write"}));
  EXPECT_EQ(assign.Scope, 1);
  EXPECT_EQ(assign.Semantics.Confidence, "exact");
  const SemanticExpression& power = *assign.Expression;
  EXPECT_EQ(Write(power.Type),
            R"({"kind":"float","bits":64,"ieee754":true,"nullable":"nan","type_origin":"inferred"})");
  // The operator "^" leads to no "operation" member, while "&&" and "%%" in the next test do get
  // one. Dispatch and evaluation order are written in each of these cases.
  EXPECT_EQ(json::Marshal(power.Semantics).value(),
            R"({"dispatch":"builtin","evaluation_order":"left_to_right","confidence":"exact"})");
  EXPECT_FALSE(power.Binding.has_value());
  EXPECT_EQ(power.Left->Binding, std::optional<int64_t>(1));  // the lowest bound column
  EXPECT_EQ(power.Left->Scope, 0);
  // The literal has ID 4 and the rows end at 3. It must fall back to an unknown type, no effects
  // and scope 0 instead of reading past the matrices.
  const SemanticExpression& beyond = *power.Right;
  EXPECT_EQ(Write(beyond.Type), R"({"kind":"unknown","type_origin":"unknown"})");
  EXPECT_TRUE(beyond.Effects.empty());
  EXPECT_EQ(beyond.Scope, 0);
}

// The evidence has no rows here, so the semantics expected for each expression can come from
// nothing but its kind and operator. The unary pair shows the difference a known operator makes:
// "!" is named logical_not, "~" gets a dispatch without an operation.
TEST(DecorateDocument, SemanticsByKind) {
  struct Case {
    ExprPtr expression;
    const char* semantics;
  };
  // The array is not const because the expressions have a single owner and are moved out of it in
  // the loop.
  Case cases[] = {
      {Bin("&&", Id("a"), Id("b")),
       R"({"operation":"logical_and","dispatch":"builtin","evaluation_order":"left_to_right","short_circuit":true,)"
       R"("confidence":"exact"})"},
      {Bin("%%", Id("a"), Id("b")),
       R"({"operation":"remainder","dispatch":"builtin","evaluation_order":"left_to_right","confidence":"exact"})"},
      {std::make_unique<UnaryExpr>("!", Id("a")),
       R"({"operation":"logical_not","dispatch":"builtin","confidence":"exact"})"},
      {std::make_unique<UnaryExpr>("~", Id("a")), R"({"dispatch":"builtin","confidence":"exact"})"},
      {Call(Id("f"), true, Id("a")),
       R"({"operation":"call","dispatch":"unknown","evaluation_order":"source_defined","confidence":"exact"})"},
      {Op({"integer.less", IntType(8, true), ""},
          [] {
            // The operands are pushed one by one inside a lambda, since an initializer list would
            // have to copy its elements and these can only be moved.
            std::vector<ExprPtr> v;
            v.push_back(Id("a"));
            v.push_back(Id("b"));
            return v;
          }()),
       R"({"operation":"integer.less","dispatch":"builtin","overflow":"not_applicable",)"
       R"("evaluation_order":"left_to_right","error_model":"reject_invalid_operand","confidence":"exact"})"},
      {Id("a"), R"({"confidence":"exact"})"},
  };
  for (Case& c : cases) {
    // This empties c.expression, so a case can be used once; the check below reads c.semantics,
    // which is untouched.
    SemanticStatement root = Document(Do(std::move(c.expression)));
    decorateDocument(root, 1, Evidence(0));
    EXPECT_EQ(json::Marshal(root.Statements[0].Expression->Semantics).value(), c.semantics);
  }
  auto index = std::make_unique<IndexExpr>();
  index->X = Id("m");
  index->Args.push_back(Arg{"", Num("1"), false});
  SemanticStatement root = Document(Do(std::move(index)));
  decorateDocument(root, 1, Evidence(0));
  EXPECT_EQ(json::Marshal(root.Statements[0].Expression->Semantics).value(),
            R"({"operation":"index","index_base":1,"negative_index":"unknown","out_of_bounds":"unknown",)"
            R"("slicing":"unknown","confidence":"exact"})");
}

// Typed operations and declared parameter types take their type from the tree itself. Evidence
// fills in where the tree declares nothing.
TEST(DecorateDocument, TypedOperationsAndParameters) {
  std::vector<ExprPtr> operands;
  operands.push_back(Id("a"));
  operands.push_back(Id("b"));
  SemanticStatement less = Document(Assign("x", Op({"integer.less", IntType(16, false), ""}, std::move(operands))));
  // The five rows cover the nodes 0 to 4 but hold no type cells, so the boolean below follows from
  // integer.less. The assignment takes over the type of its value.
  decorateDocument(less, 1, Evidence(5));
  EXPECT_EQ(Write(less.Statements[0].Type), R"({"kind":"boolean","type_origin":"inferred"})");
  EXPECT_EQ(Write(less.Statements[0].Expression->Type), R"({"kind":"boolean","type_origin":"inferred"})");

  std::vector<ExprPtr> two;
  two.push_back(Id("a"));
  two.push_back(Id("b"));
  SemanticStatement add = Document(Assign("x", Op({"integer.add", IntType(16, false), ""}, std::move(two))));
  decorateDocument(add, 1, Evidence(5));
  // Addition yields the operand type where the comparison yielded boolean, and the origin becomes
  // "explicit" instead of "inferred".
  EXPECT_EQ(Write(add.Statements[0].Type), Write(IntType(16, false)));
  EXPECT_EQ(add.Statements[0].TypeOrigin, "explicit");
  EXPECT_EQ(add.Statements[0].Expression->Semantics.Overflow, "wrap_modulo_2n");

  std::vector<P> params;
  params.push_back(P{"n", nullptr, std::make_shared<const SemanticType>(IntType(32, true))});
  params.push_back(P{"s"});
  // block 0, statement 1, function 2, n 3, s 4, body 5
  SemanticStatement fn = Document(Do(Fn(std::move(params), Block())));
  SemanticEvidence e = Evidence(6);
  // Row 3 claims binary64 for n, which is declared as a 32-bit integer. The declared type has to
  // win, whereas s has no declaration and takes string from row 4.
  e.Types.Set(3, 0, 1);
  e.Types.Set(4, 1, 1);
  decorateDocument(fn, 1, e);
  const auto& parameters = fn.Statements[0].Expression->Function->Parameters;
  EXPECT_EQ(Write(parameters[0].Type), Write(IntType(32, true)));
  EXPECT_EQ(parameters[0].Passing, "value");
  EXPECT_EQ(Write(parameters[1].Type), R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(parameters[1].Passing, "unknown");
}

TEST(DeriveTypeTable, DistinctTypesSortedWithComponentEdges) {
  SemanticStatement root;
  root.Kind = "block";
  SemanticType list;
  list.Kind = "list";
  list.Element = std::make_shared<SemanticType>();
  list.Element->Kind = "string";
  SemanticType str;
  str.Kind = "string";
  SemanticType flt;
  flt.Kind = "float";
  root.Type = list;
  // The root holds a list of strings and the statements hold string, float, string and a type
  // without a kind. The repeated string is stored once, also counting the list's element, and the
  // kindless type is left out, which leaves three entries.
  for (const SemanticType& t : {str, flt, str, SemanticType{}}) {
    SemanticStatement s;
    s.Kind = "break";
    s.Type = t;
    root.Statements.push_back(s);
  }
  auto table = deriveTypeTable(root);
  ASSERT_TRUE(table.ok()) << table.error().Text();
  ASSERT_EQ(table->Table.size(), 3u);
  EXPECT_EQ(Write(table->Table[0].Type), R"({"kind":"float"})");
  EXPECT_EQ(Write(table->Table[1].Type), R"({"kind":"list","element":{"kind":"string"}})");
  EXPECT_EQ(Write(table->Table[2].Type), R"({"kind":"string"})");
  EXPECT_EQ(table->Table[2].ID, 2);
  EXPECT_EQ(table->Graph.Rows, 3);
  EXPECT_EQ(table->Graph.NonZeros(), 1);
  // The edge runs from the compound type to its component: row 1 is the list, column 2 the string.
  // IDs are positions in the sorted table, so they can index the graph.
  EXPECT_EQ(table->Graph.At(1, 2), 1);

  // A tree without types is valid input: the result is an empty table with a 0 by 0 graph, not an
  // error.
  SemanticStatement bare;
  bare.Kind = "block";
  auto empty = deriveTypeTable(bare);
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->Table.empty());
  EXPECT_EQ(empty->Graph.Rows, 0);
  EXPECT_EQ(empty->Graph.Cols, 0);
}

TEST(DeriveTypeTable, UnwritableTreeIsRefused) {
  SemanticStatement root;
  root.Kind = "expression";
  root.Expression = std::make_shared<SemanticExpression>();
  root.Expression->Kind = "call";
  root.Expression->CallResolution = std::make_shared<SemanticCallResolution>();
  // JSON has no form for NaN, so this one value makes the tree impossible to write, and the
  // failure must surface as an error result.
  root.Expression->CallResolution->Priority = {std::nan("")};
  auto table = deriveTypeTable(root);
  ASSERT_FALSE(table.ok());
  // Finding the prefix at position 0 tests how the message starts and leaves the rest of the text
  // open.
  EXPECT_EQ(table.error().Text().rfind("invalid type projection input: ", 0), 0u);
}

TEST(DecorateDocument, AgreesWithTheProgramAnalysis) {
  // The analysis numbers its nodes as the document does: a literal string is
  // typed string, the assignment's value read through its row.
  auto body = Block(Assign("x", Str("\"a\"")), Do(Call(Id("print"), false, Id("x"))));
  // The analysis and the document are built from the same tree, so row numbers and IDs can be
  // compared: the assignment is 1, its string 2, the second statement 3, the call 4, print 5 and
  // the use of x 6.
  SemanticEvidence evidence = analyzeStatementTree(body.get(), "lazy_demand");
  auto doc = documentStatement(body.get());
  ASSERT_TRUE(doc.ok());
  ASSERT_FALSE(assignDocumentIDs(*doc));
  decorateDocument(*doc, 1, evidence);
  EXPECT_EQ(doc->Statements[0].Expression->Type.Kind, "string");
  EXPECT_TRUE(doc->Statements[1].Expression->Arguments[0].Value->Binding.has_value());
}

}  // namespace document_decoration_test
}  // namespace
}  // namespace qm


namespace qm {
namespace {
namespace document_decoration_test {

// Two matrices are the same when dimensions, set cells and values agree; each negative pair
// differs in one of these.
TEST(SameSparse, DimensionsCountsAndValues) {
  auto m = [](int64_t rows, int64_t cols, std::vector<std::tuple<int64_t, int64_t, double>> cells) {
    matrixir::SparseMatrix out = matrixir::NewSparseMatrix(rows, cols);
    for (auto [r, c, v] : cells) out.Set(r, c, v);
    return out;
  };
  EXPECT_TRUE(sameSparse(m(2, 2, {{0, 1, 1}}), m(2, 2, {{0, 1, 1}})));
  EXPECT_FALSE(sameSparse(m(2, 2, {{0, 1, 1}}), m(2, 3, {{0, 1, 1}})));
  EXPECT_FALSE(sameSparse(m(2, 2, {{0, 1, 1}}), m(2, 2, {{0, 1, 2}})));
  EXPECT_FALSE(sameSparse(m(2, 2, {{0, 1, 1}}), m(2, 2, {{1, 1, 1}})));
  const double nan = std::nan("");
  // NaN is unequal to itself, so even two identically built matrices count as different once they
  // hold one.
  EXPECT_FALSE(sameSparse(m(1, 1, {{0, 0, nan}}), m(1, 1, {{0, 0, nan}})));
}

TEST(ValidateSemanticEvidence, FirstDifferenceInOrder) {
  auto body = Block(Assign("x", Num("1")), Do(Call(Id("f"), false, Id("x"))));
  const SemanticEvidence rebuilt = analyzeStatementTree(body.get(), "lazy_demand");
  // The unchanged evidence must pass against itself, otherwise the errors below would prove
  // nothing about the edits.
  EXPECT_FALSE(validateSemanticEvidence(rebuilt, rebuilt));
  struct Case {
    std::function<void(SemanticEvidence&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {[](SemanticEvidence& e) { e.TypeAxes.pop_back(); },
       "semantic evidence axes or contract differ from executable tree"},
      {[](SemanticEvidence& e) { e.Contract = matrixir::Vector(); },
       "semantic evidence axes or contract differ from executable tree"},
      {[](SemanticEvidence& e) { e.Nodes.pop_back(); }, "semantic evidence shape differs from executable tree"},
      {[](SemanticEvidence& e) { e.Nodes[3].Symbol = "y"; }, "semantic evidence node 3 differs from executable tree"},
      {[](SemanticEvidence& e) { e.Scopes[0].Semantics = std::make_shared<SemanticScopeSemantics>(); },
       "semantic evidence scope 0 differs from executable tree"},
      {[](SemanticEvidence& e) { e.Bindings[0].Mutable = !e.Bindings[0].Mutable; },
       "semantic evidence binding 0 differs from executable tree"},
      {[](SemanticEvidence& e) { e.Control = matrixir::NewSparseMatrix(1, 1); },
       "semantic evidence relations differ from executable tree"},
  };
  for (const Case& c : cases) {
    // Each edit works on a fresh copy, so changes do not add up. The scope edit installs a new
    // Semantics object in the copy and does not write through the existing pointer, which leaves
    // rebuilt as it was.
    SemanticEvidence given = rebuilt;
    c.edit(given);
    EXPECT_EQ(validateSemanticEvidence(given, rebuilt).Text(), c.error);
  }
}

}  // namespace document_decoration_test
}  // namespace
}  // namespace qm
