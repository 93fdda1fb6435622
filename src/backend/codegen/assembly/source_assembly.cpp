// Target source assembly: the set-up of one generation, the entry wrapper of
// each target around the root statements, and the joining of head, helper
// texts and body.
#include "backend/codegen/assembly/source_assembly.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/assembly/layout.h"
#include "backend/codegen/assembly/rsource.h"
#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/runtime/runtime_functions.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/native/statement_emission.h"
#include "backend/codegen/runtime/hybrid_statements.h"
#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/codegen/targets/targets.h"
#include "backend/exec/function_flow.h"
#include "lang/language.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm {

using unicode::ToLower;
using unicode::TrimSpace;

namespace {

using L = LanguageId;
using Graph = uastExecutionGraph;

// The raw name the document binds to its entry point, or empty.
std::string entryBindingOf(const Graph& graph) {
  const UniversalASTDocument* doc = graph.document;
  if (doc == nullptr || doc->Origin.EntryPoint.empty()) return "";
  auto ext = doc->Extensions.find("function_entry_bindings");
  if (ext == doc->Extensions.end() || !ext->second.is_object()) return "";
  const json::Value* entry = ext->second.Find(doc->Origin.EntryPoint);
  if (entry == nullptr || !entry->is_string()) return "";
  return entry->text();
}

// The registered functions each registered function's subtree calls by
// name: the calls whose callee is an identifier naming a registered
// function.
std::map<std::string, std::set<std::string>> directCalls(const targetGen& g, const Graph& graph) {
  std::map<std::string, std::set<std::string>> calls;
  for (const auto& [name, id] : g.uastFunctions) {
    std::set<std::string>& out = calls[name];
    for (int64_t n : uastSubtreePreorder(graph, id, false)) {
      if (graph.kindOf(n) != "call") continue;
      auto callee = graph.oneRelationNode(n, "call.calls", false);
      if (!callee.ok() || !*callee || graph.kindOf(**callee) != "identifier") continue;
      const universalDecodedCommon* c = graph.decoded(**callee);
      if (c == nullptr) continue;
      std::string target = g.name(c->Name);
      if (g.uastFunctions.contains(target)) out.insert(std::move(target));
    }
  }
  return calls;
}

// The registered functions that reach themselves through calls of
// registered functions (directly or through others). Expanding such a call
// in place would never end, so they stay functions of the target. The
// search keeps its own stack.
std::set<std::string> recursiveFunctions(const std::map<std::string, std::set<std::string>>& calls) {
  std::set<std::string> recursive;
  for (const auto& [start, first] : calls) {
    std::set<std::string> seen;
    std::vector<std::string> stack(first.begin(), first.end());
    while (!stack.empty()) {
      std::string name = std::move(stack.back());
      stack.pop_back();
      if (name == start) {
        recursive.insert(start);
        break;
      }
      if (!seen.insert(name).second) continue;
      auto next = calls.find(name);
      if (next != calls.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
    }
  }
  return recursive;
}

// The functions each function's text calls by name: its direct callees,
// and for a callee expanded in place the callees of that one, and so on.
std::map<std::string, std::set<std::string>> calleesByName(const targetGen& g,
                                                           const std::map<std::string, std::set<std::string>>& calls) {
  std::map<std::string, std::set<std::string>> out;
  for (const auto& [start, first] : calls) {
    std::set<std::string>& named = out[start];
    std::set<std::string> seen;
    std::vector<std::string> stack(first.begin(), first.end());
    while (!stack.empty()) {
      std::string name = std::move(stack.back());
      stack.pop_back();
      if (!seen.insert(name).second) continue;
      if (!g.uastInline.contains(name)) {
        named.insert(name);
        continue;
      }
      auto next = calls.find(name);
      if (next != calls.end()) stack.insert(stack.end(), next->second.begin(), next->second.end());
    }
  }
  return out;
}

// Whether the body of function `id` handles a function value: it defines a
// function (a closure), reads a program function other than by calling it,
// calls a name it binds (a parameter or a local), or passes a parameter on
// where a function is expected. An expansion in place
// binds each assigned name afresh, so a closure would keep reading the
// value its name had first, and its bindings are typed as numbers.
bool handlesFunctionValues(targetGen& g, const Graph& graph, int64_t id) {
  Result<std::optional<int64_t>> body = graph.one(id, "body", false);
  if (!body.ok() || !body->has_value()) return false;
  // A parameter holding a function: the expansion's bindings are numbers.
  if (!uastFunctionParameters(graph, id).empty()) return true;
  std::set<std::string> local;
  for (const std::string& p : uastParameterNames(g, graph, id)) local.insert(p);
  const std::vector<int64_t> walk = uastSubtreePreorder(graph, **body, false);
  std::set<int64_t> callees;
  for (int64_t n : walk) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr) continue;
    if (d->Kind == "function") return true;
    if (d->Kind == "assign" && !d->Name.empty()) local.insert(g.name(d->Name));
    if (d->Kind != "call") continue;
    Result<std::optional<int64_t>> callee = graph.oneRelationNode(n, "call.calls", false);
    if (callee.ok() && callee->has_value()) callees.insert(**callee);
  }
  for (int64_t n : walk) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Kind != "identifier" || d->Name.empty()) continue;
    const std::string name = g.name(d->Name);
    if (callees.contains(n) ? local.contains(name) : g.uastFunctions.contains(name)) return true;
  }
  return false;
}

