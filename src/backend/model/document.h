// Records of the semantic program document: structural types, spans,
// per-node semantics, typed operations, the statement and expression nodes,
// the program-level contracts, the type relations, the feature profile and
// the evidence. Each record declares its JSON members once (QM_JSON_RECORD);
// the same table drives the writer (declared order, omit rules) and the
// strict reader (unknown members refused at every level).
//
// Conventions of these records:
// * A member that holds a record by value is always written ({} when empty).
// * A member held by reference (std::shared_ptr) is absent when null; members
//   marked omit are then left out, the others are written as null.
// * A tri-state flag is std::optional<bool>.
// * Free-form JSON members are json::Value (numbers keep their source text).
// The semantic document's members are in backend/model/semantic_document.h,
// since they embed the universal AST document (backend/model/uast_document.h).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "matrix/matrix.h"
#include "matrix/matrix_json.h"
#include "matrix/vector.h"
#include "support/json.h"

namespace qm {

// A field holds a SemanticType by value while SemanticType holds vectors of fields and terms, so
// one side has to be declared ahead. Since C++17 a std::vector member may name an incomplete type,
// provided the type is complete before the vector is used; both are defined right after
// SemanticType.
struct SemanticField;
struct SemanticTypeTerm;

// A structural type. Two types are the same type exactly when their JSON
// texts are equal.
struct SemanticType {
  // Special members compiled once, in the area's .cpp, not in every user.
  SemanticType();
  // The copy is shallow at the pointers: Parameters and Fields get elements of their own, but
  // Element, Key, Value, Result and Constraint point to the same objects as in the source. A
  // change made through such a pointer shows in both copies; assign a fresh object to detach one.
  SemanticType(const SemanticType&);
  // noexcept lets std::vector move its elements instead of copying them when it grows, which
  // matters for lists of types such as Parameters and Embedded.
  SemanticType(SemanticType&&) noexcept;
  SemanticType& operator=(const SemanticType&);
  SemanticType& operator=(SemanticType&&) noexcept;
  ~SemanticType();

  // Part of the JSON text and so of the type's key: two types alike in all but this member count
  // as different types.
  std::string Identity;
  bool Reference = false;
  std::string Kind;
  std::string Name;
  // Zero stands for not set and is left out of the text, as it is for Length, Rows and Columns. A
  // 32-bit type writes 32; a type without a width writes no such member.
  int64_t Bits = 0;
  // Unset is left out, while true and false are both written, so a type stated to be unsigned has
  // another key than one that says nothing about sign.
  std::optional<bool> Signed;
  bool IEEE754 = false;
  // A pointer, because a record cannot contain itself by value. The links between types must not
  // form a cycle: a cycle has no finite JSON text, and reference counting would never free it.
  std::shared_ptr<SemanticType> Element;
  std::shared_ptr<SemanticType> Key;
  std::shared_ptr<SemanticType> Value;
  // A vector of the enclosing type, which is still incomplete at this point. The order of the
  // elements enters the key: the same parameters in another order make a different type.
  std::vector<SemanticType> Parameters;
  std::shared_ptr<SemanticType> Result;
  std::vector<SemanticField> Fields;
  int64_t Length = 0;
  int64_t Rows = 0;
  int64_t Columns = 0;
  // These are plain texts, while Constraint further down is a type of its own. The two are written
  // under separate names, and setting one does not set the other.
  std::vector<std::string> Constraints;
  std::string Nullable;
  std::string Ownership;
  std::string Lifetime;
  std::string TypeOrigin;
  std::vector<SemanticType> TypeParameters;
  std::vector<SemanticType> TypeArguments;
  std::shared_ptr<SemanticType> Constraint;
  std::vector<SemanticType> Embedded;
  // Methods reuse the field record, a name with a type, so only the list an entry stands in tells
  // a method from a data field.
  std::vector<SemanticField> Methods;
  std::vector<SemanticTypeTerm> Terms;
};

// A named member of a record type, or a method.
struct SemanticField {
  // Name and type are written even when empty, unlike the members of SemanticType. A field without
  // a name therefore shows an empty name in the key of the type that holds it.
  std::string Name;
  SemanticType Type;
};

// One term of a constraint's type set.
struct SemanticTypeTerm {
  SemanticType Type;
  // Left out of the text when false, so a term without the flag and a term with it set to false
  // have one and the same form.
  bool Underlying = false;
};

// One entry of the canonical type table: its position and its type.
struct SemanticTypeDefinition {
  // Written even when 0, so an entry in the text is never without its number.
  int64_t ID = 0;
  SemanticType Type;
};

// Where a node comes from: file, byte offsets, line and column range.
struct SemanticSourceSpan {
  // Valid() does not look at the file name. A default span, with no file and all numbers 0, passes
  // it and is written as {}.
  std::string File;
  int64_t StartOffset = 0;
  // An end equal to the start passes Valid(), so an empty range, such as offsets 7 to 7, is
  // allowed.
  int64_t EndOffset = 0;
  int64_t StartLine = 0;
  int64_t StartColumn = 0;
  int64_t EndLine = 0;
  int64_t EndColumn = 0;

  // Start offset not negative, end offset not below it, lines and columns
  // not negative, end line not before start line, on one line end column not
  // before start column.
  bool Valid() const;
};

// Per-node semantics.
struct SemanticSemantics {
  // Special members compiled once, in the area's .cpp, not in every user.
  SemanticSemantics();
  // The members are strings, numbers and flags held by value, so a copy is fully independent of
  // its source. That sets this record apart from types, expressions and statements, whose copies
  // share what their pointers lead to.
  SemanticSemantics(const SemanticSemantics&);
  SemanticSemantics(SemanticSemantics&&) noexcept;
  SemanticSemantics& operator=(const SemanticSemantics&);
  SemanticSemantics& operator=(SemanticSemantics&&) noexcept;
  ~SemanticSemantics();

