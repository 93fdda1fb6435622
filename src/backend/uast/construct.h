// Building documents: a new empty document for a source language, appending
// a node with its field mask, and the field mask of a node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// A new, empty document for a source language: schema version 1, the basis
// identifier, the language profile and its facet row. Names without a basis
// language (Zig, "py", "rs", unknown or empty names) get the profile
// "universal" with a vector of zeros. The basis load error comes back
// unchanged.
Result<UniversalASTDocument> NewUniversalASTDocument(std::string_view source);

// Appends a node with the next free id (one more than the largest id present,
// 0 in an empty document), the structural kind, a copy of the facets and the
// field map, and its computed field mask; returns the id. On error the
// document is unchanged.
Result<int64_t> AddNode(UniversalASTDocument& document, std::string_view kind, const std::vector<std::string>& facets,
                        JSONMap fields);

// Appends many nodes to one document: the largest id is found once, so a
// builder adding n nodes does O(n) work in all (AddNode scans every node on
// each call). Ids and errors as AddNode; valid while nothing else changes the
// document's nodes.
class UniversalASTNodeAppender {
 public:
  explicit UniversalASTNodeAppender(UniversalASTDocument& document);
  Result<int64_t> Add(std::string_view kind, const std::vector<std::string>& facets, JSONMap fields);

 private:
  UniversalASTDocument& document_;
  int64_t next_ = 0;
};

// The field mask of a node from its structural kind and facets: every
// crosswalk field, the kind's fields and its facets' fields, in basis field
// order. Errors: the basis load, "unknown structural kind %q", "duplicate
// semantic facet %q", "unknown semantic facet %q".
Result<std::vector<std::string>> universalFieldMask(const UniversalASTNode& node);

}  // namespace qm