// The name the program declares without a value (assigns null) and assigns
// a function value (a function, or a name holding one) elsewhere; "" for
// none.
std::string functionAssignedAfterNull(const Graph& graph) {
  std::set<std::string> nulls;
  std::set<std::string> functions;
  std::vector<std::pair<std::string, std::string>> copies;  // name <- other name
  for (int64_t n : graph.order) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Kind != "assign" || d->Name.empty()) continue;
    Result<std::optional<int64_t>> value = graph.firstChild(n, {"expression", "value"});
    if (!value.ok() || !value->has_value()) continue;
    const universalDecodedCommon* v = graph.decoded(**value);
    if (v == nullptr) continue;
    if (v->Kind == "literal" && v->Operation.LiteralKind == "null") nulls.insert(d->Name);
    if (v->Kind == "function") functions.insert(d->Name);
    if (v->Kind == "identifier" && !v->Name.empty()) copies.emplace_back(d->Name, v->Name);
  }
  for (const auto& [name, other] : copies) {
    if (functions.contains(other)) functions.insert(name);
  }
  for (const std::string& name : nulls) {
    if (functions.contains(name)) return name;
  }
  return "";
}

// The vector an element store of the program writes into (R's `v[i] <- x`),
// as the program names it; "" for none.
std::string storedVector(const Graph& graph) {
  for (int64_t n : graph.order) {
    const universalDecodedCommon* d = graph.decoded(n);
    if (d == nullptr || d->Kind != "assign" || !d->Name.empty()) continue;
    Result<std::optional<int64_t>> store = graph.one(n, "target", false);
    if (!store.ok() || !store->has_value() || graph.kindOf(**store) != "index") continue;
    Result<std::optional<int64_t>> base = graph.one(**store, "value", false);
    if (!base.ok() || !base->has_value()) continue;
    const universalDecodedCommon* b = graph.decoded(**base);
    if (b != nullptr && b->Kind == "identifier" && !b->Name.empty()) return b->Name;
  }
  return "";
}

