/*
 * Finds the kind in the basis index and turns the non-zero cells of its seed matrix row into facet
 * names.
 */
#include "backend/uast/default_facets.h"

#include "backend/uast/basis.h"
#include "backend/uast/basis_index.h"

namespace qm {

std::vector<std::string> defaultUniversalFacets(std::string_view structuralKind) {
  std::vector<std::string> out;
  auto index = universalBasisIndex();
  if (!index.ok()) return out;
  const int32_t kind = UniversalBasisIndex::Find((*index)->Kinds, structuralKind);
  if (kind < 0) return out;
  const UniversalASTBasis& basis = *(*index)->Basis;
  if (kind >= basis.StructuralFacetSeed.Rows) return out;
  for (const auto& [column, value] : basis.StructuralFacetSeed.RowCells(kind)) {
    // Stored zeros and columns outside the facet list are skipped, which keeps the lookup below in
    // range.
    if (value != 0 && column >= 0 && static_cast<std::size_t>(column) < basis.Facets.size()) {
      out.push_back(basis.Facets[static_cast<std::size_t>(column)]);
    }
  }
  return out;
}

}  // namespace qm
