/*
 * Answers look-ups of document nodes by id and reads loosely typed node fields and kind words
 * without failing. The index stores positions, not nodes, so it depends on the caller's document
 * for its whole life. The field readers all pass through one helper that folds absent node, absent
 * field and null into one case, and the word comparisons all pass through `lowerText`.
 */
#include "backend/uast/contract_nodes.h"

#include <algorithm>

#include "support/unicode.h"

namespace qm {

ContractNodeIndex::ContractNodeIndex(const UniversalASTDocument& document) : document_(document) {
  first_.reserve(document.Nodes.size());
  // `emplace` leaves an existing key alone, so ids 7, 9, 7 give 7 -> 0 and 9 -> 1; assigning with
  // `[]` would keep the last duplicate instead.
  for (std::size_t i = 0; i < document.Nodes.size(); ++i) first_.emplace(document.Nodes[i].ID, i);
}

const UniversalASTNode* ContractNodeIndex::node(int64_t id) const {
  auto it = first_.find(id);
  // Points into the document's own vector, so adding or removing nodes there can leave both the
  // pointer and the stored positions stale.
  return it == first_.end() ? nullptr : &document_.Nodes[it->second];
}

bool ContractNodeIndex::decode(int64_t id, universalDecodedCommon& out) const {
  const UniversalASTNode* n = node(id);
  return n != nullptr && !decodeUniversalCommon(*n, out);
}

Error ContractNodeIndex::decodeError(int64_t id) const {
  const UniversalASTNode* n = node(id);
  if (n == nullptr) return {};
  universalDecodedCommon common;
  return decodeUniversalCommon(*n, common);
}

namespace {

const json::Value* fieldValue(const UniversalASTNode* node, std::string_view name) {
  if (node == nullptr) return nullptr;
  auto it = node->Fields.find(std::string(name));
  if (it == node->Fields.end() || it->second.is_null()) return nullptr;
  return &it->second;
}

}  // namespace

bool hasUniversalField(const UniversalASTNode* node, std::string_view name) {
  return fieldValue(node, name) != nullptr;
}

std::string fieldString(const UniversalASTNode* node, std::string_view name) {
  const json::Value* value = fieldValue(node, name);
  if (value == nullptr || !value->is_string()) return {};
  return std::string(unicode::TrimSpace(value->text()));
}

std::optional<std::map<std::string, std::string>> fieldMapString(const UniversalASTNode* node,
                                                                 std::string_view name) {
  const json::Value* value = fieldValue(node, name);
  if (value == nullptr) return std::nullopt;
  std::map<std::string, std::string> out;
  if (json::Decode(*value, out, json::DecodeMode::Lenient)) return std::nullopt;
  return out;
}

std::string lowerText(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto b = static_cast<unsigned char>(c);
    // Starts again from the whole original text, since Unicode mapping works on characters, not
    // bytes; the part already lowered in `out` is dropped.
    if (b >= 0x80) return unicode::ToLower(text);
    if (b >= 'A' && b <= 'Z') c = static_cast<char>(b - 'A' + 'a');
  }
  return out;
}

bool equalFold(std::string_view a, std::string_view b) { return lowerText(a) == lowerText(b); }

std::string structuralOrSemanticKind(const UniversalASTNode* node, const universalDecodedCommon& common) {
  if (node == nullptr || node->StructuralKind.empty()) return lowerText(common.Kind);
  return lowerText(node->StructuralKind);
}

bool containsAny(std::string_view value, std::initializer_list<std::string_view> values) {
  const std::string lower = lowerText(value);
  for (std::string_view candidate : values) {
    if (lower == candidate) return true;
    // A candidate of only ASCII without capitals is its own lower case, so the failed comparison
    // above is final and no string need be built.
    const bool folded = std::all_of(candidate.begin(), candidate.end(), [](char c) {
      return static_cast<unsigned char>(c) < 0x80 && !(c >= 'A' && c <= 'Z');
    });
    if (!folded && lower == lowerText(candidate)) return true;
  }
  return false;
}

std::string stringOrUnknown(std::string_view value) {
  if (unicode::TrimSpace(value).empty()) return "unknown";
  return std::string(value);
}

}  // namespace qm
