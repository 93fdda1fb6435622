/*
 * Turns a fault's text into a thrown FaultException.
 */
#include "support/fault.h"

namespace qm {

void Fault(const std::string& text) { throw FaultException(text); }

}  // namespace qm