  // Each member of this record is left out when empty. Expressions and statements always write
  // their semantics, so a node that states nothing here still carries {} in the text.
  std::string Operation;
  std::string Dispatch;
  std::string Overflow;
  std::string EvaluationOrder;
  // A plain flag: false and not stated look the same in the text. Where that difference counts, as
  // for SliceStartInclusive, the record uses an optional instead.
  bool ShortCircuit = false;
  // Base 0 is left out of the text and so reads like a base that was never stated; base 1 is
  // written.
  int64_t IndexBase = 0;
  std::string NegativeIndex;
  std::string OutOfBounds;
  std::string Slicing;
  std::string ErrorModel;
  std::string Confidence;
  std::string Mutation;
  std::string Identity;
  std::string Aliasing;
  std::string IndexDomain;
  // Both slice bounds keep three states: inclusive, exclusive and not stated. Test whether a value
  // is present before reading it, since an unset bound is not the same as an exclusive one.
  std::optional<bool> SliceStartInclusive;
  std::optional<bool> SliceEndInclusive;
  std::string SliceStartDefault;
  std::string SliceEndDefault;
  std::string SliceStep;
  std::string FailureCondition;
  std::string FailureResult;
  std::string ExceptionCategory;
  std::string FailureContinuation;
  std::string Suspension;
  std::string Resumption;
  std::string StatePersistence;
  std::string Completion;
};

// A typed fixed-width integer operation: name, integer type, literal text.
struct SemanticOperation {
  // Name and type are written even when empty; the literal text appears only when there is one.
  std::string Name;
  SemanticType Type;
  std::string Text;
};

// An expression can hold a function, a function's body is a statement, and statements hold
// expressions. std::shared_ptr can be declared for an incomplete type, so these two declarations
// are enough to break the circle.
struct SemanticExpression;
struct SemanticStatement;

// One entry of the candidate list of a call resolution. Its declaration is held as text rather
// than as a pointer or node number, so the entry can be written without the node it speaks of.
struct SemanticCallCandidate {
  std::string Name;
  std::string Declaration;
  SemanticType Type;
};

// The static resolution of a call among candidate declarations.
struct SemanticCallResolution {
  std::vector<SemanticCallCandidate> Candidates;
  std::vector<std::string> Obligations;
  // The three matrices are written even when empty, while empty lists of candidates, obligations
  // or priorities are written as null.
  matrixir::Matrix Required;
  matrixir::Matrix Satisfied;
  matrixir::Matrix ConversionCost;
  std::vector<double> Priority;
  // The optional keeps a selection of 0 apart from no selection. The member is written either way,
  // unlike the binding of an expression, which disappears when unset.
  std::optional<int64_t> Selected;  // null when none is selected
};

// One argument of a call. The members are each left out when empty, so a plain positional argument
// is written with its value alone, and an argument with nothing set becomes {}.
struct SemanticArgument {
  std::string Name;  // keyword of a named argument
  bool Missing = false;
  // Null leaves the member out of the text, so check the pointer before following it. A copied
  // argument shares this expression with its source.
  std::shared_ptr<SemanticExpression> Value;
};

// One parameter of a function. Its number, name and type are written even when empty; mode,
// passing and default appear only when set.
struct SemanticParameter {
  std::string Mode;
  int64_t ID = 0;
  std::string Name;
  SemanticType Type;
  std::string Passing;
  // Null when the parameter has no default. When set, it is a full expression tree, so a walk over
  // the nodes of a function has to look here as well as in the body.
  std::shared_ptr<SemanticExpression> Default;
};

// The function held by an expression. Parameters and body keep their place in the text even when
// absent, as null, while the two strings are left out when empty. Binding is a text here, whereas
// an expression's Binding is a number.
struct SemanticFunction {
  std::string Binding;
  std::string DefaultEvaluation;
  std::vector<SemanticParameter> Parameters;  // null when the function has none
  std::shared_ptr<SemanticStatement> Body;    // a block
};

using JSONMap = std::map<std::string, json::Value>;

// One expression node of a document.
struct SemanticExpression {
  // Special members compiled once, in the area's .cpp, not in every user.
  SemanticExpression();
  // Copies the node but shares its children: Left, Right, Value, Function and the other pointers
  // lead to the same objects afterwards. Arguments are copied as entries, yet each entry still
  // points to the same value. To edit a copied tree without touching the first one, clone each
  // node on the way down to the edit.
  SemanticExpression(const SemanticExpression&);
  // After a move the pointers of the source are null, but ID, Scope, DoubleIndex and an engaged
  // Binding keep their values. Do not take a moved-from node for a fresh one.
  SemanticExpression(SemanticExpression&&) noexcept;
  SemanticExpression& operator=(const SemanticExpression&);
  SemanticExpression& operator=(SemanticExpression&&) noexcept;
  ~SemanticExpression();

  // The table lists it ahead of the id, so when present it is the first member of the node's text.
  std::shared_ptr<SemanticOperation> TypedOperation;
  int64_t ID = 0;
  // One flat record serves the different kinds of expression. Members a kind does not use stay
  // empty and are left out, while id, kind, scope, type and semantics are written for each node.
  std::string Kind;
  int64_t Scope = 0;
  // Held by value, so a node always has a type object; with nothing known about it, the text shows
  // {}.
  SemanticType Type;
  std::string TypeOrigin;
  SemanticSemantics Semantics;
  // An empty list is left out, so a node without effects has no such member rather than an empty
  // list.
  std::vector<std::string> Effects;
  std::optional<int64_t> Binding;  // 0 is a valid binding id
  // Null means that no origin is recorded and leaves the member out. A span that exists but is all
  // zeros is still written, as {}, so the two cases stay apart.
  std::shared_ptr<SemanticSourceSpan> Source;
  // JSONMap is a std::map, so the entries are visited in key order, whatever the order of
  // insertion, and equal maps give the same sequence of members.
  JSONMap Attributes;
  JSONMap Extensions;
  std::string Name;
  std::string Operator;
  std::string LiteralKind;
  std::string Text;
  std::shared_ptr<SemanticExpression> Left;
  std::shared_ptr<SemanticExpression> Right;
  std::shared_ptr<SemanticExpression> Value;
  // A walk that must see each node of a document has to go through here too: the function's
  // defaults are expressions and its body is a statement with expressions of its own.
  std::shared_ptr<SemanticFunction> Function;
  // A vector of whole arguments, possible because SemanticArgument is complete by now and holds
  // its expression by pointer. The order of the entries is the order in the text.
  std::vector<SemanticArgument> Arguments;
  // Null for an expression that carries no resolution, and then left out. A resolution that exists
  // but selected nothing is still written, with its selection as null.
  std::shared_ptr<SemanticCallResolution> CallResolution;
  bool DoubleIndex = false;
};

// One statement node of a document.
struct SemanticStatement {
  // Special members compiled once, in the area's .cpp, not in every user.
  SemanticStatement();
  // Sharing starts at the first pointer. A copied block with two statements owns two new statement
  // objects, but the expressions, conditions and bodies inside them are the same objects as in the
  // source.
  SemanticStatement(const SemanticStatement&);
  SemanticStatement(SemanticStatement&&) noexcept;
  SemanticStatement& operator=(const SemanticStatement&);
  SemanticStatement& operator=(SemanticStatement&&) noexcept;
  ~SemanticStatement();

