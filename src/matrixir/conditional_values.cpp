#include "matrixir/conditional_values.h"

#include <string>

#include "lang/language.h"
#include "matrixir/statement_shapes.h"
#include "matrixir/token_helpers.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

using tokens::Closes;
using tokens::IsDelim;
using tokens::Opens;
using tokens::Tokens;

bool IsWordOrOperator(const Lexeme& t, std::string_view text) {
  return (t.Class == TokenIdentifier || t.Class == TokenOperator) && t.Text == text;
}
bool IsQuestion(const Lexeme& t) { return t.Class == TokenOperator && t.Text == "?"; }
bool IsColon(const Lexeme& t) { return (t.Class == TokenOperator || t.Class == TokenDelimiter) && t.Text == ":"; }

// How a language writes a conditional value.
struct Forms {
  bool ternary = false;     // c ? a : b
  bool parenIf = false;     // if (c) a else b
  bool braceIf = false;     // if c { a } else { b }
  bool suffixIf = false;    // a if c else b
  bool colonIf = false;     // if c: a elif d: b else: e
  bool refusedIf = false;   // an if block as a value (Julia's if ... end)
  bool nullWithoutElse = false;  // if (c) a without else: NULL when c is false (R)
};

Forms FormsOf(std::string_view source) {
  Forms f;
  auto is = [&](LanguageId id) { return IsLanguage(source, id); };
  f.ternary = is(LanguageId::C) || is(LanguageId::Cpp) || is(LanguageId::Java) || is(LanguageId::CSharp) ||
              is(LanguageId::Swift) || is(LanguageId::Julia);
  f.parenIf = is(LanguageId::R) || is(LanguageId::Kotlin) || is(LanguageId::Zig);
  f.braceIf = is(LanguageId::Rust) || is(LanguageId::Swift);
  f.suffixIf = is(LanguageId::Python);
  f.colonIf = is(LanguageId::Nim);
  f.refusedIf = is(LanguageId::Julia);
  f.nullWithoutElse = is(LanguageId::R);
  return f;
}

Tokens SliceOf(const Tokens& t, std::size_t from, std::size_t to) {
  if (from >= to || from >= t.size()) return {};
  return Tokens(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(std::min(to, t.size())));
}

// The index of the bracket closing the one opened at `open`, or -1.
int Closing(const Tokens& t, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && --depth == 0) return static_cast<int>(i);
  }
  return -1;
}

// `t` without brackets that enclose all of it.
Tokens Unwrapped(Tokens t) {
  while (t.size() >= 2 && IsDelim(t.front(), "(") && Closing(t, 0) == static_cast<int>(t.size()) - 1) {
    t = SliceOf(t, 1, t.size() - 1);
  }
  return t;
}

// No depth-0 token of `t` assigns, separates values, ends a statement or
// begins a closure's body: such tokens bind looser than any conditional
// value.
bool OneValue(const Tokens& t) {
  if (t.empty()) return false;
  int depth = 0;
  for (const Lexeme& x : t) {
    if (Opens(x)) ++depth;
    if (Closes(x) && depth > 0) --depth;
    if (depth != 0) continue;
    if (isAssigningOperator(x) || IsDelim(x, ",") || IsDelim(x, ";")) return false;
    // A closure's body reaches to the end of the value.
    if ((x.Class == TokenOperator && (x.Text == "=>" || x.Text == "->")) || IsWordOrOperator(x, "lambda")) return false;
  }
  return true;
}

std::string TextOf(const Tokens& t) { return joinTokenText(t, 0, t.size()); }

// A branch written as a block: "{ a }" holds the value a; a block of
// several statements is no value the canonical text can hold.
Result<Tokens> BlockValue(const Tokens& block) {
  Tokens inner = SliceOf(block, 1, block.size() - 1);
  if (!OneValue(inner)) return Errorf("the branch %q of a conditional value is no single value", TextOf(block));
  return inner;
}

