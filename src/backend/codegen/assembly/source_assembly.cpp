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

#include "backend/codegen/native/exact_integer_forms.h"
#include "backend/codegen/native/function_values.h"
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/runtime/hybrid_statements.h"
#include "backend/codegen/assembly/layout.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/assembly/rsource.h"
#include "backend/codegen/runtime/runtime_taint.h"
#include "backend/codegen/native/statement_emission.h"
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

// The printing templates of native C++ output: one value, a number as R
// writes it (fifteen significant digits, a whole number below 1e15 in full),
// a one-byte integer as a number rather than a character, a vector of
// values, and the variadic print that separates its arguments with one blank
// and ends the line.
constexpr std::string_view kCppPrintTemplates =
    "template <typename T>\n"
    "void uast_print_one(const T& value) { std::cout << value; }\n"
    "\n"
    "inline void uast_print_one(double value) {\n"
    "    if (value != value) { std::cout << \"NaN\"; return; }\n"
    "    if (value > 1.7976931348623157e308 || value < -1.7976931348623157e308) {\n"
    "        std::cout << (value > 0 ? \"Inf\" : \"-Inf\");\n"
    "        return;\n"
    "    }\n"
    "    char text[32];\n"
    "    std::snprintf(text, sizeof text, \"%.15g\", value == 0 ? 0.0 : value);\n"
    "    std::cout << text;\n"
    "}\n"
    "inline void uast_print_one(signed char value) { std::cout << static_cast<int>(value); }\n"
    "inline void uast_print_one(unsigned char value) { std::cout << static_cast<unsigned>(value); }\n"
    "\n"
    "template <typename T>\n"
    "void uast_print_one(const std::vector<T>& values) {\n"
    "    std::cout << \"[\";\n"
    "    for (size_t i = 0; i < values.size(); ++i) {\n"
    "        if (i > 0) std::cout << \", \";\n"
    "        uast_print_one(values[i]);\n"
    "    }\n"
    "    std::cout << \"]\";\n"
    "}\n"
    "\n"
    "template <typename... Args>\n"
    "void uast_print(const Args&... args) {\n"
    "    bool first = true;\n"
    "    ((std::cout << (first ? \"\" : \" \"), uast_print_one(args), first = false), ...);\n"
    "    std::cout << std::endl;\n"
    "}\n"
    "\n";

// R's cat in native C++: the values as the print templates write them, one
// blank between two, and no line end.
constexpr std::string_view kCppCatTemplate =
    "template <typename... Args>\n"
    "void uast_cat(const Args&... args) {\n"
    "    bool first = true;\n"
    "    ((std::cout << (first ? \"\" : \" \"), uast_print_one(args), first = false), ...);\n"
    "}\n"
    "\n";

bool catsInCpp(std::string_view body) { return body.find("uast_cat(") != std::string_view::npos; }

