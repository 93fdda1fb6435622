// The kinds of value the native forms read from a program where no checker
// typed it, and what they change: a number tested as a condition, negated
// or joined by a connective is compared with zero on the targets whose
// conditions take truth values only.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/native/statement_emission.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

// Checks which kind (number, text, truth or unknown) the native forms infer for a node, and how
// that kind changes the conditions they write. The tests are tables: a row adds its nodes to a
// fresh EmissionGraph, a targetGen with nativeDirect set asks about them, and the answer is
// compared with the row's wanted kind or text. Statements whose ids are dropped still count,
// because they stay in the graph as evidence about names and parameters. Functions that calls must
// resolve are entered by name in uastFunctions before the question. Kinds are compared as words,
// so a failing row prints "text" and not an enum value.
const char* KindName(nativeKind k) {
  switch (k) {
    case nativeKind::number: return "number";
    case nativeKind::text: return "text";
    case nativeKind::truth: return "truth";
    // Breaks to the final return, which also covers a value outside the enumerators, so no path
    // leaves the function without a string.
    case nativeKind::unknown: break;
  }
  return "unknown";
}

// Shared by the tests of value kinds and of element kinds. The returned id is what gets asked
// about; other nodes the builder adds are the program around it.
struct KindCase {
  std::string name;
  // Builds the program's statements and returns the node asked about.
  std::function<int64_t(EmissionGraph&)> build;
  // Here unknown is an answer to be matched like the others: a row wanting it fails if a kind is
  // guessed from weak evidence.
  nativeKind want;
};

