// The 28 extended contract families at the node: which extended roles a node
// supports, the contracts of 26 of them derived from what a node states (IO
// and HANDLE are never derived), and the check of six of them (EFFECT,
// CONTROL, LIFETIME, NULLABLE, EXCEPTION, OWNERSHIP) against the node.
#pragma once

#include <cstdint>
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

// A contract that disagrees with what its node states. Its text is
// "semantic contract mismatch node=<id> fact=<fact> graph=<node value>
// contract=<contract value>".
class semanticContractMismatchError : public ErrorNode {
 public:
  semanticContractMismatchError(int64_t node_id, std::string fact, std::string graph, std::string contract);
  std::string Text() const override;

  int64_t NodeID = 0;
  std::string Fact;  // effects, evaluation_order, lifetime, nullable, exception_model or ownership
  std::string Graph;
  std::string Contract;
};

// Whether `node` (decoded into `common` by the caller) supports an extended
// role. An absent node, "io", "handle" and any role outside the extended
// families support nothing.
bool nodeSupportsExtendedContractRole(const UniversalASTNode* node, std::string_view role,
                                      const universalDecodedCommon& common);

// The extended candidates of a document: nodes in document order (a node
// without a decoded record is skipped), within a node the families in the
// derivation order MEMORY, OWNERSHIP, REFERENCE, POINTER, LIFETIME, STORAGE,
// MUTABILITY, AGGREGATE, LAYOUT, SHAPE, BOUNDS, NULLABLE, VALUE_CATEGORY,
// TEXT, CONTROL, EFFECT, EXCEPTION, CLOSURE, DISPATCH, GENERIC, MODULE,
// COMPILETIME, CONCURRENCY, ASYNC, MEMORY_ORDER, VALIDATION. The only error is
// a payload that cannot be written; then no candidate is returned. An absent
// document gives none.
// The common records are read through `nodes` (the first node of each id).
Result<std::vector<contractCandidate>> deriveExtendedUniversalContractCandidates(
    const UniversalASTDocument* document, const ContractNodeIndex& nodes, const UniversalChildrenIndex& children);

namespace contract_detail {
// Appends the extended candidates of one node, decoded into `common`.
Error appendExtendedCandidates(const UniversalASTDocument& document, const UniversalASTNode& node,
                               const universalDecodedCommon& common, const UniversalChildrenIndex& children,
                               ContractPayloadMemo& payloads, std::vector<contractCandidate>& out);
// The consumer check of one reference to `entry`, a contract of `family`,
// whose node decodes into `common` (none for a family that is not checked).
Error checkExtendedConsumer(const SemanticContractReference& ref, const SemanticContract& entry, ContractFamily family,
                            const universalDecodedCommon& common);
}  // namespace contract_detail

// Compares the EFFECT, CONTROL, LIFETIME, NULLABLE, EXCEPTION and OWNERSHIP
// contracts of the references, in reference order, with their nodes; the
// first strict-decoding error or `semanticContractMismatchError` is returned.
// References to no node, outside the table, or to a node that does not
// decode are skipped. An absent document passes.
Error validateExtendedContractConsumers(const UniversalASTDocument* document);

}  // namespace qm
