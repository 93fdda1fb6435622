/*
 * Makes two separate passes over a statement tree. decorateDocument overwrites each node's type,
 * effects, scope and semantics, using the node's ID as a row number into the evidence matrices.
 * deriveTypeTable then gathers the types present in the tree into a numbered table with a graph of
 * their components. It reads the types as they stand, so decoration has to come first if the table
 * is to reflect it. Both passes count statement and expression nesting in one depth, but past the
 * limit the first stops quietly and the second returns an error.
 */
#include "backend/semantic/document_decoration.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "backend/semantic/document_tree.h"
#include "backend/semantic/exact_integer.h"
#include "backend/semantic/type_relations.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

// The "nan" and "binary64" axes give the same 64-bit float and differ only in Nullable. An axis
// name not listed falls to the last branch, which also replaces the "inferred" origin set at the
// start.
SemanticType axisType(std::string_view axis) {
  SemanticType t;
  t.TypeOrigin = "inferred";
  if (axis == "na") {
    t.Kind = "na";
    t.Nullable = "r_na";
  } else if (axis == "nan") {
    t.Kind = "float";
    t.Bits = 64;
    t.IEEE754 = true;
    t.Nullable = "nan";
  } else if (axis == "null") {
    t.Kind = "null";
    t.Nullable = "explicit";
  } else if (axis == "string") {
    t.Kind = "string";
  } else if (axis == "boolean") {
    t.Kind = "boolean";
  } else if (axis == "binary64") {
    t.Kind = "float";
    t.Bits = 64;
    t.IEEE754 = true;
  } else if (axis == "function") {
    t.Kind = "function";
  } else {
    t.Kind = "unknown";
    t.TypeOrigin = "unknown";
  }
  return t;
}

// An operator outside the three gives an empty operation name, not an error.
const char* unaryOperation(std::string_view op) {
  if (op == "-") return "negate";
  if (op == "+") return "identity";
  if (op == "!") return "logical_not";
  return "";
}

const char* binaryOperation(std::string_view op) {
  // The names are compared as whole plain strings, not as format strings, so the remainder entry
  // matches an operator spelled with two percent signs.
  static const std::pair<std::string_view, const char*> kTable[] = {
      {"+", "add"},          {"-", "subtract"},          {"*", "multiply"},
      {"/", "divide"},       {"%%", "remainder"},        {"==", "equal"},
      {"!=", "not_equal"},   {"<", "less_than"},         {"<=", "less_or_equal"},
      {">", "greater_than"}, {">=", "greater_or_equal"}, {"&&", "logical_and"},
      {"||", "logical_or"},
  };
  for (const auto& [name, operation] : kTable) {
    if (name == op) return operation;
  }
  return "";
}

bool wrapsModulo(std::string_view name) {
  static const std::string_view kWrapping[] = {
      "integer.add",        "integer.subtract",   "integer.multiply",    "integer.negate",
      "integer.and",        "integer.or",         "integer.xor",         "integer.and_not",
      "integer.complement", "integer.shift_left", "integer.shift_right", "integer.convert",
  };
  // The match is on the full name, and semantics marks a typed operation not found here as
  // "not_applicable" for overflow.
  return std::find(std::begin(kWrapping), std::end(kWrapping), name) != std::end(kWrapping);
}

// The type of a typed operation's node: the rule's result kind when it is
// not "integer", else the operation's own type.
SemanticType typedOperationType(const SemanticOperation& operation) {
  // An operation without a rule also falls through to its own type.
  const integerRule* rule = findIntegerRule(operation.Name);
  if (rule != nullptr && rule->result != "integer") {
    SemanticType t;
    t.Kind = rule->result;
    t.TypeOrigin = "inferred";
    return t;
  }
  return operation.Type;
}

class Decorator {
 public:
  Decorator(int64_t indexBase, const SemanticEvidence& evidence) : indexBase_(indexBase), evidence_(evidence) {}

  void Statement(SemanticStatement& s) {
    // Below the limit's depth the subtree keeps whatever it held before. The count is undone on
    // this path too, so siblings visited later start from the right depth.
    if (++depth_ > kSemanticTreeDepthLimit) {
      --depth_;
      return;
    }
    // The node goes before its children. That order works because an assign looks only at its
    // expression's Kind and TypedOperation, which decoration does not write.
    decorateStatement(s);
    for (auto* e : {s.Expression.get(), s.Condition.get(), s.Sequence.get()}) {
      if (e != nullptr) Expression(*e);
    }
    for (SemanticExpression& pattern : s.Patterns) Expression(pattern);
    for (auto* child : {s.Then.get(), s.Else.get(), s.Body.get()}) {
      if (child != nullptr) Statement(*child);
    }
    for (SemanticStatement& child : s.Statements) Statement(child);
    --depth_;
  }

