// Phase-one contracts: their derived payloads (with two fixed hashes), reading
// a node's contract back, and the consumer checks of both groups that compare
// contracts with the graph.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "backend/uast/contract_extended.h"
#include "backend/uast/contract_phase_one.h"
#include "backend/uast/contract_steps.h"
#include "backend/uast/contract_table.h"
#include "support/json.h"
#include "uast_builders.h"

namespace qm {
namespace {

using namespace testuast;

UniversalASTNode NodeOf(int64_t id, std::string structural, std::string_view fields) {
  UniversalASTNode n = Node(id, std::move(structural));
  // The parsed value sits in a named local because the loop walks its members; the members of a
  // temporary could be gone before the loop body runs.
  json::Value object = J(fields);
  for (const json::Member& m : object.members()) n.Fields[m.first] = m.second;
  return n;
}

// The payload derived for node `id` of `kind` ("-" when there is none).
std::string DerivedOf(const UniversalASTDocument& d, int64_t id, std::string_view kind) {
  auto candidates = deriveUniversalContractCandidates(d);
  // A fatal assertion cannot be used in a function that returns a string, so the failure is
  // recorded and "error" is returned. No expected payload equals that text, so the caller fails as
  // well instead of taking it for "-".
  EXPECT_TRUE(candidates.ok()) << candidates.error().Text();
  if (!candidates.ok()) return "error";
  for (const contractCandidate& c : *candidates) {
    if (c.NodeID == id && c.Kind == kind) return c.Payload;
  }
  return "-";
}

// The payload is pinned before its hash, so a failure shows whether the payload changed or the
// hashing did. The hash takes the kind as well as the payload text, and a change to the payload's
// spelling, even of a defaulted member, changes what is hashed.
TEST(PhaseOneDerivation, FixedHashesOfAFunctionAndACall) {
  UniversalASTDocument d;
  // The call node states no evaluation order, so CALL takes this document-wide one; the function
  // payload has no such member.
  d.Evaluation = "eager_left_to_right";
  d.Nodes = {NodeOf(0, "FunctionDecl", R"({"kind":"function"})"), NodeOf(1, "CallExpr", R"({"kind":"call"})")};
  const std::string function = DerivedOf(d, 0, "FUNCTION");
  const std::string call = DerivedOf(d, 1, "CALL");
  EXPECT_EQ(function,
            R"({"calling_semantics":"unknown","parameters":[],"results":[],"throws":"unknown","variadic_mode":"nonvariadic"})");
  EXPECT_EQ(call, R"({"arguments":[],"call_kind":"unknown","evaluation_order":"eager_left_to_right"})");
  EXPECT_EQ(semanticContractHash("FUNCTION", function),
            "96249c91e14bd562085be01aaba3db9c8112d81a3c45da14121cbb58296f9bea");
  EXPECT_EQ(semanticContractHash("CALL", call), "582ba8fa88f76ccd8b10c2ed1dc4e6625aca8fb6ed19a47432c806e22999e364");
}

// Each row builds one function node and its parameter children. Results come from the function's
// type_ref, parameters from the nodes linked by the role "parameter", and the receiver's dispatch
// from the function's own operation.
TEST(PhaseOneDerivation, FunctionPayloads) {
  struct Case {
    const char* name;
    std::string type;  // the function node's type_ref ("" for none)
    std::vector<std::string> parameters;  // fields of parameter children, in ordinal order
    std::string want;
  };
  // In the second row the type lists an integer parameter, yet the payload shows type {}, because
  // a parameter's type is read from the child's own type_ref. In the third, positional and keyword
  // variadics are both present and variadic_mode ends as variadic_keyword; the receiver is listed
  // among the parameters and again under "receiver". In the last, the child with an empty kind
  // fails to decode and is dropped without an error, leaving "b".
  const std::vector<Case> cases = {
      {"result type", R"({"kind":"function","result":{"kind":"integer"}})", {},
       R"({"calling_semantics":"unknown","parameters":[],"results":[{"kind":"integer"}],"throws":"unknown","variadic_mode":"nonvariadic"})"},
      {"parameters and no result type: no results",
       R"({"kind":"function","parameters":[{"kind":"integer"}]})", {R"({"kind":"parameter","id":4,"name":"a"})"},
       R"({"calling_semantics":"unknown","parameters":[{"id":4,"name":"a","type":{}}],"results":[],"throws":"unknown","variadic_mode":"nonvariadic"})"},
      {"variadic and receiver parameters", "",
       {R"({"kind":"parameter","name":"self","type_ref":{"kind":"struct","ownership":"borrowed"},"operation":{"semantics":{},"parameter_mode":"receiver","parameter_passing":"by_ref"}})",
        R"({"kind":"parameter","name":"args","operation":{"semantics":{},"parameter_mode":"variadic_positional"}})",
        R"({"kind":"parameter","name":"kw","operation":{"semantics":{},"parameter_mode":"variadic_keyword"}})"},
       R"({"calling_semantics":"unknown","parameters":[{"id":0,"mode":"receiver","name":"self","passing":"by_ref","type":{"kind":"struct","ownership":"borrowed"}},{"id":0,"mode":"variadic_positional","name":"args","type":{}},{"id":0,"mode":"variadic_keyword","name":"kw","type":{}}],"receiver":{"dispatch":"dynamic","ownership":"borrowed","passing":"by_ref","type":{"kind":"struct","ownership":"borrowed"}},"results":[],"throws":"unknown","variadic_mode":"variadic_keyword"})"},
      {"a parameter that does not decode is left out", "",
       {R"({"kind":""})", R"({"kind":"parameter","name":"b"})"},
       R"({"calling_semantics":"unknown","parameters":[{"id":0,"name":"b","type":{}}],"results":[],"throws":"unknown","variadic_mode":"nonvariadic"})"},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    std::string fields = R"({"kind":"function")";
    if (!c.type.empty()) fields += R"(,"type_ref":)" + c.type;
    // The operation is added by matching the row's name, so renaming that row without changing
    // this text would take away the "dynamic" dispatch its payload expects.
    if (std::string_view(c.name) == "variadic and receiver parameters") {
      fields += R"(,"operation":{"semantics":{"dispatch":"dynamic"}})";
    }
    d.Nodes = {NodeOf(0, "FunctionDecl", fields + "}")};
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
      // Node ids start at 10, clear of function node 0. The "id" in the payload is the parameter's
      // "id" field (4 in one row, 0 where none is given), not this node id.
      const auto id = static_cast<int64_t>(10 + i);
      d.Nodes.push_back(NodeOf(id, "ParameterDecl", c.parameters[i]));
      d.Relations.push_back(Child(0, id, "parameter", static_cast<int64_t>(i)));
    }
    EXPECT_EQ(DerivedOf(d, 0, "FUNCTION"), c.want) << c.name;
  }
}

TEST(PhaseOneDerivation, CallNumericConversionPayloads) {
  {
    // "callee" replaces "value"; a callee of node id 0 is still written.
    UniversalASTDocument d;
    d.Evaluation = "lazy_demand";
    // The call's own operation supplies call_kind "static" from its dispatch and
    // selected_candidate 2, and its right_to_left overrides the document's lazy_demand.
    d.Nodes = {NodeOf(0, "SymbolRef", R"({"kind":"identifier","name":"f"})"),
               NodeOf(1, "CallExpr",
                      R"({"kind":"call","operation":{"semantics":{"dispatch":"static","evaluation_order":"right_to_left"},"call_resolution":{"selected":2}}})"),
               NodeOf(2, "SymbolRef", R"({"kind":"identifier","name":"g"})"),
               NodeOf(3, "LiteralExpr", R"({"kind":"literal"})"), NodeOf(4, "SymbolRef", R"({"kind":"identifier"})"),
               NodeOf(5, "SymbolRef", R"({"kind":"identifier","name":"obj"})")};
    // This argument needs a hand-built relation, as its attributes carry a name and a missing
    // flag; both are copied into the argument entry beside node_id 4.
    JSONMap named{{"role", Text("argument")}, {"ordinal", Int(1)}, {"name", Text("k")}, {"missing", J("true")}};
    d.Relations = {Child(1, 2, "value", 0), Child(1, 0, "callee", 0), Child(1, 3, "argument", 0),
                   Rel("syntax.child", 1, "node", "4", named), Child(1, 5, "receiver", 0)};
    EXPECT_EQ(DerivedOf(d, 1, "CALL"),
              R"({"arguments":[{"node_id":3},{"missing":true,"name":"k","node_id":4}],"call_kind":"static","callee_node":0,"evaluation_order":"right_to_left","receiver_node":5,"selected_candidate":2})");
    // A CallExpr of another semantic kind still gets a CALL contract.
    d.Nodes[1] = NodeOf(1, "CallExpr", R"({"kind":"invoke"})");
    // With the operation and the document's order both gone, call_kind and evaluation_order fall
    // back to "unknown" and selected_candidate disappears, while the relations still supply the
    // arguments, callee and receiver.
    d.Evaluation.clear();
    EXPECT_EQ(DerivedOf(d, 1, "CALL"),
              R"({"arguments":[{"node_id":3},{"missing":true,"name":"k","node_id":4}],"call_kind":"unknown","callee_node":0,"evaluation_order":"unknown","receiver_node":5})");
  }
  {
    UniversalASTDocument d;
    // Node 0 gets its type from the typed operation, an 8-bit signed integer, although its
    // type_ref says float. Node 1 has an empty typed type, so its type_ref, decimal, is used
    // instead. Overflow is stated on node 0 alone; the other members stay "unknown".
    d.Nodes = {NodeOf(0, "Scope",
                      R"({"kind":"binary","type_ref":{"kind":"float"},"operation":{"semantics":{"overflow":"wrap"},"typed":{"name":"add","type":{"kind":"integer","bits":8,"signed":true}}}})"),
               NodeOf(1, "Scope", R"({"kind":"binary","type_ref":{"kind":"decimal"},"operation":{"semantics":{},"typed":{"name":"add","type":{}}}})")};
    EXPECT_EQ(DerivedOf(d, 0, "NUMERIC"),
              R"({"division":"unknown","nan":"unknown","overflow":"wrap","rounding":"unknown","signed_zero":"unknown","type":{"bits":8,"kind":"integer","signed":true}})");
    EXPECT_EQ(DerivedOf(d, 1, "NUMERIC"),
              R"({"division":"unknown","nan":"unknown","overflow":"unknown","rounding":"unknown","signed_zero":"unknown","type":{"kind":"decimal"}})");
  }
  struct Conversion {
    const char* name;
    std::vector<std::pair<std::string, std::string>> children;  // role, type_ref ("" none)
    std::string source, kind;
  };
  // The node converts to integer, and the kind is "identity" when the source type found equals
  // that, "unknown" otherwise. The search goes on until a type with a kind turns up: a value typed
  // {"name":"x"} gives way to an integer base, but a float value ends the search even though the
  // base would match. With no typed operand, source_type is {}.
  const std::vector<Conversion> conversions = {
      {"same type: identity", {{"value", R"({"kind":"integer"})"}}, R"({"kind":"integer"})", "identity"},
      {"other type", {{"operand", R"({"kind":"float"})"}}, R"({"kind":"float"})", "unknown"},
      {"no operand type", {{"value", ""}}, "{}", "unknown"},
      {"a later role replaces a type without kind", {{"value", R"({"name":"x"})"}, {"base", R"({"kind":"integer"})"}},
       R"({"kind":"integer"})", "identity"},
      {"the first role with a kind stops the search", {{"value", R"({"kind":"float"})"}, {"base", R"({"kind":"integer"})"}},
       R"({"kind":"float"})", "unknown"},
  };
  for (const Conversion& c : conversions) {
    UniversalASTDocument d;
    d.Nodes = {NodeOf(0, "ConvertExpr", R"({"kind":"conversion","type_ref":{"kind":"integer"}})")};
    for (std::size_t i = 0; i < c.children.size(); ++i) {
      const auto id = static_cast<int64_t>(1 + i);
      std::string fields = R"({"kind":"identifier")";
      if (!c.children[i].second.empty()) fields += R"(,"type_ref":)" + c.children[i].second;
      d.Nodes.push_back(NodeOf(id, "SymbolRef", fields + "}"));
      d.Relations.push_back(Child(0, id, c.children[i].first, 0));
    }
    EXPECT_EQ(DerivedOf(d, 0, "CONVERSION"),
              R"({"kind":")" + c.kind +
                  R"(","lossiness":"unknown","overflow":"unknown","rounding":"unknown","runtime_check":"unknown","source_type":)" +
                  c.source + R"(,"target_type":{"kind":"integer"}})")
        << c.name;
  }
}

