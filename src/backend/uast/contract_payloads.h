// The payload records of the 34 contract families, each with its JSON member
// table. A payload's bytes (and so its contract hash) are the record written
// through this table and then canonicalised (keys sorted, no white space), so
// the omit rule of every member is part of the hash:
// * always written: texts also when "" , lists as [], types as {} at least;
// * optional texts, lists and maps: left out when empty;
// * optional integers (std::optional) and optional types (std::shared_ptr):
//   written whenever present, also when 0 or {};
// * optional truth values: written only when true.
// `ContractPayloadRecord` holds the record of any family; the payload target
// of a family is an empty record of its type.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "backend/model/document.h"
#include "backend/uast/contract_family.h"
#include "support/json.h"

namespace qm {

// ---------------------------------------------------------------- phase one

struct SemanticContractParameter {
  // Always written, so a parameter whose id was never set still gives "id":0 and reads the same as
  // one whose id is 0.
  int64_t ID = 0;
  std::string Name;
  // Held by value, so a parameter has a type object even when nothing was filled in; compare the
  // shared pointers used where a type may be absent.
  SemanticType Type;
  std::string Mode;
  std::string Passing;
};

// Not a family of its own: it appears only inside `SemanticFunctionContract`, behind a pointer
// that may be null.
struct SemanticReceiverContract {
  SemanticType Type;
  std::string Passing;
  std::string Ownership;
  std::string Mutability;
  std::string Dispatch;
};

struct SemanticFunctionContract {
  // The order of this list is part of the hash. Canonicalising sorts object keys, not list items,
  // so swapping two parameters gives different bytes.
  std::vector<SemanticContractParameter> Parameters;
  std::vector<SemanticType> Results;
  // Null means no receiver and leaves the key out, while a pointer to an empty record writes
  // "receiver":{"type":{}}. Copying the contract copies only the pointer, so a change made through
  // one copy shows in the other.
  std::shared_ptr<SemanticReceiverContract> Receiver;
  std::string VariadicMode;
  std::string CallingSemantics;
  std::vector<std::string> Effects;
  std::string Throws;
};

// One entry of a call's argument list. Its place in the list carries the argument's position, as
// no member holds an index.
struct SemanticCallArgumentContract {
  int64_t NodeID = 0;
  std::string Name;
  bool Missing = false;
};

struct SemanticCallContract {
  std::string CallKind;
  // An optional rather than a plain integer, so that node id 0 stays distinct from no node: 0
  // writes "callee_node":0, while an empty optional writes nothing. The receiver node and selected
  // candidate work the same way.
  std::optional<int64_t> CalleeNode;
  std::optional<int64_t> ReceiverNode;
  std::vector<SemanticCallArgumentContract> Arguments;
  std::optional<int64_t> SelectedCandidate;
  std::string EvaluationOrder;
  bool TailPosition = false;
};

// Has no optional member, so each of the six keys is in the payload whatever was filled in.
struct SemanticNumericContract {
  SemanticType Type;
  std::string Overflow;
  std::string Rounding;
  std::string Division;
  std::string NaN;
  std::string SignedZero;
};

struct SemanticConversionContract {
  // Both types are held by value and written even when empty, so source and target are always two
  // separate keys, also when the types are equal.
  SemanticType SourceType;
  SemanticType TargetType;
  std::string Kind;
  std::string Lossiness;
  std::string Overflow;
  std::string Rounding;
  std::string RuntimeCheck;
};

// Only the calling convention is always written; the other members show up just when they hold
// something. A new member added here with the omit rule therefore leaves the bytes of records that
// do not set it unchanged.
struct SemanticABIContract {
  std::string CallingConvention;
  bool External = false;
  std::string VariadicABI;
  std::string ReturnConventionRequirement;
  std::string ForeignABIIdentity;
  std::string Symbol;
  std::vector<SemanticType> Parameters;
  std::vector<SemanticType> Results;
  // Separate from the `Results` list: nothing here keeps the two in step, and each is written by
  // its own rule. Code that fills one must decide about the other. The pointer is shared between
  // copies of the record.
  std::shared_ptr<SemanticType> Result;
};

struct SemanticSymbolContract {
  std::string Identity;
  std::string Linkage;
  std::string Visibility;
  std::string ImportExport;
  std::string Module;
  // A plain truth value with the omit rule, so false and never set give the same bytes. The text
  // members keep that difference, since they can hold a word for either state.
  bool External = false;
  std::string Strength;
};

// ---------------------------------------------------------------- extended

struct SemanticAggregateContract {
  std::string Kind;
  // Null when there is no element type to state. A pointer to an empty type is not the same: it
  // writes "element_type":{} and so changes the hash.
  std::shared_ptr<SemanticType> ElementType;
  std::vector<SemanticField> Fields;
  // Kept apart from `Fields`, with nothing here tying the two together; a change to one does not
  // update the other.
  std::vector<std::string> FieldOrder;
  // This and the members below are texts although they read like yes or no questions, so they can
  // also say that the answer is not known. An empty text is still written, and differs in the hash
  // from a word such as "unknown".
  std::string FixedLength;
  std::string DynamicLength;
  std::string Contiguous;
  std::string Packed;
  std::string Tagged;
};

struct SemanticAsyncContract {
  std::string Operation;
  std::string SuspendPoint;
  std::string ResumeTarget;
  std::string ExceptionContinuation;
};

// The start and end of a slice are described by separate texts, so a half-open range can be stated
// without a combined code.
struct SemanticBoundsContract {
  std::string Kind;
  std::string Policy;
  std::string IndexDomain;
  std::string Checking;
  std::string NegativeIndex;
  std::string SliceStartInclusive;
  std::string SliceEndInclusive;
};

struct SemanticClosureContract {
  std::vector<int64_t> Captures;
  // A `std::map` holds one mode for each key and iterates in key order, so the order of insertion
  // has no effect on the result. Nothing here checks that its keys match the entries of
  // `Captures`.
  std::map<std::string, std::string> CaptureModes;
  std::string EnvironmentLifetime;
  std::string Escaping;
  // A text here, unlike the `Receiver` of a function contract, which is a pointer to a record. The
  // JSON key is the same in both, so readers must know the family first.
  std::string Receiver;
};

struct SemanticCompileTimeContract {
  std::string Required;
  std::string Allowed;
  std::string RuntimeForbidden;
  std::string Result;
  // Repeated entries are kept and written as they stand, as this is a plain list; a caller that
  // wants a set must remove duplicates itself.
  std::vector<std::string> Dependencies;
};

struct SemanticConcurrencyContract {
  std::string Operation;
  std::string Synchronization;
  std::string Communication;
  std::string Spawn;
};

struct SemanticControlContract {
  std::string EvaluationOrder;
  std::string ShortCircuit;
  std::string Termination;
  std::string Branching;
};

struct SemanticDispatchContract {
  std::string Kind;
  // Optional for the same reason as the node ids of a call: id 0 is a value, and only an empty
  // optional means that no target was selected.
  std::optional<int64_t> SelectedTarget;
  std::string ResolutionStage;
  std::vector<std::string> Candidates;
};

struct SemanticEffectContract {
  std::vector<std::string> Effects;
  std::string Purity;
  // Reads and writes are two lists in stored order. Effects found in a different order would give
  // another hash, so whoever fills them needs a stable order.
  std::vector<std::string> Reads;
  std::vector<std::string> Writes;
};

struct SemanticExceptionContract {
  std::string Model;
  std::string MayThrow;
  std::string Nothrow;
  std::string CleanupRequired;
  std::string UnwindRequired;
};

struct SemanticGenericContract {
  // The parameter, constraint, variance and argument lists are independent, and no length check
  // links them. Code that pairs them by position must make sure itself that the positions agree.
  std::vector<std::string> Parameters;
  std::vector<std::string> Constraints;
  std::vector<std::string> Variance;
  std::string Specialization;
  std::vector<std::string> InstantiatedArguments;
};

struct SemanticHandleContract {
  std::string Kind;
  std::string Representation;
  std::string Nullable;
  std::string Ownership;
  std::string Close;
  std::string Lifetime;
};

// Carries three types by value, so handle, payload and result are always present as objects, even
// for an operation that fills in none of them.
struct SemanticIOContract {
  std::string Operation;
  SemanticType Handle;
  SemanticType Payload;
  std::string Encoding;
  SemanticType Result;
  std::string Failure;
  std::string PartialWrite;
};

struct SemanticLayoutContract {
  std::vector<std::string> FieldOrder;
  std::string SourceDefined;
  std::string Packed;
  // Alignment and size are texts, not integers, so a number must be turned into text in one fixed
  // way: "8" and "08" would hash differently.
  std::string Alignment;
  std::string Size;
};

struct SemanticLifetimeContract {
  std::string Kind;
  std::string State;
  std::string Region;
  std::vector<std::string> Outlives;
  std::string Cleanup;
};

struct SemanticMemoryContract {
  std::string Access;
  std::string Aliasing;
  std::string Addressability;
  std::string Provenance;
  std::string Safety;
  std::vector<std::string> Reads;
  std::vector<std::string> Writes;
};

// A record of one member still needs its own type, because the variant gives each family its own
// record and the JSON table is tied to the type.
struct SemanticMemoryOrderContract {
  std::string Order;
};

struct SemanticModuleContract {
  std::string Kind;
  std::string Identity;
  std::vector<std::string> Imports;
  std::vector<std::string> Exports;
  std::vector<std::string> Initialization;
};

struct SemanticMutabilityContract {
  std::string Kind;
  std::string Rebinding;
};

// `Null` is an ordinary text member whose key happens to be "null"; it has nothing to do with a
// JSON null value.
struct SemanticNullableContract {
  std::string Mode;
  std::string Null;
  std::string Unwrap;
};

struct SemanticOwnershipContract {
  std::string Mode;
  std::string Passing;
  std::string Moved;
  std::string Borrowed;
  std::string Copyable;
  std::string Drop;
};

struct SemanticPointerContract {
  std::string Nullable;
  std::string Provenance;
  std::string AddressSpace;
  std::string Bounds;
  std::string Arithmetic;
  std::string Dereferenceability;
};

struct SemanticReferenceContract {
  std::string Kind;
  SemanticType TargetType;
  std::string Mutable;
  std::string Rebindable;
};

struct SemanticShapeContract {
  std::string LengthKind;
  // Optional, so a length of 0 can be told from a length that is not known. Rows and columns
  // follow the same rule.
  std::optional<int64_t> Length;
  std::optional<int64_t> Rows;
  std::optional<int64_t> Columns;
  // Being a list, this loses its key only when it has no items. One dimension of 0 is written as
  // "dimensions":[0], while no dimensions at all write nothing.
  std::vector<int64_t> Dimensions;
  std::vector<int64_t> Strides;
  std::string Order;
};

struct SemanticStorageContract {
  std::string Kind;
  std::string Addressable;
  std::string Escapes;
  std::string Allocation;
};

struct SemanticTextContract {
  std::string Encoding;
  std::string StorageUnit;
  std::string IndexUnit;
  std::string LengthUnit;
  std::string Normalization;
};

struct SemanticValidationContract {
  std::string Kind;
  std::string Policy;
  std::string Failure;
};

// Has the same number of text members as the storage record and shares two of its keys, but the
// types stay separate so that each can change without touching the other's hash.
struct SemanticValueCategoryContract {
  std::string Kind;
  std::string Addressable;
  std::string Temporary;
  std::string Materialization;
};

// ---------------------------------------------------------------- any family

// The payload record of any family; the alternative at position i is the
// record of the family at position i of the family table (the closing
// std::monostate is never produced).
using ContractPayloadRecord = std::variant<
#define QM_CONTRACT_FAMILY(Enum, Kind, Role, Payload, Group, Flags) Payload,
#include "backend/uast/contract_family.def"
#undef QM_CONTRACT_FAMILY
    std::monostate>;

// A new, empty payload record of `family` (texts empty, lists and optional
// members absent).
ContractPayloadRecord contractPayloadTarget(ContractFamily family);

// A new, empty payload record for an extended family name (exact, case
// sensitive); nothing for any other text, the six phase-one names included.
std::optional<ContractPayloadRecord> extendedContractPayloadTarget(std::string_view kind);

}  // namespace qm

