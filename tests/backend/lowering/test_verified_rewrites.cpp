// The five verified rewrites and the purity check: the graphs they write,
// their refusals, typing of AVERAGE2, and operands that are deep, shared or
// cyclic.
#include "backend/lowering/verified_rewrites.h"

#include <gtest/gtest.h>

#include "backend/uast/construct.h"
#include "backend/uast/default_facets.h"
#include "rewrite_fixtures.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {
namespace {
namespace verified_rewrites_test {

using namespace rewritefix;
// The enclosing named namespace keeps this constant and the short helper names below apart from
// those of other tests, even where sources are compiled as one unit.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ExecutionCheck);

using RewriteFn = Result<UniversalASTDocument> (*)(const UniversalASTDocument&, const std::vector<int64_t>&,
                                                   const GeneratedLoweringRecipe&, std::string_view);

// The printed value of print statement `index` in a rewritten document: the
// "argument" child of the call under statement `index` of the root.
int64_t PrintedNode(const UniversalASTDocument& u, std::size_t index) {
  // Walks down from the root, node 0, by child roles: statement, expression, argument. Finding the
  // node by position matters because a rewrite that goes through the statement form may number its
  // nodes anew, so an id taken before the rewrite need not fit the result.
  auto children = universalChildrenByRole(u);
  EXPECT_TRUE(children.ok());
  // An ASSERT macro cannot be used in a function that returns a value, so the failure is recorded
  // above and -1, which is no node id, is returned.
  if (!children.ok()) return -1;
  // A missing child makes at() throw, and googletest reports that as a failure of the running
  // test.
  const int64_t statement = universalChildren(*children, 0, "statement").at(index).ID;
  const int64_t call = universalChildren(*children, statement, "expression").at(0).ID;
  return universalChildren(*children, call, "argument").at(0).ID;
}

std::string NameOf(const UniversalASTDocument& u, int64_t id) { return Decoded(u, id).Name; }

// Leaving isSigned empty keeps the "signed" key out of the type's JSON, while the explicit origin
// does appear there. The expected JSON strings in the AVERAGE2 typing test depend on both.
SemanticType Integer(int64_t bits, std::optional<bool> isSigned) {
  SemanticType t;
  t.Kind = "integer";
  t.Bits = bits;
  t.Signed = isSigned;
  t.TypeOrigin = "explicit";
  return t;
}

// With the default type the literal is untyped, and its literal kind is then the only sign of
// whether it is an integer.
std::shared_ptr<SemanticExpression> Literal(std::string kind, std::string text, SemanticType type = {}) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "literal";
  e->LiteralKind = std::move(kind);
  e->Text = std::move(text);
  e->Type = std::move(type);
  return e;
}

std::shared_ptr<SemanticExpression> Name(std::string name, SemanticType type = {}) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "identifier";
  e->Name = std::move(name);
  e->Type = std::move(type);
  return e;
}

// The result carries no type of its own, so a rewrite above it sees an untyped operand.
std::shared_ptr<SemanticExpression> Binary(std::string op, std::shared_ptr<SemanticExpression> l,
                                           std::shared_ptr<SemanticExpression> r) {
  auto e = std::make_shared<SemanticExpression>();
  e->Kind = "binary";
  e->Operator = std::move(op);
  e->Left = std::move(l);
  e->Right = std::move(r);
  return e;
}

// print(<expression>) after x <- 21, y <- 3: the expression replaces the
// value of the first print.
UniversalASTDocument Printing(std::shared_ptr<SemanticExpression> expression) {
  // The two assignments are statements 0 and 1 and the prints are 2 and 3. That is why index 2 is
  // used here and in the PrintedNode calls of the tests.
  SemanticDocument document = Prints({{"x", "21"}, {"y", "3"}});
  PrintedOf(document, 2) = std::move(expression);
  return Project(document);
}

// Passes on each match found in the document, so it suits documents with one call of the
// primitive. With two such calls the rewrite would get two ids and refuse; tests of wrong matches
// call the rewrite function directly.
Result<UniversalASTDocument> Rewrite(const UniversalASTDocument& u, std::string_view primitive, RewriteFn fn,
                                     std::string target = "python") {
  return fn(u, nativeRecipeMatches(u, RecipeOf(primitive)), RecipeOf(primitive), target);
}