TEST(NativeValueKinds, KindsOfExpressions) {
  // An operator that gives one kind whatever it reads decides alone: a - b is a number though
  // neither name is assigned. Unary minus instead follows its operand, so -2 is a number and -a
  // stays unknown.
  const std::vector<KindCase> cases = {
      {"number literal", [](EmissionGraph& e) { return e.Num("3"); }, nativeKind::number},
      {"string literal", [](EmissionGraph& e) { return e.Str("a"); }, nativeKind::text},
      {"truth literal", [](EmissionGraph& e) { return e.Lit("boolean", "TRUE"); }, nativeKind::truth},
      {"null literal", [](EmissionGraph& e) { return e.Lit("null", "NULL"); }, nativeKind::unknown},
      {"difference of names", [](EmissionGraph& e) { return e.Bin("-", e.Id("a"), e.Id("b")); }, nativeKind::number},
      {"remainder", [](EmissionGraph& e) { return e.Bin("%%", e.Id("i"), e.Num("3")); }, nativeKind::number},
      {"comparison", [](EmissionGraph& e) { return e.Bin("<", e.Id("a"), e.Num("3")); }, nativeKind::truth},
      {"connective", [](EmissionGraph& e) { return e.Bin("&&", e.Id("a"), e.Id("b")); }, nativeKind::truth},
      {"negation", [](EmissionGraph& e) { return e.Unary("!", e.Id("a")); }, nativeKind::truth},
      {"minus of a number", [](EmissionGraph& e) { return e.Unary("-", e.Num("2")); }, nativeKind::number},
      {"minus of an unknown name", [](EmissionGraph& e) { return e.Unary("-", e.Id("a")); }, nativeKind::unknown},
      // A `+` may join texts: a number only when both sides are numbers.
      {"sum of numbers", [](EmissionGraph& e) { return e.Bin("+", e.Num("1"), e.Num("2")); }, nativeKind::number},
      {"sum of an unknown name", [](EmissionGraph& e) { return e.Bin("+", e.Id("a"), e.Num("2")); },
       nativeKind::unknown},
      {"paste call", [](EmissionGraph& e) { return e.Call("paste", {e.Str("hi"), e.Id("n")}); }, nativeKind::text},
      {"length call", [](EmissionGraph& e) { return e.Call("length", {e.Id("v")}); }, nativeKind::number},
      {"is.na call", [](EmissionGraph& e) { return e.Call("is.na", {e.Id("v")}); }, nativeKind::truth},
      {"unknown call", [](EmissionGraph& e) { return e.Call("mystery", {}); }, nativeKind::unknown},
      {"name assigned numbers",
       [](EmissionGraph& e) {
         // Both assignments count. The first gives a number and z * 2 is another, so they agree
         // and the name has a kind.
         e.Assign("z", e.Num("3"));
         e.Assign("z", e.Bin("*", e.Id("z"), e.Num("2")));
         return e.Id("z");
       },
       nativeKind::number},
      // n <- n + 1 reads the name it assigns: it agrees with the first value.
      {"name counted up from a number",
       [](EmissionGraph& e) {
         e.Assign("n", e.Num("0"));
         // With n taken as a number from the 0, n + 1 is a sum of two numbers and so a number. If
         // the inner read counted as unknown, the + would be unknown too and a plain counter would
         // lose its kind.
         e.Assign("n", e.Bin("+", e.Id("n"), e.Num("1")));
         return e.Id("n");
       },
       nativeKind::number},
      {"name assigned a number and a text",
       [](EmissionGraph& e) {
         // Neither the first nor the last assignment wins: a number and a text under one name
         // leave it unknown, wherever the read stands.
         e.Assign("s", e.Num("3"));
         e.Assign("s", e.Str("a"));
         return e.Id("s");
       },
       nativeKind::unknown},
      {"name assigned texts in two branches",
       [](EmissionGraph& e) {
         // The assignments sit inside nested blocks and must still be found. The condition and the
         // two blocks are arguments of one call, so C++ does not fix which is built first; the
         // wanted kind holds in either order.
         e.If(e.Bin(">", e.Id("x"), e.Num("1")), e.Block({e.Assign("s", e.Str("big"))}),
              e.Block({e.Assign("s", e.Str("small"))}));
         return e.Id("s");
       },
       nativeKind::text},
      {"name only read", [](EmissionGraph& e) { return e.Id("q"); }, nativeKind::unknown},
      {"name of a parameter too",
       [](EmissionGraph& e) {
         e.Assign("v", e.Num("1"));
         // The name v is now also a parameter, so the number assigned outside no longer settles
         // it. This function is not entered in uastFunctions, so its parameter has to be noticed
         // from the graph alone.
         e.Function("f", {"v"}, e.Block({e.Return(e.Id("v"))}));
         return e.Id("v");
       },
       nativeKind::unknown},
      {"name of a loop too",
       [](EmissionGraph& e) {
         e.Assign("v", e.Num("1"));
         // The loop makes v hold elements of s, whose kind nothing tells, so the assigned 1 is not
         // enough.
         e.For("v", e.Id("s"), e.Block({}));
         return e.Id("v");
       },
       nativeKind::unknown},
      {"name assigned from itself only",
       [](EmissionGraph& e) {
         // Unlike the counter above, there is no first value to agree with: the sole evidence is
         // the name itself, which must end as unknown and not as an endless lookup.
         e.Assign("w", e.Id("w"));
         return e.Id("w");
       },
       nativeKind::unknown},
  };
  for (const KindCase& c : cases) {
    // Rows reuse names such as a, s and v, so sharing a graph would let the assignments of one row
    // change the kinds of another.
    EmissionGraph e;
    // The builder runs before the question, since the answer depends on statements anywhere in the
    // graph.
    const int64_t id = c.build(e);
    targetGen g;
    g.target = "go";
    g.nativeDirect = true;
    EXPECT_STREQ(KindName(nativeValueKind(g, e.graph(), id)), KindName(c.want)) << c.name;
  }
}

