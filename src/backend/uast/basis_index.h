// Hashed look-ups over the loaded basis, built once per process after the
// basis loads: label positions by name, each structural kind's and facet's
// fields and applicable concrete relations as bit sets, and each language's
// facet row. Readers of many nodes (the document check, the crosswalk, the
// evidence relations) use it instead of scanning the label lists.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/result.h"

namespace qm {

struct UniversalASTBasis;

// One bit per basis field or concrete relation (the basis has 57 and 55).
using UniversalLabelBits = std::bitset<64>;

struct UniversalBasisIndex {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using Positions = std::unordered_map<std::string, int32_t, Hash, std::equal_to<>>;

  const UniversalASTBasis* Basis = nullptr;
  std::string BasisSHA256;
  Positions Kinds, Facets, Relations, Fields, Languages;
  UniversalLabelBits Crosswalk;  // the crosswalk fields
  UniversalLabelBits Global;     // the global relations
  std::vector<UniversalLabelBits> KindFields, FacetFields;
  std::vector<UniversalLabelBits> KindRelations, FacetRelations;
  std::vector<std::vector<double>> LanguageRows;  // languages x facets, dense

  // Position of a label, or -1.
  static int32_t Find(const Positions& positions, std::string_view label) {
    auto it = positions.find(label);
    return it == positions.end() ? -1 : it->second;
  }
};

// Loads the basis (its error unchanged) and returns the index built from it.
Result<const UniversalBasisIndex*> universalBasisIndex();

}  // namespace qm

namespace qm {

struct UniversalASTNode;

// What the basis says of one node: its structural kind's position, the fields
// of its mask (crosswalk fields, the kind's fields, its facets' fields) and
// the concrete relations that may start at it (the global ones included).
struct UniversalNodeLabels {
  int32_t Kind = -1;
  UniversalLabelBits Fields;
  UniversalLabelBits Relations;
};

// Errors: "unknown structural kind %q", "duplicate semantic facet %q",
// "unknown semantic facet %q" (facets in order, the duplicate test first).
Result<UniversalNodeLabels> universalNodeLabels(const UniversalBasisIndex& index, const UniversalASTNode& node);

// The names of the set fields, in basis field order.
std::vector<std::string> universalFieldNames(const UniversalBasisIndex& index, const UniversalLabelBits& fields);

}  // namespace qm