  int64_t ID = 0;
  std::string Kind;
  int64_t Scope = 0;
  SemanticType Type;
  std::string TypeOrigin;
  SemanticSemantics Semantics;
  std::vector<std::string> Effects;
  std::shared_ptr<SemanticSourceSpan> Source;
  JSONMap Attributes;
  JSONMap Extensions;
  std::string Name;
  std::string AssignOp;
  // Which of the child members are filled depends on the kind of statement, as with expressions.
  // An unused one is null and left out, so test each pointer before following it.
  std::shared_ptr<SemanticExpression> Expression;
  std::shared_ptr<SemanticExpression> Condition;
  std::shared_ptr<SemanticExpression> Sequence;
  // Patterns are held by value, so an entry is always a node and never null, though the entry's
  // own children may be.
  std::vector<SemanticExpression> Patterns;
  std::shared_ptr<SemanticStatement> Then;
  // Null when there is no alternative, which leaves the member out. An alternative that exists but
  // is empty is still written as a statement.
  std::shared_ptr<SemanticStatement> Else;
  std::shared_ptr<SemanticStatement> Body;
  // A vector of the enclosing type, incomplete here as in SemanticType. The statements keep their
  // order, and an empty block is written without this member.
  std::vector<SemanticStatement> Statements;
};

// ---------------------------------------------------------------- program-level records

// The value contract of a program.
struct SemanticTypeContract {
  // The members of this record are all written, empty strings and a version of 0 included, so the
  // contract shows the same set of members for each program.
  int64_t SchemaVersion = 0;
  std::string Numeric;
  std::string IntegerWidth;
  std::string Text;
  std::string Truth;
  std::string Null;
  std::string Collection;
  std::string Pointer;
  std::string Ownership;
  std::string ABI;
};

// Where a program comes from.
struct SemanticOrigin {
  // The language and the entry point are written even when empty; the version is left out when
  // there is none.
  std::string SourceLanguage;
  std::string SourceVersion;
  std::string EntryPoint;
  std::vector<std::string> Modules;  // written as null when there is none
};

// The textual contracts of a program.
struct SemanticContracts {
  // Each of the three lists is left out when empty, so a program without textual contracts writes
  // {} for the whole record.
  std::vector<std::string> Requires;
  std::vector<std::string> Ensures;
  std::vector<std::string> Invariants;
};

// One operation of a dialect. Its ID is a text, unlike the numeric ids of nodes, scopes and
// bindings, and is written even when empty.
struct SemanticDialectOperation {
  std::string ID;
  std::string Kind;
  JSONMap Attributes;
};

// A dialect a program declares, with the capabilities a target must offer.
struct SemanticDialect {
  std::string Name;
  // Empty capabilities and operations are written as null, not left out, so both names are present
  // in the text of each dialect.
  std::vector<std::string> Capabilities;
  std::vector<SemanticDialectOperation> Operations;
};

// The compiled-in feature basis, as a feature profile carries it.
struct SemanticFeatureBasis {
  // The lists of names become null when empty, whereas the matrices and the vector between them
  // are written by their own writers in any case. The order of names and matrices in the table is
  // the order in the text.
  std::string Schema;
  std::vector<std::string> Languages;
  std::vector<std::string> Features;
  matrixir::Matrix LanguageFeature;
  std::vector<std::string> DialectFeatures;
  matrixir::Matrix LanguageDialectFeature;
  matrixir::Vector DialectObserved;
  std::vector<std::string> NodeKinds;
  matrixir::Matrix FeatureNode;
  std::vector<std::string> RelationKinds;
  matrixir::Matrix FeatureRelation;
  // A sorted map, so its entries come out in key order; an empty one is written as null.
  std::map<std::string, std::string> Provenance;
};

// The feature profile of a program.
struct SemanticFeatureModel {
  // A stored text that nothing in this record recomputes. Whoever changes Basis has to set it
  // again, or the two no longer belong together.
  std::string BasisSHA256;
  SemanticFeatureBasis Basis;
  std::string ProfileLanguage;
  // The selection and the four demands are held by value and written even when empty, so a profile
  // always shows all five.
  matrixir::Vector LanguageSelection;
  matrixir::Vector FeatureDemand;
  matrixir::Vector DialectDemand;
  matrixir::Vector NodeDemand;
  matrixir::Vector RelationDemand;
};

// One edge in the list of SemanticTypeRelations. Role and index are always written, so an index of
// 0 is visible; the name and the flag appear only when set.
struct SemanticTypeEdge {
  std::string Role;
  int64_t Index = 0;
  std::string Name;
  bool Underlying = false;
};

// Nominal identities of a type table; its lists are written as lists ([]
// when empty), never as null.
struct SemanticNominalRelations {
  // Filled or not, each member is written, so the record keeps the same shape for a table without
  // nominal types.
  std::vector<std::string> Identities;
  matrixir::SparseMatrix Definitions;
  matrixir::SparseMatrix References;
  matrixir::SparseMatrix Resolution;
  // The numbers are kept as data and not reported as an error, so a table with unresolved entries
  // can still be written and read.
  std::vector<int64_t> Unresolved;
};

// Structural equivalence of a type table; "unknown" is written as a list.
struct SemanticTypeEquivalence {
  matrixir::SparseMatrix Equivalent;
  std::vector<int64_t> Unknown;
  // Written even when 0, like the other two members of this record.
  int64_t RefinementRounds = 0;
};

// The relations derived from the type table; its lists are written as lists
// ([] when empty), never as null.
struct SemanticTypeRelations {
  // Occurrences, edges and usage counts are separate lists, and nothing here ties their lengths to
  // the matrices. Code that changes one of them has to keep the others in step.
  std::vector<std::string> Occurrences;
  matrixir::SparseMatrix Uses;
  std::vector<SemanticTypeEdge> Edges;
  matrixir::SparseMatrix Parents;
  matrixir::SparseMatrix Children;
  std::vector<int64_t> UsageCounts;
  // Null leaves the member out, while a record that exists but is empty is written with all its
  // members. Absent and empty therefore remain two different states, here and for Equivalence. A
  // copy of the relations shares both records.
  std::shared_ptr<SemanticNominalRelations> Nominal;
  std::shared_ptr<SemanticTypeEquivalence> Equivalence;
};

// One interned contract of a contract table.
struct SemanticContract {
  // References name a contract by this number, so renumbering the table means rewriting the
  // ContractID of each reference too.
  int64_t ID = 0;
  std::string Kind;
  // Stored beside the payload and not derived on access, so a changed payload needs a new hash
  // from whoever changes it.
  std::string Hash;
  // Free-form JSON whose numbers keep their source text, so a number such as 1.0 is not turned
  // into 1 on the way through.
  json::Value Payload;
};

// A node-to-contract link of a contract table.
struct SemanticContractReference {
  // Both ends are plain numbers, not pointers. Nothing in the record checks that they exist, so
  // removing a node or a contract means removing its references as well.
  int64_t NodeID = 0;
  int64_t ContractID = 0;
  std::string Role;
};

// ---------------------------------------------------------------- evidence

struct SemanticNode {
  int64_t ID = 0;
  std::string Kind;
  std::string Symbol;
  int64_t Scope = 0;
};

// The scope rules of one scope. The texts and the lookup order are left out when empty, so a
// record with nothing set is written as {}.
struct SemanticScopeSemantics {
  std::string NameResolution;
  // The order of the entries carries the meaning, so keep it when copying or editing the list;
  // sorting it would state a different lookup.
  std::vector<std::string> LookupOrder;
  std::string AssignmentBinding;
  std::string Shadowing;
  // Unset says that nothing is stated and leaves the member out; false is written and states that
  // no child scope is created.
  std::optional<bool> CreatesChildScope;
  std::string PostScopeVisibility;
  std::string InteractiveSensitivity;
};

// One scope of the evidence. The scopes form a flat list tied together by numbers, so a scope is
// copied without its parent or children.
struct SemanticScope {
  int64_t ID = 0;
  std::string Kind;
  // A plain number that is written even when 0, so the text has no separate form for a scope
  // without a parent.
  int64_t Parent = 0;
  std::shared_ptr<SemanticScopeSemantics> Semantics;
};

// The rules of one binding, reached through a pointer that may be null. Each text is left out when
// empty.
struct SemanticBindingSemantics {
  std::string Lifetime;
  std::string Rebinding;
  std::string ReferenceIdentity;
};

// One binding of the evidence. Scope and definition are numbers, so the entry owns neither the
// scope nor the node it speaks of.
struct SemanticBinding {
  int64_t ID = 0;
  std::string Name;
  int64_t Scope = 0;
  // Written even when false, unlike most flags in these records, so each binding states its
  // mutability in the text.
  bool Mutable = false;
  int64_t Definition = 0;
  // Written here even when empty, while types, expressions and statements leave out an empty type
  // origin.
  std::string TypeOrigin;
  std::shared_ptr<SemanticBindingSemantics> Semantics;
};

// The numbered nodes of a program with their typed and effect-tagged facts,
// the relation matrices, the scopes, the bindings and the contract vector.
struct SemanticEvidence {
  // Special members compiled once, in the area's .cpp, not in every user.
  SemanticEvidence();
  // The lists get elements of their own, but the semantics of copied scopes and bindings are still
  // shared with the source, because those entries hold them by pointer.
  SemanticEvidence(const SemanticEvidence&);
  SemanticEvidence(SemanticEvidence&&) noexcept;
  SemanticEvidence& operator=(const SemanticEvidence&);
  SemanticEvidence& operator=(SemanticEvidence&&) noexcept;
  ~SemanticEvidence();

