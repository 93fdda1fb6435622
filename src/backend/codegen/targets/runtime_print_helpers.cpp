/*
 * Looks up a target's descriptor by name and returns pointers into it, turning an empty marker
 * field into null so callers test only the pointer.
 */
#include "backend/codegen/targets/runtime_print_helpers.h"

#include "backend/codegen/targets/targets.h"

namespace qm::targets {

const RuntimeHelperCall* runtimePrintHelper(std::string_view target, RuntimeHelperCall RuntimePrintHelpers::*which) {
  const TargetDescriptor* descriptor = targetDescriptor(target);
  if (descriptor == nullptr) return nullptr;
  const RuntimeHelperCall& helper = descriptor->runtimePrints.*which;
  // `helper` is a reference, so this address points into the descriptor and not at a local copy.
  return helper.text.empty() ? nullptr : &helper;
}

const RuntimeJoinedNumbers* runtimeJoinedNumbers(std::string_view target) {
  const TargetDescriptor* descriptor = targetDescriptor(target);
  // The null test must come first, since the second operand reads through the pointer.
  if (descriptor == nullptr || descriptor->runtimePrints.joinedNumbers.digitsName.empty()) return nullptr;
  return &descriptor->runtimePrints.joinedNumbers;
}

}  // namespace qm::targets
