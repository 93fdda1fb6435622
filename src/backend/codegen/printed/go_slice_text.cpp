/*
 * Writes target code that turns a Go slice or array into its bracketed, blank-separated text.
 * goSliceValue picks the nodes concerned. goSliceRuntimeText composes the text from the runtime's
 * own paste functions, while goSliceNativeText builds a Python expression and borrows goFloatText
 * for float64 elements. Both signal that they have no form, by an empty string and by nullopt
 * respectively.
 */
#include "backend/codegen/printed/go_slice_text.h"

#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/printed/go_float_text.h"
#include "backend/codegen/runtime/runtime_functions.h"
#include "lang/language.h"
#include "support/unicode.h"

namespace qm {

namespace {

using L = LanguageId;

bool listKind(std::string_view kind) { return kind == "slice" || kind == "array"; }

}  // namespace

bool goSliceValue(const uastExecutionGraph& graph, int64_t id) {
  if (graph.document == nullptr || !IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Go)) return false;
  const universalDecodedCommon* c = graph.decoded(id);
  return c != nullptr && listKind(c->Type.Kind);
}

std::string goSliceRuntimeText(const targetGen& g, const uastExecutionGraph& graph, int64_t id,
                               const std::string& value) {
  std::optional<L> target = LanguageNamed(g.target);
  if (!target || *target == L::R || *target == L::Go) return "";
  std::string joined = emitDispatch(g.target, "paste", {value});
  if (joined.empty()) return "";
  // The runtime's paste writes a truth value as TRUE or FALSE; the joined
  // text of truth values holds no other letters, so lowering its case
  // gives Go's words.
  const universalDecodedCommon* c = graph.decoded(id);
  if (c != nullptr && c->Type.Element != nullptr) {
    const std::string kind = unicode::ToLower(c->Type.Element->Kind);
    if (kind == "bool" || kind == "boolean") {
      // Without tolower the whole form is given up, so TRUE and FALSE never reach the output in
      // R's spelling.
      if (!runtimeKnowsFunction(g.target, "tolower")) return "";
      joined = emitDispatch(g.target, "tolower", {joined});
      if (joined.empty()) return "";
    }
  }
  return emitDispatch(g.target, "paste0", {targetString(g.target, "["), joined, targetString(g.target, "]")});
}

std::optional<std::string> goSliceNativeText(targetGen& g, const uastExecutionGraph& graph, int64_t id,
                                             const std::string& value) {
  // The element type decides the form, so a node without one is refused.
  if (!IsLanguage(g.target, L::Python)) return std::nullopt;
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr || c->Type.Element == nullptr) return std::nullopt;
  const SemanticType& element = *c->Type.Element;
  const std::string kind = unicode::ToLower(element.Kind);
  // Bound by the generator expression below; each branch must build a string from it, because join
  // accepts nothing else.
  const std::string item = "uast_item";
  std::string text;
  if ((kind == "float" || kind == "floating") && element.Bits == 64) {
    std::optional<std::string> shortest = goFloatText(g, item);
    if (!shortest) return std::nullopt;
    text = *shortest;
  } else if (kind == "bool" || kind == "boolean") {
    text = "(\"true\" if " + item + " else \"false\")";
  } else if (kind == "string" || kind == "int" || kind == "integer" || kind == "uint") {
    text = "str(" + item + ")";
  } else {
    // Other elements, such as nested slices or 32-bit floats, have no form here.
    return std::nullopt;
  }
  // For a bool slice `flags` this gives ("[" + " ".join(("true" if uast_item else "false") for
  // uast_item in flags) + "]"). An empty slice gives [].
  return "(\"[\" + \" \".join(" + text + " for " + item + " in " + value + ") + \"]\")";
}

}  // namespace qm
