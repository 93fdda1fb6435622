// The state of one generation of target source text, shared by every
// statement and expression writer of that generation, and the small
// primitives that act on it: writing a line, mapping a source name to a
// target name, first and later assignments, conditions, fresh names and
// let-expressions. A record serves exactly one generation and is dropped
// with it.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qm {

// One name bound to a value text inside a let-expression.
struct valueBinding {
  std::string Name;
  std::string Value;
};

// The restorable part of a generation, deep-copied (the hybrid statement
// writer tries a statement natively and puts this back on failure). The body
// only grows while a statement is written, so its length stands for it.
struct targetGenCheckpoint {
  std::size_t bodyLength = 0;
  int indent = 0;
  int temp = 0;
  std::vector<std::set<std::string>> declared;
  std::vector<std::map<std::string, std::string>> bindings;
  std::vector<std::string> helperRequirements;
  std::map<std::string, std::string> helperSources;
  std::set<std::string> usedNames;
  std::set<std::string> cValues;
  std::set<std::string> directVectors;
  std::set<int64_t> uastActiveInline;
  std::vector<bool> breakContexts;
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
  std::vector<std::set<std::string>> declared{{}};
  std::set<std::string> funcs;                               // target names of the root functions
  std::map<std::string, int64_t> inlineFunctions;            // not consulted by UAST generation
  std::vector<std::map<std::string, std::string>> bindings;  // name substitutions of inline expansion
  int temp = 0;                                              // counter of generated names
  std::set<int64_t> activeInline;                            // not consulted by UAST generation
  std::vector<std::string> helpers;                          // not used by UAST generation
  std::vector<std::string> helperRequirements;               // helper ids in first-required order
  std::map<std::string, std::string> helperSources;          // helper id -> its source text
  std::set<std::string> usedNames;                           // names a generated name must avoid
  std::set<std::string> cValues;                             // names C holds as runtime values
  std::set<std::string> directVectors;                       // native names bound to a c(...) vector
  bool nativeDirect = false;
  bool hybridFallback = false;
  bool runtimeUsed = false;
  std::map<std::string, int> generatedAt;        // fresh name -> the counter that made it
  std::map<std::string, int64_t> uastFunctions;  // root function target name -> node id
  std::set<std::string> uastInline;              // root functions that may be expanded inline
  std::set<int64_t> uastActiveInline;            // function nodes being expanded inline
  std::vector<bool> breakContexts;               // true: a break here is implicit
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

  // The text a condition tests: unchanged in native form (csharp excepted),
  // the target's truth call in runtime form.
  std::string condition(std::string_view e) const;

  // A generated name of the kind, "__zdo_<kind>_<n>" ("zdot<kind><n>" for
  // nim), skipping every used name; recorded as used.
  std::string freshName(std::string_view kind);

  // One target expression that binds the values in order and yields
  // `result`; `result` itself without bindings; empty for r and unknown
  // targets. C lifts a helper function (registered with the generation)
  // whose parameters are the captured value names.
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