std::string cppPrefix(std::string_view body) {
  std::string out;
  for (const char* header : {"iostream", "functional", "vector", "any", "sstream", "string", "iomanip", "cctype",
                             "typeinfo", "cmath", "stdexcept", "cstdint", "cstdio"}) {
    out += "#include <";
    out += header;
    out += ">\n";
  }
  out += "\n";
  out += kCppPrintTemplates;
  if (catsInCpp(body)) out += kCppCatTemplate;
  return out;
}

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
    const bool typedC =
        (IsLanguage(g.target, LanguageId::C) || IsLanguage(g.target, LanguageId::Cpp)) && cTypedSignature(graph, id);
    // A loop or a switch has no expression form: such a function is
    // written as a function of its own.
    if (!typedC && buildUASTFunctionFlow(&graph, id).ok() && !uastFunctionRequiresStatementClosure(graph, id)) {
      g.uastInline.insert(name);
    }
  }
  for (const auto& [name, id] : g.uastFunctions) {
    if (handlesFunctionValues(g, graph, id)) g.uastInline.erase(name);
  }
  const std::map<std::string, std::set<std::string>> calls = directCalls(g, graph);
  g.uastRecursive = recursiveFunctions(calls);
  for (const std::string& name : g.uastRecursive) g.uastInline.erase(name);
  // The typed expansions in place bind numbers and give a number: a
  // function giving a text, or taking a text or a truth value, is written as
  // a function of its own, whose result and parameters are declared so.
  const std::optional<LanguageId> language = LanguageNamed(g.target);
  if (language == LanguageId::Go || language == LanguageId::Java || language == LanguageId::Cpp ||
      language == LanguageId::C || language == LanguageId::Nim) {
    auto typedOtherwise = [&](int64_t id) {
      if (givesInferredText(g, graph, id)) return true;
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

struct Wrapper {
  std::string_view opener;
  std::string_view closer;
};

Wrapper entryWrapper(L id) {
  switch (id) {
    case L::C: return {"int main(void) {", "}"};
    case L::Cpp: return {"int main() {", "}"};
    case L::Go: return {"func main() {", "}"};
    case L::Zig: return {"pub fn main() !void {", "}"};
    case L::Rust: return {"fn main() {", "}"};
    case L::Java: return {"public class Main { public static void main(String[] args) {", "} }"};
    case L::CSharp: return {"class Program { static void Main() {", "} }"};
    case L::Kotlin: return {"fun main() {", "}"};
    default: return {"", "}"};
  }
}

// A Go program stops at a run-time error: after what it printed, the error
// follows "panic: runtime error: " on the standard error stream and the exit
// status is 2 (deferred calls written as finally blocks run first). Each
// target and runtime names a division by zero in words of its own; it is
// written as Go names it. `head` opens the entry's body, `tail` closes it.
struct PanicGuard {
  std::vector<std::string_view> head;
  std::vector<std::string_view> tail;
};

PanicGuard goPanicGuard(L id) {
  switch (id) {
    case L::Cpp:
      return {{"try {"},
              {"} catch (const std::exception& zdo_panic) {",
               "    std::cout.flush();",
               "    std::string zdo_message = zdo_panic.what();",
               "    if (zdo_message.find(\"by zero\") != std::string::npos) zdo_message = \"integer divide by zero\";",
               "    std::cerr << \"panic: runtime error: \" << zdo_message << std::endl;",
               "    return 2;",
               "}"}};
    case L::Java:
      return {{"try {"},
              {"} catch (RuntimeException zdoPanic) {",
               "    System.out.flush();",
               "    String zdoMessage = String.valueOf(zdoPanic.getMessage());",
               "    if (zdoMessage.contains(\"by zero\")) zdoMessage = \"integer divide by zero\";",
               "    System.err.println(\"panic: runtime error: \" + zdoMessage);",
               "    System.exit(2);",
               "}"}};
    case L::CSharp:
      return {{"try {"},
              {"} catch (System.Exception zdoPanic) {",
               "    System.Console.Out.Flush();",
               "    string zdoMessage = zdoPanic.Message;",
               "    if (zdoMessage.Contains(\"by zero\")) zdoMessage = \"integer divide by zero\";",
               "    System.Console.Error.WriteLine(\"panic: runtime error: \" + zdoMessage);",
               "    System.Environment.Exit(2);",
               "}"}};
    case L::Kotlin:
      return {{"try {"},
              {"} catch (zdoPanic: Exception) {",
               "    System.out.flush()",
               "    var zdoMessage = zdoPanic.message ?: \"\"",
               "    if (zdoMessage.contains(\"by zero\")) zdoMessage = \"integer divide by zero\"",
               "    System.err.println(\"panic: runtime error: \" + zdoMessage)",
               "    kotlin.system.exitProcess(2)",
               "}"}};
    case L::Rust:
      return {{"std::panic::set_hook(Box::new(|zdo_panic| {",
               "    let zdo_text = if let Some(s) = zdo_panic.payload().downcast_ref::<&str>() {",
               "        s.to_string()",
               "    } else if let Some(s) = zdo_panic.payload().downcast_ref::<String>() {",
               "        s.clone()",
               "    } else {",
               "        String::new()",
               "    };",
               "    let zdo_by_zero = zdo_text.contains(\"by zero\") || zdo_text.contains(\"divisor of zero\");",
               "    eprintln!(\"panic: runtime error: {}\", if zdo_by_zero { \"integer divide by zero\" } else { zdo_text.as_str() });",
               "    std::process::exit(2);",
               "}));"},
              {}};
    default: return {};
  }
}

// Nim runs its statements at the top level: an exception nothing handles
// reaches the hook, which stops the program as Go does.
constexpr std::string_view kNimGoPanic =
    "proc zdoPanic(message: string) {.nimcall, gcsafe.} =\n"
    "  stdout.flushFile()\n"
    "  var text = getCurrentExceptionMsg()\n"
    "  if text.len >= 7 and text[text.len - 7 .. ^1] == \"by zero\": text = \"integer divide by zero\"\n"
    "  stderr.write(\"panic: runtime error: \" & text & \"\\n\")\n"
    "  quit(2)\n"
    "onUnhandledException = zdoPanic\n";

std::string_view sourceLanguageOf(const Graph& graph) {
  return graph.document != nullptr ? std::string_view(graph.document->Origin.SourceLanguage) : std::string_view();
}

bool fromGo(const Graph& graph) {
  return graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go);
}

}  // namespace

