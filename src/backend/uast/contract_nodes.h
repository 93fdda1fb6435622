// What the contract steps share about nodes: a look-up built once per call so
// that every search by node id is a hash look-up, and the small readers of
// raw node fields and kind words the derivation and the role tests use.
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

// The first node of each id, found by a hash look-up. Decoded common records
// are not kept (a record is large and most are read once): `decode` reads the
// node again each time it is asked.
class ContractNodeIndex {
 public:
  explicit ContractNodeIndex(const UniversalASTDocument& document);

  // The first node whose id is `id`, or null.
  const UniversalASTNode* node(int64_t id) const;
  // Decodes the first node whose id is `id` into `out` (a fresh record);
  // false when there is no such node or it does not decode.
  bool decode(int64_t id, universalDecodedCommon& out) const;
  // The decoding error of the first node whose id is `id` (none when it
  // decodes or there is no such node).
  Error decodeError(int64_t id) const;

 private:
  const UniversalASTDocument& document_;
  std::unordered_map<int64_t, std::size_t> first_;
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
