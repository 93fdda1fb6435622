// Small helpers shared by the expression and statement writers: the target
// test of a generation, membership in a fixed set of names, a node's
// structural kind, and the refusal of a construct with no native form. Only
// the writers' own sources include this header.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/exec/execution_graph.h"
#include "lang/language.h"
#include "support/error.h"
#include "support/format.h"

namespace qm::emission {

// Whether the generation writes for the target `id`.
inline bool is(const targetGen& g, LanguageId id) { return IsLanguage(g.target, id); }

// Whether `s` is one of `set`.
template <std::size_t N>
bool oneOf(std::string_view s, const std::array<std::string_view, N>& set) {
  for (std::string_view v : set) {
    if (s == v) return true;
  }
  return false;
}

// The structural kind of node `id`, empty when the graph has no such node.
inline std::string_view structuralKind(const uastExecutionGraph& graph, int64_t id) {
  auto it = graph.nodes.find(id);
  return it == graph.nodes.end() || it->second == nullptr ? std::string_view() : it->second->StructuralKind;
}

// The refusal of a construct the target has no native form of.
inline Error noNativeForm(const targetGen& g, std::string_view what) {
  return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s has no native form of %s", g.target, what);
}

}  // namespace qm::emission
