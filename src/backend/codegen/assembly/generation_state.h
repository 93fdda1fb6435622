// The state of one generation of target source text, shared by every
// statement and expression writer of that generation, and the small
// primitives that act on it: writing a line, mapping a source name to a
// target name, first and later assignments, conditions, fresh names and
// let-expressions. A record serves exactly one generation and is dropped
// with it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <memory>

namespace qm {

// A set of names that remembers the order in which names entered it, so
// that a checkpoint of it is one number and a restore takes out what came
// in after. Names only ever enter (there is no erase); copies keep their
// record.
class nameSet {
 public:
  using const_iterator = std::set<std::string, std::less<>>::const_iterator;
  using iterator = const_iterator;
  using value_type = std::string;

  nameSet() = default;
  nameSet(std::initializer_list<std::string> names) { insert(names.begin(), names.end()); }
  nameSet(const std::set<std::string>& names) { insert(names.begin(), names.end()); }  // NOLINT: implicit by design
  template <class It>
  nameSet(It first, It last) {
    insert(first, last);
  }

  std::pair<const_iterator, bool> insert(const std::string& name) {
    auto inserted = names_.insert(name);
    if (inserted.second) entered_.push_back(name);
    return inserted;
  }
  template <class It>
  void insert(It first, It last) {
    for (; first != last; ++first) insert(std::string(*first));
  }
  bool contains(std::string_view name) const { return names_.find(name) != names_.end(); }
  std::size_t count(std::string_view name) const { return contains(name) ? 1 : 0; }
  const_iterator find(std::string_view name) const { return names_.find(name); }
  const_iterator begin() const { return names_.begin(); }
  const_iterator end() const { return names_.end(); }
  std::size_t size() const { return names_.size(); }
  bool empty() const { return names_.empty(); }

  // How many names have entered so far; `rollback` takes out every name
  // that entered after `mark`.
  std::size_t mark() const { return entered_.size(); }
  void rollback(std::size_t mark) {
    while (entered_.size() > mark) {
      names_.erase(entered_.back());
      entered_.pop_back();
    }
  }