// Short names for the tables below, removed again at the end so they do not leak into files that
// include this header. `QM_F` always writes the member and `QM_FO` applies the omit rule; moving a
// member from one to the other changes the bytes of records where it is empty.
#define QM_F(T, m, k) QM_JSON_FIELD(T, m, k)
#define QM_FO(T, m, k) QM_JSON_FIELD_OMIT(T, m, k)

// The tables stand outside the namespace, so the types are named in full. The order of rows does
// not reach the hash, because keys are sorted afterwards, but the spelling of each key does. An
// empty parameter gives {"id":0,"name":"","type":{}}.
QM_JSON_RECORD(qm::SemanticContractParameter,
               QM_F(qm::SemanticContractParameter, ID, "id"),
               QM_F(qm::SemanticContractParameter, Name, "name"),
               QM_F(qm::SemanticContractParameter, Type, "type"),
               QM_FO(qm::SemanticContractParameter, Mode, "mode"),
               QM_FO(qm::SemanticContractParameter, Passing, "passing"));

// Only the type is always written, so an empty receiver gives {"type":{}}.
QM_JSON_RECORD(qm::SemanticReceiverContract,
               QM_F(qm::SemanticReceiverContract, Type, "type"),
               QM_FO(qm::SemanticReceiverContract, Passing, "passing"),
               QM_FO(qm::SemanticReceiverContract, Ownership, "ownership"),
               QM_FO(qm::SemanticReceiverContract, Mutability, "mutability"),
               QM_FO(qm::SemanticReceiverContract, Dispatch, "dispatch"));

