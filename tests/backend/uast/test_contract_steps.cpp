// The contract steps of the document check: normalisation (stored entries
// interned, references kept, dropped or replaced, derived contracts added,
// the fast path of a canonicalise-only document) and the check of the
// finished table, on small hand-built documents.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backend/uast/construct.h"
#include "backend/uast/contract_steps.h"
#include "backend/uast/contract_table.h"
#include "backend/uast/surface.h"
#include "support/json.h"
#include "uast_builders.h"

namespace qm {
namespace {
namespace contract_steps_test {

using namespace testuast;

// Builds a stored table entry by hand. The hash is taken over the canonical text of the payload,
// not over the spelling passed in. It stays empty when `hashed` is false, or when the payload has
// no canonical form, as with the array `[1]` used below.
SemanticContract Entry(int64_t id, std::string kind, std::string_view payload, bool hashed = true) {
  SemanticContract c;
  c.ID = id;
  c.Kind = std::move(kind);
  c.Payload = J(payload);
  auto canonical = canonicalContractPayload(c.Payload);
  if (hashed && canonical.ok()) c.Hash = semanticContractHash(c.Kind, *canonical);
  return c;
}

// Argument order is node id, contract id, role, so `Ref(0, 4, "note")` ties node 0 to the entry
// whose ID is 4. Before normalisation that number is matched against entry IDs, not table
// positions.
SemanticContractReference Ref(int64_t node, int64_t contract, std::string role) {
  return {node, contract, std::move(role)};
}

// Nodes that derive no contract: a block and a statement.
UniversalASTDocument Plain() {
  // The ids 0 and 1 are taken here, so cases that append nodes go on with 2 and 3.
  UniversalASTDocument d;
  d.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}), Node(1, "Scope", {{"kind", Text("block")}})};
  return d;
}

// Joins schema, table and references into one string, so a single comparison catches a change in
// ids, hashes, payloads or order. A part that fails to marshal adds empty text.
std::string TableText(const UniversalASTDocument& d) {
  auto table = json::Marshal(d.ContractTable);
  auto refs = json::Marshal(d.ContractRefs);
  return d.ContractSchema + "|" + (table.ok() ? *table : "") + "|" + (refs.ok() ? *refs : "");
}

// Already in canonical form, one key and no blanks. That lets the tests hash this text directly
// and compare it with a written payload.
const char* kMemoryOrder = R"({"order":"seq_cst"})";

// With no entry and no reference left at the end, the schema name is cleared too, even if one was
// stored.
TEST(ContractNormalisation, NothingStoredNothingDerived) {
  UniversalASTDocument d = Plain();
  d.ContractSchema = "stale";
  // An Error converts to true on failure, so ASSERT_FALSE here means that the call succeeded.
  ASSERT_FALSE(normalizeUniversalContracts(d));
  EXPECT_EQ(d.ContractSchema, "");
  EXPECT_TRUE(d.ContractTable.empty());
  EXPECT_TRUE(d.ContractRefs.empty());
  EXPECT_FALSE(validateUniversalContractTable(d));
}

