/*
 * Parses formula text by recursive descent into a tree of terms, then walks such trees to collect
 * known names or to emit recipe steps. The parser keeps one cursor into the text. Each term starts
 * by skipping blanks and leaves the cursor just past what it consumed, so the caller decides
 * whether a comma, a closing parenthesis or the end must follow. The step translation shares two
 * counters across its recursion, one for step order and one for output names.
 */
#include "backend/lowering/formula.h"

#include <charconv>

#include "support/format.h"
#include "support/unicode.h"

namespace qm {
namespace {

bool isIdentChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// "$<decimal>" that fits a signed 64-bit integer: its number.
bool slotNumber(std::string_view ident, int64_t& out) {
  std::string_view digits = ident.substr(1);
  if (digits.empty()) return false;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
  }
  // Only digits reach this call, so the one way to fail is overflow: "$9223372036854775808" is one
  // past the largest value and becomes a bare word.
  auto r = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  return r.ec == std::errc() && r.ptr == digits.data() + digits.size();
}

class formulaParser {
 public:
  explicit formulaParser(std::string_view s) : s_(s) {}

  void skip() {
    while (i_ < s_.size() && isBlank(s_[i_])) ++i_;
  }

  std::string_view ident() {
    const std::size_t start = i_;
    while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

  // One term at nesting level `depth` (the whole formula is level 1). The
  // recursion follows the nesting, which the level bound keeps below
  // kMaxFormulaDepth frames.
  Result<loweringFormula> parse(int depth) {
    skip();
    const std::size_t at = i_;
    // Checked before the name is read and before any further recursion, so stack use stays bounded
    // however deep the text nests.
    if (depth > kMaxFormulaDepth) return Error::New(FormatArgs("formula nested too deeply at %d", {at}));
    std::string_view name = ident();
    if (name.empty()) return Error::New(FormatArgs("empty formula at %d", {i_}));
    loweringFormula term;
    if (name.front() == '$') {
      int64_t slot = 0;
      if (slotNumber(name, slot)) {
        term.Slot = slot;
      } else {
        term.Name = term.Literal = std::string(name);
      }
      // Returns without looking for "(", so in "$0(A)" the parenthesis is left to the caller, and
      // formulaOf reports trailing input at 2.
      return term;
    }
    skip();
    if (i_ >= s_.size() || s_[i_] != '(') {
      term.Name = term.Literal = std::string(name);
      return term;
    }
    term.Name = std::string(name);
    ++i_;
    skip();
    // An empty argument list is accepted only right after "(". In "F(A,)" the comma leads to
    // another parse, which fails with an empty formula at 4.
    if (i_ < s_.size() && s_[i_] == ')') {
      ++i_;
      return term;
    }
    for (;;) {
      auto arg = parse(depth + 1);
      if (!arg.ok()) return arg.error();
      term.Args.push_back(std::move(arg).value());
      skip();
      // Reached when the text ends after a complete argument, as in "F(A". Text ending right after
      // "(" or a comma fails inside the nested parse as an empty formula instead.
      if (i_ >= s_.size()) return Error::New(FormatArgs("unterminated %s", {term.Name}));
      if (s_[i_] == ')') {
        ++i_;
        return term;
      }
      if (s_[i_] != ',') return Error::New(FormatArgs("expected comma at %d", {i_}));
      ++i_;
    }
  }

  std::size_t position() const { return i_; }
  bool atEnd() const { return i_ >= s_.size(); }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

Result<loweringFormula> formulaOf(std::string_view text) {
  formulaParser p(text);
  auto term = p.parse(1);
  if (!term.ok()) return term.error();
  p.skip();
  if (!p.atEnd()) return Error::New(FormatArgs("trailing formula input at %d", {p.position()}));
  return term;
}

void formulaDependencies(const loweringFormula& f, const std::set<std::string, std::less<>>& known,
                         std::set<std::string, std::less<>>& out) {
  // Explicit stack: a formula handed in need not come from formulaOf.
  std::vector<const loweringFormula*> stack{&f};
  while (!stack.empty()) {
    const loweringFormula* t = stack.back();
    stack.pop_back();
    // Slots carry no name and are passed over. Call names and bare words are tested alike, and the
    // set absorbs repeats.
    if (!t->Name.empty() && known.count(t->Name) != 0) out.insert(t->Name);
    for (const auto& a : t->Args) stack.push_back(&a);
  }
}

std::string formulaSteps(const loweringFormula& f, std::vector<LoweringRecipeStep>& steps, int64_t& seq,
                         int64_t& names) {
  if (f.Slot >= 0) return FormatArgs("$%d", {f.Slot});
  if (!f.Literal.empty() && f.Args.empty()) return f.Literal;
  // Recursion over the formula's nesting (bounded by formulaOf's depth for
  // parsed formulas).
  std::vector<std::string> inputs;
  inputs.reserve(f.Args.size());
  // Arguments go first, so a step refers only to outputs already named. With both counters at 0,
  // DIV(SUM($0),LENGTH($0)) gives v1 = SUM($0), v2 = LENGTH($0) and v3 = DIV(v1,v2), with orders
  // 1, 2 and 3.
  for (const auto& a : f.Args) inputs.push_back(formulaSteps(a, steps, seq, names));
  ++names;
  std::string output = FormatArgs("v%d", {names});
  std::string operation = unicode::ToUpper(f.Name);
  // The test uses the upper-cased name, so "seq" counts too. Order and name counters part here:
  // SEQ(A,B) from 0 uses orders 1 and 2 but only the name v1.
  if (operation == "SEQ") {
    for (auto& input : inputs) {
      LoweringRecipeStep step;
      step.Operation = "SEQUENCE";
      step.Inputs = {std::move(input)};
      step.Order = ++seq;
      steps.push_back(std::move(step));
    }
    return output;
  }
  LoweringRecipeStep step;
  step.Operation = std::move(operation);
  step.Inputs = std::move(inputs);
  step.Output = output;
  step.Order = ++seq;
  steps.push_back(std::move(step));
  return output;
}

}  // namespace qm