  std::vector<SemanticNode> Nodes;
  // Each list of axis names is a separate member from the matrix or vector it goes with. A new
  // axis therefore has to be added on both sides, at the same position.
  std::vector<std::string> TypeAxes;
  std::vector<std::string> EffectAxes;
  matrixir::SparseMatrix Types;
  matrixir::SparseMatrix Effects;
  matrixir::SparseMatrix Syntax;
  matrixir::SparseMatrix Control;
  matrixir::SparseMatrix Data;
  // A relation matrix, not to be confused with the list Bindings below. The two are written under
  // different names, binding and bindings.
  matrixir::SparseMatrix Binding;
  // Written as evaluation_order, so a search of the JSON text for the member's C++ name does not
  // find it.
  matrixir::SparseMatrix Order;
  matrixir::SparseMatrix CallModes;
  std::vector<std::string> CallModeAxes;
  // Written as scope_membership, which keeps it apart from the list of scopes that follows.
  matrixir::SparseMatrix Scope;
  std::vector<SemanticScope> Scopes;
  std::vector<SemanticBinding> Bindings;  // null when there is no binding
  // A dense vector, unlike the sparse relation matrices above. The names that go with it are in
  // ContractAxes, written right after it.
  matrixir::Vector Contract;
  std::vector<std::string> ContractAxes;
};

// The JSON text of a type (declared order, empty members left out); the
// identity of a type in a type table.
std::string SemanticTypeKey(const SemanticType& type);

}  // namespace qm

// ---------------------------------------------------------------- member tables

#define QM_F(T, m, k) QM_JSON_FIELD(T, m, k)
// Leaves the member out when it is empty: a false flag, a zero, an empty text or list, a null
// pointer. An optional is empty only when unset, so a stored 0 or false is still written.
#define QM_FO(T, m, k) QM_JSON_FIELD_OMIT(T, m, k)
// Writes the member even when the list or map is empty, but as null rather than [] or {}. Changing
// a member from one of these three macros to another changes the text of existing documents.
#define QM_FN(T, m, k) QM_JSON_FIELD_NULL(T, m, k)

