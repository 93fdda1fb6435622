/*
 * Turns the label lists and matrices of the basis into hash maps, bit sets and dense rows, once
 * per process, and hands out a pointer to the shared result. The position maps are built first
 * because the crosswalk and global bits are set through them. The index points at the loaded basis
 * instead of copying it, so that record must stay in place.
 */
#include "backend/uast/basis_index.h"

#include "backend/uast/basis.h"
#include "support/lazy_catalogue.h"

namespace qm {

namespace {

UniversalBasisIndex::Positions positionsOf(const std::vector<std::string>& labels) {
  UniversalBasisIndex::Positions out;
  out.reserve(labels.size() * 2);
  // emplace keeps the first position of a repeated label, in line with basisIndex.
  for (std::size_t i = 0; i < labels.size(); ++i) out.emplace(labels[i], static_cast<int32_t>(i));
  return out;
}

// Each row of `m` as a bit set over its columns; a stored cell is not 0 (a
// NaN counts as set).
std::vector<UniversalLabelBits> rowBits(const matrixir::SparseMatrix& m, std::size_t rows) {
  std::vector<UniversalLabelBits> out(rows);
  for (std::size_t r = 0; r < rows; ++r) {
    for (const auto& [col, value] : m.RowCells(static_cast<int64_t>(r))) {
      // The bound of 64 is the width of the bit set; set() throws for a position beyond it.
      if (value != 0 && col >= 0 && col < 64) out[r].set(static_cast<std::size_t>(col));
    }
  }
  return out;
}

Error build(UniversalBasisIndex& index) {
  QM_TRY(loadUniversalASTBasis());
  const UASTEmbedded& embedded = uastEmbedded();
  const UniversalASTBasis& b = embedded.Basis;
  index.Basis = &b;
  index.BasisSHA256 = embedded.BasisSHA256;
  index.Kinds = positionsOf(b.StructuralKinds);
  index.Facets = positionsOf(b.Facets);
  index.Relations = positionsOf(b.ConcreteRelations);
  index.Fields = positionsOf(b.Fields);
  index.Languages = positionsOf(b.Languages);
  // at() throws if a crosswalk field is not among the fields. With 57 fields and 55 relations,
  // each position fits into 64 bits.
  for (const auto& field : b.CrosswalkFields) index.Crosswalk.set(static_cast<std::size_t>(index.Fields.at(field)));
  for (const auto& relation : b.GlobalRelations) {
    index.Global.set(static_cast<std::size_t>(index.Relations.at(relation)));
  }
  index.KindFields = rowBits(b.StructuralField, b.StructuralKinds.size());
  index.FacetFields = rowBits(b.FacetField, b.Facets.size());
  index.KindRelations = rowBits(b.StructuralConcreteRelation, b.StructuralKinds.size());
  index.FacetRelations = rowBits(b.FacetConcreteRelation, b.Facets.size());
  // Rows start as zeros, so a facet without a stored cell reads 0.
  index.LanguageRows.assign(b.Languages.size(), std::vector<double>(b.Facets.size(), 0.0));
  for (std::size_t l = 0; l < b.Languages.size(); ++l) {
    for (const auto& [col, value] : b.LanguageFacet.RowCells(static_cast<int64_t>(l))) {
      if (col >= 0 && static_cast<std::size_t>(col) < b.Facets.size()) {
        index.LanguageRows[l][static_cast<std::size_t>(col)] = value;
      }
    }
  }
  return {};
}

}  // namespace

Result<const UniversalBasisIndex*> universalBasisIndex() {
  static LazyCatalogue<UniversalBasisIndex> catalogue(build);
  if (const Error& err = catalogue.Load()) return err;
  return &catalogue.Get();
}

}  // namespace qm