  void Expression(SemanticExpression& e) {
    if (++depth_ > kSemanticTreeDepthLimit) {
      --depth_;
      return;
    }
    decorateExpression(e);
    for (auto* child : {e.Left.get(), e.Right.get(), e.Value.get()}) {
      if (child != nullptr) Expression(*child);
    }
    for (SemanticArgument& argument : e.Arguments) {
      if (argument.Value) Expression(*argument.Value);
    }
    if (e.Function) {
      for (SemanticParameter& parameter : e.Function->Parameters) {
        // A parameter is not an expression node, so it gets its own decoration here; its default
        // value is walked like any other expression.
        decorateParameter(parameter);
        if (parameter.Default) Expression(*parameter.Default);
      }
      if (e.Function->Body) Statement(*e.Function->Body);
    }
    --depth_;
  }

 private:
  // One node's own decoration, kept out of the recursive walk's frames.
  [[gnu::noinline]] void decorateStatement(SemanticStatement& s) const {
    NodeInfo info = nodeInfo(s.ID);
    // The type is copied, not moved, because its origin is read from info on the next line.
    s.Type = info.type;
    s.TypeOrigin = info.type.TypeOrigin;
    s.Effects = std::move(info.effects);
    s.Scope = info.scope;
    // Starting from an empty value clears semantics left by an earlier decoration.
    s.Semantics = SemanticSemantics{};
    s.Semantics.Confidence = "exact";
    // The operation itself settles the type here, in place of the evidence. The expression goes
    // through the same function, so the assign and its operand end with equal types.
    if (s.Kind == "assign" && s.Expression && s.Expression->Kind == "typed_operation" && s.Expression->TypedOperation) {
      s.Type = typedOperationType(*s.Expression->TypedOperation);
      s.TypeOrigin = s.Type.TypeOrigin;
    }
  }

  [[gnu::noinline]] void decorateExpression(SemanticExpression& e) const {
    NodeInfo info = nodeInfo(e.ID);
    e.Type = info.type;
    e.TypeOrigin = info.type.TypeOrigin;
    e.Effects = std::move(info.effects);
    e.Scope = info.scope;
    e.Binding = info.binding;
    e.Semantics = semantics(e);
    if (e.Kind == "typed_operation" && e.TypedOperation) {
      // This has to follow the evidence lookup above, whose type it replaces; effects, scope and
      // binding from the evidence stay.
      e.Type = typedOperationType(*e.TypedOperation);
      e.TypeOrigin = e.Type.TypeOrigin;
    }
  }

  [[gnu::noinline]] void decorateParameter(SemanticParameter& parameter) const {
    // A parameter passed by value keeps the type it came with. For the rest, the evidence type
    // replaces it and the passing mode becomes "unknown".
    if (parameter.Passing == "value") return;
    parameter.Type = nodeInfo(parameter.ID).type;
    parameter.Passing = "unknown";
  }

  struct NodeInfo {
    SemanticType type;
    std::vector<std::string> effects;
    int64_t scope = 0;
    std::optional<int64_t> binding;
  };

  // A NaN cell counts as set.
  static bool nonZero(double v) { return v != 0 || std::isnan(v); }

  // The first axis (in axis order) whose cell in the row is non-zero.
  std::optional<int64_t> firstColumn(const matrixir::SparseMatrix& m, int64_t row, int64_t limit) const {
    if (row >= m.Rows) return std::nullopt;
    for (const auto& [column, value] : m.RowCells(row)) {
      // Leaving the loop here relies on cells arriving in ascending column order. With a limit of
      // 8 and cells (2, 0) and (5, 1), the stored zero is passed over and 5 is returned; with a
      // limit of 4 the result is empty.
      if (column >= limit || column >= m.Cols) break;
      if (nonZero(value)) return column;
    }
    return std::nullopt;
  }

