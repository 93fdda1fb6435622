#include "backend/semantic/semantic_closure.h"

#include "support/lazy_catalogue.h"

namespace qm {

namespace {

LazyCatalogue<SemanticClosureMatrix>& cache() {
  static LazyCatalogue<SemanticClosureMatrix> c([](SemanticClosureMatrix& out) { return buildSemanticClosureMatrices(out); });
  return c;
}

}  // namespace

std::pair<const SemanticClosureMatrix*, Error> SemanticClosureMatrices() {
  const Error& error = cache().Load();
  return {&cache().Get(), error};
}

int semanticClosureMatricesBuildCount() { return cache().loads(); }

}  // namespace qm