// Registers the program's root functions (named function statements and
// assignments of a function value).
Error registerRootFunctions(targetGen& g, const Graph& graph) {
  // The place of each function among the root functions (the last
  // definition of a name counts).
  std::map<std::string, std::size_t> position;
  std::size_t defined = 0;
  for (const universalChild& child : graph.many(graph.root, "statement")) {
    const universalDecodedCommon* c = graph.decoded(child.ID);
    if (c == nullptr) continue;
    std::optional<std::pair<int64_t, std::string>> found;
    if (c->Kind == "function" && !c->Name.empty()) {
      found.emplace(child.ID, g.name(c->Name));
    } else if (c->Kind == "assign") {
      QM_TRY_ASSIGN(std::optional<int64_t> value, graph.one(child.ID, "expression", false));
      if (!value) {
        QM_TRY_ASSIGN(value, graph.one(child.ID, "value", false));
      }
      if (value && graph.kindOf(*value) == "function") found.emplace(*value, g.name(c->Name));
    }
    if (!found || found->first < 0 || found->second.empty()) continue;
    const auto& [id, name] = *found;
    position[name] = defined++;
    g.funcs.insert(name);
    g.uastFunctions[name] = id;
    // C and C++ write a function with typed parameters or result as a
    // function of its own: an expansion in place would hold every value as a
    // double.
    const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
    const bool typedC =
        descriptor != nullptr && descriptor->nativeTypes.typedFunctions && cTypedSignature(graph, id);
    // A loop or a switch has no expression form: such a function is
    // written as a function of its own.
    if (!typedC && buildUASTFunctionFlow(&graph, id).ok() && !uastFunctionRequiresStatementClosure(graph, id)) {
      g.uastInline.insert(name);
    }
  }
  for (const auto& [name, id] : g.uastFunctions) {
    if (handlesFunctionValues(g, graph, id)) g.uastInline.erase(name);
  }
  // An expansion in place binds R's stored vector as a value of its own:
  // a function storing into an element is written as a function.
  if (graph.document != nullptr && LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::ValueVectors)) {
    for (const auto& [name, id] : g.uastFunctions) {
      for (int64_t n : uastSubtreePreorder(graph, id, false)) {
        const universalDecodedCommon* d = graph.decoded(n);
        if (d == nullptr || d->Kind != "assign" || !d->Name.empty()) continue;
        Result<std::optional<int64_t>> store = graph.one(n, "target", false);
        if (store.ok() && *store) {
          g.uastInline.erase(name);
          break;
        }
      }
    }
  }
  const std::map<std::string, std::set<std::string>> calls = directCalls(g, graph);
  g.uastRecursive = recursiveFunctions(calls);
  for (const std::string& name : g.uastRecursive) g.uastInline.erase(name);
  // The typed expansions in place bind numbers and give a number: a
  // function giving a text or a truth value, or taking a text or a truth
  // value, is written as a function of its own, whose result and parameters
  // are declared so.
  const targets::TargetDescriptor* target = targets::targetDescriptor(g.target);
  if (target != nullptr && target->nativeTypes.expansionsBindNumbersOnly) {
    auto typedOtherwise = [&](int64_t id) {
      if (givesInferredText(g, graph, id)) return true;
      if (nativeFunctionResultKind(g, graph, id) == nativeKind::truth) return true;
      for (std::size_t i = 0; i < graph.many(id, "parameter").size(); ++i) {
        const nativeKind kind = nativeParameterKind(g, graph, id, i);
        if (kind == nativeKind::text || kind == nativeKind::truth) return true;
      }
      return false;
    };
    for (const auto& [name, id] : g.uastFunctions) {
      if (g.uastInline.contains(name) && typedOtherwise(id)) g.uastInline.erase(name);
    }
  }
  g.uastCallees = calleesByName(g, calls);
  for (const auto& [caller, callees] : g.uastCallees) {
    for (const std::string& callee : callees) {
      if (position[callee] > position[caller]) g.uastAhead.insert(callee);
    }
  }
  return Error();
}

Error rootStatements(targetGen& g, const Graph& graph) {
  return uastStatementSequence(g, graph, graph.many(graph.root, "statement"));
}

