/*
 * Compares two evidence records from the cheapest parts to the largest and returns the first
 * difference as an error. Each stage relies on the one before: the counts are proved equal before
 * nodes, scopes and bindings are indexed in step, and the matrices come last. The small helpers
 * each decide equality for one kind of element, and neither record is changed.
 */
#include "backend/semantic/evidence_check.h"

#include <cmath>
#include <cstddef>

#include "support/format.h"

namespace qm {

namespace {

bool sameVector(const matrixir::Vector& a, const matrixir::Vector& b) {
  // An unset vector and a set but empty one have the same size, so the set state is compared as
  // well.
  if (a.is_set() != b.is_set() || a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Written as a negated equality so that a NaN counts as a difference.
    if (!(a[i] == b[i])) return false;
  }
  return true;
}

bool sameNode(const SemanticNode& a, const SemanticNode& b) {
  return a.ID == b.ID && a.Kind == b.Kind && a.Symbol == b.Symbol && a.Scope == b.Scope;
}

bool sameScope(const SemanticScope& a, const SemanticScope& b) {
  return a.ID == b.ID && a.Kind == b.Kind && a.Parent == b.Parent && !a.Semantics && !b.Semantics;
}

bool sameBinding(const SemanticBinding& a, const SemanticBinding& b) {
  return a.ID == b.ID && a.Name == b.Name && a.Scope == b.Scope && a.Mutable == b.Mutable &&
         a.Definition == b.Definition && a.TypeOrigin == b.TypeOrigin && !a.Semantics && !b.Semantics;
}

}  // namespace

bool sameSparse(const matrixir::SparseMatrix& a, const matrixir::SparseMatrix& b) {
  // The equal cell count is what catches cells stored only in `b`, since the walk below visits the
  // cells of `a` alone.
  if (a.Rows != b.Rows || a.Cols != b.Cols || a.NonZeros() != b.NonZeros()) return false;
  bool same = true;
  a.Each([&](int64_t r, int64_t c, double v) {
    // Returning leaves only this callback, not the walk, so the remaining cells are skipped one by
    // one after a mismatch.
    if (!same) return;
    // The bounds are tested first so that `At` is not asked for a row or column past the end of
    // `b`.
    if (r >= b.Rows || c >= b.Cols || !(b.At(r, c) == v)) same = false;
  });
  return same;
}

Error validateSemanticEvidence(const SemanticEvidence& given, const SemanticEvidence& rebuilt) {
  if (given.TypeAxes != rebuilt.TypeAxes || given.EffectAxes != rebuilt.EffectAxes ||
      given.CallModeAxes != rebuilt.CallModeAxes || given.ContractAxes != rebuilt.ContractAxes ||
      !sameVector(given.Contract, rebuilt.Contract)) {
    return Error::New("semantic evidence axes or contract differ from executable tree");
  }
  // The loops below index both lists with one counter, so they depend on this check.
  if (given.Nodes.size() != rebuilt.Nodes.size() || given.Scopes.size() != rebuilt.Scopes.size() ||
      given.Bindings.size() != rebuilt.Bindings.size()) {
    return Error::New("semantic evidence shape differs from executable tree");
  }
  for (std::size_t i = 0; i < given.Nodes.size(); ++i) {
    if (!sameNode(given.Nodes[i], rebuilt.Nodes[i])) {
      return Errorf("semantic evidence node %d differs from executable tree", static_cast<int64_t>(i));
    }
  }
  for (std::size_t i = 0; i < given.Scopes.size(); ++i) {
    if (!sameScope(given.Scopes[i], rebuilt.Scopes[i])) {
      return Errorf("semantic evidence scope %d differs from executable tree", static_cast<int64_t>(i));
    }
  }
  for (std::size_t i = 0; i < given.Bindings.size(); ++i) {
    if (!sameBinding(given.Bindings[i], rebuilt.Bindings[i])) {
      return Errorf("semantic evidence binding %d differs from executable tree", static_cast<int64_t>(i));
    }
  }
  // A matrix missing from this list would go uncompared; the shared message does not tell which
  // one differed.
  const matrixir::SparseMatrix SemanticEvidence::*matrices[] = {
      &SemanticEvidence::Types,   &SemanticEvidence::Effects,   &SemanticEvidence::Syntax,
      &SemanticEvidence::Control, &SemanticEvidence::Data,      &SemanticEvidence::Binding,
      &SemanticEvidence::Order,   &SemanticEvidence::CallModes, &SemanticEvidence::Scope,
  };
  for (auto member : matrices) {
    if (!sameSparse(given.*member, rebuilt.*member)) {
      return Error::New("semantic evidence relations differ from executable tree");
    }
  }
  return Error();
}

}  // namespace qm