// One generation keeps the answers it settled: names that read each other
// (through cycles of assignments, parameters and returns) get the same kinds
// whichever is asked first, and the same as when each is asked alone.
TEST(NativeValueKinds, AnswersDoNotDependOnTheOrderOfQuestions) {
  // The builder also receives the generation, because rows with functions must register them
  // before it is copied. No wanted kind is stored: a row checks that the answers agree with each
  // other, not what they are.
  struct OrderCase {
    std::string name;
    // Builds the program; returns the identifiers asked about (several
    // reads of a name, each its own node).
    std::function<std::vector<int64_t>(EmissionGraph&, targetGen&)> build;
  };
  const std::vector<OrderCase> cases = {
      {"two names assigned from each other",
       [](EmissionGraph& e, targetGen&) {
         // The 1 is the one piece of evidence from outside; the other two assignments lead back
         // into the cycle. Asking about either name passes through the other while the first is
         // still open.
         e.Assign("a", e.Num("1"));
         e.Assign("b", e.Id("a"));
         e.Assign("a", e.Id("b"));
         return std::vector<int64_t>{e.Id("a"), e.Id("b"), e.Id("a"), e.Id("b")};
       }},
      {"a cycle that meets a text",
       [](EmissionGraph& e, targetGen&) {
         // u feeds v, v feeds w and w feeds u, while the text reaches the cycle through w. An
         // answer for v settled halfway, from the 1 alone, would be kept and then differ from the
         // one reached when w is asked first.
         e.Assign("u", e.Num("1"));
         e.Assign("v", e.Bin("+", e.Id("u"), e.Num("1")));
         e.Assign("w", e.Id("v"));
         e.Assign("u", e.Id("w"));
         e.Assign("w", e.Str("x"));
         return std::vector<int64_t>{e.Id("w"), e.Id("v"), e.Id("u"), e.Id("w")};
       }},
      {"functions sharing their local names",
       [](EmissionGraph& e, targetGen& g) {
         // Both functions use the names total and n, so evidence for one body meets evidence for
         // the other.
         for (const std::string f : {"f", "h"}) {
           const int64_t body = e.Block({e.Assign("total", e.Num("0")),
                                         e.Assign("total", e.Bin("+", e.Id("total"), e.Id("n"))),
                                         e.Return(e.Id("total"))});
           g.uastFunctions[f] = e.Function(f, {"n"}, body);
         }
         e.Call("f", {e.Num("2")});
         // Passing the result of f to h ties a parameter to a return: n depends on f(3), that on
         // total, and total on total + n.
         e.Call("h", {e.Call("f", {e.Num("3")})});
         return std::vector<int64_t>{e.Id("total"), e.Id("n"), e.Call("h", {e.Num("1")}), e.Id("total")};
       }},
      {"a parameter given a text by one call",
       [](EmissionGraph& e, targetGen& g) {
         // The kind of k comes from n, and n from the calls, which pass both a 2 and a text. The
         // call f(1) in the list of questions joins the graph as one more call.
         const int64_t body = e.Block({e.Assign("k", e.Id("n")), e.Return(e.Id("k"))});
         g.uastFunctions["f"] = e.Function("f", {"n"}, body);
         e.Call("f", {e.Num("2")});
         e.Call("f", {e.Str("x")});
         return std::vector<int64_t>{e.Id("k"), e.Id("n"), e.Call("f", {e.Num("1")})};
       }},
  };
  for (const OrderCase& c : cases) {
    EmissionGraph e;
    // This generation is filled and copied but never asked, so the copies start with the
    // registered functions and without answers from an earlier question.
    targetGen base;
    base.target = "go";
    base.nativeDirect = true;
    const std::vector<int64_t> asked = c.build(e, base);
    // Each question alone, in a generation of its own.
    std::vector<std::string> alone;
    for (int64_t id : asked) {
      targetGen g = base;
      alone.push_back(KindName(nativeValueKind(g, e.graph(), id)));
    }
    // All questions in one generation, first to last and last to first.
    for (const bool reversed : {false, true}) {
      targetGen g = base;
      // Sized in advance because the reversed pass fills it from the end.
      std::vector<std::string> together(asked.size());
      for (std::size_t k = 0; k < asked.size(); ++k) {
        // With four questions the reversed pass visits 3, 2, 1, 0. Storing at i and not at k keeps
        // the answers in the order of the list, so both passes compare directly with the answers
        // given alone.
        const std::size_t i = reversed ? asked.size() - 1 - k : k;
        together[i] = KindName(nativeValueKind(g, e.graph(), asked[i]));
      }
      EXPECT_EQ(together, alone) << c.name << (reversed ? " (last to first)" : " (first to last)");
    }
  }
}