// This table also fixes the identity of types. Reordering entries, renaming one or changing its
// omit rule alters the result of SemanticTypeKey, and keys made before no longer match. A type of
// kind int with 32 bits and a set sign gives kind, bits and signed, in that order.
QM_JSON_RECORD(qm::SemanticType,
               QM_FO(qm::SemanticType, Identity, "identity"),
               QM_FO(qm::SemanticType, Reference, "reference"),
               QM_FO(qm::SemanticType, Kind, "kind"),
               QM_FO(qm::SemanticType, Name, "name"),
               QM_FO(qm::SemanticType, Bits, "bits"),
               QM_FO(qm::SemanticType, Signed, "signed"),
               QM_FO(qm::SemanticType, IEEE754, "ieee754"),
               QM_FO(qm::SemanticType, Element, "element"),
               QM_FO(qm::SemanticType, Key, "key"),
               QM_FO(qm::SemanticType, Value, "value"),
               QM_FO(qm::SemanticType, Parameters, "parameters"),
               QM_FO(qm::SemanticType, Result, "result"),
               QM_FO(qm::SemanticType, Fields, "fields"),
               QM_FO(qm::SemanticType, Length, "length"),
               QM_FO(qm::SemanticType, Rows, "rows"),
               QM_FO(qm::SemanticType, Columns, "columns"),
               QM_FO(qm::SemanticType, Constraints, "constraints"),
               QM_FO(qm::SemanticType, Nullable, "nullable"),
               QM_FO(qm::SemanticType, Ownership, "ownership"),
               QM_FO(qm::SemanticType, Lifetime, "lifetime"),
               QM_FO(qm::SemanticType, TypeOrigin, "type_origin"),
               QM_FO(qm::SemanticType, TypeParameters, "type_parameters"),
               QM_FO(qm::SemanticType, TypeArguments, "type_arguments"),
               QM_FO(qm::SemanticType, Constraint, "constraint"),
               QM_FO(qm::SemanticType, Embedded, "embedded"),
               QM_FO(qm::SemanticType, Methods, "methods"),
               QM_FO(qm::SemanticType, Terms, "terms"));

// No omit rule here, so the key of a record type contains the name and type of each field, even
// when they are empty.
QM_JSON_RECORD(qm::SemanticField,
               QM_F(qm::SemanticField, Name, "name"),
               QM_F(qm::SemanticField, Type, "type"));

QM_JSON_RECORD(qm::SemanticTypeTerm,
               QM_F(qm::SemanticTypeTerm, Type, "type"),
               QM_FO(qm::SemanticTypeTerm, Underlying, "underlying"));

QM_JSON_RECORD(qm::SemanticTypeDefinition,
               QM_F(qm::SemanticTypeDefinition, ID, "id"),
               QM_F(qm::SemanticTypeDefinition, Type, "type"));

QM_JSON_RECORD(qm::SemanticSourceSpan,
               QM_FO(qm::SemanticSourceSpan, File, "file"),
               QM_FO(qm::SemanticSourceSpan, StartOffset, "start_offset"),
               QM_FO(qm::SemanticSourceSpan, EndOffset, "end_offset"),
               QM_FO(qm::SemanticSourceSpan, StartLine, "start_line"),
               QM_FO(qm::SemanticSourceSpan, StartColumn, "start_column"),
               QM_FO(qm::SemanticSourceSpan, EndLine, "end_line"),
               QM_FO(qm::SemanticSourceSpan, EndColumn, "end_column"));

// A member added to the struct has to be added here too, or it is never written and the strict
// reader refuses it in a document.
QM_JSON_RECORD(qm::SemanticSemantics,
               QM_FO(qm::SemanticSemantics, Operation, "operation"),
               QM_FO(qm::SemanticSemantics, Dispatch, "dispatch"),
               QM_FO(qm::SemanticSemantics, Overflow, "overflow"),
               QM_FO(qm::SemanticSemantics, EvaluationOrder, "evaluation_order"),
               QM_FO(qm::SemanticSemantics, ShortCircuit, "short_circuit"),
               QM_FO(qm::SemanticSemantics, IndexBase, "index_base"),
               QM_FO(qm::SemanticSemantics, NegativeIndex, "negative_index"),
               QM_FO(qm::SemanticSemantics, OutOfBounds, "out_of_bounds"),
               QM_FO(qm::SemanticSemantics, Slicing, "slicing"),
               QM_FO(qm::SemanticSemantics, ErrorModel, "error_model"),
               QM_FO(qm::SemanticSemantics, Confidence, "confidence"),
               QM_FO(qm::SemanticSemantics, Mutation, "mutation"),
               QM_FO(qm::SemanticSemantics, Identity, "identity"),
               QM_FO(qm::SemanticSemantics, Aliasing, "aliasing"),
               QM_FO(qm::SemanticSemantics, IndexDomain, "index_domain"),
               QM_FO(qm::SemanticSemantics, SliceStartInclusive, "slice_start_inclusive"),
               QM_FO(qm::SemanticSemantics, SliceEndInclusive, "slice_end_inclusive"),
               QM_FO(qm::SemanticSemantics, SliceStartDefault, "slice_start_default"),
               QM_FO(qm::SemanticSemantics, SliceEndDefault, "slice_end_default"),
               QM_FO(qm::SemanticSemantics, SliceStep, "slice_step"),
               QM_FO(qm::SemanticSemantics, FailureCondition, "failure_condition"),
               QM_FO(qm::SemanticSemantics, FailureResult, "failure_result"),
               QM_FO(qm::SemanticSemantics, ExceptionCategory, "exception_category"),
               QM_FO(qm::SemanticSemantics, FailureContinuation, "failure_continuation"),
               QM_FO(qm::SemanticSemantics, Suspension, "suspension"),
               QM_FO(qm::SemanticSemantics, Resumption, "resumption"),
               QM_FO(qm::SemanticSemantics, StatePersistence, "state_persistence"),
               QM_FO(qm::SemanticSemantics, Completion, "completion"));

QM_JSON_RECORD(qm::SemanticOperation,
               QM_F(qm::SemanticOperation, Name, "name"),
               QM_F(qm::SemanticOperation, Type, "type"),
               QM_FO(qm::SemanticOperation, Text, "text"));

