// The term language of rewrite formulas ("DIV(SUM($0),LENGTH($0))") and the
// translation of a parsed formula into the ordered steps of a lowering
// recipe.
//
//   term := identifier [ "(" [ term { "," term } ] ")" ]
//
// An identifier is a maximal run of A-Z a-z 0-9 _ $. One beginning with "$"
// is never a call: "$<decimal>" that fits a signed 64-bit integer is a slot
// ($007 is slot 7), anything else a bare word ($out, $item, "$"). Any other
// identifier followed (after optional white space) by "(" is a call, without
// it a bare word. White space (space, tab, LF, CR) may stand around every
// term, before "(", around "," and before ")". Calls nest at most
// kMaxFormulaDepth levels deep.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "support/json.h"
#include "support/result.h"

namespace qm {

inline constexpr int kMaxFormulaDepth = 1000;

// One parsed term: a slot (Slot >= 0), a bare word (Name and Literal the
// word, Slot -1) or a call (Name as written, Args in order, Slot -1, no
// Literal).
struct loweringFormula {
  std::string Name;
  std::vector<loweringFormula> Args;
  int64_t Slot = -1;
  std::string Literal;
};

// Parses one whole formula. Errors: "empty formula at %d" (no term where one
// is expected), "unterminated %s" (end of text inside the argument list of
// the named call), "expected comma at %d", "trailing formula input at %d",
// "formula nested too deeply at %d"; positions are 0-based byte offsets.
Result<loweringFormula> formulaOf(std::string_view text);

// Adds to `out` the Name of `f` and of every term below it that is non-empty
// and a member of `known` (exact match).
void formulaDependencies(const loweringFormula& f, const std::set<std::string, std::less<>>& known,
                         std::set<std::string, std::less<>>& out);

// One step of a lowering recipe.
struct LoweringRecipeStep {
  std::string Operation;            // upper-cased call name, or "SEQUENCE"
  std::vector<std::string> Inputs;  // "$<slot>", bare words, or outputs of earlier steps
  std::string Output;               // "v<n>"; empty for SEQUENCE steps
  int64_t Order = 0;                // 1-based position in the recipe
};

// Appends the steps that compute `f` (post-order, arguments left to right)
// and returns the reference to its value: "$<slot>" for a slot, the word for
// a bare word, else the call's output "v<names>" (counted when the call
// finishes). A SEQ call appends one SEQUENCE step per argument and returns
// its own output name, which no step produces. Start both counters at 0 for
// each recipe.
std::string formulaSteps(const loweringFormula& f, std::vector<LoweringRecipeStep>& steps, int64_t& seq,
                         int64_t& names);

}  // namespace qm

QM_JSON_RECORD(qm::LoweringRecipeStep, QM_JSON_FIELD(qm::LoweringRecipeStep, Operation, "operation"),
               QM_JSON_FIELD_OMIT(qm::LoweringRecipeStep, Inputs, "inputs"),
               QM_JSON_FIELD_OMIT(qm::LoweringRecipeStep, Output, "output"),
               QM_JSON_FIELD(qm::LoweringRecipeStep, Order, "order"));
