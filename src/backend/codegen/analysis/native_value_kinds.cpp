#include "backend/codegen/analysis/native_value_kinds.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/codegen/assembly/emission_helpers.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/targets/targets.h"
#include "backend/semantic/typed_operation.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {

using namespace emission;
using L = LanguageId;
using unicode::ToLower;
using unicode::TrimSpace;

namespace {

// How many names and calls one question may look through: a name assigned
// from another name, assigned from a call, ... stops being known past it.
constexpr int kMaxKindDepth = 12;

// The scopes a name is read in besides a root function's node: the top
// level (with every function that does not bind the name itself), and the
// whole program (every binding of the name).
constexpr int64_t kProgramScope = -1;
constexpr int64_t kEveryScope = -2;

// The kinds while a question is answered: `pending` is a name or a function
// whose answer is being worked out (a name assigned from itself, a
// function that calls itself); it agrees with any other kind.
enum class kindOrPending { unknown, number, text, truth, pending };

kindOrPending lift(nativeKind k) {
  switch (k) {
    case nativeKind::number: return kindOrPending::number;
    case nativeKind::text: return kindOrPending::text;
    case nativeKind::truth: return kindOrPending::truth;
    case nativeKind::unknown: break;
  }
  return kindOrPending::unknown;
}

nativeKind settle(kindOrPending k) {
  switch (k) {
    case kindOrPending::number: return nativeKind::number;
    case kindOrPending::text: return nativeKind::text;
    case kindOrPending::truth: return nativeKind::truth;
    default: break;
  }
  return nativeKind::unknown;
}

// The kind both `a` and `b` agree on (pending agrees with anything).
kindOrPending agree(kindOrPending a, kindOrPending b) {
  if (a == kindOrPending::pending) return b;
  if (b == kindOrPending::pending) return a;
  return a == b ? a : kindOrPending::unknown;
}

// The kind a checker's type names, unknown for any other type.
nativeKind typeKind(const SemanticType& type) {
  const std::string kind = ToLower(type.Kind);
  if (kind == "string" || kind == "str" || kind == "text" || kind == "character") return nativeKind::text;
  if (kind == "boolean" || kind == "bool" || kind == "logical") return nativeKind::truth;
  if (oneOf(kind, std::array<std::string_view, 11>{"int", "integer", "uint", "float", "floating", "decimal", "double",
                                                    "number", "numeric", "float64", "int64"})) {
    return nativeKind::number;
  }
  return nativeKind::unknown;
}

bool integerType(const SemanticType& type) {
  const std::string kind = ToLower(type.Kind);
  return kind == "int" || kind == "integer" || kind == "uint" || kind == "int64";
}

// Calls of the functions the canonical text names, by the kind they give.
nativeKind builtinCallKind(std::string_view name) {
  static constexpr std::array<std::string_view, 15> kTexts = {
      "paste",   "paste0", "sprintf", "format", "toupper", "tolower", "substr",
      "substring", "trimws", "as.character", "sub", "gsub", "strrep", "formatC", "Arrays.toString"};
  static constexpr std::array<std::string_view, 31> kNumbers = {
      "length", "nchar", "sum",   "prod",       "abs",        "sqrt",      "exp",   "log",
      "log2",   "log10", "floor", "ceiling",    "round",      "trunc",     "max",   "min",
      "mean",   "sin",   "cos",   "tan",        "atan",       "atan2",     "asin",  "acos",
      "as.numeric", "as.integer", "as.double", "signif", "sign", "gamma", "factorial"};
  static constexpr std::array<std::string_view, 14> kTruths = {
      "is.na", "is.null", "isTRUE", "isFALSE", "any", "all", "identical", "startsWith", "endsWith", "grepl",
      "xor",   "is.numeric", "is.character", "as.logical"};
  if (oneOf(name, kTexts)) return nativeKind::text;
  if (oneOf(name, kNumbers)) return nativeKind::number;
  if (oneOf(name, kTruths)) return nativeKind::truth;
  return nativeKind::unknown;
}

bool comparisonOrConnective(std::string_view op) {
  return oneOf(op, std::array<std::string_view, 13>{"==", "!=", "<", "<=", ">", ">=", "&&", "||", "and", "or", "is",
                                                     "in", "%in%"});
}

bool arithmetic(std::string_view op) {
  return oneOf(op, std::array<std::string_view, 11>{"-", "*", "/", "%", "%%", "%/%", "^", "**", "//", "div", "mod"});
}

}  // namespace

