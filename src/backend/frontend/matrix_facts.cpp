/*
 * Turns a list of canonical semantic events into frontend facts: nodes, child relations, literal
 * types, source positions and a fixed header. Events first become nodes, then their roles become
 * relations, then statements that name a parent are gathered into body blocks, and nodes nothing
 * points at are hung under the root block. The passes share maps from event ids to events and node
 * kinds, so their order matters. An event with an incomplete shape turns into an unsupported
 * expression, while unknown producer families and unpacking loops end the run with an error.
 */
#include "backend/frontend/matrix_facts.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "backend/frontend/construct_roles.h"
#include "backend/semantic/frontend_constructs.h"
#include "backend/uast/basis.h"
#include "backend/uast/construct.h"
#include "backend/uast/default_facets.h"
#include "backend/uast/field_put.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/node_reference.h"
#include "lang/language.h"
#include "matrixir/parse_producer.h"
#include "support/format.h"
#include "support/unicode.h"
#include "support/request_budget.h"

namespace qm {

namespace {

using matrixir::CanonicalRoleFact;
using matrixir::CanonicalSemanticEvent;
using Fields = std::map<std::string, std::string>;

std::string lower(std::string_view s) { return unicode::ToLower(s); }
bool equalFold(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

std::string fieldOf(const Fields& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

struct MappedKind {
  std::string structural;
  std::string kind;
};

// The structural kind and UAST kind of an event's structure kind: the fact
// crosswalk first, then the fixed table (exact), then a basis structural
// kind equal to it ignoring case (its lower-case form as the UAST kind).
std::optional<MappedKind> mapKind(const std::string& k) {
  if (const frontendFactCrosswalkEntry* entry = frontendFactCrosswalkOf(canonicalHarvestConstruct(k))) {
    return MappedKind{std::string(entry->StructuralKind), std::string(entry->UASTKind)};
  }
  // Keys are matched as written, so "If" misses this table and goes on to the basis search.
  // Several keys share one result: "lambda", "closure" and "function" yield the kind "function",
  // which Bodies later tests for.
  static const std::unordered_map<std::string_view, std::pair<std::string_view, std::string_view>> kFixed = {
      {"if", {"IfStmt", "if"}},
      {"ifstmt", {"IfStmt", "if"}},
      {"for", {"ForEachStmt", "for"}},
      {"loop", {"ForEachStmt", "for"}},
      {"foreach", {"ForEachStmt", "for"}},
      {"iteration", {"ForEachStmt", "for"}},
      {"while", {"LoopStmt", "while"}},
      {"whilestmt", {"LoopStmt", "while"}},
      {"call", {"CallExpr", "call"}},
      {"unary", {"OperationExpr", "unary"}},
      {"binary", {"OperationExpr", "binary"}},
      {"index", {"IndexExpr", "index"}},
      {"slice", {"SliceExpr", "slice"}},
      {"tuple", {"TupleExpr", "tuple"}},
      {"block", {"Scope", "block"}},
      {"deref", {"Deref", "deref"}},
      {"assign", {"AssignStmt", "assign"}},
      {"module", {"ModuleDecl", "module"}},
      {"return", {"ReturnStmt", "return"}},
      // The canonicaliser's break and next statements.
      {"break", {"BreakStmt", "break"}},
      {"continue", {"ContinueStmt", "continue"}},
      {"lambda", {"ClosureExpr", "function"}},
      {"closure", {"ClosureExpr", "function"}},
      {"function", {"ClosureExpr", "function"}},
      {"member", {"MemberAccessExpr", "member"}},
      {"literal", {"LiteralExpr", "literal"}},
      {"unknown", {"OperationExpr", "expression"}},
      {"expression", {"OperationExpr", "expression"}},
      {"address", {"AddressOf", "address"}},
      {"binding", {"BindingPattern", "binding"}},
      {"aggregate", {"AggregateExpr", "aggregate"}},
      {"comprehension", {"AggregateExpr", "aggregate"}},
      {"exception", {"TryStmt", "exception"}},
      {"identifier", {"SymbolRef", "identifier"}},
      // A parameter with a default value; a plain one is an identifier.
      {"parameter", {"ParameterDecl", "parameter"}},
      {"reflection", {"ReflectionOp", "reflection"}},
      {"concurrency", {"ConcurrencyOp", "concurrency"}},
  };
  if (auto it = kFixed.find(k); it != kFixed.end()) {
    return MappedKind{std::string(it->second.first), std::string(it->second.second)};
  }
  // A basis that fails to load is not an error here; the kind stays unmapped and NodeOf decides
  // what follows.
  if (!loadUniversalASTBasis()) {
    const std::string folded = lower(k);
    for (const std::string& structural : uastEmbedded().Basis.StructuralKinds) {
      if (lower(structural) == folded) return MappedKind{structural, folded};
    }
  }
  return std::nullopt;
}

// An "if" event whose "branch" field is "else" or "else-if".
bool isBranchEvent(const CanonicalSemanticEvent& e) {
  if (!equalFold(e.StructureKind, "if")) return false;
  const std::string branch = lower(unicode::TrimSpace(fieldOf(e.Fields, "branch")));
  return branch == "else" || branch == "else-if";
}

bool isBareElse(const CanonicalSemanticEvent& e) { return isBranchEvent(e) && e.Roles.empty(); }

// The events that stand for lines writing nothing: the entry function's
// header, a class wrapping the program, an empty module statement.
bool isPlaceholderEvent(const CanonicalSemanticEvent& e) {
  // NodeOf and RelationsOf both ask this and must agree: the first gives the event a module node,
  // the second puts that node straight under the root, whatever its parent.
  if (e.Action == "skip" || (e.Action == "object" && e.Roles.empty())) return true;
  return e.Action == "module" && e.Roles.empty() && e.Operands.empty() && e.Bindings.empty() && e.Symbols.empty() &&
         e.Fields.empty();
}

// Tells whether events that name this one as parent are its body statements. Case is ignored,
// unlike in the fixed table of mapKind.
bool opensBody(const std::string& structureKind) {
  static const std::set<std::string, std::less<>> kOwners = {"if",     "for",     "loop",    "while",    "lambda",
                                                             "repeat", "closure", "foreach", "function", "iteration"};
  return kOwners.count(lower(structureKind)) > 0;
}

bool hasProducerClass(const std::string& family) {
  for (const matrixir::ProducerClass& c : matrixir::producerClasses()) {
    if (c.Family == family) return true;
  }
  return false;
}

// Numbers are typed as 64-bit floats even when the source wrote an integer. Any other literal
// kind, the empty one included, leaves Kind empty, which Emit reads as no type to record.
SemanticType literalType(const std::string& literalKind) {
  SemanticType t;
  const std::string k = lower(literalKind);
  if (k == "number") {
    t.Kind = "float";
    t.Bits = 64;
    t.IEEE754 = true;
  } else if (k == "string") {
    t.Kind = "string";
  } else if (k == "boolean") {
    t.Kind = "boolean";
  } else {
    return t;
  }
  t.TypeOrigin = "inferred";
  return t;
}

// Event n becomes node n + 1, because node 0 is the root block. Both numberings occur side by side
// in the methods below, so check which one an id belongs to before using it.
class FactsMaker {
 public:
  FactsMaker(std::string_view language, std::vector<CanonicalSemanticEvent>& events, FrontendFactsBuilder& builder)
      : language_(language), events_(events), builder_(builder) {}

  // Runs the passes in the order they depend on. An error leaves the nodes and relations added so
  // far in the builder, and the header is then not written.
  Error Run() {
    QM_TRY_ASSIGN(UniversalASTDocument header, NewUniversalASTDocument(language_));
    for (const CanonicalSemanticEvent& e : events_) {
      if (!e.FactFamily.empty() && !hasProducerClass(e.FactFamily)) {
        return Errorf("MISSING_PRODUCER_CLASS: %s", e.FactFamily);
      }
      if (opensBody(e.StructureKind)) bodyOwners_.insert(e.ID);
    }
    // Children claimed by a syntax role are marked ahead of the relation pass, so a child listed
    // before its owner is not taken for a top-level statement. Node kinds are not known yet, so
    // the kind expected from the structure kind is used.
    for (const CanonicalSemanticEvent& e : events_) {
      for (const CanonicalRoleFact& r : e.Roles) {
        if (SyntaxRole(executableKindForEvent(e.StructureKind), e.StructureKind, r)) owned_.insert(r.ChildNodeID);
      }
    }
    QM_TRY(Emit(0, "Scope", "block", nullptr));
    // Filled completely before NodeOf runs, since that looks up children that may come later in
    // the list.
    for (CanonicalSemanticEvent& e : events_) byID_[e.ID] = &e;
    for (CanonicalSemanticEvent& e : events_) {
      CheckRequestBudget();
      QM_TRY(NodeOf(e));
    }
    for (const CanonicalSemanticEvent& e : events_) {
      CheckRequestBudget();
      RelationsOf(e);
    }
    // Orphans reads the relations made so far, so it has to come after Bodies.
    QM_TRY(Bodies());
    Orphans();
    writeMatrixFactsHeader(header, language_, builder_.Facts);
    return {};
  }

 private:
  // ------------------------------------------------------------ nodes

  // `scope`: the scope the node (a block) opens, when not its parent's.
  Error Emit(int64_t id, const std::string& structural, const std::string& kind, const CanonicalSemanticEvent* e,
             std::optional<int64_t> scope = std::nullopt) {
    UniversalASTNode node;
    node.ID = id;
    node.StructuralKind = structural;
    // Facets and mask depend on the structural kind alone: made once a kind.
    auto shape = shapes_.find(structural);
    if (shape == shapes_.end()) {
      node.SemanticFacets = defaultUniversalFacets(structural);
      QM_TRY_ASSIGN(node.FieldMask, universalFieldMask(node));
      shape = shapes_.emplace(structural, std::make_pair(node.SemanticFacets, node.FieldMask)).first;
    } else {
      node.SemanticFacets = shape->second.first;
      node.FieldMask = shape->second.second;
    }
    QM_TRY(putValue(node, "id", json::Value::Int(id)));
    QM_TRY(putValue(node, "kind", json::Value::String(kind)));
    if (scope) QM_TRY(putValue(node, "scope_id", json::Value::Int(*scope)));
    if (e != nullptr) {
      std::string name = fieldOf(e->Fields, "name");
      if (name.empty() && equalFold(e->StructureKind, "member")) {
        for (const char* key : {"member", "property", "field", "selector"}) {
          name = fieldOf(e->Fields, key);
          if (!name.empty()) break;
        }
      }
      if (!name.empty()) QM_TRY(putValue(node, "name", json::Value::String(name)));
      const std::string indexBinding = fieldOf(e->Fields, "index_binding");
      if (!indexBinding.empty()) node.Attributes["iteration.index_binding"] = json::Value::String(indexBinding);
      // Integer or float, as the source holds the value (its prints write it so).
      const std::string valueKind = fieldOf(e->Fields, "value_kind");
      if (!valueKind.empty()) {
        node.Attributes["value.kind"] = json::Value::String(valueKind);
        // A float 32 bits wide prints the shortest digits of its width.
        if (fieldOf(e->Fields, "value_bits") == "32") node.Attributes["value.bits"] = json::Value::String("32");
        json::Value attributes = json::Value::Object();
        for (const auto& [key, value] : node.Attributes) attributes.Set(key, value);
        QM_TRY(putValue(node, "attributes", std::move(attributes)));
      }

      universalOperationRecord op;
      op.SemanticID = fieldOf(e->Fields, "operation_id");
      op.Operator = fieldOf(e->Fields, "operator");
      op.LiteralKind = fieldOf(e->Fields, "literal_kind");
      op.Text = fieldOf(e->Fields, "value");
      // An operation id from the event is kept; these defaults apply when it is empty. For -7 and
      // 3, a truncating remainder is -1, a flooring modulo is 2 and a flooring quotient is -3, so
      // the three are not interchangeable.
      if (op.SemanticID.empty()) {
        if (op.Operator == "%") op.SemanticID = "numeric.rem.trunc";
        if (op.Operator == "%%") op.SemanticID = "numeric.mod.floor";
        if (op.Operator == "%/%") op.SemanticID = "numeric.div.floor";
      }
      op.Semantics = matrixOperationSemantics(op.SemanticID, op.Operator, equalFold(e->StructureKind, "unary"));
      if (equalFold(executableKindForEvent(e->StructureKind), "function")) op.FunctionBinding = fieldOf(e->Fields, "name");
      if (!op.SemanticID.empty() || !op.Operator.empty() || !op.LiteralKind.empty() || !op.Text.empty() ||
          !op.Semantics.Operation.empty()) {
        // A record that cannot be written is left out.
        (void)put(node, "operation", op);
      }
      SemanticType type = literalType(op.LiteralKind);
      if (!type.Kind.empty()) builder_.Facts.TypesFact.push_back({id, std::move(type)});
    }
    builder_.AddNode(std::move(node));
    // An event with a negative offset gets no source fact. The span is empty, starting and ending
    // at the same offset, and its File holds the language name instead of a path.
    if (e != nullptr && e->SourceOffset >= 0) {
      FrontendSourceFact source;
      source.NodeID = id;
      source.Span.File = language_;
      source.Span.StartOffset = e->SourceOffset;
      source.Span.EndOffset = e->SourceOffset;
      builder_.AddSource(std::move(source));
    }
    return {};
  }

  // Turns the working copy into an unsupported placeholder: its fields plus
  // the operator, kind "expression".
  static void Unsupported(CanonicalSemanticEvent& e, Fields*& fields, std::string op, MappedKind& mapped) {
    // The marker operator goes into the working copy and not into the event, because `fields` is
    // pointed at the copy. The event keeps its own structure kind, and the relation pass learns of
    // the change through kindByEvent_.
    Fields replaced = *fields;
    replaced["operator"] = std::move(op);
    e.Fields = std::move(replaced);
    fields = &e.Fields;
    e.Action = "expression";
    e.StructureKind = "expression";
    mapped = {"OperationExpr", "expression"};
  }

  // Makes the node of one event and records its kind. Names missing on assignments and loops are
  // borrowed from child events first, since both the shape check and Emit are given them.
  Error NodeOf(CanonicalSemanticEvent& event) {
    const int64_t nodeID = event.ID + 1;
    if (isPlaceholderEvent(event)) {
      QM_TRY(Emit(nodeID, "ModuleDecl", "module", &event));
      kindByEvent_[event.ID] = "module";
      return {};
    }
    // Made as a block straight away, so Bodies can put the statements of the else under it without
    // adding another block.
    if (isBareElse(event)) {
      QM_TRY(Emit(nodeID, "Scope", "block", nullptr));
      kindByEvent_[event.ID] = "block";
      return {};
    }
    // The working copy. An event with a construct family keeps its changes
    // to itself; the others write names into their own field map, which
    // later look-ups of the event see.
    CanonicalSemanticEvent e = event;
    Fields* fields = event.FactFamily.empty() ? &event.Fields : &e.Fields;

    MappedKind mapped;
    if (auto found = mapKind(e.StructureKind)) {
      mapped = *found;
    } else if (!e.FactFamily.empty()) {
      return Errorf("MISSING_STRUCTURED_FACT_DATA: %s/%s", language_, e.FactFamily);
    } else {
      std::string trimmed(unicode::TrimSpace(e.StructureKind));
      Unsupported(e, fields, "unsupported." + (trimmed.empty() ? std::string("unknown") : trimmed) + ".mapping",
                  mapped);
    }

    // Just the first target is consulted: if it has no name, the assignment stays unnamed even
    // when a later target has one.
    if (equalFold(e.StructureKind, "assign") && fieldOf(*fields, "name").empty()) {
      for (const CanonicalRoleFact& r : e.Roles) {
        if (r.Role != "target") continue;
        if (const CanonicalSemanticEvent* child = Event(r.ChildNodeID)) {
          std::string name = fieldOf(child->Fields, "name");
          if (!name.empty()) (*fields)["name"] = std::move(name);
        }
        break;
      }
    }
    std::size_t unpacking = 0;  // names a loop element is taken apart into
    if ((equalFold(e.StructureKind, "iteration") || equalFold(e.StructureKind, "for")) &&
        fieldOf(*fields, "name").empty()) {
      for (const CanonicalRoleFact& r : e.Roles) {
        if (r.Role != "binding") continue;
        if (const CanonicalSemanticEvent* child = Event(r.ChildNodeID)) {
          std::string name = fieldOf(child->Fields, "name");
          if (!name.empty()) {
            (*fields)["name"] = std::move(name);
          } else {
            // For a binding without a name whose children are i and v, the names are i, v. Go and
            // Nim loops get the name v and the index binding i; in other languages unpacking
            // becomes 2 and the loop fails below. A single inner name simply becomes the loop's
            // name.
            std::vector<std::string> names;
            for (const CanonicalRoleFact& inner : child->Roles) {
              const CanonicalSemanticEvent* named = Event(inner.ChildNodeID);
              if (named == nullptr) continue;
              std::string n = fieldOf(named->Fields, "name");
              if (!n.empty()) names.push_back(std::move(n));
            }
            if (!names.empty()) (*fields)["name"] = names.back();
            if (names.size() >= 2) {
              if (loopNamesIndexAndValue()) {
                (*fields)["index_binding"] = names.front();
              } else {
                // Elsewhere the names take the parts of each element apart
                // (`for a, b in pairs`), which no loop form here writes.
                unpacking = names.size();
              }
            }
          }
        }
        break;
      }
    }
    // Stops the run, unlike an incomplete shape, which just degrades the node. A two-name loop at
    // event 4 is reported as node 5, the node id and not the event id.
    if (unpacking > 0) {
      return Errorf("unsupported loop binding at node %d: %d names unpack each element of the sequence", nodeID,
                    static_cast<int64_t>(unpacking));
    }
    // The check returns a word for what is lacking, and that word ends the operator: "x" on an
    // "index" event gives "unsupported.index.x". It runs after names were borrowed, so those count
    // as present.
    if (!e.StructureKind.empty()) {
      const std::string missing = incompleteUniversalShape(e.StructureKind, e.Roles, *fields);
      if (!missing.empty()) Unsupported(e, fields, "unsupported." + e.StructureKind + "." + missing, mapped);
    }
    // Names written into the event's own map are not in the working copy yet, and Emit reads the
    // copy.
    if (fields != &e.Fields) e.Fields = *fields;
    QM_TRY(Emit(nodeID, mapped.structural, mapped.kind, &e));
    // For a degraded event this is "expression", so an if that lost its shape accepts no else
    // branch later.
    kindByEvent_[event.ID] = mapped.kind;
    return {};
  }

  // Python, R and Julia: a name a function assigns is a local of that
  // function (a global one is refused by the canonicaliser), whatever the
  // names around it.
  bool assignmentBindsFunctionLocal() const {
    const std::optional<LanguageId> id = LanguageNamed(language_);
    return id == LanguageId::Python || id == LanguageId::R || id == LanguageId::Julia;
  }

  // A loop over one sequence with two names binds the position and the
  // element in Go (`for i, v := range xs`) and Nim (`for i, v in xs`).
  bool loopNamesIndexAndValue() const {
    const std::optional<LanguageId> id = LanguageNamed(language_);
    return id == LanguageId::Go || id == LanguageId::Nim;
  }

  const CanonicalSemanticEvent* Event(int64_t id) const {
    auto it = byID_.find(id);
    return it == byID_.end() ? nullptr : it->second;
  }

  // ------------------------------------------------------------ relations

  static bool SyntaxRole(const std::string& executable, const std::string& kind, const CanonicalRoleFact& r) {
    return executableSyntaxRole(executable, universalRelationRoleAt(kind, r.Role, r.Ordinal));
  }

  // The ordinal is set on the fact in any case; withOrdinal decides whether it is repeated among
  // the attributes. An empty name leaves the name attribute out.
  void Relation(int64_t from, int64_t to, const std::string& role, int64_t ordinal, bool withOrdinal = true,
                const std::string& name = "") {
    FrontendRelationFact r;
    r.Kind = "syntax.child";
    r.From = from;
    r.To = nodeReference(to);
    r.Role = role;
    r.Ordinal = ordinal;
    r.Attributes["role"] = json::Value::String(role);
    if (withOrdinal) r.Attributes["ordinal"] = json::Value::Int(ordinal);
    if (!name.empty()) r.Attributes["name"] = json::Value::String(name);
    builder_.AddRelation(std::move(r));
  }

  // Callers pass an event or node id as the ordinal, so the numbers grow with the ids and can have
  // gaps.
  void RootStatement(int64_t node, int64_t ordinal) { Relation(0, node, "statement", ordinal); }

  // When the parent's node is not an if, the event is neither related nor marked as owned here. A
  // bare else then ends up under the root through Orphans, unless a role points at it.
  void ElseAttachment(const CanonicalSemanticEvent& e) {
    auto parent = kindByEvent_.find(e.ParentID);
    if (parent == kindByEvent_.end() || parent->second != "if") return;
    Relation(e.ParentID + 1, e.ID + 1, "else", 0);
    owned_.insert(e.ID);
  }

  void RelationsOf(const CanonicalSemanticEvent& e) {
    if (isPlaceholderEvent(e)) {
      RootStatement(e.ID + 1, e.ID);
      return;
    }
    if (isBareElse(e)) {
      if (e.ParentID >= 0) ElseAttachment(e);
      return;
    }
    if (isBranchEvent(e) && e.ParentID >= 0) ElseAttachment(e);
    std::string executable;
    // The kind the node was given takes precedence over the one expected from the event, so a
    // degraded event drops children that do not fit an expression. Those children can still be
    // marked in owned_, which leaves them to Orphans.
    if (auto it = kindByEvent_.find(e.ID); it != kindByEvent_.end()) executable = it->second;
    if (executable.empty()) executable = executableKindForEvent(e.StructureKind);
    for (const CanonicalRoleFact& r : e.Roles) {
      const std::string role = universalRelationRoleAt(e.StructureKind, r.Role, r.Ordinal);
      if (!executableSyntaxRole(executable, role)) continue;
      // A named argument (f(x, b = 2)) binds the parameter of that name.
      std::string name;
      if (executable == "call" && role == "argument") {
        if (const CanonicalSemanticEvent* child = Event(r.ChildNodeID)) name = fieldOf(child->Fields, "argument_name");
      }
      Relation(e.ID + 1, r.ChildNodeID + 1, role, r.Ordinal, true, name);
      owned_.insert(r.ChildNodeID);
    }
    // Children of a body owner are left to Bodies; the rest become root statements unless a role
    // or an else claimed them.
    if (!owned_.count(e.ID) && (e.ParentID < 0 || !bodyOwners_.count(e.ParentID))) RootStatement(e.ID + 1, e.ID);
  }

  // Puts the events that name a body owner as parent into a block of that owner. With two events,
  // an if (0) holding one statement (1), nodes 1 and 2 exist and the new block gets id 3: the
  // relation from 1 to 3 is "then", and the one from 3 to 2 is "statement" with ordinal 0.
  Error Bodies() {
    std::map<int64_t, std::vector<int64_t>> bodyByParent;
    for (const CanonicalSemanticEvent& e : events_) {
      // Branches are skipped because they hang on the if as its else, not inside its then block.
      if (e.ParentID < 0 || isBranchEvent(e)) continue;
      if (Event(e.ParentID) != nullptr && bodyOwners_.count(e.ParentID)) bodyByParent[e.ParentID].push_back(e.ID);
    }
    // Owners without statements get an entry too, so an empty body still has a block.
    for (const CanonicalSemanticEvent& e : events_) {
      if (bodyOwners_.count(e.ID)) bodyByParent.try_emplace(e.ID);
    }
    // Node ids up to events_.size() belong to the events, provided event ids run from 0 without
    // gaps; otherwise a block could take an id already in use.
    int64_t next = static_cast<int64_t>(events_.size()) + 1;
    for (const auto& [owner, body] : bodyByParent) {
      const CanonicalSemanticEvent* parent = Event(owner);
      if (parent == nullptr) continue;
      bool hasBodyRole = false;
      for (const CanonicalRoleFact& r : parent->Roles) {
        if (universalRelationRoleAt(parent->StructureKind, r.Role, r.Ordinal) == "body") {
          hasBodyRole = true;
          break;
        }
      }
      // The body is already a child by role here, as with a lambda whose body is one expression,
      // so an empty block would give the owner a second body.
      if (hasBodyRole && body.empty()) continue;
      std::vector<int64_t> ordered;
      std::set<int64_t> once;
      for (int64_t c : body) {
        if (once.insert(c).second) ordered.push_back(c);
      }
      int64_t scope = owner + 1;
      if (!isBareElse(*parent)) {
        // Where an assignment inside a function binds a name of that
        // function, its body is a scope of its own; the bodies of other
        // constructs belong to the scope around them.
        std::optional<int64_t> opens;
        if (assignmentBindsFunctionLocal() && kindByEvent_[owner] == "function") opens = next;
        QM_TRY(Emit(next, "Scope", "block", nullptr, opens));
        scope = next++;
        Relation(owner + 1, scope, equalFold(parent->StructureKind, "if") ? "then" : "body", 0, false);
      }
      // Statement ordinals restart at 0 in each block and have no gaps, unlike those at the root.
      for (std::size_t i = 0; i < ordered.size(); ++i) {
        Relation(scope, ordered[i] + 1, "statement", static_cast<int64_t>(i));
        owned_.insert(ordered[i]);
      }
    }
    return {};
  }

  // Attaches nodes that no syntax relation points at, so they stay part of the tree. Being the
  // target of one relation is enough to count as reached; whether a path leads back to the root is
  // not checked.
  void Orphans() {
    std::set<int64_t> reached;
    for (const FrontendRelationFact& r : builder_.Facts.Relations) {
      if (r.Kind != "syntax.child" || r.To.Domain != "node") continue;
      if (auto id = parseNodeReferenceID(r.To.ID)) reached.insert(*id);
    }
    std::vector<int64_t> orphans;
    for (const UniversalASTNode& n : builder_.Facts.Nodes) {
      if (n.ID != 0 && reached.insert(n.ID).second) orphans.push_back(n.ID);
    }
    for (int64_t id : orphans) RootStatement(id, id);
  }

  std::string language_;
  // Held by reference and changed in place: NodeOf writes borrowed names into events without a
  // construct family, and the caller sees them afterwards. The list must keep its size during a
  // run, as byID_ points into it.
  std::vector<CanonicalSemanticEvent>& events_;
  FrontendFactsBuilder& builder_;
  // Holds event ids, as do owned_ and the keys of the two maps after it; add 1 to get the node.
  std::set<int64_t> bodyOwners_;
  std::set<int64_t> owned_;
  std::unordered_map<int64_t, CanonicalSemanticEvent*> byID_;
  std::unordered_map<int64_t, std::string> kindByEvent_;
  std::unordered_map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> shapes_;
};

}  // namespace

// Schema, basis hash and language parts come from the document header; apart from the source
// language, the rest are constants, the index base of 1 included. Types, origin and metadata are
// replaced whole, so entries set earlier are lost, while nodes and relations are untouched.
void writeMatrixFactsHeader(const UniversalASTDocument& header, std::string_view language,
                            FrontendSemanticFacts& f) {
  f.SchemaVersion = header.SchemaVersion;
  f.BasisSHA256 = header.BasisSHA256;
  f.LanguageProfile = header.LanguageProfile;
  f.LanguageFacet = header.LanguageFacet;
  f.Projection = "frontend_facts.v1";
  f.Evaluation = "eager_left_to_right";
  f.ValueModel = "tagged_dynamic_binary64";
  f.IndexBase = 1;
  f.Types = SemanticTypeContract{};
  f.Types.SchemaVersion = 1;
  f.Types.Numeric = "binary64";
  f.Types.IntegerWidth = "unknown";
  f.Types.Text = "utf8";
  f.Types.Truth = "r_compatible";
  f.Types.Null = "explicit";
  f.Types.Collection = "dynamic_vector";
  f.Types.Pointer = "unknown";
  f.Types.Ownership = "unknown";
  f.Types.ABI = "unknown";
  f.Origin = SemanticOrigin{};
  f.Origin.SourceLanguage = std::string(language);
  f.Origin.EntryPoint = "main";
  f.Metadata = {{"frontend", "matrix-structured-facts-v1"}};
}

Error materializeStructuredMatrixFacts(std::string_view language, std::vector<CanonicalSemanticEvent>& events,
                                       FrontendFactsBuilder& builder) {
  return FactsMaker(language, events, builder).Run();
}

// Goes from structural kinds to short construct names, for example "LoopStmt" to "while" and
// "ForEachStmt" to "for". A kind not in the table is returned as it came, so that view is valid
// just as long as the caller's text.
std::string_view producerStructureConstruct(std::string_view structureKind) {
  static const std::unordered_map<std::string_view, std::string_view> kConstructs = {
      {"IfStmt", "if"},          {"LoopStmt", "while"},        {"CallExpr", "call"},
      {"BinaryExpr", "binary"},  {"IndexExpr", "index"},       {"SliceExpr", "slice"},
      {"FunctionExpr", "function"}, {"ForEachStmt", "for"},    {"AssignStmt", "assign"},
      {"ModuleDecl", "module"},  {"OperationExpr", "expression"},
  };
  auto it = kConstructs.find(structureKind);
  return it == kConstructs.end() ? structureKind : it->second;
}

}  // namespace qm
