/*
 * Supplies fixed sets of kind names, one function per set. A set is built on the first call and
 * never deleted, so the returned reference stays valid even during program exit; std::less<>
 * allows lookup without building a std::string.
 */
#include "backend/codegen/projection_structures.h"

namespace qm {

namespace {

using KindSet = std::set<std::string, std::less<>>;

}  // namespace

const KindSet& genericProjectionStructures() {
  static const auto* const set = new KindSet{"AggregateExpr", "TupleExpr", "TupleResult", "ComprehensionExpr"};
  return *set;
}

const KindSet& genericMutableDeclarationStructures() {
  static const auto* const set = new KindSet{"VariableDecl"};
  return *set;
}

const KindSet& genericDeclarationGroupStructures() {
  static const auto* const set = new KindSet{"VariableDeclGroup"};
  return *set;
}

const KindSet& directAtomicProjectionStructures() {
  static const auto* const set = new KindSet{"LiteralExpr", "NilLiteral", "SymbolRef"};
  return *set;
}

}  // namespace qm
