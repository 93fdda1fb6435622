// Relations of a document's canonical type table: where each type occurs in
// the statement tree, which table types each type is built from (edges with
// role, index, name and underlying flag), and the nominal and structural
// relations of backend/semantic/type_equivalence.h.
//
// Type identity is the JSON text of a type: two types are one table type
// exactly when their texts are equal.
#pragma once

#include <vector>

#include "backend/model/document.h"
#include "support/result.h"

namespace qm {

// One component of a type: how it hangs under its parent, and the type.
struct semanticTypeChild {
  SemanticTypeEdge Edge;
  const SemanticType* Type = nullptr;  // points into the parent type
};

// The components of a type in role order: element, key, value, result,
// constraint, then each parameter, type parameter, type argument, embedded
// type, field, method and term (index: position in its list; fields and
// methods named; terms with their underlying flag). A component is listed
// only when present with a non-empty kind; skipped list entries keep the
// positions of the others.
std::vector<semanticTypeChild> semanticTypeChildren(const SemanticType& type);

// The type relations of a document: the occurrences of table types in the
// tree under `root` (may be null) by path ("/root/statements/0/type"; the
// walk does not descend into a type, and skips types with an empty kind),
// the use and usage counts of each table type, the edges of every table
// type to its components, and the nominal and equivalence records.
// Errors: "noncanonical type ID %d" for a row whose id is not its position,
// "type occurrence absent from type table" for an occurrence or component
// without a row; writer errors and those of the nominal and equivalence
// derivations pass through. No record on failure.
Result<SemanticTypeRelations> deriveTypeRelations(const SemanticStatement* root,
                                                  const std::vector<SemanticTypeDefinition>& table);

}  // namespace qm
