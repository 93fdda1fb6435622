// Node references of relations and crosswalk fields: the domain "node" with
// the target node's id written in decimal.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/uast/document.h"

namespace qm {

// The id named by a node reference: an optional sign followed by decimal
// digits only ("007" names 7); none for anything else or past 64 bits.
std::optional<int64_t> parseNodeReferenceID(std::string_view text);

// The reference to node `id`.
inline UniversalASTReference nodeReference(int64_t id) { return {"node", std::to_string(id)}; }

}  // namespace qm
