// The structure sets of code generation and projection are constant tables
// beside the direct tables, read below this area too; this header forwards
// to them.
#pragma once

#include "backend/uast/projection_sets.h"
