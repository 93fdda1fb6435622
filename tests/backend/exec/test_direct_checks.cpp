// The direct checks of the legacy route: signature contracts, call
// resolutions and typed integer requirements; and external imports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backend/exec/direct_checks.h"
#include "backend/exec/external_import.h"
#include "exec_builders.h"

namespace qm {
namespace {

using namespace testexec;

// Turns small hand-built documents into execution graphs and checks what the direct checks and the
// import projection accept, refuse or return. Make finishes a builder's document, builds the graph
// over it and keeps both in one Graph, because a graph refers to its document and nodes by
// pointer. FunctionWith supplies a function that the signature and typed cases extend. The import
// tests fill a uastExecutionGraph by hand instead, since their functions have no body and the
// normal build would refuse them.
struct Graph {
  UniversalASTDocument doc;
  std::unique_ptr<uastExecutionGraph> g;
  std::string error;
};

// The Graph lives on the heap so that the document's address stays the same when the result is
// handed on. Evaluation is set after Finish, which returns a copy, and before Build, so the graph
// is built with it. If the build fails, g stays null and error holds the text, while doc can still
// be used.
std::unique_ptr<Graph> Make(DocBuilder& b, const std::string& evaluation = "eager_left_to_right") {
  auto out = std::make_unique<Graph>();
  out->doc = b.Finish();
  out->doc.Evaluation = evaluation;
  auto g = Build(out->doc);
  if (g.ok()) {
    out->g = std::move(*g);
  } else {
    out->error = g.error().Text();
  }
  return out;
}

// f <- function(params) { return } with the function's operation record.
DocBuilder FunctionWith(const std::string& operation,
                        const std::vector<std::pair<std::string, bool>>& parameters /* operation, has default */) {
  DocBuilder b;
  b.Add(0, "block");
  b.Add(1, "assign", {{"name", Text("f")}});
  JSONMap fields;
  if (!operation.empty()) fields.emplace("operation", J(operation));
  b.Add(2, "function", fields);
  b.Add(3, "block");
  b.Add(4, "return");
  b.Child(0, 1, "statement");
  b.Child(1, 2, "expression");
  b.Child(2, 3, "body");
  b.Child(3, 4, "statement");
  // Parameters take even IDs from 10, which leaves the odd ID after them for a default literal:
  // the second parameter is 12 and its default 13. IDs 2 and 3, the function and its body, are
  // fixed because the typed cases attach nodes to them.
  int64_t id = 10;
  for (const auto& [record, has_default] : parameters) {
    b.Add(id, "parameter", {{"name", Text("p" + std::to_string(id))}, {"operation", J(record)}});
    b.Child(2, id, "parameter");
    if (has_default) {
      b.Add(id + 1, "literal");
      b.Child(id, id + 1, "default");
    }
    id += 2;
  }
  return b;
}

TEST(DirectChecks, SignatureContracts) {
  struct Case {
    const char* name;
    std::string function;
    std::vector<std::pair<std::string, bool>> parameters;
    std::string evaluation;
    std::string want;  // "true", "false" or the error
  };
  const std::string positional_only = R"({"parameter_mode":"positional_only"})";
  const std::string keyword_only = R"({"parameter_mode":"keyword_only"})";
  // The result true means an exact binding was checked and holds, false that there is none to
  // enforce. Without a binding the mode odd is not looked at and the answer is false. A default
  // evaluation needs a binding beside it, exact_v1 needs a default evaluation, and another binding
  // is tolerated as long as it names no default evaluation. The number in the parameter error
  // counts from 0.
  const std::vector<Case> cases = {
      {"defaults without a binding", R"({"default_evaluation":"call"})", {}, "eager_left_to_right",
       "default evaluation requires an explicit function binding contract"},
      {"no contract at all", "", {{R"({"parameter_mode":"odd"})", false}}, "eager_left_to_right", "false"},
      {"exact without defaults", R"({"function_binding":"exact_v1"})", {}, "eager_left_to_right",
       "unsupported function binding/default contract"},
      {"exact binds", R"({"function_binding":"exact_v1","default_evaluation":"definition"})",
       {{positional_only, false}, {keyword_only, true}}, "eager_left_to_right", "true"},
      {"exact under lazy evaluation", R"({"function_binding":"exact_v1","default_evaluation":"definition"})",
       {{positional_only, false}}, "lazy_demand", "exact signatures currently require explicit eager evaluation"},
      {"a parameter without a mode", R"({"function_binding":"exact_v1","default_evaluation":"call"})",
       {{R"({"parameter_passing":"reference"})", false}}, "eager_left_to_right", "invalid signature parameter 0"},
      {"variadic by value", R"({"function_binding":"exact_v1","default_evaluation":"call"})",
       {{R"({"parameter_mode":"variadic_positional","parameter_passing":"value"})", false}}, "eager_left_to_right",
       "typed variadic parameters require aggregate element semantics"},
      {"variadic otherwise", R"({"function_binding":"exact_v1","default_evaluation":"call"})",
       {{R"({"parameter_mode":"variadic_positional"})", false}}, "eager_left_to_right", "true"},
      {"another binding without defaults", R"({"function_binding":"loose"})", {}, "eager_left_to_right", "false"},
      {"another binding with defaults", R"({"function_binding":"loose","default_evaluation":"call"})", {},
       "eager_left_to_right", "unsupported function binding/default contract"},
  };
  for (const Case& c : cases) {
    DocBuilder b = FunctionWith(c.function, c.parameters);
    auto graph = Make(b, c.evaluation);
    // The graph must build first, so that an expected error comes from the signature check and not
    // from the build.
    ASSERT_TRUE(graph->g) << c.name << ": " << graph->error;
    auto exact = validateDirectSignatureContracts(*graph->g);
    EXPECT_EQ(exact.ok() ? (*exact ? "true" : "false") : exact.error().Text(), c.want) << c.name;
  }
}

TEST(DirectChecks, CallResolutions) {
  // Stands in for the system's check and accepts just one argument, which shows the count the
  // caller passes in.
  auto accept = [](const SemanticCallResolution&, int64_t arguments) {
    return arguments == 1 ? Error() : Error::New("wrong argument count");
  };
  const std::string record = R"({"call_resolution":{"candidates":[],"obligations":[]}})";
  {
    DocBuilder b;
    b.Add(0, "block");
    b.Add(1, "call", {{"operation", J(record)}});
    b.Add(2, "identifier", {{"name", Text("f")}});
    b.Add(3, "literal");
    b.Child(0, 1, "statement");
    // The callee is a child of the call too but does not count as an argument: with it the count
    // would be 2 and the acceptor would refuse.
    b.Child(1, 2, "callee");
    b.Child(1, 3, "argument");
    auto graph = Make(b);
    ASSERT_TRUE(graph->g) << graph->error;
    EXPECT_EQ(*validateDirectCallResolutions(*graph->g, accept), true);
    // The system's check refuses a record without a selected candidate.
    EXPECT_EQ(validateDirectCallResolutions(*graph->g).error().Text(),
              "call resolution has no valid selected candidate");
  }
  {
    DocBuilder b;
    b.Add(0, "block");
    // The record is the same as before, but on an identifier it is refused, whatever the acceptor
    // would say.
    b.Add(1, "identifier", {{"name", Text("x")}, {"operation", J(record)}});
    b.Child(0, 1, "statement");
    auto graph = Make(b);
    ASSERT_TRUE(graph->g) << graph->error;
    EXPECT_EQ(validateDirectCallResolutions(*graph->g, accept).error().Text(),
              "call resolution attached to non-call expression");
  }
  // A graph without a call resolution is not an error; the answer is false.
  DocBuilder b = FunctionWith("", {});
  auto graph = Make(b);
  ASSERT_TRUE(graph->g) << graph->error;
  EXPECT_EQ(*validateDirectCallResolutions(*graph->g, accept), false);
}

// The name goes into the JSON without escaping, so it must not contain quotes or backslashes.
std::string Typed(const std::string& name, int bits = 32) {
  return R"({"typed":{"name":")" + name + R"(","type":{"kind":"integer","bits":)" + std::to_string(bits) +
         R"(,"signed":true,"type_origin":"explicit"}}})";
}

TEST(DirectChecks, TypedRequirements) {
  const std::string value32 = R"({"parameter_passing":"value"})";
  struct Case {
    const char* name;
    std::function<void(DocBuilder&)> build;
    std::string want;  // the names joined by "," or the error
  };
  auto parameter = [](DocBuilder& b, int64_t id, const std::string& type) {
    b.Add(id, "parameter",
          {{"name", Text("p")}, {"operation", J(R"({"parameter_passing":"value"})")}, {"type_ref", J(type)}});
    b.Child(2, id, "parameter");
  };
  const std::vector<Case> cases = {
      {"exact value parameters",
       [&](DocBuilder& b) {
         // Three value parameters give one name in the result. Neither the width of 12 nor the
         // absent signed key turns it into an error.
         parameter(b, 10, R"({"kind":"integer","bits":32,"signed":false})");
         parameter(b, 11, R"({"kind":"integer","bits":12,"signed":true})");
         parameter(b, 12, R"({"kind":"integer","bits":64})");
       },
       "integer.value"},
      {"two typed operations give two names",
       [&](DocBuilder& b) {
         // Steps of two leave the next ID free for the literal. Either operation has one operand
         // where integer.add takes two, so the expected result is the operand error and not a list
         // of names.
         for (int64_t id : {20, 22}) {
           b.Add(id, "typed_operation", {{"operation", J(Typed("integer.add"))}});
           b.Add(id + 1, "literal");
           b.Child(3, id, "statement");
           b.Child(id, id + 1, "argument");
         }
       },
       "integer.add expects 2 operands, got 1"},
      {"a missing operand",
       [&](DocBuilder& b) {
         b.Add(20, "typed_operation", {{"operation", J(Typed("integer.add"))}});
         b.Add(21, "literal");
         b.Add(22, "missing_argument");
         b.Child(3, 20, "statement");
         b.Child(20, 21, "argument");
         // The placeholder still counts as the second operand. Otherwise the message would be the
         // one about getting 1 of 2 operands.
         b.Child(20, 22, "argument", {{"missing", json::Value::Bool(true)}});
       },
       "missing operation operand"},
      {"an if on an integer condition carries its operation unchecked",
       [&](DocBuilder& b) {
         parameter(b, 10, R"({"kind":"integer","bits":32,"signed":true})");
         // The one name in the result comes from the parameter. The if adds no integer.negate to
         // the list.
         b.Add(20, "if", {{"operation", J(Typed("integer.negate"))}});
         b.Add(21, "identifier", {{"name", Text("p")}});
         b.Add(22, "block");
         b.Child(3, 20, "statement");
         b.Child(20, 21, "condition");
         b.Child(20, 22, "then");
       },
       "integer.value"},
  };
  for (const Case& c : cases) {
    DocBuilder b = FunctionWith("", {});
    // The extra nodes must be in place before Make, because Finish validates the document and
    // derives its relations.
    c.build(b);
    auto graph = Make(b);
    ASSERT_TRUE(graph->g) << c.name << ": " << graph->error;
    auto names = directTypedRequirements(*graph->g);
    std::string got;
    if (names.ok()) {
      for (const std::string& n : *names) got += (got.empty() ? "" : ",") + n;
    } else {
      got = names.error().Text();
    }
    EXPECT_EQ(got, c.want) << c.name;
  }
}

TEST(DirectChecks, BinaryNeedsTwoOperandRelations) {
  DocBuilder b;
  b.Add(0, "block");
  b.Add(1, "binary", {{"operation", J(R"({"operator":"+"})")}});
  b.Add(2, "literal");
  b.Add(3, "literal");
  b.Child(0, 1, "statement");
  b.Child(1, 2, "left");
  b.Child(1, 3, "right");
  auto graph = Make(b);
  ASSERT_TRUE(graph->g) << graph->error;
  EXPECT_TRUE(directTypedRequirements(*graph->g)->empty());
  // The operand is dropped from the built graph, not from the document, since a build recomputes
  // the derived relations and would bring it back. One of two then remains for node 1.
  graph->g->relations[1]["data.operand"].pop_back();
  EXPECT_EQ(directTypedRequirements(*graph->g).error().Text(), "binary operation lacks two data.operand relations");
}

// ---------------------------------------------------------------- imports

struct ImportCase {
  const char* name;
  std::string abi;     // the ABI payload ("" none)
  std::string symbol;  // the SYMBOL payload ("" none)
  std::string want;    // "library|symbol|convention|params|result|variadic" or "none"
};

// Types are shown by Kind alone, so widths and signs are not compared. Without parameters the
// field between two bars is empty, as in m|f|c||void|fixed.
std::string Describe(const ProjectExternalImport* p) {
  if (p == nullptr) return "none";
  std::string params;
  for (const SemanticType& t : p->Parameters) params += (params.empty() ? "" : ",") + t.Kind;
  std::string result = p->Result.Kind;
  for (const SemanticType& t : p->Result.Parameters) result += ":" + t.Kind;
  return p->Library + "|" + p->Symbol + "|" + p->CallingConvention + "|" + params + "|" + result + "|" +
         (p->Variadic ? "variadic" : "fixed");
}

TEST(ExternalImport, Projection) {
  // This is the inside of a JSON object without braces; a case adds them together with its own
  // keys.
  const std::string base = R"("external":true,"calling_convention":"cdecl","parameters":[{"kind":"integer"}])";
  // The first case is complete apart from external being false, so that flag alone decides. The
  // identity "libm ! cos" is split at the bang and trimmed into library and symbol, but a symbol
  // given separately wins. An empty parameter list is fine while an absent key is not, and an
  // unknown type is recognised despite spaces and capitals. Two results become one tuple, an empty
  // result list gives no import. A convention made of spaces is accepted and kept as it is.
  const std::vector<ImportCase> cases = {
      {"not external", R"({"external":false,"calling_convention":"cdecl","symbol":"puts","parameters":[],"result":{"kind":"integer"}})",
       R"({"module":"libc"})", "none"},
      {"module and symbol", "{" + base + R"(,"symbol":"puts","result":{"kind":"integer"}})", R"({"module":"libc"})",
       "libc|puts|cdecl|integer|integer|fixed"},
      {"identity with a bang", "{" + base + R"(,"foreign_abi_identity":"libm ! cos","result":{"kind":"float"}})", "",
       "libm|cos|cdecl|integer|float|fixed"},
      {"given symbol wins over the bang", "{" + base + R"(,"symbol":"sin","foreign_abi_identity":"libm!cos","result":{"kind":"float"}})",
       "", "libm|sin|cdecl|integer|float|fixed"},
      {"two results make a tuple", "{" + base + R"(,"symbol":"f","results":[{"kind":"integer"},{"kind":"string"}]})",
       R"({"module":"m"})", "m|f|cdecl|integer|tuple:integer:string|fixed"},
      {"empty results", "{" + base + R"(,"symbol":"f","results":[]})", R"({"module":"m"})", "none"},
      {"no parameters key", R"({"external":true,"calling_convention":"c","symbol":"f","result":{"kind":"void"}})",
       R"({"module":"m"})", "none"},
      {"unknown parameter type", R"({"external":true,"calling_convention":"c","symbol":"f","parameters":[{"kind":" Unknown "}],"result":{"kind":"void"}})",
       R"({"module":"m"})", "none"},
      {"variadic anywhere in any case", "{" + base + R"(,"symbol":"printf","variadic_abi":"c-VARIADIC","result":{"kind":"integer"}})",
       R"({"module":"libc"})", "libc|printf|cdecl|integer|integer|variadic"},
      {"convention keeps its spaces", R"({"external":true,"calling_convention":"  ","symbol":"f","parameters":[],"result":{"kind":"void"}})",
       R"({"module":"m"})", "m|f|  ||void|fixed"},
  };
  for (const ImportCase& c : cases) {
    DocBuilder b;
    b.Add(0, "block");
    b.Add(1, "assign", {{"name", Text("f")}});
    b.Add(2, "function");
    b.Child(0, 1, "statement");
    b.Child(1, 2, "expression");
    UniversalASTDocument doc = b.Finish();
    auto add = [&](const std::string& kind, const std::string& payload) {
      if (payload.empty()) return;
      SemanticContract contract;
      // The ID is the position the contract is about to take in the table, so it must be read
      // before the push. The reference from node 2 uses the same number.
      contract.ID = static_cast<int64_t>(doc.ContractTable.size());
      contract.Kind = kind;
      contract.Payload = J(payload);
      doc.ContractRefs.push_back({2, contract.ID, "contract"});
      doc.ContractTable.push_back(contract);
    };
    add("ABI", c.abi);
    add("SYMBOL", c.symbol);
    // Just the document and the node index are filled, which is enough for the projection. The
    // index holds pointers into doc.Nodes, so that vector must not grow or move afterwards.
    uastExecutionGraph g;
    g.document = &doc;
    for (const UniversalASTNode& n : doc.Nodes) g.nodes[n.ID] = &n;
    EXPECT_EQ(Describe(projectExternalImport(g, 2).get()), c.want) << c.name;
    EXPECT_EQ(projectExternalImport(g, -1), nullptr);
  }
}

TEST(ExternalImport, PayloadFromFieldOrRelatedNode) {
  const std::string payload =
      R"({"external":true,"calling_convention":"c","symbol":"f","parameters":[],"result":{"kind":"void"}})";
  UniversalASTDocument doc;
  UniversalASTNode function;
  function.ID = 2;
  function.Fields["linkage"] = J(R"({"module":"m"})");
  UniversalASTNode holder;
  holder.ID = 5;
  holder.Fields["abi_contract"] = J(payload);
  doc.Nodes = {function, holder};
  // Neither reference yields a payload: entry 0 is an ABI contract without one and entry 7 does
  // not exist. Both are passed over without an error, and the search goes on.
  SemanticContract empty_abi;
  empty_abi.Kind = "ABI";
  doc.ContractTable = {empty_abi};
  doc.ContractRefs = {{2, 0, "abi"}, {2, 7, "out of range"}};
  // This relation leads to node 5, whose abi_contract supplies the payload, while the module still
  // comes from the linkage field of node 2.
  UniversalASTRelation abi_graph;
  abi_graph.Kind = "abi.graph";
  abi_graph.From = 2;
  abi_graph.To = {"node", "5"};
  doc.Relations = {abi_graph};
  uastExecutionGraph g;
  g.document = &doc;
  for (const UniversalASTNode& n : doc.Nodes) g.nodes[n.ID] = &n;
  EXPECT_EQ(Describe(projectExternalImport(g, 2).get()), "m|f|c||void|fixed");
  // The function's own field now competes with the related node and wins, as the symbol g shows.
  // The change is made in doc.Nodes because the graph points there; the local variable function is
  // a separate copy.
  doc.Nodes[0].Fields["abi_contract"] = J(payload);
  doc.Nodes[0].Fields["abi_contract"].Set("symbol", Text("g"));
  EXPECT_EQ(Describe(projectExternalImport(g, 2).get()), "m|g|c||void|fixed");
  // A null payload is incomplete, but an object with both keys is complete even when their values
  // are null: the keys count, not what they hold.
  EXPECT_FALSE(hasCompleteSemanticABIPayload(json::Value()));
  EXPECT_TRUE(hasCompleteSemanticABIPayload(J(R"({"parameters":null,"results":null})")));
}

TEST(ExternalImport, BodylessFunctionPassesTheShapeCheckOnlyAsAnImport) {
  DocBuilder b;
  b.Add(0, "block");
  b.Add(1, "assign", {{"name", Text("f")}});
  b.Add(2, "function");
  b.Child(0, 1, "statement");
  b.Child(1, 2, "expression");
  auto graph = Make(b);
  EXPECT_EQ(graph->error, "universal node 2 lacks required \"body\" child");
  // The same graph once its function carries an external ABI contract.
  uastExecutionGraph g;
  g.document = &graph->doc;
  ASSERT_TRUE(universalChildrenByRole(graph->doc).ok());
  g.children = *universalChildrenByRole(graph->doc);
  // These entries, together with the children above, are what the shape check needs here. A decode
  // that succeeds returns an empty error, which tests as false.
  for (const UniversalASTNode& n : graph->doc.Nodes) {
    g.nodes[n.ID] = &n;
    g.order.push_back(n.ID);
    ASSERT_FALSE(decodeUniversalCommon(n, g.common[n.ID]));
  }
  SemanticContract abi;
  abi.Kind = "ABI";
  abi.Payload = J(R"({"external":true,"calling_convention":"c","symbol":"puts","foreign_abi_identity":"libc",)"
                  R"("parameters":[],"result":{"kind":"integer"}})");
  // The contract is added to the document after the graph was filled. The graph sees it all the
  // same, as it holds a pointer to that document.
  graph->doc.ContractTable = {abi};
  graph->doc.ContractRefs = {{2, 0, "abi"}};
  EXPECT_FALSE(g.validateShapes());
  // Changing this one flag brings the body error back, so the exemption depends on the contract
  // being external and is worked out anew at each check.
  graph->doc.ContractTable[0].Payload.Set("external", json::Value::Bool(false));
  EXPECT_EQ(g.validateShapes().Text(), "universal node 2 lacks required \"body\" child");
}

}  // namespace
}  // namespace qm
