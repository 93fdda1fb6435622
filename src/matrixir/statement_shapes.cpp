/*
 * Recognises three statement shapes by scanning tokens, not by building a syntax tree: declarator
 * lists, declarations without a value, and parallel assignments. Each recogniser first checks the
 * language, then takes the significant tokens without trailing semicolons and finds its separators
 * with a bracket depth counter, so commas and operators inside brackets belong to the piece around
 * them. The two splitters have three outcomes, which callers must keep apart: an empty list for
 * another shape, the pieces, or an error for a matching shape that can't be taken apart. The
 * functions share no state and hand back copies of the tokens.
 */
#include "matrixir/statement_shapes.h"

#include <algorithm>
#include <utility>

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/statement_events.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "matrixir/token_structure.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

using tokens::Closes;
using tokens::IsDelim;
using tokens::Opens;
using tokens::Tokens;


// The statement's significant tokens without trailing semicolons.
Tokens StatementTokens(const Tokens& tokens) {
  Tokens t = significant(tokens);
  while (!t.empty() && IsDelim(t.back(), ";")) t.pop_back();
  return t;
}

// The pieces of `t` between top-level commas. With `angles`, "<" and ">"
// nest too until the first top-level "=" (generic type arguments such as
// Map<String, Integer> in front of a declared name).
std::vector<Tokens> SplitCommas(const Tokens& t, bool angles) {
  // There is at least one piece from the start, so empty input gives one empty piece, and a comma
  // at the end leaves an empty last piece. Callers compare the piece count with 1, and drop or
  // reject the empty piece themselves.
  std::vector<Tokens> pieces(1);
  int depth = 0;
  int angle = 0;
  bool assigned = false;
  for (const Lexeme& tok : t) {
    if (Opens(tok)) ++depth;
    if (Closes(tok) && depth > 0) --depth;
    if (depth == 0 && tok.Class == TokenOperator) {
      // The flag stays set for the rest of the statement, not just for this piece. In int a = x <
      // y, b = 2 the "<" comes after "=", so it opens no angle level and the comma still splits.
      if (tok.Text == "=") assigned = true;
      if (angles && !assigned) {
        if (tok.Text == "<") ++angle;
        if (tok.Text == ">" && angle > 0) --angle;
        // One ">>" token closes two generic levels, as in Map<String, List<Integer>> m, n, where
        // the level goes from 2 to 0 and only the comma before n splits. The level never goes
        // below 0.
        if (tok.Text == ">>") angle = angle > 2 ? angle - 2 : 0;
      }
    }
    if (depth == 0 && angle == 0 && IsDelim(tok, ",")) {
      pieces.emplace_back();
      continue;
    }
    pieces.back().push_back(tok);
  }
  return pieces;
}

// Index of the first top-level token whose text is one of `ops` (an
// operator), or -1.
int TopLevelOperator(const Tokens& t, std::initializer_list<std::string_view> ops) {
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    // A stray closing bracket leaves the depth at 0, so the tokens after it still count as
    // top-level.
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth != 0 || t[i].Class != TokenOperator) continue;
    for (std::string_view op : ops) {
      if (t[i].Text == op) return static_cast<int>(i);
    }
  }
  return -1;
}

// True when t[0] opens a bracket of kind `open` closed by the last token.
bool WrappedIn(const Tokens& t, std::string_view open, std::string_view close) {
  if (t.size() < 2 || !IsDelim(t.front(), open) || !IsDelim(t.back(), close)) return false;
  int depth = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i])) --depth;
    // Reaching depth 0 before the last token means the first bracket closes early: (a), (b) starts
    // and ends with the right brackets but isn't wrapped as a whole.
    if (depth == 0) return false;
  }
  return true;
}

// Needs at least two tokens, or the iterator range is invalid; both callers test WrappedIn first.
Tokens Inner(const Tokens& t) { return Tokens(t.begin() + 1, t.end() - 1); }