// What one generation has learnt of the kinds of its graph: the nodes that
// carry each name (in document order) and the settled answers of the
// questions asked so far. The answers depend on the graph and on the root
// functions the generation registered; a memo of another graph, or made
// before a root function was registered, is dropped.
struct nativeKindMemo {
  const uastExecutionGraph* graph = nullptr;
  std::size_t nodes = 0;
  std::size_t functions = 0;
  std::unordered_map<std::string, std::vector<int64_t>> named;
  std::unordered_map<int64_t, nativeKind> values;
  std::unordered_map<std::string, nativeKind> names;
  std::unordered_map<int64_t, nativeKind> results;
  // The parameters of the program's root functions: each parameter node
  // with its function and position; the calls naming each root function;
  // the root functions also read as values, whose calls are not all seen.
  std::unordered_map<int64_t, std::pair<int64_t, std::size_t>> parameterOf;
  std::unordered_map<int64_t, std::vector<int64_t>> callsOf;
  std::set<int64_t> escaping;
  // The root function each node of a root function's tree belongs to (the
  // nodes of the top level and of no root function are absent), and the
  // names each root function binds itself: a parameter or a declaration.
  // Such a name is the function's own, whatever other functions bind to
  // the same name.
  std::unordered_map<int64_t, int64_t> ownerOf;
  std::set<std::pair<int64_t, std::string>> ownNames;
  // The answers of the name, element and function questions asked with no
  // other question open, by name or node and depth (an answer depends on
  // the depth it starts from, which bounds how far it reads). Without them
  // every read of a name the program binds in many places (a loop counter
  // of every function) would read all of its assignments again.
  std::map<std::pair<std::pair<std::string, int64_t>, int>, int> closedNames;
  std::map<std::pair<std::string, int>, int> closedElementNames;
  std::map<std::pair<int64_t, int>, int> closedFunctions;
};

namespace {

nativeKindMemo& memoOf(const targetGen& g, const uastExecutionGraph& graph) {
  nativeKindMemo* m = g.kindMemo.get();
  if (m == nullptr || m->graph != &graph || m->nodes != graph.order.size() ||
      m->functions != g.uastFunctions.size()) {
    // A memo not yet made (shared, see shareNativeKinds) is made in place,
    // for every state that shares it.
    if (m == nullptr || m->graph != nullptr) g.kindMemo = std::make_shared<nativeKindMemo>();
    m = g.kindMemo.get();
    m->graph = &graph;
    m->nodes = graph.order.size();
    m->functions = g.uastFunctions.size();
    for (int64_t node : graph.order) {
      const universalDecodedCommon* d = graph.decoded(node);
      if (d != nullptr && !d->Name.empty()) m->named[d->Name].push_back(node);
    }
    for (const auto& [name, functionID] : g.uastFunctions) {
      const std::vector<universalChild>& params = graph.many(functionID, "parameter");
      for (std::size_t i = 0; i < params.size(); ++i) m->parameterOf[params[i].ID] = {functionID, i};
      for (int64_t node : uastSubtreePreorder(graph, functionID, false)) {
        if (node == functionID) continue;
        m->ownerOf.emplace(node, functionID);
        const universalDecodedCommon* d = graph.decoded(node);
        if (d == nullptr || d->Name.empty()) continue;
        if (m->parameterOf.contains(node) || structuralKind(graph, node) == "VariableDecl") {
          m->ownNames.emplace(functionID, d->Name);
        }
      }
    }
    // The names calls go through, and the names assignments bind: neither
    // reads the function as a value.
    std::set<int64_t> callees;
    for (int64_t node : graph.order) {
      if (graph.kindOf(node) == "assign") {
        Result<std::optional<int64_t>> target = graph.one(node, "target", false);
        if (target.ok() && target->has_value()) callees.insert(**target);
      }
      if (graph.kindOf(node) != "call") continue;
      Result<std::optional<int64_t>> callee = graph.oneRelationNode(node, "call.calls", false);
      if (!callee.ok() || !callee->has_value()) continue;
      const universalDecodedCommon* named = graph.decoded(**callee);
      if (named == nullptr || named->Kind != "identifier") continue;
      auto found = g.uastFunctions.find(g.name(named->Name));
      if (found == g.uastFunctions.end()) continue;
      m->callsOf[found->second].push_back(node);
      callees.insert(**callee);
    }
    for (int64_t node : graph.order) {
      const universalDecodedCommon* d = graph.decoded(node);
      if (d == nullptr || d->Kind != "identifier" || callees.contains(node)) continue;
      if (auto found = g.uastFunctions.find(g.name(d->Name)); found != g.uastFunctions.end()) {
        m->escaping.insert(found->second);
      }
    }
  }
  return *m;
}

}  // namespace