// A calling_convention field of 7 is not text and leaves the "c" read from abi_contract, while an
// empty one ends as "unknown".
TEST(PhaseOneDerivation, AbiAndSymbolPayloads) {
  struct Case {
    const char* name;
    std::string structural;
    std::string fields;
    std::string kind;
    std::string want;
  };
  // For ABI, an abi_contract that is not an object gives just an unknown convention, while one
  // that reads brings "result" along even if empty and drops keys such as "other". A symbol, when
  // there is one, comes with external true. For SYMBOL, linkage.identity "pkg.y" beats symbol "y".
  // Values of the wrong type, such as identity 1 or external "yes", are passed over, so "z" from
  // the name stands. An identifier without a name gives no candidate, written "-".
  const std::vector<Case> cases = {
      {"abi_contract that is no object", "ABIContract", R"({"kind":"abi","abi_contract":"cdecl"})", "ABI",
       R"({"calling_convention":"unknown"})"},
      {"abi_contract read: all five members, result present", "ABIContract",
       R"({"kind":"abi","abi_contract":{"calling_convention":"stdcall","parameters":[{"kind":"integer"}],"other":1}})",
       "ABI", R"({"calling_convention":"stdcall","parameters":[{"kind":"integer"}],"result":{}})"},
      {"empty convention becomes unknown; linkage gives the symbol", "ABIContract",
       R"({"kind":"abi","abi_contract":{"symbol":""},"calling_convention":"","linkage":{"name":"puts"}})", "ABI",
       R"({"calling_convention":"unknown","external":true,"result":{},"symbol":"puts"})"},
      {"calling convention field wins, a non-text leaves it", "Scope",
       R"({"kind":"block","abi_contract":{"calling_convention":"c","symbol":"f"},"calling_convention":7})", "ABI",
       R"({"calling_convention":"c","external":true,"result":{},"symbol":"f"})"},
      {"calling convention field", "Scope", R"({"kind":"block","calling_convention":"fastcall"})", "ABI",
       R"({"calling_convention":"fastcall"})"},
      {"identifier", "SymbolRef", R"({"kind":"identifier","name":"x"})", "SYMBOL",
       R"({"identity":"x","import_export":"unknown","linkage":"unknown","strength":"unknown","visibility":"unknown"})"},
      {"identifier without a name", "SymbolRef", R"({"kind":"identifier"})", "SYMBOL", "-"},
      {"linkage with only a symbol", "Scope", R"({"kind":"identifier","linkage":{"symbol":"_x"}})", "SYMBOL",
       R"({"identity":"_x","import_export":"unknown","linkage":"unknown","strength":"unknown","visibility":"unknown"})"},
      {"linkage keys", "SymbolRef",
       R"({"kind":"name","symbol":"y","linkage":{"identity":"pkg.y","linkage":"external","visibility":"public","import_export":"export","module":"pkg","strength":"weak","external":true}})",
       "SYMBOL",
       R"({"external":true,"identity":"pkg.y","import_export":"export","linkage":"external","module":"pkg","strength":"weak","visibility":"public"})"},
      {"linkage keys of the wrong type leave members", "SymbolRef",
       R"({"kind":"identifier","name":"z","linkage":{"identity":1,"visibility":null,"external":"yes"}})", "SYMBOL",
       R"({"identity":"z","import_export":"unknown","linkage":"unknown","strength":"unknown","visibility":"unknown"})"},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    d.Nodes = {NodeOf(0, c.structural, c.fields)};
    EXPECT_EQ(DerivedOf(d, 0, c.kind), c.want) << c.name;
  }
}