using Found = Result<std::optional<ConditionalValue>>;

// c ? a : b, the first "?" at depth 0 and the ":" that pairs with it.
std::optional<ConditionalValue> Ternary(const Tokens& t) {
  int depth = 0;
  int question = -1;
  for (std::size_t i = 0; i < t.size() && question < 0; ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth == 0 && IsQuestion(t[i])) question = static_cast<int>(i);
  }
  if (question <= 0) return std::nullopt;
  int pending = 0;
  int colon = -1;
  depth = 0;
  for (std::size_t i = static_cast<std::size_t>(question) + 1; i < t.size() && colon < 0; ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth != 0) continue;
    if (IsQuestion(t[i])) ++pending;
    if (IsColon(t[i])) {
      if (pending == 0) {
        colon = static_cast<int>(i);
      } else {
        --pending;
      }
    }
  }
  if (colon < 0) return std::nullopt;
  ConditionalValue v;
  v.condition = SliceOf(t, 0, static_cast<std::size_t>(question));
  v.yes = SliceOf(t, static_cast<std::size_t>(question) + 1, static_cast<std::size_t>(colon));
  v.no = SliceOf(t, static_cast<std::size_t>(colon) + 1, t.size());
  if (!OneValue(v.condition) || !OneValue(v.yes) || !OneValue(v.no)) return std::nullopt;
  return v;
}

// The depth-0 "else" that pairs with the "if" before `from` (an "if"
// between them takes the first "else" after it), or -1.
int PairedElse(const Tokens& t, std::size_t from) {
  int depth = 0;
  int pending = 0;
  for (std::size_t i = from; i < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth != 0) continue;
    if (IsWordOrOperator(t[i], "if")) ++pending;
    if (IsWordOrOperator(t[i], "else")) {
      if (pending == 0) return static_cast<int>(i);
      --pending;
    }
  }
  return -1;
}

// if (c) a else b (R, Kotlin, Zig); a branch may be a block "{ a }". R's
// if without else gives NULL when the condition is false: its value is
// `if (c) a else NULL`.
Found ParenIf(std::string_view source, const Tokens& t, bool nullWithoutElse) {
  if (t.size() < 2 || !IsDelim(t[1], "(")) return Errorf("the conditional value %q has no condition in parentheses", TextOf(t));
  const int close = Closing(t, 1);
  if (close < 0) return std::optional<ConditionalValue>();
  const std::size_t after = static_cast<std::size_t>(close) + 1;
  if (after < t.size() && t[after].Class == TokenOperator && t[after].Text == "|") {
    return Errorf("the conditional value %q binds a capture", TextOf(t));
  }
  const int otherwise = PairedElse(t, after);
  if (otherwise < 0 && !nullWithoutElse) return Errorf("the conditional value %q has no else", TextOf(t));
  ConditionalValue v;
  v.condition = SliceOf(t, 2, static_cast<std::size_t>(close));
  if (otherwise < 0) {
    v.yes = SliceOf(t, after, t.size());
    v.no = Tokenize(source, "NULL");
  } else {
    v.yes = SliceOf(t, after, static_cast<std::size_t>(otherwise));
    v.no = SliceOf(t, static_cast<std::size_t>(otherwise) + 1, t.size());
  }
  for (Tokens* branch : {&v.yes, &v.no}) {
    if (branch->size() >= 2 && IsDelim(branch->front(), "{") && Closing(*branch, 0) == static_cast<int>(branch->size()) - 1) {
      QM_TRY_ASSIGN(*branch, BlockValue(*branch));
    }
  }
  if (!OneValue(v.condition) || !OneValue(v.yes) || !OneValue(v.no)) {
    return Errorf("the conditional value %q is no single value", TextOf(t));
  }
  return std::optional<ConditionalValue>(std::move(v));
}