void shareNativeKinds(const targetGen& g, targetGen& nested) {
  // The kinds read names as the target writes them (the caller gives
  // `nested` the program's bindings of `g`).
  if (g.target != nested.target) return;
  if (!g.kindMemo) g.kindMemo = std::make_shared<nativeKindMemo>();
  nested.kindMemo = g.kindMemo;
}

namespace {

class kindReader {
 public:
  kindReader(const targetGen& g, const uastExecutionGraph& graph) : g_(g), graph_(graph), memo_(memoOf(g, graph)) {}

  kindOrPending value(int64_t id, int depth) {
    if (depth > kMaxKindDepth) return kindOrPending::unknown;
    const universalDecodedCommon* c = graph_.decoded(id);
    if (c == nullptr) return kindOrPending::unknown;
    if (c->Kind == "literal") {
      const std::string& literal = c->Operation.LiteralKind;
      if (literal == "string") return kindOrPending::text;
      if (literal == "boolean") return kindOrPending::truth;
      if (oneOf(std::string_view(literal), std::array<std::string_view, 4>{"null", "missing", "na", ""})) {
        return lift(typeKind(c->Type));
      }
      return kindOrPending::number;
    }
    if (c->Kind == "binary") return binary(id, *c, depth);
    // An exact integer comparison (Go's a > b of ints) gives a truth value.
    if (c->Operation.Typed && typeKind(resultType(*c->Operation.Typed)) == nativeKind::truth) {
      return kindOrPending::truth;
    }
    if (c->Kind == "unary") {
      const std::string_view op = TrimSpace(c->Operation.Operator);
      if (op == "!" || op == "not") return kindOrPending::truth;
      if (op == "-" || op == "+") {
        Result<std::optional<int64_t>> operand = graph_.firstChild(id, {"value", "operand"});
        if (!operand.ok() || !*operand) return kindOrPending::unknown;
        const kindOrPending k = value(**operand, depth + 1);
        return k == kindOrPending::number || k == kindOrPending::pending ? k : kindOrPending::unknown;
      }
      return kindOrPending::unknown;
    }
    if (nativeKind typed = typeKind(c->Type); typed != nativeKind::unknown && c->Kind != "call") return lift(typed);
    if (c->Kind == "identifier") return name(c->Name, scopeOf(id), depth);
    if (c->Kind == "call") return call(id, *c, depth);
    if (c->Kind == "index") return indexed(id, depth);
    return kindOrPending::unknown;
  }

  // One element of a vector of truth values (`v[2]`) is a truth value;
  // an element of another vector is left unknown, as before.
  kindOrPending indexed(int64_t id, int depth) {
    Result<std::optional<int64_t>> base = graph_.one(id, "value", false);
    if (!base.ok() || !*base || graph_.many(id, "argument").size() != 1 || uastVectorValued(g_, graph_, id)) {
      return kindOrPending::unknown;
    }
    return element(**base, depth + 1) == kindOrPending::truth ? kindOrPending::truth : kindOrPending::unknown;
  }