// The kind of a vector's elements: what typed targets cast an element read
// by index to, and walk a loop over as.
TEST(NativeValueKinds, ElementKindsOfVectors) {
  // The two helpers add a new call node whenever they run. Rows capture them by reference, which
  // holds because they are declared before the table and outlive it.
  auto texts = [](EmissionGraph& e) { return e.Call("c", {e.Str("pear"), e.Str("fig")}); };
  auto numbers = [](EmissionGraph& e) { return e.Call("c", {e.Num("3"), e.Num("1")}); };
  // Joining with c keeps a kind when the arguments agree, looking into an argument that is itself
  // a vector; a mix is unknown. sort and rev pass on the kind of what they are given, while paste0
  // gives texts even from numbers.
  const std::vector<KindCase> cases = {
      {"c of texts", texts, nativeKind::text},
      {"c of numbers", numbers, nativeKind::number},
      {"c of a text and a number", [](EmissionGraph& e) { return e.Call("c", {e.Str("a"), e.Num("1")}); },
       nativeKind::unknown},
      {"c of unknown names", [](EmissionGraph& e) { return e.Call("c", {e.Id("a"), e.Id("b")}); },
       nativeKind::unknown},
      {"empty c", [](EmissionGraph& e) { return e.Call("c", {}); }, nativeKind::unknown},
      {"c of a vector of texts and a text",
       [&](EmissionGraph& e) { return e.Call("c", {texts(e), e.Str("kiwi")}); }, nativeKind::text},
      {"c of a vector of numbers and a text",
       [&](EmissionGraph& e) { return e.Call("c", {numbers(e), e.Str("kiwi")}); }, nativeKind::unknown},
      {"sort of texts", [&](EmissionGraph& e) { return e.Call("sort", {texts(e)}); }, nativeKind::text},
      {"rev of sorted numbers",
       [&](EmissionGraph& e) { return e.Call("rev", {e.Call("sort", {numbers(e)})}); }, nativeKind::number},
      {"paste0 of a text and numbers",
       [&](EmissionGraph& e) { return e.Call("paste0", {e.Str("item"), numbers(e)}); }, nativeKind::text},
      {"toupper of a vector", [&](EmissionGraph& e) { return e.Call("toupper", {texts(e)}); }, nativeKind::text},
      {"an unknown function's vector", [](EmissionGraph& e) { return e.Call("mystery", {}); }, nativeKind::unknown},
      {"a text alone", [](EmissionGraph& e) { return e.Str("a"); }, nativeKind::text},
      {"name assigned texts, then their order",
       [&](EmissionGraph& e) {
         e.Assign("w", texts(e));
         // The second assignment reads w itself. As sort keeps the kind of its elements, it adds
         // no disagreement with the texts assigned first.
         e.Assign("w", e.Call("sort", {e.Id("w")}));
         return e.Id("w");
       },
       nativeKind::text},
      {"name assigned texts, then numbers",
       [&](EmissionGraph& e) {
         e.Assign("w", texts(e));
         // Two vectors of different element kinds clash just as two single values do.
         e.Assign("w", numbers(e));
         return e.Id("w");
       },
       nativeKind::unknown},
      {"name of a parameter too",
       [&](EmissionGraph& e) {
         e.Assign("w", texts(e));
         // A parameter of the same name may receive a vector of something else, so the texts
         // assigned outside do not decide.
         e.Function("f", {"w"}, e.Block({e.Return(e.Id("w"))}));
         return e.Id("w");
       },
       nativeKind::unknown},
      {"name of a loop too",
       [&](EmissionGraph& e) {
         e.Assign("w", texts(e));
         e.For("w", e.Id("s"), e.Block({}));
         return e.Id("w");
       },
       nativeKind::unknown},
      {"name only read", [](EmissionGraph& e) { return e.Id("q"); }, nativeKind::unknown},
  };
  for (const KindCase& c : cases) {
    EmissionGraph e;
    const int64_t id = c.build(e);
    targetGen g;
    g.target = "csharp";
    g.nativeDirect = true;
    // This asks about the elements, not the value. A lone text still answers text, as if it were a
    // vector of one.
    EXPECT_STREQ(KindName(nativeElementKind(g, e.graph(), id)), KindName(c.want)) << c.name;
  }
}

