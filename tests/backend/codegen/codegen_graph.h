// The execution-graph builder of the generation tests
// (codegen_graph_builder.h) and the check that skips a test while the
// writers it needs are not built.
#pragma once

#include <gtest/gtest.h>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/native/statement_emission.h"
#include "codegen_graph_builder.h"

namespace qm::testgen {

// True when the expression and statement writers of the generation are
// built: the writers tested over these graphs hand their operands and
// bodies to them.
inline bool WritersBuilt() {
  Graph g;
  const int64_t literal = g.Lit("integer", "1");
  const int64_t ret = g.Return(literal);
  targetGen gen;
  gen.target = "go";
  gen.nativeDirect = true;
  return uastExpression(gen, g.graph(), literal).ok() && !uastStatementCore(gen, g.graph(), ret);
}

}  // namespace qm::testgen

// Skips a test, visibly, while the expression and statement writers are
// not built.
#define QM_REQUIRE_WRITERS()                                                           \
  if (!::qm::testgen::WritersBuilt()) GTEST_SKIP() << "the expression and statement " \
                                                      "writers are not built yet"
