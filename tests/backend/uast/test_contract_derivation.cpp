// Derived contracts: every row of the extended derivation table and of the
// extended role table (whole kind words, letter case), the phase-one
// payloads, and the consumer checks of both groups.
#include <gtest/gtest.h>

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
namespace contract_derivation_test {

using namespace testuast;

// A node from its structural kind and a JSON object of fields.
UniversalASTNode NodeOf(int64_t id, std::string structural, std::string_view fields) {
  UniversalASTNode n = Node(id, std::move(structural));
  json::Value object = J(fields);
  // A JSON null is stored as a field like other values, which the role table needs for its row
  // with "effects" set to null.
  for (const json::Member& m : object.members()) n.Fields[m.first] = m.second;
  return n;
}

// The payloads derived for node `id`, by kind ("A|B" when a kind comes twice).
std::map<std::string, std::string> Derived(const UniversalASTDocument& d, int64_t id) {
  // Grouping by kind gives up the order of derivation, so the checks about order read the
  // candidates directly.
  std::map<std::string, std::string> out;
  auto candidates = deriveUniversalContractCandidates(d);
  EXPECT_TRUE(candidates.ok()) << candidates.error().Text();
  // The failure is already recorded; returning the empty map keeps the loop from reading
  // candidates that do not exist.
  if (!candidates.ok()) return out;
  for (const contractCandidate& c : *candidates) {
    if (c.NodeID != id) continue;
    // Checked here for each candidate of the node, so the tests that go through this helper also
    // hold the role to the kind in lower case.
    EXPECT_EQ(c.Role, lowerText(c.Kind));
    std::string& slot = out[c.Kind];
    // Joining with "|" makes a duplicate visible: no expected payload holds such a joined text, so
    // a kind derived twice fails the comparison instead of hiding its second payload.
    slot += slot.empty() ? c.Payload : "|" + c.Payload;
  }
  return out;
}

// One node and the one kind looked up on it. Other kinds derived from the same node are not
// compared: a pointer type gives both MEMORY and POINTER, and each has a row of its own.
struct Row {
  const char* name;
  // Empty in some rows, which makes the semantic kind in the fields supply the word that the
  // derivation matches.
  std::string structural;
  std::string fields;
  std::string kind;
  std::string payload;  // "-": no candidate of this kind
};

// Each row gets its own document with a single node, so nothing left over from another row can
// bring a contract about. The fixed id 5 is the one passed to Derived.
void RunRows(const std::vector<Row>& rows, const std::function<void(UniversalASTDocument&)>& setup = nullptr) {
  for (const Row& r : rows) {
    UniversalASTDocument d;
    d.Nodes = {NodeOf(5, r.structural, r.fields)};
    if (setup) setup(d);
    auto derived = Derived(d, 5);
    auto it = derived.find(r.kind);
    if (r.payload == "-") {
      // The message reads the payload just when there is one, since the end iterator must not be
      // followed.
      EXPECT_EQ(it, derived.end()) << r.name << ": " << (it == derived.end() ? "" : it->second);
    } else {
      // Fatal, since the next line follows the iterator. It ends this table, so the rows after it
      // do not run.
      ASSERT_NE(it, derived.end()) << r.name;
      EXPECT_EQ(it->second, r.payload) << r.name;
    }
  }
}

// What a node gets when something marks it as touching memory but no member is stated.
const std::string kMemoryUnknown =
    R"({"access":"unknown","addressability":"unknown","aliasing":"unknown","provenance":"unknown","safety":"unknown"})";

// Two questions are tested apart: what makes a node get a contract, and what fills the contract's
// members. A storage field, a reference type or an "alloc" effect is enough for MEMORY, yet none
// of them sets a member. Members without a source read "unknown".
TEST(ExtendedDerivation, MemoryOwnershipReferencePointer) {
  // Effects are read in order and ignore case: Read then store ends as access write, write then
  // load as read. An aliasing of two blanks still triggers MEMORY but is written "unknown", and "
  // heap " is trimmed. The type kind "POINTER" matches, "pointers" does not. For OWNERSHIP the
  // crosswalk field's "owned" beats the type's "borrowed", and a crosswalk that is a bare text
  // still triggers the contract with unknown members. The kind "dereference" gives no REFERENCE,
  // because whole words are compared.
  RunRows({
      {"effects: the last match wins", "Scope", R"({"kind":"block","effects":["Read","store"]})", "MEMORY",
       R"({"access":"write","addressability":"unknown","aliasing":"unknown","provenance":"unknown","safety":"unknown"})"},
      {"effects write then load", "Scope", R"({"kind":"block","effects":["write","load"]})", "MEMORY",
       R"({"access":"read","addressability":"unknown","aliasing":"unknown","provenance":"unknown","safety":"unknown"})"},
      {"effect alloc", "Scope", R"({"kind":"block","effects":["alloc"]})", "MEMORY", kMemoryUnknown},
      {"blank aliasing is set", "Scope", R"({"kind":"block","operation":{"semantics":{"aliasing":"  "}}})", "MEMORY",
       kMemoryUnknown},
      {"reference type", "Scope", R"({"kind":"block","type_ref":{"reference":true}})", "MEMORY", kMemoryUnknown},
      {"pointer type in any case", "Scope", R"({"kind":"block","type_ref":{"kind":"POINTER"}})", "MEMORY",
       R"({"access":"unknown","addressability":"unknown","aliasing":"unknown","provenance":"unknown","safety":"unknown"})"},
      {"provenance field, trimmed", "Scope", R"({"kind":"block","provenance":" heap "})", "MEMORY",
       R"({"access":"unknown","addressability":"unknown","aliasing":"unknown","provenance":"heap","safety":"unknown"})"},
      {"storage field", "Scope", R"({"kind":"block","storage":"stack","memory_safety":"safe"})", "MEMORY",
       R"({"access":"unknown","addressability":"unknown","aliasing":"unknown","provenance":"unknown","safety":"safe"})"},
      {"no memory facts", "Scope", R"({"kind":"block","type_ref":{"kind":"pointers"}})", "MEMORY", "-"},
      {"ownership from the type", "Scope", R"({"kind":"block","type_ref":{"ownership":"borrowed"},"moved":" no "})",
       "OWNERSHIP",
       R"({"borrowed":"unknown","copyable":"unknown","drop":"unknown","mode":"borrowed","moved":"no","passing":"unknown"})"},
      {"ownership crosswalk field wins", "Scope",
       R"({"kind":"block","type_ref":{"ownership":"borrowed"},"ownership":{"type_ownership":"owned","parameter_passing":"move"}})",
       "OWNERSHIP",
       R"({"borrowed":"unknown","copyable":"unknown","drop":"unknown","mode":"owned","moved":"unknown","passing":"move"})"},
      {"parameter passing of the operation", "Scope",
       R"({"kind":"block","operation":{"semantics":{},"parameter_passing":"by_ref"}})", "OWNERSHIP",
       R"({"borrowed":"unknown","copyable":"unknown","drop":"unknown","mode":"unknown","moved":"unknown","passing":"by_ref"})"},
      {"a malformed crosswalk field is ignored", "Scope", R"({"kind":"block","ownership":"owned"})", "OWNERSHIP",
       R"({"borrowed":"unknown","copyable":"unknown","drop":"unknown","mode":"unknown","moved":"unknown","passing":"unknown"})"},
      {"reference type with element", "Scope", R"({"kind":"block","type_ref":{"kind":"Reference","element":{"kind":"integer"}}})",
       "REFERENCE", R"({"kind":"Reference","mutable":"unknown","rebindable":"unknown","target_type":{"kind":"integer"}})"},
      {"reference word, no element", "", R"({"kind":"ReferenceExpr","operation":{"semantics":{"mutation":"rw"}}})",
       "REFERENCE",
       R"({"kind":"unknown","mutable":"rw","rebindable":"unknown","target_type":{"kind":"unknown","type_origin":"derived"}})"},
      {"reference as a substring is no word", "Scope", R"({"kind":"dereference"})", "REFERENCE", "-"},
      {"pointer word", "PointerExpr", R"({"kind":"deref","type_ref":{"nullable":"nullable"}})", "POINTER",
       R"({"address_space":"unknown","arithmetic":"unknown","bounds":"unknown","dereferenceability":"unknown","nullable":"nullable","provenance":"unknown"})"},
      {"address space field", "Scope", R"({"kind":"block","address_space":"global","pointer_arithmetic":"none"})",
       "POINTER",
       R"({"address_space":"global","arithmetic":"none","bounds":"unknown","dereferenceability":"unknown","nullable":"unknown","provenance":"unknown"})"},
      {"pointer type (memory too)", "Scope", R"({"kind":"block","type_ref":{"kind":"pointer"}})", "POINTER",
       R"({"address_space":"unknown","arithmetic":"unknown","bounds":"unknown","dereferenceability":"unknown","nullable":"unknown","provenance":"unknown"})"},
  });
}

// A word is the kind in lower case, taken from the structural kind if there is one and from the
// semantic kind otherwise, and it must match whole. DeferStmt gives "deferstmt", which is not
// "defer", and its semantic kind "defer" does not help; with no structural kind, "Defer" does
// match.
TEST(ExtendedDerivation, LifetimeStorageMutability) {
  // Some fields trigger a contract without filling the member one would expect: lifetime "scoped"
  // leaves the kind "unknown", whereas a lifetime on the type is copied, as with 'a. In the same
  // way mutability "const" gives kind "unknown", while the operation's mutation fills it. The
  // storage field both triggers STORAGE and becomes its kind.
  RunRows({
      {"type lifetime", "Scope", R"({"kind":"block","type_ref":{"lifetime":"'a"},"region":"fn"})", "LIFETIME",
       R"({"cleanup":"unknown","kind":"'a","region":"fn","state":"unknown"})"},
      {"lifetime field", "Scope", R"({"kind":"block","lifetime":"scoped","lifetime_state":"live"})", "LIFETIME",
       R"({"cleanup":"unknown","kind":"unknown","region":"unknown","state":"live"})"},
      {"word lifetimeregion", "LifetimeRegion", R"({"kind":"region"})", "LIFETIME",
       R"({"cleanup":"unknown","kind":"unknown","region":"unknown","state":"unknown"})"},
      {"DeferStmt is not the word defer", "DeferStmt", R"({"kind":"defer"})", "LIFETIME", "-"},
      {"semantic kind gives the word without a structural kind", "", R"({"kind":"Defer"})", "LIFETIME",
       R"({"cleanup":"unknown","kind":"unknown","region":"unknown","state":"unknown"})"},
      {"storage field", "Scope", R"({"kind":"block","storage":"heap","escapes":"true"})", "STORAGE",
       R"({"addressable":"unknown","allocation":"unknown","escapes":"true","kind":"heap"})"},
      {"word variabledecl", "VariableDecl", R"({"kind":"var"})", "STORAGE",
       R"({"addressable":"unknown","allocation":"unknown","escapes":"unknown","kind":"unknown"})"},
      {"word parameterdecl", "ParameterDecl", R"({"kind":"parameter"})", "STORAGE",
       R"({"addressable":"unknown","allocation":"unknown","escapes":"unknown","kind":"unknown"})"},
      {"mutation", "Scope", R"({"kind":"block","operation":{"semantics":{"mutation":"in_place"}},"rebinding":"no"})",
       "MUTABILITY", R"({"kind":"in_place","rebinding":"no"})"},
      {"mutability field", "Scope", R"({"kind":"block","mutability":"const"})", "MUTABILITY",
       R"({"kind":"unknown","rebinding":"unknown"})"},
      {"word immutable", "", R"({"kind":"IMMUTABLE"})", "MUTABILITY", R"({"kind":"unknown","rebinding":"unknown"})"},
  });
}

// One type feeds three contracts, so each row gives the three payloads side by side, with "-" for
// none.
TEST(ExtendedDerivation, AggregateLayoutShape) {
  struct Case {
    const char* name;
    std::string type;
    std::string aggregate, layout, shape;
  };
  // The contracts differ on length. An Array of length 0 has fixed_length "true" in AGGREGATE, but
  // the zero leaves length_kind "unknown" in SHAPE; a tuple of length 2 is fixed in both. A map is
  // dynamic in AGGREGATE with an unknown SHAPE, a vector dynamic in both. The struct's second
  // field has an empty name and stays in "fields" but not in field_order. A matrix with 3 rows and
  // no columns still gives dimensions [3,0], with no separate member for the column count.
  const std::vector<Case> cases = {
      {"Array, length 0", R"({"kind":"Array"})",
       R"({"contiguous":"unknown","dynamic_length":"false","fixed_length":"true","kind":"array","packed":"unknown","tagged":"unknown"})",
       R"({"alignment":"unknown","packed":"unknown","size":"unknown","source_defined":"unknown"})",
       R"({"length_kind":"unknown","order":"unknown"})"},
      {"map", R"({"kind":"map","key":{"kind":"string"}})",
       R"({"contiguous":"unknown","dynamic_length":"true","fixed_length":"false","kind":"map","packed":"unknown","tagged":"unknown"})",
       R"({"alignment":"unknown","packed":"unknown","size":"unknown","source_defined":"unknown"})",
       R"({"length_kind":"unknown","order":"unknown"})"},
      {"vector with element", R"({"kind":"Vector","element":{"kind":"float","bits":64}})",
       R"({"contiguous":"unknown","dynamic_length":"true","element_type":{"bits":64,"kind":"float"},"fixed_length":"false","kind":"vector","packed":"unknown","tagged":"unknown"})",
       R"({"alignment":"unknown","packed":"unknown","size":"unknown","source_defined":"unknown"})",
       R"({"length_kind":"dynamic","order":"unknown"})"},
      {"tuple of length 2", R"({"kind":"tuple","length":2})",
       R"({"contiguous":"unknown","dynamic_length":"false","fixed_length":"true","kind":"tuple","packed":"unknown","tagged":"unknown"})",
       R"({"alignment":"unknown","packed":"unknown","size":"unknown","source_defined":"unknown"})",
       R"({"length":2,"length_kind":"fixed","order":"unknown"})"},
      {"struct with fields", R"({"kind":"struct","fields":[{"name":"x","type":{"kind":"integer"}},{"name":"","type":{}}]})",
       R"({"contiguous":"unknown","dynamic_length":"unknown","field_order":["x"],"fields":[{"name":"x","type":{"kind":"integer"}},{"name":"","type":{}}],"fixed_length":"unknown","kind":"struct","packed":"unknown","tagged":"unknown"})",
       R"({"alignment":"unknown","field_order":["x"],"packed":"unknown","size":"unknown","source_defined":"unknown"})",
       R"({"length_kind":"unknown","order":"unknown"})"},
      {"matrix of 3 rows, 0 columns", R"({"kind":"matrix","rows":3})",
       R"({"contiguous":"unknown","dynamic_length":"unknown","fixed_length":"unknown","kind":"matrix","packed":"unknown","tagged":"unknown"})",
       R"({"alignment":"unknown","packed":"unknown","size":"unknown","source_defined":"unknown"})",
       R"({"dimensions":[3,0],"length_kind":"unknown","order":"unknown","rows":3})"},
      {"list is no aggregate", R"({"kind":"list"})", "-", "-", "-"},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    // Each node in this loop also has packed "yes". In the "list" row this shows that the field
    // alone brings no AGGREGATE, LAYOUT or SHAPE.
    d.Nodes = {NodeOf(5, "Scope", R"({"kind":"block","type_ref":)" + c.type + R"(,"packed":"yes"})")};
    auto derived = Derived(d, 5);
    auto get = [&](const std::string& kind) {
      auto it = derived.find(kind);
      return it == derived.end() ? std::string("-") : it->second;
    };
    // The node's "packed" field reaches AGGREGATE and LAYOUT alike.
    auto packed = [](std::string s) {
      // Rows are written with packed "unknown" and changed here, so the expected payloads match
      // the field added to the node. A text without that member comes back as it is.
      const std::string from = R"("packed":"unknown")";
      if (auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), R"("packed":"yes")");
      return s;
    };
    EXPECT_EQ(get("AGGREGATE"), c.aggregate == "-" ? c.aggregate : packed(c.aggregate)) << c.name;
    EXPECT_EQ(get("LAYOUT"), c.layout == "-" ? c.layout : packed(c.layout)) << c.name;
    // SHAPE has no packed member, so its text is compared as the row gives it.
    EXPECT_EQ(get("SHAPE"), c.shape) << c.name;
  }
  // A string type gets AGGREGATE, LAYOUT, SHAPE and TEXT, in that order.
  UniversalASTDocument d;
  // This document-wide value becomes the encoding in TEXT; the node itself states none.
  d.Types.Text = "utf-8";
  d.Nodes = {NodeOf(5, "Scope", R"({"kind":"block","type_ref":{"kind":"string"}})")};
  // Read directly, because the map from Derived would sort the kinds by name and could not show
  // their order.
  auto candidates = deriveUniversalContractCandidates(d);
  ASSERT_TRUE(candidates.ok());
  std::vector<std::string> kinds;
  for (const contractCandidate& c : *candidates) kinds.push_back(c.Kind);
  EXPECT_EQ(kinds, (std::vector<std::string>{"AGGREGATE", "LAYOUT", "SHAPE", "TEXT"}));
  EXPECT_EQ(Derived(d, 5)["TEXT"],
            R"({"encoding":"utf-8","index_unit":"unknown","length_unit":"unknown","normalization":"unknown","storage_unit":"unknown"})");
}

// BOUNDS takes its policy from out_of_bounds and its checking from error_model. Slice flags turn
// into text: true gives "true", false gives "false", and a flag not given "unknown". Semantic
// kinds are matched by exact case here: "index" and "literal" count, "Index" and "Literal" do not,
// whereas the type kind "Text" does count as text.
TEST(ExtendedDerivation, BoundsNullableValueCategoryTextControlEffectException) {
  // An identifier is an lvalue, a literal an rvalue, a call or conversion a temporary. For
  // CONTROL, an operator without a short-circuit flag gives short_circuit "false", even for "&&":
  // the flag decides, not the operator. With a semantic id alone it stays "unknown". EFFECT keeps
  // duplicates, so io, io stays as written, and a mutation alone gives no effects member. For
  // EXCEPTION the operation's error_model "result" beats the field's "x"; the field fills the
  // model when the operation has none.
  RunRows({
      {"IndexExpr", "IndexExpr", R"({"kind":"subscript"})", "BOUNDS",
       R"({"checking":"unknown","index_domain":"unknown","kind":"subscript","negative_index":"unknown","policy":"unknown","slice_end_inclusive":"unknown","slice_start_inclusive":"unknown"})"},
      {"semantic kind index", "Scope",
       R"({"kind":"index","operation":{"semantics":{"out_of_bounds":"panic","error_model":"exception","slice_start_inclusive":true,"slice_end_inclusive":false,"negative_index":"from_end"}}})",
       "BOUNDS",
       R"({"checking":"exception","index_domain":"unknown","kind":"index","negative_index":"from_end","policy":"panic","slice_end_inclusive":"false","slice_start_inclusive":"true"})"},
      {"index domain", "Scope", R"({"kind":"block","operation":{"semantics":{"index_domain":"bytes"}}})", "BOUNDS",
       R"({"checking":"unknown","index_domain":"bytes","kind":"block","negative_index":"unknown","policy":"unknown","slice_end_inclusive":"unknown","slice_start_inclusive":"unknown"})"},
      {"semantic kind Index is not index", "Scope", R"({"kind":"Index"})", "BOUNDS", "-"},
      {"nullable type", "Scope", R"({"kind":"block","type_ref":{"nullable":"optional"},"unwrap":"checked"})", "NULLABLE",
       R"({"mode":"optional","null":"unknown","unwrap":"checked"})"},
      {"NA literal", "LiteralExpr", R"({"kind":"literal","operation":{"semantics":{},"literal_kind":"NA"}})",
       "NULLABLE", R"({"mode":"unknown","null":"NA","unwrap":"unknown"})"},
      {"null literal needs the literal kind", "LiteralExpr",
       R"({"kind":"Literal","operation":{"semantics":{},"literal_kind":"null"}})", "NULLABLE", "-"},
      {"identifier", "SymbolRef", R"({"kind":"identifier","addressable":"true"})", "VALUE_CATEGORY",
       R"({"addressable":"true","kind":"lvalue","materialization":"unknown","temporary":"false"})"},
      {"conversion", "ConvertExpr", R"({"kind":"conversion"})", "VALUE_CATEGORY",
       R"({"addressable":"unknown","kind":"temporary","materialization":"unknown","temporary":"true"})"},
      {"call", "CallExpr", R"({"kind":"call"})", "VALUE_CATEGORY",
       R"({"addressable":"unknown","kind":"temporary","materialization":"unknown","temporary":"true"})"},
      {"literal", "LiteralExpr", R"({"kind":"literal"})", "VALUE_CATEGORY",
       R"({"addressable":"unknown","kind":"rvalue","materialization":"unknown","temporary":"false"})"},
      {"Literal is case-sensitive", "LiteralExpr", R"({"kind":"Literal"})", "VALUE_CATEGORY", "-"},
      {"string literal kind", "LiteralExpr", R"({"kind":"literal","operation":{"semantics":{},"literal_kind":"string"}})",
       "TEXT",
       R"({"encoding":"unknown","index_unit":"unknown","length_unit":"unknown","normalization":"unknown","storage_unit":"unknown"})"},
      {"Text type", "Scope", R"({"kind":"block","type_ref":{"kind":"Text"},"index_unit":"code_point"})", "TEXT",
       R"({"encoding":"unknown","index_unit":"code_point","length_unit":"unknown","normalization":"unknown","storage_unit":"unknown"})"},
      {"literal kind String is not string", "LiteralExpr",
       R"({"kind":"literal","operation":{"semantics":{},"literal_kind":"String"}})", "TEXT", "-"},
      {"operator && without a flag", "Scope", R"({"kind":"binary","operation":{"semantics":{},"operator":"&&"}})",
       "CONTROL", R"({"branching":"unknown","evaluation_order":"unknown","short_circuit":"false","termination":"unknown"})"},
      {"short-circuit flag", "Scope",
       R"({"kind":"binary","operation":{"semantics":{"short_circuit":true,"evaluation_order":"left_to_right"},"operator":"or"}})",
       "CONTROL",
       R"({"branching":"unknown","evaluation_order":"left_to_right","short_circuit":"true","termination":"unknown"})"},
      {"semantic id, no operator, no flag", "Scope", R"({"kind":"block","operation":{"semantics":{},"semantic_id":"op1"}})",
       "CONTROL", R"({"branching":"unknown","evaluation_order":"unknown","short_circuit":"unknown","termination":"unknown"})"},
      {"word ifstmt", "IfStmt", R"({"kind":"if","branching":"two_way"})", "CONTROL",
       R"({"branching":"two_way","evaluation_order":"unknown","short_circuit":"unknown","termination":"unknown"})"},
      {"effects", "Scope", R"({"kind":"block","effects":["io","io"],"purity":"impure"})", "EFFECT",
       R"({"effects":["io","io"],"purity":"impure"})"},
      {"mutation only", "Scope", R"({"kind":"block","operation":{"semantics":{"mutation":"x"}}})", "EFFECT",
       R"({"purity":"unknown"})"},
      {"error model", "Scope", R"({"kind":"block","operation":{"semantics":{"error_model":"result"}},"exception_model":"x"})",
       "EXCEPTION",
       R"({"cleanup_required":"unknown","may_throw":"unknown","model":"result","nothrow":"unknown","unwind_required":"unknown"})"},
      {"exception model field", "Scope", R"({"kind":"block","exception_model":"checked","may_throw":"true"})",
       "EXCEPTION",
       R"({"cleanup_required":"unknown","may_throw":"true","model":"checked","nothrow":"unknown","unwind_required":"unknown"})"},
      {"word trystmt", "TryStmt", R"({"kind":"try"})", "EXCEPTION",
       R"({"cleanup_required":"unknown","may_throw":"unknown","model":"unknown","nothrow":"unknown","unwind_required":"unknown"})"},
  });
}

// CLOSURE drops capture_modes whose values are not text instead of failing. DISPATCH lists
// candidates by their declaration and writes selected_target even for index 0, so 0 is a real
// choice and not an absent one; without a resolution both members are missing.
TEST(ExtendedDerivation, ClosureDispatchGenericModule) {
  // GENERIC joins identity and name with a colon: T and T give "T:T", and an argument with a name
  // but no identity gives ":int". MODULE puts initialization in a list even for one value, and
  // takes its identity from the name or from module_identity. The last row has the semantic kind
  // "module" under the structural kind Scope, so the word is "scope" and nothing is derived.
  RunRows({
      {"closure word", "ClosureExpr", R"({"kind":"lambda","capture_modes":{"x":"by_ref"},"escaping":"true"})", "CLOSURE",
       R"({"capture_modes":{"x":"by_ref"},"environment_lifetime":"unknown","escaping":"true","receiver":"unknown"})"},
      {"capture modes that are no text map", "", R"({"kind":"closure","capture_modes":{"x":1}})", "CLOSURE",
       R"({"environment_lifetime":"unknown","escaping":"unknown","receiver":"unknown"})"},
      {"call dispatch", "CallExpr", R"({"kind":"call","resolution_stage":"static"})", "DISPATCH",
       R"({"kind":"unknown","resolution_stage":"static"})"},
      {"dispatch with a resolution", "Scope",
       R"j({"kind":"block","operation":{"semantics":{"dispatch":"virtual"},"call_resolution":{"candidates":[{"name":"f","declaration":"f(int)","type":{}},{"name":"f","declaration":"f(str)","type":{}}],"selected":0}}})j",
       "DISPATCH", R"j({"candidates":["f(int)","f(str)"],"kind":"virtual","resolution_stage":"unknown","selected_target":0})j"},
      {"function binding", "Scope", R"({"kind":"block","operation":{"semantics":{},"function_binding":"late"}})",
       "DISPATCH", R"({"kind":"unknown","resolution_stage":"unknown"})"},
      {"type parameters", "Scope",
       R"({"kind":"block","type_ref":{"type_parameters":[{"identity":"T","name":"T"}],"type_arguments":[{"name":"int"}],"constraints":["comparable"]}})",
       "GENERIC",
       R"({"constraints":["comparable"],"instantiated_arguments":[":int"],"parameters":["T:T"],"specialization":"unknown"})"},
      {"word template", "", R"({"kind":"Template"})", "GENERIC", R"({"specialization":"unknown"})"},
      {"module word", "ModuleDecl", R"({"kind":"module","name":"pkg","initialization":"eager"})", "MODULE",
       R"({"identity":"pkg","initialization":["eager"],"kind":"module"})"},
      {"import word, identity field", "ImportDecl", R"({"kind":"import","module_identity":"os"})", "MODULE",
       R"({"identity":"os","initialization":["unknown"],"kind":"import"})"},
      {"no module word", "Scope", R"({"kind":"module"})", "MODULE", "-"},
  });
  // Captures: the children of role "capture", in ordinal order.
  UniversalASTDocument d;
  // Node 5 is a plain block, so the capture relations alone bring the contract.
  d.Nodes = {NodeOf(5, "Scope", R"({"kind":"block"})"), NodeOf(7, "SymbolRef", R"({"kind":"identifier"})"),
             NodeOf(6, "SymbolRef", R"({"kind":"identifier"})")};
  // The relations are listed against their ordinals, 1 before 0; the expected [6,7] follows the
  // ordinals.
  d.Relations = {Child(5, 7, "capture", 1), Child(5, 6, "capture", 0)};
  EXPECT_EQ(Derived(d, 5)["CLOSURE"],
            R"({"captures":[6,7],"environment_lifetime":"unknown","escaping":"unknown","receiver":"unknown"})");
  // The root of a document naming modules gets MODULE; without modules it does not.
  UniversalASTDocument root;
  // The document's module list becomes "imports". The node has no module word and no name, hence
  // identity "unknown", but its semantic kind is still copied as the kind.
  root.Origin.Modules = {"main", "util"};
  root.Nodes = {NodeOf(0, "Scope", R"({"kind":"block"})")};
  EXPECT_EQ(Derived(root, 0)["MODULE"],
            R"({"identity":"unknown","imports":["main","util"],"initialization":["unknown"],"kind":"block"})");
  // The same node without the list gets no MODULE, which shows that the list was the trigger.
  root.Origin.Modules.clear();
  EXPECT_EQ(Derived(root, 0).count("MODULE"), 0u);
}

// Words such as spawn and await are matched whole, so the structural kinds SpawnStmt and AwaitExpr
// bring nothing, although the semantic kinds beside them are those very words.
TEST(ExtendedDerivation, CompileTimeConcurrencyAsyncMemoryOrderValidation) {
  RunRows({
      {"compiletime value", "Scope", R"({"kind":"block","compiletime_value":"42"})", "COMPILETIME",
       R"({"allowed":"unknown","required":"unknown","result":"42","runtime_forbidden":"unknown"})"},
      {"ConstantDecl is not constdecl", "ConstantDecl", R"({"kind":"const"})", "COMPILETIME", "-"},
      {"word macro", "", R"({"kind":"macro"})", "COMPILETIME",
       R"({"allowed":"unknown","required":"unknown","result":"unknown","runtime_forbidden":"unknown"})"},
      {"word spawn", "", R"({"kind":"spawn","operation":{"semantics":{},"semantic_id":"go1"}})", "CONCURRENCY",
       R"({"communication":"unknown","operation":"go1","spawn":"unknown","synchronization":"unknown"})"},
      {"SpawnStmt is not spawn", "SpawnStmt", R"({"kind":"spawn"})", "CONCURRENCY", "-"},
      {"synchronization field", "Scope", R"({"kind":"block","synchronization":"mutex"})", "CONCURRENCY",
       R"({"communication":"unknown","operation":"unknown","spawn":"unknown","synchronization":"mutex"})"},
      {"suspension", "Scope",
       R"({"kind":"block","operation":{"semantics":{"suspension":"await","failure_continuation":"rethrow"}}})", "ASYNC",
       R"({"exception_continuation":"rethrow","operation":"unknown","resume_target":"unknown","suspend_point":"await"})"},
      {"word await", "", R"({"kind":"Await"})", "ASYNC",
       R"({"exception_continuation":"unknown","operation":"unknown","resume_target":"unknown","suspend_point":"unknown"})"},
      {"AwaitExpr is not await", "AwaitExpr", R"({"kind":"await"})", "ASYNC", "-"},
      {"memory order field", "Scope", R"({"kind":"block","memory_order":"acquire"})", "MEMORY_ORDER",
       R"({"order":"acquire"})"},
      {"word atomic", "", R"({"kind":"atomic"})", "MEMORY_ORDER", R"({"order":"unknown"})"},
      {"failure condition", "Scope",
       R"({"kind":"block","operation":{"semantics":{"failure_condition":"x<0","error_model":"abort"}}})", "VALIDATION",
       R"({"failure":"x\u003c0","kind":"block","policy":"abort"})"},
      {"word assert", "", R"({"kind":"assert"})", "VALIDATION",
       R"({"failure":"unknown","kind":"assert","policy":"unknown"})"},
  });
}

TEST(ExtendedDerivation, NodesThatDoNotDecodeAndNeverDerivedFamilies) {
  UniversalASTDocument d;
  // Node 5 has a call and an effect to derive from, but its empty kind makes the decoding fail,
  // and it is passed over without an error. Node 6 states nothing to derive from.
  d.Nodes = {NodeOf(5, "CallExpr", R"({"kind":"","effects":["io"]})"), NodeOf(6, "Scope", R"({"kind":"block"})")};
  auto candidates = deriveUniversalContractCandidates(d);
  ASSERT_TRUE(candidates.ok());
  EXPECT_TRUE(candidates->empty());
  // No node ever derives IO or HANDLE, and the derivation order puts the
  // phase-one candidates of all nodes first.
  d.Nodes = {NodeOf(5, "Scope", R"({"kind":"io","effects":["io"],"type_ref":{"kind":"integer"}})"),
             NodeOf(6, "CallExpr", R"({"kind":"call"})")};
  candidates = deriveUniversalContractCandidates(d);
  ASSERT_TRUE(candidates.ok());
  std::vector<std::string> order;
  // Joined as id and kind, the list shows two passes: the phase-one NUMERIC and CALL of both
  // nodes, then the extended kinds node by node. The effect "io" yields MEMORY and EFFECT for node
  // 5, while its semantic kind "io" yields nothing.
  for (const contractCandidate& c : *candidates) order.push_back(std::to_string(c.NodeID) + ":" + c.Kind);
  EXPECT_EQ(order, (std::vector<std::string>{"5:NUMERIC", "6:CALL", "5:MEMORY", "5:EFFECT", "6:VALUE_CATEGORY",
                                             "6:DISPATCH"}));
}

// ------------------------------------------------------------ role support

TEST(ContractRoles, SupportByRole) {
  struct Case {
    const char* name;
    std::string structural;
    std::string fields;
    // Compared as written: a call supports "dispatch" but not "DISPATCH". A name that is no role,
    // such as "note", gives false and not an error.
    std::string role;
    bool supported;
  };
  // Many rows come in near pairs that mark the edge of a rule. Words match whole, so LoopStmt
  // supports control and ForEachStmt does not, and ImportDecl supports module but ImportStmt does
  // not. Case counts differently by source: the type kind "STRING" and the literal kind "Na"
  // match, the semantic kinds "Call" and "Closure" do not. An effects field set to null does not
  // count. The literal kind "na" needs the semantic kind "literal" beside it.
  const std::vector<Case> cases = {
      {"text: string type ignoring case", "Scope", R"({"kind":"b","type_ref":{"kind":"STRING"}})", "text", true},
      {"text: string literal", "Scope", R"({"kind":"b","operation":{"semantics":{},"literal_kind":"string"}})", "text", true},
      {"text: other", "Scope", R"({"kind":"b"})", "text", false},
      {"async: resumption", "Scope", R"({"kind":"b","operation":{"semantics":{"resumption":"r"}}})", "async", true},
      {"async: word coroutine", "", R"({"kind":"coroutine"})", "async", true},
      {"shape: Array", "Scope", R"({"kind":"b","type_ref":{"kind":"Array"}})", "shape", true},
      {"layout: Array", "Scope", R"({"kind":"b","type_ref":{"kind":"Array"}})", "layout", true},
      {"aggregate: Array", "Scope", R"({"kind":"b","type_ref":{"kind":"Array"}})", "aggregate", true},
      {"aggregate: list", "Scope", R"({"kind":"b","type_ref":{"kind":"list"}})", "aggregate", false},
      {"shape: list", "Scope", R"({"kind":"b","type_ref":{"kind":"list"}})", "shape", false},
      {"memory: effects", "Scope", R"({"kind":"b","effects":["x"]})", "memory", true},
      {"memory: storage field", "Scope", R"({"kind":"b","storage":"s"})", "memory", true},
      {"memory: none", "Scope", R"({"kind":"b"})", "memory", false},
      {"module: ImportDecl", "ImportDecl", R"({"kind":"import"})", "module", true},
      {"module: ImportStmt", "ImportStmt", R"({"kind":"import"})", "module", false},
      {"bounds: IndexExpr", "IndexExpr", R"({"kind":"x"})", "bounds", true},
      {"bounds: semantic kind index", "CallExpr", R"({"kind":"index"})", "bounds", true},
      {"bounds: MapIndexExpr", "MapIndexExpr", R"({"kind":"x"})", "bounds", false},
      {"effect: effects field null", "Scope", R"({"kind":"b","effects":null})", "effect", false},
      {"effect: mutation", "Scope", R"({"kind":"b","operation":{"semantics":{"mutation":"m"}}})", "effect", true},
      {"generic: constraints", "Scope", R"({"kind":"b","type_ref":{"constraints":["c"]}})", "generic", true},
      {"generic: GenericParamDecl", "GenericParamDecl", R"({"kind":"b"})", "generic", false},
      {"pointer: address_space", "Scope", R"({"kind":"b","address_space":"a"})", "pointer", true},
      {"storage: allocation word", "", R"({"kind":"Allocation"})", "storage", true},
      {"closure: semantic kind closure", "FunctionDecl", R"({"kind":"closure"})", "closure", true},
      {"closure: Closure is case-sensitive", "FunctionDecl", R"({"kind":"Closure"})", "closure", false},
      {"control: evaluation order", "Scope", R"({"kind":"b","operation":{"semantics":{"evaluation_order":"e"}}})", "control", true},
      {"control: LoopStmt", "LoopStmt", R"({"kind":"for"})", "control", true},
      {"control: ForEachStmt", "ForEachStmt", R"({"kind":"for"})", "control", false},
      {"dispatch: call", "Scope", R"({"kind":"call"})", "dispatch", true},
      {"dispatch: Call", "Scope", R"({"kind":"Call"})", "dispatch", false},
      {"lifetime: lifetime field", "Scope", R"({"kind":"b","lifetime":"l"})", "lifetime", true},
      {"lifetime: DeferCleanupStmt", "DeferCleanupStmt", R"({"kind":"b"})", "lifetime", false},
      {"nullable: na literal", "Scope", R"({"kind":"literal","operation":{"semantics":{},"literal_kind":"Na"}})", "nullable", true},
      {"nullable: na on a non-literal", "Scope", R"({"kind":"name","operation":{"semantics":{},"literal_kind":"na"}})", "nullable", false},
      {"ownership: passing", "Scope", R"({"kind":"b","operation":{"semantics":{},"parameter_passing":"p"}})", "ownership", true},
      {"reference: reference flag", "Scope", R"({"kind":"b","type_ref":{"reference":true}})", "reference", true},
      {"exception: ThrowStmt", "ThrowStmt", R"({"kind":"b"})", "exception", true},
      {"exception: RaisePanicStmt", "RaisePanicStmt", R"({"kind":"b"})", "exception", false},
      {"mutability: word mutable", "", R"({"kind":"Mutable"})", "mutability", true},
      {"validation: failure result", "Scope", R"({"kind":"b","operation":{"semantics":{"failure_result":"f"}}})", "validation", true},
      {"validation: word check", "", R"({"kind":"CHECK"})", "validation", true},
      {"compiletime: constexpr", "", R"({"kind":"constexpr"})", "compiletime", true},
      {"concurrency: mutex", "", R"({"kind":"mutex"})", "concurrency", true},
      {"concurrency: ConcurrencyOp", "ConcurrencyOp", R"({"kind":"b"})", "concurrency", true},
      {"memory_order: synchronization word", "", R"({"kind":"synchronization"})", "memory_order", true},
      {"memory_order: AtomicOp", "AtomicOp", R"({"kind":"b"})", "memory_order", false},
      {"value_category: identifier", "Scope", R"({"kind":"identifier"})", "value_category", true},
      {"value_category: block", "Scope", R"({"kind":"block"})", "value_category", false},
      {"io never", "Scope", R"({"kind":"io","effects":["io"]})", "io", false},
      {"handle never", "Scope", R"({"kind":"handle"})", "handle", false},
      {"unknown role", "Scope", R"({"kind":"block"})", "note", false},
      {"upper-case role", "Scope", R"({"kind":"call"})", "DISPATCH", false},
  };
  for (const Case& c : cases) {
    UniversalASTNode node = NodeOf(3, c.structural, c.fields);
    universalDecodedCommon common;
    // The direct check takes common facts that are already decoded, so a node that cannot be
    // decoded has to stop the test here.
    ASSERT_FALSE(decodeUniversalCommon(node, common)) << c.name;
    EXPECT_EQ(nodeSupportsExtendedContractRole(&node, c.role, common), c.supported) << c.name;
    UniversalASTDocument d;
    d.Nodes = {node};
    // The same answer is required through the document, where the node is named by its id 3; this
    // entry point serves the phase-one roles too.
    EXPECT_EQ(nodeSupportsContractRole(d, 3, c.role), c.supported) << c.name;
  }
  universalDecodedCommon none;
  // A null node gives false even for a known role.
  EXPECT_FALSE(nodeSupportsExtendedContractRole(nullptr, "text", none));
}

// Support asks whether a role fits the node, not whether a contract can be derived from it: an
// identifier without a name supports "symbol", although the derivation makes no SYMBOL payload for
// one.
TEST(ContractRoles, PhaseOneRolesAndMissingNodes) {
  struct Case {
    const char* name;
    std::string structural;
    std::string fields;
    std::string role;
    bool supported;
  };
  // Either the structural or the semantic kind is enough: ClosureExpr with kind "lambda" supports
  // function, and so does kind "function" on a Scope. Semantic and type kinds match by exact case,
  // so "Call" and "Integer" fail, and abi_contract counts even as a bare text. The last node is a
  // CallExpr, but without a kind it does not support "call".
  const std::vector<Case> cases = {
      {"function kind", "Scope", R"({"kind":"function"})", "function", true},
      {"ClosureExpr", "ClosureExpr", R"({"kind":"lambda"})", "function", true},
      {"CallExpr of another kind", "CallExpr", R"({"kind":"invoke"})", "call", true},
      {"Call is case-sensitive", "Scope", R"({"kind":"Call"})", "call", false},
      {"numeric decimal", "Scope", R"({"kind":"b","type_ref":{"kind":"decimal"}})", "numeric", true},
      {"numeric Integer", "Scope", R"({"kind":"b","type_ref":{"kind":"Integer"}})", "numeric", false},
      {"ConvertExpr", "ConvertExpr", R"({"kind":"cast"})", "conversion", true},
      {"ABIContract", "ABIContract", R"({"kind":"abi"})", "abi", true},
      {"abi_contract field", "Scope", R"({"kind":"b","abi_contract":"x"})", "abi", true},
      {"symbol without a name", "Scope", R"({"kind":"identifier"})", "symbol", true},
      {"no kind: no role", "CallExpr", R"({"name":"f"})", "call", false},
  };
  for (const Case& c : cases) {
    UniversalASTDocument d;
    d.Nodes = {NodeOf(3, c.structural, c.fields)};
    EXPECT_EQ(nodeSupportsContractRole(d, 3, c.role), c.supported) << c.name;
  }
  UniversalASTDocument d;
  // The id asked for below is not this node's. True for a missing id means that this function does
  // not prove a node exists; a caller who needs that has to look for the id itself.
  d.Nodes = {NodeOf(3, "Scope", R"({"kind":"block"})")};
  EXPECT_TRUE(nodeSupportsContractRole(d, 99, "call"));  // no node with that id
}

}  // namespace contract_derivation_test
}  // namespace
}  // namespace qm