// A program function's result: the kind its returns agree on, through its
// own recursive calls.
TEST(NativeValueKinds, FunctionResults) {
  // The bodies are written for a function named f with the parameter n; the recursive row and the
  // row giving n back rely on those names.
  struct FunctionCase {
    std::string name;
    std::function<int64_t(EmissionGraph&)> body;
    nativeKind want;
  };
  const std::vector<FunctionCase> cases = {
      {"text", [](EmissionGraph& e) { return e.Block({e.Return(e.Call("paste", {e.Str("hi"), e.Id("n")}))}); },
       nativeKind::text},
      {"number", [](EmissionGraph& e) { return e.Block({e.Return(e.Bin("/", e.Id("n"), e.Num("2")))}); },
       nativeKind::number},
      {"texts of two branches",
       [](EmissionGraph& e) {
         return e.Block({e.If(e.Id("n"), e.Block({e.Return(e.Str("a"))}), e.Block({e.Return(e.Str("b"))}))});
       },
       nativeKind::text},
      {"a text and a number",
       [](EmissionGraph& e) {
         // The return inside the branch counts as much as the one after it, so a text and a number
         // leave the result unknown.
         return e.Block({e.If(e.Id("n"), e.Block({e.Return(e.Str("a"))})), e.Return(e.Num("1"))});
       },
       nativeKind::unknown},
      {"recursive number",
       [](EmissionGraph& e) {
         // One return gives 1, the other n * f(n - 1). The inner call asks for the result being
         // worked out, so it has to be met without looping; the product is a number and agrees
         // with the 1.
         return e.Block({e.If(e.Bin("<", e.Id("n"), e.Num("2")), e.Block({e.Return(e.Num("1"))})),
                         e.Return(e.Bin("*", e.Id("n"), e.Call("f", {e.Bin("-", e.Id("n"), e.Num("1"))})))});
       },
       nativeKind::number},
      // The parameter holds what its one call passes.
      {"parameter given back", [](EmissionGraph& e) { return e.Block({e.Return(e.Id("n"))}); }, nativeKind::number},
      {"bare return", [](EmissionGraph& e) { return e.Block({e.Return()}); }, nativeKind::unknown},
  };
  for (const FunctionCase& c : cases) {
    EmissionGraph e;
    const int64_t function = e.Function("f", {"n"}, c.body(e));
    // This call is evidence as well as a question: its 3 makes n a number, which the row returning
    // n unchanged needs.
    const int64_t call = e.Call("f", {e.Num("3")});
    targetGen g;
    g.target = "java";
    g.nativeDirect = true;
    // Links the name in the call to the function node. The second check below goes through this
    // entry, while the first is handed the node directly.
    g.uastFunctions["f"] = function;
    EXPECT_STREQ(KindName(nativeFunctionResultKind(g, e.graph(), function)), KindName(c.want)) << c.name;
    // The same generation is asked again, so the kind of the call must match the result kind
    // already worked out for the function.
    EXPECT_STREQ(KindName(nativeValueKind(g, e.graph(), call)), KindName(c.want)) << c.name << " (call)";
  }
}

// A result type the source declares says what the function gives, whatever
// its returns read: a Java method declared boolean returning a name of no
// known kind, or a number where the returns disagree.
TEST(NativeValueKinds, DeclaredResultTypes) {
  // The declared type is given in the source's own spelling, so boolean, String and int have to be
  // mapped to truth, text and number.
  struct DeclaredCase {
    std::string name;
    std::string declared;
    std::function<int64_t(EmissionGraph&)> body;
    nativeKind want;
  };
  const std::vector<DeclaredCase> cases = {
      {"truth of a name", "boolean", [](EmissionGraph& e) { return e.Block({e.Return(e.Id("flag"))}); },
       nativeKind::truth},
      {"truth of a comparison", "boolean",
       [](EmissionGraph& e) { return e.Block({e.Return(e.Bin("==", e.Id("n"), e.Num("0")))}); }, nativeKind::truth},
      {"text of a name", "String", [](EmissionGraph& e) { return e.Block({e.Return(e.Id("flag"))}); },
       nativeKind::text},
      {"number of a text and a number", "int",
       [](EmissionGraph& e) {
         // The same returns leave the result unknown when nothing is declared; here the declared
         // int settles it.
         return e.Block({e.If(e.Id("n"), e.Block({e.Return(e.Str("a"))})), e.Return(e.Num("1"))});
       },
       nativeKind::number},
      // A type that names no kind leaves the returns to say it.
      {"returns of a class", "Point", [](EmissionGraph& e) { return e.Block({e.Return(e.Str("a"))}); },
       nativeKind::text},
  };
  for (const DeclaredCase& c : cases) {
    EmissionGraph e;
    const int64_t function = e.Function("f", {"n"}, c.body(e));
    // The result type is held by pointer, so an object must be made before its Kind can be set.
    e.Common(function).Type.Result = std::make_shared<SemanticType>();
    e.Common(function).Type.Result->Kind = c.declared;
    const int64_t call = e.Call("f", {e.Num("3")});
    targetGen g;
    g.target = "go";
    g.nativeDirect = true;
    g.uastFunctions["f"] = function;
    EXPECT_STREQ(KindName(nativeFunctionResultKind(g, e.graph(), function)), KindName(c.want)) << c.name;
    EXPECT_STREQ(KindName(nativeValueKind(g, e.graph(), call)), KindName(c.want)) << c.name << " (call)";
  }
}

