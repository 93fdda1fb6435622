/*
 * Turns a loosely typed node into a typed record, and the child relations of a document into an
 * index by parent and role. decodeUniversalCommon collects pointers to the known fields in one
 * scan and then decodes them in a fixed order, stopping at the first failure;
 * summarizeUniversalCommon reduces a finished record to a few values. universalChildrenByRole
 * builds the index that universalChildren later queries, and since the query returns references
 * into it, the index must outlive them.
 */
#include "backend/uast/node_decode.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "backend/uast/json_value_check.h"
#include "backend/uast/node_reference.h"
#include "support/format.h"

namespace qm {

namespace {

// The fields the common record reads, found in one pass over the node's
// field map (a decode runs many times per node and document).
enum commonField {
  FieldKind,
  FieldId,
  FieldScope,
  FieldType,
  FieldTypeOrigin,
  FieldEffects,
  FieldName,
  FieldOperation,
  FieldSymbol,
  FieldBindings,
  FieldAttributes,
  FieldExtensions,
  CommonFieldCount
};

// The order must match the commonField enum, because entry i names the field kept in slot i:
// FieldType is 3 and entry 3 is "type_ref".
constexpr std::array<std::string_view, CommonFieldCount> kCommonFieldNames = {
    "kind", "id",        "scope_id", "type_ref",     "type_origin", "effects",
    "name", "operation", "symbol",   "binding_refs", "attributes",  "extensions"};

using commonFields = std::array<const json::Value*, CommonFieldCount>;

// A slot stays null when the node lacks that field, and names outside the table are skipped. The
// pointers refer into node.Fields, so the node must stay alive and unchanged while they are in
// use.
commonFields findCommonFields(const UniversalASTNode& node) {
  commonFields found{};
  for (const auto& [name, value] : node.Fields) {
    for (std::size_t i = 0; i < CommonFieldCount; ++i) {
      if (name == kCommonFieldNames[i]) {
        found[i] = &value;
        break;
      }
    }
  }
  return found;
}

template <class T>
Error decodeField(const UniversalASTNode& node, const commonFields& fields, commonField which, T& out) {
  const json::Value* value = fields[which];
  // An absent field is no error and leaves `out` with the value it had.
  if (value == nullptr) return {};
  if (Error err = json::Decode(*value, out, json::DecodeMode::Lenient)) {
    return Errorf("node %d field %s: %w", node.ID, kCommonFieldNames[which], err);
  }
  return {};
}

}  // namespace

Error decodeUniversalCommon(const UniversalASTNode& node, universalDecodedCommon& out) {
  const commonFields fields = findCommonFields(node);
  if (const json::Value* kind = fields[FieldKind]) {
    if (Error err = json::Decode(*kind, out.Kind, json::DecodeMode::Lenient)) {
      return Errorf("node %d field kind: %w", node.ID, err);
    }
  }
  // Catches both an absent "kind" and one that decodes to empty text. `out` must come in fresh,
  // since a Kind kept from an earlier decode would also satisfy this test.
  if (out.Kind.empty()) return Errorf("universal node %d lacks semantic kind crosswalk", node.ID);
  QM_TRY(decodeField(node, fields, FieldId, out.ID));
  QM_TRY(decodeField(node, fields, FieldScope, out.Scope));
  QM_TRY(decodeField(node, fields, FieldType, out.Type));
  QM_TRY(decodeField(node, fields, FieldTypeOrigin, out.TypeOrigin));
  QM_TRY(decodeField(node, fields, FieldEffects, out.Effects));
  QM_TRY(decodeField(node, fields, FieldName, out.Name));
  QM_TRY(decodeField(node, fields, FieldOperation, out.Operation));
  // The symbol is only a fallback: when a name was decoded, "symbol" is not read, so its type does
  // not matter either.
  if (out.Name.empty()) QM_TRY(decodeField(node, fields, FieldSymbol, out.Name));
  if (const json::Value* refs = fields[FieldBindings]) {
    std::vector<int64_t> bindings;
    if (Error err = json::Decode(*refs, bindings, json::DecodeMode::Lenient)) {
      return Errorf("node %d field binding_refs: %w", node.ID, err);
    }
    // The record has room for one binding, so two or more are refused; an empty list leaves
    // Binding as it was.
    if (bindings.size() > 1) return Errorf("node %d has multiple executable binding references", node.ID);
    if (bindings.size() == 1) out.Binding = bindings.front();
  }
  if (const json::Value* attributes = fields[FieldAttributes]) {
    QM_TRY(json::Decode(*attributes, out.Attributes, json::DecodeMode::Lenient));
  }
  if (const json::Value* extensions = fields[FieldExtensions]) {
    QM_TRY(json::Decode(*extensions, out.Extensions, json::DecodeMode::Lenient));
  }
  return {};
}

universalNodeSummary summarizeUniversalCommon(universalDecodedCommon&& common) {
  universalNodeSummary out;
  out.Kind = std::move(common.Kind);
  out.ID = common.ID;
  out.Scope = common.Scope;
  out.Name = std::move(common.Name);
  out.Binding = common.Binding;
  // Typed wins whenever it is set, even if its Name is empty. The move reaches through a shared
  // pointer and changes the operation itself, so no other holder may still need that name.
  out.Operation = common.Operation.Typed ? std::move(common.Operation.Typed->Name)
                                         : std::move(common.Operation.Semantics.Operation);
  out.TypeOrigin = common.TypeOrigin.empty() ? std::move(common.Type.TypeOrigin) : std::move(common.TypeOrigin);
  out.DefaultEvaluation = std::move(common.Operation.DefaultEvaluation);
  return out;
}

Result<UniversalChildrenIndex> universalChildrenByRole(const UniversalASTDocument& document) {
  UniversalChildrenIndex index;
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind != "syntax.child") continue;
    if (relation.To.Domain != "node") return Error::New("syntax child target is not a node");
    std::optional<int64_t> target = parseNodeReferenceID(relation.To.ID);
    if (!target) return Errorf("syntax child target %q is not a decimal node id", relation.To.ID);
    universalChild child;
    child.ID = *target;
    auto role = relation.Attributes.find("role");
    if (role == relation.Attributes.end()) {
      return Errorf("syntax child %q of node %d has no role", relation.To.ID, relation.From);
    }
    QM_TRY(json::Decode(role->second, child.Meta.Role, json::DecodeMode::Lenient, "role"));
    // The other members are optional: an ill-typed one reads as empty.
    auto optional = [&](std::string_view key, auto& member) {
      auto it = relation.Attributes.find(std::string(key));
      if (it == relation.Attributes.end()) return;
      // Decoding into a temporary keeps whatever a failed decode leaves behind out of the member,
      // which then holds its default.
      std::remove_reference_t<decltype(member)> value{};
      if (!json::Decode(it->second, value, json::DecodeMode::Lenient)) member = value;
    };
    optional("ordinal", child.Meta.Ordinal);
    optional("name", child.Meta.Name);
    optional("missing", child.Meta.Missing);
    UniversalRoleChildren& roles = index[relation.From];
    auto list = roles.find(child.Meta.Role);
    // The role is copied as the map key here, before the child that owns it is moved into the
    // list.
    if (list == roles.end()) list = roles.emplace(child.Meta.Role, std::vector<universalChild>{}).first;
    list->second.push_back(std::move(child));
  }
  // Sorting waits until all relations are grouped. Ordinals 2, 0, 1 come out as 0, 1, 2, and a
  // child without an ordinal counts as 0 and lands among the zeros.
  for (auto& [parent, roles] : index) {
    for (auto& [role, children] : roles) {
      // Stable: children of equal ordinal keep relation order, which the
      // round trip between documents depends on.
      std::stable_sort(children.begin(), children.end(),
                       [](const universalChild& a, const universalChild& b) { return a.Meta.Ordinal < b.Meta.Ordinal; });
    }
  }
  return index;
}

const std::vector<universalChild>& universalChildren(const UniversalChildrenIndex& index, int64_t parent,
                                                     std::string_view role) {
  // A shared empty list lets a miss return a reference that is still valid after the call.
  static const std::vector<universalChild> kNone;
  auto roles = index.find(parent);
  if (roles == index.end()) return kNone;
  auto list = roles->second.find(role);
  return list == roles->second.end() ? kNone : list->second;
}

std::optional<JSONMap> rawMessageMap(const JSONMap& values) {
  // No entries at all gives nullopt, whereas a map whose values are all left out gives an engaged
  // but empty map.
  if (values.empty()) return std::nullopt;
  JSONMap out;
  for (const auto& [key, value] : values) {
    if (validJSONValue(value)) out.emplace(key, value);
  }
  return out;
}

}  // namespace qm
