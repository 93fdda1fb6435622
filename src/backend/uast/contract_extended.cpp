/*
 * Turns what the nodes of a document state into contract candidates, and compares the contracts of
 * a table with their nodes. For derivation, the decoded record of a node is wrapped in NodeFacts,
 * deriveNode goes through the families in a fixed order, and a CandidateSink writes the payloads
 * and keeps the first failure. Role support uses the same family test, extendedFamilyHolds, so
 * editing one of its cases can change both answers. Validation walks the contract references,
 * decodes the payloads of the checked families strictly and stops at the first disagreement; a
 * fact the node leaves empty causes no mismatch.
 */
#include "backend/uast/contract_extended.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "backend/uast/crosswalk.h"
#include "support/format.h"

namespace qm {

namespace {

const std::string kUnknown = "unknown";

std::string sou(std::string_view value) { return stringOrUnknown(value); }
std::string boolState(bool b) { return b ? "true" : "false"; }
// Keeps three states apart: an absent value becomes "unknown", while a stated false becomes
// "false".
std::string boolStringPointer(const std::optional<bool>& b) {
  if (!b) return kUnknown;
  return boolState(*b);
}

// Returns a copy, so the caller may change it without touching the node. A null pointer gives a
// placeholder type of kind "unknown" and origin "derived", which lets a contract carry a target
// type even when the node has none.
SemanticType typeOrUnknown(const std::shared_ptr<SemanticType>& type) {
  if (type) return *type;
  SemanticType unknown;
  unknown.Kind = "unknown";
  unknown.TypeOrigin = "derived";
  return unknown;
}

// `kind`: a type kind in lower case.
bool aggregateShapeKind(std::string_view kind) {
  for (std::string_view word : {"map", "set", "array", "slice", "tuple", "matrix", "object", "record", "string",
                                "struct", "vector", "aggregate"}) {
    if (kind == word) return true;
  }
  return false;
}

std::vector<std::string> semanticFieldNames(const std::vector<SemanticField>& fields) {
  std::vector<std::string> names;
  for (const SemanticField& field : fields) {
    // Unnamed fields are dropped, so positions here need not match positions in `fields`: the
    // names "a", "" and "b" give {"a", "b"}.
    if (!field.Name.empty()) names.push_back(field.Name);
  }
  return names;
}

// What one node states, as the role tests and the derivation read it.
struct NodeFacts {
  // The pointer and the references point into the caller's node and decoded record, so both must
  // outlive this object. Only the two strings are its own.
  const UniversalASTNode* Node;
  const universalDecodedCommon& C;
  const SemanticType& T;
  const SemanticSemantics& S;
  const universalOperationRecord& O;
  std::string K;         // the kind word
  std::string TypeKind;  // T.Kind in lower case

  // Both strings are computed once here because the family tests read them again and again for the
  // same node.
  NodeFacts(const UniversalASTNode* node, const universalDecodedCommon& common)
      : Node(node),
        C(common),
        T(common.Type),
        S(common.Operation.Semantics),
        O(common.Operation),
        K(structuralOrSemanticKind(node, common)),
        TypeKind(lowerText(common.Type.Kind)) {}

