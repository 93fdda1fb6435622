/*
 * Rewrites one source expression into canonical R text through a fixed chain of text passes.
 * normalizeExpression drives the chain: literals are shielded first and restored last, and the
 * passes in between work on the output of the one before, so their order matters. Some passes scan
 * characters while counting brackets and quotes; others tokenize the current text again, because
 * token positions fit only the text they came from. The conditional, collection and lambda helpers
 * hand back input they do not recognise as it was, without an error.
 */
#include "matrixir/normalize.h"

#include <cctype>

#include "lang/language.h"
#include "matrixir/analyze.h"
#include "matrixir/classify.h"
#include "matrixir/lexer.h"
#include "matrixir/text.h"
#include "matrixir/token_structure.h"
#include "support/unicode.h"

namespace qm::matrixir {

namespace {

bool IsQuote(char32_t c) { return c == U'"' || c == U'\'' || c == U'`'; }

// True when the text starts with "(", ends with ")" and that first "(" is
// closed by the final ")".
bool Wrapped(std::string_view text) {
  if (!HasPrefix(text, "(") || !HasSuffix(text, ")")) return false;
  std::u32string runes = unicode::ToRunes(text);
  // The position counts runes, not bytes, hence the conversion. "(a) + (b)" passes the prefix and
  // suffix tests, but its first parenthesis closes at index 2 and not at the end.
  return wrappingParenEnd(runes) == static_cast<int>(runes.size()) - 1;
}

std::string TrimmedWithoutSemicolon(std::string_view expression) {
  std::string_view t = Trim(expression);
  // Only one semicolon is removed; the second Trim takes the space left by "x ;".
  if (HasSuffix(t, ";")) t.remove_suffix(1);
  return std::string(Trim(t));
}

// Every "%" with neither "%" nor "/" next to it becomes "%%".
std::string DoubleLonePercent(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    out.push_back(text[i]);
    if (text[i] != '%') continue;
    // Neighbours are read from the input and not from out, so a sign just doubled is not taken for
    // a pair. "a % b" becomes "a %% b", while "%%" and "%/%" pass through.
    const bool joined_before = i > 0 && (text[i - 1] == '%' || text[i - 1] == '/');
    const bool joined_after = i + 1 < text.size() && (text[i + 1] == '%' || text[i + 1] == '/');
    if (!joined_before && !joined_after) out.push_back('%');
  }
  return out;
}

// Operators a conditional's condition or alternate never reaches across:
// assignments and arrows bind looser than "?:".
bool EndsConditional(const Lexeme& t) {
  if (t.Class == TokenDelimiter) return t.Text == "," || t.Text == ";" || t.Text == ":";
  if (t.Class != TokenOperator) return false;
  if (t.Text == "?" || t.Text == ":" || t.Text == "=>" || t.Text == "->" || t.Text == "<-") return true;
  // These comparisons also end in "=", so they must be let through before the last test, which
  // takes operators such as "=" and "+=" for assignments.
  if (t.Text == "==" || t.Text == "!=" || t.Text == "<=" || t.Text == ">=") return false;
  return !t.Text.empty() && t.Text.back() == '=';
}

bool OpensGroup(const Lexeme& t) {
  return t.Class == TokenDelimiter && (t.Text == "(" || t.Text == "[" || t.Text == "{");
}
bool ClosesGroup(const Lexeme& t) {
  return t.Class == TokenDelimiter && (t.Text == ")" || t.Text == "]" || t.Text == "}");
}

// c ? a : b becomes R's conditional value (if (c) a else b), the last "?"
// first so that nested conditionals are already rewritten when their
// holder is. A "?" without its ":" is left as written.
std::string RewriteConditionals(std::string_view source, std::string text) {
  while (true) {
    // Tokenized again in each round, since a rewrite shifts the positions used for slicing.
    const std::vector<Lexeme> t = significant(Tokenize(source, text));
    int q = -1;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].Class == TokenOperator && t[i].Text == "?") q = static_cast<int>(i);
    }
    if (q < 0) return text;
    const int n = static_cast<int>(t.size());
    int colon = -1;
    int depth = 0;
    for (int i = q + 1; i < n && colon < 0; ++i) {
      if (OpensGroup(t[i])) ++depth;
      if (ClosesGroup(t[i]) && --depth < 0) break;
      // No other "?" follows q, so the first ":" outside inner brackets is its partner.
      if (depth == 0 && t[i].Text == ":") colon = i;
    }
    if (colon < 0 || colon == q + 1 || colon + 1 >= n) return text;
    int first = q;
    depth = 0;
    // Walks back to the start of the condition, stopping at an unmatched opening bracket or a
    // looser operator. In "x = a > b ? 1 : 2" it stops behind "=", and the result is "x = (if (a >
    // b) 1 else 2)".
    while (first > 0) {
      const Lexeme& p = t[static_cast<std::size_t>(first - 1)];
      if (ClosesGroup(p)) ++depth;
      if (OpensGroup(p) && --depth < 0) break;
      if (depth == 0 && EndsConditional(p)) break;
      --first;
    }
    int last = colon + 1;  // exclusive end of the alternate
    depth = 0;
    while (last < n) {
      const Lexeme& p = t[static_cast<std::size_t>(last)];
      if (OpensGroup(p)) ++depth;
      if (ClosesGroup(p) && --depth < 0) break;
      if (depth == 0 && EndsConditional(p)) break;
      ++last;
    }
    // Without a condition or an alternate there is nothing to build. Returning is needed to end
    // the loop, which would otherwise find the same "?" again.
    if (first == q || last == colon + 1) return text;
    RuneText runes(text);
    auto piece = [&](int from, int to) {
      return std::string(
          Trim(runes.Slice(t[static_cast<std::size_t>(from)].Start, t[static_cast<std::size_t>(to - 1)].End)));
    };
    // The added parentheses keep the conditional a single operand for the text around it. "a ? b :
    // c ? d : e" first becomes "a ? b : (if (c) d else e)", and the next round then treats that
    // group as the alternate.
    std::string rewritten = std::string(runes.Slice(0, t[static_cast<std::size_t>(first)].Start)) + "(if (" +
                            piece(first, q) + ") " + piece(q + 1, colon) + " else " + piece(colon + 1, last) + ")" +
                            std::string(runes.Slice(t[static_cast<std::size_t>(last - 1)].End, runes.size()));
    text = std::move(rewritten);
  }
}

}  // namespace