// Each case edits a fresh plain document and runs the normalisation. An empty `error` means
// success is expected; `check` then inspects the result.
TEST(ContractNormalisation, StoredEntriesAndReferences) {
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> setup;
    std::string error;
    std::function<void(const UniversalASTDocument&)> check;
  };
  const std::vector<Case> cases = {
      {"payloads differing in key order and blanks become one entry",
       [](UniversalASTDocument& d) {
         // The two spellings share one canonical text and so one hash. Entries 4 and 9 collapse
         // into a single entry with ID 0.
         d.ContractTable = {Entry(4, "TEXT", R"({"encoding":"utf-8","index_unit":"byte"})"),
                            Entry(9, "TEXT", R"({ "index_unit" : "byte", "encoding" : "utf-8" })")};
         // Both references must be rewritten along with the merge: 4 becomes 0 and 9 becomes 0.
         // Their nodes differ, so neither replaces the other.
         d.ContractRefs = {Ref(0, 4, "note"), Ref(1, 9, "note")};
       },
       "",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.ContractTable.size(), 1u);
         EXPECT_EQ(d.ContractTable[0].ID, 0);
         ASSERT_EQ(d.ContractRefs.size(), 2u);
         EXPECT_EQ(d.ContractRefs[0].ContractID, 0);
         EXPECT_EQ(d.ContractRefs[1].ContractID, 0);
         EXPECT_EQ(d.ContractSchema, "quillmorph.semantic-contracts.v2");
       }},
      {"an empty stored hash is filled in",
       [](UniversalASTDocument& d) { d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder, false)}; },
       "",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.ContractTable.size(), 1u);
         // The expected hash is computed from the literal text, independently of the entry, so it
         // also pins the kind and canonical payload as the inputs of the hash.
         EXPECT_EQ(d.ContractTable[0].Hash, semanticContractHash("MEMORY_ORDER", kMemoryOrder));
         EXPECT_TRUE(d.ContractRefs.empty());  // an unreferenced entry stays
       }},
      {"a wrong stored hash names the entry's id",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(7, "MEMORY_ORDER", kMemoryOrder)};
         // A real hash of another payload, `{}`, so the case tests a mismatch and not an absent
         // hash, which would simply be filled in.
         d.ContractTable[0].Hash = semanticContractHash("MEMORY_ORDER", "{}");
       },
       "contract 7 hash mismatch", nullptr},
      {"a payload that is no object fails the entry check",
       [](UniversalASTDocument& d) { d.ContractTable = {Entry(0, "MEMORY_ORDER", "[1]")}; },
       "contract MEMORY_ORDER payload schema: contract payload must be a JSON object", nullptr},
      {"an entry without payload",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // The entry is built complete first and loses its payload afterwards, so kind and hash
         // are in order and the empty payload is what gets reported.
         d.ContractTable[0].Payload = json::Value();
       },
       "unexpected end of JSON input at offset 0", nullptr},
      {"an entry of an unknown kind",
       [](UniversalASTDocument& d) { d.ContractTable = {Entry(0, "ATOMICITY", "{}")}; },
       "unknown semantic contract kind \"ATOMICITY\"", nullptr},
      {"an envelope with a negative id",
       [](UniversalASTDocument& d) { d.ContractTable = {Entry(-2, "MEMORY_ORDER", kMemoryOrder)}; },
       "invalid semantic contract envelope", nullptr},
      {"a reference to a missing contract, before its node and role are looked at",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // This reference has a negative node, a missing contract and an empty role at once. The
         // expected message fixes which of the three is reported: the contract lookup comes first.
         d.ContractRefs = {Ref(-1, 3, "")};
       },
       "contract reference -1 points to missing contract 3", nullptr},
      {"a reference with a negative node id",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // Contract 0 exists, so the lookup succeeds and the negative node id is what fails.
         d.ContractRefs = {Ref(-1, 0, "note")};
       },
       "invalid contract reference", nullptr},
      {"a reference with an empty role",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         d.ContractRefs = {Ref(1, 0, "")};
       },
       "invalid contract reference", nullptr},
      {"of two references with one node and role the later survives",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder), Entry(1, "MEMORY_ORDER", R"({"order":"relaxed"})")};
         // Both references have the key node 1, role "note", and point to different contracts. The
         // one stored last wins, which leaves the reference to "relaxed".
         d.ContractRefs = {Ref(1, 0, "note"), Ref(1, 1, "note")};
       },
       "",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.ContractRefs.size(), 1u);
         // After normalisation an entry's ID equals its position, so the contract id can be used
         // as an index. A fixed index would not do, since the position depends on the hashes.
         const SemanticContract& entry = d.ContractTable[static_cast<std::size_t>(d.ContractRefs[0].ContractID)];
         EXPECT_EQ(entry.Payload.Find("order")->text(), "relaxed");
       }},
      {"a known role the node does not support is dropped, its contract stays",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // Nodes 0 and 1 are blocks, so neither supports "call", "io" or "handle". Dropping the
         // references does not remove the entry they pointed to.
         d.ContractRefs = {Ref(0, 0, "call"), Ref(0, 0, "io"), Ref(1, 0, "handle")};
       },
       "",
       [](const UniversalASTDocument& d) {
         EXPECT_TRUE(d.ContractRefs.empty());
         EXPECT_EQ(d.ContractTable.size(), 1u);
       }},
      {"roles outside the families survive, sorted by node then role",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // "Call" with a capital is not the known role "call", so it is kept. Within node 1 it
         // sorts before "zeta", which gives the order 0:note, 1:Call, 1:zeta.
         d.ContractRefs = {Ref(1, 0, "zeta"), Ref(0, 0, "note"), Ref(1, 0, "Call")};
       },
       "",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.ContractRefs.size(), 3u);
         EXPECT_EQ(d.ContractRefs[0].NodeID, 0);
         EXPECT_EQ(d.ContractRefs[1].Role, "Call");
         EXPECT_EQ(d.ContractRefs[2].Role, "zeta");
         EXPECT_FALSE(validateUniversalContractTable(d));
       }},
      {"a reference to a node id no node has survives, then fails the table check",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // Normalisation accepts node id 42 because it is not negative. That some node must carry
         // the id is enforced by the table check, as the case goes on to show.
         d.ContractRefs = {Ref(42, 0, "memory_order")};
       },
       "",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.ContractRefs.size(), 1u);
         EXPECT_EQ(validateUniversalContractTable(d).Text(), "invalid semantic contract reference node=42 contract=0");
       }},
      {"ids need not be contiguous: the table is renumbered in hash order",
       [](UniversalASTDocument& d) {
         // The stored ids 30, 10 and 20 become 0, 1 and 2 by ascending hash. Neither the old ids
         // nor the stored order decide the new place.
         d.ContractTable = {Entry(30, "MEMORY_ORDER", kMemoryOrder), Entry(10, "MEMORY_ORDER", R"({"order":"a"})"),
                            Entry(20, "MEMORY_ORDER", R"({"order":"b"})")};
         d.ContractRefs = {Ref(0, 30, "note")};
       },
       "",
       [](const UniversalASTDocument& d) {
         ASSERT_EQ(d.ContractTable.size(), 3u);
         for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(d.ContractTable[i].ID, static_cast<int64_t>(i));
         EXPECT_LT(d.ContractTable[0].Hash, d.ContractTable[1].Hash);
         EXPECT_LT(d.ContractTable[1].Hash, d.ContractTable[2].Hash);
         // The reference to 30 has to follow its entry to the new position. It is checked through
         // the payload because the new id depends on the hash order.
         const SemanticContract& entry = d.ContractTable[static_cast<std::size_t>(d.ContractRefs[0].ContractID)];
         EXPECT_EQ(entry.Payload.Find("order")->text(), "seq_cst");
       }},
      {"a later entry with a repeated id stands for that id",
       [](UniversalASTDocument& d) {
         // The payloads differ, so both entries stay in the table. The repeated id 5 resolves to
         // the second one, and the reference ends at "a".
         d.ContractTable = {Entry(5, "MEMORY_ORDER", kMemoryOrder), Entry(5, "MEMORY_ORDER", R"({"order":"a"})")};
         d.ContractRefs = {Ref(0, 5, "note")};
       },
       "",
       [](const UniversalASTDocument& d) {
         EXPECT_EQ(d.ContractTable.size(), 2u);
         const SemanticContract& entry = d.ContractTable[static_cast<std::size_t>(d.ContractRefs[0].ContractID)];
         EXPECT_EQ(entry.Payload.Find("order")->text(), "a");
       }},
      {"a stored payload keeps its number text",
       [](UniversalASTDocument& d) {
         // The blank after the comma must go while the number 2 is still written as `2`, not in
         // another form such as `2.0`.
         d.ContractTable = {Entry(0, "SHAPE", R"({"length":2, "length_kind":"fixed","order":"row"})")};
       },
       "",
       [](const UniversalASTDocument& d) {
         auto text = json::Write(d.ContractTable[0].Payload);
         ASSERT_TRUE(text.ok());
         EXPECT_EQ(*text, R"({"length":2,"length_kind":"fixed","order":"row"})");
       }},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d = Plain();
    c.setup(d);
    // Taken after the setup and before the call, so a failing case can show that the schema, table
    // and references were left untouched.
    const std::string before = TableText(d);
    Error err = normalizeUniversalContracts(d);
    EXPECT_EQ(err.Text(), c.error) << c.name;
    if (err) {
      // A failed normalisation changes nothing.
      EXPECT_EQ(TableText(d), before) << c.name;
      // The checks below expect a normalised table, so a failed case stops here.
      continue;
    }
    if (c.check) c.check(d);
    // Run on its own output it gives the same bytes.
    const std::string once = TableText(d);
    // A document may be normalised again after it was stored, so ids, hashes and order must
    // already be stable after the first run.
    ASSERT_FALSE(normalizeUniversalContracts(d)) << c.name;
    EXPECT_EQ(TableText(d), once) << c.name;
  }
}

