/*
 * Collects helper sources, and saves and rewinds the state of a generation around an attempt at
 * writing. Append-only state is cut back to a saved size, and the rest is overwritten from copies.
 * A field handled in neither checkpoint nor restore keeps its changes across a restore, so one
 * that must be undone needs a line in both.
 */
#include "backend/codegen/assembly/generation_state.h"

#include <utility>

#include "support/fault.h"

namespace qm {

void targetGen::requireHelper(const std::string& id, std::string text) {
  if (helperSources.contains(id)) return;
  helperRequirements.push_back(id);
  helperSources.emplace(id, std::move(text));
}

std::vector<std::string> targetGen::helperTexts() const {
  std::vector<std::string> texts;
  // Walks the list because the map is ordered by id, not by first request.
  for (const std::string& id : helperRequirements) {
    auto it = helperSources.find(id);
    if (it != helperSources.end() && !it->second.empty()) texts.push_back(it->second);
  }
  return texts;
}

targetGenCheckpoint targetGen::checkpoint() const {
  targetGenCheckpoint cp;
  cp.bodyLength = b.size();
  cp.indent = indent;
  cp.temp = temp;
  for (const nameSet& scope : declared) cp.declared.push_back(scope.mark());
  cp.bindings = bindings;
  cp.helperRequirements = helperRequirements;
  cp.helperSources = helperSources;
  cp.usedNames = usedNames.mark();
  cp.cValues = cValues.mark();
  cp.directVectors = directVectors.mark();
  cp.vectorNames = vectorNames.mark();
  cp.runtimeVectors = runtimeVectors.mark();
  cp.uastActiveInline = uastActiveInline;
  cp.uastDeclaredAhead = uastDeclaredAhead;
  cp.breakContexts = breakContexts;
  cp.runtimeUsed = runtimeUsed;
  return cp;
}

void targetGen::restore(const targetGenCheckpoint& saved) {
  // Text written before the checkpoint is never changed afterwards, and no
  // writer leaves fewer scopes than it found.
  if (b.size() < saved.bodyLength) Fault("generation body shorter than its checkpoint");
  if (declared.size() < saved.declared.size()) Fault("generation scopes fewer than at its checkpoint");
  // Must follow the checks: resizing a shorter body would pad it with NUL bytes, and resizing
  // fewer scopes would add empty ones.
  b.resize(saved.bodyLength);
  indent = saved.indent;
  // Goes back together with usedNames: if the counter was 4 and the attempt made names 5 and 6,
  // freshName can give 5 again.
  temp = saved.temp;
  declared.resize(saved.declared.size());
  // Scopes opened since the checkpoint are already cut off, so each remaining one pairs with its
  // mark by index.
  for (std::size_t i = 0; i < declared.size(); ++i) declared[i].rollback(saved.declared[i]);
  bindings = saved.bindings;
  helperRequirements = saved.helperRequirements;
  helperSources = saved.helperSources;
  usedNames.rollback(saved.usedNames);
  cValues.rollback(saved.cValues);
  directVectors.rollback(saved.directVectors);
  vectorNames.rollback(saved.vectorNames);
  runtimeVectors.rollback(saved.runtimeVectors);
  uastActiveInline = saved.uastActiveInline;
  uastDeclaredAhead = saved.uastDeclaredAhead;
  breakContexts = saved.breakContexts;
  runtimeUsed = saved.runtimeUsed;
}

}  // namespace qm