TEST(VerifiedDouble, NameAndProductOperands) {
  // DOUBLE(x): x + a new x.
  UniversalASTDocument u = Printing(UnaryDerived("double", Name("x")));
  // The JSON text is a snapshot of the input. Comparing it again after the rewrite shows that the
  // rewrite works on a copy.
  const std::string before = json::Marshal(u).value();
  auto r = Rewrite(u, "DOUBLE", applyVerifiedDoubleRewrite, "C++");
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_EQ(json::Marshal(u).value(), before);
  const int64_t sum = PrintedNode(*r, 2);
  universalDecodedCommon d = Decoded(*r, sum);
  EXPECT_EQ(d.Kind, "binary");
  EXPECT_EQ(d.Operation.Operator, "+");
  EXPECT_EQ(d.Operation.Semantics.Operation, "add");
  EXPECT_EQ(d.Operation.Semantics.Dispatch, "builtin");
  // Neither x nor the DOUBLE node has a type, so there is no ground for a typed integer addition.
  EXPECT_EQ(d.Operation.Typed, nullptr);
  const int64_t left = ChildrenOf(*r, sum, "left").at(0);
  const int64_t right = ChildrenOf(*r, sum, "right").at(0);
  // The operands have to be two nodes. One node under both roles would have two parents, which a
  // statement document does not allow.
  EXPECT_NE(left, right);
  EXPECT_EQ(NameOf(*r, left), "x");
  EXPECT_EQ(NameOf(*r, right), "x");
  EXPECT_EQ(r->Metadata.at("lowering.recipe"), "recipe.double");
  EXPECT_EQ(r->Metadata.at("lowering.target"), "cpp");
  EXPECT_EQ(r->Metadata.at("lowering.proof"), "EXACT");
  EXPECT_EQ(r->Projection, "semantic_document.v1");

  // DOUBLE(x * y): both products are whole, each over its own factors.
  auto p = Rewrite(Printing(UnaryDerived("double", Binary("*", Name("x"), Name("y")))), "DOUBLE",
                   applyVerifiedDoubleRewrite);
  ASSERT_TRUE(p.ok()) << p.error().Text();
  const int64_t top = PrintedNode(*p, 2);
  std::vector<int64_t> products = {ChildrenOf(*p, top, "left").at(0), ChildrenOf(*p, top, "right").at(0)};
  std::set<int64_t> factors;
  for (int64_t product : products) {
    EXPECT_EQ(Decoded(*p, product).Operation.Operator, "*");
    for (const char* role : {"left", "right"}) factors.insert(ChildrenOf(*p, product, role).at(0));
  }
  // Two products with two factors each give 4 different ids. A copy that duplicated only the top
  // product and shared x or y would leave fewer in the set.
  EXPECT_EQ(factors.size(), 4u);
}

TEST(VerifiedDouble, IntegerNodesGetATypedAddition) {
  // An integer kind is enough for a typed addition, even with zero bits and no signedness. The
  // empty type is the counter-example and leaves the addition untyped.
  const std::vector<std::pair<SemanticType, bool>> cases = {
      {Integer(32, true), true}, {Integer(0, std::nullopt), true}, {SemanticType{}, false}};
  for (const auto& [type, typed] : cases) {
    auto e = UnaryDerived("double", Name("x"));
    // The type is put on the DOUBLE node while x stays untyped, so the addition's type must come
    // from the node being rewritten.
    e->Type = type;
    auto r = Rewrite(Printing(e), "DOUBLE", applyVerifiedDoubleRewrite);
    ASSERT_TRUE(r.ok()) << r.error().Text();
    universalDecodedCommon d = Decoded(*r, PrintedNode(*r, 2));
    ASSERT_EQ(d.Operation.Typed != nullptr, typed) << type.Kind;
    if (typed) {
      EXPECT_EQ(d.Operation.Typed->Name, "integer.add");
      EXPECT_EQ(json::Marshal(d.Operation.Typed->Type).value(), json::Marshal(type).value());
    }
  }
}