// A call node with one argument: derived contracts join the stored ones, and
// a derived reference replaces a stored one with the same node and role.
TEST(ContractNormalisation, DerivedContractsReplaceStoredReferences) {
  UniversalASTDocument d;
  // This value reaches the derived CALL contract as its `evaluation_order`, which is read back
  // below.
  d.Evaluation = "eager_left_to_right";
  d.Nodes = {Node(0, "CallExpr", {{"kind", Text("call")}}), Node(1, "LiteralExpr", {{"kind", Text("literal")}})};
  d.Relations = {Child(0, 1, "argument", 0)};
  // The stored payload says "virtual" and "lazy", values the derived contract does not have, so
  // the result shows which of the two the reference ends up with.
  d.ContractTable = {Entry(0, "CALL", R"({"arguments":[],"call_kind":"virtual","evaluation_order":"lazy"})")};
  d.ContractRefs = {Ref(0, 0, "call")};
  ASSERT_FALSE(normalizeUniversalContracts(d));
  // Stored CALL, derived CALL, DISPATCH and VALUE_CATEGORY of the call,
  // VALUE_CATEGORY of the literal.
  EXPECT_EQ(d.ContractTable.size(), 5u);
  std::vector<std::string> roles;
  // Written as "node:role", for example "0:call", so one vector comparison covers the number of
  // references, their keys and their order.
  for (const SemanticContractReference& r : d.ContractRefs) roles.push_back(std::to_string(r.NodeID) + ":" + r.Role);
  EXPECT_EQ(roles, (std::vector<std::string>{"0:call", "0:dispatch", "0:value_category", "1:value_category"}));
  // The first reference is 0:call. It now leads to the derived contract, while the stored CALL
  // entry remains in the table with no reference to it.
  const SemanticContract& call = d.ContractTable[static_cast<std::size_t>(d.ContractRefs[0].ContractID)];
  EXPECT_EQ(call.Payload.Find("call_kind")->text(), "unknown");
  EXPECT_EQ(call.Payload.Find("evaluation_order")->text(), "eager_left_to_right");
  EXPECT_FALSE(validateUniversalContractTable(d));
  const std::string once = TableText(d);
  // On this second run the contracts derived again must fall together with the entries already
  // present, or the table would grow past five.
  ASSERT_FALSE(normalizeUniversalContracts(d));
  EXPECT_EQ(TableText(d), once);
}

