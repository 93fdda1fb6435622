/*
 * Turns decoded syntax tree nodes into serialised contract candidates, and checks stored contracts
 * against the same nodes. Derivation walks the nodes once: each decoded record goes through the
 * family tests, a payload builder fills a plain record from the node, its children and its raw
 * JSON fields, and the record is written out through a memo shared by the whole walk. Validation
 * goes the other way, from each reference to its node's stored payload, and compares that with the
 * child counts and types found in the graph. Both directions use the same type selection and type
 * comparison, so a change to either helper affects what is derived and what is accepted.
 */
#include "backend/uast/contract_phase_one.h"

#include <unordered_map>
#include <utility>

#include "backend/uast/contract_extended.h"
#include "support/format.h"

namespace qm {

namespace {

// Stands for a fact the node does not state. Validation treats an empty calling convention as an
// error, so "not known" has to be a visible word there.
const std::string kUnknown = "unknown";

// The result refers to the argument or to the constant, so it must be copied before the argument
// goes away; the payload builders assign it at once.
const std::string& orUnknown(const std::string& value) { return value.empty() ? kUnknown : value; }

// A JSON string value read into `out`; any other value leaves it as it was.
void readText(const json::Value* value, std::string& out) {
  // An empty JSON string counts as a value and overwrites a default already in `out`. That is why
  // abiPayload tests the calling convention for emptiness after its last read.
  if (value != nullptr && value->is_string()) out = value->text();
}

const json::Value* nodeField(const UniversalASTNode& node, std::string_view name) {
  // The presence test must come first, because the result of `find` is dereferenced without
  // comparing it with the end. The returned pointer refers into the node's own field map.
  if (!hasUniversalField(&node, name)) return nullptr;
  return &node.Fields.find(std::string(name))->second;
}

// What `abi_contract` may state.
struct AbiFieldRecord {
  std::string Symbol;
  std::string CallingConvention;
  std::vector<SemanticType> Parameters;
  SemanticType Result;
  std::vector<SemanticType> Results;
};

}  // namespace
}  // namespace qm

// The namespaces are closed before this macro and reopened after it, so the record is named with
// its full `qm::` prefix; the unnamed namespace does not get in the way inside this file.
QM_JSON_RECORD(qm::AbiFieldRecord,
               QM_JSON_FIELD(qm::AbiFieldRecord, Symbol, "symbol"),
               QM_JSON_FIELD(qm::AbiFieldRecord, CallingConvention, "calling_convention"),
               QM_JSON_FIELD(qm::AbiFieldRecord, Parameters, "parameters"),
               QM_JSON_FIELD(qm::AbiFieldRecord, Result, "result"),
               QM_JSON_FIELD(qm::AbiFieldRecord, Results, "results"));

