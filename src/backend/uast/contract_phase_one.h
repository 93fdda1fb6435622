// The six phase-one contract families (FUNCTION, CALL, NUMERIC, CONVERSION,
// ABI, SYMBOL): which node qualifies for each, which roles a node supports,
// the candidates of a whole document (phase-one first, then the extended
// ones), reading a node's contract back, and the check of the phase-one
// contracts against the graph they describe.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/uast/contract_nodes.h"
#include "backend/uast/contract_table.h"
#include "backend/uast/document.h"
#include "backend/uast/node_decode.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

// The phase-one node test of `family` for a node that decodes into `common`
// (exact, case-sensitive comparisons). False for the extended families.
bool phaseOneFamilyHolds(ContractFamily family, const UniversalASTNode& node, const universalDecodedCommon& common);

// Whether the node with id `nodeID` supports `role`: yes when no node has the
// id, no when the node does not decode; the phase-one roles by their node
// tests (the SYMBOL test without its name condition), every other role by
// `nodeSupportsExtendedContractRole`.
bool nodeSupportsContractRole(const UniversalASTDocument& document, int64_t nodeID, std::string_view role);
// The same over look-ups built once by the caller.
bool nodeSupportsContractRole(const ContractNodeIndex& nodes, int64_t nodeID, std::string_view role);

namespace contract_detail {
// Role support for a node that exists and decodes into `common`.
bool nodeSupportsRole(const UniversalASTNode& node, std::string_view role, const universalDecodedCommon& common);
}  // namespace contract_detail

// Every contract candidate of a document: for each node that decodes, in
// document order, its phase-one candidates in the order FUNCTION, CALL,
// NUMERIC, CONVERSION, ABI, SYMBOL; then the extended candidates of all
// nodes. Errors: the children index's, a payload's writer's, the extended
// derivation's, unchanged.
Result<std::vector<contractCandidate>> deriveUniversalContractCandidates(const UniversalASTDocument& document);
// The same, showing `visit` every node before its candidates are made, in
// document order, with the record the derivation decoded for its id (null
// when that does not decode): a caller that reads the nodes too need not
// decode them again.
using ContractNodeVisitor = std::function<void(const UniversalASTNode&, const universalDecodedCommon*)>;
Result<std::vector<contractCandidate>> deriveUniversalContractCandidates(const UniversalASTDocument& document,
                                                                         const ContractNodeVisitor& visit);

// Types are the same type exactly when their JSON texts are equal.
bool sameSemanticType(const SemanticType& a, const SemanticType& b);
// The canonical JSON text of a type.
std::string typeFingerprint(const SemanticType& type);

namespace contract_detail {
// The first reference of `nodeID` (in `refs` order, among `positions`, the
// node's reference positions) whose contract id is inside the table and
// whose entry has exactly `kind`; null when none.
const SemanticContract* firstContractOfKind(const UniversalASTDocument& document,
                                            const std::vector<std::size_t>& positions, std::string_view kind);
}  // namespace contract_detail

// Reads the node's first contract of `kind` (references in list order, the
// contract id inside the table, the entry's kind exact) strictly into `out`.
// True when found; false when no reference matches or there is no document;
// the decoding error when the payload does not read.
template <class T>
Result<bool> contractForNode(const UniversalASTDocument* document, int64_t nodeID, std::string_view kind, T& out) {
  if (document == nullptr) return false;
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < document->ContractRefs.size(); ++i) {
    if (document->ContractRefs[i].NodeID == nodeID) positions.push_back(i);
  }
  const SemanticContract* entry = contract_detail::firstContractOfKind(*document, positions, kind);
  if (entry == nullptr) return false;
  QM_TRY(decodeStrictContractPayload(*entry, out));
  return true;
}

// Checks the phase-one contracts of a validated document against its graph,
// reference by reference. Errors: a node's decoding error, the children
// index's error, a payload's strict-decoding error, "ABI contract on node %d
// has no calling convention state", "CALL contract on node %d disagrees with
// argument graph", "SYMBOL contract on node %d has no semantic identity",
// "NUMERIC contract on node %d disagrees with type fact: node=%s
// contract=%s", "FUNCTION contract on node %d disagrees with parameter
// graph", "CONVERSION contract on node %d disagrees with target type fact".
// A reference outside the table is skipped. An absent document passes.
Error validatePhaseOneContractConsumers(const UniversalASTDocument* document);

}  // namespace qm
