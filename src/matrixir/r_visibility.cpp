/*
 * Judges from the tokens alone whether R would print the value of a top-level statement.
 * RValueShown drops the semicolons and then tries its cases in turn: control-flow words,
 * assignments outside brackets, a statement wholly in parentheses, a single call looked up by
 * name, and last the remaining expressions, which count as visible. The order matters, since a
 * later case relies on the earlier ones not having matched. The bracket helpers tell a statement
 * that is one whole call from one that merely starts with a call.
 */
#include "matrixir/r_visibility.h"

#include <string_view>

namespace qm::matrixir {
namespace {

// R functions whose value is invisible (or that give nothing to print).
constexpr std::string_view kInvisibleCalls[] = {
    "invisible", "cat",    "print",     "library", "require", "set.seed", "message", "writeLines",
    "rm",        "assign", "stopifnot", "warning", "options", "Sys.sleep", "suppressWarnings",
    "suppressMessages"};

// R functions whose value is visible: R prints what they give when the
// call is left at the top level.
constexpr std::string_view kVisibleCalls[] = {
    "c",         "sum",          "prod",       "length",     "max",        "min",       "mean",      "abs",
    "sqrt",      "exp",          "log",        "log10",      "log2",       "floor",     "ceiling",   "round",
    "signif",    "trunc",        "paste",      "paste0",     "sprintf",    "format",    "nchar",     "toupper",
    "tolower",   "substr",       "substring",  "rev",        "sort",       "seq",       "seq_len",   "seq_along",
    "rep",       "as.numeric",   "as.integer", "as.character", "as.logical", "is.na",   "identity",  "unique",
    "which",     "any",          "all",        "cumsum",     "head",       "tail",      "sin",       "cos",
    "tan",       "trimws",       "numeric",    "character",  "logical",    "ifelse",    "isTRUE",    "isFALSE",
    "is.numeric",   "is.character", "xor",      "strtoi",     "as.double", "order",     "range"};

template <std::size_t N>
bool listed(const std::string_view (&names)[N], std::string_view name) {
  for (std::string_view n : names) {
    if (n == name) return true;
  }
  return false;
}

bool delimiterIs(const Lexeme& t, std::string_view text) { return t.Class == TokenDelimiter && t.Text == text; }

// The position of the bracket closing the one at `open` (tokens.size()
// when it is not closed).
std::size_t partnerOf(const std::vector<Lexeme>& t, std::size_t open) {
  // The three bracket kinds share one counter: in f(a[1]) it goes 1, 2, 1, 0 and the scan that
  // started at the first parenthesis stops at the last.
  int depth = 0;
  for (std::size_t i = open; i < t.size(); ++i) {
    if (t[i].Class != TokenDelimiter) continue;
    if (t[i].Text == "(" || t[i].Text == "[" || t[i].Text == "{") ++depth;
    if ((t[i].Text == ")" || t[i].Text == "]" || t[i].Text == "}") && --depth == 0) return i;
  }
  return t.size();
}

// Whether an assignment operator stands outside every bracket.
bool assignsAtTop(const std::vector<Lexeme>& t) {
  // In f(a = 1) the sign stands at depth 1 and names an argument; in x[1] <- 2 the depth is back
  // at 0 when the arrow comes, so that is an assignment.
  int depth = 0;
  for (const Lexeme& x : t) {
    if (x.Class == TokenDelimiter && (x.Text == "(" || x.Text == "[" || x.Text == "{")) ++depth;
    if (x.Class == TokenDelimiter && (x.Text == ")" || x.Text == "]" || x.Text == "}")) --depth;
    if (depth == 0 && x.Class == TokenOperator &&
        (x.Text == "<-" || x.Text == "<<-" || x.Text == "=" || x.Text == "->" || x.Text == "->>")) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The closing bracket must be the last token: cat(x) passes, cat(x) + 1 does not. An unclosed
// bracket fails as well, because partnerOf then gives t.size(). print is not accepted, as it
// returns its argument.
bool RWritesNothingBack(const std::vector<Lexeme>& tokens) {
  std::vector<Lexeme> t;
  for (const Lexeme& x : tokens) {
    if (!delimiterIs(x, ";")) t.push_back(x);
  }
  return t.size() >= 3 && t.front().Class == TokenIdentifier && (t.front().Text == "cat" || t.front().Text == "writeLines") &&
         delimiterIs(t[1], "(") && partnerOf(t, 1) + 1 == t.size();
}

// Visible joined with Invisible gives Unknown, and Unknown stays Unknown whatever follows, so the
// order of joining does not matter.
Shown JoinShown(Shown a, Shown b) { return a == b ? a : Shown::Unknown; }

ShownValue RValueShown(const std::vector<Lexeme>& tokens, const FunctionsShown& functions) {
  std::vector<Lexeme> t;
  for (const Lexeme& x : tokens) {
    if (!delimiterIs(x, ";")) t.push_back(x);
  }
  if (t.empty()) return {Shown::Invisible, ""};
  const Lexeme& head = t.front();
  if (head.Class == TokenIdentifier) {
    if (head.Text == "break" || head.Text == "next" || head.Text == "for" || head.Text == "while" ||
        head.Text == "repeat") {
      return {Shown::Invisible, ""};
    }
    // These words are caught before assignsAtTop, which would take the arrow in "if (a) x <- 1"
    // for an assignment by the whole statement.
    if (head.Text == "function") return {Shown::Unknown, "a function value left at the top level"};
    if (head.Text == "if") return {Shown::Unknown, "the value of an if left at the top level"};
    if (t.size() == 1 && head.Text == "NULL") return {Shown::Unknown, "a NULL value left at the top level"};
    if (t.size() == 1 && functions.contains(head.Text)) {
      return {Shown::Unknown, "the function " + head.Text + " left at the top level (R prints its definition)"};
    }
  }
  // (x <- 5) passes this test, its arrow being at depth 1, and becomes visible through the
  // parentheses case below.
  if (assignsAtTop(t)) return {Shown::Invisible, ""};
  // R's parentheses make any value visible.
  if (delimiterIs(head, "(") && partnerOf(t, 0) + 1 == t.size()) return {Shown::Visible, ""};
  // The shortest call, f(), has three tokens; the size test also has to come before t[1] is read.
  if (head.Class == TokenIdentifier && t.size() >= 3 && delimiterIs(t[1], "(") && partnerOf(t, 1) + 1 == t.size()) {
    const std::string unknown = "top-level value of " + head.Text + "(...) whose visibility is not known";
    if (listed(kInvisibleCalls, head.Text)) return {Shown::Invisible, ""};
    // Looked up before kVisibleCalls, so a program function that shares a listed name such as max
    // is judged by its own returns.
    if (auto own = functions.find(head.Text); own != functions.end()) {
      return {own->second, own->second == Shown::Unknown ? unknown : ""};
    }
    if (listed(kVisibleCalls, head.Text)) return {Shown::Visible, ""};
    return {Shown::Unknown, unknown};
  }
  // A name, a literal, an operation, an element: a value R prints.
  return {Shown::Visible, ""};
}

}  // namespace qm::matrixir