// ------------------------------------------------------------ reading back

SemanticContract Entry(int64_t id, std::string kind, std::string_view payload) {
  SemanticContract c;
  c.ID = id;
  c.Kind = std::move(kind);
  c.Payload = J(payload);
  auto canonical = canonicalContractPayload(c.Payload);
  // The hash covers the kind and the canonical payload, as for derived contracts. If the payload
  // has no canonical form, the entry is still returned, with its hash left as it was created.
  if (canonical.ok()) c.Hash = semanticContractHash(c.Kind, *canonical);
  return c;
}

// A reference is a node id, a table index and a role, and the lookup goes through them in the
// order of ContractRefs.
TEST(ContractForNode, FirstInRangeReferenceOfTheKind) {
  UniversalASTDocument d;
  d.ContractTable = {Entry(0, "SYMBOL", R"({"identity":"a"})"), Entry(1, "SYMBOL", R"({"identity":"b"})"),
                     Entry(2, "SYMBOL", R"({"identity":"c","bogus":1})"), Entry(3, "ABI", "{}")};
  // The table has four entries. Of node 4's references, index 9 is out of range, index 3 is an ABI
  // entry, index 1 matches and gives "b", and index 0 is not reached. Node 5 leads to the entry
  // with an extra key, node 6 to a negative index.
  d.ContractRefs = {{4, 9, "symbol"}, {4, 3, "symbol"}, {4, 1, "x"}, {4, 0, "symbol"}, {5, 2, "symbol"}, {6, -1, "symbol"}};
  SemanticSymbolContract out;
  auto found = contractForNode(&d, 4, "SYMBOL", out);
  ASSERT_TRUE(found.ok());
  EXPECT_TRUE(*found);
  EXPECT_EQ(out.Identity, "b");  // any role; out-of-range and other kinds skipped
  SemanticSymbolContract none;
  // Kinds match by exact case. A miss, here and for a negative index or a null document, is a
  // successful result holding false, not an error.
  EXPECT_FALSE(*contractForNode(&d, 4, "symbol", none));
  EXPECT_FALSE(*contractForNode(&d, 6, "SYMBOL", none));
  EXPECT_FALSE(*contractForNode<SemanticSymbolContract>(nullptr, 4, "SYMBOL", none));
  // Node 5's entry has the right kind, so it is read strictly, and its key "bogus" is an error
  // rather than a miss.
  auto broken = contractForNode(&d, 5, "SYMBOL", none);
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error().Text(), "json: unknown field \"bogus\"");
}

