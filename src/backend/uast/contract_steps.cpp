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

// One contract of the rebuilt table.
struct Interned {
  SemanticContractKind Kind;
  std::string Payload;  // canonical bytes
  json::Value Value;    // the payload as the entry holds it (keys in byte order)
  int64_t Index = 0;    // position in the new table
};

// Hash -> contract, ascending in byte order: the order of the new table.
using InternedTable = std::map<std::string, Interned>;

// A reference while normalisation works on it; `seq` orders replacements.
struct ReferenceCandidate {
  int64_t NodeID;
  std::string Role;
  Interned* Contract;
  std::size_t Seq;
};

// Keeps the last candidate of every node id and role; the result is sorted
// by node id, then role.
void keepLastPerNodeAndRole(std::vector<ReferenceCandidate>& refs) {
  std::sort(refs.begin(), refs.end(), [](const ReferenceCandidate& a, const ReferenceCandidate& b) {
    if (a.NodeID != b.NodeID) return a.NodeID < b.NodeID;
    if (a.Role != b.Role) return a.Role < b.Role;
    return a.Seq < b.Seq;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    const bool last = i + 1 == refs.size() || refs[i + 1].NodeID != refs[i].NodeID || refs[i + 1].Role != refs[i].Role;
    if (!last) continue;
    if (kept != i) refs[kept] = std::move(refs[i]);
    ++kept;
  }
  refs.resize(kept);
}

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
    QM_TRY_ASSIGN(entry.Payload, json::Parse(canonical));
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

  // The stored entries, and the contract each stored id stands for (the last
  // entry with the id wins; the first entry of a hash stays).
  InternedTable contracts;
  std::unordered_map<int64_t, Interned*> contract_of_id;
  contract_of_id.reserve(d.ContractTable.size());
  for (const SemanticContract& stored : d.ContractTable) {
    QM_TRY_ASSIGN(std::string canonical, canonicalContractPayload(stored.Payload));
    std::string hash = semanticContractHash(stored.Kind, canonical);
    if (!stored.Hash.empty() && stored.Hash != hash) return Errorf("contract %d hash mismatch", stored.ID);
    SemanticContract entry;
    entry.ID = stored.ID;
    entry.Kind = stored.Kind;
    entry.Hash = hash;
    QM_TRY_ASSIGN(entry.Payload, json::Parse(canonical));
    QM_TRY(contract_detail::validateCanonicalEntry(entry));
    auto [it, added] = contracts.try_emplace(std::move(hash));
    if (added) it->second = Interned{stored.Kind, std::move(canonical), std::move(entry.Payload), 0};
    contract_of_id.insert_or_assign(stored.ID, &it->second);
  }

  std::vector<ReferenceCandidate> refs;
  refs.reserve(d.ContractRefs.size());
  for (const SemanticContractReference& ref : d.ContractRefs) {
    auto contract = contract_of_id.find(ref.ContractID);
    if (contract == contract_of_id.end()) {
      return Errorf("contract reference %d points to missing contract %d", ref.NodeID, ref.ContractID);
    }
    if (ref.NodeID < 0 || ref.Role.empty()) return Error::New("invalid contract reference");
    refs.push_back({ref.NodeID, ref.Role, contract->second, refs.size()});
  }
  keepLastPerNodeAndRole(refs);

  // Stored references under a known role whose node does not support it are
  // dropped (their contracts stay); references under other roles stay. The
  // derivation decodes every node: the test reads the record it made, on the
  // first node of each id (the references are sorted by node, so each id's
  // references are one run).
  std::unordered_map<int64_t, std::pair<std::size_t, std::size_t>> run_of;  // node id -> [first, end)
  for (std::size_t i = 0; i < refs.size();) {
    std::size_t end = i + 1;
    while (end < refs.size() && refs[end].NodeID == refs[i].NodeID) ++end;
    run_of.emplace(refs[i].NodeID, std::make_pair(i, end));
    i = end;
  }
  std::vector<char> dropped(refs.size(), 0);
  auto testStoredRoles = [&](const UniversalASTNode& node, const universalDecodedCommon* common) {
    auto run = run_of.find(node.ID);
    if (run == run_of.end()) return;
    for (std::size_t k = run->second.first; k < run->second.second; ++k) {
      const ReferenceCandidate& r = refs[k];
      if (!contractFamilyOfRole(r.Role)) continue;
      dropped[k] = common == nullptr || !contract_detail::nodeSupportsRole(node, r.Role, *common);
    }
    run_of.erase(run);  // a later node with the same id is not the one the references name
  };

  // The derived contracts; a derived reference replaces a stored one with the
  // same node and role (derived references come later in `seq`).
  QM_TRY_ASSIGN(std::vector<contractCandidate> candidates,
                deriveUniversalContractCandidates(d, run_of.empty() ? ContractNodeVisitor{} : ContractNodeVisitor(testStoredRoles)));
  std::size_t kept = 0;
  for (std::size_t i = 0; i < refs.size(); ++i) {
    if (dropped[i]) continue;
    if (kept != i) refs[kept] = std::move(refs[i]);
    ++kept;
  }
  refs.resize(kept);
  // Many nodes derive the same contract: its canonical bytes and hash are
  // made once per kind and candidate bytes.
  struct Known {
    std::string canonical;
    std::string hash;
  };
  std::unordered_map<std::string, Known> known_of;  // kind, NUL, candidate bytes
  std::string key;
  refs.reserve(refs.size() + candidates.size());
  for (contractCandidate& candidate : candidates) {
    key.assign(candidate.Kind);
    key.push_back('\0');
    key.append(candidate.Payload);
    auto known = known_of.find(key);
    if (known == known_of.end()) {
      QM_TRY_ASSIGN(std::string canonical, json::CanonicalJSONBytes(candidate.Payload));
      std::string hash = semanticContractHash(candidate.Kind, canonical);
      known = known_of.emplace(key, Known{std::move(canonical), std::move(hash)}).first;
    }
    auto [it, added] = contracts.try_emplace(known->second.hash);
    if (added) {
      QM_TRY_ASSIGN(json::Value value, json::Parse(known->second.canonical));
      it->second = Interned{std::move(candidate.Kind), known->second.canonical, std::move(value), 0};
    }
    refs.push_back({candidate.NodeID, std::move(candidate.Role), &it->second, refs.size() + d.ContractRefs.size()});
  }
  keepLastPerNodeAndRole(refs);

  if (contracts.empty()) {
    d.ContractSchema.clear();
    d.ContractTable.clear();
    d.ContractRefs.clear();
    return {};
  }

  std::vector<SemanticContract> table;
  table.reserve(contracts.size());
  for (auto& [hash, contract] : contracts) {
    contract.Index = static_cast<int64_t>(table.size());
    SemanticContract entry;
    entry.ID = contract.Index;
    entry.Kind = contract.Kind;
    entry.Hash = hash;
    entry.Payload = std::move(contract.Value);
    table.push_back(std::move(entry));
  }
  std::vector<SemanticContractReference> references;
  references.reserve(refs.size());
  for (ReferenceCandidate& r : refs) references.push_back({r.NodeID, r.Contract->Index, std::move(r.Role)});

  d.ContractSchema = std::string(kSemanticContractSchema);
  d.ContractTable = std::move(table);
  d.ContractRefs = std::move(references);
  return {};
}

