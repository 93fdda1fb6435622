// What the contract steps share about nodes: look-ups built once per call so
// that every search by node id is a hash look-up (the first node of each id,
// the decoded common record of every node whose common fields decode), and
// the small readers of raw node fields and kind words the derivation and the
// role tests use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/uast/document.h"
#include "backend/uast/node_decode.h"

namespace qm {

// Node id -> decoded common record, for the nodes whose common fields decode.
using UniversalCommonRecords = std::unordered_map<int64_t, universalDecodedCommon>;

class ContractNodeIndex {
 public:
  // Decodes every node once (`decode` false: look-ups by id only).
  explicit ContractNodeIndex(const UniversalASTDocument& document, bool decode = true);

  // The first node whose id is `id`, or null.
  const UniversalASTNode* node(int64_t id) const;
  // The decoded record of the first node whose id is `id`; null when there
  // is no such node or it does not decode.
  const universalDecodedCommon* common(int64_t id) const;
  // The decoding error of the first node whose id is `id` (none when it
  // decodes or there is no such node).
  Error decodeError(int64_t id) const;
  // Every decoded record by node id.
  const UniversalCommonRecords& commons() const { return commons_; }

 private:
  const UniversalASTDocument& document_;
  std::unordered_map<int64_t, std::size_t> first_;
  UniversalCommonRecords commons_;
};

// The node has field `name` with a value (a null value counts as absent:
// it has no bytes of its own).
bool hasUniversalField(const UniversalASTNode* node, std::string_view name);
// The field read as a JSON string, trimmed of surrounding white space; ""
// for an absent node or field or a value that is not a string.
std::string fieldString(const UniversalASTNode* node, std::string_view name);
// The field read as an object of string values; nothing when absent or when
// it does not read so.
std::optional<std::map<std::string, std::string>> fieldMapString(const UniversalASTNode* node,
                                                                 std::string_view name);

// The text in lower case (full Unicode mapping; ASCII texts take a short way).
std::string lowerText(std::string_view text);
// Whole texts equal without regard to letter case.
bool equalFold(std::string_view a, std::string_view b);
// The node's structural kind in lower case; the semantic kind in lower case
// when the node is absent or has no structural kind.
std::string structuralOrSemanticKind(const UniversalASTNode* node, const universalDecodedCommon& common);
// `value` in lower case equals one of `values` in lower case (whole texts).
bool containsAny(std::string_view value, std::initializer_list<std::string_view> values);
// `value` unchanged when it is not blank, else "unknown".
std::string stringOrUnknown(std::string_view value);

}  // namespace qm