// The function a root statement defines (a named function statement or an
// assignment of a function value): its node id and raw name.
std::optional<std::pair<int64_t, std::string>> rootFunction(const Graph& graph, int64_t statement) {
  const universalDecodedCommon* c = graph.decoded(statement);
  if (c == nullptr || c->Name.empty()) return std::nullopt;
  if (c->Kind == "function") return std::make_pair(statement, c->Name);
  if (c->Kind != "assign") return std::nullopt;
  for (const char* role : {"expression", "value"}) {
    Result<std::optional<int64_t>> value = graph.one(statement, role, false);
    if (value.ok() && *value && graph.kindOf(**value) == "function") return std::make_pair(**value, c->Name);
  }
  return std::nullopt;
}

// The raw callee name of a root statement that only calls a named function.
std::string rootCallee(const Graph& graph, int64_t statement) {
  int64_t call = statement;
  if (graph.kindOf(call) == "expression") {
    Result<std::optional<int64_t>> inner = graph.firstChild(call, {"expression", "value", "operand"});
    if (!inner.ok() || !*inner) return "";
    call = **inner;
  }
  if (graph.kindOf(call) != "call" || !graph.many(call, "argument").empty()) return "";
  Result<std::optional<int64_t>> callee = graph.one(call, "value", false);
  if (!callee.ok() || !*callee || graph.kindOf(**callee) != "identifier") return "";
  const universalDecodedCommon* c = graph.decoded(**callee);
  return c == nullptr ? "" : c->Name;
}

std::string_view sourceLanguageOf(const Graph& graph) {
  return graph.document != nullptr ? std::string_view(graph.document->Origin.SourceLanguage) : std::string_view();
}

bool panicsAtRunTime(const Graph& graph) {
  return graph.document != nullptr && LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::RuntimePanics);
}

}  // namespace

namespace {

// Java, Kotlin and C# name a class's methods apart from a method's locals
// (`int total = total(xs);`), and a C or Go function's local may be named
// like another function (`int total = sum(xs);`), while the program's own code binds its
// functions and its locals by one name on every target. A local of the
// program's code named like a root function is written under a fresh name
// (a read and an assignment of it alike; a call still names the function).
std::map<std::string, std::string> localsNamedLikeFunctions(targetGen& g, const Graph& graph) {
  std::map<std::string, std::string> out;
  if (graph.document == nullptr) return out;
  const std::string& source = graph.document->Origin.SourceLanguage;
  if (!LanguageHas(source, LanguageTrait::LocalsBesideFunctions)) return out;
  // The function each node of a root function's tree belongs to.
  std::map<int64_t, std::string> owner;
  for (const auto& [name, id] : g.uastFunctions) {
    for (int64_t n : uastSubtreePreorder(graph, id, false)) owner.emplace(n, name);
  }
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(g.target);
  const std::string movedRead(descriptor != nullptr ? descriptor->functions.movedRead : "");
  for (int64_t id : graph.order) {
    const universalDecodedCommon* c = graph.decoded(id);
    if (c == nullptr || c->Kind != "assign" || c->Name.empty()) continue;
    const std::string n = g.name(c->Name);
    auto function = g.uastFunctions.find(n);
    if (function == g.uastFunctions.end()) continue;
    Result<std::optional<int64_t>> value = graph.firstChild(id, {"expression", "value"});
    if (value.ok() && *value && (**value == function->second || graph.kindOf(**value) == "function")) continue;
    // A function whose own local is so named is written as a function of
    // its own, whose locals are renamed apart (an expansion in place would
    // bind the name around the call of the function).
    if (auto in = owner.find(id); in != owner.end()) {
      g.uastInline.erase(in->second);
      continue;
    }
    if (out.contains(n)) continue;
    std::string fresh = g.freshName("local");
    g.renamedLocals.insert(fresh);
    out.emplace(n, fresh + movedRead);
  }
  return out;
}

Result<std::string> generateOnce(targetGen& g, L language, std::string_view target, const uastExecutionGraph& graph);

}  // namespace