  NodeInfo nodeInfo(int64_t id) const {
    NodeInfo info;
    // An ID without an evidence node yields an unknown type, no effects, scope 0 and no binding,
    // so such a node is still decorated.
    if (id < 0 || id >= static_cast<int64_t>(evidence_.Nodes.size())) {
      info.type = axisType("unknown");
      return info;
    }
    const auto& typeAxes = evidence_.TypeAxes;
    auto axis = firstColumn(evidence_.Types, id, static_cast<int64_t>(typeAxes.size()));
    info.type = axisType(axis ? std::string_view(typeAxes[static_cast<std::size_t>(*axis)]) : "unknown");
    const auto& effectAxes = evidence_.EffectAxes;
    if (id < evidence_.Effects.Rows) {
      for (const auto& [column, value] : evidence_.Effects.RowCells(id)) {
        if (column >= static_cast<int64_t>(effectAxes.size()) || column >= evidence_.Effects.Cols) break;
        // Unlike the type, which takes the first set axis, effects gather every set column in axis
        // order.
        if (nonZero(value)) info.effects.push_back(effectAxes[static_cast<std::size_t>(column)]);
      }
    }
    info.scope = evidence_.Nodes[static_cast<std::size_t>(id)].Scope;
    // The column found is itself the binding's index, limited to the size of Bindings so that it
    // refers to an existing entry.
    info.binding = firstColumn(evidence_.Binding, id, static_cast<int64_t>(evidence_.Bindings.size()));
    return info;
  }

  SemanticSemantics semantics(const SemanticExpression& e) const {
    SemanticSemantics s;
    // A kind matched by no branch below leaves with this field alone filled in.
    s.Confidence = "exact";
    if (e.Kind == "index") {
      s.Operation = "index";
      // The base comes from the caller of decorateDocument and is the same for all index
      // expressions of the tree.
      s.IndexBase = indexBase_;
      s.NegativeIndex = "unknown";
      s.OutOfBounds = "unknown";
      s.Slicing = "unknown";
    } else if (e.Kind == "unary") {
      s.Operation = unaryOperation(e.Operator);
      s.Dispatch = "builtin";
    } else if (e.Kind == "binary") {
      s.Operation = binaryOperation(e.Operator);
      s.Dispatch = "builtin";
      s.EvaluationOrder = "left_to_right";
      s.ShortCircuit = e.Operator == "&&" || e.Operator == "||";
    } else if (e.Kind == "call") {
      s.Operation = "call";
      s.Dispatch = "unknown";
      s.EvaluationOrder = "source_defined";
    } else if (e.Kind == "typed_operation") {
      s.Operation = e.TypedOperation ? e.TypedOperation->Name : "";
      s.Dispatch = "builtin";
      // This reads the operation name set two lines up. A missing TypedOperation makes that name
      // empty, which gives "not_applicable".
      s.Overflow = wrapsModulo(s.Operation) ? "wrap_modulo_2n" : "not_applicable";
      s.EvaluationOrder = "left_to_right";
      s.ErrorModel = "reject_invalid_operand";
    }
    return s;
  }

  int64_t indexBase_;
  const SemanticEvidence& evidence_;
  int depth_ = 0;
};

// Collects the types of a tree, keyed by JSON text, with their component
// edges.
class TypeCollector {
 public:
  Error Statement(const SemanticStatement& s) {
    // An error return leaves the depth raised. That does no harm because the error passes straight
    // up and deriveTypeTable drops the collector.
    if (++depth_ > kSemanticTreeDepthLimit) return deep();
    QM_TRY(add(s.Type));
    for (auto* e : {s.Expression.get(), s.Condition.get(), s.Sequence.get()}) {
      if (e != nullptr) QM_TRY(Expression(*e));
    }
    for (const SemanticExpression& pattern : s.Patterns) QM_TRY(Expression(pattern));
    for (auto* child : {s.Then.get(), s.Else.get(), s.Body.get()}) {
      if (child != nullptr) QM_TRY(Statement(*child));
    }
    for (const SemanticStatement& child : s.Statements) QM_TRY(Statement(child));
    --depth_;
    return Error();
  }