TEST(VerifiedDouble, Refusals) {
  const UniversalASTDocument u = Printing(UnaryDerived("double", Name("x")));
  const int64_t call = nativeRecipeMatches(u, RecipeOf("DOUBLE")).at(0);
  const int64_t x = ChildrenOf(u, call, "value").at(0);
  auto recipe = [](std::function<void(GeneratedLoweringRecipe&)> edit) {
    GeneratedLoweringRecipe r = RecipeOf("DOUBLE");
    edit(r);
    return r;
  };
  // Each edit gets a fresh copy of u, so the cases cannot affect one another and the ids call and
  // x stay valid in each copy.
  auto document = [&](std::function<void(UniversalASTDocument&)> edit) {
    UniversalASTDocument d = u;
    edit(d);
    return d;
  };
  auto setRole = [&](UniversalASTDocument& d, std::string role) {
    for (auto& r : d.Relations) {
      if (r.Kind == "syntax.child" && r.From == call) r.Attributes["role"] = json::Value::String(role);
    }
  };
  // The value is JSON text, not a plain string. A string value therefore needs quotes of its own,
  // as in R"("Binary")".
  auto nodeField = [&](UniversalASTDocument& d, int64_t id, std::string key, std::string value) {
    for (auto& node : d.Nodes) {
      if (node.ID == id) node.Fields[key] = json::Parse(value).value();
    }
  };
  struct Case {
    std::string name;
    UniversalASTDocument doc;
    std::vector<int64_t> match;
    GeneratedLoweringRecipe recipe;
    std::string error;
  };
  const std::string notExact = "recipe \"recipe.double\" is not the exact DOUBLE=ADD($0,$0) rewrite";
  // The recipe cases are refused for their form alone; the later ones use a correct recipe and
  // spoil the match or the document. Listing the same id twice still counts as two nodes. DOUBLE
  // reports a wrong node's identity in upper case, whereas the AVERAGE2 and MEAN refusals further
  // down print it in lower case.
  const std::vector<Case> cases = {
      {"two nodes", u, {call, call}, RecipeOf("DOUBLE"), notExact},
      {"two inputs differ", u, {call}, recipe([](auto& r) { r.Steps[0].Inputs = {"$0", "$1"}; }), notExact},
      {"another operation", u, {call}, recipe([](auto& r) { r.Steps[0].Operation = "MUL"; }), notExact},
      {"no guard", u, {call}, recipe([](auto& r) { r.Guards.clear(); }),
       "recipe \"recipe.double\" has no numeric guard"},
      {"another guard", u, {call}, recipe([](auto& r) { r.Guards = {"ordered"}; }),
       "recipe \"recipe.double\" has no numeric guard"},
      {"no such node", u, {9999}, RecipeOf("DOUBLE"), "DOUBLE rewrite node 9999 is missing"},
      {"not a DOUBLE call", u, {x}, RecipeOf("DOUBLE"), Sprintf("verified DOUBLE match node %d has identity \"IDENTIFIER\"", x)},
      {"operand on the right", document([&](auto& d) { setRole(d, "right"); }), {call}, RecipeOf("DOUBLE"),
       Sprintf("DOUBLE rewrite node %d has no operand", call)},
      {"two operands", document([&](auto& d) {
         // The original operand has the role "value" and this extra child has "argument". Both
         // roles count as operands, so the rewrite finds two candidates and refuses instead of
         // choosing one. The role "right" in the case before counts as none.
         d.Relations.push_back(d.Relations.back());
         d.Relations.back().Kind = "syntax.child";
         d.Relations.back().From = call;
         d.Relations.back().To = {"node", "2"};
         d.Relations.back().Attributes = {{"role", json::Value::String("argument")}};
       }),
       {call}, RecipeOf("DOUBLE"), Sprintf("DOUBLE rewrite node %d has multiple candidate operands", call)},
      {"operand with effects", document([&](auto& d) { nodeField(d, x, "effects", R"(["io.read"])"); }), {call},
       RecipeOf("DOUBLE"),
       Sprintf("DOUBLE rewrite operand is not safely duplicable: node %d kind \"identifier\" carries observable effects", x)},
      {"operand outside the family", document([&](auto& d) { nodeField(d, x, "kind", R"("Binary")"); }), {call},
       RecipeOf("DOUBLE"),
       Sprintf("DOUBLE rewrite operand is not safely duplicable: node %d kind \"Binary\" is outside the pure "
               "duplication family", x)},
      {"frontend projection", document([](auto& d) { d.Projection = "frontend_facts.v1"; }), {call},
       RecipeOf("DOUBLE"),
       "DOUBLE rewrite canonical roundtrip: universal AST has no lossless SemanticDocument projection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = applyVerifiedDoubleRewrite(c.doc, c.match, c.recipe, "go");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(), c.error);
  }
  // A call operand is outside the family.
  SemanticDocument called = DocumentOf(treebuild::Block(treebuild::Do(treebuild::Call(
      treebuild::Id("print"), false, treebuild::Call(treebuild::Id("f"), false, treebuild::Id("x"))))));
  // This document has a single statement, print(f(x)), so the printed value is at index 0.
  // Wrapping it gives double(f(x)), and duplicating that operand would call f twice.
  PrintedOf(called, 0) = UnaryDerived("double", PrintedOf(called, 0));
  UniversalASTDocument withCall = Project(called);
  const int64_t f = ChildrenOf(withCall, nativeRecipeMatches(withCall, RecipeOf("DOUBLE")).at(0), "value").at(0);
  EXPECT_EQ(Rewrite(withCall, "DOUBLE", applyVerifiedDoubleRewrite).error().Text(),
            Sprintf("DOUBLE rewrite operand is not safely duplicable: node %d kind \"call\" is outside the pure "
                    "duplication family", f));
}

TEST(VerifiedDouble, PurityFamily) {
  // A tuple of a literal and a name is pure; each failure of the walk.
  UniversalASTDocument u = Printing(UnaryDerived("double", Binary("+", Name("x"), Literal("number", "1"))));
  const int64_t call = nativeRecipeMatches(u, RecipeOf("DOUBLE")).at(0);
  const int64_t sum = ChildrenOf(u, call, "value").at(0);
  const int64_t x = ChildrenOf(u, sum, "left").at(0);
  // The check returns an error object, so false means that the operand passed.
  EXPECT_FALSE(verifyDuplicablePureOperand(u, sum));
  // Returns the message text, which is empty when the edited operand still passes.
  auto edited = [&](std::function<void(UniversalASTDocument&)> edit) {
    UniversalASTDocument d = u;
    edit(d);
    return verifyDuplicablePureOperand(d, sum).Text();
  };
  auto field = [](UniversalASTDocument& d, int64_t id, const char* key, const char* value) {
    for (auto& node : d.Nodes) {
      if (node.ID == id) node.Fields[key] = json::Parse(value).value();
    }
  };
  EXPECT_EQ(edited([&](auto& d) { field(d, sum, "kind", R"("tuple")"); }), "");
  EXPECT_EQ(edited([&](auto& d) { field(d, sum, "kind", R"("aggregate")"); }), "");
  EXPECT_EQ(edited([&](auto& d) { field(d, x, "effects", R"(["io.write"])"); }),
            Sprintf("node %d kind \"identifier\" carries observable effects", x));
  // A call resolution on the node counts as an effect even with no candidates and nothing
  // selected; its presence is enough.
  EXPECT_EQ(edited([&](auto& d) {
              field(d, x, "operation", R"({"semantics":{},"call_resolution":{"candidates":[],"selected":null}})");
            }),
            Sprintf("node %d kind \"identifier\" carries observable effects", x));
  // Kind names are compared with their case here, unlike the names used to match a recipe.
  // "binary" passes and "Binary" does not.
  EXPECT_EQ(edited([&](auto& d) { field(d, sum, "kind", R"("Binary")"); }),
            Sprintf("node %d kind \"Binary\" is outside the pure duplication family", sum));
  // Removes the node but leaves the relation that points at it, so the walk follows a child
  // reference to nothing.
  EXPECT_EQ(edited([&](auto& d) { std::erase_if(d.Nodes, [&](const auto& n) { return n.ID == x; }); }),
            Sprintf("missing node %d", x));
  EXPECT_EQ(edited([&](auto& d) {
              for (auto& r : d.Relations) {
                // Child references are stored as text. "x7" is no number, so the walk has to
                // report it before it can look for a node.
                if (r.Kind == "syntax.child" && r.From == sum && r.To.ID == std::to_string(x)) r.To.ID = "x7";
              }
            }),
            "invalid child reference \"x7\"");
  EXPECT_EQ(edited([&](auto& d) {
              // The kind becomes unary so that x is a node with an operand to follow. The new
              // relation then closes the loop sum, x, sum, and the message names the node that is
              // met for the second time.
              field(d, x, "kind", R"("unary")");
              d.Relations.push_back(d.Relations.front());
              d.Relations.back() = UniversalASTRelation{"syntax.child", x, {"node", std::to_string(sum)}, {}};
            }),
            Sprintf("cycle at node %d", sum));
}

// Operands from outside input: a chain 25,000 deep, 60 levels of shared
// diamonds, and a copy that meets a cycle below a literal. Each ends with a
// result or a clear error, in bounded memory and time.
TEST(VerifiedDouble, DeepSharedAndCyclicOperands) {
  // Deep enough that a walk by recursion would overflow the stack of a
  // sanitizer build; every step over the document is linear.
  const int kDeep = 25000;
  UniversalASTDocument base = Printing(UnaryDerived("double", Name("x")));
  const int64_t call = nativeRecipeMatches(base, RecipeOf("DOUBLE")).at(0);
  const int64_t x = ChildrenOf(base, call, "value").at(0);
  // Puts a chain of `depth` unary nodes between the call and x, or shares
  // each level's one child between two parents.
  auto build = [&](int depth, bool diamonds) {
    UniversalASTDocument d = base;
    // Cuts the call off from x. Without this the call would keep its old operand next to the new
    // chain and be refused for having two candidates.
    std::erase_if(d.Relations, [&](const auto& r) { return r.From == call && r.Kind == "syntax.child"; });
    UniversalASTNodeAppender appender(d);
    int64_t below = x;
    // Builds from the bottom up: the first new node sits directly above x, and the last one
    // becomes the call's operand after the loop.
    for (int level = 0; level < depth; ++level) {
      JSONMap fields{{"kind", json::Value::String(diamonds ? "binary" : "unary")}};
      int64_t node = appender.Add("OperationExpr", defaultUniversalFacets("OperationExpr"), fields).value();
      d.Relations.push_back({"syntax.child", node, {"node", std::to_string(below)},
                             {{"role", json::Value::String("left")}}});
      if (diamonds) {
        // The second relation points at the same child. With 60 levels the graph has 60 new nodes
        // but 2 to the power of 60 paths down to x, so a walk that follows each path instead of
        // remembering visited nodes would not finish.
        d.Relations.push_back({"syntax.child", node, {"node", std::to_string(below)},
                               {{"role", json::Value::String("right")}}});
      }
      below = node;
    }
    d.Relations.push_back({"syntax.child", call, {"node", std::to_string(below)}, {{"role", json::Value::String("value")}}});
    return d;
  };
  // The error comes from the canonical round trip, so the earlier work on the operand got through
  // all 25,000 levels. The depth limit there then refuses the document with a message instead of
  // exhausting the stack.
  auto deep = applyVerifiedDoubleRewrite(build(kDeep, false), {call}, RecipeOf("DOUBLE"), "go");
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().Text().find("DOUBLE rewrite canonical roundtrip: "), std::string::npos);
  EXPECT_NE(deep.error().Text().find("deeper than"), std::string::npos) << deep.error().Text();

  // Sharing ends in a refusal rather than a result, because a node with two parents has no place
  // in a statement tree.
  auto shared = applyVerifiedDoubleRewrite(build(60, true), {call}, RecipeOf("DOUBLE"), "go");
  ASSERT_FALSE(shared.ok());
  EXPECT_NE(shared.error().Text().find("has more than one parent"), std::string::npos) << shared.error().Text();

  // x, a literal here, has a child leading back to the call's operand: the
  // purity walk does not look below a literal, the copy meets the cycle.
  UniversalASTDocument cyclic = build(1, false);
  const int64_t top = ChildrenOf(cyclic, call, "value").at(0);
  // Closes the loop: top leads to x, and x now leads back to top.
  cyclic.Relations.push_back({"syntax.child", x, {"node", std::to_string(top)}, {{"role", json::Value::String("left")}}});
  for (auto& node : cyclic.Nodes) {
    if (node.ID == x) node.Fields["kind"] = json::Value::String("literal");
  }
  auto cycle = applyVerifiedDoubleRewrite(cyclic, {call}, RecipeOf("DOUBLE"), "go");
  ASSERT_FALSE(cycle.ok());
  // The message is the copy's, not the purity check's "not safely duplicable" text, which shows
  // that the purity check had already let this operand through.
  EXPECT_EQ(cycle.error().Text(), Sprintf("DOUBLE rewrite operand graph contains a cycle at node %d", top));
}

