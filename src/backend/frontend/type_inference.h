// Types of a universal AST: local inference of node types ("type_ref" and
// "type_origin") from children, operators, literal kinds and declarations,
// and the canonical type table of a document with its type graph and,
// on request, its dense type relations.
#pragma once

#include <vector>

#include "backend/model/document.h"
#include "backend/uast/document.h"
#include "support/error.h"

namespace qm {

// Fills in the types that follow locally, in passes over the nodes in list
// order until a pass types no node (at most one pass more than there are
// nodes). A node's type is written once: the first rule to give it one, in
// list order, stays. Only nodes whose field mask lists "type_ref" are typed.
// Errors: "type inference syntax graph: %w", "type inference node %d: %w",
// "type inference annotation node %d: %w", writer errors; types written
// before a failure stay.
Error inferUniversalTypes(UniversalASTDocument& document);

// Annotates the node with `candidate`: nothing when the candidate is unknown
// (kind empty or "unknown"), when the node's field mask does not list
// "type_ref", or when the node already has a known type. Otherwise writes
// the candidate into "type_ref" and, when the mask lists "type_origin", its
// origin into "type_origin", and sets `changed`. A node that does not decode
// fails with "type inference annotation node %d: %w".
Error putType(UniversalASTNode& node, const SemanticType& candidate, bool& changed);

// The components of a type in the order element, key, value, result,
// constraint, parameters, fields, methods, type parameters, type arguments,
// embedded types, terms (present ones only; empty kinds included).
std::vector<const SemanticType*> semanticTypeChildrenForType(const SemanticType& type);

// Replaces the document's type table (every type of the old table and of
// the nodes, with their components, sorted by JSON text), its type graph
// (empty, n x n) and its type relations: absent without dense relations;
// with them, the component edges (also set in the graph), the occurrences
// "/nodes/<id>/type", uses, usage counts and the nominal and equivalence
// records. Decoding, writer, nominal and equivalence errors pass through.
Error deriveUniversalTypeTableMode(UniversalASTDocument& document, bool materializeDenseRelations);

}  // namespace qm