// Both lists are written even without items, so a function with no parameters and no results still
// gives {"parameters":[],"results":[]}.
QM_JSON_RECORD(qm::SemanticFunctionContract,
               QM_F(qm::SemanticFunctionContract, Parameters, "parameters"),
               QM_F(qm::SemanticFunctionContract, Results, "results"),
               QM_FO(qm::SemanticFunctionContract, Receiver, "receiver"),
               QM_FO(qm::SemanticFunctionContract, VariadicMode, "variadic_mode"),
               QM_FO(qm::SemanticFunctionContract, CallingSemantics, "calling_semantics"),
               QM_FO(qm::SemanticFunctionContract, Effects, "effects"),
               QM_FO(qm::SemanticFunctionContract, Throws, "throws"));

// With node id 5, no name and `Missing` set this gives {"missing":true,"node_id":5}; with
// `Missing` false only {"node_id":5} is left.
QM_JSON_RECORD(qm::SemanticCallArgumentContract,
               QM_F(qm::SemanticCallArgumentContract, NodeID, "node_id"),
               QM_FO(qm::SemanticCallArgumentContract, Name, "name"),
               QM_FO(qm::SemanticCallArgumentContract, Missing, "missing"));

// An empty call gives {"arguments":[],"call_kind":"","evaluation_order":""}. Setting the callee to
// node 0 adds "callee_node":0, as the omit rule looks at presence, not at the number.
QM_JSON_RECORD(qm::SemanticCallContract,
               QM_F(qm::SemanticCallContract, CallKind, "call_kind"),
               QM_FO(qm::SemanticCallContract, CalleeNode, "callee_node"),
               QM_FO(qm::SemanticCallContract, ReceiverNode, "receiver_node"),
               QM_F(qm::SemanticCallContract, Arguments, "arguments"),
               QM_FO(qm::SemanticCallContract, SelectedCandidate, "selected_candidate"),
               QM_F(qm::SemanticCallContract, EvaluationOrder, "evaluation_order"),
               QM_FO(qm::SemanticCallContract, TailPosition, "tail_position"));