// ------------------------------------------------------------ consumer checks

TEST(PhaseOneConsumers, ContractsAgainstTheGraph) {
  struct Case {
    const char* name;
    // Fills an empty document, made anew for each row.
    std::function<void(UniversalASTDocument&)> setup;
    std::string error;
  };
  // Node 1 holds the reference; node 2 is its child.
  auto one = [](UniversalASTDocument& d, std::string structural, std::string fields, std::string kind,
                std::string payload) {
    // Node 2 is present but unlinked; the rows that test the argument or parameter graph add the
    // child relation themselves.
    d.Nodes = {NodeOf(1, std::move(structural), fields), NodeOf(2, "LiteralExpr", R"({"kind":"literal"})")};
    d.ContractTable = {Entry(0, kind, payload)};
    d.ContractRefs = {{1, 0, lowerText(kind)}};
  };
  // An empty calling convention is refused but "unknown" passes: a contract may say that it does
  // not know, but may not leave the member blank.
  const std::vector<Case> cases = {
      {"ABI without convention",
       [&](UniversalASTDocument& d) { one(d, "ABIContract", R"({"kind":"abi"})", "ABI", R"({"calling_convention":""})"); },
       "ABI contract on node 1 has no calling convention state"},
      {"ABI unknown convention passes",
       [&](UniversalASTDocument& d) { one(d, "ABIContract", R"({"kind":"abi"})", "ABI", R"({"calling_convention":"unknown"})"); },
       ""},
      {"CALL with too many arguments",
       [&](UniversalASTDocument& d) {
         // The contract names nodes 2 and 3, while the graph has one argument child, node 2.
         one(d, "CallExpr", R"({"kind":"call"})", "CALL",
             R"({"arguments":[{"node_id":2},{"node_id":3}],"call_kind":"x","evaluation_order":"y"})");
         d.Relations = {Child(1, 2, "argument", 0)};
       },
       "CALL contract on node 1 disagrees with argument graph"},
      {"CALL on a CallExpr of another kind is not counted",
       [&](UniversalASTDocument& d) {
         // The semantic kind "invoke" keeps this call out of the count check: no arguments in the
         // contract against one argument child still passes.
         one(d, "CallExpr", R"({"kind":"invoke"})", "CALL", R"({"arguments":[],"call_kind":"x","evaluation_order":"y"})");
         d.Relations = {Child(1, 2, "argument", 0)};
       },
       ""},
      {"SYMBOL without identity",
       [&](UniversalASTDocument& d) {
         one(d, "SymbolRef", R"({"kind":"identifier"})", "SYMBOL",
             R"({"identity":"","import_export":"","linkage":"","visibility":""})");
       },
       "SYMBOL contract on node 1 has no semantic identity"},
      {"NUMERIC of another type",
       [&](UniversalASTDocument& d) {
         // The types differ in kind and in bits. The message prints both with bits before kind,
         // not in the order written here.
         one(d, "Scope", R"({"kind":"binary","type_ref":{"kind":"integer","bits":8}})", "NUMERIC",
             R"({"type":{"kind":"float","bits":64}})");
       },
       R"(NUMERIC contract on node 1 disagrees with type fact: node={"bits":8,"kind":"integer"} contract={"bits":64,"kind":"float"})"},
      {"NUMERIC against the typed operation's type",
       [&](UniversalASTDocument& d) {
         // The type_ref says float, but the typed operation's integer is what the contract is
         // compared with, the same preference the NUMERIC derivation has.
         one(d, "Scope",
             R"({"kind":"binary","type_ref":{"kind":"float"},"operation":{"semantics":{},"typed":{"name":"add","type":{"kind":"integer"}}}})",
             "NUMERIC", R"({"type":{"kind":"integer"}})");
       },
       ""},
      {"NUMERIC without a contract type passes",
       [&](UniversalASTDocument& d) { one(d, "Scope", R"({"kind":"b","type_ref":{"kind":"integer"}})", "NUMERIC", R"({"type":{}})"); },
       ""},
      {"FUNCTION with fewer parameters",
       [&](UniversalASTDocument& d) {
         one(d, "FunctionDecl", R"({"kind":"function"})", "FUNCTION", R"({"parameters":[],"results":[]})");
         d.Relations = {Child(1, 2, "parameter", 0)};
       },
       "FUNCTION contract on node 1 disagrees with parameter graph"},
      {"CONVERSION of another target",
       [&](UniversalASTDocument& d) {
         one(d, "ConvertExpr", R"({"kind":"conversion","type_ref":{"kind":"integer"}})", "CONVERSION",
             R"({"target_type":{"kind":"string"}})");
       },
       "CONVERSION contract on node 1 disagrees with target type fact"},
      {"a node that does not decode",
       [&](UniversalASTDocument& d) {
         // The contract itself agrees with the graph, so the error comes from decoding the node,
         // and it names both the node and the field.
         one(d, "CallExpr", R"({"kind":3})", "CALL", R"({"arguments":[]})");
       },
       "node 1 field kind: json: cannot unmarshal number 3 into value of type string"},
      {"the first contract of the kind is the one checked",
       [&](UniversalASTDocument& d) {
         // Entry 0 has an empty convention and would fail, but the first reference points to entry
         // 1, and the check goes no further for this kind. The order in ContractRefs decides, not
         // the order in the table.
         one(d, "ABIContract", R"({"kind":"abi"})", "ABI", R"({"calling_convention":""})");
         d.ContractTable.push_back(Entry(1, "ABI", R"({"calling_convention":"c"})"));
         d.ContractRefs = {{1, 1, "abi"}, {1, 0, "other"}};
       },
       ""},
      {"a reference to no node, outside the table: skipped",
       [&](UniversalASTDocument& d) {
         // These replace the good reference: node 9 does not exist, and 7 and -3 lie outside a
         // table of one entry.
         one(d, "ABIContract", R"({"kind":"abi"})", "ABI", R"({"calling_convention":"c"})");
         d.ContractRefs = {{9, 0, "abi"}, {1, 7, "abi"}, {1, -3, "abi"}};
       },
       ""},
      {"a payload that does not read strictly",
       [&](UniversalASTDocument& d) { one(d, "SymbolRef", R"({"kind":"identifier"})", "SYMBOL", R"({"identity":"x","y":1})"); },
       "json: unknown field \"y\""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    c.setup(d);
    EXPECT_EQ(validatePhaseOneContractConsumers(&d).Text(), c.error) << c.name;
  }
  EXPECT_FALSE(validatePhaseOneContractConsumers(nullptr));
}

// The entry's kind decides which fact is compared: effects for EFFECT, the evaluation order for
// CONTROL, the kind for LIFETIME, the mode for NULLABLE and OWNERSHIP, the model for EXCEPTION.
TEST(ExtendedConsumers, SixFactsAgainstTheNode) {
  struct Case {
    const char* name;
    std::string fields;
    std::string kind;
    std::string payload;
    std::string error;
  };
  // A fact missing on the node passes, and so does a contract without effects or with ownership
  // "unknown"; an empty ownership mode does not. Effects compare as sets, so read, write, read
  // equals write, read, but the message keeps the contract's own order, write|read. The payload is
  // decoded strictly even if the node has nothing to compare. A node that does not decode is
  // skipped, where the phase-one check reports it.
  const std::vector<Case> cases = {
      {"effects as sets", R"({"kind":"b","effects":["read","write","read"]})", "EFFECT", R"({"effects":["write","read"]})", ""},
      {"effects differ", R"({"kind":"b","effects":["read"]})", "EFFECT", R"({"effects":["write","read"]})",
       "semantic contract mismatch node=1 fact=effects graph=read contract=write|read"},
      {"no contract effects", R"({"kind":"b","effects":["read"]})", "EFFECT", R"({"purity":"pure"})", ""},
      {"evaluation order differs", R"({"kind":"b","operation":{"semantics":{"evaluation_order":"ltr"}}})", "CONTROL",
       R"({"evaluation_order":"rtl"})", "semantic contract mismatch node=1 fact=evaluation_order graph=ltr contract=rtl"},
      {"no evaluation order passes", R"({"kind":"b"})", "CONTROL", R"({"evaluation_order":"rtl"})", ""},
      {"lifetime", R"({"kind":"b","type_ref":{"lifetime":"static"}})", "LIFETIME", R"({"kind":"scoped"})",
       "semantic contract mismatch node=1 fact=lifetime graph=static contract=scoped"},
      {"nullable", R"({"kind":"b","type_ref":{"nullable":"yes"}})", "NULLABLE", R"({"mode":"no"})",
       "semantic contract mismatch node=1 fact=nullable graph=yes contract=no"},
      {"exception model", R"({"kind":"b","operation":{"semantics":{"error_model":"panic"}}})", "EXCEPTION",
       R"({"model":"result"})", "semantic contract mismatch node=1 fact=exception_model graph=panic contract=result"},
      {"ownership unknown passes", R"({"kind":"b","type_ref":{"ownership":"owned"}})", "OWNERSHIP", R"({"mode":"unknown"})", ""},
      {"ownership empty differs", R"({"kind":"b","type_ref":{"ownership":"owned"}})", "OWNERSHIP", R"({"mode":""})",
       "semantic contract mismatch node=1 fact=ownership graph=owned contract="},
      {"ownership equal", R"({"kind":"b","type_ref":{"ownership":"owned"}})", "OWNERSHIP", R"({"mode":"owned"})", ""},
      {"other kinds pass", R"({"kind":"b","type_ref":{"ownership":"owned"}})", "MEMORY", R"({"access":"x"})", ""},
      {"strict decoding first, whatever the node states", R"({"kind":"b"})", "OWNERSHIP", R"({"mode":"x","extra":1})",
       "json: unknown field \"extra\""},
      {"a node that does not decode is skipped", R"({"kind":"","type_ref":{"ownership":"owned"}})", "OWNERSHIP",
       R"({"mode":"borrowed"})", ""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    d.Nodes = {NodeOf(1, "Scope", c.fields)};
    d.ContractTable = {Entry(0, c.kind, c.payload)};
    // Beside the real reference, each row carries one to an absent node 2 and one to index 5
    // outside the table, so skipping both is tested throughout. The role "any" plays no part in
    // choosing the check.
    d.ContractRefs = {{1, 0, "any"}, {2, 0, "any"}, {1, 5, "any"}};
    Error err = validateExtendedContractConsumers(&d);
    EXPECT_EQ(err.Text(), c.error) << c.name;
    // Mismatches carry a typed error that callers can reach through As; the row about strict
    // decoding has a plain JSON error and is left out.
    if (err && c.error.rfind("semantic contract mismatch", 0) == 0) {
      const auto* mismatch = err.As<semanticContractMismatchError>();
      ASSERT_NE(mismatch, nullptr) << c.name;
      EXPECT_EQ(mismatch->NodeID, 1);
    }
  }
  EXPECT_FALSE(validateExtendedContractConsumers(nullptr));
}

}  // namespace
}  // namespace qm
