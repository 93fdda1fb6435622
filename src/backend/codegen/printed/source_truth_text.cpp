/*
 * Turns a truth value that is about to be printed or joined into a text into the word its source
 * language uses. The entry points first ask sourceTruthWords for the pair of words and leave their
 * text as it is when there is none, then let singleTruth decide whether the node qualifies. Native
 * joins get a conditional in the target's syntax from truthWordText, for a whole argument list or
 * for one part. The runtime form is built apart from that, from a conditional or a tolower call.
 */
#include "backend/codegen/printed/source_truth_text.h"

#include <string_view>

#include "backend/codegen/analysis/native_value_kinds.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/runtime/operator_lowering.h"
#include "backend/codegen/runtime/runtime_functions.h"
#include "lang/language.h"

namespace qm {

namespace {

using L = LanguageId;

// Go joins values of any type: the word is chosen at run time.
constexpr std::string_view kGoTruthWord =
    "func uastTruthWord(v any, yes string, no string) string {\n"
    "\tif b, _ := v.(bool); b {\n"
    "\t\treturn yes\n"
    "\t}\n"
    "\treturn no\n"
    "}\n";

// The word the targets' joins write for true.
constexpr std::string_view kJoinTrueWord = "TRUE";

// Whether the single value node `id` (not a vector) is a truth value.
bool singleTruth(const targetGen& g, const uastExecutionGraph& graph, int64_t id) {
  // A vector of truth values is ruled out because the conditionals built from this answer choose
  // one word for one value.
  return !uastVectorValued(g, graph, id) && nativeValueKind(g, graph, id) == nativeKind::truth;
}

}  // namespace

std::optional<truthWords> sourceTruthWords(const uastExecutionGraph& graph) {
  if (graph.document == nullptr) return std::nullopt;
  const std::optional<L> source = LanguageNamed(graph.document->Origin.SourceLanguage);
  if (!source) return std::nullopt;
  const LanguageInfo& info = Info(*source);
  // A source printing numbers has no words, and the joins write TRUE and
  // FALSE themselves.
  if (info.true_word.empty() || info.true_word == kJoinTrueWord) return std::nullopt;
  // The pair holds views, so it is valid only as long as the language table's own text.
  return truthWords{info.true_word, info.false_word};
}

std::string truthWordText(targetGen& g, const std::string& value, const truthWords& words) {
  const std::optional<L> id = LanguageNamed(g.target);
  if (!id) return "";
  // The words are quoted without escaping, so they must contain no quote or backslash. With value
  // ok and words true and false, a Python target gets ("true" if ok else "false").
  const std::string yes = "\"" + std::string(words.yes) + "\"";
  const std::string no = "\"" + std::string(words.no) + "\"";
  switch (*id) {
    case L::R: return "(if (" + value + ") " + yes + " else " + no + ")";
    case L::Python: return "(" + yes + " if " + value + " else " + no + ")";
    // The std::string wrapper lets the result be joined with +, which two C string literals do not
    // allow.
    case L::Cpp: return "std::string((" + value + ") ? " + yes + " : " + no + ")";
    case L::Rust: return "format!(\"{}\", if " + value + " { " + yes + " } else { " + no + " })";
    case L::Go:
      // The returned call names uastTruthWord, so its definition has to be registered along with
      // it.
      g.requireHelper("helper.truth.word.go", std::string(kGoTruthWord));
      return "uastTruthWord(" + value + ", " + yes + ", " + no + ")";
    case L::Kotlin: return "(if (" + value + ") " + yes + " else " + no + ")";
    case L::Nim: return "(if " + value + ": " + yes + " else: " + no + ")";
    case L::Zig: return "(if (" + value + ") " + yes + " else " + no + ")";
    case L::C:
    case L::Java:
    case L::CSharp:
    case L::Swift:
    // Julia's ternary needs the spaces around ? and :, so they must stay.
    case L::Julia: return "((" + value + ") ? " + yes + " : " + no + ")";
  }
  return "";
}

void writeSourceTruthJoined(targetGen& g, const uastExecutionGraph& graph, int64_t id, std::vector<std::string>& args,
                            std::vector<bool>& worded) {
  const std::optional<truthWords> words = sourceTruthWords(graph);
  if (!words) return;
  const std::vector<universalChild>& given = graph.many(id, "argument");
  // Arguments and nodes are paired by index; when the counts differ, both lists stay untouched.
  if (given.size() != args.size()) return;
  // Flags already set by the caller survive; only added entries start as false.
  worded.resize(args.size(), false);
  for (std::size_t i = 0; i < args.size(); ++i) {
    // Named arguments, such as paste's sep, are skipped.
    if (given[i].Meta.Missing || !given[i].Meta.Name.empty() || !singleTruth(g, graph, given[i].ID)) continue;
    if (std::string text = truthWordText(g, args[i], *words); !text.empty()) {
      args[i] = std::move(text);
      worded[i] = true;
    }
  }
}

std::optional<std::string> sourceTruthJoinedPart(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                                 const std::string& text) {
  const std::optional<truthWords> words = sourceTruthWords(graph);
  if (!words || !singleTruth(g, graph, id)) return std::nullopt;
  std::string worded = truthWordText(g, text, *words);
  if (worded.empty()) return std::nullopt;
  return worded;
}

std::string truthWordRuntimeText(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                 const std::string& text) {
  const std::optional<truthWords> words = sourceTruthWords(graph);
  // An R target keeps its text here, although truthWordText has a form for R.
  if (!words || IsLanguage(g.target, L::R) || !singleTruth(g, graph, id)) return text;
  // The lower-case words are the runtime's TRUE and FALSE lowered; the
  // others (Python's True) are chosen by the value.
  if (std::string_view(words->yes) != "true") {
    return conditionalValue(g, text, targetString(g.target, words->yes), targetString(g.target, words->no));
  }
  if (!runtimeKnowsFunction(g.target, "tolower")) return text;
  std::string lowered = emitDispatch(g.target, "tolower", {text});
  // An empty dispatch result falls back to the unlowered text.
  return lowered.empty() ? text : lowered;
}

}  // namespace qm