std::string replaceWord(std::string_view text, std::string_view old_word, std::string_view replacement) {
  const std::u32string runes = unicode::ToRunes(text);
  std::string out;
  out.reserve(text.size());
  char32_t quote = 0;
  for (std::size_t i = 0; i < runes.size();) {
    const char32_t c = runes[i];
    // Quoted text is copied as it stands up to the matching quote; a quote right after a backslash
    // does not close it.
    if (quote != 0) {
      unicode::AppendRune(out, c);
      if (c == quote && (i == 0 || runes[i - 1] != U'\\')) quote = 0;
      ++i;
      continue;
    }
    if (IsQuote(c)) {
      unicode::AppendRune(out, c);
      quote = c;
      ++i;
      continue;
    }
    if (unicode::IsLetter(c) || c == U'_') {
      std::size_t j = i + 1;
      // The whole word is read before it is compared, so "not" does not match inside "notation" or
      // "not_done".
      while (j < runes.size() && (unicode::IsLetter(runes[j]) || unicode::IsDigit(runes[j]) || runes[j] == U'_')) {
        ++j;
      }
      std::string word = unicode::FromRunes(std::u32string_view(runes).substr(i, j - i));
      if (EqualFold(word, old_word)) {
        out.append(replacement);
      } else {
        out.append(word);
      }
      i = j;
      continue;
    }
    unicode::AppendRune(out, c);
    ++i;
  }
  return out;
}

