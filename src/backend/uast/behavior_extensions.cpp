/*
 * Checks the behaviour semantics held in a document's nodes, then in its evidence scopes and
 * bindings. The first failure ends the check and is wrapped with the id of the item it came from,
 * so later items are not looked at.
 */
#include "backend/uast/behavior_extensions.h"

#include "backend/semantic/behavior_validators.h"
#include "backend/uast/node_decode.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

Error validateSemanticBehaviorExtensions(const UniversalASTDocument* document) {
  if (document == nullptr) return Error();
  for (const UniversalASTNode& node : document->Nodes) {
    auto field = node.Fields.find("operation");
    if (field == node.Fields.end()) continue;
    // The record is new for each node, so nothing carries over from the previous one. A null field
    // skips decoding, and the default semantics are checked instead.
    universalOperationRecord record;
    if (!field->second.is_null()) {
      if (Error err = json::Decode(field->second, record, json::DecodeMode::Lenient)) {
        return Errorf("node %d operation behavior: %w", node.ID, err);
      }
    }
    if (Error err = validateSemanticBehaviorValues(record.Semantics)) {
      return Errorf("node %d semantic behavior: %w", node.ID, err);
    }
  }
  for (const SemanticScope& scope : document->Evidence.Scopes) {
    if (Error err = validateSemanticScopeBehavior(scope.Semantics.get())) {
      return Errorf("scope %d semantic behavior: %w", scope.ID, err);
    }
  }
  for (const SemanticBinding& binding : document->Evidence.Bindings) {
    if (Error err = validateSemanticBindingBehavior(binding.Semantics.get())) {
      return Errorf("binding %d semantic behavior: %w", binding.ID, err);
    }
  }
  return Error();
}

}  // namespace qm
