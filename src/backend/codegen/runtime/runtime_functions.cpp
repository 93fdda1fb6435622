/*
 * Answers whether a target's runtime can handle a call, from the vocabulary in its descriptor. A
 * function is accepted by its own name or by the dispatch class that dispatchKernel gives it,
 * except for stores, which need their name listed. An unknown target answers no to everything.
 */
#include "backend/codegen/runtime/runtime_functions.h"

#include <algorithm>
#include <array>

#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"

namespace qm {
namespace {

bool listedIn(targets::Words words, std::string_view name) {
  return std::find(words.begin(), words.end(), name) != words.end();
}

bool listedInAny(std::span<const targets::Words> sets, std::string_view name) {
  return std::any_of(sets.begin(), sets.end(), [&](targets::Words set) { return listedIn(set, name); });
}


}  // namespace

// The order of kRuntimeStoreNames matters: entry 0 is the element store and entry 1 the member
// store. An empty result means the name is not a store.
std::string_view runtimeStoreKind(std::string_view name) {
  if (name == targets::kRuntimeStoreNames[0]) return "element";
  if (name == targets::kRuntimeStoreNames[1]) return "member";
  return {};
}

// What each runtime answers is its target descriptor's runtime vocabulary.
bool runtimeKnowsName(std::string_view target, std::string_view name) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return false;
  const targets::RuntimeVocabulary& runtime = descriptor->runtime;
  // This flag accepts any name, so the word lists are not consulted.
  if (runtime.everything) return true;
  // Accepts the whole numeric-unary class without listing its names one by one.
  if (runtime.numericUnary && dispatchKernel(name) == "numeric-unary") return true;
  return listedInAny(runtime.names, name);
}

bool runtimeAnswersClass(std::string_view target, std::string_view kernel) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return false;
  return descriptor->runtime.everything || listedInAny(descriptor->runtime.classes, kernel);
}

bool runtimeKnowsFunction(std::string_view target, std::string_view name) {
  // A store is answered by its name alone, never by a class.
  if (!runtimeStoreKind(name).empty()) return runtimeKnowsName(target, name);
  return runtimeKnowsName(target, name) || runtimeAnswersClass(target, dispatchKernel(name));
}

}  // namespace qm