// Meets the conditions of the fast path: route, surface, schema name and at least one reference.
// The content is chosen so that the full path would treat it differently: the references are out
// of node order, and node 0 is a block carrying the role "call".
UniversalASTDocument CanonicalizeOnly() {
  UniversalASTDocument d = Plain();
  d.Metadata["frontend_route"] = "CANONICALIZE_ONLY";
  d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "x = 1\n"));
  d.ContractSchema = "quillmorph.semantic-contracts.v2";
  // The blanks in the first payload do not upset its hash, which covers the canonical text. They
  // are there to show that the fast path still rewrites the payload.
  d.ContractTable = {Entry(0, "MEMORY_ORDER", R"({ "order" : "seq_cst" })"), Entry(1, "MEMORY_ORDER", R"({"order":"a"})")};
  d.ContractRefs = {Ref(1, 1, "note"), Ref(0, 0, "call")};
  return d;
}

TEST(ContractNormalisation, FastPathOfACanonicaliseOnlyDocument) {
  {
    // Trusted as interned: payloads canonical, references and order kept,
    // nothing derived, no reference dropped.
    UniversalASTDocument d = CanonicalizeOnly();
    ASSERT_FALSE(normalizeUniversalContracts(d));
    ASSERT_EQ(d.ContractTable.size(), 2u);
    EXPECT_EQ(*json::Write(d.ContractTable[0].Payload), kMemoryOrder);
    ASSERT_EQ(d.ContractRefs.size(), 2u);
    // The reference of node 1 is still first; the full path would have sorted node 0 before it.
    EXPECT_EQ(d.ContractRefs[0].NodeID, 1);
    EXPECT_EQ(d.ContractRefs[1].Role, "call");
  }
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> change;
    std::string error;
  };
  // The first three cases stay on the fast path, seen from the "canonical contract cache"
  // messages. The others break one condition and add a defect that the two paths treat
  // differently. With ids 0 and 2, the full path finds no contract 1 for the reference of node 1;
  // an empty hash it fills in without an error.
  const std::vector<Case> cases = {
      {"ids not contiguous", [](UniversalASTDocument& d) { d.ContractTable[1].ID = 2; },
       "canonical contract cache IDs must be contiguous"},
      {"empty hash", [](UniversalASTDocument& d) { d.ContractTable[1].Hash.clear(); },
       "canonical contract cache hash mismatch at contract 1"},
      {"wrong hash", [](UniversalASTDocument& d) { d.ContractTable[0].Hash = d.ContractTable[1].Hash; },
       "canonical contract cache hash mismatch at contract 0"},
      // Without any one condition the full path runs, with its own errors.
      {"no surface", [](UniversalASTDocument& d) { d.Surface.reset(), d.ContractTable[1].ID = 2; },
       "contract reference 1 points to missing contract 1"},
      {"other route", [](UniversalASTDocument& d) { d.Metadata["frontend_route"] = "TABLES", d.ContractTable[1].ID = 2; },
       "contract reference 1 points to missing contract 1"},
      {"no references, empty hash accepted",
       [](UniversalASTDocument& d) { d.ContractRefs.clear(), d.ContractTable[1].Hash.clear(); }, ""},
      {"other schema", [](UniversalASTDocument& d) { d.ContractSchema = "v1", d.ContractTable[1].Hash.clear(); }, ""},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d = CanonicalizeOnly();
    c.change(d);
    EXPECT_EQ(normalizeUniversalContracts(d).Text(), c.error) << c.name;
  }
}

