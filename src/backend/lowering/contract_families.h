// The contract-family projections: for each lowering contract id (the ids
// of the contract-family lowering rules) the family it belongs to, its
// kernel class, the canonical operation a node lowered under it carries,
// and whether it is executable. A compiled-in table, read once at start-up
// and never changed.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

struct contractFamilyProjection {
  std::string Family;
  std::string Kernel;
  std::string CanonicalOp;
  bool Executable = false;
};

// Contract id (lower case) -> its projection; 39 entries.
const std::map<std::string, contractFamilyProjection, std::less<>>& contractFamilyProjections();

// The projection of an id after trimming white space and lower-casing it;
// an empty projection and false when the table has none.
std::pair<contractFamilyProjection, bool> contractProjection(std::string_view id);

// The family of that same projection; empty text and false when none.
std::pair<std::string, bool> PrimitiveFamilyForContract(std::string_view id);

}  // namespace qm
