/*
 * Checks, one execution primitive at a time, that the parts of a document the primitive reads hold
 * well-formed values. A fixed table gives each primitive its field names and relation kinds; the
 * generated validators look up their entry, turn it into name sets and pass these to one shared
 * walk over nodes and relations. The call primitive then goes on to a second check of its argument
 * nodes. The primitive list is expanded twice, first into the validator functions and then into
 * the table that pairs each label with its handler and validator. Documents are only read, and the
 * first fault found ends a check.
 */
#include "backend/exec/execution_handlers.h"

#include <array>
#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "backend/uast/json_value_check.h"
#include "backend/uast/node_decode.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

// The field names and relation kinds each validator checks, in the order the
// validator lists them. `checks_relations` is false only for "metadata".
struct PayloadSets {
  // A field name may stand in the sets of several primitives, so its value is checked again by
  // each of their validators.
  std::vector<std::string_view> fields;
  std::vector<std::string_view> relations;
  // Entries that give only the two lists keep true. False makes validatePrimitive pass null, which
  // skips the walk over relations.
  bool checks_relations = true;
};

// The table is built on the first call and then shared; the string views stay valid because they
// point at literals.
const PayloadSets& payloadSets(UASTExecutionPrimitiveId id) {
  using P = UASTExecutionPrimitiveId;
  static const std::unordered_map<P, PayloadSets> sets = {
      {P::Abi,
       {{"abi_contract", "calling_convention", "layout", "linkage"}, {"abi.calls", "layout.field", "linkage.links"}}},
      {P::Annotation, {{"attributes"}, {"annotation.applies"}}},
      {P::Binding,
       {{"scope_id", "binding_refs", "name", "symbol"},
        {"binding.declares", "binding.refers", "binding.shadows", "name.resolves", "scope.parent"}}},
      {P::Call,
       {{"callee", "arguments", "parameters", "receiver", "dispatch", "candidates"},
        {"call.calls", "dispatch.resolves", "overload.candidate"}}},
      {P::Capture, {{"binding_refs", "ownership", "lifetime"}, {"capture.captures", "binding.shadows"}}},
      {P::Compiletime, {{"compiletime_contract", "compiletime_value"}, {"compiletime.depends"}}},
      {P::Concurrency,
       {{"synchronization", "concurrency_contract", "coroutine_state", "memory_order"},
        {"coroutine.suspends", "concurrency.atomic_order", "concurrency.communicates", "concurrency.spawns",
         "concurrency.synchronizes"}}},
      {P::Control,
       {{"body", "condition", "branches", "pattern"},
        {"control.next", "control.true", "control.false", "control.loop_back"}}},
      {P::Conversion, {{"conversion", "type_ref", "value_category"}, {"conversion.converts", "type.convert"}}},
      {P::Data, {{"operands", "results", "value", "members"}, {"data.def_use", "data.operand", "data.result"}}},
      {P::Declaration,
       {{"name", "symbol", "parameters", "body", "initialization_order", "members"},
        {"binding.declares", "initialization.before"}}},
      {P::Dialect, {{"dialect"}, {"dialect.requires"}}},
      {P::Effects, {{"effects"}, {"effect.has"}}},
      {P::Evaluation, {{"evaluation_order"}, {"evaluation.before"}}},
      {P::Exception, {{"exception_model", "unwind"}, {"exception.unwinds_to"}}},
      {P::Expression,
       {{"operation", "value", "operands", "members"}, {"operation.kind", "data.operand", "data.result"}}},
      {P::LanguageContract, {{"language_contract"}, {"language.contract", "contract.requires"}}},
      {P::Lifetime,
       {{"ownership", "lifetime", "storage"},
        {"memory.owns", "memory.borrows", "lifetime.outlives", "storage.resides_in"}}},
      {P::Lowering, {{"lowering", "runtime_contract"}, {"lowering.requires", "runtime.requires"}}},
      {P::Memory,
       {{"provenance", "storage", "memory_model", "memory_order", "ownership", "lifetime"},
        {"memory.aliases", "memory.borrows", "pointer.provenance", "storage.resides_in"}}},
      {P::Metadata, {{"id", "kind", "source_span", "attributes", "extensions"}, {}, false}},
      {P::Module, {{"module", "name", "linkage"}, {"module.imports", "module.exports"}}},
      {P::Preprocessor,
       {{"compiletime_contract", "compiletime_value", "module"}, {"preprocessor.expands", "compiletime.depends"}}},
      {P::Runtime, {{"runtime_contract"}, {"runtime.requires"}}},
      {P::Syntax,
       {{"body", "condition", "branches", "members", "arguments", "parameters", "value", "callee"},
        {"syntax.child"}}},
      {P::Template,
       {{"parameters", "constraints", "compiletime_contract", "compiletime_value"},
        {"template.instantiates", "type.parameter", "type.constraint"}}},
      {P::Types,
       {{"type_ref", "type_origin", "type_shape", "value_category", "constraints"},
        {"type.has", "type.origin", "type.constraint", "type.parameter", "value.category"}}},
      {P::Validation, {{"validation", "semantic_facets"}, {"validation.proves", "contract.requires"}}},
  };
  // An id without an entry makes at() throw std::out_of_range, so a primitive added to the list
  // needs an entry here as well.
  return sets.at(id);
}