  bool has(std::string_view field) const { return hasUniversalField(Node, field); }
  std::string fs(std::string_view field) const { return fieldString(Node, field); }
  // The kind word is one of `words` (lower-case words, so the word in lower
  // case is compared with them as they are).
  bool word(std::initializer_list<std::string_view> words) const {
    for (std::string_view w : words) {
      if (K == w) return true;
    }
    return false;
  }
  // T.Kind equals `kind` (a lower-case word) ignoring case.
  bool typeIs(std::string_view kind) const { return TypeKind == kind; }
  bool aggregateShape() const { return aggregateShapeKind(TypeKind); }
};

// The node test of an extended family, shared by role support and
// derivation (the derivation adds two tests of its own: CLOSURE for a node
// with captures, MODULE for the root of a document that names modules).
bool extendedFamilyHolds(ContractFamily family, const NodeFacts& n) {
  const auto& C = n.C;
  const auto& T = n.T;
  const auto& S = n.S;
  const auto& O = n.O;
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // newly added family. The return after the switch covers a value that matches no case.
  switch (family) {
    case ContractFamily::Text:
      // The type kind is compared in lower case, but the literal kind must be exactly "string".
      return n.typeIs("string") || n.typeIs("text") || O.LiteralKind == "string";
    case ContractFamily::Async:
      return !S.Suspension.empty() || !S.Resumption.empty() || n.word({"async", "await", "coroutine", "suspend"});
    // These three share one test because deriveNode fills them together in a single block.
    case ContractFamily::Shape:
    case ContractFamily::Layout:
    case ContractFamily::Aggregate:
      return n.aggregateShape();
    case ContractFamily::Memory:
      // One effect is enough here and for Effect below, so a node whose only statement is the
      // effect "load" gets both a MEMORY and an EFFECT contract.
      return !S.Aliasing.empty() || !C.Effects.empty() || T.Reference || n.typeIs("pointer") || n.has("provenance") ||
             n.has("storage");
    case ContractFamily::Module:
      return n.word({"moduledecl", "importdecl", "exportdecl", "module"});
    case ContractFamily::Bounds:
      // C.Kind is the kind in the decoded record, while word() looks at the kind word from
      // structuralOrSemanticKind. The two can differ, so both are asked.
      return C.Kind == "index" || n.word({"indexexpr", "sliceexpr"}) || !S.IndexDomain.empty() ||
             !S.OutOfBounds.empty();
    case ContractFamily::Effect:
      return !C.Effects.empty() || !S.Mutation.empty() || n.has("effects");
    case ContractFamily::Generic:
      return !T.TypeParameters.empty() || !T.TypeArguments.empty() || !T.Constraints.empty() ||
             n.word({"genericdecl", "template", "typeparameter"});
    case ContractFamily::Pointer:
      return n.typeIs("pointer") || n.word({"pointerexpr", "pointer"}) || n.has("provenance") ||
             n.has("address_space");
    case ContractFamily::Storage:
      return n.has("storage") || n.word({"variabledecl", "parameterdecl", "storage", "allocation"});
    case ContractFamily::Closure:
      return n.word({"closureexpr", "lambda", "closure"}) || C.Kind == "closure";
    case ContractFamily::Control:
      return !O.SemanticID.empty() || !O.Operator.empty() || !S.EvaluationOrder.empty() ||
             n.word({"ifstmt", "loopstmt", "returnstmt", "breakstmt", "continuestmt", "blockstmt"});
    case ContractFamily::Dispatch:
      return C.Kind == "call" || !S.Dispatch.empty() || !O.FunctionBinding.empty();
    case ContractFamily::Lifetime:
      return !T.Lifetime.empty() || n.has("lifetime") || n.word({"lifetimeregion", "defer", "cleanup"});
    case ContractFamily::Nullable:
      // A literal counts whatever the case of its literal kind, so "NULL" and "Na" both match, but
      // only on a node whose kind is "literal".
      return !T.Nullable.empty() ||
             (C.Kind == "literal" && (equalFold(O.LiteralKind, "null") || equalFold(O.LiteralKind, "na")));
    case ContractFamily::Ownership:
      return !T.Ownership.empty() || !O.ParameterPassing.empty() || n.has("ownership");
    case ContractFamily::Reference:
      return T.Reference || n.typeIs("reference") || n.word({"referenceexpr", "reference"});
    case ContractFamily::Exception:
      return !S.ErrorModel.empty() || n.has("exception_model") ||
             n.word({"trystmt", "throwstmt", "catchstmt", "exception"});
    case ContractFamily::Mutability:
      return !S.Mutation.empty() || n.has("mutability") || n.word({"mutable", "immutable"});
    case ContractFamily::Validation:
      return !S.FailureCondition.empty() || !S.FailureResult.empty() || n.word({"validation", "assert", "check"});
    case ContractFamily::CompileTime:
      return n.has("compiletime_value") || n.word({"compiletime", "constdecl", "macro", "constexpr"});
    case ContractFamily::Concurrency:
      return n.word({"concurrency", "concurrencyop", "spawn", "channel", "mutex", "atomic"}) ||
             n.has("synchronization");
    case ContractFamily::MemoryOrder:
      return n.has("memory_order") || n.word({"atomic", "synchronization"});
    case ContractFamily::ValueCategory:
      // This list and the choice of p.Kind in deriveNode belong together: a kind added only here
      // would be derived as "temporary".
      return C.Kind == "literal" || C.Kind == "identifier" || C.Kind == "call" || C.Kind == "conversion";
    // IO and Handle are extended families that no node supports. The other six belong to the
    // PhaseOne group, which has its own rules.
    case ContractFamily::IO:
    case ContractFamily::Handle:
    case ContractFamily::ABI:
    case ContractFamily::Call:
    case ContractFamily::Symbol:
    case ContractFamily::Numeric:
    case ContractFamily::Function:
    case ContractFamily::Conversion:
      return false;
  }
  return false;
}

// Collects the candidates of one node; the first payload that cannot be
// written is kept as the error.
class CandidateSink {
 public:
  CandidateSink(ContractPayloadMemo& payloads, std::vector<contractCandidate>& out, int64_t node)
      : payloads_(payloads), out_(out), node_(node) {}

