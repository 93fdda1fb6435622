// The behaviour validators: the values of the behaviour axes of an
// operation's semantics, a scope's and a binding's semantics, checked against
// the closed value sets of backend/semantic/behavior_enums.h, identifiers in
// canonical lower-case form, and two contradictory combinations. Axes are
// checked in the order of their table; no validator changes what it checks.
#pragma once

#include <string_view>

#include "backend/model/document.h"
#include "support/error.h"

namespace qm {

// The empty value and "unknown" pass; otherwise every character must be a
// lower-case ASCII letter, a digit, "_", "." or "-", else "%s must be a
// canonical lowercase semantic identifier, got %q".
Error validateSemanticIdentifier(std::string_view name, std::string_view value);

// The thirteen axis values, the failure condition and exception category
// identifiers, then "in_place mutation cannot declare replaced identity" and
// "non-suspending operation cannot define resumption/persistent suspended
// locals".
Error validateSemanticBehaviorValues(const SemanticSemantics& semantics);

// Null passes. The five axis values, then each lookup-order element: "scope
// lookup_order contains an empty component" when blank, else the identifier
// check named "scope lookup_order" on the element as written.
Error validateSemanticScopeBehavior(const SemanticScopeSemantics* semantics);

// Null passes; the three axis values.
Error validateSemanticBindingBehavior(const SemanticBindingSemantics* semantics);

}  // namespace qm