QM_JSON_RECORD(qm::SemanticCallCandidate,
               QM_F(qm::SemanticCallCandidate, Name, "name"),
               QM_F(qm::SemanticCallCandidate, Declaration, "declaration"),
               QM_F(qm::SemanticCallCandidate, Type, "type"));

// Selected uses the plain rule on an optional, which is what makes an empty selection appear as
// null instead of vanishing.
QM_JSON_RECORD(qm::SemanticCallResolution,
               QM_FN(qm::SemanticCallResolution, Candidates, "candidates"),
               QM_FN(qm::SemanticCallResolution, Obligations, "obligations"),
               QM_F(qm::SemanticCallResolution, Required, "required"),
               QM_F(qm::SemanticCallResolution, Satisfied, "satisfied"),
               QM_F(qm::SemanticCallResolution, ConversionCost, "conversion_cost"),
               QM_FN(qm::SemanticCallResolution, Priority, "priority"),
               QM_F(qm::SemanticCallResolution, Selected, "selected"));

QM_JSON_RECORD(qm::SemanticArgument,
               QM_FO(qm::SemanticArgument, Name, "name"),
               QM_FO(qm::SemanticArgument, Missing, "missing"),
               QM_FO(qm::SemanticArgument, Value, "value"));

QM_JSON_RECORD(qm::SemanticParameter,
               QM_FO(qm::SemanticParameter, Mode, "mode"),
               QM_F(qm::SemanticParameter, ID, "id"),
               QM_F(qm::SemanticParameter, Name, "name"),
               QM_F(qm::SemanticParameter, Type, "type"),
               QM_FO(qm::SemanticParameter, Passing, "passing"),
               QM_FO(qm::SemanticParameter, Default, "default"));

// Body uses the plain rule on a pointer, so a function without a body is written with null there.
QM_JSON_RECORD(qm::SemanticFunction,
               QM_FO(qm::SemanticFunction, Binding, "binding"),
               QM_FO(qm::SemanticFunction, DefaultEvaluation, "default_evaluation"),
               QM_FN(qm::SemanticFunction, Parameters, "parameters"),
               QM_F(qm::SemanticFunction, Body, "body"));

// Binding is an optional under the omit rule: binding 0 is written, and an unset one is left out.
QM_JSON_RECORD(qm::SemanticExpression,
               QM_FO(qm::SemanticExpression, TypedOperation, "typed_operation"),
               QM_F(qm::SemanticExpression, ID, "id"),
               QM_F(qm::SemanticExpression, Kind, "kind"),
               QM_F(qm::SemanticExpression, Scope, "scope"),
               QM_F(qm::SemanticExpression, Type, "type"),
               QM_FO(qm::SemanticExpression, TypeOrigin, "type_origin"),
               QM_F(qm::SemanticExpression, Semantics, "semantics"),
               QM_FO(qm::SemanticExpression, Effects, "effects"),
               QM_FO(qm::SemanticExpression, Binding, "binding"),
               QM_FO(qm::SemanticExpression, Source, "source"),
               QM_FO(qm::SemanticExpression, Attributes, "attributes"),
               QM_FO(qm::SemanticExpression, Extensions, "extensions"),
               QM_FO(qm::SemanticExpression, Name, "name"),
               QM_FO(qm::SemanticExpression, Operator, "operator"),
               QM_FO(qm::SemanticExpression, LiteralKind, "literal_kind"),
               QM_FO(qm::SemanticExpression, Text, "text"),
               QM_FO(qm::SemanticExpression, Left, "left"),
               QM_FO(qm::SemanticExpression, Right, "right"),
               QM_FO(qm::SemanticExpression, Value, "value"),
               QM_FO(qm::SemanticExpression, Function, "function"),
               QM_FO(qm::SemanticExpression, Arguments, "arguments"),
               QM_FO(qm::SemanticExpression, CallResolution, "call_resolution"),
               QM_FO(qm::SemanticExpression, DoubleIndex, "double_index"));

// Nested statements and expressions are written in place, so the text of one statement holds its
// whole subtree. A child shared by two parents appears twice in the text, and the sharing is not
// recorded.
QM_JSON_RECORD(qm::SemanticStatement,
               QM_F(qm::SemanticStatement, ID, "id"),
               QM_F(qm::SemanticStatement, Kind, "kind"),
               QM_F(qm::SemanticStatement, Scope, "scope"),
               QM_F(qm::SemanticStatement, Type, "type"),
               QM_FO(qm::SemanticStatement, TypeOrigin, "type_origin"),
               QM_F(qm::SemanticStatement, Semantics, "semantics"),
               QM_FO(qm::SemanticStatement, Effects, "effects"),
               QM_FO(qm::SemanticStatement, Source, "source"),
               QM_FO(qm::SemanticStatement, Attributes, "attributes"),
               QM_FO(qm::SemanticStatement, Extensions, "extensions"),
               QM_FO(qm::SemanticStatement, Name, "name"),
               QM_FO(qm::SemanticStatement, AssignOp, "assign_op"),
               QM_FO(qm::SemanticStatement, Expression, "expression"),
               QM_FO(qm::SemanticStatement, Condition, "condition"),
               QM_FO(qm::SemanticStatement, Sequence, "sequence"),
               QM_FO(qm::SemanticStatement, Patterns, "patterns"),
               QM_FO(qm::SemanticStatement, Then, "then"),
               QM_FO(qm::SemanticStatement, Else, "else"),
               QM_FO(qm::SemanticStatement, Body, "body"),
               QM_FO(qm::SemanticStatement, Statements, "statements"));

QM_JSON_RECORD(qm::SemanticTypeContract,
               QM_F(qm::SemanticTypeContract, SchemaVersion, "schema_version"),
               QM_F(qm::SemanticTypeContract, Numeric, "numeric"),
               QM_F(qm::SemanticTypeContract, IntegerWidth, "integer_width"),
               QM_F(qm::SemanticTypeContract, Text, "text"),
               QM_F(qm::SemanticTypeContract, Truth, "truth"),
               QM_F(qm::SemanticTypeContract, Null, "null"),
               QM_F(qm::SemanticTypeContract, Collection, "collection"),
               QM_F(qm::SemanticTypeContract, Pointer, "pointer"),
               QM_F(qm::SemanticTypeContract, Ownership, "ownership"),
               QM_F(qm::SemanticTypeContract, ABI, "abi"));