  Error Expression(const SemanticExpression& e) {
    if (++depth_ > kSemanticTreeDepthLimit) return deep();
    QM_TRY(add(e.Type));
    // The operation's own type is added beside the node's type because the two differ when its
    // rule has a result other than "integer".
    if (e.TypedOperation) QM_TRY(add(e.TypedOperation->Type));
    if (e.CallResolution) {
      for (const SemanticCallCandidate& candidate : e.CallResolution->Candidates) QM_TRY(add(candidate.Type));
    }
    for (auto* child : {e.Left.get(), e.Right.get(), e.Value.get()}) {
      if (child != nullptr) QM_TRY(Expression(*child));
    }
    for (const SemanticArgument& argument : e.Arguments) {
      if (argument.Value) QM_TRY(Expression(*argument.Value));
    }
    if (e.Function) {
      for (const SemanticParameter& parameter : e.Function->Parameters) {
        QM_TRY(add(parameter.Type));
        if (parameter.Default) QM_TRY(Expression(*parameter.Default));
      }
      if (e.Function->Body) QM_TRY(Statement(*e.Function->Body));
    }
    --depth_;
    return Error();
  }

  SemanticTypeTable Finish() {
    // Numbering follows the byte order of the keys, so the same set of types gets the same ids
    // whatever order the walk met them in.
    std::vector<const std::string*> keys;
    keys.reserve(types_.size());
    for (const auto& [key, entry] : types_) keys.push_back(&key);  // already in byte order
    std::map<std::string_view, int64_t> position;
    // The views point into the keys of types_, which stay put while the loop below moves only the
    // entry types out. After that move the collector is spent, so Finish is meant for a single
    // call.
    for (std::size_t i = 0; i < keys.size(); ++i) position.emplace(*keys[i], static_cast<int64_t>(i));
    SemanticTypeTable out;
    const auto n = static_cast<int64_t>(keys.size());
    out.Graph = matrixir::NewSparseMatrix(n, n);
    out.Table.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      Entry& entry = types_.find(*keys[i])->second;
      out.Table.push_back(SemanticTypeDefinition{static_cast<int64_t>(i), std::move(entry.type)});
      for (const std::string& component : entry.components) {
        // The lookup cannot fail, since add records every component before it returns. If type 1
        // uses type 0 twice, the cell at row 1, column 0 is simply set to 1 twice.
        out.Graph.Set(static_cast<int64_t>(i), position.at(component), 1);
      }
    }
    return out;
  }

 private:
  struct Entry {
    SemanticType type;
    std::vector<std::string> components;
  };

  static Error deep() { return Errorf("semantic tree deeper than %d levels", kSemanticTreeDepthLimit); }

  // Records the type and, through a work list, every component not met yet.
  Error add(const SemanticType& type) {
    // A type without a kind takes no place in the table.
    if (type.Kind.empty()) return Error();
    // The two lists run in parallel and must be pushed and popped together. Using them in place of
    // recursion keeps deeply nested types from using up the call stack.
    std::vector<SemanticType> pending{type};
    std::vector<std::string> pendingKeys{SemanticTypeKey(type)};
    while (!pending.empty()) {
      SemanticType current = std::move(pending.back());
      std::string key = std::move(pendingKeys.back());
      pending.pop_back();
      pendingKeys.pop_back();
      // The test before pushing is not enough: a type with the same new component twice pushes it
      // twice, and the second copy is caught here.
      if (types_.count(key) != 0) continue;
      Entry entry;
      for (const semanticTypeChild& child : semanticTypeChildren(current)) {
        std::string childKey = SemanticTypeKey(*child.Type);
        // The key is copied into the edge list first because the push below moves it away. The
        // edge is recorded even for a component already known.
        entry.components.push_back(childKey);
        if (types_.count(childKey) == 0) {
          pending.push_back(*child.Type);
          pendingKeys.push_back(std::move(childKey));
        }
      }
      // The type is moved only after the loop has finished reading its components.
      entry.type = std::move(current);
      types_.emplace(std::move(key), std::move(entry));
    }
    return Error();
  }

  std::map<std::string, Entry> types_;
  int depth_ = 0;
};

}  // namespace

void decorateDocument(SemanticStatement& root, int64_t indexBase, const SemanticEvidence& evidence) {
  Decorator decorator(indexBase, evidence);
  decorator.Statement(root);
}

Result<SemanticTypeTable> deriveTypeTable(const SemanticStatement& root) {
  // The text itself is discarded. Marshalling first turns a tree that cannot be written as JSON
  // into an error before any type key is made.
  if (auto text = json::Marshal(root); !text.ok()) return Errorf("invalid type projection input: %w", text.error());
  TypeCollector collector;
  QM_TRY(collector.Statement(root));
  return collector.Finish();
}

}  // namespace qm
