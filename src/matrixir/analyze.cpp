/*
 * Describes code, languages and actions as numeric vectors. AnalyzeExpression scans text and sets
 * an axis to 1 for each trait it finds, using substring and whole-word searches rather than a
 * parse. FeatureRequirements and ActionSemantic turn a vector into a one-row matrix, multiply it
 * by a fixed projection and threshold the product to 0 and 1. GrammarProfile also works by a
 * one-row product, against the matrix that GrammarProfileMatrix builds, but returns it without a
 * threshold.
 */
#include "matrixir/analyze.h"

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

#include "lang/language.h"
#include "matrixir/lexer.h"
#include "matrixir/text.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::matrixir {

namespace {

const std::unordered_map<std::string_view, std::vector<int>>& KeywordAxes() {
  // Built on the first call and deliberately never freed, so it stays valid during program exit.
  // The keys are views of string literals, which live as long as the process.
  static const auto* table = [] {
    auto* m = new std::unordered_map<std::string_view, std::vector<int>>();
    auto add = [&](std::initializer_list<std::string_view> words, std::vector<int> axes) {
      for (auto w : words) (*m)[w] = axes;
    };
    add({"if"}, {SemIf});
    add({"while"}, {SemWhile});
    add({"for"}, {SemFor});
    add({"class", "struct", "interface", "enum"}, {SemObject});
    add({"try", "catch", "except", "raise", "throw"}, {SemException});
    add({"import", "use", "using", "module", "package", "namespace"}, {SemModule});
    add({"async", "await", "thread", "goroutine"}, {SemConcurrency});
    add({"eval", "reflect"}, {SemReflection});
    return m;
  }();
  return *table;
}

// Capitals are left out because the callers pass text that went through LowerText.
bool IsWordChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

}  // namespace

// One pass over the code points sets the axes of single characters and splits the text into what
// lies outside and inside string literals. The later searches use these two parts, so that a
// keyword within a string is not taken for code.
Vector AnalyzeExpression(std::string_view source, std::string_view text) {
  std::vector<double> v(SemanticDimensions, 0.0);
  auto set = [&](int axis) { v[static_cast<std::size_t>(axis)] = 1; };
  set(SemExpression);
  if (Contains(text, "\n")) set(SemMultiline);

  const std::u32string runes = unicode::ToRunes(text);
  const bool python = IsLanguage(source, LanguageId::Python);
  std::u32string outside;
  std::u32string inside;
  outside.reserve(runes.size());
  // Holds the delimiter of the open string, or 0 outside one. Other quote characters in between
  // are content, and a string left open runs to the end of the text.
  char32_t quote = 0;
  bool escape = false;
  for (std::size_t i = 0; i < runes.size(); ++i) {
    const char32_t c = runes[i];
    const char32_t next = i + 1 < runes.size() ? runes[i + 1] : 0;
    if (quote != 0) {
      set(SemString);
      inside.push_back(c);
      // The placeholder keeps string content out of the keyword search and stops the code on both
      // sides from joining into one word.
      outside.push_back(0);
      if (c == U'#' || (c == U'/' && next == U'/')) set(SemStringComment);
      // An escaped character can neither close the string nor start another escape. After two
      // backslashes the flag is clear again, so a quote that follows does close it.
      if (escape) {
        escape = false;
      } else if (c == U'\\') {
        escape = true;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == U'"' || c == U'\'' || c == U'`') {
      outside.push_back(U' ');
      set(SemString);
      quote = c;
      continue;
    }
    outside.push_back(c);
    switch (c) {
      case U'0': case U'1': case U'2': case U'3': case U'4':
      case U'5': case U'6': case U'7': case U'8': case U'9':
        set(SemNumber);
        break;
      case U'&': case U'|':
        set(SemBinary);
        set(SemLogical);
        break;
      case U'(':
        set(SemCall);
        set(SemGrouping);
        break;
      case U'*': case U'+': case U'-': case U'^':
        set(SemBinary);
        set(SemArithmetic);
        break;
      case U'/':
        set(SemBinary);
        set(SemDivision);
        // This adds to SemDivision, set just above, rather than replacing it. The %/% and div
        // spellings are handled after the loop.
        if (next == U'/' && python) set(SemIntegerDivision);
        break;
      case U'<': case U'=': case U'>':
        set(SemBinary);
        set(SemComparison);
        break;
      case U'[':
        set(SemIndex);
        break;
      default:
        break;
    }
  }

  const std::string lower = LowerText(unicode::FromRunes(outside));
  const std::string string_lower = LowerText(unicode::FromRunes(inside));

  if (Contains(lower, "true") || Contains(lower, "false")) set(SemBoolean);
  if (Contains(string_lower, "true") || Contains(string_lower, "false")) set(SemStringKeyword);
  // NA is sought in the original case, because in lower case it would match inside words such as
  // "name".
  if (Contains(lower, "null") || Contains(lower, "none") || Contains(lower, "nil") || Contains(text, "NA")) {
    set(SemNull);
  }
  if (Contains(text, "%/%") || Contains(lower, " div ")) set(SemIntegerDivision);

  const auto& keywords = KeywordAxes();
  for (std::size_t i = 0; i < lower.size();) {
    if (!IsWordChar(lower[i])) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < lower.size() && IsWordChar(lower[j])) ++j;
    const std::size_t len = j - i;
    // The bounds fit the keyword table, from "if" with 2 letters to "interface" and "namespace"
    // with 9. A longer keyword is never looked up unless the upper bound grows with it.
    if (len >= 2 && len <= 9) {
      const std::string_view word = std::string_view(lower).substr(i, len);
      auto it = keywords.find(word);
      if (it != keywords.end()) {
        for (int axis : it->second) set(axis);
      }
      // Whether these words are keywords depends on the language, so they are asked for by source
      // instead of standing in the shared table.
      if (word == "repeat" && IsLoopKeyword(source, word)) set(SemWhile);
      if (IsFunctionKeyword(source, word)) {
        set(SemFunction);
        set(SemScope);
      }
    }
    i = j;
  }

  // The spaces around = keep comparisons out: "a == b" and "a <= b" do not contain " = ".
  if (Contains(lower, "<-") || Contains(lower, ":=") || Contains(lower, " = ")) set(SemBinding);
  if (Contains(lower, "&&") || Contains(lower, "||") || Contains(lower, " and ") || Contains(lower, " or ")) {
    set(SemShortCircuit);
  }
  return Vector(std::move(v));
}