TEST(VerifiedAverage2, Typing) {
  // The lambda is called at once so that the type can be filled in field by field and still be
  // const.
  const SemanticType float64 = [] {
    SemanticType t;
    t.Kind = "float";
    t.Bits = 64;
    t.IEEE754 = true;
    return t;
  }();
  // This type has a kind that says "unknown", while the empty type has no kind at all. The cases
  // use both to show that neither one hides the integer type of the operands.
  SemanticType unknown;
  unknown.Kind = "unknown";
  struct Case {
    std::string name;
    std::shared_ptr<SemanticExpression> a, b;
    SemanticType node;
    std::string formula;  // the JSON of the typed operations' type; "" for none
    std::string operandType;  // the JSON of the operands' type afterwards; "" when unchanged
    std::string literalKind;
  };
  const std::string int64Json = R"({"kind":"integer","bits":64,"signed":true,"type_origin":"explicit"})";
  const std::string int32Json = R"({"kind":"integer","bits":32,"signed":true,"type_origin":"explicit"})";
  // Untyped integer literals fall back to signed 64 bits, and typed names keep their own width of
  // 32. Without signedness the formula stays untyped, yet the literal 2 is still an integer. One
  // float operand is enough to make the literal a number, as in the last case, where the other
  // operand is an untyped integer literal.
  const std::vector<Case> cases = {
      {"untyped integer literals", Literal("integer", "1"), Literal("integer", "2"), {}, int64Json, int64Json,
       "integer"},
      {"32-bit names under an unknown node", Name("x", Integer(32, true)), Name("y", Integer(32, true)), unknown,
       int32Json, int32Json, "integer"},
      {"integers without signedness", Name("x", Integer(16, std::nullopt)), Name("y", Integer(16, std::nullopt)), {},
       "", R"({"kind":"integer","bits":16,"type_origin":"explicit"})", "integer"},
      // Number literals are 64-bit floats: a width of a typed float is no
      // integer evidence, nor is an integer literal kind under a float type.
      {"64-bit floats", Literal("number", "1", float64), Literal("number", "2", float64), {}, "", "", "number"},
      {"an integer literal typed float", Literal("integer", "1", float64), Literal("integer", "2"), {}, "", "",
       "number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto call = Derived("average2", {c.a, c.b});
    // The type under test is that of the AVERAGE2 node itself; the operands bring their own types.
    call->Type = c.node;
    UniversalASTDocument u = Printing(call);
    auto r = Rewrite(u, "AVERAGE2", applyVerifiedAverage2Rewrite);
    ASSERT_TRUE(r.ok()) << r.error().Text();
    const int64_t division = PrintedNode(*r, 2);
    const int64_t addition = ChildrenOf(*r, division, "left").at(0);
    const int64_t two = ChildrenOf(*r, division, "right").at(0);
    universalDecodedCommon div = Decoded(*r, division), add = Decoded(*r, addition), lit = Decoded(*r, two);
    EXPECT_EQ(div.Operation.Operator, "/");
    EXPECT_EQ(add.Operation.Operator, "+");
    EXPECT_EQ(lit.Operation.Text, "2");
    EXPECT_EQ(lit.Operation.LiteralKind, c.literalKind);
    // The division, the addition and the literal are typed together or not at all, so the untyped
    // cases check all three for null.
    if (c.formula.empty()) {
      EXPECT_EQ(div.Operation.Typed, nullptr);
      EXPECT_EQ(add.Operation.Typed, nullptr);
      EXPECT_EQ(lit.Operation.Typed, nullptr);
    } else {
      // Stops the test before the pointers are followed below if one of the three is missing.
      ASSERT_TRUE(div.Operation.Typed && add.Operation.Typed && lit.Operation.Typed);
      EXPECT_EQ(div.Operation.Typed->Name, "integer.divide");
      EXPECT_EQ(add.Operation.Typed->Name, "integer.add");
      EXPECT_EQ(lit.Operation.Typed->Name, "integer.literal");
      EXPECT_EQ(json::Marshal(div.Operation.Typed->Type).value(), c.formula);
    }
    for (const char* role : {"left", "right"}) {
      const int64_t operand = ChildrenOf(*r, addition, role).at(0);
      const std::string type = json::Marshal(Decoded(*r, operand).Type).value();
      // For untyped literals the expected text differs from what went in: the rewrite writes the
      // 64-bit type into both operands, and the division has to carry the same type.
      if (!c.operandType.empty()) {
        EXPECT_EQ(type, c.operandType) << role;
        EXPECT_EQ(json::Marshal(div.Type).value(), c.operandType);
      } else {
        EXPECT_NE(Decoded(*r, operand).Type.Kind, "integer") << type;
      }
    }
  }
}

TEST(VerifiedAverage2, OperandsAndRefusals) {
  // Three operands, one operand: the count is in the message.
  for (std::size_t count : {1u, 3u}) {
    std::vector<std::shared_ptr<SemanticExpression>> operands;
    for (std::size_t k = 0; k < count; ++k) operands.push_back(Literal("integer", std::to_string(k)));
    UniversalASTDocument u = Printing(Derived("average2", operands));
    const int64_t call = nativeRecipeMatches(u, RecipeOf("AVERAGE2")).at(0);
    auto r = Rewrite(u, "AVERAGE2", applyVerifiedAverage2Rewrite);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().Text(),
              Sprintf("AVERAGE2 rewrite node %d requires exactly two operands, got %d", call, static_cast<int64_t>(count)));
  }
  UniversalASTDocument u = Printing(Derived("average2", {Literal("integer", "1"), Literal("integer", "7")}));
  const int64_t call = nativeRecipeMatches(u, RecipeOf("AVERAGE2")).at(0);
  // The operands are taken in stored relation order, whatever their roles.
  UniversalASTDocument swapped = u;
  // Holds positions in the relation list, in stored order, so that the roles can be edited in
  // place without moving a relation.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < swapped.Relations.size(); ++i) {
    if (swapped.Relations[i].Kind == "syntax.child" && swapped.Relations[i].From == call) at.push_back(i);
  }
  ASSERT_EQ(at.size(), 2u);
  // The relation stored first now says "right" and the second says "left". If roles decided the
  // order, the 7 would end up on the left of the addition; by stored order the text of the first
  // relation stays there.
  swapped.Relations[at[0]].Attributes["role"] = json::Value::String("right");
  swapped.Relations[at[1]].Attributes["role"] = json::Value::String("left");
  const std::string first = Decoded(u, std::stoll(swapped.Relations[at[0]].To.ID)).Operation.Text;
  const std::string second = Decoded(u, std::stoll(swapped.Relations[at[1]].To.ID)).Operation.Text;
  auto r = Rewrite(swapped, "AVERAGE2", applyVerifiedAverage2Rewrite);
  ASSERT_TRUE(r.ok()) << r.error().Text();
  const int64_t addition = ChildrenOf(*r, PrintedNode(*r, 2), "left").at(0);
  EXPECT_EQ(Decoded(*r, ChildrenOf(*r, addition, "left").at(0)).Operation.Text, first);
  EXPECT_EQ(Decoded(*r, ChildrenOf(*r, addition, "right").at(0)).Operation.Text, second);

  GeneratedLoweringRecipe inexact = RecipeOf("AVERAGE2");
  // Dropping the last step leaves an incomplete formula, which is refused before the match is
  // used.
  inexact.Steps.pop_back();
  EXPECT_EQ(applyVerifiedAverage2Rewrite(u, {call}, inexact, "go").error().Text(),
            "recipe \"recipe.average2\" is not the exact AVERAGE2 formula");
  EXPECT_EQ(applyVerifiedAverage2Rewrite(u, {4242}, RecipeOf("AVERAGE2"), "go").error().Text(),
            "AVERAGE2 rewrite node 4242 is missing");
  // Node 0 exists but is the root block, so this reaches the identity check and not the
  // missing-node check above.
  EXPECT_EQ(applyVerifiedAverage2Rewrite(u, {0}, RecipeOf("AVERAGE2"), "go").error().Text(),
            "verified AVERAGE2 match node 0 has identity \"block\"");
  UniversalASTDocument facts = u;
  // Changing only the projection label is enough for the refusal: AVERAGE2 finishes through the
  // statement form, which a frontend document does not have.
  facts.Projection = "frontend_facts.v1";
  EXPECT_EQ(applyVerifiedAverage2Rewrite(facts, {call}, RecipeOf("AVERAGE2"), "go").error().Text(),
            "AVERAGE2 rewrite canonical roundtrip: universal AST has no lossless SemanticDocument projection");
}