// Calls the table check alone. Nothing is derived or renumbered first, so each setup must supply
// the finished table itself, and a contract that a node needs but lacks is reported.
TEST(ContractTableCheck, FinishedTables) {
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> setup;
    std::string error;
  };
  // Adds function node 2 together with the FUNCTION contract it needs, replacing the table and
  // references. In the cases that append a node 3, node 2 is thereby satisfied and the failure
  // comes from node 3.
  auto function_node = [](UniversalASTDocument& d, std::string role) {
    d.Nodes.push_back(Node(2, "FunctionDecl", {{"kind", Text("function")}}));
    d.ContractTable = {Entry(0, "FUNCTION", R"({"parameters":[],"results":[]})")};
    d.ContractRefs = {Ref(2, 0, std::move(role))};
  };
  const std::vector<Case> cases = {
      {"nothing", [](UniversalASTDocument&) {}, ""},
      {"schema",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         d.ContractSchema = "quillmorph.semantic-contracts.v1";
       },
       "unsupported semantic contract schema \"quillmorph.semantic-contracts.v1\""},
      {"references alone need the schema",
       [](UniversalASTDocument& d) {
         // Undoes the schema name the loop sets before the setup. The table is empty as well, yet
         // the schema is what gets reported, so it is looked at before the references.
         d.ContractSchema.clear();
         d.ContractRefs = {Ref(0, 0, "note")};
       },
       "unsupported semantic contract schema \"\""},
      {"ids",
       [](UniversalASTDocument& d) { d.ContractTable = {Entry(1, "MEMORY_ORDER", kMemoryOrder)}; },
       "semantic contract IDs must be contiguous and unique"},
      {"an empty hash fails here",
       [](UniversalASTDocument& d) { d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder, false)}; },
       "contract MEMORY_ORDER hash does not match canonical payload"},
      {"contract id past the table",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // With one entry the only valid contract id is 0, so 1 is the first id past the end.
         d.ContractRefs = {Ref(1, 1, "note")};
       },
       "invalid semantic contract reference node=1 contract=1"},
      {"negative contract id",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         d.ContractRefs = {Ref(1, -1, "note")};
       },
       "invalid semantic contract reference node=1 contract=-1"},
      {"blank role",
       [](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
         // A role made of a space and a tab counts as missing, though the string is not empty.
         d.ContractRefs = {Ref(1, 0, " \t")};
       },
       "invalid semantic contract reference node=1 contract=0"},
      {"a FUNCTION contract under another role satisfies a function node",
       [&](UniversalASTDocument& d) { function_node(d, "entry"); }, ""},
      {"a function node without one",
       [&](UniversalASTDocument& d) {
         function_node(d, "entry");
         // Must follow `function_node`, which fills the table. The reference from node 2 to
         // contract 0 remains valid, but the entry there is now of another kind, so the function
         // node is left without its FUNCTION contract.
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kMemoryOrder)};
       },
       "function node 2 lacks interned FUNCTION contract"},
      {"call", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         // The node type is "Scope"; the kind "call" is enough to require a CALL contract.
         d.Nodes.push_back(Node(3, "Scope", {{"kind", Text("call")}}));
       }, "call node 3 lacks interned CALL contract"},
      {"numeric by type", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         // The block kind asks for nothing by itself. The decimal type is what makes a NUMERIC
         // contract necessary.
         d.Nodes.push_back(Node(3, "Scope", {{"kind", Text("block")}, {"type_ref", J(R"({"kind":"decimal"})")}}));
       }, "numeric node 3 lacks interned NUMERIC contract"},
      {"numeric by typed operation", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         // Here there is no `type_ref`; the typed part of the operation is enough, even with an
         // empty type.
         d.Nodes.push_back(Node(3, "Scope", {{"kind", Text("block")},
                                             {"operation", J(R"({"semantics":{},"typed":{"name":"add","type":{}}})")}}));
       }, "numeric node 3 lacks interned NUMERIC contract"},
      {"conversion", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         d.Nodes.push_back(Node(3, "ConvertExpr", {{"kind", Text("cast")}}));
       }, "conversion node 3 lacks interned CONVERSION contract"},
      {"ABI", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         // A calling convention calls for an ABI contract on a plain block too, not just on
         // functions.
         d.Nodes.push_back(Node(3, "Scope", {{"kind", Text("block")}, {"calling_convention", Text("c")}}));
       }, "ABI node 3 lacks interned ABI contract"},
      {"symbol", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         d.Nodes.push_back(Node(3, "SymbolRef", {{"kind", Text("name")}, {"symbol", Text("x")}}));
       }, "symbol node 3 lacks interned SYMBOL contract"},
      {"an identifier without a name needs no SYMBOL contract", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         // Counterpart of the case before: there is no symbol or name to describe, so node 3 may
         // go without a contract.
         d.Nodes.push_back(Node(3, "Scope", {{"kind", Text("identifier")}}));
       }, ""},
      {"a node that does not decode needs nothing", [&](UniversalASTDocument& d) {
         function_node(d, "function");
         // The empty kind keeps the node from decoding, so its type "CallExpr" does not lead to a
         // demand for a CALL contract.
         d.Nodes.push_back(Node(3, "CallExpr", {{"kind", Text("")}}));
       }, ""},
      {"the extended consumer check runs last", [&](UniversalASTDocument& d) {
         d.Nodes.push_back(Node(2, "Scope", {{"kind", Text("block")}, {"effects", J(R"(["read"])")}}));
         // Schema, id, hash and reference are all in order, so the earlier checks pass. What
         // remains is the disagreement between the node's effect "read" and the contract's
         // "write".
         d.ContractTable = {Entry(0, "EFFECT", R"({"effects":["write"],"purity":"unknown"})")};
         d.ContractRefs = {Ref(2, 0, "effect")};
       }, "semantic contract mismatch node=2 fact=effects graph=read contract=write"},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d = Plain();
    // Set before the setup runs, so that the schema cases can overwrite or clear it.
    d.ContractSchema = "quillmorph.semantic-contracts.v2";
    c.setup(d);
    EXPECT_EQ(validateUniversalContractTable(d).Text(), c.error) << c.name;
  }
}