namespace qm {

namespace {

using Children = UniversalChildrenIndex;

SemanticFunctionContract functionPayload(const UniversalASTNode& node, const universalDecodedCommon& c,
                                         const ContractNodeIndex& nodes, const Children& children) {
  SemanticFunctionContract p;
  std::string variadic;
  // Parameters keep the order of the child list. A receiver is listed here like the others and is
  // also described on its own in `p.Receiver`.
  for (const universalChild& child : universalChildren(children, node.ID, "parameter")) {
    universalDecodedCommon param;
    // A child that does not decode adds no entry, while validation compares the length of this
    // list with the count of all parameter children of a "function" node.
    if (!nodes.decode(child.ID, param)) continue;
    SemanticContractParameter entry;
    entry.ID = param.ID;
    entry.Name = param.Name;
    entry.Type = param.Type;
    entry.Mode = param.Operation.ParameterMode;
    entry.Passing = param.Operation.ParameterPassing;
    p.Parameters.push_back(std::move(entry));
    // The last variadic parameter decides: "variadic_positional" followed by "variadic_keyword"
    // leaves "variadic_keyword".
    if (param.Operation.ParameterMode == "variadic_positional" || param.Operation.ParameterMode == "variadic_keyword") {
      variadic = param.Operation.ParameterMode;
    }
    if (param.Operation.ParameterMode == "receiver") {
      auto receiver = std::make_shared<SemanticReceiverContract>();
      receiver->Type = param.Type;
      receiver->Passing = param.Operation.ParameterPassing;
      receiver->Ownership = param.Type.Ownership;
      // Dispatch is a property of the function node `c`; the other receiver facts come from the
      // parameter's own record.
      receiver->Dispatch = c.Operation.Semantics.Dispatch;
      p.Receiver = std::move(receiver);
    }
  }
  p.VariadicMode = variadic.empty() ? "nonvariadic" : variadic;
  // A function type gives its result type; without one (with or without
  // parameters) the list stays empty.
  if (c.Type.Kind == "function" && c.Type.Result) p.Results.push_back(*c.Type.Result);
  p.CallingSemantics = orUnknown(c.Operation.FunctionBinding);
  p.Throws = orUnknown(c.Operation.Semantics.ErrorModel);
  return p;
}

SemanticCallContract callPayload(const UniversalASTDocument& document, const UniversalASTNode& node,
                                 const universalDecodedCommon& c, const Children& children) {
  SemanticCallContract p;
  p.CallKind = orUnknown(c.Operation.Semantics.Dispatch);
  // The node's own evaluation order wins, then the document's, then "unknown".
  p.EvaluationOrder = !c.Operation.Semantics.EvaluationOrder.empty() ? c.Operation.Semantics.EvaluationOrder : orUnknown(document.Evaluation);
  // The "value" child is only a fallback: the "callee" lookup runs second and overwrites it, so
  // swapping the two blocks would change the callee of a node that has both.
  if (const auto& value = universalChildren(children, node.ID, "value"); !value.empty()) p.CalleeNode = value.front().ID;
  if (const auto& callee = universalChildren(children, node.ID, "callee"); !callee.empty()) {
    p.CalleeNode = callee.front().ID;
  }
  if (const auto& receiver = universalChildren(children, node.ID, "receiver"); !receiver.empty()) {
    p.ReceiverNode = receiver.front().ID;
  }
  for (const universalChild& argument : universalChildren(children, node.ID, "argument")) {
    // Arguments are taken from the child links without decoding the child nodes, so the list is as
    // long as the argument child list. Validation relies on that equality.
    p.Arguments.push_back({argument.ID, argument.Meta.Name, argument.Meta.Missing});
  }
  if (c.Operation.CallResolution && c.Operation.CallResolution->Selected) {
    p.SelectedCandidate = c.Operation.CallResolution->Selected;
  }
  return p;
}

// The type a numeric node states: its typed operation's type when that has a
// kind, else its own type.
const SemanticType& numericNodeType(const universalDecodedCommon& c) {
  // A typed operation can be present with an empty type kind, and then the node's own type is
  // used. The result is a reference into what `c` holds, so `c` must outlive it.
  if (c.Operation.Typed && !c.Operation.Typed->Type.Kind.empty()) return c.Operation.Typed->Type;
  return c.Type;
}

SemanticNumericContract numericPayload(const universalDecodedCommon& c) {
  SemanticNumericContract p;
  // Validation picks the node's type with the same helper, so a contract derived from an unchanged
  // node agrees with it.
  p.Type = numericNodeType(c);
  p.Overflow = orUnknown(c.Operation.Semantics.Overflow);
  p.Rounding = p.Division = p.NaN = p.SignedZero = kUnknown;
  return p;
}

SemanticConversionContract conversionPayload(const UniversalASTNode& node, const universalDecodedCommon& c,
                                             const ContractNodeIndex& nodes, const Children& children) {
  SemanticConversionContract p;
  p.TargetType = c.Type;
  // The roles are tried in this order, using the first child of each, until one gives a type with
  // a kind. A "value" child without a type kind therefore does not hide an "operand" child of kind
  // "integer": the source type becomes the integer.
  for (std::string_view role : {"value", "operand", "base"}) {
    const auto& list = universalChildren(children, node.ID, role);
    if (list.empty()) continue;
    universalDecodedCommon source;
    if (!nodes.decode(list.front().ID, source)) continue;
    p.SourceType = std::move(source.Type);
    if (!p.SourceType.Kind.empty()) break;
  }
  // The test for an empty kind is needed because two types that state nothing would have equal
  // JSON texts and pass as an identity conversion.
  p.Kind = !p.SourceType.Kind.empty() && sameSemanticType(p.SourceType, p.TargetType) ? "identity" : kUnknown;
  p.Lossiness = p.Overflow = p.Rounding = p.RuntimeCheck = kUnknown;
  return p;
}

SemanticABIContract abiPayload(const UniversalASTNode& node) {
  SemanticABIContract p;
  p.CallingConvention = kUnknown;
  // Sources are read from weakest to strongest: the `abi_contract` record first, then the separate
  // `calling_convention` and `linkage` fields, which overwrite what it gave.
  if (const json::Value* field = nodeField(node, "abi_contract")) {
    AbiFieldRecord read;
    // Decoding goes into a temporary record, and a returned error skips the block, so a record
    // that fails halfway leaves the defaults in `p` untouched.
    if (!json::Decode(*field, read, json::DecodeMode::Lenient)) {
      // All five members, also the empty ones: the result is then present.
      p.Symbol = std::move(read.Symbol);
      p.CallingConvention = std::move(read.CallingConvention);
      p.Parameters = std::move(read.Parameters);
      p.Result = std::make_shared<SemanticType>(std::move(read.Result));
      p.Results = std::move(read.Results);
    }
  }
  readText(nodeField(node, "calling_convention"), p.CallingConvention);
  if (p.CallingConvention.empty()) p.CallingConvention = kUnknown;
  if (const json::Value* linkage = nodeField(node, "linkage"); linkage != nullptr && linkage->is_object()) {
    readText(linkage->Find("symbol"), p.Symbol);
    // "name" is read only while no symbol is known. With "f" in `abi_contract`, a linkage symbol
    // "g" gives "g", but a linkage name "h" alone leaves "f".
    if (p.Symbol.empty()) readText(linkage->Find("name"), p.Symbol);
  }
  // External is derived from having a symbol, not read from the node; symbolPayload instead reads
  // its flag from the linkage object.
  p.External = !p.Symbol.empty();
  return p;
}

std::optional<SemanticSymbolContract> symbolPayload(const UniversalASTNode& node, const universalDecodedCommon& c) {
  SemanticSymbolContract p;
  p.Identity = c.Name;
  p.Linkage = p.Visibility = p.ImportExport = p.Strength = kUnknown;
  if (const json::Value* linkage = nodeField(node, "linkage"); linkage != nullptr && linkage->is_object()) {
    // The linkage identity overrides the node's name, and the linkage symbol fills in only if the
    // identity is still empty. A node named "a" with just a linkage symbol "b" keeps "a".
    readText(linkage->Find("identity"), p.Identity);
    std::string symbol;
    readText(linkage->Find("symbol"), symbol);
    if (p.Identity.empty()) p.Identity = symbol;
    readText(linkage->Find("linkage"), p.Linkage);
    readText(linkage->Find("visibility"), p.Visibility);
    readText(linkage->Find("import_export"), p.ImportExport);
    readText(linkage->Find("module"), p.Module);
    readText(linkage->Find("strength"), p.Strength);
    if (const json::Value* external = linkage->Find("external"); external != nullptr && external->is_bool()) {
      p.External = external->bool_value();
    }
  }
  // Without an identity no contract is made, since validation rejects a symbol contract whose
  // identity is empty.
  if (p.Identity.empty()) return std::nullopt;
  return p;
}

template <class T>
Error appendCandidate(std::vector<contractCandidate>& out, ContractPayloadMemo& payloads, ContractFamily family,
                      int64_t node, const T& record) {
  // Kind and role come from the same family entry, so a candidate's role leads nodeSupportsRole
  // back to the test that admitted it.
  const ContractFamilyInfo& info = contractFamilyInfo(family);
  QM_TRY_ASSIGN(std::string payload, payloads.Payload(record));
  out.push_back({std::string(info.Kind), std::move(payload), node, std::string(info.Role)});
  return {};
}

// Reference positions by node id, in list order.
std::unordered_map<int64_t, std::vector<std::size_t>> referencesByNode(const UniversalASTDocument& document) {
  std::unordered_map<int64_t, std::vector<std::size_t>> out;
  // Positions are stored in ascending order because firstContractOfKind takes the first match it
  // meets.
  for (std::size_t i = 0; i < document.ContractRefs.size(); ++i) out[document.ContractRefs[i].NodeID].push_back(i);
  return out;
}

std::size_t childCount(const Children& children, int64_t node, std::string_view role) {
  return universalChildren(children, node, role).size();
}

}  // namespace

bool phaseOneFamilyHolds(ContractFamily family, const UniversalASTNode& node, const universalDecodedCommon& c) {
  const std::string& sk = node.StructuralKind;
  // The families do not exclude each other. A node of kind "conversion" whose type is "integer"
  // passes both the Numeric and the Conversion test and gets a contract for each.
  switch (family) {
    case ContractFamily::Function:
      return c.Kind == "function" || sk == "FunctionDecl" || sk == "ClosureExpr";
    case ContractFamily::Call:
      return c.Kind == "call" || sk == "CallExpr";
    case ContractFamily::Numeric:
      // A typed operation is enough by itself, whatever its type kind; otherwise the node's own
      // type must be one of the three numeric kinds.
      return c.Type.Kind == "integer" || c.Type.Kind == "float" || c.Type.Kind == "decimal" ||
             c.Operation.Typed != nullptr;
    case ContractFamily::Conversion:
      return c.Kind == "conversion" || sk == "ConvertExpr";
    case ContractFamily::ABI:
      return hasUniversalField(&node, "abi_contract") || sk == "ABIContract" ||
             hasUniversalField(&node, "calling_convention");
    case ContractFamily::Symbol:
      return c.Kind == "identifier" || sk == "SymbolRef";
    default:
      return false;
  }
}

namespace contract_detail {

bool nodeSupportsRole(const UniversalASTNode& node, std::string_view role, const universalDecodedCommon& common) {
  std::optional<ContractFamily> family = contractFamilyOfRole(role);
  // A role that belongs to no known family takes the same way out as an extended one, to the
  // extended test.
  if (family && contractFamilyInfo(*family).Group == ContractFamilyGroup::PhaseOne) {
    return phaseOneFamilyHolds(*family, node, common);
  }
  return nodeSupportsExtendedContractRole(&node, role, common);
}

}  // namespace contract_detail

bool nodeSupportsContractRole(const ContractNodeIndex& nodes, int64_t nodeID, std::string_view role) {
  const UniversalASTNode* node = nodes.node(nodeID);
  if (node == nullptr) return true;
  universalDecodedCommon common;
  // Decoding returns an error object that tests true on failure, so this branch is the failed
  // case.
  if (decodeUniversalCommon(*node, common)) return false;
  return contract_detail::nodeSupportsRole(*node, role, common);
}

bool nodeSupportsContractRole(const UniversalASTDocument& document, int64_t nodeID, std::string_view role) {
  // Builds a node index for this single question; a caller with many nodes should build one and
  // use the other overload.
  return nodeSupportsContractRole(ContractNodeIndex(document), nodeID, role);
}

Result<std::vector<contractCandidate>> deriveUniversalContractCandidates(const UniversalASTDocument& document) {
  return deriveUniversalContractCandidates(document, nullptr);
}

Result<std::vector<contractCandidate>> deriveUniversalContractCandidates(const UniversalASTDocument& document,
                                                                         const ContractNodeVisitor& visit) {
  QM_TRY_ASSIGN(UniversalChildrenIndex children, universalChildrenByRole(document));
  const ContractNodeIndex nodes(document);
  std::vector<contractCandidate> out;
  std::vector<contractCandidate> extended;  // appended after every phase-one candidate
  // Most nodes derive a contract or two: room for one each up front.
  out.reserve(document.Nodes.size());
  extended.reserve(document.Nodes.size());
  ContractPayloadMemo payloads;
  for (const UniversalASTNode& node : document.Nodes) {
    universalDecodedCommon c;
    const bool decodes = nodes.decode(node.ID, c);
    // The visitor runs before undecodable nodes are skipped, so it sees those too, with null. The
    // record is local to this iteration, so the visitor must not keep the pointer.
    if (visit) visit(node, decodes ? &c : nullptr);
    if (!decodes) continue;
    if (phaseOneFamilyHolds(ContractFamily::Function, node, c)) {
      QM_TRY(
          appendCandidate(out, payloads, ContractFamily::Function, node.ID, functionPayload(node, c, nodes, children)));
    }
    if (phaseOneFamilyHolds(ContractFamily::Call, node, c)) {
      QM_TRY(appendCandidate(out, payloads, ContractFamily::Call, node.ID, callPayload(document, node, c, children)));
    }
    if (phaseOneFamilyHolds(ContractFamily::Numeric, node, c)) {
      QM_TRY(appendCandidate(out, payloads, ContractFamily::Numeric, node.ID, numericPayload(c)));
    }
    if (phaseOneFamilyHolds(ContractFamily::Conversion, node, c)) {
      QM_TRY(appendCandidate(out, payloads, ContractFamily::Conversion, node.ID,
                             conversionPayload(node, c, nodes, children)));
    }
    if (phaseOneFamilyHolds(ContractFamily::ABI, node, c)) {
      QM_TRY(appendCandidate(out, payloads, ContractFamily::ABI, node.ID, abiPayload(node)));
    }
    if (phaseOneFamilyHolds(ContractFamily::Symbol, node, c)) {
      // The family test admits a symbol node without looking at its name, so the builder can still
      // return nothing here, and the node then gets no SYMBOL candidate.
      if (std::optional<SemanticSymbolContract> symbol = symbolPayload(node, c)) {
        QM_TRY(appendCandidate(out, payloads, ContractFamily::Symbol, node.ID, *symbol));
      }
    }
    // Extended candidates collect in their own list while sharing the payload memo, so they can
    // follow the phase-one candidates of all nodes.
    QM_TRY(contract_detail::appendExtendedCandidates(document, node, c, children, payloads, extended));
  }
  out.insert(out.end(), std::make_move_iterator(extended.begin()), std::make_move_iterator(extended.end()));
  return out;
}

bool sameSemanticType(const SemanticType& a, const SemanticType& b) {
  auto left = json::Marshal(a);
  auto right = json::Marshal(b);
  // If either type cannot be written, the answer is false, even for a type compared with itself.
  return left.ok() && right.ok() && *left == *right;
}

std::string typeFingerprint(const SemanticType& type) {
  auto text = json::Marshal(type);
  // Never reports an error: a type that cannot be written gives an empty text, and one that cannot
  // be made canonical gives its plain JSON. Validation uses the text inside an error message.
  if (!text.ok()) return {};
  auto canonical = json::CanonicalJSONBytes(*text);
  return canonical.ok() ? *canonical : *text;
}

namespace contract_detail {

const SemanticContract* firstContractOfKind(const UniversalASTDocument& document,
                                            const std::vector<std::size_t>& positions, std::string_view kind) {
  const std::vector<SemanticContract>& table = document.ContractTable;
  for (std::size_t position : positions) {
    const SemanticContractReference& ref = document.ContractRefs[position];
    // The sign is tested before the cast, which would turn a negative id into a huge unsigned one.
    // With three entries, ids 0 to 2 are looked up, while -1 and 3 are passed over.
    if (ref.ContractID < 0 || static_cast<uint64_t>(ref.ContractID) >= table.size()) continue;
    const SemanticContract& entry = table[static_cast<std::size_t>(ref.ContractID)];
    if (entry.Kind == kind) return &entry;
  }
  return nullptr;
}

}  // namespace contract_detail

Error validatePhaseOneContractConsumers(const UniversalASTDocument* document) {
  if (document == nullptr || document->ContractTable.empty()) return {};
  QM_TRY_ASSIGN(UniversalChildrenIndex children, universalChildrenByRole(*document));
  const ContractNodeIndex nodes(*document);
  const auto byNode = referencesByNode(*document);
  const std::vector<SemanticContract>& table = document->ContractTable;
  // The node's first contract of a kind, read strictly.
  auto first = [&](int64_t node, std::string_view kind, auto& out) -> Result<bool> {
    auto positions = byNode.find(node);
    if (positions == byNode.end()) return false;
    const SemanticContract* entry = contract_detail::firstContractOfKind(*document, positions->second, kind);
    if (entry == nullptr) return false;
    QM_TRY(decodeStrictContractPayload(*entry, out));
    return true;
  };
  // A node has several references, one after another: consecutive
  // references of one node share its decoded record.
  universalDecodedCommon decoded;  // stays empty when no node has the id
  // The flag is needed besides the id, because `decoded_id` starts at 0 and a first reference to
  // node 0 would otherwise look already decoded.
  bool have_decoded = false;
  int64_t decoded_id = 0;
  for (const SemanticContractReference& ref : document->ContractRefs) {
    if (!have_decoded || decoded_id != ref.NodeID) {
      // The reset keeps the previous node's facts from being compared with this reference when no
      // node has its id. An empty record has no kind and no type, so the graph comparisons below
      // then do not apply.
      decoded = universalDecodedCommon{};
      if (const UniversalASTNode* node = nodes.node(ref.NodeID)) QM_TRY(decodeUniversalCommon(*node, decoded));
      have_decoded = true;
      decoded_id = ref.NodeID;
    }
    const universalDecodedCommon* common = &decoded;
    // Decoding comes before this test, so a node's decoding error is reported even when its
    // reference points outside the table.
    if (ref.ContractID < 0 || static_cast<uint64_t>(ref.ContractID) >= table.size()) continue;
    const SemanticContract& entry = table[static_cast<std::size_t>(ref.ContractID)];
    std::optional<ContractFamily> family = contractFamilyOfKind(entry.Kind);
    if (!family) continue;
    const int64_t id = ref.NodeID;
    switch (*family) {
      case ContractFamily::ABI: {
        SemanticABIContract p;
        // This reads the node's first contract of the kind, which is not necessarily `entry` when
        // the node has several of that kind. The other cases do the same.
        QM_TRY_ASSIGN(bool found, first(id, entry.Kind, p));
        if (found && p.CallingConvention.empty()) {
          return Errorf("ABI contract on node %d has no calling convention state", id);
        }
        break;
      }
      case ContractFamily::Call: {
        SemanticCallContract p;
        QM_TRY_ASSIGN(bool found, first(id, entry.Kind, p));
        // The count is compared only for nodes of kind "call", a narrower condition than the
        // derivation test, which also accepts the structural kind "CallExpr". Two argument
        // children against one recorded argument is an error.
        if (found && common->Kind == "call" && p.Arguments.size() != childCount(children, id, "argument")) {
          return Errorf("CALL contract on node %d disagrees with argument graph", id);
        }
        break;
      }
      case ContractFamily::Symbol: {
        SemanticSymbolContract p;
        QM_TRY_ASSIGN(bool found, first(id, entry.Kind, p));
        if (found && p.Identity.empty()) return Errorf("SYMBOL contract on node %d has no semantic identity", id);
        break;
      }
      case ContractFamily::Numeric: {
        SemanticNumericContract p;
        QM_TRY_ASSIGN(bool found, first(id, entry.Kind, p));
        const SemanticType& node_type = numericNodeType(*common);
        // Types are compared only when both sides state a kind, so a missing type on either side
        // is not a contradiction.
        if (found && !node_type.Kind.empty() && !p.Type.Kind.empty() && !sameSemanticType(node_type, p.Type)) {
          return Errorf("NUMERIC contract on node %d disagrees with type fact: node=%s contract=%s", id,
                        typeFingerprint(node_type), typeFingerprint(p.Type));
        }
        break;
      }
      case ContractFamily::Function: {
        SemanticFunctionContract p;
        QM_TRY_ASSIGN(bool found, first(id, entry.Kind, p));
        // As with calls, nodes that count as functions only by their structural kind are left out
        // of the comparison.
        if (found && common->Kind == "function" && p.Parameters.size() != childCount(children, id, "parameter")) {
          return Errorf("FUNCTION contract on node %d disagrees with parameter graph", id);
        }
        break;
      }
      case ContractFamily::Conversion: {
        SemanticConversionContract p;
        QM_TRY_ASSIGN(bool found, first(id, entry.Kind, p));
        // The target is compared with the node's own type, the one conversionPayload records, and
        // not with a typed operation's type as in the numeric case.
        if (found && !common->Type.Kind.empty() && !p.TargetType.Kind.empty() &&
            !sameSemanticType(common->Type, p.TargetType)) {
          return Errorf("CONVERSION contract on node %d disagrees with target type fact", id);
        }
        break;
      }
      // References to contracts of the extended families pass through unchecked here, though their
      // nodes have been decoded.
      default:
        break;
    }
  }
  return {};
}

}  // namespace qm