std::string Quoted(const Tokens& t) { return Sprintf("%q", joinTokenText(t, 0, t.size())); }

}  // namespace

std::string joinTokenText(const std::vector<Lexeme>& tokens, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < tokens.size(); ++i) {
    // The gap is measured between neighbours inside the range only, so the text never starts with
    // a blank, even when the token at `from` had one before it. A `to` past the end is cut to the
    // token count.
    if (i > from && tokens[i].Start > tokens[i - 1].End) out.push_back(' ');
    out.append(tokens[i].Text);
  }
  return out;
}

// Start and End are equal, so the lexeme covers no source text.
Lexeme madeLexeme(TokenClass cls, std::string text, int at) {
  Lexeme l;
  l.Class = cls;
  l.Text = std::move(text);
  l.Start = at;
  l.End = at;
  return l;
}

// Traced on int a = 3, b = 4: the pieces are [int a = 3] and [b = 4], the name is at index 1, and
// the prefix is [int]. The results are int a = 3 with value 3, and int b = 4 with value 4. For a =
// 1, b = 2 the prefix is empty and each piece stands as it is.
Result<std::vector<Declarator>> splitDeclarators(std::string_view source, const std::vector<Lexeme>& tokens) {
  if (!IsLanguage(source, LanguageId::C) && !IsLanguage(source, LanguageId::Cpp) &&
      !IsLanguage(source, LanguageId::Java) && !IsLanguage(source, LanguageId::CSharp) &&
      !IsLanguage(source, LanguageId::Swift)) {
    return std::vector<Declarator>{};
  }
  const Tokens t = StatementTokens(tokens);
  std::vector<Tokens> pieces = SplitCommas(t, true);
  if (pieces.size() < 2) return std::vector<Declarator>{};
  // The first declarator shows the shape: a name (with an optional type
  // annotation and initialiser) after a possibly empty type prefix.
  const Tokens& first = pieces[0];
  // The name is the token before the Swift annotation colon, else the one before "=", else the
  // last token. In var a: Int = 1, b = 2 the colon at 2 comes before "=" at 4, so the name is a at
  // index 1 and not Int.
  const int eq = TopLevelOperator(first, {"="});
  int name = -1;
  const int colon = IsLanguage(source, LanguageId::Swift) ? TopLevelOperator(first, {":"}) : -1;
  if (colon > 0 && (eq < 0 || colon < eq)) {
    name = colon - 1;
  } else if (eq > 0) {
    name = eq - 1;
  } else if (eq < 0 && !first.empty()) {
    name = static_cast<int>(first.size()) - 1;
  }
  if (name < 0 || first[static_cast<std::size_t>(name)].Class != TokenIdentifier) return std::vector<Declarator>{};
  // Without an initialiser a type prefix is needed (a, b alone is no declaration).
  if (eq < 0 && name == 0) return std::vector<Declarator>{};
  const Tokens prefix(first.begin(), first.begin() + name);
  for (const Lexeme& p : prefix) {
    // Only operators that can occur in a type name may stand before the name. For x + y, z the
    // candidate name is y with "+" in its prefix, so this is an expression and not a declaration.
    // A pointer list such as int *p, q is turned away here too, as an empty result and not an
    // error.
    if (p.Class == TokenOperator && p.Text != "<" && p.Text != ">" && p.Text != ">>" && p.Text != "::" &&
        p.Text != "?") {
      return std::vector<Declarator>{};
    }
  }
  std::vector<Declarator> out;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    const Tokens& piece = pieces[k];
    // The first piece still carries the type prefix, so its own part starts at the name; the later
    // pieces have no prefix to remove.
    const Tokens own = k == 0 ? Tokens(first.begin() + name, first.end()) : piece;
    const int at = TopLevelOperator(own, {"="});
    const int typed = IsLanguage(source, LanguageId::Swift) ? TopLevelOperator(own, {":"}) : -1;
    // A Swift colon ends the name only when it comes before "=". In b = c ? 1 : 2 the colon
    // belongs to the value, and "=" is the end.
    const int end = typed > 0 && (at < 0 || typed < at) ? typed : (at < 0 ? static_cast<int>(own.size()) : at);
    // From here on the statement counts as a declarator list, so a piece that doesn't fit is an
    // error. In int a, b[3] the second piece has four tokens before its end instead of one. An
    // empty piece has end 0 and fails before own[0] is read. An "=" with nothing after it fails as
    // well.
    if (end != 1 || own[0].Class != TokenIdentifier || (at >= 0 && at + 1 >= static_cast<int>(own.size()))) {
      return Errorf("declarator %s is not a plain name with an optional initialiser", Quoted(piece));
    }
    Declarator d;
    d.name = own[0].Text;
    // Repeating the prefix makes each declarator a complete statement that can be handled without
    // its neighbours.
    d.tokens = prefix;
    d.tokens.insert(d.tokens.end(), own.begin(), own.end());
    if (at >= 0) d.value.assign(own.begin() + at + 1, own.end());
    out.push_back(std::move(d));
  }
  return out;
}

