/*
 * Counts type records against two limits, one restarted per mapping and one running for the file;
 * the first error sticks.
 */
#include "backend/gofrontend/go_type_budget.h"

#include "support/format.h"

namespace qm {

bool GoTypeBudget::take() {
  if (error_) return false;
  ++mapping_;
  ++file_;
  if (mapping_ > perMapping_) {
    error_ = Errorf("Go type mapping exceeds %d records", perMapping_);
    return false;
  }
  if (file_ > perFile_) {
    error_ = Errorf("Go type mapping exceeds %d records", perFile_);
    return false;
  }
  return true;
}

}  // namespace qm