TEST(VerifiedMean, FrontendDocumentKeepsItsIds) {
  UniversalASTDocument u = FrontendWithDerived("xs <- c(1, 2)\nprint(mean(xs))\n", "mean", "mean");
  const int64_t call = nativeRecipeMatches(u, RecipeOf("MEAN")).at(0);
  const int64_t xs = ChildrenOf(u, call, "argument").at(0);
  // New nodes are numbered from the largest id in use, not from the node count, so the expected
  // ids below are offsets from this value.
  int64_t largest = 0;
  for (const auto& node : u.Nodes) largest = std::max(largest, node.ID);
  auto r = Rewrite(u, "MEAN", applyVerifiedMeanRewrite);
  ASSERT_TRUE(r.ok()) << r.error().Text();
  universalDecodedCommon d = Decoded(*r, call);
  EXPECT_EQ(d.Kind, "binary");
  EXPECT_EQ(d.Operation.Operator, "/");
  EXPECT_EQ(d.Operation.Semantics.Operation, "div");
  // call, "sum", call, "length" take the next ids; length() reads its own
  // copy of xs.
  const int64_t sum = ChildrenOf(*r, call, "left").at(0);
  const int64_t length = ChildrenOf(*r, call, "right").at(0);
  // The offsets follow the order of creation: +1 is the sum call, +2 the name sum, +3 the length
  // call, +4 the name length and +5 the copy of xs. The division takes over the id of the MEAN
  // node and needs no new one.
  EXPECT_EQ(sum, largest + 1);
  EXPECT_EQ(length, largest + 3);
  EXPECT_EQ(NameOf(*r, ChildrenOf(*r, sum, "value").at(0)), "sum");
  EXPECT_EQ(ChildrenOf(*r, sum, "value").at(0), largest + 2);
  EXPECT_EQ(NameOf(*r, ChildrenOf(*r, length, "value").at(0)), "length");
  // The original xs moves under sum, so a single copy, the one for length, is enough.
  EXPECT_EQ(ChildrenOf(*r, sum, "argument"), std::vector<int64_t>{xs});
  const int64_t copy = ChildrenOf(*r, length, "argument").at(0);
  EXPECT_EQ(copy, largest + 5);
  EXPECT_EQ(NameOf(*r, copy), "xs");
  // The syntax children are not the only edges to keep right. The new call needs its call edge to
  // the callee, and the division needs a data edge to its operand, or later readers of those
  // relations would miss the new nodes.
  EXPECT_EQ(CountRelations(*r, "call.calls", sum, std::to_string(largest + 2)), 1);
  EXPECT_EQ(CountRelations(*r, "data.operand", call, std::to_string(sum)), 1);
  // The division is an operation node now.
  for (const auto& node : r->Nodes) {
    if (node.ID == call) EXPECT_EQ(node.StructuralKind, "OperationExpr");
  }
  EXPECT_EQ(r->Metadata.at("lowering.recipe"), "recipe.mean");

  // A typed MEAN passes its type to the four new nodes.
  UniversalASTDocument typed = u;
  for (auto& node : typed.Nodes) {
    if (node.ID == call) node.Fields["type_ref"] = json::Parse(R"({"kind":"float","bits":64})").value();
  }
  auto t = Rewrite(typed, "MEAN", applyVerifiedMeanRewrite);
  ASSERT_TRUE(t.ok()) << t.error().Text();
  // The range stops at +4 because +5 is the copy of xs, which is an operand and not one of the
  // nodes that take the type of the MEAN.
  for (int64_t id = largest + 1; id <= largest + 4; ++id) EXPECT_EQ(Decoded(*t, id).Type.Kind, "float") << id;
}