// There are two separate paths: Rust, Kotlin and Swift need a leading keyword, while the C family
// has none and is judged by whether each word before the name reads as a type. The fields of the
// result are meaningful only when `ok` is true.
BareDeclaration bareDeclaration(std::string_view source, const std::vector<Lexeme>& tokens) {
  BareDeclaration out;
  const bool rust = IsLanguage(source, LanguageId::Rust);
  if (rust || IsLanguage(source, LanguageId::Kotlin) || IsLanguage(source, LanguageId::Swift)) {
    // let x; let mut x; let x: i64; val x: String; var x: Int (a name
    // declared, its value given later)
    Tokens t = StatementTokens(tokens);
    std::size_t k = 0;
    if (k < t.size() && t[k].Class == TokenIdentifier &&
        (rust ? t[k].Text == "let" : (t[k].Text == "val" || t[k].Text == "var" || t[k].Text == "let"))) {
      ++k;
    }
    if (k == 0) return out;
    if (rust && k < t.size() && t[k].Class == TokenIdentifier && t[k].Text == "mut") ++k;
    if (k >= t.size() || t[k].Class != TokenIdentifier) return out;
    // The name is stored before the rest is checked, so it can be filled in while `ok` is still
    // false. On this path `type` stays empty, even when an annotation follows.
    out.name = t[k++].Text;
    if (k < t.size() && t[k].Text != ":") return out;
    // An "=" at any depth after the colon means that a value may be given, so the statement isn't
    // bare.
    for (; k < t.size(); ++k) {
      if (t[k].Text == "=") return out;
    }
    out.ok = true;
    return out;
  }
  if (!IsLanguage(source, LanguageId::C) && !IsLanguage(source, LanguageId::Cpp) &&
      !IsLanguage(source, LanguageId::Java) && !IsLanguage(source, LanguageId::CSharp)) {
    return out;
  }
  Tokens t = StatementTokens(tokens);
  // A C array declarator: the brackets after the name.
  bool array = false;
  if (t.size() >= 4 && IsDelim(t.back(), "]")) {
    // Looks back for the last "[". With `open` below 2 there is no room for both a type and a
    // name, which rules out the plain subscript xs[3]. In int m[2][3] the token before the last
    // "[" is "]" and not a name, so arrays of several dimensions don't match.
    std::size_t open = t.size() - 1;
    while (open > 0 && !IsDelim(t[open], "[")) --open;
    if (!IsDelim(t[open], "[") || open < 2 || t[open - 1].Class != TokenIdentifier) return out;
    // The length may be missing, a number or a name. An expression such as xs[n + 1] contains an
    // operator and is refused.
    for (std::size_t i = open + 1; i + 1 < t.size(); ++i) {
      if (t[i].Class != TokenNumber && t[i].Class != TokenIdentifier) return out;
    }
    // With the brackets cut off, the name is the last token, as it is for a scalar declaration,
    // and the checks below serve both.
    t.resize(open);
    // Java's and C#'s int xs[] is a reference to an array, declared like int[] xs.
    array = IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp);
  }
  if (t.size() < 2 || t.back().Class != TokenIdentifier || t.front().Class != TokenIdentifier) return out;
  // Lower-case type words accepted in addition to those that isTypeWord and isBindingModifier
  // recognise for the language.
  static constexpr std::string_view kCWords[] = {"unsigned", "signed", "long",  "short",    "struct", "union",
                                                 "enum",     "register", "volatile", "byte", "sbyte",  "ushort",
                                                 "ulong",    "int8_t",   "int16_t", "int32_t", "int64_t", "uint8_t",
                                                 "uint16_t", "uint32_t", "uint64_t", "ssize_t"};
  int angle = 0;
  // The walk covers each token except the last, which is the name. For Map<String, Integer> m the
  // comma is met at angle level 1 and passes; at level 0 it would mean a list and end the match.
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    const Lexeme& x = t[i];
    if (x.Class == TokenOperator || x.Class == TokenDelimiter) {
      if (x.Text == "<") {
        ++angle;
      } else if (x.Text == ">" || x.Text == ">>") {
        // The text length is the number of levels closed: 1 for ">" and 2 for ">>". In a >> b the
        // level falls to -2, which marks a shift and not a type.
        angle -= static_cast<int>(x.Text.size());
        if (angle < 0) return out;
      } else if (x.Text == ",") {
        if (angle == 0) return out;
      } else if (!(x.Text == "::" || x.Text == "." || x.Text == "*" || x.Text == "&" || x.Text == "?" ||
                   x.Text == "[" || x.Text == "]")) {
        return out;
      }
      continue;
    }
    // Literals end the match here, so a numeric template argument as in std::array<int, 3> a isn't
    // recognised.
    if (x.Class != TokenIdentifier) return out;
    // Both sides of the separator are checked, so std and string each count as type words in
    // std::string s.
    const bool qualified = (i + 1 < t.size() && (t[i + 1].Text == "::" || t[i + 1].Text == ".")) ||
                           (i > 0 && (t[i - 1].Text == "::" || t[i - 1].Text == "."));
    const bool typed = angle > 0 || qualified || isTypeWord(source, x.Text) || isBindingModifier(source, x.Text) ||
                       std::find(std::begin(kCWords), std::end(kCWords), x.Text) != std::end(kCWords) ||
                       (x.Text[0] >= 'A' && x.Text[0] <= 'Z');
    if (!typed) return out;
  }
  // An angle bracket left open means "<" was a comparison, as in A < b.
  if (angle != 0) return out;
  out.name = t.back().Text;
  out.type.assign(t.begin(), t.end() - 1);
  out.array = array;
  out.ok = true;
  return out;
}

