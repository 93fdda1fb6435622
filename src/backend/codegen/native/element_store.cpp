/*
 * Lets a store into a vector element through a chain of checks and writes it only at the end. The
 * target's kind, the source language, the single plain position, the runtime's support and the
 * scope of the name are tested in turn, and the first that fails returns an error naming the
 * construct. The scope test needs the function around the assignment, read from a map kept with
 * the graph, and then the order of that function's statements.
 */
#include "backend/codegen/native/element_store.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/runtime/runtime_functions.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {

namespace {

using Graph = uastExecutionGraph;

// The innermost function each node stands in (absent: the top level),
// derived once a graph.
const std::unordered_map<int64_t, int64_t>& storeOwners(const Graph& graph) {
  constexpr std::string_view kSlot = "codegen.element_store.owners";
  auto found = graph.derived.find(kSlot);
  // The map is built at the first call and reused while its entry stays in graph.derived.
  if (found == graph.derived.end()) {
    auto owners = std::make_shared<std::unordered_map<int64_t, int64_t>>();
    // Document order puts an outer function before the functions in it, so
    // an inner one overwrites the nodes it holds.
    for (int64_t n : graph.order) {
      if (graph.kindOf(n) != "function") continue;
      for (int64_t inner : uastSubtreePreorder(graph, n, false)) {
        // The function's own node is skipped, so it keeps the outer function as its owner: with g
        // inside f, g maps to f while the nodes within g end up mapped to g.
        if (inner != n) (*owners)[inner] = n;
      }
    }
    found = graph.derived.emplace(std::string(kSlot), std::shared_ptr<void>(owners)).first;
  }
  // The slot holds a void pointer, so this cast must name the very type made above.
  return *static_cast<const std::unordered_map<int64_t, int64_t>*>(found->second.get());
}

bool subtreeHolds(const Graph& graph, int64_t root, int64_t id) {
  for (int64_t n : uastSubtreePreorder(graph, root, false)) {
    if (n == id) return true;
  }
  return false;
}

// Whether the name R's store in `function` binds is that function's own
// before the store: a parameter, or assigned by a statement of the body
// ahead of the one holding the store (R binds a new local at a store into a
// name of the code around, which the runtime forms would write into).
bool storedNameIsLocal(const Graph& graph, int64_t function, int64_t assign, const std::string& name) {
  for (const universalChild& parameter : graph.many(function, "parameter")) {
    const universalDecodedCommon* p = graph.decoded(parameter.ID);
    if (p != nullptr && p->Name == name) return true;
  }
  // A body that is absent or cannot be read counts as not binding the name, which makes the caller
  // refuse the store.
  Result<std::optional<int64_t>> body = graph.one(function, "body", false);
  if (!body.ok() || !*body) return false;
  for (const universalChild& statement : graph.many(**body, "statement")) {
    // This test must come before the one for an assignment. With x <- c(1, 2) ahead of x[1] <- 5
    // the first statement answers true; in the other order the store is met first and the answer
    // is false.
    if (subtreeHolds(graph, statement.ID, assign)) return false;
    const universalDecodedCommon* s = graph.decoded(statement.ID);
    // Only direct statements of the body count; an assignment nested in a branch or loop does not
    // bind the name here.
    if (s != nullptr && s->Kind == "assign" && s->Name == name) return true;
  }
  return false;
}

}  // namespace

Error runtimeElementStore(targetGen& g, const Graph& graph, int64_t assign, int64_t target, const std::string& value) {
  const std::string_view kind = graph.kindOf(target);
  std::string stored;
  std::optional<int64_t> base;
  if (kind == "index" || kind == "member") {
    Result<std::optional<int64_t>> found = graph.firstChild(target, {"value", "base", "receiver", "object"});
    // A failed lookup is not reported here: stored stays empty, and a later check refuses the
    // store.
    if (found.ok() && *found) base = **found;
  }
  const universalDecodedCommon* b = base ? graph.decoded(*base) : nullptr;
  if (b != nullptr && b->Kind == "identifier") stored = b->Name;
  const std::string what = stored.empty() ? std::string("a value") : stored;
  if (kind == "member") return Errorf("member store into %s: target %s has no runtime form of it", what, g.target);
  if (kind == "identifier") {
    const universalDecodedCommon* t = graph.decoded(target);
    return Errorf("assignment to %s through a target: target %s has no runtime form of it",
                  t != nullptr && !t->Name.empty() ? t->Name : std::string("a name"), g.target);
  }
  if (kind != "index") {
    return Errorf("store into a %s: target %s has no runtime form of it", std::string(kind), g.target);
  }
  const bool valueVectors = graph.document != nullptr &&
                            LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::ValueVectors);
  if (!valueVectors) {
    return Errorf("element store into %s: the runtime form of target %s has no store into a list its names share",
                  what, g.target);
  }
  const std::vector<universalChild>& positions = graph.many(target, "argument");
  // Refuses x[1, 2], which has two positions, and f(x)[1], whose base is no name. A name in stored
  // also proves that base is set, which the dereference below relies on.
  if (stored.empty() || positions.size() != 1 || !positions[0].Meta.Name.empty() || positions[0].Meta.Missing) {
    return Errorf("element store into %s other than at one position of a named vector: target %s has no runtime "
                  "form of it",
                  what, g.target);
  }
  if (!runtimeKnowsFunction(g.target, "[<-")) {
    return Errorf("element store into R's vector %s: target %s runtime has no store into a copy of a vector", stored,
                  g.target);
  }
  const auto& owners = storeOwners(graph);
  // An assignment absent from the map stands at the top level and needs no local binding.
  if (auto owner = owners.find(assign); owner != owners.end() && !storedNameIsLocal(graph, owner->second, assign, stored)) {
    return Errorf("element store into R's vector %s in a function that has not bound it: target %s has no form of the "
                  "local copy R makes there",
                  stored, g.target);
  }
  QM_TRY_ASSIGN(std::string vector, uastExpression(g, graph, *base));
  QM_TRY_ASSIGN(std::vector<std::string> at, uastArguments(g, graph, target));
  // Counted again on the emitted texts, because at[0] is read next.
  if (at.size() != 1) {
    return Errorf("element store into R's vector %s: target %s has no runtime form of its position", stored,
                  g.target);
  }
  const std::string call = emitDispatch(g.target, "[<-", {vector, at[0], value});
  if (call.empty()) {
    return Errorf("element store into R's vector %s: target %s has no runtime call", stored, g.target);
  }
  // Reached only once every check and emission has succeeded, so a refused store writes no
  // assignment.
  g.line(g.assignment(g.assignedName(g.name(stored)), call));
  return Error();
}

}  // namespace qm