// One depth counter serves all three bracket kinds. Split at a comma, "f(a, b), c" gives "f(a, b)"
// and " c". Empty text gives one empty piece and a trailing separator an empty last piece, so
// callers can use back() without a test.
std::vector<std::string> splitTopLevel(std::string_view text, char32_t separator) {
  const std::u32string runes = unicode::ToRunes(text);
  std::vector<std::string> pieces;
  std::string current;
  int depth = 0;
  char32_t quote = 0;
  for (std::size_t i = 0; i < runes.size(); ++i) {
    const char32_t c = runes[i];
    if (quote != 0) {
      if (c == quote && (i == 0 || runes[i - 1] != U'\\')) quote = 0;
      unicode::AppendRune(current, c);
      continue;
    }
    if (c == U'"' || c == U'\'') {
      quote = c;
    } else if (c == U'(' || c == U'[' || c == U'{') {
      ++depth;
    } else if (c == U')' || c == U']' || c == U'}') {
      --depth;
    } else if (c == separator && depth == 0) {
      pieces.push_back(std::move(current));
      // A moved-from string has an unspecified value, so it is cleared before the next piece is
      // built.
      current.clear();
      continue;
    }
    unicode::AppendRune(current, c);
  }
  pieces.push_back(std::move(current));
  return pieces;
}

std::string trimOuterCall(std::string_view expression) {
  std::string_view t = Trim(expression);
  if (Wrapped(t)) return std::string(Trim(t.substr(1, t.size() - 2)));
  return std::string(t);
}

std::string normalizeCollection(std::string_view expression) {
  for (std::string_view head : {"intArrayOf(", "arrayOf(", "listOf(", "vec!["}) {
    std::size_t at = expression.find(head);
    if (at == std::string_view::npos) continue;
    std::string_view body = expression.substr(at + head.size());
    // The closing bracket is dropped for either kind of head: "listOf(1, 2)" and "vec![1, 2]" both
    // become "c(1, 2)".
    if (HasSuffix(body, ")")) body.remove_suffix(1);
    if (HasSuffix(body, "]")) body.remove_suffix(1);
    return "c(" + std::string(body) + ")";
  }
  // Brace initialisers count only when the text ends with "}"; what stands before the brace is
  // dropped, so "new int[]{1, 2}" becomes "c(1, 2)".
  std::size_t open = expression.find('{');
  if (open != std::string_view::npos && HasSuffix(expression, "}")) {
    std::size_t close = expression.size() - 1;
    std::string_view body = close > open ? expression.substr(open + 1, close - open - 1) : std::string_view();
    return "c(" + std::string(body) + ")";
  }
  return std::string(expression);
}

std::string stripZigCasts(std::string_view expression) {
  std::string text(expression);
  while (true) {
    // Taking the last cast first unwraps an inner one before its holder: "@as(i32, @intCast(x))"
    // becomes "@as(i32, x)" and then "x". Each round removes one cast, which ends the loop.
    std::size_t at = text.rfind("@intCast(");
    std::size_t head = std::string_view("@intCast(").size();
    if (at == std::string::npos) {
      at = text.rfind("@as(");
      head = std::string_view("@as(").size();
    }
    if (at == std::string::npos) break;
    const std::size_t open = at + head - 1;
    std::size_t close = std::string::npos;
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
      if (text[i] == '(') {
        ++depth;
      } else if (text[i] == ')') {
        if (--depth == 0) {
          close = i;
          break;
        }
      }
    }
    // An unclosed cast stays as written, and the loop stops because the next search would find it
    // again.
    if (close == std::string::npos) break;
    std::vector<std::string> pieces = splitTopLevel(std::string_view(text).substr(open + 1, close - open - 1), U',');
    // The value is the last argument, so a type written before it is dropped, and a cast with one
    // argument keeps that argument.
    std::string kept(Trim(pieces.back()));
    text = text.substr(0, at) + kept + text.substr(close + 1);
  }
  return text;
}

