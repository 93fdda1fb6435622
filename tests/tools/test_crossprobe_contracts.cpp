// End-to-end tests of the contract steps of the document check: universal AST
// documents with stored contract tables sent in the mode
// "from-semantic-document" to the built crossprobe, one response per broken
// table, all in one batch; valid tables pass on to emission.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../backend/uast/uast_builders.h"
#include "../testing/crossprobe_run.h"
#include "backend/uast/construct.h"
#include "backend/uast/contract_table.h"
#include "backend/uast/surface.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testuast;

// Unlike a fixture that sends source programs, this one needs no check that crossprobe can parse
// them: each request carries a document already built here and written as JSON.
class CrossprobeContracts : public testutil::ScratchDirTest {};

// Builds a stored table entry whose hash matches its content. The hash covers the kind and the
// canonical payload but not the id, so a case can renumber an entry without making its hash wrong.
// The kind is hashed as given, even an unknown one such as "memory_order", which lets the kind be
// the only thing wrong with that entry.
SemanticContract Entry(int64_t id, std::string kind, std::string_view payload) {
  SemanticContract c;
  c.ID = id;
  c.Kind = std::move(kind);
  c.Payload = J(payload);
  auto canonical = canonicalContractPayload(c.Payload);
  // A payload with no canonical form leaves the hash unset instead of failing here, so the broken
  // entry can still be sent.
  if (canonical.ok()) c.Hash = semanticContractHash(c.Kind, *canonical);
  return c;
}

const char* kOrder = R"({"order":"seq_cst"})";

// A block holding a call with one argument.
UniversalASTDocument CallDoc() {
  UniversalASTDocument doc = NewDoc("python");
  doc.Evaluation = "eager_left_to_right";
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
               Node(2, "LiteralExpr", {{"kind", Text("literal")}})};
  // The block (0) holds the call (1) as a statement and the call holds the literal (2) as its
  // argument. A case that removes nodes must drop these links too, or they would name nodes that
  // are gone.
  doc.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0)};
  return doc;
}

// A canonicalise-only document whose stored table is trusted: one stored
// entry referenced by the block, and `node` added as node 3.
UniversalASTDocument Cached(UniversalASTNode node) {
  UniversalASTDocument doc = NewDoc("python");
  doc.Metadata["frontend_route"] = "CANONICALIZE_ONLY";
  doc.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "pass\n"));
  doc.ContractSchema = "quillmorph.semantic-contracts.v2";
  // The single entry has id 0 and a matching hash, and the reference below reads as node 0,
  // contract 0, role "note". Cases break one of these at a time.
  doc.ContractTable = {Entry(0, "MEMORY_ORDER", kOrder)};
  doc.ContractRefs = {{0, 0, "note"}};
  // Replaces whatever id the caller gave, which is why the errors expected for these documents
  // name node 3. Node ids may have gaps (0, then 3), while the ids of a cached contract table may
  // not.
  node.ID = 3;
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}), std::move(node)};
  return doc;
}

struct Case {
  const char* name;
  std::function<UniversalASTDocument()> doc;
  // The text is compared whole with the response's error. Empty does not mean a response without
  // an error: the test then expects the refusal that emission gives.
  std::string error;  // empty: the check passes and emission answers
};

// Each request's id is its index in `cases`, which the test uses to match responses to cases. The
// document is JSON text carried inside a JSON string, so it is marshalled first and then quoted.
std::string Batch(const std::vector<Case>& cases) {
  std::string batch = "[";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto text = json::Marshal(cases[i].doc());
    EXPECT_TRUE(text.ok()) << cases[i].name;
    if (i > 0) batch += ",";
    // A document that cannot be marshalled is sent as empty code rather than skipped, which keeps
    // one request per case and the indexes aligned.
    batch += R"({"id":")" + std::to_string(i) + R"(","mode":"from-semantic-document","target":"go","code":)" +
             json::Quoted(text.ok() ? *text : "") + "}";
  }
  return batch + "]";
}

