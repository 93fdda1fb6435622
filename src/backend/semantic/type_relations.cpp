/*
 * Derives the relation records of a type table and, when one is given, of a statement tree. Each
 * row's type is written as JSON and that text becomes its key, so occurrences and components are
 * matched to rows by text. A walk with an explicit stack collects the types in the tree with their
 * paths, and semanticTypeChildren lists the components of each row; both feed sparse matrices with
 * one row per occurrence or edge and one column per table type. Row ids must be checked before any
 * lookup, because positions double as matrix columns. The nominal and equivalence records come
 * last, from the table alone.
 */
#include "backend/semantic/type_relations.h"

#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include "backend/semantic/type_equivalence.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

// The order of the calls below fixes the order of the edges in deriveTypeRelations, so moving one
// renumbers the edge rows. The child pointers borrow from `type`, which must outlive the returned
// list.
std::vector<semanticTypeChild> semanticTypeChildren(const SemanticType& type) {
  std::vector<semanticTypeChild> out;
  auto one = [&](const std::shared_ptr<SemanticType>& child, const char* role) {
    if (child && !child->Kind.empty()) out.push_back({{role, 0, "", false}, child.get()});
  };
  auto list = [&](const std::vector<SemanticType>& children, const char* role) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      // The index is the place in the source list, not in the output: with three entries of which
      // the second has an empty kind, the edges carry 0 and 2.
      if (!children[i].Kind.empty()) out.push_back({{role, static_cast<int64_t>(i), "", false}, &children[i]});
    }
  };
  auto fields = [&](const std::vector<SemanticField>& children, const char* role) {
    for (std::size_t i = 0; i < children.size(); ++i) {
      const SemanticField& f = children[i];
      if (!f.Type.Kind.empty()) out.push_back({{role, static_cast<int64_t>(i), f.Name, false}, &f.Type});
    }
  };
  one(type.Element, "element");
  one(type.Key, "key");
  one(type.Value, "value");
  one(type.Result, "result");
  one(type.Constraint, "constraint");
  list(type.Parameters, "parameter");
  list(type.TypeParameters, "type_parameter");
  list(type.TypeArguments, "type_argument");
  list(type.Embedded, "embedded");
  fields(type.Fields, "field");
  fields(type.Methods, "method");
  for (std::size_t i = 0; i < type.Terms.size(); ++i) {
    const SemanticTypeTerm& t = type.Terms[i];
    if (!t.Type.Kind.empty()) out.push_back({{"term", static_cast<int64_t>(i), "", t.Underlying}, &t.Type});
  }
  return out;
}

namespace {

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

// Whether the walk visits a value of type T at all (texts, numbers, maps and
// free-form JSON are never visited).
template <class T>
struct Visited : std::bool_constant<std::is_same_v<T, SemanticType> || json::IsRecord<T>::value> {};
// Pointers and vectors are judged by what they hold, at any nesting: a vector of shared pointers
// to records is visited, a vector of strings is not.
template <class T>
struct Visited<std::shared_ptr<T>> : Visited<T> {};
template <class T, class A>
struct Visited<std::vector<T, A>> : Visited<T> {};

// The occurrence walk: visits the values of the tree by their structure
// (references followed, lists by position, records by member name), with
// its own stack. Types are leaves. Paths are kept as chains of segments and
// spelled out only for the occurrences found, so deep trees cost no more
// than their size.
class OccurrenceWalk {
 public:
  // Starts the walk at `value`, whose path is `root`.
  template <class T>
  void Start(const T& value, std::string_view root) {
    // Push below hangs everything under segment 0, so the root segment must be the first one
    // added. A walk object therefore serves a single Start.
    segments_.push_back({-1, root, -1});
    Push(value, 0);
  }

