// The R primitive table as the evaluator names it; the table itself lives
// with the language table (lang/r_primitives.h), where the code generators
// read it too.
#pragma once

#include "lang/r_primitives.h"

namespace qm::eval {

using qm::primitiveByName;
using qm::primitiveIndex;
using qm::PrimitiveMatrix;
using qm::PrimitiveSpec;

}  // namespace qm::eval