// A root function's parameter takes the kind every call passes it: through
// a caller's own parameter, through the function's recursive calls; any
// disagreement, a call leaving it out, no call at all, or the function read
// as a value (called where no call can be seen) leaves it unknown.
TEST(NativeValueKinds, ParametersTakeTheKindTheirCallsPass) {
  // Both parameters are judged in every row, so a case also shows that trouble with one does not
  // spoil the other.
  struct ParameterCase {
    std::string name;
    // The statements around f(a, b), whose body gives a: the calls of f,
    // other root functions (registered with `g`).
    std::function<void(EmissionGraph&, targetGen&)> build;
    // Also the wanted result kind of f, since its body returns a.
    nativeKind a;
    nativeKind b;
  };
  const std::vector<ParameterCase> cases = {
      {"texts and numbers",
       [](EmissionGraph& e, targetGen&) {
         e.Call("f", {e.Str("x"), e.Num("1")});
         e.Call("f", {e.Str("y"), e.Num("2.5")});
       },
       nativeKind::text, nativeKind::number},
      {"truth values and comparisons",
       [](EmissionGraph& e, targetGen&) {
         // A single call is enough evidence. The name q is never assigned, yet the comparison that
         // reads it is a truth value.
         e.Call("f", {e.Lit("boolean", "TRUE"), e.Bin("<", e.Id("q"), e.Num("1"))});
       },
       nativeKind::truth, nativeKind::truth},
      {"a text at one call and a number at another",
       [](EmissionGraph& e, targetGen&) {
         // Only the first argument differs in kind between the calls; b receives 1 both times and
         // stays a number.
         e.Call("f", {e.Str("x"), e.Num("1")});
         e.Call("f", {e.Num("2"), e.Num("1")});
       },
       nativeKind::unknown, nativeKind::number},
      {"a call leaving the second out",
       [](EmissionGraph& e, targetGen&) {
         e.Call("f", {e.Str("x"), e.Num("1")});
         // The missing argument spoils b, although the other call passes it a number; a gets a
         // text from both.
         e.Call("f", {e.Str("y")});
       },
       nativeKind::text, nativeKind::unknown},
      {"no call", [](EmissionGraph&, targetGen&) {}, nativeKind::unknown, nativeKind::unknown},
      {"read as a value too",
       [](EmissionGraph& e, targetGen&) {
         e.Call("f", {e.Str("x"), e.Num("1")});
         // Here f is an argument and not the called name. The direct call agrees with itself, but
         // apply may call f with other values, so both parameters lose their kind.
         e.Call("apply", {e.Id("f")});
       },
       nativeKind::unknown, nativeKind::unknown},
      {"passed on from a caller's parameter",
       [](EmissionGraph& e, targetGen& g) {
         // The argument for a is h's own parameter p, so its kind has to be looked up from the
         // calls of h. Those pass "x" and "y", which makes p, and through it a, a text.
         const int64_t h = e.Function("h", {"p"}, e.Block({e.Return(e.Call("f", {e.Id("p"), e.Num("1")}))}));
         g.uastFunctions["h"] = h;
         e.Call("h", {e.Str("x")});
         e.Call("h", {e.Str("y")});
       },
       nativeKind::text, nativeKind::number},
      {"a caller's parameter of unknown kind",
       [](EmissionGraph& e, targetGen& g) {
         const int64_t h = e.Function("h", {"p"}, e.Block({e.Return(e.Call("f", {e.Id("p"), e.Num("1")}))}));
         g.uastFunctions["h"] = h;
         // The name passed is never assigned, so p and then a are unknown; b still gets the 1
         // written inside h.
         e.Call("h", {e.Id("unknown")});
       },
       nativeKind::unknown, nativeKind::number},
      {"its own recursive call",
       [](EmissionGraph& e, targetGen&) {
         e.Call("f", {e.Str("x"), e.Num("3")});
         // Passing a on as a only repeats the question and adds no disagreement with "x". For b,
         // the 3 and the difference b - 1 are both numbers.
         e.Call("f", {e.Id("a"), e.Bin("-", e.Id("b"), e.Num("1"))});
       },
       nativeKind::text, nativeKind::number},
  };
  for (const ParameterCase& c : cases) {
    EmissionGraph e;
    const int64_t f = e.Function("f", {"a", "b"}, e.Block({e.Return(e.Id("a"))}));
    targetGen g;
    g.target = "go";
    g.nativeDirect = true;
    g.uastFunctions["f"] = f;
    // Runs after f is registered and on the same generation, since a row may register a further
    // function that the questions below must find.
    c.build(e, g);
    EXPECT_STREQ(KindName(nativeParameterKind(g, e.graph(), f, 0)), KindName(c.a)) << c.name << " (a)";
    // Parameters are asked for by position from zero, so 1 is b.
    EXPECT_STREQ(KindName(nativeParameterKind(g, e.graph(), f, 1)), KindName(c.b)) << c.name << " (b)";
    EXPECT_STREQ(KindName(nativeFunctionResultKind(g, e.graph(), f)), KindName(c.a)) << c.name << " (result)";
  }
}