// The check of a table just normalised reads each node once for all of its
// references; the consumer failure it reports is still the first in
// reference order (by node, then role), whatever the order of the nodes.
TEST(ContractTableCheck, ConsumerFailuresOfANormalisedTableInReferenceOrder) {
  struct Case {
    const char* name;
    std::vector<SemanticContractReference> stored;
    std::string error;
  };
  // The stored references use roles outside the known families, so they survive next to the
  // derived ones. Contract 0 says "write" and contract 1 says "io", so the effect named in the
  // message tells which reference failed first.
  const std::vector<Case> cases = {
      {"only derived references", {}, ""},
      {"one stale effect", {Ref(5, 0, "note")}, "semantic contract mismatch node=5 fact=effects graph=read contract=write"},
      {"the later node in the document comes first by id",
       {Ref(5, 0, "note"), Ref(3, 1, "note")},
       "semantic contract mismatch node=3 fact=effects graph=read contract=io"},
      {"within a node the roles in byte order",
       {Ref(3, 0, "zeta"), Ref(3, 1, "alpha")},
       "semantic contract mismatch node=3 fact=effects graph=read contract=io"},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    // Node 5 stands before node 3 on purpose. A check that reported in document order would name
    // node 5 in the third case, where node 3 is expected.
    d.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(5, "Scope", {{"kind", Text("block")}, {"effects", J(R"(["read"])")}}),
               Node(3, "Scope", {{"kind", Text("block")}, {"effects", J(R"(["read"])")}})};
    d.ContractSchema = "quillmorph.semantic-contracts.v2";
    d.ContractTable = {Entry(0, "EFFECT", R"({"effects":["write"],"purity":"unknown"})"),
                       Entry(1, "EFFECT", R"({"effects":["io"],"purity":"unknown"})")};
    // In the first case this is empty. The two stored entries then stay in the table unreferenced,
    // and their effects are not held against a node.
    d.ContractRefs = c.stored;
    // The ids just stored are remapped by the normalisation in this same call, before the effects
    // are compared.
    EXPECT_EQ(normalizeAndValidateUniversalContracts(d).Text(), c.error) << c.name;
  }
}