  friend bool operator==(const nameSet& a, const nameSet& b) { return a.names_ == b.names_; }
  friend bool operator==(const nameSet& a, const std::set<std::string>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  std::set<std::string, std::less<>> names_;
  std::vector<std::string> entered_;
};

// One name bound to a value text inside a let-expression. Without a name
// the value is run for its effect only (a call standing as a statement,
// whose result may be void or several values): written as a statement
// where the target's let form has one, else bound to a fresh name.
struct valueBinding {
  std::string Name;
  std::string Value;
};

// The restorable part of a generation (the hybrid statement writer tries a
// statement natively and puts this back on failure). While a statement is
// written the body and the name sets only grow and the scopes below the
// current ones stay, so the body's length and each set's mark stand for
// them: a checkpoint costs what the bindings, helpers and flags cost, not
// what the program has written so far. The rest is copied.
// What a `break` does where it stands: the innermost loop or switch clause
// around it. A loop's break is written as it is; a break of a switch clause
// is dropped when the clause ends there anyway, and otherwise written as
// `exit`, the statement that leaves the whole switch.
struct breakContext {
  bool clause = false;          // a switch clause, not a loop
  std::string exit;             // empty: the clause's breaks are dropped
  bool catchesContinue = false; // the exit's form would catch a `continue` of an enclosing loop
  int exits = 0;                // exits written so far
};

struct targetGenCheckpoint {
  std::size_t bodyLength = 0;
  int indent = 0;
  int temp = 0;
  std::vector<std::size_t> declared;  // the mark of each scope
  std::vector<std::map<std::string, std::string>> bindings;
  std::vector<std::string> helperRequirements;
  std::map<std::string, std::string> helperSources;
  std::size_t usedNames = 0;
  std::size_t cValues = 0;
  std::size_t directVectors = 0;
  std::size_t vectorNames = 0;
  std::size_t runtimeVectors = 0;
  std::set<int64_t> uastActiveInline;
  std::set<std::string> uastDeclaredAhead;
  std::vector<breakContext> breakContexts;
  bool runtimeUsed = false;
};

struct targetGen {
  std::string source;      // stays empty for generation from a UAST
  std::string evaluation;  // the program's evaluation-order contract
  std::string target;      // the target id, compared byte for byte
  int indent = 0;          // indentation level; `line` writes four spaces per level
  std::string b;           // the body text being generated
  // Scopes of declared target names, innermost last; never empty while
  // statements are written.
  std::vector<nameSet> declared{{}};
  std::set<std::string> funcs;                               // target names of the root functions
  std::map<std::string, int64_t> inlineFunctions;            // not consulted by UAST generation
  std::vector<std::map<std::string, std::string>> bindings;  // name substitutions of inline expansion
  // Fresh names a function's own parameter or local was renamed to (a
  // binding of `bindings` to one of them renames assignments too).
  std::set<std::string, std::less<>> renamedLocals;
  int temp = 0;                                              // counter of generated names
  std::set<int64_t> activeInline;                            // not consulted by UAST generation
  std::vector<std::string> helpers;                          // not used by UAST generation
  std::vector<std::string> helperRequirements;               // helper ids in first-required order
  std::map<std::string, std::string> helperSources;          // helper id -> its source text
  nameSet usedNames;                                         // names a generated name must avoid
  // The source names the program binds (variables, functions, parameters):
  // a predeclared name of the target among them is renamed (target_spec.h).
  std::set<std::string, std::less<>> programBindings;
  nameSet cValues;                                           // names C holds as runtime values
  nameSet directVectors;                                     // native names bound to a c(...) vector
  nameSet vectorNames;                                       // native names bound to any vector value
  nameSet runtimeVectors;                                    // runtime-form names bound to a vector value
  std::map<std::string, std::string> cTypes;                 // C names declared with a type other than double,
                                                             // Zig names of texts ("const char*")
  std::map<std::string, std::string> cArrayElements;         // C arrays whose elements are not doubles -> type
  // C: the vector parameters of the function being written, each a pointer
  // to the first element beside a parameter holding the count -> its name.
  std::map<std::string, std::string> cVectorLengths;
  std::string cResultType;                                   // C: the result type of the function being written
  nameSet cTextParameters;                                   // C: the text parameters of the function being written
  // C: the text parameters the function assigns, which hold their text from
  // the function's start, in first-assigned order.
  std::vector<std::string> cHeldParameters;
  bool nativeDirect = false;
  bool hybridFallback = false;
  bool runtimeUsed = false;
  // Source names a root statement written in runtime form by the hybrid
  // retry binds or reads: they hold runtime values from then on. A name an
  // earlier native statement had already bound sets `hybridRestart`: the
  // generation is then run again with the names held from the start.
  std::set<std::string> runtimeHeld;
  bool hybridRestart = false;
  std::map<std::string, int> generatedAt;        // fresh name -> the counter that made it
  std::map<std::string, int64_t> uastFunctions;  // root function target name -> node id
  std::set<std::string> uastInline;              // root functions that may be expanded inline
  // Program functions written in their native form over numbers only: a
  // runtime-form statement after them calls them with plain numbers.
  std::set<std::string> nativeNumberFunctions;
  std::set<std::string> uastRecursive;           // root functions that reach themselves through calls
  // Root function -> the root functions its body calls by name, reached
  // through the calls of functions expanded in place.
  std::map<std::string, std::set<std::string>> uastCallees;
  // Root functions a function written before them calls: where a target
  // binds a name only from its declaration on, they are declared first.
  std::set<std::string> uastAhead;
  std::set<std::string> uastDeclaredAhead;       // root functions whose declaration is written
  // Locals a closure reads that are assigned again: where a closure cannot
  // read a local that changes after it (Rust's borrow, Java's effectively
  // final locals), they live in a shared cell that every read and write
  // goes through (function_values.h).
  std::set<std::string> cells;
  std::set<int64_t> uastActiveInline;            // function nodes being expanded inline
  std::vector<breakContext> breakContexts;       // innermost last
  // Whole-graph facts of the graph being written, gathered on first use
  // (expression_emission.h).
  std::shared_ptr<const struct EmissionGraphIndex> graphIndex;
  // The kinds of value the native forms have asked about, with the index
  // they read names through (native_value_kinds.h); kept with the
  // generation, which the answers do not change.
  mutable std::shared_ptr<struct nativeKindMemo> kindMemo;
  std::string entryBinding;                      // target name of the entry function
  bool entryWrapper = false;
  // Statement and expression levels being written (bounded by
  // `kMaxEmissionNesting`); a nested generation starts from its parent's.
  int depth = 0;
  // Flow nodes an inline expansion may still lower: set when a top-level
  // inline call starts and shared by every lowering nested in it; -1
  // outside an expansion.
  int flowBudget = -1;

  // Appends four spaces per indentation level, `s` and a line feed to `b`.
  void line(std::string_view s);

  // The target identifier of a source name: a name beginning with a NUL
  // byte is final; otherwise the target profile's resolver, or `safeName`
  // for a target without a profile.
  std::string name(std::string_view s) const;

  // The runtime-form assignment: a re-assignment when some scope (innermost
  // outward) declares `n`, else declares `n` in the innermost scope.
  std::string assignment(const std::string& n, std::string_view e);

  // The target name an assignment to target name `n` writes: the fresh name
  // the innermost binding of `n` renames it to, else `n` itself.
  std::string assignedName(const std::string& n) const;

  // The text a condition tests: unchanged in native form (csharp excepted),
  // the target's truth call in runtime form.
  std::string condition(std::string_view e) const;

  // A generated name of the kind, "__zdo_<kind>_<n>" ("zdot<kind><n>" for
  // nim and r, where a name cannot begin with an underscore), skipping every
  // used name; recorded as used.
  std::string freshName(std::string_view kind);

  // One target expression that binds the values in order and yields
  // `result`; `result` itself without bindings; empty for unknown targets.
  // R evaluates the bindings in a local environment; C lifts a helper
  // function (registered with the generation) whose parameters are the
  // captured value names. A binding without a name is a statement (see
  // `valueBinding`).
  std::string letExpression(const std::vector<valueBinding>& bindings, std::string_view result);

  // Records a helper under `id` once: the first text recorded stays.
  void requireHelper(const std::string& id, std::string text);

  // The texts of the required helpers in requirement order, empty ones left
  // out.
  std::vector<std::string> helperTexts() const;

  targetGenCheckpoint checkpoint() const;
  void restore(const targetGenCheckpoint& saved);
};

}  // namespace qm