namespace {

// The table check; `interned` says the table is as `normalizeUniversalContracts`
// has just left it: every payload is the value read from the canonical bytes
// its hash was made from, and canonical bytes read and written again are the
// same bytes, so the entries' payload digests are not made a second time.
Error validateContractTable(const UniversalASTDocument& d, bool interned) {
  if (d.ContractTable.empty() && d.ContractRefs.empty()) return {};
  if (d.ContractSchema != kSemanticContractSchema) {
    return Errorf("unsupported semantic contract schema %q", d.ContractSchema);
  }
  for (std::size_t i = 0; i < d.ContractTable.size(); ++i) {
    const SemanticContract& entry = d.ContractTable[i];
    if (entry.ID != static_cast<int64_t>(i)) return Error::New("semantic contract IDs must be contiguous and unique");
    QM_TRY(interned ? contract_detail::validateCanonicalEntry(entry) : validateSemanticContractPayload(entry));
  }
  const ContractNodeIndex nodes(d);
  const std::size_t size = d.ContractTable.size();
  // The families each node has a reference to, one bit per family.
  static_assert(kContractFamilyCount <= 64);
  std::unordered_map<int64_t, uint64_t> families_of;
  families_of.reserve(d.ContractRefs.size());
  std::vector<std::optional<ContractFamily>> entry_family(size);
  for (std::size_t i = 0; i < size; ++i) entry_family[i] = contractFamilyOfKind(d.ContractTable[i].Kind);
  for (const SemanticContractReference& ref : d.ContractRefs) {
    if (nodes.node(ref.NodeID) == nullptr || ref.ContractID < 0 || static_cast<uint64_t>(ref.ContractID) >= size ||
        unicode::TrimSpace(ref.Role).empty()) {
      return Errorf("invalid semantic contract reference node=%d contract=%d", ref.NodeID, ref.ContractID);
    }
    if (auto family = entry_family[static_cast<std::size_t>(ref.ContractID)]) {
      families_of[ref.NodeID] |= uint64_t{1} << static_cast<unsigned>(*family);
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
  // The references of a table just normalised are sorted by node: the
  // consumer check of each node's run of references reads the record
  // decoded here. Its first failure in reference order is kept, and reported
  // when no node lacks a contract (that check comes first).
  std::unordered_map<int64_t, std::pair<std::size_t, std::size_t>> run_of;  // node id -> [first, end)
  bool runs_known = interned;
  if (runs_known) {
    for (std::size_t i = 0; i < d.ContractRefs.size();) {
      std::size_t end = i + 1;
      while (end < d.ContractRefs.size() && d.ContractRefs[end].NodeID == d.ContractRefs[i].NodeID) ++end;
      if (!run_of.emplace(d.ContractRefs[i].NodeID, std::make_pair(i, end)).second) {
        run_of.clear();
        runs_known = false;  // not sorted after all: the check reads the references on its own
        break;
      }
      i = end;
    }
  }
  std::size_t consumer_failure_at = d.ContractRefs.size();
  Error consumer_failure;
  for (const UniversalASTNode& node : d.Nodes) {
    std::optional<std::pair<std::size_t, std::size_t>> run;
    if (auto at = run_of.find(node.ID); at != run_of.end()) {
      run = at->second;
      run_of.erase(at);  // the references name the first node of an id
    }
    universalDecodedCommon decoded;
    if (decodeUniversalCommon(node, decoded)) continue;
    const universalDecodedCommon* common = &decoded;
    auto present = families_of.find(node.ID);
    for (const Required& required : kRequired) {
      if (!phaseOneFamilyHolds(required.Family, node, *common)) continue;
      if (required.Family == ContractFamily::Symbol && common->Name.empty()) continue;
      if (present == families_of.end() || (present->second >> static_cast<unsigned>(required.Family) & 1) == 0) {
        return Errorf(required.Message, node.ID);
      }
    }
    if (!run) continue;
    const auto [first, end] = *run;
    for (std::size_t k = first; k < end && k < consumer_failure_at; ++k) {
      const SemanticContractReference& ref = d.ContractRefs[k];
      const SemanticContract& entry = d.ContractTable[static_cast<std::size_t>(ref.ContractID)];
      std::optional<ContractFamily> family = entry_family[static_cast<std::size_t>(ref.ContractID)];
      if (!family || contractFamilyInfo(*family).Flag != ContractFamilyFlag::ConsumerChecked) continue;
      if (Error err = contract_detail::checkExtendedConsumer(ref, entry, *family, decoded)) {
        consumer_failure_at = k;
        consumer_failure = std::move(err);
      }
    }
  }
  if (!runs_known) return validateExtendedContractConsumers(&d);
  return consumer_failure;
}

}  // namespace

Error validateUniversalContractTable(const UniversalASTDocument& d) { return validateContractTable(d, false); }

Error normalizeAndValidateUniversalContracts(UniversalASTDocument& d) {
  QM_TRY(normalizeUniversalContracts(d));
  return validateContractTable(d, true);
}

}  // namespace qm