TEST(VerifiedMean, StatementDocumentAndRefusals) {
  // In a statement document MEAN finishes by the round trip.
  auto r = Rewrite(Printing(Derived("mean", {Name("x")})), "MEAN", applyVerifiedMeanRewrite);
  ASSERT_TRUE(r.ok()) << r.error().Text();
  // The division is looked up by position, because the id of the MEAN node need not survive the
  // round trip.
  const int64_t division = PrintedNode(*r, 2);
  EXPECT_EQ(Decoded(*r, division).Operation.Operator, "/");
  EXPECT_EQ(NameOf(*r, ChildrenOf(*r, ChildrenOf(*r, division, "right").at(0), "argument").at(0)), "x");

  UniversalASTDocument u = FrontendWithDerived("xs <- c(1, 2)\nprint(mean(xs))\n", "mean", "mean");
  const int64_t call = nativeRecipeMatches(u, RecipeOf("MEAN")).at(0);
  const int64_t xs = ChildrenOf(u, call, "argument").at(0);
  UniversalASTDocument two = u;
  // Node 3 serves as a second argument; the refusal concerns the number of operands, not what the
  // node is.
  two.Relations.push_back({"syntax.child", call, {"node", "3"}, {{"role", json::Value::String("argument")}}});
  EXPECT_EQ(Rewrite(two, "MEAN", applyVerifiedMeanRewrite).error().Text(),
            Sprintf("MEAN rewrite node %d has multiple operands", call));
  UniversalASTDocument none = u;
  // Removes just the syntax children of the call. Its other relations stay, and they must not be
  // taken as operands.
  std::erase_if(none.Relations, [&](const auto& rel) { return rel.Kind == "syntax.child" && rel.From == call; });
  EXPECT_EQ(Rewrite(none, "MEAN", applyVerifiedMeanRewrite).error().Text(),
            Sprintf("MEAN rewrite node %d has no operand", call));
  UniversalASTDocument effect = u;
  for (auto& node : effect.Nodes) {
    // MEAN reads its operand twice, once for sum and once for length, so a call there would run
    // twice. The purity family is therefore the same as for DOUBLE, though the message says
    // "reusable".
    if (node.ID == xs) node.Fields["kind"] = json::Value::String("call");
  }
  EXPECT_EQ(Rewrite(effect, "MEAN", applyVerifiedMeanRewrite).error().Text(),
            Sprintf("MEAN rewrite operand is not safely reusable: node %d kind \"call\" is outside the pure "
                    "duplication family", xs));
  // A match of two nodes is reported with the formula message, so that text covers the size of the
  // match as well as the recipe's steps.
  EXPECT_EQ(applyVerifiedMeanRewrite(u, {call, call}, RecipeOf("MEAN"), "go").error().Text(),
            "recipe \"recipe.mean\" is not the exact MEAN formula");
  EXPECT_EQ(applyVerifiedMeanRewrite(u, {xs}, RecipeOf("MEAN"), "go").error().Text(),
            Sprintf("verified MEAN match node %d has identity \"identifier\"", xs));
}

