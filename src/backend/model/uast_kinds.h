// The closed lists of the UAST basis as enums, in basis order: structural
// kinds, concrete relations and node fields, with their labels. The lists are
// generated with the basis catalogue (data/generated/uast_*.def), so an id's
// position is its index in the loaded basis.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qm {

enum class UastKind : uint8_t {
#define QM_UAST_KIND(id, label) id,
#include "generated/uast_structural_kinds.def"
#undef QM_UAST_KIND
};

enum class UastRelation : uint8_t {
#define QM_UAST_RELATION(id, label) id,
#include "generated/uast_relations.def"
#undef QM_UAST_RELATION
};

enum class UastField : uint8_t {
#define QM_UAST_FIELD(id, label) id,
#include "generated/uast_fields.def"
#undef QM_UAST_FIELD
};

inline constexpr std::string_view kUastKindLabels[] = {
#define QM_UAST_KIND(id, label) label,
#include "generated/uast_structural_kinds.def"
#undef QM_UAST_KIND
};

inline constexpr std::string_view kUastRelationLabels[] = {
#define QM_UAST_RELATION(id, label) label,
#include "generated/uast_relations.def"
#undef QM_UAST_RELATION
};

inline constexpr std::string_view kUastFieldLabels[] = {
#define QM_UAST_FIELD(id, label) label,
#include "generated/uast_fields.def"
#undef QM_UAST_FIELD
};

static_assert(std::size(kUastKindLabels) == 109);
static_assert(std::size(kUastRelationLabels) == 55);
static_assert(std::size(kUastFieldLabels) == 57);

constexpr std::string_view Label(UastKind kind) { return kUastKindLabels[static_cast<std::size_t>(kind)]; }
constexpr std::string_view Label(UastRelation relation) {
  return kUastRelationLabels[static_cast<std::size_t>(relation)];
}
constexpr std::string_view Label(UastField field) { return kUastFieldLabels[static_cast<std::size_t>(field)]; }

}  // namespace qm