UASTNameSet nameSet(const std::vector<std::string_view>& names) {
  UASTNameSet set;
  for (std::string_view name : names) set.emplace(std::string(name), true);
  return set;
}

// Both sets are built anew for each call and only have to live until the payload walk returns.
Error validatePrimitive(UASTExecutionPrimitiveId id, const UniversalASTDocument* u) {
  const PayloadSets& sets = payloadSets(id);
  const UASTNameSet fields = nameSet(sets.fields);
  const UASTNameSet relations = nameSet(sets.relations);
  return validatePrimitivePayloads(u, fields, sets.checks_relations ? &relations : nullptr);
}

// A name mapped to false counts as absent, so a caller can switch an entry off without removing
// it.
bool inSet(const UASTNameSet& set, std::string_view name) {
  auto it = set.find(name);
  return it != set.end() && it->second;
}

// The reader's complaint about a value that does not write as one JSON value.
Error decoderError(const json::Value& value) {
  // The checker answers only yes or no, so the reason is found by writing the value and reading
  // the text back; the first step that fails supplies the message.
  auto text = json::Write(value);
  if (!text.ok()) return text.error();
  auto parsed = json::Parse(*text, json::ParseOptions{true, 1000});
  if (!parsed.ok()) return parsed.error();
  // Reached when the value survives the round trip although the checker refused it; the caller
  // still needs an error to wrap.
  return Error::New("invalid JSON value");
}

bool structuredArgumentKind(std::string_view kind) {
  // The array size must equal the number of names: one name too many does not compile, while one
  // too few leaves an empty entry that would match an empty kind.
  static constexpr std::array<std::string_view, 17> kinds = {
      "call",     "deref",     "index",     "slice",     "unary",     "binary",      "member",
      "address",  "literal",   "function",  "aggregate", "iteration", "address_of",  "identifier",
      "conditional", "typed_operation", "missing_argument"};
  for (std::string_view k : kinds) {
    if (k == kind) return true;
  }
  return false;
}

}  // namespace

// Nodes are walked before relations, so a bad field is reported ahead of a bad relation. A null
// document passes.
Error validatePrimitivePayloads(const UniversalASTDocument* u, const UASTNameSet& fields, const UASTNameSet* relations) {
  if (u == nullptr) return {};
  for (const UniversalASTNode& node : u->Nodes) {
    for (const auto& [name, value] : node.Fields) {
      // Fields outside the set are passed over even when their value is malformed.
      if (!inSet(fields, name) || validJSONValue(value)) continue;
      return Errorf("node %d field %q: %w", node.ID, name, decoderError(value));
    }
  }
  if (relations == nullptr) return {};
  for (const UniversalASTRelation& relation : u->Relations) {
    if (!inSet(*relations, relation.Kind)) continue;
    // Only the presence of both target parts is checked here, not whether the target exists.
    if (relation.To.Domain.empty() || relation.To.ID.empty()) {
      return Errorf("relation %q has incomplete target", relation.Kind);
    }
    for (const auto& [name, value] : relation.Attributes) {
      if (name.empty() || !validJSONValue(value)) {
        return Errorf("relation %q has invalid attribute %q", relation.Kind, name);
      }
    }
  }
  return {};
}

