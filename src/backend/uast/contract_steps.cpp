#include "backend/uast/contract_steps.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/uast/contract_extended.h"
#include "backend/uast/contract_nodes.h"
#include "backend/uast/contract_phase_one.h"
#include "backend/uast/contract_table.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {

namespace {

struct Interned {
  SemanticContractKind Kind;
  std::string Payload;  // canonical bytes
};

// A canonical payload as the value a table entry holds (keys in byte order).
Result<json::Value> payloadValue(const std::string& canonical) { return json::Parse(canonical); }

bool fastPathApplies(const UniversalASTDocument& d) {
  auto route = d.Metadata.find("frontend_route");
  return route != d.Metadata.end() && route->second == "CANONICALIZE_ONLY" && d.Surface != nullptr &&
         d.ContractSchema == kSemanticContractSchema && !d.ContractTable.empty() && !d.ContractRefs.empty();
}

// The stored table of a canonicalise-only document is trusted as interned:
// only its ids, hashes and payload form are checked.
Error normalizeCachedTable(UniversalASTDocument& d) {
  for (std::size_t i = 0; i < d.ContractTable.size(); ++i) {
    SemanticContract& entry = d.ContractTable[i];
    if (entry.ID != static_cast<int64_t>(i)) return Error::New("canonical contract cache IDs must be contiguous");
    QM_TRY_ASSIGN(std::string canonical, canonicalContractPayload(entry.Payload));
    if (entry.Hash.empty() || entry.Hash != semanticContractHash(entry.Kind, canonical)) {
      return Errorf("canonical contract cache hash mismatch at contract %d", static_cast<int64_t>(i));
    }
    QM_TRY_ASSIGN(entry.Payload, payloadValue(canonical));
  }
  return {};
}

}  // namespace

// A stage that adds nodes to a canonicalise-only document (metadata
// "frontend_route" "CANONICALIZE_ONLY", a surface and a stored table) must
// clear its contract table first: the stored table is trusted here as it is,
// and the table check then reports the new nodes as lacking their contracts.
Error normalizeUniversalContracts(UniversalASTDocument& d) {
  if (fastPathApplies(d)) return normalizeCachedTable(d);

  // Contracts by hash (ascending, byte order), and the hash each stored id
  // stands for.
  std::map<std::string, Interned> contracts;
  std::unordered_map<int64_t, std::string> hash_of_id;
  hash_of_id.reserve(d.ContractTable.size());
  for (const SemanticContract& stored : d.ContractTable) {
    QM_TRY_ASSIGN(std::string canonical, canonicalContractPayload(stored.Payload));
    std::string hash = semanticContractHash(stored.Kind, canonical);
    if (!stored.Hash.empty() && stored.Hash != hash) return Errorf("contract %d hash mismatch", stored.ID);
    SemanticContract entry;
    entry.ID = stored.ID;
    entry.Kind = stored.Kind;
    entry.Hash = hash;
    QM_TRY_ASSIGN(entry.Payload, payloadValue(canonical));
    QM_TRY(validateSemanticContractPayload(entry));
    contracts.try_emplace(hash, Interned{stored.Kind, std::move(canonical)});
    hash_of_id.insert_or_assign(stored.ID, std::move(hash));
  }

  // References by (node id, role); a later one replaces an earlier one.
  std::map<std::pair<int64_t, std::string>, std::string> refs;
  for (const SemanticContractReference& ref : d.ContractRefs) {
    auto hash = hash_of_id.find(ref.ContractID);
    if (hash == hash_of_id.end()) {
      return Errorf("contract reference %d points to missing contract %d", ref.NodeID, ref.ContractID);
    }
    if (ref.NodeID < 0 || ref.Role.empty()) return Error::New("invalid contract reference");
    refs.insert_or_assign({ref.NodeID, ref.Role}, hash->second);
  }

  // Stored references under a known role whose node does not support it are
  // dropped (their contracts stay); references under other roles stay.
  if (!refs.empty()) {
    const ContractNodeIndex nodes(d);
    for (auto it = refs.begin(); it != refs.end();) {
      if (contractFamilyOfRole(it->first.second) && !nodeSupportsContractRole(nodes, it->first.first, it->first.second)) {
        it = refs.erase(it);
      } else {
        ++it;
      }
    }
  }

  // The derived contracts; a derived reference replaces a stored one with the
  // same node and role.
  QM_TRY_ASSIGN(std::vector<contractCandidate> candidates, deriveUniversalContractCandidates(d));
  std::unordered_map<std::string, std::string> canonical_of;  // candidate bytes -> canonical bytes
  for (contractCandidate& candidate : candidates) {
    auto known = canonical_of.find(candidate.Payload);
    if (known == canonical_of.end()) {
      QM_TRY_ASSIGN(std::string canonical, json::CanonicalJSONBytes(candidate.Payload));
      known = canonical_of.emplace(candidate.Payload, std::move(canonical)).first;
    }
    std::string hash = semanticContractHash(candidate.Kind, known->second);
    if (contracts.find(hash) == contracts.end()) contracts.emplace(hash, Interned{candidate.Kind, known->second});
    refs.insert_or_assign({candidate.NodeID, std::move(candidate.Role)}, std::move(hash));
  }

  if (contracts.empty()) {
    d.ContractSchema.clear();
    d.ContractTable.clear();
    d.ContractRefs.clear();
    return {};
  }

  std::vector<SemanticContract> table;
  table.reserve(contracts.size());
  std::unordered_map<std::string, int64_t> index_of;
  index_of.reserve(contracts.size());
  for (auto& [hash, contract] : contracts) {
    SemanticContract entry;
    entry.ID = static_cast<int64_t>(table.size());
    entry.Kind = contract.Kind;
    entry.Hash = hash;
    QM_TRY_ASSIGN(entry.Payload, payloadValue(contract.Payload));
    index_of.emplace(hash, entry.ID);
    table.push_back(std::move(entry));
  }
  // The map's order is node id, then role: node and role are unique, so the
  // hash never decides.
  std::vector<SemanticContractReference> references;
  references.reserve(refs.size());
  for (const auto& [key, hash] : refs) references.push_back({key.first, index_of.at(hash), key.second});

  d.ContractSchema = std::string(kSemanticContractSchema);
  d.ContractTable = std::move(table);
  d.ContractRefs = std::move(references);
  return {};
}

