// The checks a universal AST read from outside input passes before anything
// else reads it, beyond those of validateUniversalASTDocument (which every
// document, the system's own included, passes): a bounded number of
// relations, no relation given twice, and semantic kinds the system knows.
#pragma once

#include <cstddef>

#include "backend/model/uast_document.h"
#include "support/error.h"

namespace qm {

// The most relations one document read from outside may hold (some ten
// times what the largest programs the system writes carry).
inline constexpr std::size_t kMaxOutsideUniversalRelations = 1000000;

// Errors, the first found: "universal AST holds %d relations, more than %d",
// "relation %d repeats relation %d (%q from node %d to %s %q)" (positions in
// the relation list; equal kind, source, target and attributes), "node %d
// semantic kind %q is no kind of the universal AST basis". A semantic kind
// (the "kind" field, when it is text) is known when it is the lower-case form
// of a structural kind of the basis, a kind of the direct execution path or
// a kind of the frontend fact crosswalk.
// `max_relations` is the bound (tests lower it).
Error checkOutsideUniversalAST(const UniversalASTDocument& document,
                               std::size_t max_relations = kMaxOutsideUniversalRelations);

}  // namespace qm