  template <class T>
  void add(ContractFamily family, const T& record) {
    // Once a payload has failed, later calls do nothing. This lets deriveNode add contracts
    // without checking each one, as long as its caller reads error() at the end. Candidates added
    // before the failure stay in the output vector.
    if (error_) return;
    const ContractFamilyInfo& info = contractFamilyInfo(family);
    auto payload = payloads_.Payload(record);
    if (!payload.ok()) {
      error_ = payload.error();
      return;
    }
    out_.push_back({std::string(info.Kind), std::move(*payload), node_, std::string(info.Role)});
  }
  Error error() const { return error_; }

 private:
  ContractPayloadMemo& payloads_;
  std::vector<contractCandidate>& out_;
  int64_t node_;
  Error error_;
};

// Candidates come out in the order of the blocks below, and that order is promised in the header,
// so moving a block changes the result. Failures are not returned from here; they stay in the
// sink.
void deriveNode(const UniversalASTDocument& document, const UniversalASTNode& node, const NodeFacts& n,
                const UniversalChildrenIndex& children, CandidateSink& sink) {
  const auto& C = n.C;
  const auto& T = n.T;
  const auto& S = n.S;
  const auto& O = n.O;
  universalOwnershipField ownership;
  if (auto it = node.Fields.find("ownership"); it != node.Fields.end()) {
    // Decoding goes into a separate record, so a field that fails to decode halfway leaves
    // `ownership` empty and the values from the type and the operation are used instead.
    universalOwnershipField read;
    if (!json::Decode(it->second, read, json::DecodeMode::Lenient)) ownership = std::move(read);
  }
  // The node's own "ownership" field takes precedence over its type: a field with type ownership
  // "move" on a type that says "copy" gives the mode "move". Passing follows the same rule, with
  // the operation as its second source.
  const std::string mode = !ownership.TypeOwnership.empty() ? ownership.TypeOwnership : sou(T.Ownership);
  const std::string passing = !ownership.ParameterPassing.empty() ? ownership.ParameterPassing : sou(O.ParameterPassing);
  auto holds = [&](ContractFamily family) { return extendedFamilyHolds(family, n); };

  if (holds(ContractFamily::Memory)) {
    SemanticMemoryContract p;
    p.Access = kUnknown;
    // The last recognised effect decides: {"load", "store"} gives "write". Other effects leave the
    // value as it is, and without a recognised one it stays "unknown".
    for (const std::string& effect : C.Effects) {
      const std::string e = lowerText(effect);
      if (e == "load" || e == "read") p.Access = "read";
      if (e == "store" || e == "write" || e == "mutation") p.Access = "write";
    }
    p.Aliasing = sou(S.Aliasing);
    p.Addressability = sou(n.fs("addressable"));
    p.Provenance = sou(n.fs("provenance"));
    p.Safety = sou(n.fs("memory_safety"));
    sink.add(ContractFamily::Memory, p);
  }
  if (holds(ContractFamily::Ownership)) {
    SemanticOwnershipContract p;
    p.Mode = mode;
    p.Passing = passing;
    p.Moved = sou(n.fs("moved"));
    p.Borrowed = sou(n.fs("borrowed"));
    p.Copyable = sou(n.fs("copyable"));
    p.Drop = sou(n.fs("drop"));
    sink.add(ContractFamily::Ownership, p);
  }
  if (holds(ContractFamily::Reference)) {
    SemanticReferenceContract p;
    // The kind keeps the spelling of the node here, whereas the aggregate contract below stores it
    // in lower case.
    p.Kind = sou(T.Kind);
    p.TargetType = typeOrUnknown(T.Element);
    p.Mutable = sou(S.Mutation);
    p.Rebindable = sou(n.fs("rebindable"));
    sink.add(ContractFamily::Reference, p);
  }
  if (holds(ContractFamily::Pointer)) {
    SemanticPointerContract p;
    p.Nullable = sou(T.Nullable);
    p.Provenance = sou(n.fs("provenance"));
    p.AddressSpace = sou(n.fs("address_space"));
    p.Bounds = sou(n.fs("bounds"));
    p.Arithmetic = sou(n.fs("pointer_arithmetic"));
    p.Dereferenceability = sou(n.fs("dereferenceability"));
    sink.add(ContractFamily::Pointer, p);
  }
  if (holds(ContractFamily::Lifetime)) {
    SemanticLifetimeContract p;
    p.Kind = sou(T.Lifetime);
    p.State = sou(n.fs("lifetime_state"));
    p.Region = sou(n.fs("region"));
    p.Cleanup = sou(n.fs("cleanup"));
    sink.add(ContractFamily::Lifetime, p);
  }
  if (holds(ContractFamily::Storage)) {
    SemanticStorageContract p;
    p.Kind = sou(n.fs("storage"));
    p.Addressable = sou(n.fs("addressable"));
    p.Escapes = sou(n.fs("escapes"));
    p.Allocation = sou(n.fs("allocation"));
    sink.add(ContractFamily::Storage, p);
  }
  if (holds(ContractFamily::Mutability)) {
    SemanticMutabilityContract p;
    p.Kind = sou(S.Mutation);
    p.Rebinding = sou(n.fs("rebinding"));
    sink.add(ContractFamily::Mutability, p);
  }
  // One test yields three contracts. The aggregate record is filled first because the layout takes
  // its field order and packed state from it.
  if (n.aggregateShape()) {
    SemanticAggregateContract a;
    a.Kind = T.Kind.empty() ? kUnknown : n.TypeKind;
    // The contract gets its own copy of the element record instead of sharing the node's pointer.
    // A missing element stays null here and is not replaced by an "unknown" type.
    a.ElementType = T.Element ? std::make_shared<SemanticType>(*T.Element) : nullptr;
    a.Fields = T.Fields;
    a.FieldOrder = semanticFieldNames(T.Fields);
    // An array counts as fixed even when its length is 0, that is, not stated. For other kinds
    // only a nonzero length shows that the size is fixed.
    if (T.Length != 0 || n.typeIs("array")) {
      a.FixedLength = "true";
      a.DynamicLength = "false";
    } else {
      a.FixedLength = kUnknown;
      a.DynamicLength = kUnknown;
    }
    // This must come after the test above because it overrides it: a vector with length 4 is first
    // marked fixed and then ends with FixedLength "false" and DynamicLength "true".
    if (n.typeIs("slice") || n.typeIs("vector") || n.typeIs("map")) {
      a.FixedLength = "false";
      a.DynamicLength = "true";
    }
    a.Contiguous = sou(n.fs("contiguous"));
    a.Packed = sou(n.fs("packed"));
    a.Tagged = sou(n.fs("tagged"));
    sink.add(ContractFamily::Aggregate, a);

    SemanticLayoutContract l;
    l.FieldOrder = a.FieldOrder;
    l.SourceDefined = sou(n.fs("layout_source_defined"));
    l.Packed = a.Packed;
    l.Alignment = sou(n.fs("alignment"));
    l.Size = sou(n.fs("size"));
    sink.add(ContractFamily::Layout, l);

    SemanticShapeContract s;
    // Here a nonzero length is looked at before the kind, so the vector with length 4 gets the
    // length kind "fixed", and "dynamic" is left for slices and vectors without a length.
    if (T.Length != 0) {
      s.LengthKind = "fixed";
      s.Length = T.Length;
    } else if (n.typeIs("slice") || n.typeIs("vector")) {
      s.LengthKind = "dynamic";
    } else {
      s.LengthKind = kUnknown;
    }
    // Zero means not stated. With 3 rows and 0 columns, Rows is set to 3, Columns keeps its
    // default and Dimensions becomes {3, 0}, so the pair always holds both numbers once one of
    // them is known.
    if (T.Rows != 0) s.Rows = T.Rows;
    if (T.Columns != 0) s.Columns = T.Columns;
    if (T.Rows != 0 || T.Columns != 0) s.Dimensions = {T.Rows, T.Columns};
    s.Order = sou(n.fs("order"));
    sink.add(ContractFamily::Shape, s);
  }
  if (holds(ContractFamily::Bounds)) {
    SemanticBoundsContract p;
    p.Kind = sou(C.Kind);
    p.Policy = sou(S.OutOfBounds);
    p.IndexDomain = sou(S.IndexDomain);
    p.Checking = sou(S.ErrorModel);
    p.NegativeIndex = sou(S.NegativeIndex);
    p.SliceStartInclusive = boolStringPointer(S.SliceStartInclusive);
    p.SliceEndInclusive = boolStringPointer(S.SliceEndInclusive);
    sink.add(ContractFamily::Bounds, p);
  }
  if (holds(ContractFamily::Nullable)) {
    SemanticNullableContract p;
    p.Mode = sou(T.Nullable);
    p.Null = sou(O.LiteralKind);
    p.Unwrap = sou(n.fs("unwrap"));
    sink.add(ContractFamily::Nullable, p);
  }
  if (holds(ContractFamily::ValueCategory)) {
    SemanticValueCategoryContract p;
    // Only the four kinds accepted by the ValueCategory test get here, so "temporary" stands for
    // calls and conversions.
    p.Kind = C.Kind == "identifier" ? "lvalue" : C.Kind == "literal" ? "rvalue" : "temporary";
    p.Addressable = sou(n.fs("addressable"));
    // Computed from the kind just chosen, so the two fields cannot contradict each other.
    p.Temporary = boolState(p.Kind == "temporary");
    p.Materialization = sou(n.fs("materialization"));
    sink.add(ContractFamily::ValueCategory, p);
  }
  if (holds(ContractFamily::Text)) {
    SemanticTextContract p;
    // The encoding is a property of the whole document, so its text nodes share one value; the
    // units below are read from each node.
    p.Encoding = sou(document.Types.Text);
    p.StorageUnit = sou(n.fs("storage_unit"));
    p.IndexUnit = sou(n.fs("index_unit"));
    p.LengthUnit = sou(n.fs("length_unit"));
    p.Normalization = sou(n.fs("normalization"));
    sink.add(ContractFamily::Text, p);
  }
  if (holds(ContractFamily::Control)) {
    SemanticControlContract p;
    p.EvaluationOrder = sou(S.EvaluationOrder);
    // A false flag says something only on a logical operator. "&&" with the flag unset gives
    // "false", "+" with the flag unset gives "unknown", and a set flag gives "true" for every
    // operator.
    p.ShortCircuit = (O.Operator == "&&" || O.Operator == "||" || S.ShortCircuit) ? boolState(S.ShortCircuit) : kUnknown;
    p.Termination = sou(n.fs("termination"));
    p.Branching = sou(n.fs("branching"));
    sink.add(ContractFamily::Control, p);
  }
  if (holds(ContractFamily::Effect)) {
    SemanticEffectContract p;
    p.Effects = C.Effects;
    p.Purity = sou(n.fs("purity"));
    sink.add(ContractFamily::Effect, p);
  }
  if (holds(ContractFamily::Exception)) {
    SemanticExceptionContract p;
    // The error model wins over the field because the consumer check compares this contract with
    // the error model. When only the field is present, that check finds an empty node value and
    // passes.
    p.Model = sou(!S.ErrorModel.empty() ? S.ErrorModel : n.fs("exception_model"));
    p.MayThrow = sou(n.fs("may_throw"));
    p.Nothrow = sou(n.fs("nothrow"));
    p.CleanupRequired = sou(n.fs("cleanup_required"));
    p.UnwindRequired = sou(n.fs("unwind_required"));
    sink.add(ContractFamily::Exception, p);
  }
  // Captures are child nodes found through the index, which NodeFacts does not hold, so the second
  // half of the closure test has to be made here.
  const std::vector<universalChild>& captures = universalChildren(children, node.ID, "capture");
  if (holds(ContractFamily::Closure) || !captures.empty()) {
    SemanticClosureContract p;
    for (const universalChild& capture : captures) p.Captures.push_back(capture.ID);
    if (auto modes = fieldMapString(n.Node, "capture_modes")) p.CaptureModes = std::move(*modes);
    p.EnvironmentLifetime = sou(T.Lifetime);
    p.Escaping = sou(n.fs("escaping"));
    p.Receiver = sou(n.fs("receiver"));
    sink.add(ContractFamily::Closure, p);
  }
  if (holds(ContractFamily::Dispatch)) {
    SemanticDispatchContract p;
    p.Kind = sou(S.Dispatch);
    p.ResolutionStage = sou(n.fs("resolution_stage"));
    // Without a call resolution the target and the candidates keep their defaults; they are not
    // set to "unknown". Candidates are stored by declaration, in the order of the resolution.
    if (O.CallResolution) {
      p.SelectedTarget = O.CallResolution->Selected;
      for (const SemanticCallCandidate& candidate : O.CallResolution->Candidates) {
        p.Candidates.push_back(candidate.Declaration);
      }
    }
    sink.add(ContractFamily::Dispatch, p);
  }
  if (holds(ContractFamily::Generic)) {
    SemanticGenericContract p;
    // The colon is written even when a part is empty: identity "t1" with name "T" gives "t1:T",
    // and a missing identity gives ":T".
    for (const SemanticType& t : T.TypeParameters) p.Parameters.push_back(t.Identity + ":" + t.Name);
    for (const SemanticType& t : T.TypeArguments) p.InstantiatedArguments.push_back(t.Identity + ":" + t.Name);
    p.Constraints = T.Constraints;
    p.Specialization = sou(n.fs("specialization"));
    sink.add(ContractFamily::Generic, p);
  }
  // Node 0 stands for the document here, so a document that names modules gets a MODULE contract
  // even when none of its nodes is a module declaration.
  if (holds(ContractFamily::Module) || (node.ID == 0 && !document.Origin.Modules.empty())) {
    SemanticModuleContract p;
    p.Kind = sou(C.Kind);
    p.Identity = sou(!C.Name.empty() ? C.Name : n.fs("module_identity"));
    // The imports come from the document and not from the node, so MODULE contracts of different
    // nodes carry the same list.
    p.Imports = document.Origin.Modules;
    p.Initialization = {sou(n.fs("initialization"))};
    sink.add(ContractFamily::Module, p);
  }
  if (holds(ContractFamily::CompileTime)) {
    SemanticCompileTimeContract p;
    p.Required = sou(n.fs("compiletime_required"));
    p.Allowed = sou(n.fs("compiletime_allowed"));
    p.RuntimeForbidden = sou(n.fs("runtime_forbidden"));
    p.Result = sou(n.fs("compiletime_value"));
    sink.add(ContractFamily::CompileTime, p);
  }
  if (holds(ContractFamily::Concurrency)) {
    SemanticConcurrencyContract p;
    p.Operation = sou(O.SemanticID);
    p.Synchronization = sou(n.fs("synchronization"));
    p.Communication = sou(n.fs("communication"));
    p.Spawn = sou(n.fs("spawn"));
    sink.add(ContractFamily::Concurrency, p);
  }
  if (holds(ContractFamily::Async)) {
    SemanticAsyncContract p;
    p.Operation = sou(O.SemanticID);
    p.SuspendPoint = sou(S.Suspension);
    p.ResumeTarget = sou(S.Resumption);
    p.ExceptionContinuation = sou(S.FailureContinuation);
    sink.add(ContractFamily::Async, p);
  }
  // A node with the kind word "atomic" meets both this test and the concurrency test, and so gets
  // both contracts.
  if (holds(ContractFamily::MemoryOrder)) {
    SemanticMemoryOrderContract p;
    p.Order = sou(n.fs("memory_order"));
    sink.add(ContractFamily::MemoryOrder, p);
  }
  if (holds(ContractFamily::Validation)) {
    SemanticValidationContract p;
    p.Kind = sou(C.Kind);
    p.Policy = sou(S.ErrorModel);
    p.Failure = sou(S.FailureCondition);
    sink.add(ContractFamily::Validation, p);
  }
}

// Used only for the text of a mismatch: {"read", "write"} becomes "read|write", and an empty list
// becomes an empty string.
std::string joinList(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += "|";
    out += items[i];
  }
  return out;
}

// The five text facts: a stated node value must equal a contract value that
// is not "unknown" (an empty contract value differs).
Error compareText(int64_t node, const char* fact, const std::string& graph, const std::string& contract) {
  // An empty node value states nothing and passes against any contract. Otherwise "static" passes
  // against "static" or "unknown" and fails against "dynamic" or an empty value.
  if (graph.empty() || contract == "unknown" || graph == contract) return {};
  return Error(std::make_shared<semanticContractMismatchError>(node, fact, graph, contract));
}

template <class T>
Error decodeEntry(const SemanticContract& entry, T& out) {
  return decodeStrictContractPayload(entry, out);
}

}  // namespace