// Modules is the one member here that turns into null when empty.
QM_JSON_RECORD(qm::SemanticOrigin,
               QM_F(qm::SemanticOrigin, SourceLanguage, "source_language"),
               QM_FO(qm::SemanticOrigin, SourceVersion, "source_version"),
               QM_F(qm::SemanticOrigin, EntryPoint, "entry_point"),
               QM_FN(qm::SemanticOrigin, Modules, "modules"));

QM_JSON_RECORD(qm::SemanticContracts,
               QM_FO(qm::SemanticContracts, Requires, "requires"),
               QM_FO(qm::SemanticContracts, Ensures, "ensures"),
               QM_FO(qm::SemanticContracts, Invariants, "invariants"));

QM_JSON_RECORD(qm::SemanticDialectOperation,
               QM_F(qm::SemanticDialectOperation, ID, "id"),
               QM_F(qm::SemanticDialectOperation, Kind, "kind"),
               QM_FO(qm::SemanticDialectOperation, Attributes, "attributes"));

QM_JSON_RECORD(qm::SemanticDialect,
               QM_F(qm::SemanticDialect, Name, "name"),
               QM_FN(qm::SemanticDialect, Capabilities, "capabilities"),
               QM_FN(qm::SemanticDialect, Operations, "operations"));

// The null rule covers the name lists and the provenance map; the matrices follow the plain rule.
QM_JSON_RECORD(qm::SemanticFeatureBasis,
               QM_F(qm::SemanticFeatureBasis, Schema, "schema"),
               QM_FN(qm::SemanticFeatureBasis, Languages, "languages"),
               QM_FN(qm::SemanticFeatureBasis, Features, "features"),
               QM_F(qm::SemanticFeatureBasis, LanguageFeature, "language_feature"),
               QM_FN(qm::SemanticFeatureBasis, DialectFeatures, "dialect_features"),
               QM_F(qm::SemanticFeatureBasis, LanguageDialectFeature, "language_dialect_feature"),
               QM_F(qm::SemanticFeatureBasis, DialectObserved, "dialect_observed"),
               QM_FN(qm::SemanticFeatureBasis, NodeKinds, "node_kinds"),
               QM_F(qm::SemanticFeatureBasis, FeatureNode, "feature_node"),
               QM_FN(qm::SemanticFeatureBasis, RelationKinds, "relation_kinds"),
               QM_F(qm::SemanticFeatureBasis, FeatureRelation, "feature_relation"),
               QM_FN(qm::SemanticFeatureBasis, Provenance, "provenance"));

QM_JSON_RECORD(qm::SemanticFeatureModel,
               QM_F(qm::SemanticFeatureModel, BasisSHA256, "basis_sha256"),
               QM_F(qm::SemanticFeatureModel, Basis, "basis"),
               QM_F(qm::SemanticFeatureModel, ProfileLanguage, "profile_language"),
               QM_F(qm::SemanticFeatureModel, LanguageSelection, "language_selection"),
               QM_F(qm::SemanticFeatureModel, FeatureDemand, "feature_demand"),
               QM_F(qm::SemanticFeatureModel, DialectDemand, "dialect_demand"),
               QM_F(qm::SemanticFeatureModel, NodeDemand, "node_demand"),
               QM_F(qm::SemanticFeatureModel, RelationDemand, "relation_demand"));

QM_JSON_RECORD(qm::SemanticTypeEdge,
               QM_F(qm::SemanticTypeEdge, Role, "role"),
               QM_F(qm::SemanticTypeEdge, Index, "index"),
               QM_FO(qm::SemanticTypeEdge, Name, "name"),
               QM_FO(qm::SemanticTypeEdge, Underlying, "underlying"));

QM_JSON_RECORD(qm::SemanticNominalRelations,
               QM_F(qm::SemanticNominalRelations, Identities, "identities"),
               QM_F(qm::SemanticNominalRelations, Definitions, "definitions"),
               QM_F(qm::SemanticNominalRelations, References, "references"),
               QM_F(qm::SemanticNominalRelations, Resolution, "resolution"),
               QM_F(qm::SemanticNominalRelations, Unresolved, "unresolved"));

QM_JSON_RECORD(qm::SemanticTypeEquivalence,
               QM_F(qm::SemanticTypeEquivalence, Equivalent, "equivalent"),
               QM_F(qm::SemanticTypeEquivalence, Unknown, "unknown"),
               QM_F(qm::SemanticTypeEquivalence, RefinementRounds, "refinement_rounds"));

// The lists follow the plain rule and so stay [] when empty, where the feature basis writes null
// for its lists. Keep the two conventions apart when adding a member.
QM_JSON_RECORD(qm::SemanticTypeRelations,
               QM_F(qm::SemanticTypeRelations, Occurrences, "occurrences"),
               QM_F(qm::SemanticTypeRelations, Uses, "uses"),
               QM_F(qm::SemanticTypeRelations, Edges, "edges"),
               QM_F(qm::SemanticTypeRelations, Parents, "parents"),
               QM_F(qm::SemanticTypeRelations, Children, "children"),
               QM_F(qm::SemanticTypeRelations, UsageCounts, "usage_counts"),
               QM_FO(qm::SemanticTypeRelations, Nominal, "nominal"),
               QM_FO(qm::SemanticTypeRelations, Equivalence, "equivalence"));

QM_JSON_RECORD(qm::SemanticContract,
               QM_F(qm::SemanticContract, ID, "id"),
               QM_F(qm::SemanticContract, Kind, "kind"),
               QM_F(qm::SemanticContract, Hash, "hash"),
               QM_F(qm::SemanticContract, Payload, "payload"));

QM_JSON_RECORD(qm::SemanticContractReference,
               QM_F(qm::SemanticContractReference, NodeID, "node_id"),
               QM_F(qm::SemanticContractReference, ContractID, "contract_id"),
               QM_F(qm::SemanticContractReference, Role, "role"));