Error validateUniversalContractTable(const UniversalASTDocument& d) {
  if (d.ContractTable.empty() && d.ContractRefs.empty()) return {};
  if (d.ContractSchema != kSemanticContractSchema) {
    return Errorf("unsupported semantic contract schema %q", d.ContractSchema);
  }
  for (std::size_t i = 0; i < d.ContractTable.size(); ++i) {
    const SemanticContract& entry = d.ContractTable[i];
    if (entry.ID != static_cast<int64_t>(i)) return Error::New("semantic contract IDs must be contiguous and unique");
    QM_TRY(validateSemanticContractPayload(entry));
  }
  const ContractNodeIndex nodes(d);
  const std::size_t size = d.ContractTable.size();
  // The families each node has a reference to (in-range references only).
  std::unordered_map<int64_t, std::vector<bool>> families_of;
  for (const SemanticContractReference& ref : d.ContractRefs) {
    if (nodes.node(ref.NodeID) == nullptr || ref.ContractID < 0 || static_cast<uint64_t>(ref.ContractID) >= size ||
        unicode::TrimSpace(ref.Role).empty()) {
      return Errorf("invalid semantic contract reference node=%d contract=%d", ref.NodeID, ref.ContractID);
    }
    if (auto family = contractFamilyOfKind(d.ContractTable[static_cast<std::size_t>(ref.ContractID)].Kind)) {
      auto& present = families_of[ref.NodeID];
      present.resize(kContractFamilyCount);
      present[static_cast<std::size_t>(*family)] = true;
    }
  }
  struct Required {
    ContractFamily Family;
    const char* Message;
  };
  static constexpr Required kRequired[] = {
      {ContractFamily::Function, "function node %d lacks interned FUNCTION contract"},
      {ContractFamily::Call, "call node %d lacks interned CALL contract"},
      {ContractFamily::Numeric, "numeric node %d lacks interned NUMERIC contract"},
      {ContractFamily::Conversion, "conversion node %d lacks interned CONVERSION contract"},
      {ContractFamily::ABI, "ABI node %d lacks interned ABI contract"},
      {ContractFamily::Symbol, "symbol node %d lacks interned SYMBOL contract"},
  };
  for (const UniversalASTNode& node : d.Nodes) {
    const universalDecodedCommon* common = nodes.common(node.ID);
    universalDecodedCommon own;  // a node that repeats an earlier node's id
    if (nodes.node(node.ID) != &node) common = decodeUniversalCommon(node, own) ? nullptr : &own;
    if (common == nullptr) continue;
    auto present = families_of.find(node.ID);
    for (const Required& required : kRequired) {
      if (!phaseOneFamilyHolds(required.Family, node, *common)) continue;
      if (required.Family == ContractFamily::Symbol && common->Name.empty()) continue;
      if (present == families_of.end() || !present->second[static_cast<std::size_t>(required.Family)]) {
        return Errorf(required.Message, node.ID);
      }
    }
  }
  return validateExtendedContractConsumers(&d);
}

}  // namespace qm
