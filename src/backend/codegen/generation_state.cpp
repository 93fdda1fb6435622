/*
 * Records helper sources once each, lists them for output, and saves and puts back a generation's
 * state around an attempt. The id vector keeps the order and the map keeps the texts, so both are
 * written together and restored together.
 */
#include "backend/codegen/generation_state.h"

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
  for (const std::string& id : helperRequirements) {
    auto it = helperSources.find(id);
    if (it != helperSources.end() && !it->second.empty()) texts.push_back(it->second);
  }
  return texts;
}

targetGenCheckpoint targetGen::checkpoint() const {
  // The values are matched to the checkpoint's fields by position, so a new field needs the same
  // place in both and a line in restore.
  return targetGenCheckpoint{b.size(), indent,        temp,           declared,         bindings,
                             helperRequirements, helperSources, usedNames, cValues,   directVectors,
                             uastActiveInline,   breakContexts, runtimeUsed};
}

void targetGen::restore(const targetGenCheckpoint& saved) {
  // Text written before the checkpoint is never changed afterwards.
  if (b.size() < saved.bodyLength) Fault("generation body shorter than its checkpoint");
  // Cuts the text written since the checkpoint. nativeDirect and hybridFallback are not saved, so
  // the caller resets them.
  b.resize(saved.bodyLength);
  indent = saved.indent;
  temp = saved.temp;
  declared = saved.declared;
  bindings = saved.bindings;
  helperRequirements = saved.helperRequirements;
  helperSources = saved.helperSources;
  usedNames = saved.usedNames;
  cValues = saved.cValues;
  directVectors = saved.directVectors;
  uastActiveInline = saved.uastActiveInline;
  breakContexts = saved.breakContexts;
  runtimeUsed = saved.runtimeUsed;
}

}  // namespace qm
