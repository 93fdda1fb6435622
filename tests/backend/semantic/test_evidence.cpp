// Evidence of statement trees: one table of small trees with the rendered
// nodes and matrices each must give, the record of an empty and an absent
// root, its JSON form, and trees deeper than any document could be.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/semantic/evidence.h"
#include "backend/model/program.h"
#include "support/json.h"
#include "tree_builders.h"

namespace qm {
namespace {
namespace evidence_test {

using namespace treebuild;

// "kind:symbol@scope" per node ("kind@scope" without a symbol).
std::string RenderNodes(const SemanticEvidence& ev) {
  std::string out;
  for (const auto& n : ev.Nodes) {
    // The separator goes before each item except the first, so an empty list renders as "" and the
    // tables can state "nothing here" with an empty string.
    if (!out.empty()) out += ' ';
    out += n.Kind;
    if (!n.Symbol.empty()) out += ":" + n.Symbol;
    out += "@" + std::to_string(n.Scope);
  }
  return out;
}

// "r>c" per entry, in row then column order.
std::string RenderMatrix(const matrixir::SparseMatrix& m) {
  std::string out;
  // The cell value is ignored, so the rendering shows which cells are set and not what they hold.
  // The order of the text relies on Each visiting rows and then columns in ascending order.
  m.Each([&](int64_t r, int64_t c, double) {
    if (!out.empty()) out += ' ';
    out += std::to_string(r) + ">" + std::to_string(c);
  });
  return out;
}

// Each entry named by the axis: "r:axis".
std::string RenderAxes(const matrixir::SparseMatrix& m, const std::vector<std::string>& axes) {
  std::string out;
  m.Each([&](int64_t r, int64_t c, double) {
    if (!out.empty()) out += ' ';
    // Each column needs a name in the axis list that is passed in, so a matrix must be paired with
    // its own axes.
    out += std::to_string(r) + ":" + axes[static_cast<std::size_t>(c)];
  });
  return out;
}

// The form is name@scope, then "!" for a mutable binding, then "=" and the defining node. "x@0!=3"
// therefore means a mutable x in scope 0 defined by node 3, and is not an inequality. Parameters
// lack the mark, as in "x@1=5".
std::string RenderBindings(const SemanticEvidence& ev) {
  std::string out;
  for (const auto& b : ev.Bindings) {
    if (!out.empty()) out += ' ';
    out += b.Name + "@" + std::to_string(b.Scope) + (b.Mutable ? "!" : "") + "=" + std::to_string(b.Definition);
  }
  return out;
}

// The form is ID:kind<parent, so "1:function<0" is a function scope inside scope 0, and the
// program scope shows -1 for having no parent.
std::string RenderScopes(const SemanticEvidence& ev) {
  std::string out;
  for (const auto& s : ev.Scopes) {
    if (!out.empty()) out += ' ';
    out += std::to_string(s.ID) + ":" + s.Kind + "<" + std::to_string(s.Parent);
  }
  return out;
}

// The keys are the names used in the wanted maps below. A new relation has to be added here before
// a case can ask for it.
std::map<std::string, std::string> Render(const SemanticEvidence& ev) {
  return {
      {"nodes", RenderNodes(ev)},
      {"syntax", RenderMatrix(ev.Syntax)},
      {"control", RenderMatrix(ev.Control)},
      {"order", RenderMatrix(ev.Order)},
      {"data", RenderMatrix(ev.Data)},
      {"binding", RenderMatrix(ev.Binding)},
      {"bindings", RenderBindings(ev)},
      {"scopes", RenderScopes(ev)},
      {"calls", RenderAxes(ev.CallModes, ev.CallModeAxes)},
      {"types", RenderAxes(ev.Types, ev.TypeAxes)},
      {"effects", RenderAxes(ev.Effects, ev.EffectAxes)},
  };
}

struct Case {
  std::string name;
  // A function that builds the tree is stored instead of the tree, because the cases come from an
  // initializer list, whose elements are copied, and a tree has a single owner.
  std::function<std::unique_ptr<BlockStmt>()> tree;
  std::string evaluation;
  std::map<std::string, std::string> want;  // only the listed renderings are checked
};

SemanticOperation Int32Add() {
  return SemanticOperation{"integer.add", IntType(32, true), ""};
}

// p = 0; function(p = function() p) { function() p } with the given
// default evaluation under exact binding: a function literal in the
// parameter's default and another in the body.
std::unique_ptr<BlockStmt> DefaultAndBodyLiterals(const std::string& defaults) {
  std::vector<P> params;
  params.push_back({"p", Fn({}, Block(Do(Id("p"))))});
  // The outer p is node 1 and the parameter p is node 5. The use inside the default is node 9 and
  // the use inside the body is node 15. Under "definition" node 9 sees just the outer p; under
  // "call" it sees both. Node 15 sees both either way.
  return Block(Assign("p", Num("0")),
               Do(Fn(std::move(params), Block(Do(Fn({}, Block(Do(Id("p")))))), "exact_v1", defaults)));
}

TEST(Evidence, SmallTrees) {
  // Node numbers in the expected texts are pre-order positions starting at 0 for the block, and
  // missing children take no number. In "0>1 1>2" the row is the parent or the earlier node. For
  // data and binding the row is the use, and the column is the defining node or the position in
  // the bindings list.
  const std::vector<Case> cases = {
      {"empty block",
       [] { return Block(); },
       "eager_left_to_right",
       {{"nodes", "block@0"}, {"types", "0:unknown"}, {"effects", "0:control"}, {"scopes", "0:program<-1"},
        {"syntax", ""}, {"bindings", ""}}},
      {"if without else links condition and then-branch only",
       [] { return Block(If(Id("c"), Do(Num("1")))); },
       "eager_left_to_right",
       {{"nodes", "block@0 if@0 identifier:c@0 expression@0 literal:1@0"},
        {"syntax", "0>1 1>2 1>3 3>4"},
        {"control", "0>1 1>2 1>3"},
        {"order", ""}}},
      {"a missing statement breaks the order chain",
       [] { return Block(Do(Num("1")), nullptr, Do(Num("3")), Do(Num("4"))); },
       "eager_left_to_right",
       {{"nodes", "block@0 expression@0 literal:1@0 expression@0 literal:3@0 expression@0 literal:4@0"},
        {"syntax", "0>1 0>3 0>5 1>2 3>4 5>6"},
        {"order", "3>5"}}},
      {"an identifier before the assignment is linked to it",
       [] { return Block(Do(Id("x")), Assign("x", Num("1"))); },
       "eager_left_to_right",
       {{"bindings", "x@0!=3"}, {"binding", "2>0"}, {"data", "2>3"}, {"effects", "0:control 1:control 2:local.read 3:local.write"}}},
      {"two assignments make two bindings, a later use links to both",
       [] { return Block(Assign("x", Num("1")), Assign("x", Num("2")), Do(Id("x"))); },
       "eager_left_to_right",
       {{"bindings", "x@0!=1 x@0!=3"}, {"binding", "6>0 6>1"}, {"data", "6>1 6>3"}}},
      {"a parameter and an enclosing assignment of one name",
       [] {
         // The parameter does not hide the outer x: the use at node 8 is linked to binding 0, the
         // assignment at node 1, and to binding 2, the parameter at node 5. Binding 1 is f, so
         // columns count bindings over all scopes.
         std::vector<P> params;
         params.push_back({"x"});
         return Block(Assign("x", Num("1")), Assign("f", Fn(std::move(params), Block(Do(Id("x"))))));
       },
       "eager_left_to_right",
       {{"nodes",
         "block@0 assign:x@0 literal:1@0 assign:f@0 function@0 parameter:x@1 block@1 expression@1 identifier:x@1"},
        {"scopes", "0:program<-1 1:function<0"},
        {"bindings", "x@0!=1 f@0!=3 x@1=5"},
        {"binding", "8>0 8>2"},
        {"data", "8>1 8>5"},
        {"syntax", "0>1 0>3 1>2 3>4 4>5 4>6 6>7 7>8"},
        {"types", "0:unknown 1:unknown 2:binary64 3:unknown 4:function 5:unknown 6:unknown 7:unknown 8:unknown"}}},
      {"a binding in a sibling function is not visible",
       [] {
         // The binding lives in scope 1 and the use in scope 2. Both have the program as parent,
         // so going up from scope 2 never passes scope 1 and no link is made.
         return Block(Do(Fn({}, Block(Assign("y", Num("1"))))), Do(Fn({}, Block(Do(Id("y"))))));
       },
       "eager_left_to_right",
       {{"scopes", "0:program<-1 1:function<0 2:function<0"}, {"bindings", "y@1!=4"}, {"binding", ""}, {"data", ""}}},
      {"a use inside a nested function sees the enclosing function's binding",
       [] {
         // Here scope 2 has scope 1 as its parent, so the use at node 10 reaches the binding of y
         // in the enclosing function.
         return Block(Do(Fn({}, Block(Assign("y", Num("1")), Do(Fn({}, Block(Do(Id("y")))))))));
       },
       "eager_left_to_right",
       {{"scopes", "0:program<-1 1:function<0 2:function<1"}, {"bindings", "y@1!=4"}, {"binding", "10>0"}}},
      {"the loop variable makes no binding",
       [] { return Block(For("i", Id("s"), Block(Do(Id("i"))))); },
       "eager_left_to_right",
       {{"nodes", "block@0 for:i@0 identifier:s@0 block@0 expression@0 identifier:i@0"},
        {"bindings", ""},
        {"binding", ""},
        {"control", "0>1 1>2 1>3 3>4"}}},
      {"&& and || are not ordered, + is",
       [] {
         // The right side of && and || may not be evaluated at all, so no order is recorded
         // between their operands. Only "+" adds an edge, 11>12; the edges 1>5 and 5>9 link the
         // three statements.
         return Block(Do(Bin("&&", Id("a"), Id("b"))), Do(Bin("||", Id("a"), Id("b"))), Do(Bin("+", Id("a"), Id("b"))));
       },
       "eager_left_to_right",
       {{"syntax", "0>1 0>5 0>9 1>2 2>3 2>4 5>6 6>7 6>8 9>10 10>11 10>12"}, {"order", "1>5 5>9 11>12"}}},
      {"lazy calls are not ordered unless marked eager",
       [] { return Block(Do(Call(Id("f"), false, Id("a"), Id("b"))), Do(Call(Id("g"), true, Id("a"), nullptr, Id("b")))); },
       "lazy_demand",
       {{"calls", "2:lazy_demand 7:eager_left_to_right"}, {"order", "1>6 8>9"},
        {"nodes",
         "block@0 expression@0 call:f@0 identifier:f@0 identifier:a@0 identifier:b@0 expression@0 call:g@0 "
         "identifier:g@0 identifier:a@0 identifier:b@0"}}},
      {"every call is eager under eager evaluation",
       [] { return Block(Do(Call(Id("f"), false, Id("a")))); },
       "eager_left_to_right",
       {{"calls", "2:eager_left_to_right"}, {"order", "3>4"}}},
      {"call effects by callee name",
       [] {
         // Each of the simple calls takes three nodes, the statement, the call and the callee, so
         // the calls are nodes 2, 5, 8 and so on. The name must match exactly: "Print" counts as
         // call.unknown where "print" is io.write. A callee that is not a plain identifier is
         // unknown too, even with "print" inside it. The callee identifier is itself a local.read.
         return Block(Do(Call(Id("print"), false)), Do(Call(Id("read.csv"), false)), Do(Call(Id("writeLines"), false)),
                      Do(Call(Id("stop"), false)), Do(Call(Id(".Call"), false)), Do(Call(Id("Sys.time"), false)),
                      Do(Call(Id("runif"), false)), Do(Call(Id("Print"), false)),
                      Do(Call(Bin("$", Id("a"), Id("print")), false)));
       },
       "",
       {{"effects",
         "0:control 1:control 2:io.write 3:local.read 4:control 5:filesystem.read 6:local.read 7:control "
         "8:filesystem.write 9:local.read 10:control 11:exception.throw 12:local.read 13:control 14:ffi "
         "15:local.read 16:control 17:time 18:local.read 19:control 20:random 21:local.read 22:control "
         "23:call.unknown 24:local.read 25:control 26:call.unknown 28:local.read 29:local.read"},
        {"calls",
         "2:lazy_demand 5:lazy_demand 8:lazy_demand 11:lazy_demand 14:lazy_demand 17:lazy_demand 20:lazy_demand "
         "23:lazy_demand 26:lazy_demand"}}},
      {"constants carry fixed types and no effect",
       [] {
         // Constants are identifiers in the tree, yet they get a type and no local.read. The
         // lowercase "nan" is an ordinary name: node 12 has the unknown type and the read effect.
         return Block(Do(Id("TRUE")), Do(Id("F")), Do(Id("NULL")), Do(Id("NA_character_")), Do(Id("NaN")),
                      Do(Id("nan")), Do(Str("'s'")));
       },
       "eager_left_to_right",
       {{"types",
         "0:unknown 1:unknown 2:boolean 3:unknown 4:boolean 5:unknown 6:null 7:unknown 8:na 9:unknown 10:nan "
         "11:unknown 12:unknown 13:unknown 14:string"},
        {"effects", "0:control 1:control 3:control 5:control 7:control 9:control 11:control 12:local.read 13:control"}}},
      {"typed operations append integer axes once",
       [] {
         // The axis names the result type and not the operand type: integer.add gives int32 and
         // integer.negate uint16, but integer.less gives boolean and integer.format string
         // although both work on an 8-bit type. The two literals are the typed operations here
         // without exception.throw.
         std::vector<ExprPtr> operands;
         operands.push_back(Op({"integer.literal", IntType(32, true), "1"}));
         operands.push_back(Op({"integer.literal", IntType(32, true), "2"}));
         // The last three operations have no operands. The analysis takes them as they are, while
         // the conversion to a document would refuse a wrong count.
         return Block(Do(Op(Int32Add(), std::move(operands))),
                      Do(Op({"integer.less", IntType(8, false), ""})),
                      Do(Op({"integer.format", IntType(8, false), ""})),
                      Do(Op({"integer.negate", IntType(16, false), ""})));
       },
       "eager_left_to_right",
       {{"nodes",
         "block@0 expression@0 typed_operation:integer.add@0 typed_operation:integer.literal@0 "
         "typed_operation:integer.literal@0 expression@0 typed_operation:integer.less@0 expression@0 "
         "typed_operation:integer.format@0 expression@0 typed_operation:integer.negate@0"},
        {"types",
         "0:unknown 1:unknown 2:integer.int32.exact 3:integer.int32.exact 4:integer.int32.exact 5:unknown "
         "6:boolean 7:unknown 8:string 9:unknown 10:integer.uint16.exact"},
        {"effects",
         "0:control 1:control 2:exception.throw 5:control 6:exception.throw 7:control 8:exception.throw 9:control "
         "10:exception.throw"},
        {"order", "1>5 3>4 5>7 7>9"}}},
      {"defaults of exact definition-time functions live in the enclosing scope",
       [] {
         // The two functions differ in the last argument alone. The default d of the first is
         // evaluated at the definition and gets scope 0; that of the second is evaluated at the
         // call and gets the function's own scope 2. Parameter and body belong to the function's
         // scope in both.
         std::vector<P> a;
         a.push_back({"p", Id("d")});
         std::vector<P> b;
         b.push_back({"p", Id("d")});
         return Block(Do(Fn(std::move(a), Block(), "exact_v1", "definition")), Do(Fn(std::move(b), Block(), "exact_v1", "call")));
       },
       "eager_left_to_right",
       {{"nodes",
         "block@0 expression@0 function@0 parameter:p@1 identifier:d@0 block@1 expression@0 function@0 "
         "parameter:p@2 identifier:d@2 block@2"},
        {"syntax", "0>1 0>6 1>2 2>3 2>5 3>4 6>7 7>8 7>10 8>9"}}},
      {"a literal in a definition-time default does not see the function's own parameter",
       [] { return DefaultAndBodyLiterals("definition"); },
       "eager_left_to_right",
       {{"nodes",
         "block@0 assign:p@0 literal:0@0 expression@0 function@0 parameter:p@1 function@0 block@2 expression@2 "
         "identifier:p@2 block@1 expression@1 function@1 block@3 expression@3 identifier:p@3"},
        {"scopes", "0:program<-1 1:function<0 2:function<0 3:function<1"},
        {"bindings", "p@0!=1 p@1=5"},
        {"binding", "9>0 15>0 15>1"},
        {"data", "9>1 15>1 15>5"}}},
      {"a literal in a call-time default sees the function's own parameter",
       [] { return DefaultAndBodyLiterals("call"); },
       "eager_left_to_right",
       {{"scopes", "0:program<-1 1:function<0 2:function<1 3:function<1"},
        {"binding", "9>0 9>1 15>0 15>1"},
        {"data", "9>1 9>5 15>1 15>5"}}},
      {"a definition-time default two functions deep sees the outer parameter only",
       [] {
         // function(q) { function(r = function() { q; r }) { function() {} } }
         std::vector<P> inner;
         // The literal's scope 3 is attached to scope 1, past the function that owns the default.
         // So q at node 11 is linked to the outer parameter at node 3, and r at node 13 has no
         // link, although a parameter r exists in scope 2.
         inner.push_back({"r", Fn({}, Block(Do(Id("q")), Do(Id("r"))))});
         std::vector<P> outer;
         outer.push_back({"q"});
         // The empty function in the body checks that the change of parent ends with the default:
         // its scope 4 is attached to scope 2, the inner function itself.
         return Block(Do(Fn(std::move(outer),
                            Block(Do(Fn(std::move(inner), Block(Do(Fn({}, Block()))), "exact_v1", "definition"))))));
       },
       "eager_left_to_right",
       {{"nodes",
         "block@0 expression@0 function@0 parameter:q@1 block@1 expression@1 function@1 parameter:r@2 function@1 "
         "block@3 expression@3 identifier:q@3 expression@3 identifier:r@3 block@2 expression@2 function@2 block@4"},
        {"scopes", "0:program<-1 1:function<0 2:function<1 3:function<1 4:function<2"},
        {"bindings", "q@1=3 r@2=7"},
        {"binding", "11>0"},
        {"data", "11>3"}}},
      {"a typed parameter takes its integer axis",
       [] {
         std::vector<P> params;
         // The declared type becomes the axis integer.int64.exact. The next parameter has no
         // declaration and stays unknown, and both count as a local.write because a call stores a
         // value in them.
         params.push_back({"n", nullptr, std::make_shared<SemanticType>(IntType(64, true))});
         params.push_back({"m"});
         return Block(Do(Fn(std::move(params), Block())));
       },
       "eager_left_to_right",
       {{"types", "0:unknown 1:unknown 2:function 3:integer.int64.exact 4:unknown 5:unknown"},
        {"effects", "0:control 1:control 3:local.write 4:local.write 5:control"}}},
      {"a function without a body links its parameters only",
       [] {
         // The function still opens a scope and binds its parameter without a body. The later use
         // of a stands in scope 0, outside that scope, so it must not be linked.
         std::vector<P> params;
         params.push_back({"a"});
         return Block(Do(Fn(std::move(params), nullptr)), Do(Id("a")));
       },
       "eager_left_to_right",
       {{"nodes", "block@0 expression@0 function@0 parameter:a@1 expression@0 identifier:a@0"},
        {"syntax", "0>1 0>4 1>2 2>3 4>5"},
        {"scopes", "0:program<-1 1:function<0"},
        {"bindings", "a@1=3"},
        {"binding", ""}}},
  };
  for (const auto& c : cases) {
    // The tree is kept in a variable so that it stays alive while the analysis reads it.
    auto tree = c.tree();
    const auto got = Render(analyzeStatementTree(tree.get(), c.evaluation));
    // A misspelled key in a case makes at() throw instead of passing unnoticed. The case name and
    // the key are printed because one test covers the whole table.
    for (const auto& [key, want] : c.want) EXPECT_EQ(got.at(key), want) << c.name << ": " << key;
  }
}

TEST(Evidence, EmptyBlockRecordAndJSON) {
  auto tree = Block();
  const SemanticEvidence ev = analyzeStatementTree(tree.get(), "eager_left_to_right");
  EXPECT_EQ(ev.Scope.Rows, 1);
  EXPECT_EQ(ev.Scope.Cols, 1);
  // Membership has a row per node and a column per scope, so one node in the program scope gives a
  // single set cell.
  EXPECT_EQ(ev.Scope.At(0, 0), 1);
  EXPECT_EQ(ev.Binding.Rows, 1);
  // No bindings means no columns, but the matrix keeps its row per node. It can be indexed by node
  // in the same way as the others.
  EXPECT_EQ(ev.Binding.Cols, 0);
  auto text = json::Marshal(ev);
  ASSERT_TRUE(text.ok());
  // The exact text pins the member order and the treatment of empty lists: without bindings the
  // member is written as null. In "types" the entry [0,7,1] is node 0, axis 7 (unknown), value 1,
  // and in "effects" 17 is control, the last of 18 axes. The contract [0,1,1,1,0] lines up with
  // the contract axes, so eager evaluation, binary64 and one-based indexing are on.
  EXPECT_EQ(*text,
            R"({"nodes":[{"id":0,"kind":"block","scope":0}],)"
            R"("type_axes":["binary64","string","boolean","null","na","nan","function","unknown"],)"
            R"("effect_axes":["local.read","local.write","io.read","io.write","memory.allocate","global.read",)"
            R"("global.write","filesystem.read","filesystem.write","network","exception.throw","thread.spawn",)"
            R"("synchronization","ffi","time","random","call.unknown","control"],)"
            R"("types":{"rows":1,"cols":8,"storage":"coo","entries":[[0,7,1]]},)"
            R"("effects":{"rows":1,"cols":18,"storage":"coo","entries":[[0,17,1]]},)"
            R"("syntax":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
            R"("control":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
            R"("data":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
            R"("binding":{"rows":1,"cols":0,"storage":"coo","entries":[]},)"
            R"("evaluation_order":{"rows":1,"cols":1,"storage":"coo","entries":[]},)"
            R"("call_modes":{"rows":1,"cols":2,"storage":"coo","entries":[]},)"
            R"("call_mode_axes":["lazy_demand","eager_left_to_right"],)"
            R"("scope_membership":{"rows":1,"cols":1,"storage":"coo","entries":[[0,0,1]]},)"
            R"("scopes":[{"id":0,"kind":"program","parent":-1}],"bindings":null,"contract":[0,1,1,1,0],)"
            R"("contract_axes":["lazy_demand","eager_left_to_right","binary64","one_based_index",)"
            R"("full_source_type_equivalence"]})");
}

// A null root is a valid input. The program scope and the fixed axes still exist, so the matrices
// have no rows but keep their columns.
TEST(Evidence, AbsentRootGivesEvidenceWithoutNodes) {
  for (const std::string evaluation : {"lazy_demand", ""}) {
    const SemanticEvidence ev = analyzeStatementTree(nullptr, evaluation);
    EXPECT_TRUE(ev.Nodes.empty());
    ASSERT_EQ(ev.Scopes.size(), 1u);
    EXPECT_EQ(ev.Scopes[0].Kind, "program");
    EXPECT_EQ(ev.Scopes[0].Parent, -1);
    EXPECT_EQ(ev.Scope.Rows, 0);
    EXPECT_EQ(ev.Scope.Cols, 1);
    EXPECT_EQ(ev.Binding.Cols, 0);
    EXPECT_EQ(ev.Types.Cols, 8);
    EXPECT_TRUE(ev.Bindings.empty());
    // The first two contract entries exclude each other: "lazy_demand" sets entry 0, and the empty
    // string tested here sets entry 1.
    EXPECT_EQ(ev.Contract[0], evaluation == "lazy_demand" ? 1 : 0);
    EXPECT_EQ(ev.Contract[1], evaluation == "lazy_demand" ? 0 : 1);
  }
  // The same holds for a program whose body was never set, which takes the path through analyze.
  SemanticProgram program;
  program.Evaluation = "lazy_demand";
  EXPECT_TRUE(analyze(program).Nodes.empty());
}

TEST(Evidence, ReadsOnlyBodyAndEvaluation) {
  SemanticProgram program;
  // The builder returns a single-owner pointer to the block, and release hands it over to the
  // shared pointer that now frees it.
  program.Body = std::shared_ptr<BlockStmt>(Block(Do(Call(Id("f"), false))).release());
  program.Evaluation = "lazy_demand";
  const auto before = json::Marshal(program);
  const SemanticEvidence ev = analyze(program);
  EXPECT_EQ(RenderAxes(ev.CallModes, ev.CallModeAxes), "2:lazy_demand");
  // Writing the program before and after shows that the analysis leaves it unchanged.
  EXPECT_EQ(*json::Marshal(program), *before);
}

// Nesting far past the document reader's depth bound: statements in
// statements, and functions in functions (one scope each).
TEST(Evidence, DeepTreesAreWalkedWithoutRecursion) {
  constexpr int kDepth = 5000;
  // It starts from one empty block, and each turn wraps it in an if, a condition and a new block.
  // That adds three nodes, so 5000 turns give 15001.
  std::unique_ptr<BlockStmt> root = Block();
  for (int i = 0; i < kDepth; ++i) root = Block(If(Id("c"), std::move(root)));
  const SemanticEvidence blocks = analyzeStatementTree(root.get(), "eager_left_to_right");
  EXPECT_EQ(blocks.Nodes.size(), static_cast<std::size_t>(3 * kDepth + 1));
  // Each node except the root has one parent, which makes the number of syntax edges one less than
  // the number of nodes.
  EXPECT_EQ(blocks.Syntax.NonZeros(), 3 * kDepth);

  std::unique_ptr<BlockStmt> fns = Block(Do(Id("x")));
  // Each turn adds one function and with it one scope, which together with the program scope makes
  // 5001.
  for (int i = 0; i < kDepth; ++i) fns = Block(Do(Fn({}, std::move(fns))));
  // The assignment comes after the nested functions and is added to the outermost block alone. The
  // use of x has to climb through 5000 scopes to find it.
  fns->List.push_back(Assign("x", Num("1")));
  const SemanticEvidence nested = analyzeStatementTree(fns.get(), "eager_left_to_right");
  EXPECT_EQ(nested.Scopes.size(), static_cast<std::size_t>(kDepth + 1));
  EXPECT_EQ(nested.Binding.NonZeros(), 1);  // the innermost use sees the program-level x
  // Tear the trees down a level at a time: destroying them whole would
  // recurse once per level.
  for (auto* trees : {&root, &fns}) {
    while (*trees) {
      // The child is moved out of its parent before the parent is replaced, so destroying a level
      // frees a few nodes and never the rest of the chain.
      std::unique_ptr<BlockStmt> next;
      for (auto& s : (*trees)->List) {
        // The cast is valid for these trees because each if above was built with a block as its
        // then-branch.
        if (auto* i = s->As<IfStmt>()) next.reset(static_cast<BlockStmt*>(i->Then.release()));
        if (auto* e = s->As<ExprStmt>()) {
          // The innermost statement holds an identifier and not a function, so next stays null
          // there and the loop ends. The appended assignment matches neither kind and leaves next
          // alone.
          if (auto* f = e->X ? e->X->As<FunctionExpr>() : nullptr) next = std::move(f->Body);
        }
      }
      *trees = std::move(next);
    }
  }
}

}  // namespace evidence_test
}  // namespace
}  // namespace qm