semanticContractMismatchError::semanticContractMismatchError(int64_t node_id, std::string fact, std::string graph,
                                                             std::string contract)
    : NodeID(node_id), Fact(std::move(fact)), Graph(std::move(graph)), Contract(std::move(contract)) {}

std::string semanticContractMismatchError::Text() const {
  return "semantic contract mismatch node=" + std::to_string(NodeID) + " fact=" + Fact + " graph=" + Graph +
         " contract=" + Contract;
}

bool nodeSupportsExtendedContractRole(const UniversalASTNode* node, std::string_view role,
                                      const universalDecodedCommon& common) {
  if (node == nullptr) return false;
  std::optional<ContractFamily> family = contractFamilyOfRole(role);
  // Roles of the PhaseOne group are turned away here. "io" and "handle" get past this line and are
  // refused by extendedFamilyHolds.
  if (!family || contractFamilyInfo(*family).Group != ContractFamilyGroup::Extended) return false;
  return extendedFamilyHolds(*family, NodeFacts(node, common));
}

namespace contract_detail {

Error appendExtendedCandidates(const UniversalASTDocument& document, const UniversalASTNode& node,
                               const universalDecodedCommon& common, const UniversalChildrenIndex& children,
                               ContractPayloadMemo& payloads, std::vector<contractCandidate>& out) {
  CandidateSink sink(payloads, out, node.ID);
  // The temporary NodeFacts lives until the call ends, which is long enough because deriveNode
  // keeps no reference to it. After an error `out` may already hold candidates of this node, so
  // the caller has to discard them.
  deriveNode(document, node, NodeFacts(&node, common), children, sink);
  return sink.error();
}

}  // namespace contract_detail