  // The kind every element of the vector of node `id` agrees on: each
  // value of a c(...) (a vector among them by its own elements), the
  // argument of sort and rev, the texts of paste, paste0, toupper and
  // tolower, the element type of a typed list, a name by every assignment
  // of it. Unknown for anything else (a parameter, a loop's name).
  kindOrPending element(int64_t id, int depth) {
    if (depth > kMaxKindDepth) return kindOrPending::unknown;
    const universalDecodedCommon* c = graph_.decoded(id);
    if (c == nullptr) return kindOrPending::unknown;
    if (c->Kind == "literal") return value(id, depth + 1);
    if (c->Kind == "aggregate") {
      if (c->Type.Element) return lift(typeKind(*c->Type.Element));
      // An empty list holds no element: the kind is the one of what is
      // joined to it later.
      return graph_.orderedChildren(id).empty() ? kindOrPending::pending : kindOrPending::unknown;
    }
    if (c->Kind == "identifier") return elementsOfName(c->Name, depth);
    if (c->Kind != "call") return kindOrPending::unknown;
    Result<std::optional<int64_t>> callee = graph_.oneRelationNode(id, "call.calls", false);
    if (!callee.ok() || !callee->has_value()) return kindOrPending::unknown;
    const universalDecodedCommon* named = graph_.decoded(**callee);
    if (named == nullptr || named->Kind != "identifier" || g_.uastFunctions.contains(g_.name(named->Name))) {
      return kindOrPending::unknown;
    }
    const std::string_view n = named->Name;
    if (oneOf(n, std::array<std::string_view, 4>{"paste", "paste0", "toupper", "tolower"})) {
      return kindOrPending::text;
    }
    std::vector<int64_t> values;
    for (const universalChild& a : graph_.many(id, "argument")) {
      if (a.Meta.Missing) return kindOrPending::unknown;
      if (a.Meta.Name.empty()) values.push_back(a.ID);
    }
    if ((n == "sort" || n == "rev") && values.size() == 1) return element(values[0], depth + 1);
    // R's sequences hold numbers; a repetition the elements of its value
    // (its first argument, or the one named x).
    if (n == "seq" || n == "seq_len" || n == "seq_along") return kindOrPending::number;
    if (n == "rep") {
      std::optional<int64_t> x;
      for (const universalChild& a : graph_.many(id, "argument")) {
        if (a.Meta.Name == "x" || (!x && a.Meta.Name.empty())) x = a.ID;
      }
      if (!x) return kindOrPending::unknown;
      return uastVectorValued(g_, graph_, *x) ? element(*x, depth + 1) : value(*x, depth + 1);
    }
    if (n != "c") return kindOrPending::unknown;
    // An empty c() (Python's []) holds no element: the kind is the one of
    // what is joined to it later.
    if (values.empty()) return graph_.many(id, "argument").empty() ? kindOrPending::pending : kindOrPending::unknown;
    kindOrPending out = kindOrPending::pending;
    for (int64_t v : values) {
      out = agree(out, uastVectorValued(g_, graph_, v) ? element(v, depth + 1) : value(v, depth + 1));
      if (out == kindOrPending::unknown) break;
    }
    return out;
  }

  // The element kind every assignment of the source name `n` agrees on.
  kindOrPending elementsOfName(const std::string& n, int depth) {
    if (n.empty() || !closed()) return openElementsOfName(n, depth);
    return remembered(memo_.closedElementNames, std::make_pair(n, depth),
                      [&] { return openElementsOfName(n, depth); });
  }

  kindOrPending openElementsOfName(const std::string& n, int depth) {
    if (n.empty() || !elementNamesOpen_.insert(n).second) return kindOrPending::pending;
    kindOrPending out = kindOrPending::pending;
    bool any = false;
    auto carriers = memo_.named.find(n);
    const std::vector<int64_t> none;
    for (int64_t node : carriers == memo_.named.end() ? none : carriers->second) {
      const universalDecodedCommon* d = graph_.decoded(node);
      if (d == nullptr) continue;
      const bool write = d->Kind == "assign" || structuralKind(graph_, node) == "VariableDecl";
      if (!write) {
        if (memo_.parameterOf.contains(node) || (d->Kind != "identifier" && d->Kind != "call")) {
          out = kindOrPending::unknown;
          break;
        }
        continue;
      }
      Result<std::optional<int64_t>> given = graph_.firstChild(node, {"expression", "value", "initializer"});
      const std::string_view assignOp = TrimSpace(d->Operation.AssignOp);
      if (!given.ok() || !*given || (!assignOp.empty() && assignOp != "=" && assignOp != "<-" && assignOp != ":=")) {
        out = kindOrPending::unknown;
        break;
      }
      any = true;
      out = agree(out, element(**given, depth + 1));
      if (out == kindOrPending::unknown) break;
    }
    elementNamesOpen_.erase(n);
    return any ? out : kindOrPending::unknown;
  }

  // The root function node `id` belongs to; kProgramScope for the top
  // level.
  int64_t scopeOf(int64_t id) const {
    auto owner = memo_.ownerOf.find(id);
    return owner == memo_.ownerOf.end() ? kProgramScope : owner->second;
  }

  // The kind every assignment of the source name `n` read in `scope` (a
  // root function, kProgramScope or kEveryScope) agrees on, a parameter of
  // a root function counting as assigned what its calls pass, the name of a
  // loop over a vector as each of its elements; unknown for another
  // parameter or loop.
  kindOrPending name(const std::string& n, int64_t scope, int depth) {
    if (n.empty()) return kindOrPending::unknown;
    // A function's reads of a name it does not bind itself are of the
    // program's name.
    if (scope >= 0 && !memo_.ownNames.contains({scope, n})) scope = kProgramScope;
    if (!closed()) return openName(n, scope, depth);
    return remembered(memo_.closedNames, std::make_pair(std::make_pair(n, scope), depth),
                      [&] { return openName(n, scope, depth); });
  }