// After sorting, "type" comes last although it is the first row:
// {"division":"","nan":"","overflow":"","rounding":"","signed_zero":"","type":{}}.
QM_JSON_RECORD(qm::SemanticNumericContract,
               QM_F(qm::SemanticNumericContract, Type, "type"),
               QM_F(qm::SemanticNumericContract, Overflow, "overflow"),
               QM_F(qm::SemanticNumericContract, Rounding, "rounding"),
               QM_F(qm::SemanticNumericContract, Division, "division"),
               QM_F(qm::SemanticNumericContract, NaN, "nan"),
               QM_F(qm::SemanticNumericContract, SignedZero, "signed_zero"));

// All seven keys are always there. Overflow and rounding use the same keys as the numeric record,
// but the two tables are independent, so renaming a key in one does not affect the other.
QM_JSON_RECORD(qm::SemanticConversionContract,
               QM_F(qm::SemanticConversionContract, SourceType, "source_type"),
               QM_F(qm::SemanticConversionContract, TargetType, "target_type"),
               QM_F(qm::SemanticConversionContract, Kind, "kind"),
               QM_F(qm::SemanticConversionContract, Lossiness, "lossiness"),
               QM_F(qm::SemanticConversionContract, Overflow, "overflow"),
               QM_F(qm::SemanticConversionContract, Rounding, "rounding"),
               QM_F(qm::SemanticConversionContract, RuntimeCheck, "runtime_check"));