// The wanted text is compared whole, so line ends, indentation and parentheses count.
struct ConditionCase {
  std::string target;
  std::string want;
};

// z <- 3; then the statement `build` makes, written natively.
std::string WriteAfterNumber(const std::string& target, const std::function<int64_t(EmissionGraph&)>& build) {
  EmissionGraph e;
  // Gives z its kind. It serves as evidence only: the statement written is the one built next,
  // which is why no assignment appears in the wanted texts.
  e.Assign("z", e.Num("3"));
  const int64_t id = build(e);
  targetGen g;
  g.target = target;
  g.nativeDirect = true;
  Error err = uastStatementCore(g, e.graph(), id);
  // A refusal is returned as text, so it shows up in the comparison as a readable mismatch and the
  // remaining targets still run.
  return err ? "ERROR: " + err.Text() : g.b;
}

TEST(NativeValueKinds, NumberAsIfCondition) {
  // The comparison brings its own parentheses, so targets that also put them round a condition
  // show two pairs, while Nim and Julia show one.
  const std::vector<ConditionCase> cases = {
      {"go", "if ((z != 0.0)) {\n}\n"},
      {"rust", "if ((z.clone() != 0.0)) {\n}\n"},
      {"java", "if ((z != 0.0)) {\n}\n"},
      {"csharp", "if ((z != 0.0)) {\n}\n"},
      {"kotlin", "if ((z != 0.0)) {\n}\n"},
      {"nim", "if (zdos7a != 0.0):\n    discard\n"},
      {"swift", "if ((z != 0.0)) {\n}\n"},
      {"julia", "if (z != 0.0)\nend\n"},
      // C, C++, Python and R test a number themselves.
      {"c", "if (z) {\n}\n"},
      {"cpp", "if (z) {\n}\n"},
      {"python", "if z:\n    pass\n"},
      {"r", "if (z) {\n}\n"},
  };
  for (const ConditionCase& c : cases) {
    // The program is the same for every target; the target alone decides whether the comparison is
    // written.
    EXPECT_EQ(WriteAfterNumber(c.target, [](EmissionGraph& e) { return e.If(e.Id("z"), e.Block({})); }), c.want)
        << c.target;
  }
}

