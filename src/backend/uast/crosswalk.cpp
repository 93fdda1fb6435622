/*
 * Restates what a node's children and operation record say as JSON fields on the node itself. The
 * children index is built once for the whole document, then each node is decoded and passed to
 * `deriveNode`, which looks its children up by node id and role. Derived values go through a
 * `NodeWriter`, which drops those the node's field mask does not list. Emptiness is tested before
 * a value is handed over, so a node with nothing to say for a field gets no empty list or object.
 */
#include "backend/uast/crosswalk.h"

#include <array>
#include <bitset>
#include <string_view>

#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"

namespace qm {

namespace {

// The derived fields, in the order they are written.
constexpr std::array<std::string_view, 15> kDerived = {
    "operands", "condition", "branches",   "body",     "members",          "arguments",       "callee",    "parameters",
    "value",    "ownership", "lifetime",   "evaluation_order", "dispatch", "exception_model", "candidates"};
// The enumerators index both `kDerived` and the mask bits, so the two lists must keep the same
// order: `kCallee` is 6 and `kDerived[6]` is "callee". A name added to one list alone would shift
// values under the wrong keys.
enum Derived : std::size_t {
  kOperands, kCondition, kBranches, kBody, kMembers, kArguments, kCallee, kParameters,
  kValue, kOwnership, kLifetime, kEvaluationOrder, kDispatch, kExceptionModel, kCandidates
};

// Which derived fields the node's stored mask lists.
std::bitset<kDerived.size()> derivedInMask(const UniversalASTNode& node) {
  std::bitset<kDerived.size()> out;
  for (const std::string& name : node.FieldMask) {
    // A mask name that is not a derived field matches nothing and is passed over; a repeated name
    // sets the same bit again.
    for (std::size_t i = 0; i < kDerived.size(); ++i) {
      if (name == kDerived[i]) {
        out.set(i);
        break;
      }
    }
  }
  return out;
}

json::Value referenceValue(const UniversalASTReference& ref) {
  return json::Value::Object({{"domain", json::Value::String(ref.Domain)}, {"id", json::Value::String(ref.ID)}});
}

// Keys and omissions match the JSON record of `universalReferenceField`, through which "operands"
// is decoded again when relations are derived. An empty role or name and a false `Missing` leave
// no member behind.
json::Value referenceFieldValue(const universalReferenceField& f) {
  std::vector<json::Member> members;
  if (!f.Role.empty()) members.emplace_back("role", json::Value::String(f.Role));
  members.emplace_back("reference", referenceValue(f.Reference));
  if (!f.Name.empty()) members.emplace_back("name", json::Value::String(f.Name));
  if (f.Missing) members.emplace_back("missing", json::Value::Bool(true));
  return json::Value::Object(std::move(members));
}

// An object of the non-empty text members among `pairs`.
json::Value textPairs(std::initializer_list<std::pair<std::string_view, const std::string*>> pairs) {
  // When every text is empty the result is an empty object, not null, and `Put` would write it;
  // callers therefore test first that there is something to store.
  std::vector<json::Member> members;
  for (const auto& [key, text] : pairs) {
    if (!text->empty()) members.emplace_back(std::string(key), json::Value::String(*text));
  }
  return json::Value::Object(std::move(members));
}

// A record written through its codec, read back as a value.
template <class T>
Result<json::Value> recordValue(const T& record) {
  QM_TRY_ASSIGN(std::string text, json::Marshal(record));
  return json::Parse(text);
}

// Reads the mask once, at construction, and keeps a reference to the node, which must outlive the
// writer.
class NodeWriter {
 public:
  NodeWriter(UniversalASTNode& node) : node_(node), mask_(derivedInMask(node)) {}
  void Put(Derived field, json::Value value) {
    // A field outside the mask, or a null value, leaves whatever the node already holds under that
    // name.
    if (!mask_.test(field) || value.is_null()) return;
    node_.Fields.insert_or_assign(std::string(kDerived[field]), std::move(value));
  }
  bool Wants(Derived field) const { return mask_.test(field); }