// Traced on a, b = b, a % b: "=" is at index 3, the targets are [a] and [b], the values are [b]
// and [a % b], and they are paired by position. Swift passes the language check here as well as
// the one in splitDeclarators.
Result<std::vector<ParallelPart>> splitParallelAssignment(std::string_view source, const std::vector<Lexeme>& tokens) {
  if (IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp) ||
      IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::CSharp) ||
      IsLanguage(source, LanguageId::R)) {
    return std::vector<ParallelPart>{};
  }
  const Tokens t = StatementTokens(tokens);
  const int eq = TopLevelOperator(t, {"=", ":="});
  // Both sides must hold at least one token; the code below reads the token before "=" and the
  // front of `right` without further checks.
  if (eq <= 0 || eq + 1 >= static_cast<int>(t.size())) return std::vector<ParallelPart>{};
  // An "=" glued to an operator before it is an update ("%=", "//=").
  const Lexeme& before = t[static_cast<std::size_t>(eq) - 1];
  if (before.Class == TokenOperator && before.End == t[static_cast<std::size_t>(eq)].Start) {
    return std::vector<ParallelPart>{};
  }
  Tokens left(t.begin(), t.begin() + eq);
  Tokens right(t.begin() + eq + 1, t.end());
  // Leading modifiers go first, so that in let (a, b) = (1, 2) the bracket becomes the first token
  // and can be unwrapped next.
  while (!left.empty() && left.front().Class == TokenIdentifier &&
         (isBindingModifier(source, left.front().Text) || left.front().Text == "local" || left.front().Text == "global")) {
    left.erase(left.begin());
  }
  if (WrappedIn(left, "(", ")")) left = Inner(left);
  // A closure value lists its parameters between commas (lambda a, b: ...,
  // |a, b| ...): no tuple.
  if ((right.front().Class == TokenIdentifier && right.front().Text == "lambda") ||
      (right.front().Class == TokenOperator && (right.front().Text == "|" || right.front().Text == "||"))) {
    return std::vector<ParallelPart>{};
  }
  std::vector<Tokens> targets = SplitCommas(left, true);
  // A trailing comma (a, b, = ...) adds no element.
  if (targets.size() > 1 && targets.back().empty()) targets.pop_back();
  // Python and Julia also unpack a list literal into several names.
  const bool listValues =
      targets.size() > 1 && (IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Julia));
  Tokens values = right;
  // The brackets are removed only when there is a comma directly inside them. (1, 2) becomes two
  // values, while (x + y) keeps its brackets and stays one value.
  if (WrappedIn(values, "(", ")") || (listValues && WrappedIn(values, "[", "]"))) {
    Tokens inner = Inner(values);
    if (SplitCommas(inner, false).size() > 1) values = std::move(inner);
  }
  std::vector<Tokens> parts = SplitCommas(values, false);
  if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  // One name and one value make an ordinary assignment, so xs = [1, 2] ends here: its list
  // brackets are kept because there is only one target.
  if (targets.size() == 1 && parts.size() == 1) return std::vector<ParallelPart>{};
  if (targets.size() == 1) {
    return Errorf("a tuple of %d values is assigned to %s", static_cast<int64_t>(parts.size()), Quoted(left));
  }
  // A single call or variable that would have to be unpacked, as in a, b = f(), gives two names
  // and one value and is reported here.
  if (targets.size() != parts.size()) {
    return Errorf("%d names are assigned %d values", static_cast<int64_t>(targets.size()),
                  static_cast<int64_t>(parts.size()));
  }
  std::vector<ParallelPart> out;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    Tokens target = targets[i];
    // Modifiers can also stand inside the tuple, as in let (mut a, mut b) = (1, 2). The size test
    // keeps the last token, so a target is never emptied by this loop.
    while (target.size() > 1 && target.front().Class == TokenIdentifier && isBindingModifier(source, target.front().Text)) {
      target.erase(target.begin());
    }
    bool plain = !target.empty() && target[0].Class == TokenIdentifier && !parts[i].empty();
    // Subscripts after the name: balanced [...] groups only.
    for (std::size_t k = 1, depth = 0; plain && k < target.size(); ++k) {
      if (depth == 0 && !IsDelim(target[k], "[")) plain = false;
      if (IsDelim(target[k], "[")) ++depth;
      if (IsDelim(target[k], "]")) --depth;
      if (k + 1 == target.size() && depth != 0) plain = false;
    }
    if (!plain) return Errorf("target %s is neither a name nor a subscripted name", Quoted(targets[i]));
    ParallelPart part;
    part.target = target;
    // In Python "_" is an ordinary name that can be read later, so it is kept as a real target.
    part.discard = target.size() == 1 && target[0].Text == "_" && !IsLanguage(source, LanguageId::Python);
    part.value = parts[i];
    out.push_back(std::move(part));
  }
  return out;
}

}  // namespace qm::matrixir
