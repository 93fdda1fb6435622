// Calls of derived primitives in documents of the matrix frontend
// ("frontend_facts.v1"), for the tests and the benchmarks of the verified
// rewrites. No frontend names a derived primitive, so an R program's calls of
// a function name are turned into calls of the primitive: the callee node
// goes with its relations, the call node takes the primitive as its kind,
// and the call and its operands lose their effects (the purity check refuses
// any).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "backend/frontend/lower_matrix.h"
#include "backend/uast/document.h"
#include "support/json.h"
#include "support/result.h"

namespace qm::rewritefix {

inline Result<UniversalASTDocument> FrontendDocumentWithDerived(std::string_view source, std::string_view name,
                                                                const std::string& kind) {
  QM_TRY_ASSIGN(auto program, LowerMatrixLanguage("r", source));
  UniversalASTDocument u = *program->UniversalAST;
  std::vector<int64_t> callees;
  std::vector<int64_t> calls;
  for (const auto& r : u.Relations) {
    if (r.Kind != "syntax.child") continue;
    auto role = r.Attributes.find("role");
    if (role == r.Attributes.end() || role->second.text() != "value") continue;
    for (const auto& node : u.Nodes) {
      auto n = node.Fields.find("name");
      if (std::to_string(node.ID) == r.To.ID && n != node.Fields.end() && n->second.text() == name) {
        callees.push_back(node.ID);
        calls.push_back(r.From);
      }
    }
  }
  auto in = [](const std::vector<int64_t>& ids, int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  std::erase_if(u.Relations, [&](const UniversalASTRelation& r) {
    return in(callees, r.From) || (r.To.Domain == "node" && in(callees, std::stoll(r.To.ID)));
  });
  std::erase_if(u.Nodes, [&](const UniversalASTNode& n) { return in(callees, n.ID); });
  std::erase_if(u.ContractRefs, [&](const SemanticContractReference& r) { return in(callees, r.NodeID); });
  std::vector<int64_t> operands;
  for (const auto& r : u.Relations) {
    if (r.Kind == "syntax.child" && in(calls, r.From)) operands.push_back(std::stoll(r.To.ID));
  }
  for (auto& node : u.Nodes) {
    if (in(calls, node.ID)) {
      node.Fields["kind"] = json::Value::String(kind);
      node.Fields.erase("callee");
      node.Fields.erase("value");
      node.Fields.erase("effects");
    }
    if (in(operands, node.ID)) node.Fields.erase("effects");
  }
  std::erase_if(u.Relations, [&](const UniversalASTRelation& r) {
    return r.Kind == "effect.has" && (in(calls, r.From) || in(operands, r.From));
  });
  return u;
}

}  // namespace qm::rewritefix
