// The conversions between the statement tree and document nodes, the
// pre-order numbering, the scope-neutral form of a tree and the dialect check.
#include <gtest/gtest.h>

#include <string>

#include "backend/semantic/document_tree.h"
#include "backend/semantic/tree_document.h"
#include "support/json.h"
#include "tree_builders.h"

namespace qm {
namespace {
namespace document_tree_test {

using namespace treebuild;

// A decoding failure is reported together with its source text, but the statement is still
// returned, so the calling test goes on.
SemanticStatement StatementOf(const std::string& text) {
  SemanticStatement s;
  Error err = json::Unmarshal(text, s, json::DecodeMode::Strict);
  EXPECT_FALSE(err) << err.Text() << "\n" << text;
  return s;
}

std::string Write(const SemanticStatement& s) { return json::Marshal(s).value(); }

// The document tree of a block around one statement, numbered.
SemanticStatement Numbered(StmtPtr statement) {
  // The extra block becomes node 0, so the numbers that the tests expect start at 1 for the
  // statement itself.
  auto block = Block(std::move(statement));
  auto doc = documentStatement(block.get());
  EXPECT_TRUE(doc.ok()) << doc.error().Text();
  EXPECT_FALSE(assignDocumentIDs(*doc));
  return *doc;
}

// Several inputs have more than one fault, and the expected text fixes which check comes first. A
// bare "while" lacks condition and body and is refused for the condition; with a condition
// present, the body is named. A "for" without name and body is refused for the name.
TEST(DocumentTreeAST, RefusalsNameTheFirstFault) {
  struct Case {
    const char* statement;
    const char* error;
  };
  // The typed operations show a similar order. One operand for integer.add fails on the count
  // although the type is empty too, while integer.negate with one named operand has the right
  // count and gets as far as the check on names. Null parameters pass, as that case is refused for
  // its body.
  const Case cases[] = {
      {R"({"kind":"while"})", "semantic expression missing"},
      {R"({"kind":"while","condition":{"kind":"identifier","name":"x"}})", "semantic statement missing body"},
      {R"({"kind":"if","condition":{"kind":"identifier","name":"x"}})", "semantic statement missing body"},
      {R"({"kind":"for","sequence":{"kind":"identifier","name":"x"}})", "semantic for missing name"},
      {R"({"kind":"assign","expression":{"kind":"identifier","name":"x"}})", "semantic assignment missing name"},
      {R"({"kind":"repeat"})", "semantic statement missing body"},
      {R"({"kind":"goto"})", R"(unknown semantic statement kind "goto")"},
      {R"({"kind":"expression","expression":{"kind":"lambda"}})", R"(unknown semantic expression kind "lambda")"},
      {R"({"kind":"expression","expression":{"kind":"call","operator":"lazy",)"
       R"("value":{"kind":"identifier","name":"f"}}})",
       R"(unknown semantic call mode "lazy")"},
      {R"({"kind":"expression","expression":{"kind":"call"}})", "semantic expression missing"},
      {R"({"kind":"expression","expression":{"kind":"unary","value":{"kind":"identifier","name":"x"}}})",
       "semantic unary missing operator"},
      {R"({"kind":"expression","expression":{"kind":"binary","left":{"kind":"identifier","name":"x"},)"
       R"("right":{"kind":"identifier","name":"y"}}})",
       "semantic binary missing operator"},
      {R"({"kind":"expression","expression":{"kind":"literal","text":"1"}})", "semantic literal missing kind"},
      {R"({"kind":"expression","expression":{"kind":"literal","literal_kind":"boolean"}})",
       "semantic special literal missing exact text"},
      {R"({"kind":"expression","expression":{"kind":"function"}})", "semantic function missing body"},
      {R"({"kind":"expression","expression":{"kind":"function","function":{"parameters":[{"id":0,"name":"",)"
       R"("type":{}}],"body":{"kind":"block"}}}})",
       "semantic parameter missing name"},
      {R"({"kind":"expression","expression":{"kind":"function","function":{"parameters":null,)"
       R"("body":{"kind":"break"}}}})",
       "semantic function body must be block"},
      {R"({"kind":"expression","expression":{"kind":"function","function":{"parameters":[{"id":0,"name":"n",)"
       R"("type":{"kind":"float"},"passing":"value"}],"body":{"kind":"block"}}}})",
       "parameter n: invalid fixed-width integer type"},
      {R"({"kind":"expression","expression":{"kind":"iteration","operator":"reverse",)"
       R"("value":{"kind":"identifier","name":"x"}}})",
       R"(unknown semantic iteration intrinsic "reverse")"},
      {R"({"kind":"expression","expression":{"kind":"identifier"}})", "semantic identifier missing name"},
      {R"({"kind":"expression","expression":{"kind":"typed_operation"}})", "missing typed operation"},
      {R"({"kind":"expression","expression":{"kind":"typed_operation","typed_operation":{"name":"integer.add",)"
       R"("type":{}},"arguments":[{"value":{"kind":"identifier","name":"a"}}]}})",
       "integer.add expects 2 operands, got 1"},
      {R"({"kind":"expression","expression":{"kind":"typed_operation","typed_operation":{"name":"integer.negate",)"
       R"("type":{}},"arguments":[{"name":"x","value":{"kind":"identifier","name":"a"}}]}})",
       "typed operands must be positional and present"},
      {R"({"kind":"expression","expression":{"kind":"call","value":{"kind":"identifier","name":"f"},)"
       R"("arguments":[{"missing":true,"value":{"kind":"identifier","name":"a"}}]}})",
       "missing semantic argument has value"},
      {R"({"kind":"expression","expression":{"kind":"index","value":{"kind":"identifier","name":"f"},)"
       R"("arguments":[{"name":"drop"}]}})",
       "semantic expression missing"},
  };
  for (const Case& c : cases) {
    auto tree = documentStatementAST(StatementOf(c.statement));
    // This ends the test when a faulty statement is accepted, because the next line reads an error
    // that would not be there.
    ASSERT_FALSE(tree.ok()) << c.statement;
    EXPECT_EQ(tree.error().Text(), c.error) << c.statement;
  }
  // The pointer form has to turn a null statement into an error instead of reading through it.
  auto absent = documentStatementPointerAST(nullptr);
  ASSERT_FALSE(absent.ok());
  EXPECT_EQ(absent.error().Text(), "semantic statement missing body");
}

// The kind "ifstmt" is read as another name for "if", and a boolean literal becomes an identifier
// in the statement tree, since that is how the tree carries TRUE.
TEST(DocumentTreeAST, SpecialLiteralsAndOtherKindNames) {
  auto tree = documentStatementAST(
      StatementOf(R"({"kind":"ifstmt","condition":{"kind":"literal","literal_kind":"boolean","text":"TRUE"},)"
                  R"("then":{"kind":"block"}})"));
  ASSERT_TRUE(tree.ok()) << tree.error().Text();
  const auto* s = (*tree)->As<IfStmt>();
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->Cond->As<IdentExpr>(), nullptr);
  EXPECT_EQ(s->Cond->As<IdentExpr>()->Name, "TRUE");
  // An absent else branch stays a null pointer; no empty block is put in its place.
  EXPECT_EQ(s->Else, nullptr);
  // Converting back writes the identifier as the boolean literal again, and
  // the kind under its one name.
  auto doc = documentStatement(tree->get());
  ASSERT_TRUE(doc.ok());
  // The full text is compared, so members that appear without need fail as well. The IDs are all 0
  // because assignDocumentIDs has not been run on this document.
  EXPECT_EQ(Write(*doc),
            R"({"id":0,"kind":"if","scope":0,"type":{},"semantics":{},"condition":{"id":0,"kind":"literal",)"
            R"("scope":0,"type":{},"semantics":{},"literal_kind":"boolean","text":"TRUE"},)"
            R"("then":{"id":0,"kind":"block","scope":0,"type":{},"semantics":{}}})");
}

// One tree collects many statement and expression kinds along with their optional parts: missing
// and named arguments, an eager call, a double index, a typed parameter, a parameter default and a
// return without a value. A member newly added to the document form should be added here too.
TEST(TreeDocument, RoundTripThroughTheTreeKeepsEveryMember) {
  SemanticType int32 = IntType(32, true);
  SemanticOperation add{"integer.add", int32, ""};
  auto call = std::make_unique<CallExpr>();
  call->Fun = Id("f");
  call->Eager = true;
  call->Args.push_back(Arg{"", Num("1"), false});
  // An argument left empty in the source has no value and is flagged as missing. Without the flag,
  // a null value would look like a broken tree.
  call->Args.push_back(Arg{"", nullptr, true});
  call->Args.push_back(Arg{"na.rm", Id("T"), false});
  auto index = std::make_unique<IndexExpr>();
  index->X = Id("m");
  index->Double = true;
  index->Args.push_back(Arg{"", nullptr, true});
  index->Args.push_back(Arg{"", Num("1"), false});
  auto iteration = std::make_unique<IterationExpr>();
  iteration->Kind = "snapshot";
  iteration->Value = Id("xs");
  std::vector<ExprPtr> operands;
  operands.push_back(Id("a"));
  operands.push_back(Id("b"));
  // The declared type is what gives this parameter "passing":"value" in the document; the
  // parameter b has a default and no type.
  auto typed = std::make_shared<const SemanticType>(int32);
  std::vector<P> params;
  params.push_back(P{"a", nullptr, typed});
  params.push_back(P{"b", Num("2")});
  auto loop = std::make_unique<WhileStmt>();
  // TRUE, and NA and NULL further down, are identifiers in the tree and literals in the document,
  // so the round trip also crosses that change in both directions.
  loop->Cond = Id("TRUE");
  loop->Body = Block(std::make_unique<BreakStmt>(), std::make_unique<NextStmt>());
  auto repeat = std::make_unique<RepeatStmt>();
  repeat->Body = Block(std::make_unique<BreakStmt>());
  auto root = Block(Assign("x", std::move(call)), Do(std::move(index)),
                    For("i", std::move(iteration), Block(If(Id("NA"), Ret(nullptr), Ret(Id("NULL"))))),
                    Assign("f", Fn(std::move(params), Block(Ret(Op(add, std::move(operands)))), "exact_v1", "call")),
                    std::move(loop), std::move(repeat), Do(std::make_unique<UnaryExpr>("-", Str("\"s\""))));
  auto first = documentStatement(root.get());
  ASSERT_TRUE(first.ok()) << first.error().Text();
  auto tree = documentStatementAST(*first);
  ASSERT_TRUE(tree.ok()) << tree.error().Text();
  auto second = documentStatement(tree->get());
  ASSERT_TRUE(second.ok());
  // Documents are compared instead of trees because they can be written as text.
  EXPECT_EQ(Write(*first), Write(*second));
  const std::string text = Write(*first);
  // The equality above would also hold if both conversions dropped the same member, so these
  // searches make sure that some easily lost members are in the text at all.
  EXPECT_NE(text.find(R"("operator":"eager_left_to_right")"), std::string::npos);
  EXPECT_NE(text.find(R"({"missing":true})"), std::string::npos);
  EXPECT_NE(text.find(R"("passing":"value")"), std::string::npos);
  EXPECT_NE(text.find(R"("literal_kind":"null","text":"NULL")"), std::string::npos);
}

// Trees can be built with null children, and the conversion has to report them. The expression and
// the statement case have separate messages, and a null entry in a block's list is refused like a
// null branch.
TEST(TreeDocument, RefusesAbsentChildrenAndBadTypedOperations) {
  auto noValue = Block(Assign("x", nullptr));
  auto a = documentStatement(noValue.get());
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().Text(), "nil semantic expression");
  auto noThen = Block(If(Id("x"), nullptr));
  auto b = documentStatement(noThen.get());
  ASSERT_FALSE(b.ok());
  EXPECT_EQ(b.error().Text(), "nil semantic statement");
  auto missingStatement = Block(nullptr);
  EXPECT_EQ(documentStatement(missingStatement.get()).error().Text(), "nil semantic statement");
  // The operand count is checked in this direction too, so a malformed typed operation cannot
  // enter a document through the tree.
  auto badArity = Block(Do(Op({"integer.add", IntType(8, false), ""}, {})));
  EXPECT_EQ(documentStatement(badArity.get()).error().Text(), "integer.add expects 2 operands, got 0");
}

// The numbers matter beyond this file's conversions, since decoration uses a node's ID as its row
// in the evidence matrices. Changing the visiting order here without changing it there would
// attach types to the wrong nodes.
TEST(TreeDocument, NumbersNodesInPreOrder) {
  // x <- 1 + 2: block 0, assign 1, binary 2, literals 3 and 4.
  SemanticStatement sum = Numbered(Assign("x", Bin("+", Num("1"), Num("2"))));
  const SemanticStatement& assign = sum.Statements.at(0);
  EXPECT_EQ(sum.ID, 0);
  EXPECT_EQ(assign.ID, 1);
  EXPECT_EQ(assign.Expression->ID, 2);
  EXPECT_EQ(assign.Expression->Left->ID, 3);
  EXPECT_EQ(assign.Expression->Right->ID, 4);

  // function(a, b = d) {}: statement 1, function 2, a 3, b 4, d 5, body 6.
  std::vector<P> params;
  params.push_back(P{"a"});
  // A default is numbered straight after its own parameter and before the body, which moves the
  // body from 5 to 6 here.
  params.push_back(P{"b", Id("d")});
  SemanticStatement fn = Numbered(Do(Fn(std::move(params), Block())));
  const SemanticExpression& f = *fn.Statements.at(0).Expression;
  EXPECT_EQ(f.ID, 2);
  EXPECT_EQ(f.Function->Parameters.at(0).ID, 3);
  EXPECT_EQ(f.Function->Parameters.at(1).ID, 4);
  EXPECT_EQ(f.Function->Parameters.at(1).Default->ID, 5);
  EXPECT_EQ(f.Function->Body->ID, 6);
}

TEST(TreeDocument, NamedConstantsBecomeLiterals) {
  struct Case {
    const char* name;
    const char* kind;  // expression kind
    // Empty for names that stay identifiers, whose literal kind must not be filled in.
    const char* literal;
  };
  const Case cases[] = {
      {"T", "literal", "boolean"},        {"FALSE", "literal", "boolean"}, {"NA_integer_", "literal", "na"},
      {"NA_character_", "literal", "na"}, {"NaN", "literal", "nan"},       {"NULL", "literal", "null"},
      {"Inf", "identifier", ""},          {"pi", "identifier", ""},
  };
  for (const Case& c : cases) {
    // The expression is a temporary and is gone after this line, so the checks below read strings
    // that the result holds itself.
    auto e = documentExpression(Id(c.name).get());
    ASSERT_TRUE(e.ok());
    EXPECT_EQ(e->Kind, c.kind) << c.name;
    EXPECT_EQ(e->LiteralKind, c.literal) << c.name;
    // The spelling is kept in Text for a literal and in Name for an identifier; T stays "T" and is
    // not rewritten to TRUE.
    EXPECT_EQ(e->Kind == "literal" ? e->Text : e->Name, c.name);
  }
}

TEST(TreeDocument, DeepTreesAreRefusedAtTheBound) {
  ExprPtr deep = Num("1");
  // With the limit at 1000, this stacks 1005 operators on one literal, which exceeds the bound
  // before the block and the statement are counted.
  for (int i = 0; i < kSemanticTreeDepthLimit + 5; ++i) deep = std::make_unique<UnaryExpr>("-", std::move(deep));
  auto root = Block(Do(std::move(deep)));
  auto doc = documentStatement(root.get());
  ASSERT_FALSE(doc.ok());
  EXPECT_EQ(doc.error().Text(), "semantic tree deeper than 1000 levels");

  SemanticStatement chain = StatementOf(R"({"kind":"block"})");
  // The pointer walks down while the chain grows: the current block becomes a "repeat" with a new
  // body, and that body is the next block. The innermost node remains a plain block, so depth is
  // the one fault in the chain.
  SemanticStatement* at = &chain;
  for (int i = 0; i < kSemanticTreeDepthLimit + 5; ++i) {
    at->Body = std::make_shared<SemanticStatement>();
    at->Kind = "repeat";
    at = at->Body.get();
    at->Kind = "block";
  }
  auto tree = documentStatementAST(chain);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.error().Text(), "semantic tree deeper than 1000 levels");
  // Numbering has the same bound as the conversions and must return the error by itself, as it can
  // be called on a document that came from elsewhere.
  EXPECT_EQ(assignDocumentIDs(chain).Text(), "semantic tree deeper than 1000 levels");
  // A tree just inside the bound converts.
  ExprPtr fits = Num("1");
  // 997 operators, the literal, the statement and the block add up to exactly 1000 levels, the
  // deepest tree that is still accepted.
  for (int i = 0; i < kSemanticTreeDepthLimit - 3; ++i) fits = std::make_unique<UnaryExpr>("-", std::move(fits));
  auto ok = Block(Do(std::move(fits)));
  EXPECT_TRUE(documentStatement(ok.get()).ok());
}