TEST(NativeValueKinds, NumberAsLoopConditionNegationAndOperand) {
  struct Case {
    std::string name;
    std::string target;
    std::function<int64_t(EmissionGraph&)> build;
    std::string want;
  };
  auto loop = [](EmissionGraph& e) { return e.While(e.Id("z"), e.Block({})); };
  // The negation is folded into the comparison: not z becomes z == 0.0, without a separate not
  // around z != 0.0.
  auto negated = [](EmissionGraph& e) { return e.If(e.Unary("!", e.Id("z")), e.Block({})); };
  auto joined = [](EmissionGraph& e) {
    // Only the left operand needs a comparison with zero. The right one is a comparison already
    // and must not be wrapped a second time.
    return e.If(e.Bin("&&", e.Id("z"), e.Bin("==", e.Id("z"), e.Num("3"))), e.Block({}));
  };
  // Go's form subtracts a floored multiple: for z = 3, 3/2 is 1.5, its floor 1, and 3 - 1*2 = 1,
  // which is not zero, so the branch is taken. For z = -3 the floor is -2 and the result again 1,
  // as R's remainder takes the sign of the divisor.
  auto remainder = [](EmissionGraph& e) { return e.If(e.Bin("%%", e.Id("z"), e.Num("2")), e.Block({})); };
  auto compared = [](EmissionGraph& e) { return e.If(e.Bin("<", e.Id("z"), e.Num("2")), e.Block({})); };
  // Nothing assigns flag, so there is no evidence of a number and the name is written bare.
  auto unknown = [](EmissionGraph& e) { return e.If(e.Id("flag"), e.Block({})); };
  const std::vector<Case> cases = {
      {"while", "go", loop, "for (z != 0.0) {\n}\n"},
      {"while", "kotlin", loop, "while ((z != 0.0)) {\n}\n"},
      {"while", "c", loop, "while (z) {\n}\n"},
      {"not", "java", negated, "if ((z == 0.0)) {\n}\n"},
      {"not", "nim", negated, "if (zdos7a == 0.0):\n    discard\n"},
      {"not", "python", negated, "if (not z):\n    pass\n"},
      {"and", "csharp", joined, "if (((z != 0.0) && (z == 3.0))) {\n}\n"},
      {"and", "rust", joined, "if (((z.clone() != 0.0) && (z.clone() == 3.0))) {\n}\n"},
      {"remainder", "go", remainder, "if (((z - math.Floor(z/2.0)*2.0) != 0.0)) {\n}\n"},
      // A comparison and a name of unknown kind stay as they are.
      {"comparison", "go", compared, "if ((z < 2.0)) {\n}\n"},
      {"unknown name", "go", unknown, "if (flag) {\n}\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WriteAfterNumber(c.target, c.build), c.want) << c.name << " on " << c.target;
  }
}

// A text of a Python program as a condition: true when not empty, on every
// target; the same text of an R program stays as it is (R refuses it).
TEST(NativeValueKinds, PythonTextAsCondition) {
  struct Case {
    std::string target;
    std::string source;
    bool negated;
    std::string want;
  };
  // The test for emptiness follows how the target holds a text: C looks at the first character,
  // which is the terminator in an empty string, and Zig at the length. C++ builds a std::string
  // first, so that contents are compared and not pointers.
  const std::vector<Case> cases = {
      {"go", "python", false, "if ((s != \"\")) {\n}\n"},
      {"java", "python", false, "if (!(s).isEmpty()) {\n}\n"},
      {"java", "python", true, "if ((s).isEmpty()) {\n}\n"},
      {"c", "python", false, "if ((s[0] != '\\0')) {\n}\n"},
      {"c", "python", true, "if ((s[0] == '\\0')) {\n}\n"},
      {"cpp", "python", false, "if ((std::string(s) != \"\")) {\n}\n"},
      {"zig", "python", false, "if ((s.len != 0)) {\n}\n"},
      {"python", "python", false, "if s:\n    pass\n"},
      {"go", "r", false, "if (s) {\n}\n"},
  };
  for (const Case& c : cases) {
    EmissionGraph e;
    // Set before the statement is written, because the same graph gives a different condition for
    // Go when the source is R.
    e.doc().Origin.SourceLanguage = c.source;
    // Makes s a text; without this the name would be of unknown kind and give no reason for a test
    // of emptiness.
    e.Assign("s", e.Str("a"));
    const int64_t id = e.If(c.negated ? e.Unary("!", e.Id("s")) : e.Id("s"), e.Block({}));
    targetGen g;
    g.target = c.target;
    g.nativeDirect = true;
    Error err = uastStatementCore(g, e.graph(), id);
    EXPECT_EQ(err ? "ERROR: " + err.Text() : g.b, c.want) << c.target << " from " << c.source;
  }
}

}  // namespace
}  // namespace qm