Result<std::string> generateTargetFromUniversalMode(std::string_view evaluation, std::string_view target,
                                                    const uastExecutionGraph& graph, bool nativeDirect,
                                                    const std::vector<bool>& hybrid) {
  std::optional<L> id = LanguageNamed(target);
  if (!id || Info(*id).name != target) return Errorf("unknown target %q", target);
  // A hybrid generation starts again while a runtime statement turns out to
  // read or bind a name an earlier native statement bound; each new start
  // holds at least one more name from the beginning, so there are at most
  // as many starts as names.
  std::set<std::string> held;
  while (true) {
    targetGen g;
    g.evaluation = std::string(evaluation);
    g.target = std::string(target);
    g.nativeDirect = nativeDirect;
    g.hybridFallback = !hybrid.empty() && hybrid.front();
    g.runtimeHeld = held;
    Result<std::string> text = generateOnce(g, *id, target, graph);
    if (!text.ok() || !g.hybridRestart || g.runtimeHeld == held) return text;
    held = std::move(g.runtimeHeld);
  }
}

namespace {

Result<std::string> generateOnce(targetGen& g, L language, std::string_view target, const uastExecutionGraph& graph) {
  const std::optional<L> id = language;
  g.usedNames = reserveUASTSymbols(graph);
  g.programBindings = uastBoundNames(graph);
  g.entryBinding = g.name(entryBindingOf(graph));
  // R's vectors are values: a store into one changes that name's copy
  // alone, and every native list of these targets is shared by the names
  // and parameters bound to it (the other's sum changed), or prints as a
  // list of the target's own form. The runtime form stores into a copy.
  if (g.nativeDirect && !targets::targetDescriptor(*id).nativeTypes.vectorsAreValues && graph.document != nullptr &&
      LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::ValueVectors)) {
    if (std::string stored = storedVector(graph); !stored.empty()) {
      return Errorf("DIRECT_NATIVE_UNAVAILABLE: element store into R's vector %s: target %s has no native form of R's "
                    "copy of a vector",
                    stored, target);
    }
  }
  // A runtime without R's store into a copy of a vector refuses the store
  // by name before anything else of the program.
  if (!g.nativeDirect && graph.document != nullptr &&
      LanguageHas(graph.document->Origin.SourceLanguage, LanguageTrait::ValueVectors) &&
      !runtimeKnowsFunction(target, "[<-")) {
    if (std::string stored = storedVector(graph); !stored.empty()) {
      return Errorf("element store into R's vector %s: target %s runtime has no store into a copy of a vector", stored,
                    target);
    }
  }
  // A name declared without a value (Go's package-level `var op func(int)
  // int`, read as op <- NULL) and given a function later: the texts of the
  // typed targets declared it as a number or a null and then declared it
  // again as a function, which does not build.
  if (*id != L::R && *id != L::Python) {
    if (std::string held = functionAssignedAfterNull(graph); !held.empty()) {
      return Errorf("variable %s declared without a value and assigned a function later: target %s has no form of "
                    "such a function variable",
                    held, target);
    }
  }
  QM_TRY(registerRootFunctions(g, graph));
  if (std::map<std::string, std::string> renamed = localsNamedLikeFunctions(g, graph); !renamed.empty()) {
    g.bindings.push_back(std::move(renamed));
  }
  g.cells = uastClosureCells(g, graph);

  const targets::ProgramShape& shape = targets::targetDescriptor(*id).program;
  if (shape.entryOpen.empty()) {
    // The statements stand at the top level; a return among them needs a
    // function around them where the target has one to wrap them in.
    const bool wrapped = !shape.wrapOpen.empty() && graphHasRootReturn(&graph);
    if (wrapped) {
      g.line(std::string(shape.wrapOpen));
      ++g.indent;
    }
    if (!shape.goPanicHook.empty() && panicsAtRunTime(graph)) {
      g.requireHelper(std::string(shape.goPanicHookID), std::string(shape.goPanicHook));
    }
    QM_TRY(rootStatements(g, graph));
    if (const std::string entry = uastEntryToCall(graph); !entry.empty()) {
      // R prints the value of a call made at top level; Nim refuses a value
      // left unused.
      g.line(std::string(shape.entryCallBefore) + g.name(entry) + "()" + std::string(shape.entryCallAfter));
    }
    if (wrapped) {
      --g.indent;
      g.line(std::string(shape.wrapCall));
    }
  } else {
    const bool guarded = panicsAtRunTime(graph);
    const targets::Words head = guarded ? shape.goPanicHead : targets::Words();
    const targets::Words tail = guarded ? shape.goPanicTail : targets::Words();
    g.line(std::string(shape.entryOpen));
    ++g.indent;
    for (std::string_view text : head) g.line(text);
    if (!tail.empty()) ++g.indent;
    g.entryWrapper = true;
    QM_TRY(rootStatements(g, graph));
    g.entryWrapper = false;
    if (shape.entryReturnsZero) g.line("return 0;");
    if (!tail.empty()) --g.indent;
    for (std::string_view text : tail) g.line(text);
    --g.indent;
    g.line(std::string(shape.entryClose));
  }