// if c { a } else { b } and if c { a } else if d { b } else { e } (Rust,
// Swift).
Found BraceIf(const Tokens& t) {
  int depth = 0;
  int open = -1;
  for (std::size_t i = 1; i < t.size() && open < 0; ++i) {
    if (depth == 0 && IsDelim(t[i], "{")) open = static_cast<int>(i);
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
  }
  if (open <= 1) return Errorf("the conditional value %q has no condition", TextOf(t));
  ConditionalValue v;
  v.condition = SliceOf(t, 1, static_cast<std::size_t>(open));
  if (!v.condition.empty() && (IsWordOrOperator(v.condition.front(), "let") || IsWordOrOperator(v.condition.front(), "case") ||
                               IsWordOrOperator(v.condition.front(), "var"))) {
    return Errorf("the conditional value %q binds a pattern", TextOf(t));
  }
  const int close = Closing(t, static_cast<std::size_t>(open));
  if (close < 0) return std::optional<ConditionalValue>();
  QM_TRY_ASSIGN(v.yes, BlockValue(SliceOf(t, static_cast<std::size_t>(open), static_cast<std::size_t>(close) + 1)));
  const std::size_t otherwise = static_cast<std::size_t>(close) + 1;
  if (otherwise >= t.size() || !IsWordOrOperator(t[otherwise], "else")) {
    return Errorf("the conditional value %q has no else", TextOf(t));
  }
  Tokens rest = SliceOf(t, otherwise + 1, t.size());
  if (!rest.empty() && IsWordOrOperator(rest.front(), "if")) {
    v.no = std::move(rest);
  } else if (rest.size() >= 2 && IsDelim(rest.front(), "{") && Closing(rest, 0) == static_cast<int>(rest.size()) - 1) {
    QM_TRY_ASSIGN(v.no, BlockValue(rest));
  } else {
    return Errorf("the conditional value %q is no single value", TextOf(t));
  }
  if (!OneValue(v.condition)) return Errorf("the conditional value %q is no single value", TextOf(t));
  return std::optional<ConditionalValue>(std::move(v));
}

// a if c else b (Python): the first "if" at depth 0, then the first "else".
std::optional<ConditionalValue> SuffixIf(const Tokens& t) {
  int depth = 0;
  int at = -1;
  for (std::size_t i = 0; i < t.size() && at < 0; ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth == 0 && IsWordOrOperator(t[i], "if")) at = static_cast<int>(i);
  }
  if (at <= 0) return std::nullopt;
  int otherwise = -1;
  depth = 0;
  for (std::size_t i = static_cast<std::size_t>(at) + 1; i < t.size() && otherwise < 0; ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth == 0 && IsWordOrOperator(t[i], "else")) otherwise = static_cast<int>(i);
  }
  if (otherwise < 0) return std::nullopt;
  ConditionalValue v;
  v.yes = SliceOf(t, 0, static_cast<std::size_t>(at));
  v.condition = SliceOf(t, static_cast<std::size_t>(at) + 1, static_cast<std::size_t>(otherwise));
  v.no = SliceOf(t, static_cast<std::size_t>(otherwise) + 1, t.size());
  if (!OneValue(v.condition) || !OneValue(v.yes) || !OneValue(v.no)) return std::nullopt;
  return v;
}