TEST_F(CrossprobeContracts, EveryReachableTableErrorIsAnswered) {
  // Wraps a change into a builder that applies it to a fresh CallDoc on every call, so no case
  // sees another's edits. The change is captured by value because the parameter is gone by the
  // time the builder runs.
  auto with = [](std::function<void(UniversalASTDocument&)> change) {
    return [change] {
      UniversalASTDocument d = CallDoc();
      change(d);
      return d;
    };
  };
  const std::vector<Case> cases = {
      {"stored hash wrong", with([](UniversalASTDocument& d) {
         d.ContractTable = {Entry(4, "MEMORY_ORDER", kOrder)};
         d.ContractTable[0].Hash = std::string(64, 'a');
       }),
       "contract 4 hash mismatch"},
      {"reference to a missing contract", with([](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kOrder)};
         d.ContractRefs = {{1, 5, "note"}};
       }),
       "contract reference 1 points to missing contract 5"},
      {"reference without role", with([](UniversalASTDocument& d) {
         // Node 1 and contract 0 both exist, so the empty role is all that is wrong.
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kOrder)};
         d.ContractRefs = {{1, 0, ""}};
       }),
       "invalid contract reference"},
      {"negative contract id", with([](UniversalASTDocument& d) { d.ContractTable = {Entry(-1, "MEMORY_ORDER", kOrder)}; }),
       "invalid semantic contract envelope"},
      {"unknown kind", with([](UniversalASTDocument& d) { d.ContractTable = {Entry(0, "memory_order", kOrder)}; }),
       "unknown semantic contract kind \"memory_order\""},
      {"unknown payload key", with([](UniversalASTDocument& d) {
         d.ContractTable = {Entry(0, "MEMORY_ORDER", R"({"order":"x","scope":"y"})")};
       }),
       "contract MEMORY_ORDER payload schema: json: unknown field \"scope\""},
      {"payload that is no object", with([](UniversalASTDocument& d) { d.ContractTable = {Entry(0, "CALL", R"(["x"])")}; }),
       "contract CALL payload schema: contract payload must be a JSON object"},
      {"reference to a node id no node has", with([](UniversalASTDocument& d) {
         d.Nodes.resize(1);  // no derived contracts: the stored entry keeps id 0
         d.Relations.clear();
         d.ContractTable = {Entry(0, "MEMORY_ORDER", kOrder)};
         d.ContractRefs = {{17, 0, "memory_order"}};
       }),
       "invalid semantic contract reference node=17 contract=0"},
      {"stored contract that disagrees with its node", with([](UniversalASTDocument& d) {
         // The node says "read" while the stored entry says "write". The entry's own hash is
         // right, so the disagreement is what gets reported.
         d.Nodes[0].Fields["effects"] = J(R"(["read"])");
         d.ContractTable = {Entry(0, "EFFECT", R"({"effects":["write"],"purity":"pure"})")};
         d.ContractRefs = {{0, 0, "audit"}};
       }),
       "semantic contract mismatch node=0 fact=effects graph=read contract=write"},
      {"cache ids", [] {
         UniversalASTDocument d = Cached(Node(0, "Scope", {{"kind", Text("block")}}));
         d.ContractTable[0].ID = 1;
         // The reference moves to id 1 along with the entry, so it still resolves, and the hash
         // still matches. What remains wrong is that the ids do not start at 0.
         d.ContractRefs = {{0, 1, "note"}};
         return d;
       },
       "canonical contract cache IDs must be contiguous"},
      {"cache hash", [] {
         UniversalASTDocument d = Cached(Node(0, "Scope", {{"kind", Text("block")}}));
         d.ContractTable[0].Hash.clear();
         return d;
       },
       "canonical contract cache hash mismatch at contract 0"},
      {"cached table lacks FUNCTION", [] { return Cached(Node(0, "FunctionDecl", {{"kind", Text("function")}})); },
       "function node 3 lacks interned FUNCTION contract"},
      {"cached table lacks CALL", [] { return Cached(Node(0, "CallExpr", {{"kind", Text("call")}})); },
       "call node 3 lacks interned CALL contract"},
      {"cached table lacks NUMERIC",
       [] { return Cached(Node(0, "LiteralExpr", {{"kind", Text("literal")}, {"type_ref", J(R"({"kind":"float"})")}})); },
       "numeric node 3 lacks interned NUMERIC contract"},
      {"cached table lacks CONVERSION", [] { return Cached(Node(0, "ConvertExpr", {{"kind", Text("conversion")}})); },
       "conversion node 3 lacks interned CONVERSION contract"},
      {"cached table lacks ABI", [] {
         return Cached(Node(0, "ABIContract", {{"kind", Text("abi")}, {"abi_contract", J(R"({"symbol":"puts"})")}}));
       },
       "ABI node 3 lacks interned ABI contract"},
      {"cached table lacks SYMBOL",
       [] { return Cached(Node(0, "SymbolRef", {{"kind", Text("identifier")}, {"name", Text("x")}})); },
       "symbol node 3 lacks interned SYMBOL contract"},
      // Valid tables: emission answers; its execution graph refuses these
      // hand-made documents.
      {"derived contracts only", [] { return CallDoc(); }, ""},
      {"stored entries, unsupported and unknown roles", with([](UniversalASTDocument& d) {
         // Outside the cached route, ids with gaps (3 and 8) and an entry without a hash are
         // accepted. The two payloads differ only in spacing.
         d.ContractTable = {Entry(3, "MEMORY_ORDER", kOrder), Entry(8, "MEMORY_ORDER", R"({ "order" : "seq_cst" })")};
         d.ContractTable[1].Hash.clear();
         d.ContractRefs = {{1, 3, "io"}, {2, 8, "audit"}};
       }),
       ""},
      {"cached table with every needed contract", [] {
         // The same node with a name is refused above for lacking a SYMBOL contract; without one
         // it needs none, so the one stored entry is enough.
         UniversalASTDocument d = Cached(Node(0, "SymbolRef", {{"kind", Text("identifier")}}));
         return d;
       },
       ""},
  };
  testutil::CrossprobeResult r = Run(Batch(cases));
  // A refused document is answered in its own response and does not fail the run, so the status is
  // 0 although every case here ends in an error.
  ASSERT_EQ(r.status, 0) << r.err;
  auto out = json::Parse(r.out);
  ASSERT_TRUE(out.ok() && out->is_array()) << r.out.substr(0, 2000);
  ASSERT_EQ(out->items().size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const json::Value& response = out->items()[i];
    ASSERT_EQ(response.Find("id")->text(), std::to_string(i));
    const json::Value* error = response.Find("error");
    ASSERT_NE(error, nullptr) << cases[i].name;
    // A valid table is recognised by this later refusal: getting it instead of a contract error
    // shows that the document passed the table checks.
    const std::string want =
        cases[i].error.empty()
            ? "universal AST payload is represented but has no executable lowering in the direct UAST runtime"
            : cases[i].error;
    EXPECT_EQ(error->text(), want) << cases[i].name;
  }
}

}  // namespace
}  // namespace qm
