#include "backend/gofrontend/go_lowerer.h"
#include "backend/gofrontend/go_lowering.h"

namespace qm {

namespace {

// A bound a type mapping ran into ends the frontend.
void keepLimit(goScalarLowerer& L) {
  if (!L.limit && L.lowerScopes.typeBudget.error()) L.limit = L.lowerScopes.typeBudget.error();
}

GoLoweringSeams makeSeams() {
  GoLoweringSeams seams;
  seams.expr = [](goScalarLowerer& L, gofront::NodeId id) {
    ExprRef e = expr(L, id);
    keepLimit(L);
    return e;
  };
  seams.stmt = [](goScalarLowerer& L, gofront::NodeId id) {
    SemanticStatement s = stmt(L, id);
    keepLimit(L);
    return s;
  };
  seams.function = [](goScalarLowerer& L, gofront::NodeId id) {
    SemanticStatement s = function(L, id);
    keepLimit(L);
    return s;
  };
  seams.orderFunctions = [](goScalarLowerer& L, const std::vector<gofront::NodeId>& decls) {
    return orderFunctions(L, decls);
  };
  seams.nativeGoType = [](goScalarLowerer& L, gofront::TypeId type) {
    SemanticType t = goTypeOf(L, type);
    keepLimit(L);
    return t;
  };
  seams.name = [](goScalarLowerer& L, gofront::NodeId ident) { return name(L, ident); };
  // main's statements run again at top level: deferred calls there become
  // cleanups as in any function body.
  seams.mainBody = [](goScalarLowerer& L, gofront::NodeId body) {
    SemanticStatement s = lowerGoFunctionBody(L, body);
    keepLimit(L);
    return s;
  };
  return seams;
}

}  // namespace

const GoLoweringSeams& nativeGoLoweringSeams() {
  static const GoLoweringSeams seams = makeSeams();
  return seams;
}

}  // namespace qm