// Members are sorted, whitespace goes, scopes become 0 at any depth, and numbers and strings are
// written in one form: 1.50 turns into 1.5 and 1e2 into 100. Text that cannot be read as one JSON
// value is returned unchanged. That covers two values in a row and 1e400, which is too large for a
// double.
TEST(CanonicalizeScopeIDs, NeutralisesScopesOrderAndNumberText) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"b":1.50,"scope":7,"a":{"scope":3,"x":[{"scope":2}]}})",
       R"({"a":{"scope":0,"x":[{"scope":0}]},"b":1.5,"scope":0})"},
      {" { \"z\" : \"<\" , \"id\" : 1e2 } ", R"({"id":100,"z":"\u003c"})"},
      {"not json", "not json"},
      {"{} {}", "{} {}"},
      {R"({"x":1e400})", R"({"x":1e400})"},
  };
  for (const Case& c : cases) EXPECT_EQ(canonicalizeScopeIDs(c.in), c.out) << c.in;
  // This is the use of the canonical form: two texts that differ in member order and scope numbers
  // become equal.
  EXPECT_EQ(canonicalizeScopeIDs(R"({"scope":1,"k":2})"), canonicalizeScopeIDs(R"({"k":2,"scope":9})"));
}

TEST(ValidateDialects, FirstFaultInListOrder) {
  std::vector<SemanticDialect> dialects(2);
  dialects[0].Name = "core";
  dialects[0].Operations.push_back({"op1", "call", {}});
  dialects[1].Name = "gpu";
  // The operation has an id but no kind, and one missing part is enough for a refusal. The message
  // names the dialect, not the operation.
  dialects[1].Operations.push_back({"op2", "", {}});
  EXPECT_EQ(validateDialects(dialects).Text(), R"(semantic dialect "gpu" has operation without id or kind)");
  // The fault in "gpu" is still there, so two dialects are now wrong and the earlier one in the
  // list must be reported.
  dialects[0].Name.clear();
  EXPECT_EQ(validateDialects(dialects).Text(), "semantic dialect missing name");
  // A program without dialects is valid.
  EXPECT_FALSE(validateDialects({}));
}

}  // namespace document_tree_test
}  // namespace
}  // namespace qm