// Requires each argument of a call node that is not marked missing to name a node with a
// structured value.
Error validateCallArgumentContractDimensions(const UniversalASTDocument* u) {
  if (u == nullptr) return {};
  QM_TRY_ASSIGN(UniversalChildrenIndex children, universalChildrenByRole(*u));
  std::unordered_map<int64_t, std::size_t> position;
  // Runs parallel to the node list, so an index from `position` serves both.
  std::vector<universalDecodedCommon> decoded(u->Nodes.size());
  position.reserve(u->Nodes.size());
  for (std::size_t i = 0; i < u->Nodes.size(); ++i) {
    // When an id occurs twice, the later node wins.
    position[u->Nodes[i].ID] = i;
    // Every node is decoded, not just calls and arguments, so one undecodable node anywhere fails
    // the check.
    QM_TRY(decodeUniversalCommon(u->Nodes[i], decoded[i]));
  }
  // Parents in node order; a parent id naming no node is not a call.
  for (std::size_t i = 0; i < u->Nodes.size(); ++i) {
    const int64_t call = u->Nodes[i].ID;
    // Visits an id's children once, under its last node: if nodes 0 and 3 both have id 7,
    // position[7] is 3 and node 0 is skipped.
    if (position[call] != i || decoded[i].Kind != "call") continue;
    for (const universalChild& argument : universalChildren(children, call, "argument")) {
      // Must come before the look-up, since an argument marked missing need not name a node.
      if (argument.Meta.Missing) continue;
      auto it = position.find(argument.ID);
      if (it == position.end()) {
        return Errorf("CALL_ARGUMENT: node %d references missing argument node %d", call, argument.ID);
      }
      const std::string& kind = decoded[it->second].Kind;
      const std::string& structural = u->Nodes[it->second].StructuralKind;
      // A listed kind needs just some structural kind, while any other kind needs one of the three
      // named here. So "literal" with an empty structural kind fails, and an unlisted kind passes
      // with "TupleExpr" but not with "CallExpr".
      const bool structured = structuredArgumentKind(kind)
                                  ? !structural.empty()
                                  : (structural == "AggregateExpr" || structural == "TupleExpr" ||
                                     structural == "TupleResult");
      if (!structured) {
        return Errorf("CALL_ARGUMENT: node %d argument %d has no structured value contract", call, argument.ID);
      }
    }
  }
  return {};
}

// Defines one validator for each entry of the list. The id comparison is constant within each
// expansion, so only the Call validator reaches the argument check, and only after its payloads
// have passed.
#define QM_EXEC_PRIMITIVE(id, label, handler, validator, c1, c2)                \
  Error validator(const UniversalASTDocument* u, std::string_view) {            \
    Error err = validatePrimitive(UASTExecutionPrimitiveId::id, u);             \
    if (err || UASTExecutionPrimitiveId::id != UASTExecutionPrimitiveId::Call) { \
      return err;                                                               \
    }                                                                           \
    return validateCallArgumentContractDimensions(u);                          \
  }
#include "backend/exec/execution_primitives.def"
#undef QM_EXEC_PRIMITIVE

// Builds a new table on each call, so a caller may change its copy without affecting others.
UASTExecutionHandlerTable executionPrimitiveHandlers() {
  UASTExecutionHandlerTable table;
// Takes the same six parameters as the definition above because both expand the same list; here
// only the label, handler and validator are used.
#define QM_EXEC_PRIMITIVE(id, label, handler, validator, c1, c2) \
  table.emplace(label, UASTExecutionHandler{handler, &validator});
#include "backend/exec/execution_primitives.def"
#undef QM_EXEC_PRIMITIVE
  return table;
}

}  // namespace qm
