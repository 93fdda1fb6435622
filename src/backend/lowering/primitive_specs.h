// The primitive specifications of the lowering vocabulary: derived
// primitives defined by a rewrite formula (MEAN, RMS, FILTER ...), atomic
// primitives a target renders directly (ADD, EQ, FOREACH ...) and
// parameterised atomic primitives of the two evidence tables. The list is
// assembled from four compiled-in sources on every call; nothing is cached.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qm {

struct SemanticPrimitiveSpec {
  std::string ID;
  int64_t Arity = 0;  // -1: any number of operands
  std::string Class;  // DERIVED, ATOMIC, PARAMETERIZED_ATOMIC, TARGET_TERMINAL (others carried as they are)
  std::string Rewrite;
  std::vector<std::string> Guards;
  std::string Family;  // kernel class or contract family
};

// The 625 v6 evidence specifications (arity 1, PARAMETERIZED_ATOMIC,
// rewrite RESULT($0), guard evidence.v6), in ascending id order.
std::vector<SemanticPrimitiveSpec> v6EvidencePrimitiveSpecs();
// The 480 v8 evidence specifications (arity -1, PARAMETERIZED_ATOMIC, no
// rewrite, the one guard "evidence.v8;family.<family>;scope.<scope>"), in
// ascending id order.
std::vector<SemanticPrimitiveSpec> v8DeltaEvidencePrimitiveSpecs();

// The assembled specification list, sorted by id (stable): the rows of the
// embedded specification table, then the generic atomic primitives, the v6
// and the v8 evidence specifications, each id taken from the first source
// that names it; 1,209 specifications with the compiled-in data.
Result<std::vector<SemanticPrimitiveSpec>> parsePrimitiveSpecs();

// The same over another specification table text (CSV with the header
// id,arity,class,rewrite,guards). Errors, each ending the read at once:
// the CSV reader's error unchanged (bad quoting, a record whose field count
// differs from the header's; an empty text gives "empty primitive
// specification table"), "primitive spec missing id/rewrite", "primitive %s
// has invalid arity", "primitive %s: %w" (a rewrite that does not parse).
Result<std::vector<SemanticPrimitiveSpec>> parsePrimitiveSpecsFrom(std::string_view table);

}  // namespace qm

QM_JSON_RECORD(qm::SemanticPrimitiveSpec, QM_JSON_FIELD(qm::SemanticPrimitiveSpec, ID, "id"),
               QM_JSON_FIELD(qm::SemanticPrimitiveSpec, Arity, "arity"),
               QM_JSON_FIELD(qm::SemanticPrimitiveSpec, Class, "class"),
               QM_JSON_FIELD(qm::SemanticPrimitiveSpec, Rewrite, "rewrite"),
               QM_JSON_FIELD_OMIT(qm::SemanticPrimitiveSpec, Guards, "guards"),
               QM_JSON_FIELD_OMIT(qm::SemanticPrimitiveSpec, Family, "family"));