// if c: a else: b and if c: a elif d: b else: e (Nim).
Found ColonIf(const Tokens& t) {
  auto nextAtDepth0 = [&](std::size_t from, auto pred) {
    int depth = 0;
    for (std::size_t i = from; i < t.size(); ++i) {
      if (Opens(t[i])) ++depth;
      if (Closes(t[i]) && depth > 0) --depth;
      if (depth == 0 && pred(t[i])) return static_cast<int>(i);
    }
    return -1;
  };
  const int colon = nextAtDepth0(1, IsColon);
  if (colon <= 1) return Errorf("the conditional value %q has no condition", TextOf(t));
  const int otherwise = nextAtDepth0(static_cast<std::size_t>(colon) + 1, [](const Lexeme& x) {
    return IsWordOrOperator(x, "else") || IsWordOrOperator(x, "elif");
  });
  if (otherwise < 0) return Errorf("the conditional value %q has no else", TextOf(t));
  ConditionalValue v;
  v.condition = SliceOf(t, 1, static_cast<std::size_t>(colon));
  v.yes = SliceOf(t, static_cast<std::size_t>(colon) + 1, static_cast<std::size_t>(otherwise));
  const std::size_t rest = static_cast<std::size_t>(otherwise) + 1;
  if (IsWordOrOperator(t[static_cast<std::size_t>(otherwise)], "elif")) {
    Lexeme made = t[static_cast<std::size_t>(otherwise)];
    made.Class = TokenIdentifier;
    made.Text = "if";
    v.no.push_back(made);
    Tokens tail = SliceOf(t, rest, t.size());
    v.no.insert(v.no.end(), tail.begin(), tail.end());
  } else {
    if (rest >= t.size() || !IsColon(t[rest])) return Errorf("the conditional value %q has no else", TextOf(t));
    v.no = SliceOf(t, rest + 1, t.size());
  }
  if (!OneValue(v.condition) || !OneValue(v.yes) || !OneValue(v.no)) {
    return Errorf("the conditional value %q is no single value", TextOf(t));
  }
  return std::optional<ConditionalValue>(std::move(v));
}

}  // namespace

bool isAssigningOperator(const Lexeme& t) {
  if (t.Class != TokenOperator) return false;
  const std::string& x = t.Text;
  if (x == "=" || x == "<-" || x == "<<-" || x == ":=") return true;
  if (x == "==" || x == "!=" || x == "<=" || x == ">=" || x == "===" || x == "!==") return false;
  return x.size() >= 2 && x.back() == '=';
}

Result<std::optional<ConditionalValue>> wholeConditional(std::string_view source, const std::vector<Lexeme>& tokens) {
  const Forms forms = FormsOf(source);
  const Tokens t = Unwrapped(tokens);
  if (t.empty()) return std::optional<ConditionalValue>();
  if (IsWordOrOperator(t.front(), "if")) {
    if (forms.refusedIf) return Errorf("the if block %q is used as a value", TextOf(t));
    if (forms.parenIf) return ParenIf(source, t, forms.nullWithoutElse);
    if (forms.braceIf) return BraceIf(t);
    if (forms.colonIf) return ColonIf(t);
  }
  if (forms.suffixIf) return SuffixIf(t);
  if (forms.ternary) return Ternary(t);
  return std::optional<ConditionalValue>();
}

int conditionalMarker(std::string_view source, const std::vector<Lexeme>& tokens) {
  const Forms forms = FormsOf(source);
  const bool words = forms.parenIf || forms.braceIf || forms.colonIf || forms.refusedIf;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Lexeme& x = tokens[i];
    if (forms.ternary && IsQuestion(x)) {
      int depth = 0;
      for (std::size_t k = i + 1; k < tokens.size(); ++k) {
        if (Opens(tokens[k])) ++depth;
        if (Closes(tokens[k]) && --depth < 0) break;
        if (depth == 0 && IsColon(tokens[k])) return static_cast<int>(i);
        if (depth == 0 && (IsDelim(tokens[k], ",") || IsDelim(tokens[k], ";"))) break;
      }
      continue;
    }
    if (!IsWordOrOperator(x, "if") || i == 0 || IsWordOrOperator(tokens[i - 1], "else")) continue;
    if (words) return static_cast<int>(i);
    if (forms.suffixIf) {
      // A comprehension's filter has no else.
      int depth = 0;
      for (std::size_t k = i + 1; k < tokens.size(); ++k) {
        if (Opens(tokens[k])) ++depth;
        if (Closes(tokens[k]) && --depth < 0) break;
        if (depth == 0 && IsWordOrOperator(tokens[k], "else")) return static_cast<int>(i);
      }
    }
  }
  return -1;
}

}  // namespace qm::matrixir