  if (shape.finish != nullptr) g.b = shape.finish(g.b);
  const std::vector<std::string> helperTexts = g.helperTexts();
  std::string helpers = renderTargetHelpers(helperTexts);
  // C# has no functions outside a class: its helpers go inside the
  // program's class, after Main.
  constexpr std::string_view kCsharpCloser = " }\n";
  if (shape.helpersInClass && !helpers.empty() && g.b.ends_with(kCsharpCloser)) {
    g.b.resize(g.b.size() - kCsharpCloser.size());
    g.b += "\n" + helpers + "}\n";
    helpers.clear();
  }
  if (g.hybridFallback && g.runtimeUsed) {
    std::string head = targetPreludeFor(target, sourceLanguageOf(graph)) + "\n";
    // The native statements of a hybrid text may need what the native
    // text's head has and the prelude lacks.
    if (shape.hybridHead != nullptr) head += shape.hybridHead(g.b);
    return head + helpers + "\n" + g.b;
  }
  if (AnalyzeRuntimeTaint(g.b, helperTexts).empty()) {
    return nativeTargetPrefixForBody(target, g.b, helperTexts) + helpers + "\n" + g.b;
  }
  if (g.nativeDirect) {
    return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s emitted %s", target, nativeRuntimeMarker(g.b, helperTexts));
  }
  return targetPreludeFor(target, sourceLanguageOf(graph)) + "\n" + helpers + "\n" + g.b;
}

}  // namespace

bool graphHasRootReturn(const uastExecutionGraph* graph) {
  if (graph == nullptr || graph->root < 0) return false;
  for (const universalChild& child : graph->many(graph->root, "statement")) {
    if (ToLower(graph->kindOf(child.ID)) == "return") return true;
  }
  return false;
}

std::string uastEntryToCall(const uastExecutionGraph& graph) {
  const std::string entry = entryBindingOf(graph);
  if (entry.empty()) return "";
  std::set<std::string> functions;
  bool defined = false;
  for (const universalChild& child : graph.many(graph.root, "statement")) {
    if (std::optional<std::pair<int64_t, std::string>> function = rootFunction(graph, child.ID)) {
      functions.insert(function->second);
      if (function->second != entry) continue;
      if (defined || !graph.many(function->first, "parameter").empty()) return "";
      defined = true;
      continue;
    }
    if (!defined) continue;
    const std::string callee = rootCallee(graph, child.ID);
    if (callee.empty() || callee == entry || !functions.contains(callee)) return "";
  }
  return defined ? entry : "";
}

std::string nativeRuntimeMarker(std::string_view body, const std::vector<std::string>& helpers) {
  const std::vector<std::string> ids = AnalyzeRuntimeTaint(body, helpers);
  if (ids.empty()) return "";
  return "runtime artifact " + Join(ids, ",");
}

std::string nativeTargetPrefixForBody(std::string_view target, std::string_view body,
                                      const std::vector<std::string>& helpers) {
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return "";
  const targets::ProgramShape& shape = descriptor->program;
  return shape.nativePrefix != nullptr ? shape.nativePrefix(body, helpers) : std::string(shape.nativeHead);
}

}  // namespace qm