namespace {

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
  // list of the target's own form.
  if (g.nativeDirect && *id != L::R && graph.document != nullptr &&
      IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R)) {
    if (std::string stored = storedVector(graph); !stored.empty()) {
      return Errorf("element store into R's vector %s: target %s has no native form of R's copy of a vector", stored,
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
  g.cells = uastClosureCells(g, graph);

  if (*id == L::R || *id == L::Nim || *id == L::Julia || *id == L::Swift || *id == L::Python) {
    const bool wrapped = *id == L::Python && graphHasRootReturn(&graph);
    if (wrapped) {
      g.line("def main():");
      ++g.indent;
    }
    if (*id == L::Nim && fromGo(graph)) g.requireHelper("helper.go.panic.nim", std::string(kNimGoPanic));
    QM_TRY(rootStatements(g, graph));
    if (const std::string entry = uastEntryToCall(graph); !entry.empty()) {
      // R prints the value of a call made at top level; Nim refuses a value
      // left unused.
      if (*id == L::R) {
        g.line("invisible(" + g.name(entry) + "())");
      } else if (*id == L::Nim) {
        g.line("discard " + g.name(entry) + "()");
      } else {
        g.line(g.name(entry) + "()");
      }
    }
    if (wrapped) {
      --g.indent;
      g.line("main()");
    }
  } else {
    const Wrapper w = entryWrapper(*id);
    const PanicGuard guard = fromGo(graph) ? goPanicGuard(*id) : PanicGuard{};
    g.line(w.opener);
    ++g.indent;
    for (std::string_view text : guard.head) g.line(text);
    if (!guard.tail.empty()) ++g.indent;
    g.entryWrapper = true;
    QM_TRY(rootStatements(g, graph));
    g.entryWrapper = false;
    if (*id == L::C || *id == L::Cpp) g.line("return 0;");
    if (!guard.tail.empty()) --g.indent;
    for (std::string_view text : guard.tail) g.line(text);
    --g.indent;
    g.line(w.closer);
  }

  if (*id == L::Zig) g.b = zigDiscardUnused(g.b);
  const std::vector<std::string> helperTexts = g.helperTexts();
  std::string helpers = renderTargetHelpers(helperTexts);
  // C# has no functions outside a class: its helpers go inside the
  // program's class, after Main.
  constexpr std::string_view kCsharpCloser = " }\n";
  if (*id == L::CSharp && !helpers.empty() && g.b.ends_with(kCsharpCloser)) {
    g.b.resize(g.b.size() - kCsharpCloser.size());
    g.b += "\n" + helpers + "}\n";
    helpers.clear();
  }
  if (g.hybridFallback && g.runtimeUsed) {
    std::string head = targetPreludeFor(target, sourceLanguageOf(graph)) + "\n";
    // The native statements of a hybrid C++ text print through the print
    // templates of native output, which the prelude does not hold.
    if (*id == L::Cpp && (g.b.find("uast_print(") != std::string::npos || catsInCpp(g.b))) {
      head += kCppPrintTemplates;
      if (catsInCpp(g.b)) head += kCppCatTemplate;
    }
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
  std::optional<L> id = LanguageNamed(target);
  if (!id) return "";
  switch (*id) {
    case L::Go: {
      // Go refuses an unused import, so each package is imported only when
      // the text uses it.
      const std::string scanned = std::string(body) + Join(helpers, "\n");
      std::string imports;
      for (std::string_view package : {"fmt", "math", "sort", "strconv", "strings"}) {
        if (scanned.find(std::string(package) + ".") != std::string::npos) {
          imports += "    \"" + std::string(package) + "\"\n";
        }
      }
      if (imports.empty()) return "package main\n\n";
      return "package main\n\nimport (\n" + imports + ")\n\n";
    }
    case L::C: {
      std::string prefix = "#include <stdio.h>\n#include <stdbool.h>\n#include <math.h>\n";
      // Fixed-width integers, their print formats and the helpers that stop
      // the program.
      const std::string scanned = std::string(body) + Join(helpers, "\n");
      for (std::string_view mark : {"int8_t", "int16_t", "int32_t", "int64_t", "INT64_C"}) {
        if (scanned.find(mark) != std::string::npos) {
          prefix += "#include <stdint.h>\n#include <inttypes.h>\n#include <stdlib.h>\n";
          break;
        }
      }
      return prefix + "\n";
    }
    case L::Cpp: return cppPrefix(body);
    case L::Zig: return "const std = @import(\"std\");\n\n";
    case L::Java: return "import java.util.Arrays;\n\n";
    case L::CSharp: return "using System;\nusing System.Linq;\n\n";
    default: return "";
  }
}

}  // namespace qm