Result<Vector> FeatureRequirements(const Vector& semantic) {
  QM_TRY_ASSIGN(Matrix row, MatrixFromRows({semantic.values()}));
  // Several set axes may add up in one feature, so Threshold reduces a sum such as 2 to 1.
  QM_TRY_ASSIGN(Matrix product, row.Multiply(SemanticFeatureProjection()));
  return product.Threshold().Row(0);
}

Matrix GrammarProfileMatrix() {
  Matrix m = NewMatrix(static_cast<int64_t>(Languages.size()), GrammarDimensions);
  for (const LanguageInfo& info : AllLanguages()) {
    for (int axis = 0; axis < GrammarDimensions; ++axis) {
      // Rows follow matrix_order, which must lie within 0 and Languages.size() - 1, as Set faults
      // outside the matrix.
      if (info.HasGrammar(static_cast<GrammarAxis>(axis))) m.Set(info.matrix_order, axis, 1);
    }
  }
  return m;
}

Result<Vector> GrammarProfile(std::string_view language) {
  IndexLookup found = LanguageIndex(language);
  if (!found.found) return Errorf("unknown matrix language %q", language);
  // Basis gets Languages.size() because that is also the row count of GrammarProfileMatrix, and
  // Multiply needs the two to agree.
  QM_TRY_ASSIGN(Matrix basis, MatrixFromRows({Basis(static_cast<int>(Languages.size()), found.index).values()}));
  QM_TRY_ASSIGN(Matrix product, basis.Multiply(GrammarProfileMatrix()));
  return product.Row(0);
}

Result<Vector> ActionSemantic(const Vector& action) {
  // Checking the length first gives an error that names both sizes; an empty or never set vector
  // counts as 0 dimensions.
  if (action.size() != static_cast<std::size_t>(ActionDimensions)) {
    return Errorf("action vector has %d dimensions, want %d", static_cast<int64_t>(action.size()), ActionDimensions);
  }
  QM_TRY_ASSIGN(Matrix row, MatrixFromRows({action.values()}));
  QM_TRY_ASSIGN(Matrix product, row.Multiply(ActionSemanticProjection()));
  return product.Threshold().Row(0);
}

}  // namespace qm::matrixir