  // Whether carrier `node` of name `n` binds the name read in `scope`: a
  // function's own name is bound in that function alone; the program's
  // name everywhere but in the functions that bind their own (an R `<<-`
  // binds the program's name wherever it is written).
  bool inScope(int64_t node, const universalDecodedCommon& d, const std::string& n, int64_t scope) const {
    if (scope == kEveryScope) return true;
    const int64_t owner = scopeOf(node);
    if (scope >= 0) return owner == scope;
    if (owner == kProgramScope || !memo_.ownNames.contains({owner, n})) return true;
    const std::string_view assignOp = TrimSpace(d.Operation.AssignOp);
    return assignOp == "<<-" || assignOp == "->>";
  }

  kindOrPending openName(const std::string& n, int64_t scope, int depth) {
    if (!namesOpen_.insert({n, scope}).second) return kindOrPending::pending;
    kindOrPending out = kindOrPending::pending;
    bool any = false;
    auto carriers = memo_.named.find(n);
    const std::vector<int64_t> none;
    for (int64_t node : carriers == memo_.named.end() ? none : carriers->second) {
      const universalDecodedCommon* d = graph_.decoded(node);
      if (d == nullptr || !inScope(node, *d, n, scope)) continue;
      // A parameter of a root function: what its calls pass.
      if (auto p = memo_.parameterOf.find(node); p != memo_.parameterOf.end()) {
        any = true;
        out = agree(out, parameter(p->second.first, p->second.second, depth + 1));
        if (out == kindOrPending::unknown) break;
        continue;
      }
      // The name of a loop over a vector: each element the vector holds.
      if (d->Kind == "for") {
        Result<std::optional<int64_t>> sequence = graph_.one(node, "sequence", false);
        if (!sequence.ok() || !*sequence || !uastVectorValued(g_, graph_, **sequence)) {
          out = kindOrPending::unknown;
          break;
        }
        any = true;
        out = agree(out, element(**sequence, depth + 1));
        if (out == kindOrPending::unknown) break;
        continue;
      }
      const bool write = d->Kind == "assign" || structuralKind(graph_, node) == "VariableDecl";
      if (!write) {
        // A parameter or a function of that name.
        if (d->Kind != "identifier" && d->Kind != "call") out = kindOrPending::unknown;
        if (out == kindOrPending::unknown) break;
        continue;
      }
      Result<std::optional<int64_t>> given = graph_.firstChild(node, {"expression", "value", "initializer"});
      if (!given.ok() || !*given) {
        out = kindOrPending::unknown;
        break;
      }
      any = true;
      kindOrPending k = value(**given, depth + 1);
      // `n += v`: a number of numbers, a text of texts.
      const std::string_view assignOp = TrimSpace(d->Operation.AssignOp);
      if (!assignOp.empty() && assignOp != "=" && assignOp != "<-" && assignOp != ":=" && assignOp != "+=") {
        k = kindOrPending::number;
      }
      out = agree(out, k);
      if (out == kindOrPending::unknown) break;
    }
    namesOpen_.erase({n, scope});
    // A read outside every function that binds the name (a call built
    // apart from its function's tree) sees every binding of it.
    if (!any && scope == kProgramScope) return openName(n, kEveryScope, depth);
    return any ? out : kindOrPending::unknown;
  }

  kindOrPending function(int64_t functionID, int depth) {
    if (depth > kMaxKindDepth) return kindOrPending::unknown;
    if (!closed()) return openFunction(functionID, depth);
    return remembered(memo_.closedFunctions, std::make_pair(functionID, depth),
                      [&] { return openFunction(functionID, depth); });
  }

  kindOrPending openFunction(int64_t functionID, int depth) {
    // A result type the source declares (Java's boolean, Go's bool) says
    // what every return gives.
    if (const universalDecodedCommon* f = graph_.decoded(functionID); f != nullptr && f->Type.Result) {
      if (const nativeKind declared = typeKind(*f->Type.Result); declared != nativeKind::unknown) return lift(declared);
    }
    if (!functionsOpen_.insert(functionID).second) return kindOrPending::pending;
    kindOrPending out = kindOrPending::pending;
    bool any = false;
    Result<std::optional<int64_t>> body = graph_.one(functionID, "body", false);
    if (body.ok() && body->has_value()) {
      for (int64_t n : uastSubtreePreorder(graph_, **body, false)) {
        if (graph_.kindOf(n) != "return") continue;
        Result<std::optional<int64_t>> given = graph_.firstChild(n, {"expression", "value"});
        if (!given.ok() || !*given) {
          out = kindOrPending::unknown;
          break;
        }
        any = true;
        out = agree(out, value(**given, depth + 1));
        if (out == kindOrPending::unknown) break;
      }
    }
    functionsOpen_.erase(functionID);
    return any ? out : kindOrPending::unknown;
  }

