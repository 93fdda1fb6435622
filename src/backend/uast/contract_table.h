// The contract table's building blocks: the canonical payload of a record,
// the contract hash, the strict reading of a stored payload and the check of
// one table entry on its own. The steps that rebuild and check a document's
// whole table are in backend/uast/contract_steps.h.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

#include "backend/model/document.h"
#include "backend/uast/contract_payloads.h"
#include "support/error.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

// A contract derived from a node, before the table interns it.
struct contractCandidate {
  SemanticContractKind Kind;
  std::string Payload;  // canonical payload bytes
  int64_t NodeID = 0;
  std::string Role;
};

// The canonical payload of a record: written through its member table, then
// canonicalised. The kind is not used. The writer's and the canonicaliser's
// errors are returned unchanged.
template <class T>
Result<std::string> contractPayload(std::string_view kind, const T& value) {
  (void)kind;
  QM_TRY_ASSIGN(std::string text, json::Marshal(value));
  return json::CanonicalJSONBytes(text);
}

// Canonical payloads by their written text. The nodes of a document derive
// few distinct payloads, so each distinct text is canonicalised once; the
// bytes are those `contractPayload` gives, errors unchanged and not kept.
class ContractPayloadMemo {
 public:
  template <class T>
  Result<std::string> Payload(const T& value) {
    QM_TRY_ASSIGN(std::string text, json::Marshal(value));
    auto known = canonical_.find(text);
    if (known == canonical_.end()) {
      QM_TRY_ASSIGN(std::string canonical, json::CanonicalJSONBytes(text));
      known = canonical_.emplace(std::move(text), std::move(canonical)).first;
    }
    return known->second;
  }

 private:
  std::unordered_map<std::string, std::string> canonical_;
};

// The SHA-256 of the family name, one zero byte and the payload bytes, as 64
// lower-case hexadecimal digits. Callers pass the canonical payload.
std::string semanticContractHash(std::string_view kind, std::string_view payload);

// The canonical bytes of a stored payload. A null payload has no bytes and
// fails as empty input does; other errors are the canonicaliser's.
Result<std::string> canonicalContractPayload(const json::Value& payload);

namespace contract_detail {
Error payloadNotObject();
Error trailingPayload();
Error decoderPanic(std::string_view what);
}  // namespace contract_detail

// Reads a payload into `out` with the strict reader (unknown keys refused in
// every nested record; maps take any key). Errors: "contract payload must be
// a JSON object" (checked on the text trimmed of white space), the reader's
// own error, "contract payload contains trailing JSON" (anything but white
// space after the first value), "contract payload decoder panic: %v" (a fault
// raised inside the reader).
template <class T>
Error decodeStrictContractPayload(std::string_view payload, T& out) {
  const std::string_view space = " \t\n\r\v\f";
  const std::size_t begin = payload.find_first_not_of(space);
  if (begin == std::string_view::npos || payload[begin] != '{') return contract_detail::payloadNotObject();
  try {
    auto first = json::Parse(payload);
    if (!first.ok()) return first.error();
    QM_TRY(json::Decode(*first, out, json::DecodeMode::Strict));
    json::ParseOptions whole;
    whole.exactly_one = true;
    if (!json::Parse(payload, whole).ok()) return contract_detail::trailingPayload();
    return {};
  } catch (const std::exception& fault) {
    return contract_detail::decoderPanic(fault.what());
  }
}

// The same for a payload already held as a JSON value (a stored table entry's
// payload is one value, so nothing can trail it).
template <class T>
Error decodeStrictContractPayload(const json::Value& payload, T& out) {
  if (!payload.is_object()) return contract_detail::payloadNotObject();
  try {
    return json::Decode(payload, out, json::DecodeMode::Strict);
  } catch (const std::exception& fault) {
    return contract_detail::decoderPanic(fault.what());
  }
}

template <class T>
Error decodeStrictContractPayload(const SemanticContract& contract, T& out) {
  return decodeStrictContractPayload(contract.Payload, out);
}

// Reads into whichever record `out` holds.
Error decodeStrictContractPayload(const SemanticContract& contract, ContractPayloadRecord& out);

// Checks one table entry on its own. Errors: "invalid semantic contract
// envelope" (negative id, empty kind, no payload, a payload that is not one
// valid JSON value), "contract %s payload: %w", "contract %s hash does not
// match canonical payload" (also for an empty hash), "unknown semantic
// contract kind %q", "contract %s payload schema: %w".
Error validateSemanticContractPayload(const SemanticContract& contract);

namespace contract_detail {
// The entry check of an entry whose payload is already canonical and whose
// hash was just computed from it: the envelope, the kind and the schema.
Error validateCanonicalEntry(const SemanticContract& contract);
}  // namespace contract_detail

}  // namespace qm