QM_JSON_RECORD(qm::SemanticNode,
               QM_F(qm::SemanticNode, ID, "id"),
               QM_F(qm::SemanticNode, Kind, "kind"),
               QM_FO(qm::SemanticNode, Symbol, "symbol"),
               QM_F(qm::SemanticNode, Scope, "scope"));

QM_JSON_RECORD(qm::SemanticScopeSemantics,
               QM_FO(qm::SemanticScopeSemantics, NameResolution, "name_resolution"),
               QM_FO(qm::SemanticScopeSemantics, LookupOrder, "lookup_order"),
               QM_FO(qm::SemanticScopeSemantics, AssignmentBinding, "assignment_binding"),
               QM_FO(qm::SemanticScopeSemantics, Shadowing, "shadowing"),
               QM_FO(qm::SemanticScopeSemantics, CreatesChildScope, "creates_child_scope"),
               QM_FO(qm::SemanticScopeSemantics, PostScopeVisibility, "post_scope_visibility"),
               QM_FO(qm::SemanticScopeSemantics, InteractiveSensitivity, "interactive_sensitivity"));

QM_JSON_RECORD(qm::SemanticScope,
               QM_F(qm::SemanticScope, ID, "id"),
               QM_F(qm::SemanticScope, Kind, "kind"),
               QM_F(qm::SemanticScope, Parent, "parent"),
               QM_FO(qm::SemanticScope, Semantics, "semantics"));

QM_JSON_RECORD(qm::SemanticBindingSemantics,
               QM_FO(qm::SemanticBindingSemantics, Lifetime, "lifetime"),
               QM_FO(qm::SemanticBindingSemantics, Rebinding, "rebinding"),
               QM_FO(qm::SemanticBindingSemantics, ReferenceIdentity, "reference_identity"));

QM_JSON_RECORD(qm::SemanticBinding,
               QM_F(qm::SemanticBinding, ID, "id"),
               QM_F(qm::SemanticBinding, Name, "name"),
               QM_F(qm::SemanticBinding, Scope, "scope"),
               QM_F(qm::SemanticBinding, Mutable, "mutable"),
               QM_F(qm::SemanticBinding, Definition, "definition"),
               QM_F(qm::SemanticBinding, TypeOrigin, "type_origin"),
               QM_FO(qm::SemanticBinding, Semantics, "semantics"));

// Bindings is the exception among the lists: it becomes null when empty, while nodes, scopes and
// the axis lists stay []. Order and Scope are the two members whose JSON names differ from their
// C++ names in more than case and underscores.
QM_JSON_RECORD(qm::SemanticEvidence,
               QM_F(qm::SemanticEvidence, Nodes, "nodes"),
               QM_F(qm::SemanticEvidence, TypeAxes, "type_axes"),
               QM_F(qm::SemanticEvidence, EffectAxes, "effect_axes"),
               QM_F(qm::SemanticEvidence, Types, "types"),
               QM_F(qm::SemanticEvidence, Effects, "effects"),
               QM_F(qm::SemanticEvidence, Syntax, "syntax"),
               QM_F(qm::SemanticEvidence, Control, "control"),
               QM_F(qm::SemanticEvidence, Data, "data"),
               QM_F(qm::SemanticEvidence, Binding, "binding"),
               QM_F(qm::SemanticEvidence, Order, "evaluation_order"),
               QM_F(qm::SemanticEvidence, CallModes, "call_modes"),
               QM_F(qm::SemanticEvidence, CallModeAxes, "call_mode_axes"),
               QM_F(qm::SemanticEvidence, Scope, "scope_membership"),
               QM_F(qm::SemanticEvidence, Scopes, "scopes"),
               QM_FN(qm::SemanticEvidence, Bindings, "bindings"),
               QM_F(qm::SemanticEvidence, Contract, "contract"),
               QM_F(qm::SemanticEvidence, ContractAxes, "contract_axes"));

#undef QM_F
#undef QM_FO
#undef QM_FN

// The readers and writers of these records are compiled in document.cpp.
QM_JSON_EXTERN(qm::SemanticType);
// Each record with a table above is listed here and again in document.cpp. A new record needs its
// table, this line and the matching QM_JSON_INSTANTIATE line there.
QM_JSON_EXTERN(qm::SemanticField);
QM_JSON_EXTERN(qm::SemanticTypeTerm);
QM_JSON_EXTERN(qm::SemanticTypeDefinition);
QM_JSON_EXTERN(qm::SemanticSourceSpan);
QM_JSON_EXTERN(qm::SemanticSemantics);
QM_JSON_EXTERN(qm::SemanticOperation);
QM_JSON_EXTERN(qm::SemanticCallCandidate);
QM_JSON_EXTERN(qm::SemanticCallResolution);
QM_JSON_EXTERN(qm::SemanticArgument);
QM_JSON_EXTERN(qm::SemanticParameter);
QM_JSON_EXTERN(qm::SemanticFunction);
QM_JSON_EXTERN(qm::SemanticExpression);
QM_JSON_EXTERN(qm::SemanticStatement);
QM_JSON_EXTERN(qm::SemanticTypeContract);
QM_JSON_EXTERN(qm::SemanticOrigin);
QM_JSON_EXTERN(qm::SemanticContracts);
QM_JSON_EXTERN(qm::SemanticDialectOperation);
QM_JSON_EXTERN(qm::SemanticDialect);
QM_JSON_EXTERN(qm::SemanticFeatureBasis);
QM_JSON_EXTERN(qm::SemanticFeatureModel);
QM_JSON_EXTERN(qm::SemanticTypeEdge);
QM_JSON_EXTERN(qm::SemanticNominalRelations);
QM_JSON_EXTERN(qm::SemanticTypeEquivalence);
QM_JSON_EXTERN(qm::SemanticTypeRelations);
QM_JSON_EXTERN(qm::SemanticContract);
QM_JSON_EXTERN(qm::SemanticContractReference);
QM_JSON_EXTERN(qm::SemanticNode);
QM_JSON_EXTERN(qm::SemanticScopeSemantics);
QM_JSON_EXTERN(qm::SemanticScope);
QM_JSON_EXTERN(qm::SemanticBindingSemantics);
QM_JSON_EXTERN(qm::SemanticBinding);
QM_JSON_EXTERN(qm::SemanticEvidence);
