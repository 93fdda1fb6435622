#include "backend/uast/contract_table.h"

#include <unordered_map>

#include "backend/uast/json_value_check.h"
#include "support/format.h"
#include "support/hash.h"

namespace qm {

namespace contract_detail {

Error payloadNotObject() { return Error::New("contract payload must be a JSON object"); }

Error trailingPayload() { return Error::New("contract payload contains trailing JSON"); }

Error decoderPanic(std::string_view what) { return Errorf("contract payload decoder panic: %v", what); }

}  // namespace contract_detail

namespace {

// Every validation of a document hashes each of its contracts again, and the
// programs of a batch share most of their contracts: each thread keeps the
// digests of the short inputs it hashed (the whole hashed text is the key),
// and starts afresh once it holds kMaxKeptHashes of them.
constexpr std::size_t kMaxKeptHashes = 4096;
constexpr std::size_t kLongestKeptInput = 1024;

}  // namespace

std::string semanticContractHash(std::string_view kind, std::string_view payload) {
  std::string data;
  data.reserve(kind.size() + 1 + payload.size());
  data.append(kind);
  data.push_back('\0');
  data.append(payload);
  if (data.size() > kLongestKeptInput) return Sha256Hex(data);
  thread_local std::unordered_map<std::string, std::string> kept;
  if (auto it = kept.find(data); it != kept.end()) return it->second;
  if (kept.size() >= kMaxKeptHashes) kept.clear();
  std::string digest = Sha256Hex(data);
  kept.emplace(std::move(data), digest);
  return digest;
}

Result<std::string> canonicalContractPayload(const json::Value& payload) {
  if (payload.is_null()) return json::CanonicalJSONBytes("");
  if (!validJSONValue(payload)) {
    // Written as stored and read back: the reader names the fault.
    QM_TRY_ASSIGN(std::string text, json::Write(payload));
    return json::CanonicalJSONBytes(text);
  }
  // A valid value written with sorted keys (the last of repeated keys wins)
  // is what the canonicaliser makes of its bytes.
  json::Writer w;
  w.WriteValue(payload, /*sort_keys=*/true);
  return std::move(w).Finish();
}

Error decodeStrictContractPayload(const SemanticContract& contract, ContractPayloadRecord& out) {
  return std::visit(
      [&](auto& record) -> Error {
        using T = std::decay_t<decltype(record)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return Error::New("no payload record to read into");
        } else {
          return decodeStrictContractPayload(contract.Payload, record);
        }
      },
      out);
}

namespace {

bool validEnvelope(const SemanticContract& contract) {
  return contract.ID >= 0 && !contract.Kind.empty() && !contract.Payload.is_null() && validJSONValue(contract.Payload);
}

Error checkKindAndSchema(const SemanticContract& contract) {
  std::optional<ContractFamily> family = contractFamilyOfKind(contract.Kind);
  if (!family) return Errorf("unknown semantic contract kind %q", contract.Kind);
  ContractPayloadRecord record = contractPayloadTarget(*family);
  if (Error err = decodeStrictContractPayload(contract, record)) {
    return Errorf("contract %s payload schema: %w", contract.Kind, err);
  }
  return {};
}

}  // namespace

Error validateSemanticContractPayload(const SemanticContract& contract) {
  if (!validEnvelope(contract)) return Error::New("invalid semantic contract envelope");
  auto canonical = canonicalContractPayload(contract.Payload);
  if (!canonical.ok()) return Errorf("contract %s payload: %w", contract.Kind, canonical.error());
  if (contract.Hash.empty() || contract.Hash != semanticContractHash(contract.Kind, *canonical)) {
    return Errorf("contract %s hash does not match canonical payload", contract.Kind);
  }
  return checkKindAndSchema(contract);
}

namespace contract_detail {

Error validateCanonicalEntry(const SemanticContract& contract) {
  if (!validEnvelope(contract)) return Error::New("invalid semantic contract envelope");
  return checkKindAndSchema(contract);
}

}  // namespace contract_detail

}  // namespace qm