Result<std::vector<contractCandidate>> deriveExtendedUniversalContractCandidates(
    const UniversalASTDocument* document, const ContractNodeIndex& nodes, const UniversalChildrenIndex& children) {
  std::vector<contractCandidate> out;
  if (document == nullptr) return out;
  ContractPayloadMemo payloads;
  for (const UniversalASTNode& node : document->Nodes) {
    // A fresh record for each node keeps values of the previous node from showing up in this one.
    universalDecodedCommon common;
    if (!nodes.decode(node.ID, common)) continue;
    // Leaving here on an error also drops the candidates collected so far, so the caller sees
    // either the full list or the error.
    QM_TRY(contract_detail::appendExtendedCandidates(*document, node, common, children, payloads, out));
  }
  return out;
}

namespace contract_detail {

Error checkExtendedConsumer(const SemanticContractReference& ref, const SemanticContract& entry, ContractFamily family,
                            const universalDecodedCommon& decoded) {
  const universalDecodedCommon* common = &decoded;
  const SemanticType& T = common->Type;
  const SemanticSemantics& S = common->Operation.Semantics;
  switch (family) {
    case ContractFamily::Effect: {
      SemanticEffectContract p;
      // As in the other cases, the payload is decoded before the node is looked at, so a malformed
      // payload is an error even when the node states nothing to compare.
      QM_TRY(decodeEntry(entry, p));
      if (common->Effects.empty() || p.Effects.empty()) break;
      // Sets make order and repetition irrelevant: {"read", "write", "read"} equals {"write",
      // "read"}. The error text still shows both lists as they were written.
      const std::set<std::string> graph(common->Effects.begin(), common->Effects.end());
      const std::set<std::string> contract(p.Effects.begin(), p.Effects.end());
      if (graph != contract) {
        return Error(std::make_shared<semanticContractMismatchError>(ref.NodeID, "effects", joinList(common->Effects),
                                                                     joinList(p.Effects)));
      }
      break;
    }
    case ContractFamily::Control: {
      SemanticControlContract p;
      QM_TRY(decodeEntry(entry, p));
      QM_TRY(compareText(ref.NodeID, "evaluation_order", S.EvaluationOrder, p.EvaluationOrder));
      break;
    }
    case ContractFamily::Lifetime: {
      SemanticLifetimeContract p;
      QM_TRY(decodeEntry(entry, p));
      // The contract field compared in each case is the one deriveNode fills from the same node
      // value; for a lifetime that is Kind.
      QM_TRY(compareText(ref.NodeID, "lifetime", T.Lifetime, p.Kind));
      break;
    }
    case ContractFamily::Nullable: {
      SemanticNullableContract p;
      QM_TRY(decodeEntry(entry, p));
      QM_TRY(compareText(ref.NodeID, "nullable", T.Nullable, p.Mode));
      break;
    }
    case ContractFamily::Exception: {
      SemanticExceptionContract p;
      QM_TRY(decodeEntry(entry, p));
      QM_TRY(compareText(ref.NodeID, "exception_model", S.ErrorModel, p.Model));
      break;
    }
    case ContractFamily::Ownership: {
      SemanticOwnershipContract p;
      QM_TRY(decodeEntry(entry, p));
      QM_TRY(compareText(ref.NodeID, "ownership", T.Ownership, p.Mode));
      break;
    }
    // Other families pass without their payload being decoded.
    default:
      break;
  }
  return {};
}

}  // namespace contract_detail

