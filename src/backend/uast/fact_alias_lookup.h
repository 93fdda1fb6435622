// Where a node states a fact explicitly: the first alias of the fact (in the
// alias table's order, backend/semantic/fact_aliases.h) that one of the
// node's fields, or else one of its attributes, names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "backend/uast/document.h"

namespace qm {

// "node.fields.<name>" or "node.attributes.<name>" (the name as the node
// spells it) for the first alias that a field or attribute name contains,
// ignoring letter case; fields and attributes are each tried in ascending
// byte order of their names. None for a fact without aliases or a node that
// states none of them.
std::optional<std::string> auditFactStatedBy(std::string_view fact, const UniversalASTNode& node);

}  // namespace qm