// An empty record gives just {"calling_convention":""}. Here the parameter and result lists are
// omitted when empty, unlike in the function contract, where the same keys are written as [].
QM_JSON_RECORD(qm::SemanticABIContract,
               QM_F(qm::SemanticABIContract, CallingConvention, "calling_convention"),
               QM_FO(qm::SemanticABIContract, External, "external"),
               QM_FO(qm::SemanticABIContract, VariadicABI, "variadic_abi"),
               QM_FO(qm::SemanticABIContract, ReturnConventionRequirement, "return_convention_requirement"),
               QM_FO(qm::SemanticABIContract, ForeignABIIdentity, "foreign_abi_identity"),
               QM_FO(qm::SemanticABIContract, Symbol, "symbol"),
               QM_FO(qm::SemanticABIContract, Parameters, "parameters"),
               QM_FO(qm::SemanticABIContract, Results, "results"),
               QM_FO(qm::SemanticABIContract, Result, "result"));

// Four keys are fixed and three optional: an empty record gives
// {"identity":"","import_export":"","linkage":"","visibility":""}, and setting `External` adds
// "external":true at the front.
QM_JSON_RECORD(qm::SemanticSymbolContract,
               QM_F(qm::SemanticSymbolContract, Identity, "identity"),
               QM_F(qm::SemanticSymbolContract, Linkage, "linkage"),
               QM_F(qm::SemanticSymbolContract, Visibility, "visibility"),
               QM_F(qm::SemanticSymbolContract, ImportExport, "import_export"),
               QM_FO(qm::SemanticSymbolContract, Module, "module"),
               QM_FO(qm::SemanticSymbolContract, External, "external"),
               QM_FO(qm::SemanticSymbolContract, Strength, "strength"));

// The element type, fields and field order vanish when not set, while the six texts stay:
// {"contiguous":"","dynamic_length":"","fixed_length":"","kind":"","packed":"","tagged":""}.
QM_JSON_RECORD(qm::SemanticAggregateContract,
               QM_F(qm::SemanticAggregateContract, Kind, "kind"),
               QM_FO(qm::SemanticAggregateContract, ElementType, "element_type"),
               QM_FO(qm::SemanticAggregateContract, Fields, "fields"),
               QM_FO(qm::SemanticAggregateContract, FieldOrder, "field_order"),
               QM_F(qm::SemanticAggregateContract, FixedLength, "fixed_length"),
               QM_F(qm::SemanticAggregateContract, DynamicLength, "dynamic_length"),
               QM_F(qm::SemanticAggregateContract, Contiguous, "contiguous"),
               QM_F(qm::SemanticAggregateContract, Packed, "packed"),
               QM_F(qm::SemanticAggregateContract, Tagged, "tagged"));

QM_JSON_RECORD(qm::SemanticAsyncContract,
               QM_F(qm::SemanticAsyncContract, Operation, "operation"),
               QM_F(qm::SemanticAsyncContract, SuspendPoint, "suspend_point"),
               QM_F(qm::SemanticAsyncContract, ResumeTarget, "resume_target"),
               QM_F(qm::SemanticAsyncContract, ExceptionContinuation, "exception_continuation"));

// In the sorted bytes "slice_end_inclusive" comes before "slice_start_inclusive", the reverse of
// the rows here.
QM_JSON_RECORD(qm::SemanticBoundsContract,
               QM_F(qm::SemanticBoundsContract, Kind, "kind"),
               QM_F(qm::SemanticBoundsContract, Policy, "policy"),
               QM_F(qm::SemanticBoundsContract, IndexDomain, "index_domain"),
               QM_F(qm::SemanticBoundsContract, Checking, "checking"),
               QM_F(qm::SemanticBoundsContract, NegativeIndex, "negative_index"),
               QM_F(qm::SemanticBoundsContract, SliceStartInclusive, "slice_start_inclusive"),
               QM_F(qm::SemanticBoundsContract, SliceEndInclusive, "slice_end_inclusive"));