std::string normalizePythonLambda(std::string_view expression) {
  std::string_view e = Trim(expression);
  // The size test comes before e[6] is read. The character there must be a space or colon, so that
  // a name such as "lambda_rate" is left alone.
  if (!HasPrefix(e, "lambda") || e.size() <= 6 || (e[6] != ' ' && e[6] != ':')) return std::string(expression);
  std::vector<std::string> pieces = splitTopLevel(Trim(e.substr(6)), U':');
  // Colons inside brackets do not split, so "lambda x: x[1:2]" still has two pieces. A lambda in
  // the body adds a third piece and is refused, which is why normalizePythonLambdas works from the
  // last one back.
  if (pieces.size() != 2) return std::string(expression);
  std::string body(Trim(pieces[1]));
  if (body.empty()) return std::string(expression);
  std::string params(Trim(pieces[0]));
  if (params.empty()) return "function() { return(" + body + ") }";
  // Each parameter is a name, with or without a default value (y=2).
  std::string written;
  for (const std::string& piece : splitTopLevel(params, U',')) {
    std::vector<Lexeme> tokens = significant(Tokenize("python", piece));
    if (tokens.empty() || tokens[0].Class != TokenIdentifier) return std::string(expression);
    // Accepts a lone name or a name followed by "=" and a value. "x, y=2" passes; "y=" has two
    // tokens and is refused.
    if (tokens.size() > 1 && (tokens.size() == 2 || tokens[1].Text != "=")) return std::string(expression);
    written += (written.empty() ? "" : ", ") + std::string(Trim(piece));
  }
  return "function(" + written + ") { return(" + body + ") }";
}

// Every lambda of a Python expression, also one inside a call or a list
// (map(lambda x: x * 2, xs)): the lambda's body ends at the first "," or
// closing bracket outside its own brackets. Lambdas are rewritten from the
// last one back, so that one inside another's body is rewritten first.
static std::string normalizePythonLambdas(std::string text) {
  auto identifierChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '.';
  };
  std::size_t from = text.size();
  while (from > 0) {
    // Searches strictly before the last hit, so an occurrence is visited once even when it is left
    // unchanged, and from reaches 0 or the search fails.
    const std::size_t at = text.rfind("lambda", from - 1);
    if (at == std::string::npos) break;
    from = at;
    const std::size_t after = at + 6;
    if ((at > 0 && identifierChar(text[at - 1])) || after >= text.size() || (text[after] != ' ' && text[after] != ':')) {
      continue;
    }
    // The parameters end at the first ":"; the body begins after it.
    const std::size_t colon = text.find(':', after);
    if (colon == std::string::npos) continue;
    int depth = 0;
    std::size_t end = colon + 1;
    for (; end < text.size(); ++end) {
      const char c = text[end];
      if (c == '(' || c == '[' || c == '{') ++depth;
      if (c == ')' || c == ']' || c == '}') {
        if (depth == 0) break;
        --depth;
      }
      // In "map(lambda x: x * 2, xs)" the span ends at the comma after 2, giving "map(function(x)
      // { return(x * 2) }, xs)".
      if (c == ',' && depth == 0) break;
    }
    const std::string span = text.substr(at, end - at);
    const std::string rewritten = normalizePythonLambda(span);
    if (rewritten == span) continue;
    // The rewrite trims the span, so its trailing spaces are counted and put back to keep the text
    // after it apart.
    const std::size_t trailing = span.size() - std::string_view(span).find_last_not_of(' ') - 1;
    text = text.substr(0, at) + rewritten + std::string(trailing, ' ') + text.substr(end);
  }
  return text;
}