// Through the whole document check: the table is built and checked, and a
// second check leaves it as it was.
TEST(ContractTableCheck, EveryValidationInternsTheDerivedContracts) {
  // No contract, reference or schema name is set by hand, so what the table holds afterwards was
  // derived during the check.
  UniversalASTDocument d = NewDoc("python");
  d.Evaluation = "eager_left_to_right";
  d.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
             Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
             Node(2, "LiteralExpr", {{"kind", Text("literal")}, {"type_ref", J(R"({"kind":"integer","bits":64})")}})};
  d.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0)};
  // Takes the document by pointer and changes it: the derived table, references and schema name
  // are written into it.
  ASSERT_FALSE(validateUniversalASTDocument(&d));
  EXPECT_EQ(d.ContractSchema, "quillmorph.semantic-contracts.v2");
  std::vector<std::string> refs;
  for (const SemanticContractReference& r : d.ContractRefs) refs.push_back(std::to_string(r.NodeID) + ":" + r.Role);
  // The literal has an integer type and so gets "numeric" besides "value_category". The call has
  // no type and gets no "numeric" reference.
  EXPECT_EQ(refs, (std::vector<std::string>{"1:call", "1:dispatch", "1:value_category", "2:numeric",
                                            "2:value_category"}));
  const std::string once = TableText(d);
  auto text = json::Marshal(d);
  ASSERT_TRUE(text.ok());
  UniversalASTDocument back;
  // Decodes into a new document, so the second check starts from contracts that went through text
  // and not from the ones in memory.
  ASSERT_FALSE(json::Unmarshal(*text, back, json::DecodeMode::Strict));
  ASSERT_FALSE(validateUniversalASTDocument(&back));
  // The derived contracts must match the stored ones in id, hash and order after the round trip,
  // or a saved document would change each time it is loaded and checked.
  EXPECT_EQ(TableText(back), once);
}

}  // namespace contract_steps_test
}  // namespace
}  // namespace qm