// A closure that captures nothing loses both capture keys and keeps
// {"environment_lifetime":"","escaping":"","receiver":""}.
QM_JSON_RECORD(qm::SemanticClosureContract,
               QM_FO(qm::SemanticClosureContract, Captures, "captures"),
               QM_FO(qm::SemanticClosureContract, CaptureModes, "capture_modes"),
               QM_F(qm::SemanticClosureContract, EnvironmentLifetime, "environment_lifetime"),
               QM_F(qm::SemanticClosureContract, Escaping, "escaping"),
               QM_F(qm::SemanticClosureContract, Receiver, "receiver"));

// Only the dependency list can be absent; the four texts are written even when empty.
QM_JSON_RECORD(qm::SemanticCompileTimeContract,
               QM_F(qm::SemanticCompileTimeContract, Required, "required"),
               QM_F(qm::SemanticCompileTimeContract, Allowed, "allowed"),
               QM_F(qm::SemanticCompileTimeContract, RuntimeForbidden, "runtime_forbidden"),
               QM_F(qm::SemanticCompileTimeContract, Result, "result"),
               QM_FO(qm::SemanticCompileTimeContract, Dependencies, "dependencies"));

QM_JSON_RECORD(qm::SemanticConcurrencyContract,
               QM_F(qm::SemanticConcurrencyContract, Operation, "operation"),
               QM_F(qm::SemanticConcurrencyContract, Synchronization, "synchronization"),
               QM_F(qm::SemanticConcurrencyContract, Communication, "communication"),
               QM_F(qm::SemanticConcurrencyContract, Spawn, "spawn"));

QM_JSON_RECORD(qm::SemanticControlContract,
               QM_F(qm::SemanticControlContract, EvaluationOrder, "evaluation_order"),
               QM_F(qm::SemanticControlContract, ShortCircuit, "short_circuit"),
               QM_F(qm::SemanticControlContract, Termination, "termination"),
               QM_F(qm::SemanticControlContract, Branching, "branching"));

// With target 0 and nothing else set the result is
// {"kind":"","resolution_stage":"","selected_target":0}; without a target the last key is gone.
QM_JSON_RECORD(qm::SemanticDispatchContract,
               QM_F(qm::SemanticDispatchContract, Kind, "kind"),
               QM_FO(qm::SemanticDispatchContract, SelectedTarget, "selected_target"),
               QM_F(qm::SemanticDispatchContract, ResolutionStage, "resolution_stage"),
               QM_FO(qm::SemanticDispatchContract, Candidates, "candidates"));

// The three lists are omitted when empty, so a record with no effects, reads or writes comes down
// to its purity text alone, {"purity":""}.
QM_JSON_RECORD(qm::SemanticEffectContract,
               QM_FO(qm::SemanticEffectContract, Effects, "effects"),
               QM_F(qm::SemanticEffectContract, Purity, "purity"),
               QM_FO(qm::SemanticEffectContract, Reads, "reads"),
               QM_FO(qm::SemanticEffectContract, Writes, "writes"));

QM_JSON_RECORD(qm::SemanticExceptionContract,
               QM_F(qm::SemanticExceptionContract, Model, "model"),
               QM_F(qm::SemanticExceptionContract, MayThrow, "may_throw"),
               QM_F(qm::SemanticExceptionContract, Nothrow, "nothrow"),
               QM_F(qm::SemanticExceptionContract, CleanupRequired, "cleanup_required"),
               QM_F(qm::SemanticExceptionContract, UnwindRequired, "unwind_required"));

// Specialization is the one key that is always written, so an empty record gives
// {"specialization":""}.
QM_JSON_RECORD(qm::SemanticGenericContract,
               QM_FO(qm::SemanticGenericContract, Parameters, "parameters"),
               QM_FO(qm::SemanticGenericContract, Constraints, "constraints"),
               QM_FO(qm::SemanticGenericContract, Variance, "variance"),
               QM_F(qm::SemanticGenericContract, Specialization, "specialization"),
               QM_FO(qm::SemanticGenericContract, InstantiatedArguments, "instantiated_arguments"));