  // The kind every call of root function `functionID` passes as its
  // parameter `index` (its default where a call leaves it out): unknown for
  // a function also read as a value (called where this cannot see), a
  // variadic parameter, a call binding none to it, or none at all.
  kindOrPending parameter(int64_t functionID, std::size_t index, int depth) {
    if (depth > kMaxKindDepth || memo_.escaping.contains(functionID)) return kindOrPending::unknown;
    const std::vector<universalChild>& params = graph_.many(functionID, "parameter");
    if (index >= params.size()) return kindOrPending::unknown;
    for (const universalChild& p : params) {
      const universalDecodedCommon* d = graph_.decoded(p.ID);
      if (d == nullptr) return kindOrPending::unknown;
      const std::string_view mode = TrimSpace(d->Operation.ParameterMode);
      if (mode.starts_with("variadic")) return kindOrPending::unknown;
    }
    const std::pair<int64_t, std::size_t> key{functionID, index};
    if (!parametersOpen_.insert(key).second) return kindOrPending::pending;
    kindOrPending out = kindOrPending::pending;
    bool any = false;
    Result<std::optional<int64_t>> fallback = graph_.one(params[index].ID, "default", false);
    const bool defaulted = fallback.ok() && fallback->has_value();
    if (defaulted) {
      any = true;
      out = agree(out, value(**fallback, depth + 1));
    }
    auto calls = memo_.callsOf.find(functionID);
    const std::vector<int64_t> none;
    for (int64_t call : calls == memo_.callsOf.end() ? none : calls->second) {
      if (out == kindOrPending::unknown) break;
      const std::optional<int64_t> argument = boundArgument(call, params, index);
      if (!argument) {
        if (!defaulted) out = kindOrPending::unknown;
        continue;
      }
      any = true;
      out = agree(out, value(*argument, depth + 1));
    }
    parametersOpen_.erase(key);
    return any ? out : kindOrPending::unknown;
  }

 private:
  // Whether no question is open: an answer then depends on its question
  // and depth alone, and is kept for the generation.
  bool closed() const {
    return namesOpen_.empty() && elementNamesOpen_.empty() && functionsOpen_.empty() && parametersOpen_.empty();
  }

  template <class Key, class Ask>
  kindOrPending remembered(std::map<Key, int>& answers, const Key& key, Ask ask) {
    if (auto known = answers.find(key); known != answers.end()) return static_cast<kindOrPending>(known->second);
    const kindOrPending out = ask();
    answers.emplace(key, static_cast<int>(out));
    return out;
  }

  // The argument node call `call` binds to parameter `index` of `params`:
  // a named argument by its name, the others by position among the
  // parameters no name took; none where the call leaves it out.
  std::optional<int64_t> boundArgument(int64_t call, const std::vector<universalChild>& params, std::size_t index) {
    const std::vector<universalChild>& arguments = graph_.many(call, "argument");
    std::vector<bool> named(params.size(), false);
    for (const universalChild& a : arguments) {
      if (a.Meta.Name.empty()) continue;
      for (std::size_t i = 0; i < params.size(); ++i) {
        const universalDecodedCommon* d = graph_.decoded(params[i].ID);
        if (d != nullptr && d->Name == a.Meta.Name) {
          if (i == index) return a.Meta.Missing ? std::nullopt : std::optional<int64_t>(a.ID);
          named[i] = true;
        }
      }
    }
    if (named[index]) return std::nullopt;
    std::size_t position = 0;
    for (const universalChild& a : arguments) {
      if (!a.Meta.Name.empty()) continue;
      while (position < params.size() && named[position]) ++position;
      if (position == index) return a.Meta.Missing ? std::nullopt : std::optional<int64_t>(a.ID);
      ++position;
    }
    return std::nullopt;
  }