TEST(VerifiedAllAndRms, CallsOfNamedRoutines) {
  struct Case {
    std::string primitive;
    RewriteFn fn;
    std::string callee;
  };
  for (const Case& c : std::vector<Case>{{"ALL", applyVerifiedAllRewrite, "reduce_and"},
                                          {"RMS", applyVerifiedRMSRewrite, "rms"}}) {
    SCOPED_TRACE(c.primitive);
    const std::string lower = c.primitive == "ALL" ? "all" : "rms";
    // In a statement document the call node starts as an aggregate: it
    // becomes a call, its field mask that of a call.
    UniversalASTDocument u = Printing(Derived(lower, {Name("x")}));
    // With the frontend label the rewritten document keeps its node ids. The checks below rely on
    // this, since they look up call and x in the result by the ids read from the input.
    u.Projection = "frontend_facts.v1";
    const int64_t call = nativeRecipeMatches(u, RecipeOf(c.primitive)).at(0);
    const int64_t x = ChildrenOf(u, call, "argument").at(0);
    auto r = Rewrite(u, c.primitive, c.fn);
    ASSERT_TRUE(r.ok()) << r.error().Text();
    universalDecodedCommon d = Decoded(*r, call);
    EXPECT_EQ(d.Kind, "call");
    EXPECT_EQ(d.Operation.Semantics.Operation, "call");
    const int64_t callee = ChildrenOf(*r, call, "value").at(0);
    EXPECT_EQ(NameOf(*r, callee), c.callee);
    // The argument is the original node x. The operand is used once in these two formulas, so no
    // copy is made.
    EXPECT_EQ(ChildrenOf(*r, call, "argument"), std::vector<int64_t>{x});
    EXPECT_EQ(CountRelations(*r, "call.calls", call, std::to_string(callee)), 1);
    // The callee gets an evaluation edge to the argument for RMS and none for ALL, so a change to
    // code they share must keep this difference.
    EXPECT_EQ(CountRelations(*r, "evaluation.before", callee, std::to_string(x)), c.primitive == "RMS" ? 1 : 0);
    for (const auto& node : r->Nodes) {
      // The structural kind has to change along with the decoded kind; otherwise the node would
      // decode as a call while still being stored as the aggregate it was.
      if (node.ID == call) EXPECT_EQ(node.StructuralKind, "CallExpr");
    }
    EXPECT_EQ(r->Metadata.at("lowering.recipe"), "recipe." + lower);
    // The builtin stamp marks RMS alone; ALL calls reduce_and without one.
    EXPECT_EQ(r->Metadata.count("lowering.builtin"), c.primitive == "RMS" ? 1u : 0u);
    // Two arguments.
    UniversalASTDocument two = u;
    two.Relations.push_back({"syntax.child", call, {"node", "2"}, {{"role", json::Value::String("argument")}}});
    EXPECT_EQ(Rewrite(two, c.primitive, c.fn).error().Text(), Sprintf("ALL rewrite node %d has multiple operands", call));
    // Two ids are refused even though the first is a correct match, so the extra id is not
    // silently ignored.
    EXPECT_EQ(c.fn(u, {call, x}, RecipeOf(c.primitive), "go").error().Text(),
              Sprintf("recipe \"recipe.%s\" is not the exact %s formula", lower, c.primitive));
  }
  UniversalASTDocument rms = FrontendWithDerived("xs <- c(1, 2)\nprint(rms(xs))\n", "rms", "rms");
  // The target "Py" is an alias and is stamped as "python", just as "C++" becomes "cpp" in the
  // DOUBLE test.
  auto r = Rewrite(rms, "RMS", applyVerifiedRMSRewrite, "Py");
  ASSERT_TRUE(r.ok()) << r.error().Text();
  EXPECT_EQ(r->Metadata.at("lowering.builtin"), "rms");
  EXPECT_EQ(r->Metadata.at("lowering.target"), "python");
  EXPECT_EQ(r->Metadata.at("lowering.proof"), "EXACT");
}

}  // namespace verified_rewrites_test
}  // namespace
}  // namespace qm