std::string normalizeExpression(std::string_view source, std::string_view expression, const Vector& profile) {
  std::string text = TrimmedWithoutSemicolon(expression);
  // Must come before the word and operator passes, which would otherwise change text inside string
  // literals.
  ProtectedText shielded = protectLiterals(source, text);
  text = std::move(shielded.text);

  // The C family's conditional value (and Julia's, Swift's).
  if ((IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp) ||
       IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::CSharp) ||
       IsLanguage(source, LanguageId::Swift) || IsLanguage(source, LanguageId::Julia)) &&
      text.find('?') != std::string::npos) {
    // Runs before the outer parentheses are stripped, because the rewrite adds a pair: "a ? b : c"
    // becomes "(if (a) b else c)", and the loop below leaves "if (a) b else c".
    text = RewriteConditionals(source, std::move(text));
  }
  while (Wrapped(text)) text = std::string(Trim(std::string_view(text).substr(1, text.size() - 2)));

  text = replaceWord(text, "true", "TRUE");
  text = replaceWord(text, "false", "FALSE");
  text = replaceWord(text, "None", "NULL");
  // The comparison ignores case, so this also matches the "NULL" just written and replaces it with
  // itself.
  text = replaceWord(text, "null", "NULL");
  text = replaceWord(text, "nil", "NULL");
  text = replaceWord(text, "not", "!");

  // The spaces in the pattern keep names such as "band" or "order" whole.
  text = ReplaceAll(text, " and ", " && ");
  text = ReplaceAll(text, " or ", " || ");
  text = ReplaceAll(text, " div ", " %/% ");

  if (IsLanguage(source, LanguageId::R)) text = ReplaceAll(text, "^", "**");
  // R's "%in%" (written for Python's membership test) stays as it is.
  text = ReplaceAll(text, "%in%", "__matrix_membership__");
  if (IsLanguage(source, LanguageId::Python)) {
    // The marker hides floor division while "%" is doubled; written directly, "%/%" would turn
    // into "%%/%%". "a // b % c" ends as "a %/% b %% c".
    text = ReplaceAll(text, "//", "__matrix_python_floor_div__");
    text = ReplaceAll(text, "%", "%%");
    text = ReplaceAll(text, "__matrix_python_floor_div__", "%/%");
  }
  // A lone "%" is the remainder operator in every other language; R writes it
  // "%%" and would not parse a single "%". The "%/%" written above is kept.
  if (!IsLanguage(source, LanguageId::R)) text = DoubleLonePercent(text);
  // Restored only after both passes that double "%", which would otherwise damage the membership
  // operator.
  text = ReplaceAll(text, "__matrix_membership__", "%in%");

  if (Contains(text, "@divTrunc")) {
    std::vector<std::string> numbers;
    for (const Lexeme& t : Tokenize(source, text)) {
      if (t.Class == TokenNumber) numbers.push_back(t.Text);
    }
    // The quotient is built from the last two number tokens, so "@divTrunc(7, 2)" becomes "7 %/%
    // 2". With fewer than two numbers the text stays.
    if (numbers.size() >= 2) text = numbers[numbers.size() - 2] + " %/% " + numbers.back();
  }

  text = ReplaceAll(text, "(double)", "");
  text = ReplaceAll(text, "(float)", "");
  text = ReplaceAll(text, "(int)", "");

  if (Contains(text, "@as(") || Contains(text, "@intCast(")) text = stripZigCasts(text);

  // Only a slash between two integer literals is changed, as a name's type is not known here: "7 /
  // 2" becomes "7 %/% 2", while "7.0 / 2" and "n / 2" stay.
  if (profile[GrammarIntegerSlashTruncates] != 0) {
    std::vector<Lexeme> tokens = significant(Tokenize(source, text));
    auto integer_literal = [](const Lexeme& t) {
      return t.Class == TokenNumber && t.Text.find_first_of(".eE") == std::string::npos;
    };
    for (std::size_t i = 1; i + 1 < tokens.size(); ++i) {
      const Lexeme& t = tokens[i];
      if (t.Class != TokenOperator || t.Text != "/") continue;
      if (!integer_literal(tokens[i - 1]) || !integer_literal(tokens[i + 1])) continue;
      RuneText runes(text);
      text = std::string(runes.Slice(0, t.Start)) + "%/%" + std::string(runes.Slice(t.End, runes.size()));
      // The tokens describe the text before this change, so the loop cannot go on with their
      // positions.
      break;
    }
  }

  text = normalizeCollection(text);
  text = normalizeIndexes(source, text, profile);
  // Has to follow normalizeCollection: the R function written here contains "{" and ends with "}",
  // which that pass would take for a brace initialiser and turn into c(...).
  if (IsLanguage(source, LanguageId::Python)) text = normalizePythonLambdas(std::move(text));
  return shielded.restore(Trim(text));
}

}  // namespace qm::matrixir