  kindOrPending binary(int64_t id, const universalDecodedCommon& c, int depth) {
    if (textConcatenation(c)) return kindOrPending::text;
    const std::string_view op = TrimSpace(c.Operation.Operator);
    if (comparisonOrConnective(op)) return kindOrPending::truth;
    Result<std::optional<int64_t>> left = graph_.one(id, "left", false);
    Result<std::optional<int64_t>> right = graph_.one(id, "right", false);
    if (!left.ok() || !right.ok() || !*left || !*right) return kindOrPending::unknown;
    if (arithmetic(op)) return kindOrPending::number;
    if (op != "+") return kindOrPending::unknown;
    // A `+` not marked as a join: a number when both sides are.
    const kindOrPending a = value(**left, depth + 1);
    const kindOrPending b = value(**right, depth + 1);
    const kindOrPending both = agree(a, b);
    return both == kindOrPending::number || both == kindOrPending::pending ? both : kindOrPending::unknown;
  }

  kindOrPending call(int64_t id, const universalDecodedCommon& c, int depth) {
    Result<std::optional<int64_t>> callee = graph_.oneRelationNode(id, "call.calls", false);
    if (!callee.ok() || !callee->has_value()) return lift(typeKind(c.Type));
    const universalDecodedCommon* named = graph_.decoded(**callee);
    if (named == nullptr || named->Kind != "identifier") return lift(typeKind(c.Type));
    // A program function: what its returns give, else the result type
    // its checker gave it (a Go function's bool).
    if (auto found = g_.uastFunctions.find(g_.name(named->Name)); found != g_.uastFunctions.end()) {
      const kindOrPending returned = function(found->second, depth + 1);
      if (returned != kindOrPending::unknown || named->Type.Result == nullptr) return returned;
      return lift(typeKind(*named->Type.Result));
    }
    if (nativeKind typed = typeKind(c.Type); typed != nativeKind::unknown) return lift(typed);
    if (named->Type.Result != nullptr && named->Type.Kind == "function") {
      if (nativeKind typed = typeKind(*named->Type.Result); typed != nativeKind::unknown) return lift(typed);
    }
    return lift(builtinCallKind(named->Name));
  }

  const targetGen& g_;
  const uastExecutionGraph& graph_;
  nativeKindMemo& memo_;
  std::set<std::pair<std::string, int64_t>> namesOpen_;
  std::set<std::string> elementNamesOpen_;
  std::set<int64_t> functionsOpen_;
  std::set<std::pair<int64_t, std::size_t>> parametersOpen_;
};

// The zero a number of node `id` is compared with.
std::string zeroFor(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  return c != nullptr && integerType(c->Type) ? "0" : "0.0";
}

}  // namespace

// A question is answered from its first depth with nothing open, so its
// settled answer holds for the whole generation.
nativeKind nativeValueKind(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  kindReader reader(g, graph);
  auto [known, fresh] = memoOf(g, graph).values.emplace(id, nativeKind::unknown);
  if (fresh) known->second = settle(reader.value(id, 0));
  return known->second;
}

nativeKind nativeElementKind(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  kindReader reader(g, graph);
  return settle(reader.element(id, 0));
}

nativeKind nativeNameKind(const targetGen& g, const uastExecutionGraph& graph, const std::string& name) {
  kindReader reader(g, graph);
  auto [known, fresh] = memoOf(g, graph).names.emplace(name, nativeKind::unknown);
  if (fresh) known->second = settle(reader.name(name, kEveryScope, 0));
  return known->second;
}

nativeKind nativeFunctionResultKind(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID) {
  kindReader reader(g, graph);
  auto [known, fresh] = memoOf(g, graph).results.emplace(functionID, nativeKind::unknown);
  if (fresh) known->second = settle(reader.function(functionID, 0));
  return known->second;
}

nativeKind nativeParameterKind(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID,
                               std::size_t index) {
  const std::vector<universalChild>& params = graph.many(functionID, "parameter");
  if (index >= params.size()) return nativeKind::unknown;
  const universalDecodedCommon* p = graph.decoded(params[index].ID);
  if (p == nullptr || p->Name.empty() || !memoOf(g, graph).parameterOf.contains(params[index].ID)) {
    return nativeKind::unknown;
  }
  // The parameter is a name of its function's own.
  kindReader reader(g, graph);
  return settle(reader.name(p->Name, functionID, 0));
}

bool givesInferredText(const targetGen& g, const uastExecutionGraph& graph, int64_t functionID) {
  const universalDecodedCommon* f = graph.decoded(functionID);
  if (f == nullptr || f->Type.Result) return false;
  return nativeFunctionResultKind(g, graph, functionID) == nativeKind::text;
}

bool strictConditionTarget(std::string_view target) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  return descriptor != nullptr && descriptor->statementForms.strictConditions;
}

