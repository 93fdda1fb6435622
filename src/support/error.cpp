/*
 * Builds error nodes and searches their chains by address, so two errors with equal text stay
 * distinct.
 */
#include "support/error.h"

namespace qm {

Error Error::New(std::string text) {
  return Error(std::make_shared<ErrorNode>(std::move(text), nullptr));
}

Error Error::Wrap(std::string text, Error cause) {
  return Error(std::make_shared<ErrorNode>(std::move(text), cause.shared()));
}

bool Error::Is(const Error& target) const {
  // No error matches only no error.
  if (!target) return !node_;
  for (const ErrorNode* n = node_.get(); n != nullptr; n = n->Cause().get()) {
    if (n == target.node()) return true;
  }
  return false;
}

}  // namespace qm
