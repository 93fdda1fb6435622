/*
 * Turns the truth values among the arguments of an R program's native output call into target
 * expressions that yield the text TRUE or FALSE. writeRTruthValues does nothing unless the source
 * is R and the target is neither R nor C; it then passes each unnamed single value of truth kind
 * through rTruthText and replaces the argument in place. A vector of truth values ends it with an
 * error, unless the call joins its arguments.
 */
#include "backend/codegen/printed/r_truth_text.h"

#include <optional>
#include <string_view>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/analysis/native_value_kinds.h"
#include "lang/language.h"
#include "support/format.h"

namespace qm {

namespace {

using L = LanguageId;

// Go holds R's vectors as []any: its elements are tested as truth values
// there.
constexpr std::string_view kGoTruth =
    "func uastRTruth(v any) string {\n"
    "\tif b, _ := v.(bool); b {\n"
    "\t\treturn \"TRUE\"\n"
    "\t}\n"
    "\treturn \"FALSE\"\n"
    "}\n";

}  // namespace

bool printsRTruth(const uastExecutionGraph& graph) {
  return graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::R);
}

std::string rTruthText(targetGen& g, const std::string& value) {
  std::optional<L> id = LanguageNamed(g.target);
  if (!id) return "";
  switch (*id) {
    case L::R:
    case L::C: return "";
    case L::Python: return "(\"TRUE\" if " + value + " else \"FALSE\")";
    case L::Cpp: return "std::string((" + value + ") ? \"TRUE\" : \"FALSE\")";
    // A text built by format! is written by its Display form, without
    // the quotes of a printed &str's Debug form.
    case L::Rust: return "format!(\"{}\", if " + value + " { \"TRUE\" } else { \"FALSE\" })";
    // Go has no conditional expression, so the choice sits in a function. A value that is not a
    // bool fails the type assertion without a panic and reads as FALSE.
    case L::Go: g.requireHelper("helper.r.truth.go", std::string(kGoTruth)); return "uastRTruth(" + value + ")";
    case L::Kotlin: return "(if (" + value + ") \"TRUE\" else \"FALSE\")";
    case L::Nim: return "(if " + value + ": \"TRUE\" else: \"FALSE\")";
    case L::Zig: return "(if (" + value + ") \"TRUE\" else \"FALSE\")";
    case L::Java:
    case L::CSharp:
    case L::Swift:
    case L::Julia: return "((" + value + ") ? \"TRUE\" : \"FALSE\")";
  }
  return "";
}

Error writeRTruthValues(targetGen& g, const uastExecutionGraph& graph, int64_t id, bool joined,
                        std::vector<std::string>& args) {
  if (!printsRTruth(graph) || IsLanguage(g.target, L::R) || IsLanguage(g.target, L::C)) return Error();
  const std::vector<universalChild>& given = graph.many(id, "argument");
  // args pairs with the argument children by index; with differing counts the pairing is lost, so
  // the arguments stay as they are.
  if (given.size() != args.size()) return Error();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (given[i].Meta.Missing || !given[i].Meta.Name.empty()) continue;
    if (uastVectorValued(g, graph, given[i].ID)) {
      // A joined vector keeps its argument text.
      if (!joined && nativeElementKind(g, graph, given[i].ID) == nativeKind::truth) {
        return Errorf("DIRECT_NATIVE_UNAVAILABLE: target %s writes a vector of truth values in its own words",
                      g.target);
      }
      continue;
    }
    if (nativeValueKind(g, graph, given[i].ID) == nativeKind::truth) args[i] = rTruthText(g, args[i]);
  }
  return Error();
}

}  // namespace qm