namespace {

// Whether the program's source holds a text true when it is not empty
// (Python's; in R a text as a condition is an error, in C a pointer tests
// itself).
bool textsTruthy(const uastExecutionGraph& graph) {
  return graph.document != nullptr && LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::TruthyTexts);
}

// The test that the text `text` is (`empty` false) or is not empty; empty
// where the target tests a text itself.
std::string textTest(const targetGen& g, const std::string& text, bool empty) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  if (descriptor == nullptr) return "";
  const targets::StatementForms& forms = descriptor->statementForms;
  return targets::fillForm(empty ? forms.textEmpty : forms.textNotEmpty, {text});
}

}  // namespace

std::string nativeTruthTest(const targetGen& g, const uastExecutionGraph& graph, int64_t id, const std::string& text) {
  if (!g.nativeDirect) return text;
  const nativeKind kind = nativeValueKind(g, graph, id);
  if (kind == nativeKind::text && textsTruthy(graph)) {
    const std::string test = textTest(g, text, false);
    return test.empty() ? text : test;
  }
  if (kind != nativeKind::number || !strictConditionTarget(g.target)) return text;
  return "(" + text + " != " + zeroFor(graph, id) + ")";
}

std::string nativeNumberNegation(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                 const std::string& text) {
  if (!g.nativeDirect) return "";
  const nativeKind kind = nativeValueKind(g, graph, id);
  if (kind == nativeKind::text && textsTruthy(graph)) return textTest(g, text, true);
  if (kind != nativeKind::number || !strictConditionTarget(g.target)) return "";
  return "(" + text + " == " + zeroFor(graph, id) + ")";
}

bool sourceIntegerValue(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  auto kind = c->Attributes.find("value.kind");
  return kind != c->Attributes.end() && kind->second.is_string() && kind->second.text() == "integer";
}

bool integerNegativeZero(const uastExecutionGraph& graph, int64_t id) {
  if (!sourceIntegerValue(graph, id)) return false;
  const universalDecodedCommon* c = graph.decoded(id);
  const std::string_view op = TrimSpace(c->Operation.Operator);
  if (c->Kind == "binary") {
    return oneOf(op, std::array<std::string_view, 8>{"*", "/", "%", "%%", "%/%", "//", "div", "mod"});
  }
  if (c->Kind == "unary") {
    if (op != "-") return false;
    Result<std::optional<int64_t>> operand = graph.firstChild(id, {"value", "operand"});
    if (!operand.ok() || !*operand) return true;
    const universalDecodedCommon* o = graph.decoded(**operand);
    if (o == nullptr || o->Kind != "literal") return true;
    // -5 is never a negative zero; -0 may be one.
    return TrimSpace(o->Operation.Text).find_first_of("123456789") == std::string_view::npos;
  }
  if (c->Kind != "call") return false;
  Result<std::optional<int64_t>> callee = graph.oneRelationNode(id, "call.calls", false);
  if (!callee.ok() || !*callee) return false;
  const universalDecodedCommon* called = graph.decoded(**callee);
  return called != nullptr && called->Kind == "identifier" &&
         oneOf(std::string_view(called->Name),
               std::array<std::string_view, 5>{"trunc", "as.integer", "floor", "ceiling", "round"});
}

bool inexactIntegerLiteral(const universalDecodedCommon& c) {
  auto kind = c.Attributes.find("value.kind");
  if (c.Kind != "literal" || kind == c.Attributes.end() || !kind->second.is_string() ||
      kind->second.text() != "integer") {
    return false;
  }
  std::string digits;
  for (char ch : TrimSpace(c.Operation.Text)) {
    if (ch >= '0' && ch <= '9') {
      if (!digits.empty() || ch != '0') digits += ch;
    } else if (ch != '_' && ch != '-' && ch != '+' && ch != 'L' && ch != 'l') {
      return false;
    }
  }
  return digits.size() > 16 || (digits.size() == 16 && digits > "9007199254740992");
}

bool sourceFloatValue(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return false;
  auto kind = c->Attributes.find("value.kind");
  return kind != c->Attributes.end() && kind->second.is_string() && kind->second.text() == "float";
}

bool sourceSingleFloat(const uastExecutionGraph& graph, int64_t id) {
  if (!sourceFloatValue(graph, id)) return false;
  const universalDecodedCommon* c = graph.decoded(id);
  auto bits = c->Attributes.find("value.bits");
  return bits != c->Attributes.end() && bits->second.is_string() && bits->second.text() == "32";
}

std::string integerDigitsForm(std::string_view target, const std::string& value) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return "";
  return targets::fillForm(descriptor->statementForms.integerDigits, {value});
}

}  // namespace qm