Error validateExtendedContractConsumers(const UniversalASTDocument* document) {
  if (document == nullptr) return {};
  const ContractNodeIndex nodes(*document);
  const std::vector<SemanticContract>& table = document->ContractTable;
  // A node's references come one after another (the table is sorted by
  // node): its record is decoded once for all of them.
  universalDecodedCommon decoded;
  // Empty until the first lookup, and an empty optional differs from every id, so a first
  // reference to node 0 is still decoded.
  std::optional<int64_t> decoded_id;
  // Remembers the outcome along with the id, so a node that failed to decode is not tried again
  // for its next reference.
  bool decodes = false;
  for (const SemanticContractReference& ref : document->ContractRefs) {
    // The contract id is used as an index into the table, so with three entries only 0, 1 and 2 go
    // on.
    if (nodes.node(ref.NodeID) == nullptr || ref.ContractID < 0 ||
        static_cast<uint64_t>(ref.ContractID) >= table.size()) {
      continue;
    }
    const SemanticContract& entry = table[static_cast<std::size_t>(ref.ContractID)];
    std::optional<ContractFamily> family = contractFamilyOfKind(entry.Kind);
    // This flag and the cases of checkExtendedConsumer must name the same families: a flagged
    // family without a case would pass unchecked, and a case without the flag would not be reached
    // from here. Filtering first also avoids decoding nodes that have no checked contract.
    if (!family || contractFamilyInfo(*family).Flag != ContractFamilyFlag::ConsumerChecked) continue;
    if (decoded_id != ref.NodeID) {
      decoded = universalDecodedCommon{};
      decodes = nodes.decode(ref.NodeID, decoded);
      decoded_id = ref.NodeID;
    }
    if (!decodes) continue;
    QM_TRY(contract_detail::checkExtendedConsumer(ref, entry, *family, decoded));
  }
  return {};
}

}  // namespace qm
