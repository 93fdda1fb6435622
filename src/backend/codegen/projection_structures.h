// Sets of structural kinds that code generation and projection treat alike:
// generic projections (aggregates and tuples), mutable declarations,
// declaration groups, and atomic expressions projected directly. Built once
// at start-up, read-only afterwards.
#pragma once

#include <set>
#include <string>

namespace qm {

// AggregateExpr, TupleExpr, TupleResult, ComprehensionExpr.
const std::set<std::string, std::less<>>& genericProjectionStructures();
// VariableDecl.
const std::set<std::string, std::less<>>& genericMutableDeclarationStructures();
// VariableDeclGroup.
const std::set<std::string, std::less<>>& genericDeclarationGroupStructures();
// LiteralExpr, NilLiteral, SymbolRef.
const std::set<std::string, std::less<>>& directAtomicProjectionStructures();

}  // namespace qm
