// The seed facets of a structural kind: the facets a node of that kind
// carries by default, read from the basis matrix of structural kinds by
// facets. Frontends give every node they make these facets.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qm {

// The kind's row of the structural-facet seed matrix, in basis facet order;
// nothing for a kind the basis lacks or when the basis does not load.
std::vector<std::string> defaultUniversalFacets(std::string_view structuralKind);

}  // namespace qm