  // Runs the walk; `found` is called per occurrence in walk order and may
  // stop it with an error.
  template <class F>
  Error Run(F&& found) {
    // After Start the items are only in pending_ and the stack is still empty, so both are tested.
    // Flushing first guarantees that back() has an element.
    while (!stack_.empty() || !pending_.empty()) {
      flush();
      // Taken by value because pop_back destroys the stack entry.
      const Item item = stack_.back();
      stack_.pop_back();
      if (item.visit == nullptr) {
        QM_TRY(found(*static_cast<const SemanticType*>(item.value), spell(item.segment)));
        continue;
      }
      (this->*item.visit)(item.value, item.segment);
    }
    return {};
  }

 private:
  // One step of a path: a member name, or a list position when index >= 0.
  struct Segment {
    // A segment is appended after its parent, so parents point only backwards and the climb in
    // spell ends at the root's -1.
    int64_t parent;
    // A view, not a copy: the root text and the member keys must outlive the walk.
    std::string_view key;
    int64_t index;
  };
  struct Item {
    // Borrowed from the tree, which must not change or move its values while the walk runs.
    const void* value;
    void (OccurrenceWalk::*visit)(const void*, int64_t);  // null: a type
    int64_t segment;
  };

  int64_t addSegment(int64_t parent, std::string_view key, int64_t index) {
    segments_.push_back({parent, key, index});
    return static_cast<int64_t>(segments_.size() - 1);
  }

  std::string spell(int64_t segment) const {
    std::vector<const Segment*> chain;
    // Climbs from the leaf to the root, then joins the chain in reverse. The root key brings its
    // own leading slash, so a separator is added only before later segments.
    for (int64_t at = segment; at >= 0; at = segments_[static_cast<std::size_t>(at)].parent) {
      chain.push_back(&segments_[static_cast<std::size_t>(at)]);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (it != chain.rbegin()) path += '/';
      if ((*it)->index >= 0) {
        path += std::to_string((*it)->index);
      } else {
        path += (*it)->key;
      }
    }
    return path;
  }

  // Recursion goes only through pointers and vectors; a record is queued instead, so nested
  // records do not deepen the call stack. Null pointers and types with an empty kind queue
  // nothing.
  template <class T>
  void Push(const T& value, int64_t segment) {
    using V = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<V, SemanticType>) {
      if (!value.Kind.empty()) pending_.push_back({&value, nullptr, segment});
    } else if constexpr (IsSharedPtr<V>::value) {
      if (value) Push(*value, segment);
    } else if constexpr (IsVector<V>::value) {
      // Each element gets a segment even if it is then skipped, so the paths of later elements
      // keep their true positions.
      for (std::size_t i = 0; i < value.size(); ++i) Push(value[i], addSegment(segment, {}, static_cast<int64_t>(i)));
    } else if constexpr (json::IsRecord<V>::value) {
      pending_.push_back({&value, &OccurrenceWalk::record<V>, segment});
    }
  }

  // Moves the items queued by the last visit onto the stack, last first, so
  // that they are visited in the order they were queued.
  void flush() {
    // With a, b, c pending, c is pushed first and a ends on top. The children of a are later
    // stacked above b, which makes the walk depth first in member order.
    for (std::size_t i = pending_.size(); i-- > 0;) stack_.push_back(pending_[i]);
    pending_.clear();
  }

  template <class R>
  void record(const void* value, int64_t segment) {
    const R& r = *static_cast<const R*>(value);
    // The fold over the comma operator runs left to right, so members are queued in the order in
    // which the record traits list them.
    std::apply([&](const auto&... spec) { (member(r.*(spec.ptr), spec.key, segment), ...); },
               json::RecordTraits<R>::members());
  }

  template <class F>
  void member(const F& field, std::string_view key, int64_t segment) {
    if constexpr (Visited<F>::value) {
      // A member with an empty key or "-" is left out together with everything beneath it.
      if (key.empty() || key == "-") return;
      Push(field, addSegment(segment, key, -1));
    }
  }

  std::vector<Segment> segments_;
  std::vector<Item> stack_;
  std::vector<Item> pending_;
};

}  // namespace

