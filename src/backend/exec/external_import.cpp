/*
 * Works out how a function node is imported from a native library. The ABI payload is looked up in
 * three places and decoded; a symbol contract or the node's linkage field then helps to fill in
 * the library and symbol names. Only a description that is complete in every required part becomes
 * a projection, and each gap on the way ends in null. The graph and its document are only read.
 */
#include "backend/exec/external_import.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "backend/semantic/behavior.h"
#include "backend/uast/contract_payloads.h"
#include "backend/uast/node_reference.h"

namespace qm {

namespace {

// Null and "" count as absent. An empty object, an empty array, 0 and false are payloads like
// others.
bool emptyPayload(const json::Value& value) {
  return value.is_null() || (value.is_string() && value.text().empty());
}

// The casts matter: isspace is undefined for negative char values, which bytes above 127 can be.
std::string trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return std::string(text.substr(begin, end - begin));
}

// The payload of the first contract of `kind` referenced by `node`.
const json::Value* contractPayload(const UniversalASTDocument& document, int64_t node, std::string_view kind) {
  const int64_t count = static_cast<int64_t>(document.ContractTable.size());
  for (const SemanticContractReference& ref : document.ContractRefs) {
    // A contract's identifier is its position in the table, so a reference outside the table is
    // passed over.
    if (ref.NodeID != node || ref.ContractID < 0 || ref.ContractID >= count) continue;
    const SemanticContract& contract = document.ContractTable[static_cast<std::size_t>(ref.ContractID)];
    if (contract.Kind != kind) continue;
    // The first contract of the kind settles the search: if its payload is empty the answer is
    // null, even when a later reference has a filled one.
    return emptyPayload(contract.Payload) ? nullptr : &contract.Payload;
  }
  return nullptr;
}

const json::Value* nodeField(const UniversalASTNode* node, const std::string& name) {
  if (node == nullptr) return nullptr;
  auto it = node->Fields.find(name);
  return it == node->Fields.end() || emptyPayload(it->second) ? nullptr : &it->second;
}

// Tries the node's ABI contract, then its own "abi_contract" field, then that field on the targets
// of its "abi.graph" relations in document order. Only direct targets are asked. The document must
// not be null, and the pointer returned points into it.
const json::Value* abiPayload(const uastExecutionGraph& g, int64_t id, const UniversalASTNode* node) {
  if (const json::Value* payload = contractPayload(*g.document, id, "ABI")) return payload;
  if (const json::Value* payload = nodeField(node, "abi_contract")) return payload;
  for (const UniversalASTRelation& relation : g.document->Relations) {
    if (relation.Kind != "abi.graph" || relation.From != id || relation.To.Domain != "node") continue;
    std::optional<int64_t> target = parseNodeReferenceID(relation.To.ID);
    if (!target) continue;
    auto it = g.nodes.find(*target);
    if (it == g.nodes.end()) continue;
    if (const json::Value* payload = nodeField(it->second, "abi_contract")) return payload;
  }
  return nullptr;
}

}  // namespace

bool hasCompleteSemanticABIPayload(const json::Value& raw) {
  if (!raw.is_object() || raw.Find("parameters") == nullptr) return false;
  return raw.Find("result") != nullptr || raw.Find("results") != nullptr;
}

std::unique_ptr<ProjectExternalImport> projectExternalImport(const uastExecutionGraph& g, int64_t node_id) {
  if (node_id < 0 || g.document == nullptr) return nullptr;
  auto found = g.nodes.find(node_id);
  // A node missing from the graph is no reason to stop, since a contract may still refer to its
  // identifier.
  const UniversalASTNode* node = found == g.nodes.end() ? nullptr : found->second;
  const json::Value* raw = abiPayload(g, node_id, node);
  if (raw == nullptr) return nullptr;
  SemanticABIContract abi;
  if (json::Decode(*raw, abi, json::DecodeMode::Lenient) || !abi.External) return nullptr;

  SemanticSymbolContract symbol;
  bool have_symbol = false;
  if (const json::Value* payload = contractPayload(*g.document, node_id, "SYMBOL")) {
    have_symbol = !json::Decode(*payload, symbol, json::DecodeMode::Lenient);
  }
  if (!have_symbol) {
    // A failed decode may have filled some members already, so the symbol is cleared before the
    // linkage field is tried, and again if that fails too.
    symbol = {};
    if (const json::Value* linkage = nodeField(node, "linkage")) {
      if (json::Decode(*linkage, symbol, json::DecodeMode::Lenient)) symbol = {};
    }
  }

  std::string library = trim(symbol.Module);
  if (library.empty()) library = trim(abi.ForeignABIIdentity);
  std::string name = trim(abi.Symbol);
  if (name.empty()) name = trim(symbol.Identity);
  // A library may carry the symbol after a "!": "mylib!open" gives library "mylib" and, if no name
  // was found before, symbol "open". An earlier name wins, and the part after the "!" is then
  // dropped.
  if (std::size_t bang = library.find('!'); bang != std::string::npos) {
    if (name.empty()) name = trim(std::string_view(library).substr(bang + 1));
    library = trim(std::string_view(library).substr(0, bang));
  }

  std::optional<SemanticType> result;
  if (abi.Result) {
    result = *abi.Result;
  } else if (abi.Results.size() == 1) {
    result = abi.Results.front();
  } else if (abi.Results.size() > 1) {
    // Several results become one "tuple" type whose parameters are the results in order. With no
    // result at all `result` stays unset and the projection is refused below.
    SemanticType tuple;
    tuple.Kind = "tuple";
    tuple.Parameters = abi.Results;
    result = std::move(tuple);
  }
  // The raw payload is checked beside the decoded one because an absent "parameters" key and an
  // empty list both leave abi.Parameters empty; only the second describes a function without
  // parameters.
  if (library.empty() || name.empty() || abi.CallingConvention.empty() || !result || result->Kind.empty() ||
      !hasCompleteSemanticABIPayload(*raw)) {
    return nullptr;
  }
  for (const SemanticType& parameter : abi.Parameters) {
    if (isUnknownSemanticType(parameter)) return nullptr;
  }
  auto projection = std::make_unique<ProjectExternalImport>();
  projection->Library = std::move(library);
  projection->Symbol = std::move(name);
  projection->CallingConvention = abi.CallingConvention;
  projection->Parameters = abi.Parameters;
  projection->Result = std::move(*result);
  // The match ignores case and accepts the word inside a longer text, so "C_Variadic" sets the
  // flag and an empty text does not.
  std::string variadic = abi.VariadicABI;
  std::transform(variadic.begin(), variadic.end(), variadic.begin(), [](unsigned char c) { return std::tolower(c); });
  projection->Variadic = variadic.find("variadic") != std::string::npos;
  return projection;
}

std::unique_ptr<ProjectExternalImport> projectExternalImportForNode(const uastExecutionGraph& g, int64_t id) {
  return projectExternalImport(g, id);
}

}  // namespace qm