QM_JSON_RECORD(qm::SemanticHandleContract,
               QM_F(qm::SemanticHandleContract, Kind, "kind"),
               QM_F(qm::SemanticHandleContract, Representation, "representation"),
               QM_F(qm::SemanticHandleContract, Nullable, "nullable"),
               QM_F(qm::SemanticHandleContract, Ownership, "ownership"),
               QM_F(qm::SemanticHandleContract, Close, "close"),
               QM_F(qm::SemanticHandleContract, Lifetime, "lifetime"));

// An empty record still shows its three types:
// {"encoding":"","failure":"","handle":{},"operation":"","partial_write":"","payload":{},"result":{}}.
QM_JSON_RECORD(qm::SemanticIOContract,
               QM_F(qm::SemanticIOContract, Operation, "operation"),
               QM_F(qm::SemanticIOContract, Handle, "handle"),
               QM_F(qm::SemanticIOContract, Payload, "payload"),
               QM_F(qm::SemanticIOContract, Encoding, "encoding"),
               QM_F(qm::SemanticIOContract, Result, "result"),
               QM_F(qm::SemanticIOContract, Failure, "failure"),
               QM_F(qm::SemanticIOContract, PartialWrite, "partial_write"));

// An empty field order leaves no key, so the bytes do not tell a type without fields from one
// whose order was never filled in.
QM_JSON_RECORD(qm::SemanticLayoutContract,
               QM_FO(qm::SemanticLayoutContract, FieldOrder, "field_order"),
               QM_F(qm::SemanticLayoutContract, SourceDefined, "source_defined"),
               QM_F(qm::SemanticLayoutContract, Packed, "packed"),
               QM_F(qm::SemanticLayoutContract, Alignment, "alignment"),
               QM_F(qm::SemanticLayoutContract, Size, "size"));

QM_JSON_RECORD(qm::SemanticLifetimeContract,
               QM_F(qm::SemanticLifetimeContract, Kind, "kind"),
               QM_F(qm::SemanticLifetimeContract, State, "state"),
               QM_F(qm::SemanticLifetimeContract, Region, "region"),
               QM_FO(qm::SemanticLifetimeContract, Outlives, "outlives"),
               QM_F(qm::SemanticLifetimeContract, Cleanup, "cleanup"));

// The reads and writes lists use the same keys and omit rule as in the effect record, but the five
// texts around them are always written.
QM_JSON_RECORD(qm::SemanticMemoryContract,
               QM_F(qm::SemanticMemoryContract, Access, "access"),
               QM_F(qm::SemanticMemoryContract, Aliasing, "aliasing"),
               QM_F(qm::SemanticMemoryContract, Addressability, "addressability"),
               QM_F(qm::SemanticMemoryContract, Provenance, "provenance"),
               QM_F(qm::SemanticMemoryContract, Safety, "safety"),
               QM_FO(qm::SemanticMemoryContract, Reads, "reads"),
               QM_FO(qm::SemanticMemoryContract, Writes, "writes"));

QM_JSON_RECORD(qm::SemanticMemoryOrderContract,
               QM_F(qm::SemanticMemoryOrderContract, Order, "order"));

// Kind and identity are always written. The three lists appear only with items, so one import "a"
// and nothing else gives {"identity":"","imports":["a"],"kind":""}.
QM_JSON_RECORD(qm::SemanticModuleContract,
               QM_F(qm::SemanticModuleContract, Kind, "kind"),
               QM_F(qm::SemanticModuleContract, Identity, "identity"),
               QM_FO(qm::SemanticModuleContract, Imports, "imports"),
               QM_FO(qm::SemanticModuleContract, Exports, "exports"),
               QM_FO(qm::SemanticModuleContract, Initialization, "initialization"));

QM_JSON_RECORD(qm::SemanticMutabilityContract,
               QM_F(qm::SemanticMutabilityContract, Kind, "kind"),
               QM_F(qm::SemanticMutabilityContract, Rebinding, "rebinding"));