Result<SemanticTypeRelations> deriveTypeRelations(const SemanticStatement* root,
                                                  const std::vector<SemanticTypeDefinition>& table) {
  if (root != nullptr) {
    // Only success matters here; the text is dropped. A tree that cannot be written fails before
    // any relation is built.
    auto written = json::Marshal(*root);
    if (!written.ok()) return written.error();
  }
  const auto n = static_cast<int64_t>(table.size());
  std::unordered_map<std::string, int64_t> index;
  for (int64_t i = 0; i < n; ++i) {
    const SemanticTypeDefinition& row = table[static_cast<std::size_t>(i)];
    if (row.ID != i) return Errorf("noncanonical type ID %d", row.ID);
    QM_TRY_ASSIGN(std::string text, json::Marshal(row.Type));
    // If two rows have equal text, the later one replaces the earlier, and lookups give the later
    // id.
    index[std::move(text)] = i;
  }
  auto lookup = [&](const SemanticType& type) -> Result<int64_t> {
    QM_TRY_ASSIGN(std::string text, json::Marshal(type));
    auto it = index.find(text);
    if (it == index.end()) return Error::New("type occurrence absent from type table");
    return it->second;
  };

  SemanticTypeRelations rel;
  // Runs parallel to rel.Occurrences: entry k is the table id of the type at path k.
  std::vector<int64_t> used;
  if (root != nullptr) {
    OccurrenceWalk walk;
    walk.Start(*root, "/root");
    QM_TRY(walk.Run([&](const SemanticType& type, const std::string& path) -> Error {
      QM_TRY_ASSIGN(int64_t id, lookup(type));
      rel.Occurrences.push_back(path);
      used.push_back(id);
      return {};
    }));
  }
  const auto occurrences = static_cast<int64_t>(used.size());
  // The row count must be known when the matrix is made, hence the separate pass over the tree.
  // With a null root it has zero rows.
  rel.Uses = matrixir::NewSparseMatrix(occurrences, n);
  rel.UsageCounts.assign(static_cast<std::size_t>(n), 0);
  for (int64_t k = 0; k < occurrences; ++k) {
    // For ids 2, 0, 2 and three types, the cells (0,2), (1,0) and (2,2) are set and the counts
    // become 1, 0, 2. A type that appears only as a component of other types keeps the count 0.
    const int64_t id = used[static_cast<std::size_t>(k)];
    rel.Uses.Set(k, id, 1);
    ++rel.UsageCounts[static_cast<std::size_t>(id)];
  }

  std::vector<std::pair<int64_t, int64_t>> links;  // (parent, child) per edge
  for (int64_t j = 0; j < n; ++j) {
    for (const semanticTypeChild& child : semanticTypeChildren(table[static_cast<std::size_t>(j)].Type)) {
      QM_TRY_ASSIGN(int64_t c, lookup(*child.Type));
      // Edges and links grow together, so edge e describes matrix row e.
      rel.Edges.push_back(child.Edge);
      links.emplace_back(j, c);
    }
  }
  const auto edges = static_cast<int64_t>(links.size());
  // One row per edge keeps parallel edges apart: if row 1 has both its key and its value of type
  // 0, two edges result, each with parent column 1 and child column 0.
  rel.Parents = matrixir::NewSparseMatrix(edges, n);
  rel.Children = matrixir::NewSparseMatrix(edges, n);
  for (int64_t e = 0; e < edges; ++e) {
    rel.Parents.Set(e, links[static_cast<std::size_t>(e)].first, 1);
    rel.Children.Set(e, links[static_cast<std::size_t>(e)].second, 1);
  }

  QM_TRY_ASSIGN(SemanticNominalRelations nominal, deriveNominalRelations(table));
  rel.Nominal = std::make_shared<SemanticNominalRelations>(std::move(nominal));
  QM_TRY_ASSIGN(SemanticTypeEquivalence equivalence, deriveTypeEquivalence(table));
  rel.Equivalence = std::make_shared<SemanticTypeEquivalence>(std::move(equivalence));
  return rel;
}

}  // namespace qm