 private:
  UniversalASTNode& node_;
  std::bitset<kDerived.size()> mask_;
};

Error deriveNode(UniversalASTNode& node, const universalDecodedCommon& common, const UniversalChildrenIndex& index) {
  NodeWriter out(node);
  auto children = [&](std::string_view role) -> const std::vector<universalChild>& {
    return universalChildren(index, node.ID, role);
  };
  // The list follows the order of `roles` first and the order of the children within a role
  // second. For {"left", "right"} with children 7 and 9, the entry for 7 precedes the entry for 9.
  auto refList = [&](std::initializer_list<std::string_view> roles, bool with_role) {
    json::Value list = json::Value::Array();
    for (std::string_view role : roles) {
      for (const universalChild& child : children(role)) {
        universalReferenceField f;
        if (with_role) f.Role = std::string(role);
        f.Reference = nodeReference(child.ID);
        list.Push(referenceFieldValue(f));
      }
    }
    return list;
  };
  // Gives a child only when it is the sole one in its role. Two "condition" children yield null,
  // so the field is left out instead of one of them being picked. The pointer leads into the
  // index's own list.
  auto single = [&](std::string_view role) -> const universalChild* {
    const auto& list = children(role);
    return list.size() == 1 ? &list.front() : nullptr;
  };
  auto plainRefs = [&](std::string_view role) {
    json::Value list = json::Value::Array();
    for (const universalChild& child : children(role)) list.Push(referenceValue(nodeReference(child.ID)));
    return list;
  };

  // operands
  {
    // Only these four kinds assign a list; for the others the `is_array` test below keeps the
    // field unwritten.
    json::Value operands;
    if (common.Kind == "for") operands = refList({"sequence"}, true);
    else if (common.Kind == "assign") operands = refList({"expression"}, true);
    else if (common.Kind == "binary") operands = refList({"left", "right"}, true);
    else if (common.Kind == "expression") operands = refList({"expression"}, true);
    if (operands.is_array() && !operands.items().empty()) out.Put(kOperands, std::move(operands));
  }
  if (const universalChild* c = single("condition")) out.Put(kCondition, referenceValue(nodeReference(c->ID)));
  {
    // Not tied to a node kind: "then" or "else" children are enough.
    json::Value branches = refList({"then", "else"}, true);
    if (!branches.items().empty()) out.Put(kBranches, std::move(branches));
  }
  if (const universalChild* c = single("body")) out.Put(kBody, referenceValue(nodeReference(c->ID)));
  {
    json::Value members = plainRefs("statement");
    if (!members.items().empty()) out.Put(kMembers, std::move(members));
  }
  {
    // Built apart from `refList` because an argument also carries the child's name and missing
    // mark.
    json::Value arguments = json::Value::Array();
    for (const universalChild& child : children("argument")) {
      universalReferenceField f{"argument", nodeReference(child.ID), child.Meta.Name, child.Meta.Missing};
      arguments.Push(referenceFieldValue(f));
    }
    if (!arguments.items().empty()) out.Put(kArguments, std::move(arguments));
  }
  // Used twice: a call's single "value" child is its callee, and it also serves as the reference
  // of the "value" field below.
  const universalChild* value_child = single("value");
  if (common.Kind == "call" && value_child != nullptr) {
    out.Put(kCallee, referenceValue(nodeReference(value_child->ID)));
  }
  {
    json::Value parameters = plainRefs("parameter");
    if (!parameters.items().empty()) out.Put(kParameters, std::move(parameters));
  }
  {
    // A single "default" child takes precedence over the "value" child. With value child 4 and
    // default child 6 the reference is to 6; with two defaults it stays 4.
    const universalChild* ref = value_child;
    if (const universalChild* d = single("default")) ref = d;
    const auto& op = common.Operation;
    if (!op.LiteralKind.empty() || !op.Text.empty() || ref != nullptr) {
      json::Value v = textPairs({{"literal_kind", &op.LiteralKind}, {"text", &op.Text}});
      // Appended after the texts, so the members come out as literal_kind, text, reference.
      if (ref != nullptr) v.members().emplace_back("reference", referenceValue(nodeReference(ref->ID)));
      out.Put(kValue, std::move(v));
    }
  }
  if (!common.Operation.ParameterPassing.empty() || !common.Type.Ownership.empty()) {
    out.Put(kOwnership, textPairs({{"parameter_passing", &common.Operation.ParameterPassing},
                                   {"type_ownership", &common.Type.Ownership}}));
  }
  if (!common.Type.Lifetime.empty()) out.Put(kLifetime, json::Value::String(common.Type.Lifetime));
  if (!common.Operation.Semantics.EvaluationOrder.empty() || !common.Operation.DefaultEvaluation.empty()) {
    out.Put(kEvaluationOrder, textPairs({{"operation_evaluation", &common.Operation.Semantics.EvaluationOrder},
                                         {"default_evaluation", &common.Operation.DefaultEvaluation}}));
  }
  if (!common.Operation.Semantics.Dispatch.empty() || !common.Operation.FunctionBinding.empty()) {
    out.Put(kDispatch, textPairs({{"operation_dispatch", &common.Operation.Semantics.Dispatch},
                                  {"function_binding", &common.Operation.FunctionBinding}}));
  }
  if (!common.Operation.Semantics.ErrorModel.empty()) {
    out.Put(kExceptionModel, json::Value::String(common.Operation.Semantics.ErrorModel));
  }
  // The mask is tested before the record is written to text and parsed back, so an unlisted field
  // costs no conversion and cannot fail the node.
  if (common.Operation.CallResolution && out.Wants(kCandidates)) {
    QM_TRY_ASSIGN(json::Value candidates, recordValue(*common.Operation.CallResolution));
    out.Put(kCandidates, std::move(candidates));
  }
  return {};
}

}  // namespace

Error materializeUniversalCrosswalkFields(UniversalASTDocument& document) {
  // An index error returns here, before any node has been changed.
  QM_TRY_ASSIGN(UniversalChildrenIndex index, universalChildrenByRole(document));
  for (UniversalASTNode& node : document.Nodes) {
    universalDecodedCommon common;
    if (Error err = decodeUniversalCommon(node, common)) return Errorf("crosswalk node %d: %w", node.ID, err);
    QM_TRY(deriveNode(node, common, index));
  }
  return {};
}

}  // namespace qm