QM_JSON_RECORD(qm::SemanticNullableContract,
               QM_F(qm::SemanticNullableContract, Mode, "mode"),
               QM_F(qm::SemanticNullableContract, Null, "null"),
               QM_F(qm::SemanticNullableContract, Unwrap, "unwrap"));

QM_JSON_RECORD(qm::SemanticOwnershipContract,
               QM_F(qm::SemanticOwnershipContract, Mode, "mode"),
               QM_F(qm::SemanticOwnershipContract, Passing, "passing"),
               QM_F(qm::SemanticOwnershipContract, Moved, "moved"),
               QM_F(qm::SemanticOwnershipContract, Borrowed, "borrowed"),
               QM_F(qm::SemanticOwnershipContract, Copyable, "copyable"),
               QM_F(qm::SemanticOwnershipContract, Drop, "drop"));

QM_JSON_RECORD(qm::SemanticPointerContract,
               QM_F(qm::SemanticPointerContract, Nullable, "nullable"),
               QM_F(qm::SemanticPointerContract, Provenance, "provenance"),
               QM_F(qm::SemanticPointerContract, AddressSpace, "address_space"),
               QM_F(qm::SemanticPointerContract, Bounds, "bounds"),
               QM_F(qm::SemanticPointerContract, Arithmetic, "arithmetic"),
               QM_F(qm::SemanticPointerContract, Dereferenceability, "dereferenceability"));

// The target type is written as {} when empty, whereas the optional types of the aggregate and ABI
// records can leave their key out.
QM_JSON_RECORD(qm::SemanticReferenceContract,
               QM_F(qm::SemanticReferenceContract, Kind, "kind"),
               QM_F(qm::SemanticReferenceContract, TargetType, "target_type"),
               QM_F(qm::SemanticReferenceContract, Mutable, "mutable"),
               QM_F(qm::SemanticReferenceContract, Rebindable, "rebindable"));

// Two rows and three columns, with nothing else set, give
// {"columns":3,"length_kind":"","order":"","rows":2}. The length is not worked out from them; it
// stays absent until it is set.
QM_JSON_RECORD(qm::SemanticShapeContract,
               QM_F(qm::SemanticShapeContract, LengthKind, "length_kind"),
               QM_FO(qm::SemanticShapeContract, Length, "length"),
               QM_FO(qm::SemanticShapeContract, Rows, "rows"),
               QM_FO(qm::SemanticShapeContract, Columns, "columns"),
               QM_FO(qm::SemanticShapeContract, Dimensions, "dimensions"),
               QM_FO(qm::SemanticShapeContract, Strides, "strides"),
               QM_F(qm::SemanticShapeContract, Order, "order"));

QM_JSON_RECORD(qm::SemanticStorageContract,
               QM_F(qm::SemanticStorageContract, Kind, "kind"),
               QM_F(qm::SemanticStorageContract, Addressable, "addressable"),
               QM_F(qm::SemanticStorageContract, Escapes, "escapes"),
               QM_F(qm::SemanticStorageContract, Allocation, "allocation"));

QM_JSON_RECORD(qm::SemanticTextContract,
               QM_F(qm::SemanticTextContract, Encoding, "encoding"),
               QM_F(qm::SemanticTextContract, StorageUnit, "storage_unit"),
               QM_F(qm::SemanticTextContract, IndexUnit, "index_unit"),
               QM_F(qm::SemanticTextContract, LengthUnit, "length_unit"),
               QM_F(qm::SemanticTextContract, Normalization, "normalization"));

QM_JSON_RECORD(qm::SemanticValidationContract,
               QM_F(qm::SemanticValidationContract, Kind, "kind"),
               QM_F(qm::SemanticValidationContract, Policy, "policy"),
               QM_F(qm::SemanticValidationContract, Failure, "failure"));

// Every key is always written here, so an added row of this kind would change the hash of every
// value category payload, even where the new text is empty.
QM_JSON_RECORD(qm::SemanticValueCategoryContract,
               QM_F(qm::SemanticValueCategoryContract, Kind, "kind"),
               QM_F(qm::SemanticValueCategoryContract, Addressable, "addressable"),
               QM_F(qm::SemanticValueCategoryContract, Temporary, "temporary"),
               QM_F(qm::SemanticValueCategoryContract, Materialization, "materialization"));

#undef QM_F
#undef QM_FO
