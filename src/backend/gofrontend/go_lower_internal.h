// Shared by the lowering files only: the lowerer's answer, scopes and
// failure report under short names, and the syntax helpers they all use.
#pragma once

#include <string>
#include <string_view>

#include "backend/gofrontend/go_answer.h"
#include "backend/gofrontend/go_lowering.h"

namespace qm::golower {

using gofront::GoAnswer;
using gofront::GoAst;
using gofront::GoNode;
using gofront::kNoId;
using gofront::NodeId;
using gofront::ObjectId;
using gofront::TypeId;

inline const GoAnswer& answerOf(goScalarLowerer& L) { return *L.answer; }
inline GoLowerScopes& scopesOf(goScalarLowerer& L) { return L.lowerScopes; }
inline SpanRef span(goScalarLowerer& L, NodeId id) { return L.span(id); }
// The node of an id; a child missing from a malformed answer (kNoId) reads
// as an empty node of no kind the lowering accepts.
inline const GoNode& node(goScalarLowerer& L, NodeId id) {
  static const GoNode kMissing;
  const GoAnswer& a = answerOf(L);
  if (id < 0 || static_cast<size_t>(id) >= a.nodes.size()) return kMissing;
  return a.Node(id);
}
inline void failAt(goScalarLowerer& L, NodeId id, const std::string& detail) { L.fail(id, detail); }

// "Name" of an identifier node; empty for any other node.
inline std::string identName(goScalarLowerer& L, NodeId id) {
  if (id == kNoId) return "";
  const GoNode& n = node(L, id);
  return n.kind == GoAst::Ident ? std::string(n.Text("Name")) : std::string();
}

inline bool isKind(goScalarLowerer& L, NodeId id, GoAst kind) { return id != kNoId && node(L, id).kind == kind; }

}  // namespace qm::golower
