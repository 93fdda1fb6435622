#include "matrixir/canonicalize.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "lang/language.h"
#include "lang/r_primitives.h"
#include "matrixir/analyze.h"
#include "matrixir/classify.h"
#include "matrixir/conditional_values.h"
#include "matrixir/format_forms.h"
#include "matrixir/function_forms.h"
#include "matrixir/lexer.h"
#include "matrixir/loop_plan.h"
#include "matrixir/normalize.h"
#include "matrixir/print_plan.h"
#include "matrixir/r_visibility.h"
#include "matrixir/segments.h"
#include "matrixir/spaces.h"
#include "matrixir/statement_events.h"
#include "matrixir/statement_shapes.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "matrixir/token_structure.h"
#include "matrixir/value_kinds.h"
#include "support/format.h"
#include "support/request_budget.h"

namespace qm::matrixir {
namespace {

struct blockFrame {
  int indent = 0;
  bool semantic = false;
  bool function = false;
  bool entry = false;
  bool loop = false;
  std::string post;
  // The tokens of the advance, in the source language, when the R text of
  // `post` names helpers that only these tokens name for the events.
  std::vector<Lexeme> postTokens;
  int closes = 0;
  int node = -1;
  // A block of one statement, written without braces (if (c) x = 1;):
  // 0 for a block of its own, 1 while its statement is awaited, 2 once it
  // is complete. A complete one stays open until the next statement, so
  // that an else there can still join the if it belongs to.
  int single = 0;
  // The segment whose header opened the block.
  int born = 0;
  // A Nim proc that declares its result type; whether its body names the
  // implicit variable "result".
  bool valued = false;
  bool usesResult = false;
};

// The first identifier token's text ("" when there is none).
std::string firstTokenText(const std::vector<Lexeme>& tokens) {
  for (const Lexeme& t : tokens) {
    if (t.Class == TokenIdentifier) return t.Text;
  }
  return {};
}

// The statement's tokens as the statement analyser sees them: without the
// closing braces a preceding "}" line left in front of an else, positions
// counted from the first remaining token (where the statement starts).
std::vector<Lexeme> AnalysedTokens(const std::vector<Lexeme>& tokens) {
  std::size_t first = 0;
  while (first < tokens.size() && tokens[first].Class == TokenDelimiter && tokens[first].Text == "}") ++first;
  if (first == 0) return tokens;
  std::vector<Lexeme> out(tokens.begin() + static_cast<std::ptrdiff_t>(first), tokens.end());
  if (!out.empty()) {
    const int base = out.front().Start;
    for (Lexeme& t : out) {
      t.Start -= base;
      t.End -= base;
    }
  }
  return out;
}

// A decimal integer, with an optional minus sign.
bool isDecimalText(std::string_view text, int64_t& value) {
  std::string_view t = text;
  const bool negative = HasPrefix(t, "-");
  if (negative) t.remove_prefix(1);
  if (t.empty() || t.size() > 15) return false;
  int64_t v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  value = negative ? -v : v;
  return true;
}

bool IsDelimiter(const Lexeme& t, std::string_view text) { return t.Class == TokenDelimiter && t.Text == text; }
bool OpensBracket(const Lexeme& t) { return IsDelimiter(t, "(") || IsDelimiter(t, "[") || IsDelimiter(t, "{"); }
bool ClosesBracket(const Lexeme& t) { return IsDelimiter(t, ")") || IsDelimiter(t, "]") || IsDelimiter(t, "}"); }

// The first default value of a Python function header that is no constant
// (a number, a text, True, False or None, with an optional sign): its
// text, or "" when every default is a constant. Python computes a default
// once, when the function is defined, and shares it between calls.
std::string PythonComputedDefault(const std::vector<Lexeme>& t) {
  std::size_t open = 0;
  while (open < t.size() && !IsDelimiter(t[open], "(")) ++open;
  int depth = 0;
  for (std::size_t i = open + 1; i < t.size(); ++i) {
    if (OpensBracket(t[i])) ++depth;
    if (ClosesBracket(t[i]) && depth-- == 0) break;
    if (depth != 0 || t[i].Class != TokenOperator || t[i].Text != "=") continue;
    std::size_t end = i + 1;
    for (int inner = 0; end < t.size(); ++end) {
      if (OpensBracket(t[end])) ++inner;
      if (ClosesBracket(t[end]) && inner-- == 0) break;
      if (inner == 0 && IsDelimiter(t[end], ",")) break;
    }
    std::size_t from = i + 1;
    if (from < end && t[from].Class == TokenOperator && (t[from].Text == "-" || t[from].Text == "+")) ++from;
    const bool constant =
        end == from + 1 && (t[from].Class == TokenNumber || (t[from].Class == TokenString && from == i + 1) ||
                            (from == i + 1 && t[from].Class == TokenIdentifier &&
                             (t[from].Text == "True" || t[from].Text == "False" || t[from].Text == "None")));
    if (!constant) return joinTokenText(t, i + 1, end);
    i = end - 1;
  }
  return "";
}

// What in a Python statement the canonical text and its events cannot hold:
// a membership test ("in" that no "for" at its bracket level binds, "not
// in"), an identity test ("is", "is not"), a slice (a ":" directly inside
// "[...]"), a matrix product ("@"), a chained comparison (a < b < c) or a
// list made inside a list ([[1, 2], [3]]). The first one found is named; ""
// when there is none.
std::string PythonUnheldForm(const std::vector<Lexeme>& t) {
  auto word = [](const Lexeme& x, std::string_view w) {
    return (x.Class == TokenIdentifier || x.Class == TokenOperator) && x.Text == w;
  };
  std::vector<char> open{' '};    // the brackets open at each token
  std::vector<int> loops{0};      // the "for"s awaiting their "in", per level
  std::vector<int> compared{0};   // comparisons in the operand run, per level
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Lexeme& x = t[i];
    if (x.Class == TokenDelimiter && (x.Text == "(" || x.Text == "[" || x.Text == "{")) {
      // A "[" after a name or a closing bracket indexes; any other makes a
      // list (kept as 'L'). A list made inside a list would be joined into
      // it by the canonical text's c(): nested lists are not held.
      const bool indexes = i > 0 && ((t[i - 1].Class == TokenIdentifier &&
                                       !(word(t[i - 1], "return") || word(t[i - 1], "in") || word(t[i - 1], "and") ||
                                         word(t[i - 1], "or") || word(t[i - 1], "not") || word(t[i - 1], "if") ||
                                         word(t[i - 1], "else") || word(t[i - 1], "yield"))) ||
                                      IsDelimiter(t[i - 1], ")") || IsDelimiter(t[i - 1], "]"));
      const bool literal = x.Text == "[" && !indexes;
      if (literal && open.back() == 'L') return "a list of lists";
      open.push_back(literal ? 'L' : x.Text[0]);
      loops.push_back(0);
      compared.push_back(0);
      continue;
    }
    if (x.Class == TokenDelimiter && (x.Text == ")" || x.Text == "]" || x.Text == "}")) {
      if (open.size() > 1) {
        open.pop_back();
        loops.pop_back();
        compared.pop_back();
      }
      continue;
    }
    // A chained comparison (a < b < c) compares each operand with the next;
    // read as one comparison after another it compares a truth value. Words
    // and separators end a run of operands.
    if (x.Class == TokenOperator &&
        (x.Text == "<" || x.Text == ">" || x.Text == "<=" || x.Text == ">=" || x.Text == "==" || x.Text == "!=")) {
      if (++compared.back() > 1) return "a chained comparison";
      continue;
    }
    const bool operand = x.Class == TokenNumber || x.Class == TokenString ||
                         (x.Class == TokenIdentifier && !word(x, "and") && !word(x, "or") && !word(x, "not") &&
                          !word(x, "if") && !word(x, "else") && !word(x, "lambda") && !word(x, "for") &&
                          !word(x, "in") && !word(x, "is")) ||
                         (x.Class == TokenOperator && (x.Text == "+" || x.Text == "-" || x.Text == "*" ||
                                                       x.Text == "/" || x.Text == "//" || x.Text == "%" ||
                                                       x.Text == "**" || x.Text == "~")) ||
                         (x.Class == TokenDelimiter && x.Text == ".");
    if (!operand) compared.back() = 0;
    if ((x.Text == ":" || x.Text == "::") && x.Class != TokenString && (open.back() == '[' || open.back() == 'L')) {
      return "a slice";
    }
    if (word(x, "for")) ++loops.back();
    if (word(x, "in")) {
      if (loops.back() > 0) {
        --loops.back();
        continue;
      }
      return i > 0 && word(t[i - 1], "not") ? "the operator \"not in\"" : "the operator \"in\"";
    }
    if (word(x, "is")) return i + 1 < t.size() && word(t[i + 1], "not") ? "the operator \"is not\"" : "the operator \"is\"";
    // The matrix product (a @ b, a @= b); a decorator begins its line.
    if (x.Class == TokenOperator && x.Text == "@" && i > 0) {
      const Lexeme& before = t[i - 1];
      if (before.Class == TokenIdentifier || before.Class == TokenNumber || before.Class == TokenString ||
          (before.Class == TokenDelimiter && (before.Text == ")" || before.Text == "]" || before.Text == "}"))) {
        return "the matrix product \"@\"";
      }
    }
  }
  return {};
}

// for NAME in range(...): the name and the tokens of each argument.
bool PythonRangeCall(const std::vector<Lexeme>& t, std::string& name, std::vector<std::vector<Lexeme>>& args) {
  std::size_t n = t.size();
  if (n > 0 && t[n - 1].Text == ":") --n;
  if (n < 6 || t[1].Class != TokenIdentifier || t[2].Text != "in" || t[3].Text != "range" || !IsDelimiter(t[4], "(") ||
      !IsDelimiter(t[n - 1], ")")) {
    return false;
  }
  int depth = 0;
  args.assign(1, {});
  for (std::size_t i = 5; i + 1 < n; ++i) {
    const Lexeme& x = t[i];
    if (IsDelimiter(x, "(") || IsDelimiter(x, "[") || IsDelimiter(x, "{")) ++depth;
    if (IsDelimiter(x, ")") || IsDelimiter(x, "]") || IsDelimiter(x, "}")) {
      if (depth == 0) return false;
      --depth;
    }
    if (depth == 0 && IsDelimiter(x, ",")) {
      args.emplace_back();
      continue;
    }
    args.back().push_back(x);
  }
  name = t[1].Text;
  return depth == 0;
}

// An integer literal, with an optional minus sign before it.
bool IntegerLiteral(const std::vector<Lexeme>& t, int64_t& value) {
  if (t.size() == 1 && t[0].Class == TokenNumber) return isDecimalText(t[0].Text, value);
  if (t.size() == 2 && t[0].Class == TokenOperator && t[0].Text == "-" && t[1].Class == TokenNumber &&
      isDecimalText(t[1].Text, value)) {
    value = -value;
    return true;
  }
  return false;
}

// The Go names the program declares as slices or arrays (xs := []int{...},
// xs = [3]int{...}, var xs []int, xs := make([]int, n), a parameter
// xs []int), without the names it also gives another kind of value (a map,
// a text, a number).
std::set<std::string> GoSliceNames(const std::vector<sourceLine>& lines) {
  std::set<std::string> slices, others;
  for (const sourceLine& line : lines) {
    const std::vector<Lexeme>& t = line.tokens;
    const bool header = !t.empty() && t[0].Text == "func";
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (t[i].Class != TokenIdentifier) continue;
      std::size_t v = i + 1;
      if (i > 0 && t[i - 1].Text == "var") {
        if (IsDelimiter(t[v], "[")) {
          slices.insert(t[i].Text);
          continue;
        }
      } else if (header && IsDelimiter(t[v], "[") && v + 1 < t.size() &&
                 (IsDelimiter(t[v + 1], "]") || t[v + 1].Class == TokenNumber)) {
        slices.insert(t[i].Text);
        continue;
      }
      if (t[v].Text != ":=" && t[v].Text != "=") continue;
      if (i > 0 && !IsDelimiter(t[i - 1], ",") && t[i - 1].Text != "var" && i != 0) continue;
      ++v;
      if (v >= t.size()) continue;
      const bool made = t[v].Text == "make" && v + 2 < t.size() && IsDelimiter(t[v + 2], "[");
      if (IsDelimiter(t[v], "[") || made) {
        slices.insert(t[i].Text);
      } else if (t[v].Text == "map" || t[v].Class == TokenString || t[v].Class == TokenNumber ||
                 (t[v].Text == "make" && v + 2 < t.size() && t[v + 2].Text == "map")) {
        others.insert(t[i].Text);
      }
    }
  }
  for (const std::string& name : others) slices.erase(name);
  return slices;
}

// The index events of one statement of a zero-based language (ids from 0,
// children before the events holding them, the statement's own event last)
// in the program's base, 1, as the R text writes them: a literal position
// gains 1, any other position p is written (p + 1), its events placed
// before the index's. A text literal indexes by key and stays as it is.
void OneBasedIndexes(std::vector<CanonicalSemanticEvent>& events) {
  struct Wrap {
    std::size_t at;    // the index event
    std::size_t role;  // its "index" role
  };
  std::vector<Wrap> wraps;
  for (std::size_t i = 0; i < events.size(); ++i) {
    if (events[i].StructureKind != "index") continue;
    for (std::size_t r = 0; r < events[i].Roles.size(); ++r) {
      if (events[i].Roles[r].Role != "index") continue;
      const int64_t at = events[i].Roles[r].ChildNodeID;
      if (at < 0 || at >= static_cast<int64_t>(i)) continue;
      CanonicalSemanticEvent& child = events[static_cast<std::size_t>(at)];
      if (child.StructureKind == "literal") {
        int64_t value = 0;
        if (child.Fields["literal_kind"] != "number") continue;
        if (isDecimalText(child.Fields["value"], value)) {
          child.Text = child.Fields["value"] = std::to_string(value + 1);
          continue;
        }
      }
      wraps.push_back({i, r});
    }
  }
  if (wraps.empty()) return;
  std::vector<CanonicalSemanticEvent> out;
  out.reserve(events.size() + 2 * wraps.size());
  std::vector<int64_t> moved(events.size(), -1);
  std::vector<bool> made;
  std::size_t w = 0;
  for (std::size_t i = 0; i < events.size(); ++i) {
    std::vector<std::pair<std::size_t, int64_t>> rewired;  // role, new child id
    for (; w < wraps.size() && wraps[w].at == i; ++w) {
      const int64_t position = events[i].Roles[wraps[w].role].ChildNodeID;
      const int64_t offset = events[static_cast<std::size_t>(position)].SourceOffset;
      CanonicalSemanticEvent one;
      one.ID = static_cast<int64_t>(out.size());
      one.StructureKind = "literal";
      one.Text = "1";
      one.Fields["value"] = "1";
      one.Fields["literal_kind"] = "number";
      one.FactFamily = ParsedFamilyForStructure("literal");
      one.SourceOffset = offset;
      out.push_back(std::move(one));
      made.push_back(true);
      CanonicalSemanticEvent plus;
      plus.ID = static_cast<int64_t>(out.size());
      plus.StructureKind = "binary";
      plus.Text = "+";
      plus.Fields["operator"] = "+";
      plus.FactFamily = ParsedFamilyForStructure("binary");
      plus.SourceOffset = offset;
      CanonicalRoleFact left;
      left.OwnerNodeID = plus.ID;
      left.ChildNodeID = moved[static_cast<std::size_t>(position)];
      left.Role = "left";
      CanonicalRoleFact right = left;
      right.ChildNodeID = plus.ID - 1;
      right.Role = "right";
      plus.Roles = {left, right};
      rewired.emplace_back(wraps[w].role, plus.ID);
      out.push_back(std::move(plus));
      made.push_back(true);
    }
    moved[i] = static_cast<int64_t>(out.size());
    CanonicalSemanticEvent e = std::move(events[i]);
    e.ID = moved[i];
    for (std::size_t r = 0; r < e.Roles.size(); ++r) {
      e.Roles[r].OwnerNodeID = e.ID;
      bool done = false;
      for (const auto& [role, id] : rewired) {
        if (role == r) {
          e.Roles[r].ChildNodeID = id;
          done = true;
        }
      }
      const int64_t child = e.Roles[r].ChildNodeID;
      if (!done && child >= 0 && child < static_cast<int64_t>(moved.size())) {
        e.Roles[r].ChildNodeID = moved[static_cast<std::size_t>(child)];
      }
    }
    out.push_back(std::move(e));
    made.push_back(false);
  }
  events = std::move(out);
}

// Python's and Go's len(x) of a list is R's length(x): the calls of "len"
// in an R text renamed. A text's length is R's nchar: Python's len of a
// text counts its characters as nchar does; Go's counts bytes, so there the
// call stays "len", which no target's runtime answers.
std::string LengthCalls(const std::string& r, const ValueKinds& kinds, bool textCharacters) {
  if (!Contains(r, "len")) return r;
  const std::vector<Lexeme> t = Tokenize("r", r);
  const RuneText runes(r);
  std::string out;
  int64_t from = 0;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].Class != TokenIdentifier || t[i].Text != "len" || !IsDelimiter(t[i + 1], "(")) continue;
    const bool text = i + 3 < t.size() && IsDelimiter(t[i + 3], ")") &&
                      (t[i + 2].Class == TokenString ||
                       (t[i + 2].Class == TokenIdentifier && kinds.Of(t[i + 2].Text) == ValueKind::Text));
    if (text && !textCharacters) continue;
    out.append(runes.Slice(from, t[i].Start));
    out += text ? "nchar" : "length";
    from = t[i].End;
  }
  out.append(runes.Slice(from, runes.size()));
  return out;
}

// The same in the events of one statement: a call of "len" on one value
// that is no text calls "length", on a text (in Python) "nchar".
void LengthEvents(std::vector<CanonicalSemanticEvent>& events, const ValueKinds& kinds, bool textCharacters) {
  for (CanonicalSemanticEvent& e : events) {
    if (e.StructureKind != "call" || e.Roles.empty() || e.Roles[0].Role != "callee" || e.Roles.size() != 2) continue;
    const int64_t callee = e.Roles[0].ChildNodeID;
    const int64_t argument = e.Roles[1].ChildNodeID;
    if (callee < 0 || argument < 0 || callee >= static_cast<int64_t>(events.size()) ||
        argument >= static_cast<int64_t>(events.size())) {
      continue;
    }
    CanonicalSemanticEvent& name = events[static_cast<std::size_t>(callee)];
    const CanonicalSemanticEvent& value = events[static_cast<std::size_t>(argument)];
    if (name.StructureKind != "identifier" || name.Fields["name"] != "len") continue;
    bool text = false;
    if (value.StructureKind == "literal") {
      auto kind = value.Fields.find("literal_kind");
      if (kind == value.Fields.end() || kind->second != "string") continue;
      text = true;
    }
    if (value.StructureKind == "identifier") {
      auto found = value.Fields.find("name");
      text = found != value.Fields.end() && kinds.Of(found->second) == ValueKind::Text;
    }
    if (text && !textCharacters) continue;
    name.Text = name.Fields["name"] = text ? "nchar" : "length";
  }
}

// A loop variable as R writes it: a lone "_" is no R name unless quoted.
std::string LoopVariable(const std::string& name) { return name == "_" ? "`_`" : name; }

// The init and condition clauses of a three-clause for header, as token
// lists (the condition preceded by the loop keyword, as a header is).
struct CountingClauses {
  std::vector<Lexeme> init;
  std::vector<Lexeme> condition;
};

CountingClauses SplitCountingHeader(const std::vector<Lexeme>& tokens) {
  CountingClauses out;
  std::vector<std::size_t> semis;
  for (std::size_t i = 0; i < tokens.size() && semis.size() < 2; ++i) {
    if (tokens[i].Class == TokenDelimiter && tokens[i].Text == ";") semis.push_back(i);
  }
  if (semis.size() < 2 || tokens.empty()) return out;
  std::size_t from = 1;
  if (from < tokens.size() && tokens[from].Class == TokenDelimiter && tokens[from].Text == "(") ++from;
  for (std::size_t i = from; i < semis[0]; ++i) out.init.push_back(tokens[i]);
  out.condition.push_back(tokens[0]);
  for (std::size_t i = semis[0] + 1; i < semis[1]; ++i) out.condition.push_back(tokens[i]);
  return out;
}

// Zig's array literal "[_]i32{ 1, 2, 3 }" (or "[3]i32{...}") is the list
// "[1, 2, 3]" of the canonical text: the code with "[_]i32{" blanked to
// "[" and its "}" written "]", every other position kept. An array literal
// whose elements are no scalars of one named type ("[_][]const u8{...}",
// "[2][2]i32{...}") cannot be kept.
Result<std::string> ZigArrayLiterals(std::string_view code) {
  const std::vector<Lexeme> t = significant(Tokenize("zig", code));
  std::string out(code);
  const RuneText runes(code);
  auto blank = [&](const Lexeme& x) {
    for (std::size_t b = runes.Offset(x.Start); b < runes.Offset(x.End); ++b) out[b] = ' ';
  };
  auto lineOf = [&](const Lexeme& x) {
    int64_t line = 1;
    for (std::size_t b = 0; b < runes.Offset(x.Start); ++b) line += code[b] == '\n' ? 1 : 0;
    return line;
  };
  for (std::size_t i = 0; i + 3 < t.size(); ++i) {
    const bool index = i > 0 && (t[i - 1].Class == TokenIdentifier || ClosesBracket(t[i - 1]));
    if (index || !IsDelimiter(t[i], "[") || !IsDelimiter(t[i + 2], "]") ||
        !(t[i + 1].Text == "_" || t[i + 1].Class == TokenNumber)) {
      continue;
    }
    // The element type runs to the "{" of the literal, if one follows
    // before the declaration or the parameter ends.
    std::size_t open = i + 3;
    while (open < t.size() && (t[open].Class == TokenIdentifier || t[open].Class == TokenNumber ||
                               IsDelimiter(t[open], "[") || IsDelimiter(t[open], "]") || t[open].Text == "*")) {
      ++open;
    }
    if (open >= t.size() || !IsDelimiter(t[open], "{")) continue;
    if (open != i + 4 || t[i + 3].Class != TokenIdentifier) {
      return Errorf("statement at line %d left untranslated: %q: an array literal of elements of type %q has no "
                    "counterpart in the canonical text",
                    lineOf(t[i]), joinTokenText(t, i, open + 1), joinTokenText(t, i + 3, open));
    }
    std::size_t close = open + 1;
    for (int depth = 0; close < t.size(); ++close) {
      if (OpensBracket(t[close])) ++depth;
      if (ClosesBracket(t[close]) && depth-- == 0) break;
    }
    if (close >= t.size() || !IsDelimiter(t[close], "}")) continue;
    for (std::size_t k = i + 1; k <= open; ++k) blank(t[k]);
    out[runes.Offset(t[close].Start)] = ']';
    i = open;
  }
  return out;
}

// The zero value a Nim variable of a scalar type starts with, as R
// writes it; "" for other types.
std::string NimZero(std::string_view type) {
  static const std::set<std::string, std::less<>> kNumbers = {
      "int",   "int8",   "int16",  "int32",   "int64",   "uint",    "uint8", "uint16",
      "uint32", "uint64", "float", "float32", "float64", "Natural", "Positive"};
  if (kNumbers.count(type) > 0) return "0";
  if (type == "string") return "\"\"";
  if (type == "bool") return "FALSE";
  return "";
}

// Whether an R statement holds a function written as a value (function(...)
// or \(...) other than the whole value of a name's assignment, or the
// statement itself) whose body ends inside the statement: every bracket
// the statement opens it closes, but for a "{" ending it (an if's block).
bool RFunctionValueInside(const std::vector<Lexeme>& tokens) {
  std::size_t p = 0;
  while (p < tokens.size() && IsDelimiter(tokens[p], "}")) ++p;
  auto word = [&](std::size_t i) {
    return i < tokens.size() && (tokens[i].Text == "function" || tokens[i].Text == "\\");
  };
  const bool header =
      word(p) || (p + 2 < tokens.size() &&
                  (tokens[p + 1].Text == "<-" || tokens[p + 1].Text == "=" || tokens[p + 1].Text == "<<-") &&
                  word(p + 2));
  if (header) return false;
  bool value = false;
  for (std::size_t i = p; i < tokens.size(); ++i) value = value || word(i);
  if (!value) return false;
  std::size_t end = tokens.size();
  if (end > p && IsDelimiter(tokens[end - 1], "{")) --end;
  int depth = 0;
  for (std::size_t i = p; i < end; ++i) {
    if (OpensBracket(tokens[i])) ++depth;
    if (ClosesBracket(tokens[i]) && --depth < 0) return false;
  }
  return depth == 0;
}

class canonicalRun {
 public:
  canonicalRun(std::string_view source, Vector profile, const ValueKinds& kinds)
      : source_(source),
        language_(LanguageNamed(source)),
        profile_(std::move(profile)),
        programKinds_(kinds),
        kinds_(kinds.At(-1)) {}

  Error Run(std::string_view code, const std::vector<sourceLine>& lines) {
    code_ = code;
    lines_ = &lines;
    if (language_ == LanguageId::Python) bound_ = boundNames(lines);
    rangePrefix_ = "__matrix_range_";
    while (Contains(code, rangePrefix_)) rangePrefix_ = "_" + rangePrefix_;
    tuplePrefix_ = "__matrix_tuple_";
    while (Contains(code, tuplePrefix_)) tuplePrefix_ = "_" + tuplePrefix_;
    if (language_ == LanguageId::Go) goSlices_ = GoSliceNames(lines);
    for (const sourceLine& line : lines) {
      CheckRequestBudget();
      ++segment_;
      kinds_ = programKinds_.At(line.start);
      if (!line.continues) inlineIndent_ = -1;
      if (inlineIndent_ >= 0 && indentLanguage()) {
        // Python's "if c: a = 1; b = 2": what follows the ";" belongs to
        // the body begun on the header's line.
        sourceLine inside = line;
        inside.indent = inlineIndent_;
        QM_TRY(Statement(inside));
      } else {
        QM_TRY(Statement(line));
      }
      if (stack_.size() > static_cast<std::size_t>(kMaxSourceNesting)) {
        return Errorf("program nested too deeply: more than %d levels of blocks at line %d", kMaxSourceNesting,
                      lineNumber(line.start));
      }
      settleSingles();
    }
    while (!stack_.empty()) {
      blockFrame frame = stack_.back();
      stack_.pop_back();
      closeFrame(frame);
    }
    return Error();
  }

  std::vector<std::string> output;
  std::vector<CanonicalEvent> events;
  std::vector<CanonicalNode> nodes;
  // The tokens the statement analyser reads for each node.
  std::vector<std::vector<Lexeme>> nodeTokens;
  // The flags of loops with an else block: the node before which the flag
  // is set (a loop's first statement to false, a break to true).
  struct FlagSet {
    std::string name;
    bool value = false;
  };
  std::map<int, FlagSet> flagSets;
  // The advance tokens of the loops whose advance names helpers.
  std::map<int, std::vector<Lexeme>> postTokens;

 private:
  // An expression in R form. Divisions between integers and "+" with text
  // are written as what they mean first; an expression whose meaning that
  // cannot keep leaves its error for the statement to report.
  std::string E(std::string_view x) const {
    if ((language_ == LanguageId::Kotlin || language_ == LanguageId::Julia || language_ == LanguageId::Swift ||
         language_ == LanguageId::Python || language_ == LanguageId::CSharp) &&
        x.find_first_of("\"'") != std::string_view::npos && !pending_) {
      const std::vector<Lexeme> t = significant(Tokenize(source_, x));
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (interpolates(source_, t, i)) {
          pending_ = Errorf("the interpolating text %s is translated only as a printed value",
                            Sprintf("%q", t[i].Text));
          break;
        }
      }
    }
    // Python's `text % values` is formatting, never a remainder.
    std::string formatted;
    // Rust's format! is the text its pieces make.
    if (language_ == LanguageId::Rust && x.find("format!") != std::string_view::npos) {
      auto rewritten = rustFormatMacros(significant(Tokenize(source_, x)));
      if (!rewritten.ok()) {
        if (!pending_) pending_ = rewritten.error();
      } else {
        formatted = joinTokenText(*rewritten, 0, rewritten->size());
        x = formatted;
      }
    }
    if (language_ == LanguageId::Python && (x.find('%') != std::string_view::npos || x.find(".format") != std::string_view::npos)) {
      auto rewritten = rewritePythonPercent(x);
      if (!rewritten.ok()) {
        if (!pending_) pending_ = rewritten.error();
      } else {
        formatted = std::move(rewritten.value());
        x = formatted;
      }
    }
    // R's formatC writes with one C conversion.
    if (language_ == LanguageId::R && x.find("formatC") != std::string_view::npos) {
      formatted = rewriteFormatC(x);
      x = formatted;
    }
    // Java's and Kotlin's String.format (and Kotlin's "...".format) and C#'s
    // string.Format are the format operation.
    if ((language_ == LanguageId::Java || language_ == LanguageId::Kotlin || language_ == LanguageId::CSharp) &&
        (x.find("format") != std::string_view::npos || x.find("Format") != std::string_view::npos)) {
      auto rewritten = rewriteStringFormat(source_, x);
      if (!rewritten.ok()) {
        if (!pending_) pending_ = rewritten.error();
      } else {
        formatted = std::move(rewritten.value());
        x = formatted;
      }
    }
    auto typed = rewriteTypedOperators(source_, x, kinds_);
    if (!typed.ok()) {
      if (!pending_) pending_ = typed.error();
      return normalizeExpression(source_, x, profile_);
    }
    std::string r = normalizeExpression(source_, typed.value(), profile_);
    if (language_ == LanguageId::Python || language_ == LanguageId::Go) {
      r = LengthCalls(r, kinds_, language_ == LanguageId::Python);
    }
    return r;
  }
  bool indentLanguage() const { return profile_.size() > 1 && profile_[1] != 0; }

  int appendAction(int action, std::string text, int sourceAt, std::vector<Lexeme> tokens) {
    CanonicalNode node;
    node.Action = Basis(ActionDimensions, action);
    node.Text = text;
    node.Source = sourceAt;
    node.Parent = currentParent();
    lineOfNode_.push_back(text.empty() ? -1 : static_cast<int>(output.size()));
    if (!text.empty()) {
      output.push_back(text);
      events.push_back(CanonicalEvent{std::move(text), sourceAt});
    }
    nodes.push_back(std::move(node));
    nodeTokens.push_back(std::move(tokens));
    nodeOrigins_.push_back(statement_ == nullptr ? nodeOrigin{} : nodeOrigin{statement_->start, statement_->text});
    separated_.push_back(semicolon_);
    return static_cast<int>(nodes.size()) - 1;
  }

  int currentParent() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->node >= 0) return it->node;
    }
    return -1;
  }

  void emit(std::string text) {
    output.push_back(text);
    events.push_back(CanonicalEvent{std::move(text), 0});
  }

  // R and Julia return a function's last value, as Rust does its last
  // expression without ";": that expression (in each branch of an if
  // ending the body) is the function's return. Blocks are walked with a
  // list, not by recursion.
  void tailReturns(int function, bool valued) {
    const bool rust = language_ == LanguageId::Rust;
    if (!(language_ == LanguageId::R || language_ == LanguageId::Julia || rust ||
          (language_ == LanguageId::Nim && valued))) {
      return;
    }
    std::vector<int> blocks{function};
    while (!blocks.empty()) {
      const int block = blocks.back();
      blocks.pop_back();
      int last = -1;
      for (int i = static_cast<int>(nodes.size()) - 1; i > block && last < 0; --i) {
        const CanonicalNode& n = nodes[static_cast<std::size_t>(i)];
        if (n.Parent == block && n.Branch.empty()) last = i;
      }
      if (last < 0) continue;
      CanonicalNode& tail = nodes[static_cast<std::size_t>(last)];
      const std::string action = canonicalActionName(tail.Action);
      if (action == "if") {
        blocks.push_back(last);
        for (int i = last + 1; i < static_cast<int>(nodes.size()); ++i) {
          if (nodes[static_cast<std::size_t>(i)].Parent == last && !nodes[static_cast<std::size_t>(i)].Branch.empty()) {
            // An else-if is an if of its own: its else hangs from it.
            blocks.push_back(i);
            if (nodes[static_cast<std::size_t>(i)].Branch == "else-if") last = i;
          }
        }
        continue;
      }
      if (action != "expression" || tail.Text == "break" || tail.Text == "next" || tail.Text.empty()) continue;
      if (rust && separated_[static_cast<std::size_t>(last)]) continue;
      std::vector<Lexeme>& tokens = nodeTokens[static_cast<std::size_t>(last)];
      // R's cat gives an invisible NULL: the function writes and returns nothing.
      if (language_ == LanguageId::R && RWritesNothingBack(significant(tokens))) continue;
      const int at = tokens.empty() ? 0 : tokens.front().Start;
      const bool call = language_ == LanguageId::R;
      std::vector<Lexeme> made{madeLexeme(TokenIdentifier, "return", at)};
      if (call) made.push_back(madeLexeme(TokenDelimiter, "(", at));
      for (const Lexeme& x : tokens) {
        if (!IsDelimiter(x, ";")) made.push_back(x);
      }
      if (call) made.push_back(madeLexeme(TokenDelimiter, ")", at));
      tokens = std::move(made);
      tail.Action = Basis(ActionDimensions, ActionReturn);
      setNodeText(last, "return(" + tail.Text + ")");
    }
  }

  // How visibly an R function gives its value: every return of its own
  // (its tail values are returns by now) and every way its body ends
  // without one, walked with a list of blocks.
  void noteFunctionShown(int function) {
    const std::string& header = nodes[static_cast<std::size_t>(function)].Text;
    const std::size_t named = header.find(" <- function(");
    if (named == std::string::npos || named == 0) return;
    Shown shown = Shown::Visible;
    bool any = false;
    auto join = [&](Shown s) {
      shown = any ? JoinShown(shown, s) : s;
      any = true;
    };
    const int count = static_cast<int>(nodes.size());
    auto action = [&](int i) { return canonicalActionName(nodes[static_cast<std::size_t>(i)].Action); };
    for (int i = function + 1; i < count; ++i) {
      if (action(i) != "return") continue;
      int owner = nodes[static_cast<std::size_t>(i)].Parent;
      while (owner > function && action(owner) != "function") owner = nodes[static_cast<std::size_t>(owner)].Parent;
      if (owner != function) continue;
      std::vector<Lexeme> t = significant(Tokenize("r", nodes[static_cast<std::size_t>(i)].Text));
      if (t.size() < 4 || !IsDelimiter(t[1], "(") || closingParen(t, 1) + 1 != t.size()) {
        join(Shown::Unknown);
        continue;
      }
      join(RValueShown(std::vector<Lexeme>(t.begin() + 2, t.end() - 1), functionsShown_).shown);
    }
    std::vector<int> blocks{function};
    while (!blocks.empty()) {
      const int block = blocks.back();
      blocks.pop_back();
      int last = -1;
      for (int i = count - 1; i > block && last < 0; --i) {
        const CanonicalNode& n = nodes[static_cast<std::size_t>(i)];
        if (n.Parent == block && n.Branch.empty()) last = i;
      }
      // An empty body gives NULL, which R prints.
      if (last < 0) {
        join(Shown::Unknown);
        continue;
      }
      const std::string tail = action(last);
      if (tail == "return") continue;
      if (tail == "if") {
        blocks.push_back(last);
        int chain = last;
        bool otherwise = false;
        for (int i = last + 1; i < count; ++i) {
          const CanonicalNode& n = nodes[static_cast<std::size_t>(i)];
          if (n.Parent != chain || n.Branch.empty()) continue;
          blocks.push_back(i);
          if (n.Branch == "else-if") {
            chain = i;
          } else {
            otherwise = true;
          }
        }
        // An if whose condition fails without an else gives an invisible NULL.
        if (!otherwise) join(Shown::Invisible);
        continue;
      }
      const bool writes = tail == "expression" && RWritesNothingBack(significant(nodeTokens[static_cast<std::size_t>(last)]));
      join(tail == "assign" || tail == "print" || tail == "for" || tail == "while" || tail == "function" || writes
               ? Shown::Invisible
               : Shown::Unknown);
    }
    functionsShown_[header.substr(0, named)] = any ? shown : Shown::Unknown;
  }

  // R prints the value of an expression statement left at the top level
  // when the value is visible: that statement is the print of its value.
  // `written` tells whether the statement was taken.
  Error topLevelValue(const sourceLine& line, bool& written) {
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    const ShownValue value = RValueShown(t, functionsShown_);
    if (value.shown == Shown::Invisible) return Error();
    written = true;
    if (value.shown == Shown::Unknown) return untranslated(line, Error::New(value.why));
    if (!stack_.empty()) {
      return untranslated(line, Error::New("a value left in a block at the top level, which R prints when it ends "
                                           "the branch that runs"));
    }
    sourceLine printed = line;
    printed.tokens = {madeLexeme(TokenIdentifier, "print", t.front().Start),
                      madeLexeme(TokenDelimiter, "(", t.front().Start)};
    printed.tokens.insert(printed.tokens.end(), t.begin(), t.end());
    printed.tokens.push_back(madeLexeme(TokenDelimiter, ")", t.back().End));
    printed.text = printed.trim = joinTokenText(printed.tokens, 0, printed.tokens.size());
    return plainStatement(printed);
  }

  void closeFrame(const blockFrame& frame) {
    if (frame.usesResult) {
      // A Nim proc returns its variable "result" at its end.
      bool returns = false;
      for (int i = static_cast<int>(nodes.size()) - 1; i > frame.node && !returns; --i) {
        if (nodes[static_cast<std::size_t>(i)].Parent != frame.node) continue;
        returns = canonicalActionName(nodes[static_cast<std::size_t>(i)].Action) == "return";
        break;
      }
      if (!returns) {
        const int at = nodes[static_cast<std::size_t>(frame.node)].Source;
        const int node = appendAction(ActionReturn, "return(result)", at,
                                      {madeLexeme(TokenIdentifier, "return", 0), madeLexeme(TokenIdentifier, "result", 0)});
        nodes[static_cast<std::size_t>(node)].Parent = frame.node;
      }
    } else if (frame.function && frame.semantic && !frame.entry) {
      tailReturns(frame.node, frame.valued);
      if (language_ == LanguageId::R) noteFunctionShown(frame.node);
    }
    const int n = frame.closes == 0 ? 1 : frame.closes;
    if (frame.node >= 0 && frame.node < static_cast<int>(nodes.size())) {
      nodes[static_cast<std::size_t>(frame.node)].Close += n;
      nodes[static_cast<std::size_t>(frame.node)].Post = frame.post;
      if (!frame.postTokens.empty()) postTokens[frame.node] = frame.postTokens;
    }
    if (!frame.post.empty()) emit(frame.post);
    if (frame.semantic) {
      for (int i = 0; i < n; ++i) emit("}");
      lastBraceLine_ = static_cast<int>(output.size()) - 1;
      lastBraceNode_ = frame.node;
    }
  }

  void popFrame() {
    blockFrame frame = stack_.back();
    stack_.pop_back();
    if (frame.node >= 0) lastClosedIf_ = frame.node;
    closeFrame(frame);
  }

  void closeIndent(int indent) {
    if (!indentLanguage()) return;
    while (!stack_.empty() && stack_.back().indent >= indent) popFrame();
  }

  void push(const sourceLine& line, blockFrame frame) {
    frame.indent = line.indent;
    frame.born = segment_;
    stack_.push_back(std::move(frame));
    ++pushes_;
  }

  // After a segment: a one-statement block whose statement is now complete
  // (a statement of its own, or a block or a one-statement block it holds
  // that is complete) is marked so, outwards.
  void settleSingles() {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->single == 2) continue;
      if (it->single != 1 || it->born == segment_) return;
      it->single = 2;
    }
  }

  // Closes the complete one-statement blocks on top of the stack.
  void popCompleteSingles() {
    while (!stack_.empty() && stack_.back().single == 2) popFrame();
  }

  // Whether `node` is an if or an else-if, which an else may follow.
  bool branchOwner(int node) const {
    if (node < 0 || node >= static_cast<int>(nodes.size())) return false;
    const CanonicalNode& n = nodes[static_cast<std::size_t>(node)];
    return canonicalActionName(n.Action) == "if" || n.Branch == "else-if";
  }

  blockFrame semanticFrame(int node, bool loop = false) {
    blockFrame f;
    f.semantic = true;
    f.loop = loop;
    f.node = node;
    return f;
  }

  // The 1-based line of the code-point offset `at` in the code.
  int lineNumber(int at) const {
    RuneText runes(code_);
    const std::string_view before = runes.Slice(0, at);
    int line = 1;
    for (char c : before) line += c == '\n' ? 1 : 0;
    return line;
  }

  // A statement whose meaning the canonical text cannot keep fails the run,
  // naming the statement, rather than being emitted with another meaning.
  Error untranslated(const sourceLine& line, const Error& why) const {
    return Error::Wrap(Sprintf("statement at line %d left untranslated: %q: %s",
                               static_cast<int64_t>(lineNumber(line.start)), std::string(Trim(line.text)), why.Text()),
                       why);
  }

  // Several declarators in one statement: one assignment each, in order (a
  // declarator without initialiser emits nothing, as a lone one does). A
  // declarator holding a conditional value is a statement of its own, so
  // that its condition is read after the declarators before it.
  Error declarators(const sourceLine& line, const std::vector<Declarator>& parts) {
    for (const Declarator& d : parts) {
      if (d.value.empty()) continue;
      if (conditionalMarker(source_, d.tokens) >= 0) {
        const Error pending = pending_;
        QM_TRY(Statement(liftedLine(line, d.tokens, 0, 0, {})));
        pending_ = pending;
        continue;
      }
      appendAction(ActionAssign, d.name + " <- " + E(joinTokenText(d.value, 0, d.value.size())), line.start,
                   d.tokens);
    }
    return Error();
  }

  // A chained assignment (x = y = 0, x <- y <- 0): the last name takes the
  // value, each name before it the one after it. A chain through anything
  // but names (xs[i] = y = 0, whose order the languages do not agree on) or
  // a Python chain of a list or a dictionary (every name is then the same
  // object) fails the statement. `written` says the statement was a chain.
  Error chainedAssignment(const sourceLine& line, const std::vector<Lexeme>& tokens, bool& written) {
    std::vector<Lexeme> t = significant(AnalysedTokens(tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    std::vector<std::size_t> ops;
    int depth = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const Lexeme& x = t[i];
      if (OpensBracket(x)) {
        ++depth;
      } else if (ClosesBracket(x)) {
        if (depth > 0) --depth;
      } else if (depth == 0 && ((x.Class == TokenIdentifier && x.Text == "lambda") || IsDelimiter(x, ","))) {
        // A lambda's default value (f = lambda x=1: x); declarators or
        // targets of their own (int a = 1, b = 2; a, b = 1, 2).
        return Error();
      } else if (depth == 0 && x.Class == TokenOperator &&
                 (x.Text == "=" || x.Text == "<-" || x.Text == "<<-" || x.Text == ":=")) {
        if (x.Text == "=" && i > 0 && t[i - 1].Class == TokenOperator && t[i - 1].End == x.Start) continue;
        ops.push_back(i);
      }
    }
    if (ops.size() < 2) return Error();
    written = true;
    auto refuse = [&](const char* why) { return untranslated(line, Error::New(why)); };
    for (std::size_t k = 0; k + 1 < ops.size(); ++k) {
      if (ops[k + 1] != ops[k] + 2 || t[ops[k] + 1].Class != TokenIdentifier) {
        return refuse("a chained assignment through anything but names has no counterpart in the canonical text");
      }
    }
    const std::vector<Lexeme> value(t.begin() + static_cast<std::ptrdiff_t>(ops.back() + 1), t.end());
    if (value.empty()) return refuse("a chained assignment without its value has no counterpart in the canonical text");
    if (language_ == LanguageId::Python &&
        (IsDelimiter(value.front(), "[") || IsDelimiter(value.front(), "{") ||
         (value.front().Class == TokenIdentifier &&
          (value.front().Text == "list" || value.front().Text == "dict" || value.front().Text == "set")))) {
      return refuse("a chained assignment of a list or a dictionary, which every name would share, has no "
                    "counterpart in the canonical text");
    }
    // The first target as an assignment of the name after it reads it
    // (int x = y, let x = y, x: int = y).
    std::vector<Lexeme> first(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(ops.front() + 2));
    const Assignment head = assignmentExpression(source_, first, joinTokenText(first, 0, first.size()));
    if (!head.ok || head.subscript) {
      return refuse("a chained assignment through anything but names has no counterpart in the canonical text");
    }
    auto assignTokens = [](const Lexeme& target, const std::vector<Lexeme>& from) {
      std::vector<Lexeme> out{target, madeLexeme(TokenOperator, "=", target.End)};
      out.insert(out.end(), from.begin(), from.end());
      return out;
    };
    const Lexeme& last = t[ops.back() - 1];
    appendAction(ActionAssign, last.Text + " <- " + E(joinTokenText(value, 0, value.size())), line.start,
                 assignTokens(last, value));
    for (std::size_t k = ops.size() - 1; k-- > 1;) {
      const Lexeme& name = t[ops[k] - 1];
      const Lexeme& from = t[ops[k] + 1];
      appendAction(ActionAssign, name.Text + " <- " + from.Text, line.start, assignTokens(name, {from}));
    }
    appendAction(ActionAssign, head.target + " <- " + t[ops.front() + 1].Text, line.start, first);
    return Error();
  }

  // A parallel assignment reads every value before it writes a target: when
  // a value reads a name assigned before it, all values go through helper
  // names first (so a, b = b, a swaps). A discarded value ("_") is evaluated
  // only when it may have an effect (it calls something).
  void parallelAssignment(const sourceLine& line, const std::vector<ParallelPart>& parts) {
    bool staged = false;
    for (std::size_t j = 0; j < parts.size() && !staged; ++j) {
      for (std::size_t i = 0; i < j && !staged; ++i) {
        if (parts[i].discard) continue;
        for (const Lexeme& v : parts[j].value) {
          if (v.Class == TokenIdentifier && v.Text == parts[i].target.front().Text) staged = true;
        }
      }
    }
    auto assignTokens = [](const std::vector<Lexeme>& target, const std::vector<Lexeme>& value) {
      std::vector<Lexeme> out = target;
      out.push_back(madeLexeme(TokenOperator, "=", target.back().End));
      out.insert(out.end(), value.begin(), value.end());
      return out;
    };
    auto targetText = [&](const ParallelPart& p) {
      const std::string text = joinTokenText(p.target, 0, p.target.size());
      return p.target.size() == 1 ? text : E(text);
    };
    std::vector<Lexeme> helpers;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const ParallelPart& p = parts[i];
      const std::string value = E(joinTokenText(p.value, 0, p.value.size()));
      if (p.discard) {
        bool call = false;
        for (const Lexeme& v : p.value) call = call || (v.Class == TokenDelimiter && v.Text == "(");
        if (call) appendAction(ActionExpression, value, line.start, p.value);
        helpers.emplace_back();
        continue;
      }
      if (!staged) {
        appendAction(ActionAssign, targetText(p) + " <- " + value, line.start, assignTokens(p.target, p.value));
        continue;
      }
      const std::string name = Sprintf("%s%d_%d", tuplePrefix_, static_cast<int64_t>(line.start), static_cast<int64_t>(i));
      Lexeme helper = madeLexeme(TokenIdentifier, name, p.value.front().Start);
      appendAction(ActionAssign, "`" + name + "` <- " + value, line.start, assignTokens({helper}, p.value));
      helpers.push_back(helper);
    }
    if (!staged) return;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (parts[i].discard) continue;
      appendAction(ActionAssign, targetText(parts[i]) + " <- `" + helpers[i].Text + "`", line.start,
                   assignTokens(parts[i].target, {helpers[i]}));
    }
  }

  // A value filled into a Python f-string is written as str writes it:
  // str(x) there is x itself, whatever kind x has (f"{str(2.5)}" is 2.5,
  // f"{str(ok)}" True), while str elsewhere becomes R's as.character only
  // for whole numbers and texts. Other values are kept.
  std::vector<Lexeme> interpolatedText(const std::vector<Lexeme>& t) const {
    if (language_ != LanguageId::Python || programBinds("str")) return t;
    for (std::vector<Lexeme> inside = t;;) {
      if (inside.size() < 4 || inside[0].Class != TokenIdentifier || inside[0].Text != "str" ||
          closingParen(inside, 1) != inside.size() - 1) {
        return inside;
      }
      for (std::size_t i = 2, depth = 0; i + 1 < inside.size(); ++i) {
        if (OpensBracket(inside[i])) ++depth;
        if (ClosesBracket(inside[i])) --depth;
        if (depth == 0 && IsDelimiter(inside[i], ",")) return inside;
      }
      inside = std::vector<Lexeme>(inside.begin() + 2, inside.end() - 1);
    }
  }

  // A print of several pieces (a format filled in, values with their
  // separators) writes them as one text: print(...) for a line, cat(...)
  // without a line end. Its events are those of the same call.
  void printPieces(const sourceLine& line, const PrintPlan& plan) {
    const Lexeme& at = plan.callee;
    auto delimiter = [&](const char* text) { return madeLexeme(TokenDelimiter, text, at.Start); };
    std::vector<std::string> texts;
    std::vector<Lexeme> inner;
    for (PrintPiece p : plan.pieces) {
      if (!inner.empty()) inner.push_back(delimiter(","));
      if (!p.literal) p.tokens = interpolatedText(p.tokens);
      if (p.literal) {
        texts.push_back("\"" + p.text + "\"");
        inner.push_back(madeLexeme(TokenString, texts.back(), at.Start));
      } else {
        texts.push_back(E(joinTokenText(p.tokens, 0, p.tokens.size())));
        inner.insert(inner.end(), p.tokens.begin(), p.tokens.end());
      }
    }
    // A print of nothing: an empty line is its line end alone (R's print of
    // "" would write the quotes).
    bool newline = plan.newline;
    if (texts.empty()) {
      texts.push_back(newline ? "\"\\n\"" : "\"\"");
      inner.push_back(madeLexeme(TokenString, texts.back(), at.Start));
      newline = false;
    }
    const char* function = newline ? "print" : "cat";
    std::string text = texts.front();
    std::vector<Lexeme> tokens{madeLexeme(TokenIdentifier, function, at.Start), delimiter("(")};
    if (texts.size() > 1) {
      text = "paste0(";
      for (std::size_t i = 0; i < texts.size(); ++i) text += (i > 0 ? ", " : "") + texts[i];
      text += ")";
      tokens.push_back(madeLexeme(TokenIdentifier, "paste0", at.Start));
      tokens.push_back(delimiter("("));
      tokens.insert(tokens.end(), inner.begin(), inner.end());
      tokens.push_back(delimiter(")"));
    } else {
      tokens.insert(tokens.end(), inner.begin(), inner.end());
    }
    tokens.push_back(delimiter(")"));
    appendAction(ActionPrint, std::string(function) + "(" + text + ")", line.start, std::move(tokens));
  }

  // The else-if forms: Python's and Nim's elif, Julia's elseif, and else if.
  bool elseIfCondition(const std::vector<Lexeme>& tokens, std::string_view S, std::string& condition) const {
    const std::string first = LowerText(firstTokenText(tokens));
    if (first == "elif" && (language_ == LanguageId::Python || language_ == LanguageId::Nim)) {
      std::string_view c = S;
      if (HasPrefix(c, "elif")) c.remove_prefix(4);
      c = Trim(c);
      if (HasSuffix(c, ":")) c.remove_suffix(1);
      condition = std::string(Trim(c));
      return true;
    }
    if (first == "elseif") {
      condition = headerExpression(S, firstTokenText(tokens));
      return true;
    }
    if (first != "else") return false;
    std::size_t k = 0;
    while (k < tokens.size() && tokens[k].Class != TokenIdentifier) ++k;
    if (k + 1 >= tokens.size() || tokens[k + 1].Class != TokenIdentifier || !EqualFold(tokens[k + 1].Text, "if")) {
      return false;
    }
    std::string_view rest = Trim(S);
    rest.remove_prefix(std::min(rest.size(), tokens[k].Text.size()));
    rest = Trim(rest);
    condition = headerExpression(rest, std::string_view(rest).substr(0, tokens[k + 1].Text.size()));
    return true;
  }

  // A "} else" statement whose closing brace line was just written by the
  // branch owner's block: the brace and the branch share one R line, since
  // R reads an else on a line of its own as the start of a new statement.
  Error branch(const sourceLine& line, std::string_view S, int closers, bool elseIf, const std::string& condition) {
    closeIndent(line.indent + 1);
    int owner = lastClosedIf_;
    if (closers == 0 && !stack_.empty() && stack_.back().single == 2) {
      // After one-statement blocks: the else belongs to the innermost
      // complete if (the blocks inside it close first).
      owner = -1;
      while (owner < 0 && !stack_.empty() && stack_.back().single == 2) {
        const int node = stack_.back().node;
        popFrame();
        if (branchOwner(node)) owner = node;
      }
      if (owner < 0) return untranslated(line, Error::New("the else follows no if"));
    } else if (closers == 0 && !stack_.empty()) {
      blockFrame frame = stack_.back();
      stack_.pop_back();
      owner = frame.node;
      if (frame.node >= 0) lastClosedIf_ = frame.node;
      closeFrame(frame);
    }
    if (!elseIf && owner >= 0 && loopFirstNode_.count(owner) > 0) {
      loopElse(line, owner);
      return Error();
    }
    std::string text = elseIf ? "else if (" + E(condition) + ") {" : "else {";
    if (owner >= 0 && lastBraceNode_ == owner && lastBraceLine_ == static_cast<int>(output.size()) - 1 &&
        !output.empty() && output.back() == "}") {
      output.pop_back();
      events.pop_back();
      text = "} " + text;
    }
    (void)S;
    int node = appendAction(ActionElse, text, line.start, AnalysedTokens(line.tokens));
    if (owner >= 0) {
      nodes[static_cast<std::size_t>(node)].Parent = owner;
      nodes[static_cast<std::size_t>(node)].Branch = elseIf ? "else-if" : "else";
    }
    push(line, semanticFrame(node));
    lastClosedIf_ = -1;
    return Error();
  }

  // The else block of a loop (Python's for/while ... else, Zig's while ...
  // else) runs when the loop ends without break. R has no such else: a flag
  // set to FALSE before the loop and to TRUE by each break of the loop
  // guards the block instead.
  // The events say the same: the flag's assignments come before the loop's
  // first statement and before each break, and the block is an if on the
  // flag after the loop.
  void loopElse(const sourceLine& line, int loop) {
    const std::string name = Sprintf("%s%d_broke", rangePrefix_, nodes[static_cast<std::size_t>(loop)].Source);
    const std::string flag = "`" + name + "`";
    const int first = loopFirstNode_[loop];
    setNodeText(first, flag + " <- FALSE; " + nodes[static_cast<std::size_t>(first)].Text);
    flagSets[first] = FlagSet{name, false};
    for (int b : loopBreaks_[loop]) {
      setNodeText(b, flag + " <- TRUE; break");
      flagSets[b] = FlagSet{name, true};
    }
    const bool python = language_ == LanguageId::Python;
    int node = appendAction(ActionIf, "if (!" + flag + ") {", line.start,
                            significant(Tokenize(source_, python ? "if not " + name : "if (!" + name + ")")));
    push(line, semanticFrame(node));
    lastClosedIf_ = -1;
  }

  // The result type a Nim proc header declares ("proc f(x: int): int ="
  // gives "int"; "" for none).
  Error nimResultType(const sourceLine& line, std::string& type) const {
    const std::vector<Lexeme> t = significant(line.tokens);
    std::size_t open = 0;
    while (open < t.size() && !IsDelimiter(t[open], "(")) ++open;
    const std::size_t close = closingParen(t, open);
    if (close + 1 >= t.size() || t[close + 1].Text != ":") return Error();
    std::size_t end = close + 2;
    while (end < t.size() && !(t[end].Class == TokenOperator && t[end].Text == "=") && !IsDelimiter(t[end], "{")) {
      ++end;
    }
    type = joinTokenText(t, close + 2, end);
    return Error();
  }

  // Whether the body of the Nim proc whose header is `line` (the segments
  // after it indented deeper) names "result".
  bool nimBodyNamesResult(const sourceLine& line) const {
    if (lines_ == nullptr) return false;
    for (std::size_t k = static_cast<std::size_t>(segment_); k < lines_->size(); ++k) {
      const sourceLine& inside = (*lines_)[k];
      if (inside.indent <= line.indent && !inside.continues) break;
      for (const Lexeme& x : inside.tokens) {
        // The lexer reads "result.add" as one name.
        if (x.Class == TokenIdentifier && (x.Text == "result" || HasPrefix(x.Text, "result."))) return true;
      }
    }
    return false;
  }

  // Rewrites the R line of an emitted node.
  void setNodeText(int node, std::string text) {
    const int at = lineOfNode_[static_cast<std::size_t>(node)];
    if (at >= 0) {
      output[static_cast<std::size_t>(at)] = text;
      events[static_cast<std::size_t>(at)].Text = text;
    }
    nodes[static_cast<std::size_t>(node)].Text = std::move(text);
  }

  // x %= y, x //= y, x **= y: "x <- x op y", y kept together.
  bool splitCompoundUpdate(const std::vector<Lexeme>& tokens, std::string_view S, std::string& update) const {
    if (tokens.size() < 4 || tokens[0].Class != TokenIdentifier || tokens[1].Class != TokenOperator ||
        tokens[2].Class != TokenOperator || tokens[2].Text != "=" || tokens[1].End != tokens[2].Start) {
      return false;
    }
    const std::string& op = tokens[1].Text;
    if (op != "%" && op != "//" && op != "**") return false;
    std::string_view rhs = S;
    const std::size_t at = rhs.find(op + "=");
    if (at == std::string_view::npos) return false;
    rhs = Trim(rhs.substr(at + op.size() + 1));
    if (HasSuffix(rhs, ";")) rhs = Trim(rhs.substr(0, rhs.size() - 1));
    if (rhs.empty()) return false;
    const bool single = significant(Tokenize(source_, rhs)).size() == 1;
    const std::string operand = single ? std::string(rhs) : "(" + std::string(rhs) + ")";
    update = tokens[0].Text + " <- " + E(tokens[0].Text + " " + op + " " + operand);
    return true;
  }

  // Zig's "while (c) : (i += 1)": the update runs after every round (and
  // before each continue), as a counting loop's advance does. `header`
  // loses it; `advance` gets its tokens and `r` its R text.
  Error zigContinueExpression(const sourceLine& line, std::vector<Lexeme>& header, std::vector<Lexeme>& advance,
                              std::string& r) const {
    const std::size_t close = closingParen(header, 1);
    if (close + 2 >= header.size() || header[close + 1].Text != ":" || !IsDelimiter(header[close + 2], "(")) {
      return Error();
    }
    const std::size_t end = closingParen(header, close + 2);
    if (end >= header.size()) return Error();
    advance.assign(header.begin() + static_cast<std::ptrdiff_t>(close + 3),
                   header.begin() + static_cast<std::ptrdiff_t>(end));
    header.erase(header.begin() + static_cast<std::ptrdiff_t>(close + 1),
                 header.begin() + static_cast<std::ptrdiff_t>(end + 1));
    const std::string text = joinTokenText(advance, 0, advance.size());
    if (CompoundUpdate c = compoundLoopUpdate(source_, text);
        c.ok && advance.size() >= 2 && advance[0].Class == TokenIdentifier && advance[0].Text == c.name) {
      r = c.name + " <- " + c.name + " " + c.op.substr(0, c.op.size() - 1) + " " +
          compoundUpdateOperand(source_, c.rhs, profile_);
      return Error();
    }
    if (Assignment a = assignmentExpression(source_, advance, text); a.ok && !a.subscript) {
      r = a.target + " <- " + E(a.value);
      return Error();
    }
    return untranslated(line, Errorf("the loop's update %q has no counterpart in the canonical text", text));
  }

  // The loop frame a break leaves, or nullptr.
  const blockFrame* innermostLoop() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->loop && it->node >= 0) return &*it;
    }
    return nullptr;
  }

  // The function frame a return leaves, or nullptr.
  const blockFrame* innermostFunction() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
      if (it->function) return &*it;
    }
    return nullptr;
  }

  std::string loopCondition(std::string condition) const { return condition.empty() ? "TRUE" : condition; }

  Error forLoop(const sourceLine& line, const std::string& S) {
    const auto& tokens = line.tokens;
    const int start = line.start;
    // A Zig capture (for (xs) |x|) iterates too.
    const bool zigCapture = language_ == LanguageId::Zig && Contains(S, "|");
    if (language_ == LanguageId::Go) {
      for (const Lexeme& t : tokens) {
        if (t.Class == TokenIdentifier && t.Text == "range") return goRange(line);
      }
    }
    if (language_ == LanguageId::Kotlin || language_ == LanguageId::Swift || language_ == LanguageId::Rust ||
        language_ == LanguageId::Julia || language_ == LanguageId::Nim) {
      bool handled = false;
      QM_TRY(spelledRange(line, handled));
      if (handled) return Error();
    }
    if (!forHasRange(tokens, S) && !zigCapture) {
      std::string keyword = firstTokenText(tokens);
      int node = appendAction(ActionWhile, "while (" + loopCondition(E(headerExpression(S, keyword))) + ") {", start,
                              AnalysedTokens(tokens));
      loopFirstNode_[node] = node;
      push(line, semanticFrame(node, true));
      return Error();
    }
    if (language_ == LanguageId::Python) {
      std::string name;
      std::vector<std::vector<Lexeme>> args;
      int64_t step = 0;
      if (PythonRangeCall(AnalysedTokens(tokens), name, args) && args.size() == 3 &&
          !(IntegerLiteral(args[2], step) && step == 1)) {
        return steppedRange(line, name, args);
      }
    }
    // The header's divisions between integers and text "+" are written as
    // what they mean before the plan takes its pieces apart.
    auto typed = rewriteTypedOperators(source_, S, kinds_);
    if (!typed.ok()) return untranslated(line, typed.error());
    auto planned = planRange(source_, typed.value(), profile_);
    if (!planned.ok()) return Errorf("%s range matrix: %w", source_, planned.error());
    const rangeLowering& plan = planned.value();
    if (plan.Counting) {
      CountingClauses clauses = SplitCountingHeader(AnalysedTokens(tokens));
      int first = -1;
      if (!plan.Begin.empty()) {
        // An init clause setting several names (i = 0, j = n) is one
        // assignment each, in order, when its pieces and the plan's agree.
        const std::vector<std::string> written = splitTopLevel(plan.Name + " <- " + plan.Begin, U';');
        std::vector<std::vector<Lexeme>> pieces(1);
        for (std::size_t i = 0, depth = 0; i < clauses.init.size(); ++i) {
          const Lexeme& t = clauses.init[i];
          if (OpensBracket(t)) ++depth;
          if (ClosesBracket(t) && depth > 0) --depth;
          if (depth == 0 && IsDelimiter(t, ",")) {
            pieces.emplace_back();
            continue;
          }
          pieces.back().push_back(t);
        }
        if (written.size() > 1 && written.size() == pieces.size()) {
          for (std::size_t k = 0; k < written.size(); ++k) {
            const int made = appendAction(ActionAssign, std::string(Trim(written[k])), start, std::move(pieces[k]));
            if (first < 0) first = made;
          }
        } else {
          first = appendAction(ActionAssign, plan.Name + " <- " + plan.Begin, start, clauses.init);
        }
      }
      int node = appendAction(ActionWhile, "while (" + loopCondition(plan.Condition) + ") {", start,
                              clauses.condition);
      loopFirstNode_[node] = first >= 0 ? first : node;
      blockFrame frame = semanticFrame(node, true);
      frame.post = plan.Advance;
      push(line, frame);
      return Error();
    }
    if (plan.Iterable) {
      // Headers without "in" (Java's and C++'s ":", Zig's capture) are read
      // as "for name in sequence", the sequence as the header writes it.
      std::vector<Lexeme> header = AnalysedTokens(tokens);
      bool marked = false;
      for (const Lexeme& t : header) {
        marked = marked || (t.Class == TokenIdentifier && (t.Text == "in" || t.Text == "range"));
      }
      auto written = planRange(source_, S, profile_);
      if (!marked && written.ok() && !written.value().SourceSequence.empty() && !HasPrefix(plan.Name, "(")) {
        header = {madeLexeme(TokenIdentifier, "for", 0), madeLexeme(TokenIdentifier, plan.Name, 0),
                  madeLexeme(TokenIdentifier, "in", 0)};
        for (const Lexeme& t : significant(Tokenize(source_, written.value().SourceSequence))) header.push_back(t);
      }
      int node = appendAction(ActionFor, Sprintf("for (%s in %s) {", LoopVariable(plan.Name), plan.Sequence), start,
                              std::move(header));
      loopFirstNode_[node] = node;
      push(line, semanticFrame(node, true));
      return Error();
    }
    // The events read the helpers' values from the header as written (the
    // plan of the header before its operators were rewritten), so that
    // they are analysed as every other value of the language is.
    auto written = planRange(source_, S, profile_);
    const rangeLowering& raw = written.ok() && !written.value().SourceEnd.empty() ? written.value() : plan;
    auto sourceTokens = [&](const std::string& text) { return significant(Tokenize(source_, text)); };
    std::vector<Lexeme> endTokens;
    int64_t literalEnd = 0;
    if (!plan.Exclusive) {
      endTokens = sourceTokens(raw.SourceEnd);
    } else if (isDecimalText(plan.End, literalEnd)) {
      endTokens.push_back(madeLexeme(TokenNumber, plan.End, 0));
    } else {
      endTokens.push_back(madeLexeme(TokenDelimiter, "(", 0));
      for (const Lexeme& t : sourceTokens(raw.SourceEnd)) endTokens.push_back(t);
      endTokens.push_back(madeLexeme(TokenDelimiter, ")", 0));
      endTokens.push_back(madeLexeme(TokenOperator, "-", 0));
      endTokens.push_back(madeLexeme(TokenNumber, "1", 0));
    }
    if (HasPrefix(plan.Name, "(")) {
      return untranslated(line, Errorf("the range binds the pattern %q, not one name", plan.Name));
    }
    // R's a:b counts down when a is above b: known for literal bounds,
    // decided when run for others.
    int64_t first = 0, last = 0;
    const bool literal = isDecimalText(plan.Begin, first) && isDecimalText(plan.End, last);
    if (language_ == LanguageId::R && !literal) {
      eitherWayRange(line, plan.Name, plan.Begin, plan.End, sourceTokens(raw.SourceBegin), endTokens);
      return Error();
    }
    const bool down = language_ == LanguageId::R && literal && first > last;
    boundedRange(line, plan.Name, plan.Begin, plan.End, sourceTokens(raw.SourceBegin), std::move(endTokens), down);
    return Error();
  }

  // Ranges spelled with words or methods, each a stepped range with its
  // bounds read once: Kotlin's "a downTo b", "a..b step k", "a until b
  // step k" and "a downTo b step k" (k a positive integer literal); Swift's
  // stride(from: a, to: b, by: k) and stride(from: a, through: b, by: k);
  // Rust's (a..b).rev(), (a..b).step_by(k) and (a..b).rev().step_by(k), "..="
  // too; Julia's a:k:b; Nim's countup(a, b, k) and countdown(a, b, k). A
  // step that is no integer literal, or any other method of a range, fails
  // the run. `handled` says the header was read here.
  Error spelledRange(const sourceLine& line, bool& handled) {
    const std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    std::size_t in = 0;
    while (in < t.size() && !(t[in].Class == TokenIdentifier && t[in].Text == "in")) ++in;
    if (in < 2 || in + 1 >= t.size() || t[in - 1].Class != TokenIdentifier) return Error();
    const std::string name = t[in - 1].Text;
    // The range as written: up to the body's "{" (Kotlin: the header's own
    // ")" closes what "for (" opened; Nim: up to the ":").
    std::size_t end = t.size();
    while (end > in + 1 && IsDelimiter(t[end - 1], "{")) --end;
    if (language_ == LanguageId::Nim && end > in + 1 && t[end - 1].Text == ":") --end;
    if (language_ == LanguageId::Kotlin && end > in + 1 && IsDelimiter(t[end - 1], ")")) --end;
    const std::vector<Lexeme> range(t.begin() + static_cast<std::ptrdiff_t>(in + 1),
                                    t.begin() + static_cast<std::ptrdiff_t>(end));
    const std::string text = joinTokenText(range, 0, range.size());
    auto refuse = [&](const std::string& why) {
      handled = true;
      return untranslated(line, Error::New(why));
    };
    auto tokens = [&](const std::string& x) { return significant(Tokenize(source_, x)); };
    // A stepped range from `from` to `to` by the integer literal `step`.
    auto stepped = [&](const std::string& from, const std::string& to, const std::string& step, bool inclusive) {
      handled = true;
      if (Trim(from).empty() || Trim(to).empty()) return untranslated(line, Error::New("a bound of the range is empty"));
      return steppedRange(line, name, {tokens(from), tokens(to), tokens(step)}, inclusive);
    };
    // A positive integer literal, as some steps must be.
    auto positive = [&](const std::string& step) {
      int64_t k = 0;
      return IntegerLiteral(tokens(step), k) && k > 0;
    };
    switch (language_.value_or(LanguageId::R)) {
      case LanguageId::Kotlin: {
        std::size_t step = range.size(), down = range.size(), until = range.size();
        for (std::size_t i = 0; i < range.size(); ++i) {
          if (range[i].Class != TokenIdentifier) continue;
          if (range[i].Text == "step") step = i;
          if (range[i].Text == "downTo") down = i;
          if (range[i].Text == "until") until = i;
        }
        if (step == range.size()) {
          if (down == range.size()) return Error();
          handled = true;
          const std::vector<Lexeme> from(range.begin(), range.begin() + static_cast<std::ptrdiff_t>(down));
          const std::vector<Lexeme> to(range.begin() + static_cast<std::ptrdiff_t>(down + 1), range.end());
          if (from.empty() || to.empty()) return untranslated(line, Error::New("a bound of the range is empty"));
          boundedRange(line, name, E(joinTokenText(from, 0, from.size())), E(joinTokenText(to, 0, to.size())), from,
                       to, true);
          return Error();
        }
        const std::string k = joinTokenText(range, step + 1, range.size());
        if (!positive(k)) return refuse(Sprintf("the step %q of the range is no positive integer literal", k));
        if (down < step || until < step) {
          const std::size_t at = std::min(down, until);
          const std::string from = joinTokenText(range, 0, at), to = joinTokenText(range, at + 1, step);
          return down < until ? stepped(from, to, "-" + k, true) : stepped(from, to, k, false);
        }
        const std::string bounds = joinTokenText(range, 0, step);
        const bool open = Contains(bounds, "..<");
        const std::size_t at = bounds.find("..");
        if (at == std::string::npos) return refuse("a step of no range has no counterpart in the canonical text");
        return stepped(bounds.substr(0, at), bounds.substr(at + (open ? 3 : 2)), k, !open);
      }
      case LanguageId::Swift: {
        if (!(range.size() > 1 && range[0].Class == TokenIdentifier && range[0].Text == "stride")) return Error();
        handled = true;
        const std::size_t close = closingParen(range, 1);
        const char* const other = "a stride other than stride(from: a, to: b, by: k) or stride(from: a, through: b, "
                                  "by: k) has no counterpart in the canonical text";
        if (close + 1 != range.size()) return untranslated(line, Error::New(other));
        std::vector<std::string> args;
        std::vector<std::string> labels;
        for (const auto& a : splitTopLevel(joinTokenText(range, 2, close), U',')) {
          const std::size_t colon = a.find(':');
          if (colon == std::string::npos) return untranslated(line, Error::New(other));
          labels.emplace_back(Trim(std::string_view(a).substr(0, colon)));
          args.emplace_back(Trim(std::string_view(a).substr(colon + 1)));
        }
        if (args.size() != 3 || labels[0] != "from" || (labels[1] != "to" && labels[1] != "through") ||
            labels[2] != "by") {
          return untranslated(line, Error::New(other));
        }
        return stepped(args[0], args[1], args[2], labels[1] == "through");
      }
      case LanguageId::Rust: {
        if (!Contains(text, ".rev()") && !Contains(text, ".step_by(")) return Error();
        handled = true;
        const char* const other = "a range read backwards or stepped other than (a..b).rev(), (a..b).step_by(k) or "
                                  "(a..b).rev().step_by(k) has no counterpart in the canonical text";
        if (range.empty() || !IsDelimiter(range[0], "(")) return untranslated(line, Error::New(other));
        const std::size_t close = closingParen(range, 0);
        if (close >= range.size()) return untranslated(line, Error::New(other));
        const std::string bounds = joinTokenText(range, 1, close);
        std::string rest = joinTokenText(range, close + 1, range.size());
        const bool reversed = HasPrefix(rest, ".rev()");
        if (reversed) rest = rest.substr(6);
        std::string k = "1";
        if (!rest.empty()) {
          if (!HasPrefix(rest, ".step_by(") || !HasSuffix(rest, ")")) return untranslated(line, Error::New(other));
          k = std::string(Trim(std::string_view(rest).substr(9, rest.size() - 10)));
          if (k.find_first_of("()") != std::string::npos) return untranslated(line, Error::New(other));
          if (!positive(k)) {
            return untranslated(line, Errorf("the step %q of the range is no positive integer literal", k));
          }
        }
        const bool closed = Contains(bounds, "..=");
        const std::size_t at = bounds.find("..");
        if (at == std::string::npos) return untranslated(line, Error::New(other));
        const std::string from = bounds.substr(0, at), to = bounds.substr(at + (closed ? 3 : 2));
        if (!reversed) return stepped(from, to, k, closed);
        // Backwards from the last value the range holds down to its first.
        int64_t last = 0;
        const std::string top = closed ? to : IntegerLiteral(tokens(to), last) ? std::to_string(last - 1)
                                                                               : "(" + to + ") - 1";
        return stepped(top, from, "-" + k, true);
      }
      case LanguageId::Julia: {
        const std::vector<std::string> parts = splitTopLevel(text, U':');
        if (parts.size() != 3) return Error();
        if (int64_t k = 0; !IntegerLiteral(tokens(parts[1]), k) || k == 0) {
          return refuse(Sprintf("the step %q of the range is no integer literal other than 0",
                                std::string(Trim(parts[1]))));
        }
        return stepped(parts[0], parts[2], parts[1], true);
      }
      case LanguageId::Nim: {
        if (range.size() < 2 || range[0].Class != TokenIdentifier ||
            (range[0].Text != "countup" && range[0].Text != "countdown") || !IsDelimiter(range[1], "(")) {
          return Error();
        }
        handled = true;
        const std::size_t close = closingParen(range, 1);
        const std::vector<std::string> args = splitTopLevel(joinTokenText(range, 2, close), U',');
        if (close + 1 != range.size() || args.size() < 2 || args.size() > 3) {
          return untranslated(line, Errorf("%s with other than two or three arguments has no counterpart in the "
                                           "canonical text", range[0].Text));
        }
        const std::string k = args.size() == 3 ? std::string(Trim(args[2])) : "1";
        if (!positive(k)) return untranslated(line, Errorf("the step %q of the range is no positive integer literal", k));
        return stepped(args[0], args[1], range[0].Text == "countdown" ? "-" + k : k, true);
      }
      default: return Error();
    }
  }

  // A range from a to b by a step other than 1 (Python's range(a, b, k),
  // the stepped ranges above): a helper holds the next value and one the
  // bound, both read once; the loop runs while the next value is before
  // the bound (after it for a negative step; at it too when the bound is
  // `inclusive`), binds the loop's name to it first and advances it last
  // (and before each continue). A step that is no integer literal, or 0,
  // cannot say which way the range runs.
  Error steppedRange(const sourceLine& line, const std::string& name, const std::vector<std::vector<Lexeme>>& args,
                     bool inclusive = false) {
    for (const auto& a : args) {
      if (a.empty()) return untranslated(line, Error::New("an argument of range is empty"));
    }
    int64_t k = 0;
    if (!IntegerLiteral(args[2], k) || k == 0) {
      return untranslated(line, Errorf("the step %q of range is no integer literal other than 0",
                                       joinTokenText(args[2], 0, args[2].size())));
    }
    const int start = line.start;
    const std::string nName = Sprintf("%s%d_next", rangePrefix_, start);
    const std::string eName = Sprintf("%s%d_end", rangePrefix_, start);
    const std::string next = "`" + nName + "`";
    const std::string end = "`" + eName + "`";
    auto madeName = [&](const std::string& n) { return madeLexeme(TokenIdentifier, n, 0); };
    auto op = [&](const char* o) { return madeLexeme(TokenOperator, o, 0); };
    auto valueR = [&](const std::vector<Lexeme>& v) { return E(joinTokenText(v, 0, v.size())); };
    std::vector<Lexeme> nextTokens{madeName(nName), op("=")};
    nextTokens.insert(nextTokens.end(), args[0].begin(), args[0].end());
    std::vector<Lexeme> endTokens{madeName(eName), op("=")};
    endTokens.insert(endTokens.end(), args[1].begin(), args[1].end());
    const int first = appendAction(ActionAssign, next + " <- " + valueR(args[0]), start, std::move(nextTokens));
    appendAction(ActionAssign, end + " <- " + valueR(args[1]), start, std::move(endTokens));
    const char* before = k > 0 ? (inclusive ? "<=" : "<") : (inclusive ? ">=" : ">");
    const int node = appendAction(ActionWhile, "while (" + next + " " + before + " " + end + ") {", start,
                                  {madeName("while"), madeName(nName), op(before), madeName(eName), madeLexeme(TokenDelimiter, ":", 0)});
    loopFirstNode_[node] = first;
    const std::string magnitude = std::to_string(k > 0 ? k : -k);
    blockFrame frame = semanticFrame(node, true);
    frame.post = next + " <- " + next + (k > 0 ? " + " : " - ") + magnitude;
    frame.postTokens = {madeName(nName), op("="), madeName(nName), op(k > 0 ? "+" : "-"),
                        madeLexeme(TokenNumber, magnitude, 0)};
    push(line, frame);
    appendAction(ActionAssign, LoopVariable(name) + " <- " + next, start, {madeName(name), op("="), madeName(nName)});
    return Error();
  }

  // Go's range loops. Over an integer n (a literal or a name of integer
  // kind): the loop variable runs from 0 to n - 1. Over a slice or array
  // the program declares (named by one identifier): one variable runs over
  // the indices, "_, v" over the elements, "i, v" over the indices with v
  // the element at i. Anything else (a map, a text, a channel, a value of
  // unknown kind, a loop without variables) cannot be read as a range.
  Error goRange(const sourceLine& line) {
    const std::vector<Lexeme> t = AnalysedTokens(line.tokens);
    std::size_t at = 1;
    std::vector<std::string> names;
    while (at < t.size() && !(t[at].Class == TokenIdentifier && t[at].Text == "range")) {
      if (t[at].Class == TokenIdentifier && names.size() < 3) {
        names.push_back(t[at].Text);
      } else if (!IsDelimiter(t[at], ",") && t[at].Text != ":=" && t[at].Text != "=") {
        return untranslated(line, Error::New("the range header binds no plain names"));
      }
      ++at;
    }
    std::vector<Lexeme> over(t.begin() + static_cast<std::ptrdiff_t>(std::min(at + 1, t.size())), t.end());
    if (!over.empty() && IsDelimiter(over.back(), "{")) over.pop_back();
    if (over.empty()) return Error::New("go range matrix: MISSING_STRUCTURED_PARSER_DATA");
    if (names.empty() || names.size() > 2) {
      return untranslated(line, Error::New("a range loop binds one or two names here"));
    }
    const std::string overText = joinTokenText(over, 0, over.size());
    const int start = line.start;
    auto madeName = [&](const std::string& n) { return madeLexeme(TokenIdentifier, n, 0); };
    auto delimiter = [&](const char* d) { return madeLexeme(TokenDelimiter, d, 0); };
    const std::vector<Lexeme> zero{madeLexeme(TokenNumber, "0", 0)};
    if (expressionKind(source_, over, kinds_) == ValueKind::Integer) {
      if (names.size() != 1) return untranslated(line, Error::New("a range over an integer binds one name"));
      int64_t n = 0;
      if (isDecimalText(overText, n)) {
        const std::string last = std::to_string(n - 1);
        boundedRange(line, names[0], "0", last, zero, {madeLexeme(TokenNumber, last, 0)});
        return Error();
      }
      std::vector<Lexeme> last{delimiter("(")};
      last.insert(last.end(), over.begin(), over.end());
      last.push_back(delimiter(")"));
      last.push_back(madeLexeme(TokenOperator, "-", 0));
      last.push_back(madeLexeme(TokenNumber, "1", 0));
      boundedRange(line, names[0], "0", "(" + E(overText) + ") - 1", zero, last);
      return Error();
    }
    if (over.size() != 1 || over[0].Class != TokenIdentifier || goSlices_.count(over[0].Text) == 0) {
      return untranslated(line, Errorf("the range over %q runs over no integer, slice or array the program declares",
                                       overText));
    }
    const std::string& xs = over[0].Text;
    if (names.size() == 2 && names[0] == "_") {
      const int node = appendAction(ActionFor, Sprintf("for (%s in %s) {", LoopVariable(names[1]), xs), start,
                                    {madeName("for"), madeName(names[1]), madeName("in"), madeName(xs)});
      loopFirstNode_[node] = node;
      push(line, semanticFrame(node, true));
      return Error();
    }
    boundedRange(line, names[0], "0", "length(" + xs + ") - 1", zero,
                 {madeName("len"), delimiter("("), madeName(xs), delimiter(")"), madeLexeme(TokenOperator, "-", 0),
                  madeLexeme(TokenNumber, "1", 0)});
    if (names.size() == 2 && names[1] != "_") {
      appendAction(ActionAssign, names[1] + " <- " + xs + "[" + LoopVariable(names[0]) + " + 1]", start,
                   {madeName(names[1]), madeLexeme(TokenOperator, "=", 0), madeName(xs), delimiter("["),
                    madeName(names[0]), delimiter("]")});
    }
    return Error();
  }

  // A loop over the integers from the value `begin` to `end` (both
  // included, R text; down: from `begin` down to `end`) whose binding is
  // `name`. Helpers hold the next value and the last one, both read once
  // (their events read `beginTokens` and `endTokens`, values of the source
  // language); the loop runs while the next value has not passed the last,
  // binds the name to it first and advances it last (and before each
  // continue), so an empty range runs no round and the body cannot change
  // the rounds by assigning the name.
  void boundedRange(const sourceLine& line, const std::string& name, const std::string& begin, const std::string& end,
                    const std::vector<Lexeme>& beginTokens, const std::vector<Lexeme>& endTokens, bool down = false) {
    const int start = line.start;
    // The helper variables are written in backquotes: R names cannot begin
    // with an underscore otherwise.
    const std::string nName = Sprintf("%s%d_next", rangePrefix_, start);
    const std::string eName = Sprintf("%s%d_end", rangePrefix_, start);
    const std::string next = "`" + nName + "`";
    const std::string e = "`" + eName + "`";
    auto madeName = [&](const std::string& n) { return madeLexeme(TokenIdentifier, n, 0); };
    auto op = [&](const char* o) { return madeLexeme(TokenOperator, o, 0); };
    std::vector<Lexeme> nextTokens{madeName(nName), op("=")};
    nextTokens.insert(nextTokens.end(), beginTokens.begin(), beginTokens.end());
    std::vector<Lexeme> stopTokens{madeName(eName), op("=")};
    stopTokens.insert(stopTokens.end(), endTokens.begin(), endTokens.end());
    const int first = appendAction(ActionAssign, next + " <- " + begin, start, std::move(nextTokens));
    appendAction(ActionAssign, e + " <- " + end, start, std::move(stopTokens));
    const char* within = down ? ">=" : "<=";
    const int node = appendAction(ActionWhile, "while (" + next + " " + within + " " + e + ") {", start,
                                  {madeName("while"), madeName(nName), op(within), madeName(eName)});
    loopFirstNode_[node] = first;
    blockFrame frame = semanticFrame(node, true);
    frame.post = next + " <- " + next + (down ? " - 1" : " + 1");
    frame.postTokens = {madeName(nName), op("="), madeName(nName), op(down ? "-" : "+"), madeLexeme(TokenNumber, "1", 0)};
    push(line, frame);
    appendAction(ActionAssign, LoopVariable(name) + " <- " + next, start, {madeName(name), op("="), madeName(nName)});
  }

  // R's a:b whose direction is known only when run: from a up to b, or
  // down when a is above b. Helpers hold a, the span b - a, an offset k
  // running from 0 to |b - a| and that count; the variable takes
  // a + sign(b - a) * k, written (|span + k| - |span - k|) / 2, which is
  // exact for every k up to |span| (and a alone when the span is below 1).
  void eitherWayRange(const sourceLine& line, const std::string& name, const std::string& begin,
                      const std::string& end, const std::vector<Lexeme>& beginTokens,
                      const std::vector<Lexeme>& endTokens) {
    const int start = line.start;
    const std::string fName = Sprintf("%s%d_from", rangePrefix_, start);
    const std::string sName = Sprintf("%s%d_span", rangePrefix_, start);
    const std::string nName = Sprintf("%s%d_next", rangePrefix_, start);
    const std::string eName = Sprintf("%s%d_end", rangePrefix_, start);
    auto quoted = [](const std::string& n) { return "`" + n + "`"; };
    auto madeName = [&](const std::string& n) { return madeLexeme(TokenIdentifier, n, 0); };
    auto op = [&](const char* o) { return madeLexeme(TokenOperator, o, 0); };
    auto delimiter = [&](const char* d) { return madeLexeme(TokenDelimiter, d, 0); };
    auto number = [&](const char* v) { return madeLexeme(TokenNumber, v, 0); };
    const std::string from = quoted(fName), span = quoted(sName), next = quoted(nName), e = quoted(eName);
    std::vector<Lexeme> fromTokens{madeName(fName), op("=")};
    fromTokens.insert(fromTokens.end(), beginTokens.begin(), beginTokens.end());
    const int first = appendAction(ActionAssign, from + " <- " + begin, start, std::move(fromTokens));
    std::vector<Lexeme> spanTokens{madeName(sName), op("="), delimiter("(")};
    spanTokens.insert(spanTokens.end(), endTokens.begin(), endTokens.end());
    spanTokens.insert(spanTokens.end(), {delimiter(")"), op("-"), madeName(fName)});
    appendAction(ActionAssign, span + " <- (" + end + ") - " + from, start, std::move(spanTokens));
    appendAction(ActionAssign, next + " <- 0", start, {madeName(nName), op("="), number("0")});
    appendAction(ActionAssign, e + " <- abs(" + span + ")", start,
                 {madeName(eName), op("="), madeName("abs"), delimiter("("), madeName(sName), delimiter(")")});
    const int node = appendAction(ActionWhile, "while (" + next + " <= " + e + ") {", start,
                                  {madeName("while"), madeName(nName), op("<="), madeName(eName)});
    loopFirstNode_[node] = first;
    blockFrame frame = semanticFrame(node, true);
    frame.post = next + " <- " + next + " + 1";
    frame.postTokens = {madeName(nName), op("="), madeName(nName), op("+"), number("1")};
    push(line, frame);
    appendAction(ActionAssign,
                 LoopVariable(name) + " <- " + from + " + (abs(" + span + " + " + next + ") - abs(" + span + " - " +
                     next + ")) / 2",
                 start,
                 {madeName(name), op("="), madeName(fName), op("+"), delimiter("("), madeName("abs"), delimiter("("),
                  madeName(sName), op("+"), madeName(nName), delimiter(")"), op("-"), madeName("abs"), delimiter("("),
                  madeName(sName), op("-"), madeName(nName), delimiter(")"), delimiter(")"), op("/"), number("2")});
  }

  // The statements a conditional value can be lifted out of: the value
  // of an assignment or declaration (up to the next declarator), the value
  // of a return, an argument of a print. The positions [begin, end) of
  // each candidate in `t`, and the print call's own "(" (-1 for none).
  struct LiftSlots {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    int printOpen = -1;
  };

  LiftSlots liftSlots(const sourceLine& line, const std::string& S, const std::vector<Lexeme>& t) const {
    LiftSlots out;
    const std::size_t n = t.size();
    auto nextComma = [&](std::size_t from) {
      int depth = 0;
      for (std::size_t i = from; i < n; ++i) {
        if (OpensBracket(t[i])) ++depth;
        if (ClosesBracket(t[i]) && depth > 0) --depth;
        if (depth == 0 && IsDelimiter(t[i], ",")) return i;
      }
      return n;
    };
    if (n > 1 && t[0].Class == TokenIdentifier && t[0].Text == "return") out.spans.emplace_back(1, n);
    int depth = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && depth > 0) --depth;
      if (depth == 0 && i > 0 && isAssigningOperator(t[i])) out.spans.emplace_back(i + 1, nextComma(i + 1));
    }
    if (!out.spans.empty() || !printExpression(S, source_).ok) return out;
    if (language_ != LanguageId::R) {
      auto plan = planPrint(source_, AnalysedTokens(line.tokens));
      if (!plan.ok() || plan.value().notPrint) return out;
    }
    if (n > 1 && t[0].Class == TokenIdentifier && LowerText(t[0].Text) == "echo") {
      for (std::size_t from = 1; from < n;) {
        const std::size_t to = nextComma(from);
        out.spans.emplace_back(from, to);
        from = to + 1;
      }
      return out;
    }
    std::vector<std::size_t> shifts;
    depth = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && depth > 0) --depth;
      if (depth == 0 && t[i].Class == TokenOperator && t[i].Text == "<<") shifts.push_back(i);
    }
    if (!shifts.empty()) {
      shifts.push_back(n);
      for (std::size_t k = 0; k + 1 < shifts.size(); ++k) out.spans.emplace_back(shifts[k] + 1, shifts[k + 1]);
      return out;
    }
    std::size_t open = 0;
    while (open < n && !IsDelimiter(t[open], "(")) ++open;
    if (open == 0 || open >= n) return out;
    depth = 0;
    std::size_t close = n;
    for (std::size_t i = open; i < n && close == n; ++i) {
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && --depth == 0) close = i;
    }
    if (close == n) return out;
    out.printOpen = static_cast<int>(open);
    for (std::size_t from = open + 1; from < close;) {
      std::size_t to = from;
      for (int d = 0; to < close; ++to) {
        if (OpensBracket(t[to])) ++d;
        if (ClosesBracket(t[to]) && d > 0) --d;
        if (d == 0 && IsDelimiter(t[to], ",")) break;
      }
      out.spans.emplace_back(from, to);
      from = to + 1;
    }
    return out;
  }

  // A statement holding a conditional value runs once with either value:
  // "m = c ? a : b" is written "if (c) { m <- a } else { m <- b }", in the
  // R text and the events alike (a branch holding another conditional
  // value is lifted in turn). Lifting moves the other parts of the
  // statement after the condition, so none of them may call anything;
  // a conditional value anywhere else (in a condition, inside a larger
  // expression) leaves the statement untranslated. `written` says the
  // statement was handled here.
  Error conditionalStatement(const sourceLine& line, const std::string& S, bool& written) {
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    const int marker = conditionalMarker(source_, t);
    if (marker < 0) return Error();
    if (!t.empty() && t[0].Class == TokenIdentifier && t[0].Text == "return") {
      // The entry function's closing return writes nothing.
      if (const blockFrame* fn = innermostFunction(); fn != nullptr && fn->entry) return Error();
    }
    written = true;
    // A function value's arrow (C#'s x => ..., Java's x -> ...) or a
    // Python lambda before the choice: the choice is the function's body.
    bool functionValue = false;
    for (int i = 0; i < marker && i < static_cast<int>(t.size()); ++i) {
      const Lexeme& k = t[static_cast<std::size_t>(i)];
      functionValue = functionValue || (k.Class == TokenOperator && (k.Text == "=>" || k.Text == "->")) ||
                      (language_ == LanguageId::Python && k.Class == TokenIdentifier && k.Text == "lambda");
    }
    if (functionValue || isFunctionHeader(source_, line.tokens, S)) {
      return untranslated(line, Error::New("a function whose body is a conditional value has no counterpart in the "
                                           "canonical text"));
    }
    const LiftSlots slots = liftSlots(line, S, t);
    for (std::size_t k = 0; k < slots.spans.size(); ++k) {
      const auto& [begin, end] = slots.spans[k];
      std::vector<Lexeme> value(t.begin() + static_cast<std::ptrdiff_t>(begin),
                                t.begin() + static_cast<std::ptrdiff_t>(end));
      auto found = wholeConditional(source_, value);
      if (!found.ok()) return untranslated(line, found.error());
      if (!found.value()) continue;
      if (k > 0 && slots.printOpen < 0 && slots.spans[k - 1].second < begin) {
        // A later declarator of several: each is written as a statement
        // of its own, in order.
        auto split = splitDeclarators(source_, AnalysedTokens(line.tokens));
        if (split.ok() && !split.value().empty()) {
          written = false;
          return Error();
        }
      }
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (i >= begin && i < end) continue;
        if (!IsDelimiter(t[i], "(") || static_cast<int>(i) == slots.printOpen || i == 0) continue;
        const Lexeme& before = t[i - 1];
        if (before.Class == TokenIdentifier || IsDelimiter(before, ")") || IsDelimiter(before, "]") ||
            (before.Class == TokenOperator && before.Text == "!")) {
          return untranslated(line, Error::New("a statement that chooses a value by a condition calls something "
                                               "besides, which the choice would reorder"));
        }
      }
      return liftConditional(line, t, begin, end, *found.value());
    }
    return untranslated(line, Error::New("a conditional value is translated only as the whole value of an "
                                         "assignment, of a return or of a printed argument"));
  }

  // `line` with its tokens replaced by `tokens`, its text written again.
  static sourceLine withTokens(const sourceLine& line, std::vector<Lexeme> tokens) {
    sourceLine out = line;
    out.tokens = std::move(tokens);
    out.text = out.trim = joinTokenText(out.tokens, 0, out.tokens.size());
    return out;
  }

  // The statement `t` with the tokens [begin, end) replaced by `value`, as
  // a line one level inside `line`.
  sourceLine liftedLine(const sourceLine& line, const std::vector<Lexeme>& t, std::size_t begin, std::size_t end,
                        const std::vector<Lexeme>& value) const {
    sourceLine out;
    out.tokens.assign(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(begin));
    out.tokens.insert(out.tokens.end(), value.begin(), value.end());
    out.tokens.insert(out.tokens.end(), t.begin() + static_cast<std::ptrdiff_t>(end), t.end());
    out.text = out.trim = joinTokenText(out.tokens, 0, out.tokens.size());
    out.indent = line.indent + 1;
    out.start = line.start;
    return out;
  }

  Error liftConditional(const sourceLine& line, const std::vector<Lexeme>& t, std::size_t begin, std::size_t end,
                        const ConditionalValue& v) {
    if (conditionalMarker(source_, v.condition) >= 0) {
      return untranslated(line, Error::New("a conditional value inside a condition has no counterpart in the "
                                           "canonical text"));
    }
    if (liftDepth_ >= kMaxLiftDepth) {
      return untranslated(line, Errorf("conditional values are nested deeper than %d levels",
                                       static_cast<int64_t>(kMaxLiftDepth)));
    }
    if (++lifts_ > kMaxLifts) {
      return untranslated(line, Errorf("the statement chooses among more than %d values",
                                       static_cast<int64_t>(kMaxLifts)));
    }
    const int at = t[begin].Start;
    const std::string condition = E(joinTokenText(v.condition, 0, v.condition.size()));
    if (pending_) return untranslated(line, pending_);
    std::vector<Lexeme> header{madeLexeme(TokenIdentifier, "if", at), madeLexeme(TokenDelimiter, "(", at)};
    header.insert(header.end(), v.condition.begin(), v.condition.end());
    header.push_back(madeLexeme(TokenDelimiter, ")", at));
    header.push_back(madeLexeme(TokenDelimiter, "{", at));
    const int node = appendAction(ActionIf, "if (" + condition + ") {", line.start, std::move(header));
    push(line, semanticFrame(node));
    ++liftDepth_;
    Error failed = Statement(liftedLine(line, t, begin, end, v.yes));
    if (!failed) {
      popFrame();
      if (!output.empty() && output.back() == "}") {
        output.pop_back();
        events.pop_back();
      }
      const int other = appendAction(ActionElse, "} else {", line.start, {madeLexeme(TokenIdentifier, "else", at)});
      nodes[static_cast<std::size_t>(other)].Parent = node;
      nodes[static_cast<std::size_t>(other)].Branch = "else";
      push(line, semanticFrame(other));
      failed = Statement(liftedLine(line, t, begin, end, v.no));
      if (!failed) popFrame();
    }
    --liftDepth_;
    lastClosedIf_ = -1;
    return failed;
  }

  // xs <- c(xs, value) for a list update of the name `name` known to hold a
  // list: `many` says whether the update adds the elements of a list
  // (extend, addAll, append!) or one value (append, add, push!). A list
  // added as one value, or elements taken from a value not known to be a
  // list, fails the run.
  Error joinListUpdate(const sourceLine& line, const std::vector<Lexeme>& t, const std::string& name,
                       const std::string& method, std::vector<Lexeme> value, bool many) {
    using tokens::IsDelim;
    if (value.empty() || tokens::TopLevel(value, ",") != std::string::npos) {
      return untranslated(line, Errorf("the list update %q takes one value", method));
    }
    // A whole list literal or a name holding a list.
    const bool list = (IsDelim(value.front(), "[") && tokens::Matching(value, 0) == value.size() - 1) ||
                      (value.size() == 1 && value[0].Class == TokenIdentifier && kinds_.Sequence(value[0].Text));
    if (!many && (list || IsDelim(value.front(), "["))) {
      return untranslated(line, Error::New("a list added to a list as one value is an element of it; joining the "
                                           "two lists would change its meaning"));
    }
    if (many && !list) {
      return untranslated(line, Errorf("the list update %q of a value not known to be a list has no counterpart in "
                                       "the canonical text", method));
    }
    const int at = t[0].Start;
    std::vector<Lexeme> made{madeLexeme(TokenIdentifier, name, at), madeLexeme(TokenOperator, "=", at),
                             madeLexeme(TokenIdentifier, "c", at), madeLexeme(TokenDelimiter, "(", at),
                             madeLexeme(TokenIdentifier, name, at), madeLexeme(TokenDelimiter, ",", at)};
    made.insert(made.end(), value.begin(), value.end());
    made.push_back(madeLexeme(TokenDelimiter, ")", t.back().End));
    appendAction(ActionAssign, name + " <- c(" + name + ", " + E(joinTokenText(value, 0, value.size())) + ")",
                 line.start, std::move(made));
    return Error();
  }

  // Julia's push!(xs, v) and append!(xs, ys) of a name known to hold a
  // list: xs <- c(xs, v). A list pushed (an element of the list) or a value
  // appended that is not a list fails the run; other calls are left to
  // unkeptForm.
  Error juliaListUpdate(const sourceLine& line, bool& written) {
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    if (t.size() < 6 || t[0].Class != TokenIdentifier || (t[0].Text != "push" && t[0].Text != "append") ||
        t[1].Text != "!" || t[0].End != t[1].Start || !IsDelimiter(t[2], "(") ||
        tokens::Matching(t, 2) != t.size() - 1) {
      return Error();
    }
    const std::size_t comma = tokens::TopLevel(std::vector<Lexeme>(t.begin() + 3, t.end() - 1), ",");
    if (comma != 1 || t[3].Class != TokenIdentifier || !kinds_.Sequence(t[3].Text)) return Error();
    written = true;
    const std::string name = t[3].Text;
    const std::string method = t[0].Text + "!";
    std::vector<Lexeme> value(t.begin() + 5, t.end() - 1);
    return joinListUpdate(line, t, name, method, std::move(value), method == "append!");
  }

  // The methods that add to a list in place, by language: those adding one
  // value (Python's append), those adding a list's elements (extend), and
  // whether "xs += ys" adds a list's elements.
  struct ListMethods {
    std::vector<std::string_view> one, many;
    bool plusAssign = false;
  };
  std::optional<ListMethods> listMethods() const {
    switch (language_.value_or(LanguageId::R)) {
      case LanguageId::Python: return ListMethods{{"append"}, {"extend"}, true};
      case LanguageId::Swift: return ListMethods{{"append"}, {}, true};
      case LanguageId::Kotlin: return ListMethods{{"add"}, {"addAll"}, true};
      case LanguageId::Java: return ListMethods{{"add"}, {"addAll"}, false};
      case LanguageId::CSharp: return ListMethods{{"Add"}, {"AddRange"}, false};
      case LanguageId::Rust: return ListMethods{{"push"}, {"extend"}, false};
      case LanguageId::Nim: return ListMethods{{"add"}, {}, false};
      case LanguageId::Cpp: return ListMethods{{"push_back"}, {}, false};
      default: return std::nullopt;
    }
  }

  // The updates of a list in place, xs.append(v), xs.extend(ys) and
  // xs += ys (and their spellings in the other languages: xs.add(v),
  // xs.push(v), ...), where xs is known to hold a list: the list joined
  // with the value, "xs <- c(xs, v)", its events those of the assignment
  // xs = c(xs, v). A value whose joining would change its meaning is
  // refused: a list added as one value (the list holds it as an element,
  // c() would join its elements), a value added as a list that is not one
  // (a text adds its characters). An in-place call on another name is left
  // to unkeptForm. `written` says the statement was handled here.
  Error listUpdate(const sourceLine& line, bool& written) {
    using tokens::IsDelim;
    if (language_ == LanguageId::Julia) return juliaListUpdate(line, written);
    const std::optional<ListMethods> methods = listMethods();
    if (!methods) return Error();
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    if (t.size() < 3 || t[0].Class != TokenIdentifier) return Error();
    std::string name, method;
    std::size_t open = 0;
    // The receiver and the method: one dotted name, or name . method.
    if (IsDelim(t[1], "(") && t[0].Text.rfind('.') != std::string::npos) {
      const std::size_t dot = t[0].Text.rfind('.');
      name = t[0].Text.substr(0, dot);
      method = t[0].Text.substr(dot + 1);
      open = 1;
    } else if (t.size() > 4 && t[1].Text == "." && t[2].Class == TokenIdentifier && IsDelim(t[3], "(")) {
      name = t[0].Text;
      method = t[2].Text;
      open = 3;
    }
    std::vector<Lexeme> value;
    bool many = false;
    if (open > 0) {
      if (tokens::Matching(t, open) != t.size() - 1) return Error();
      const bool one = std::find(methods->one.begin(), methods->one.end(), method) != methods->one.end();
      many = std::find(methods->many.begin(), methods->many.end(), method) != methods->many.end();
      if ((!one && !many) || !kinds_.Sequence(name)) return Error();
      value.assign(t.begin() + static_cast<std::ptrdiff_t>(open) + 1, t.end() - 1);
    } else if (methods->plusAssign &&
               (t[1].Text == "+=" || (t[1].Text == "+" && t[2].Text == "=" && t[1].End == t[2].Start))) {
      name = t[0].Text;
      method = "+=";
      many = true;
      value.assign(t.begin() + (t[1].Text == "+=" ? 2 : 3), t.end());
      const bool literal = !value.empty() && IsDelim(value.front(), "[");
      if (!kinds_.Sequence(name) && !literal) return Error();
    } else {
      return Error();
    }
    written = true;
    return joinListUpdate(line, t, name, method, std::move(value), many);
  }

  // Forms the canonical text has no counterpart for, found by their
  // words: a choice among cases (switch, Kotlin's when, Rust's match,
  // Nim's case, Python's match), Julia's calls that change their
  // argument in place (push!(xs, 4)), Python's calls that change a list in
  // place (xs.append(4)) and Go's maps. "" when the statement holds none.
  std::string unkeptForm(const sourceLine& line) const {
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    if (t.empty()) return "";
    auto word = [&](std::size_t i, std::string_view w) { return t[i].Class == TokenIdentifier && t[i].Text == w; };
    const bool braces = !indentLanguage() && language_ != LanguageId::Julia;
    const char* choice = nullptr;
    switch (language_.value_or(LanguageId::R)) {
      case LanguageId::C:
      case LanguageId::Cpp:
      case LanguageId::Java:
      case LanguageId::CSharp:
      case LanguageId::Swift:
      case LanguageId::Zig:
      case LanguageId::Go: choice = "switch"; break;
      case LanguageId::Kotlin: choice = "when"; break;
      case LanguageId::Rust: choice = "match"; break;
      case LanguageId::Nim: choice = "case"; break;
      case LanguageId::Python: choice = "match"; break;
      default: break;
    }
    if (choice != nullptr) {
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (!word(i, choice) || i + 1 >= t.size()) continue;
        // The word starts the statement or a value, and a block or a
        // list of cases follows.
        if (i > 0 && !(t[i - 1].Text == "=" || t[i - 1].Text == "return" || IsDelimiter(t[i - 1], "(") ||
                       IsDelimiter(t[i - 1], ","))) {
          continue;
        }
        bool cases = !braces && (language_ == LanguageId::Nim || IsDelimiter(t.back(), ":") || t.back().Text == ":");
        for (std::size_t k = i + 1; k < t.size() && !cases; ++k) cases = braces && IsDelimiter(t[k], "{");
        if (cases) return "a choice among cases (" + std::string(choice) + ") has no counterpart in the canonical text";
      }
    }
    if (language_ == LanguageId::Python) {
      // xs.append(4): the canonical text has no call that changes a list
      // in place, and a list joined to a value with c() would be a list
      // holding a list in the targets.
      static constexpr std::string_view kInPlace[] = {"append", "extend", "insert", "pop",
                                                      "remove", "sort",   "reverse", "clear"};
      for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        const std::size_t dot = t[i].Text.rfind('.');
        if (t[i].Class != TokenIdentifier || dot == std::string::npos || !IsDelimiter(t[i + 1], "(")) continue;
        for (std::string_view m : kInPlace) {
          if (std::string_view(t[i].Text).substr(dot + 1) == m) {
            return Sprintf("the call %q, which changes its list in place, has no counterpart in the canonical text",
                           t[i].Text);
          }
        }
      }
    }
    if (language_ != LanguageId::Python) {
      // A call statement that changes its receiver list in place (one not
      // known to be a list is not joined by listUpdate).
      static const std::map<LanguageId, std::vector<std::string_view>> kChanging = {
          {LanguageId::Swift, {"append", "insert", "remove", "removeLast", "removeFirst", "removeAll", "sort",
                               "reverse", "popLast"}},
          {LanguageId::Kotlin, {"add", "addAll", "remove", "removeAt", "removeLast", "clear", "sort", "reverse"}},
          {LanguageId::Java, {"add", "addAll", "remove", "clear", "sort"}},
          {LanguageId::CSharp, {"Add", "AddRange", "Insert", "Remove", "RemoveAt", "Clear", "Sort", "Reverse"}},
          {LanguageId::Rust, {"push", "pop", "extend", "insert", "remove", "clear", "sort", "reverse", "truncate"}},
          {LanguageId::Nim, {"add", "insert", "delete", "del", "setLen", "sort", "reverse"}},
          {LanguageId::Cpp, {"push_back", "pop_back", "emplace_back", "insert", "erase", "clear"}},
      };
      auto changing = kChanging.find(language_.value_or(LanguageId::R));
      std::string method, callee;
      std::size_t open = 0;
      if (t.size() > 2 && t[0].Class == TokenIdentifier && IsDelimiter(t[1], "(") &&
          t[0].Text.rfind('.') != std::string::npos) {
        callee = t[0].Text;
        method = callee.substr(callee.rfind('.') + 1);
        open = 1;
      } else if (t.size() > 4 && t[0].Class == TokenIdentifier && t[1].Text == "." &&
                 t[2].Class == TokenIdentifier && IsDelimiter(t[3], "(")) {
        callee = t[0].Text + "." + t[2].Text;
        method = t[2].Text;
        open = 3;
      }
      std::size_t last = t.size();
      while (last > 0 && IsDelimiter(t[last - 1], ";")) --last;
      if (changing != kChanging.end() && open > 0 && tokens::Matching(t, open) == last - 1 &&
          std::find(changing->second.begin(), changing->second.end(), method) != changing->second.end()) {
        return Sprintf("the call %q, which changes its list in place, has no counterpart in the canonical text",
                       callee);
      }
    }
    if (language_ == LanguageId::Go) {
      // A map's entries would be read as a list of pairs, by position.
      for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (word(i, "map") && IsDelimiter(t[i + 1], "[")) return "a map has no counterpart in the canonical text";
        // R's own append() joins lists as c() does: a slice appended to a
        // slice of slices would lose its rows.
        if (word(i, "append") && IsDelimiter(t[i + 1], "(")) {
          return "append, which grows a slice, has no counterpart in the canonical text";
        }
      }
    }
    if (language_ == LanguageId::Julia) {
      for (std::size_t i = 0; i + 2 < t.size(); ++i) {
        if (t[i].Class == TokenIdentifier && t[i + 1].Text == "!" && t[i].End == t[i + 1].Start &&
            IsDelimiter(t[i + 2], "(")) {
          return Sprintf("the call %s, which changes its argument in place, has no counterpart in the canonical text",
                         Sprintf("%q", t[i].Text + "!"));
        }
      }
    }
    return "";
  }

  // A function value (a closure, a lambda) that is the whole value of a
  // name's assignment or declaration is written as the function it is:
  // "f <- function(y) { return(y * 2) }", its events those of a function
  // value returning its body. A function value anywhere else (an argument,
  // a trailing closure) cannot be kept. `written` says the statement was
  // handled here.
  Error functionValueStatement(const sourceLine& line, bool& written) {
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    const int at = functionValueAt(source_, t);
    if (at < 0) return Error();
    written = true;
    const Error inside =
        Error::New("a function inside an expression has no counterpart in the canonical text");
    std::size_t eq = t.size();
    for (std::size_t i = 0, depth = 0; i < t.size() && eq == t.size(); ++i) {
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && depth > 0) --depth;
      if (depth == 0 && t[i].Class == TokenOperator && t[i].Text == "=") eq = i;
    }
    if (eq == t.size() || eq == 0 || static_cast<std::size_t>(at) <= eq) return untranslated(line, inside);
    int name = annotatedName(source_, t, eq);
    if (name < 0 && t[eq - 1].Class == TokenIdentifier) name = static_cast<int>(eq) - 1;
    // A member (this.f, obj.f) is no name of the canonical text.
    if (name < 0 || Contains(t[static_cast<std::size_t>(name)].Text, ".") ||
        (name > 0 && t[static_cast<std::size_t>(name) - 1].Text == ".")) {
      return untranslated(line, inside);
    }
    auto value = wholeFunctionValue(source_, std::vector<Lexeme>(t.begin() + static_cast<std::ptrdiff_t>(eq + 1), t.end()));
    if (!value.ok()) return untranslated(line, value.error());
    if (!value.value()) return untranslated(line, inside);
    const FunctionValue& f = *value.value();
    const Lexeme& target = t[static_cast<std::size_t>(name)];
    const int where = t[eq].Start;
    // Written as the function it is: a header, the return of the body and
    // the block's end, as R's "f <- function(y) y * 2" is.
    // The canonical text's "function" keeps R's function axis: in the
    // source's language it may be an ordinary name.
    Lexeme function = madeLexeme(TokenIdentifier, "function", where);
    function.Axes = LexicalAxesFor("r", TokenIdentifier, "function");
    std::vector<Lexeme> head{target, madeLexeme(TokenOperator, "=", where), std::move(function),
                             madeLexeme(TokenDelimiter, "(", where)};
    std::string parameters;
    for (std::size_t i = 0; i < f.parameters.size(); ++i) {
      if (i > 0) {
        parameters += ", ";
        head.push_back(madeLexeme(TokenDelimiter, ",", where));
      }
      parameters += f.parameters[i];
      head.push_back(madeLexeme(TokenIdentifier, f.parameters[i], where));
      if (i < f.defaults.size() && !f.defaults[i].empty()) {
        // A default value, kept as a function definition's is.
        const std::vector<Lexeme>& value = f.defaults[i];
        parameters += " = " + E(joinTokenText(value, 0, value.size()));
        head.push_back(madeLexeme(TokenOperator, "=", where));
        head.insert(head.end(), value.begin(), value.end());
      }
    }
    head.push_back(madeLexeme(TokenDelimiter, ")", where));
    if (language_ == LanguageId::Python) {
      // As a def's: a default is computed once, when the lambda is made.
      if (const std::string value = PythonComputedDefault(head); !value.empty()) {
        return untranslated(line, Errorf("the default value %q is computed once, when the function is defined; "
                                         "the canonical text computes it at each call",
                                         value));
      }
    }
    const int node = appendAction(ActionFunction, target.Text + " <- function(" + parameters + ") {", line.start,
                                  std::move(head));
    blockFrame frame = semanticFrame(node);
    frame.function = true;
    push(line, frame);
    std::vector<Lexeme> returned{madeLexeme(TokenIdentifier, "return", f.body.front().Start)};
    returned.insert(returned.end(), f.body.begin(), f.body.end());
    appendAction(ActionReturn, "return(" + E(joinTokenText(f.body, 0, f.body.size())) + ")", line.start,
                 std::move(returned));
    popFrame();
    lastClosedIf_ = -1;
    if (language_ == LanguageId::Java) javaFunctionValues_.insert(target.Text);
    return Error();
  }

  // The length of a text or a sequence written as a member (Java's
  // s.length() and xs.size(), Kotlin's s.length and xs.size, Swift's
  // xs.count, C#'s s.Length and xs.Count, Rust's xs.len(), C++'s
  // xs.size(), Nim's and Zig's xs.len) of a sequence is R's length(xs),
  // of a text R's nchar(s). Where the member does not say which, the name
  // does: one the program gives a sequence is a sequence, one holding text a
  // text. The length of a name of neither kind fails the run, and so does
  // the length of a text in bytes (Rust's, C++'s, Nim's and Zig's len and
  // size), which nchar does not count. Java's, Kotlin's and C#'s lengths
  // count UTF-16 units and Swift's count characters: the same number as
  // nchar's but for characters beyond the first 65536 (two units) and
  // combined accents (one Swift character).
  static bool charactersCounted(LanguageId language, const std::string& member) {
    switch (language) {
      case LanguageId::Java:
      case LanguageId::Kotlin: return member == "length";
      case LanguageId::CSharp: return member == "Length";
      case LanguageId::Swift: return member == "count";
      default: return false;
    }
  }

  Result<sourceLine> lengthMembers(const sourceLine& line) const {
    enum Of { ByKind, Text, Sequence };
    struct Member {
      LanguageId language;
      const char* name;
      bool call;
      Of of;
    };
    static constexpr Member kMembers[] = {
        {LanguageId::Java, "length", true, Text},        {LanguageId::Java, "size", true, Sequence},
        {LanguageId::Java, "length", false, Sequence},   {LanguageId::Kotlin, "length", false, Text},
        {LanguageId::Kotlin, "size", false, Sequence},   {LanguageId::Swift, "count", false, ByKind},
        {LanguageId::CSharp, "Length", false, ByKind},   {LanguageId::CSharp, "Count", false, Sequence},
        {LanguageId::Rust, "len", true, ByKind},         {LanguageId::Nim, "len", false, ByKind},
        {LanguageId::Nim, "len", true, ByKind},          {LanguageId::Zig, "len", false, ByKind},
        {LanguageId::Cpp, "size", true, ByKind},         {LanguageId::Cpp, "length", true, ByKind},
    };
    if (!language_) return line;
    const std::vector<Lexeme>& t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const std::size_t dot = t[i].Text.rfind('.');
      // The lexer reads "xs.count" as one name.
      if (t[i].Class != TokenIdentifier || dot == std::string::npos || dot == 0 || dot + 1 >= t[i].Text.size() ||
          (i > 0 && t[i - 1].Class == TokenOperator && t[i - 1].Text == ".")) {
        out.push_back(t[i]);
        continue;
      }
      const std::string base = t[i].Text.substr(0, dot);
      const std::string member = t[i].Text.substr(dot + 1);
      const bool call = i + 2 < t.size() && IsDelimiter(t[i + 1], "(") && IsDelimiter(t[i + 2], ")");
      const bool called = i + 1 < t.size() && IsDelimiter(t[i + 1], "(");
      const Member* found = nullptr;
      for (const Member& m : kMembers) {
        if (m.language == *language_ && member == m.name && m.call == call && (call || !called)) found = &m;
      }
      if (found == nullptr) {
        out.push_back(t[i]);
        continue;
      }
      const std::string written = t[i].Text + (call ? "()" : "");
      const bool text = found->of == Text || (found->of == ByKind && !kinds_.Sequence(base) &&
                                              kinds_.Of(base) == ValueKind::Text);
      if (found->of == ByKind && !text && !kinds_.Sequence(base)) {
        return Errorf("the length %q of a value that is neither a text nor a sequence the program makes has no "
                      "counterpart in the canonical text", written);
      }
      if (text && !charactersCounted(*language_, member)) {
        return Errorf("the length %q of a text counts its bytes, not its characters as nchar does", written);
      }
      const int at = t[i].Start;
      out.push_back(madeLexeme(TokenIdentifier, text ? "nchar" : "length", at));
      out.push_back(madeLexeme(TokenDelimiter, "(", at));
      out.push_back(madeLexeme(TokenIdentifier, base, at));
      out.push_back(madeLexeme(TokenDelimiter, ")", at));
      out.back().End = call ? t[i + 2].End : t[i].End;
      if (call) i += 2;
      changed = true;
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

  // Rust's casts and copies, written as the canonical text's calls:
  // `x as f64` is as.numeric(x) and `x as i64` (or isize) as.integer(x),
  // which truncates a float toward zero as the cast does. A cast to usize
  // or u64 is read only as the whole of an index (xs[(i) as usize]), where
  // a negative value stops the program either way; elsewhere it would turn
  // -1 into 18446744073709551615. Other types (i32, u8, f32, char) wrap or
  // round where the canonical text's numbers do not, and fail the run.
  // `s.clone()` of a text is the text, and so is String::from(s): texts are
  // values in the canonical text. A copy of a vector has no counterpart there (the targets' lists
  // are shared by the names bound to them) and fails the run.
  // The operand of `as` binds tighter than every binary operator and looser
  // than a sign: in `-x as f64` it is -x, in `a * b as f64` it is b.
  Result<sourceLine> rustCasts(const sourceLine& line) const {
    if (language_ != LanguageId::Rust) return line;
    enum Width { Float, Signed, Unsigned };
    static constexpr std::pair<std::string_view, Width> kTypes[] = {
        {"f64", Float}, {"i64", Signed}, {"isize", Signed}, {"usize", Unsigned}, {"u64", Unsigned}};
    // Words after which a bracket opens a group, not a call's arguments.
    static constexpr std::string_view kKeywords[] = {"return", "in", "if", "while", "match", "else",
                                                     "break", "let", "mut", "for", "as"};
    auto keyword = [](const Lexeme& x) {
      return x.Class == TokenIdentifier &&
             std::find(std::begin(kKeywords), std::end(kKeywords), x.Text) != std::end(kKeywords);
    };
    auto endsOperand = [&](const Lexeme& x) {
      return ((x.Class == TokenIdentifier && !keyword(x)) || x.Class == TokenNumber || x.Class == TokenString ||
              IsDelimiter(x, ")") || IsDelimiter(x, "]"));
    };
    const std::vector<Lexeme>& t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const Lexeme& x = t[i];
      // s.clone(): the lexer reads "s.clone" as one name.
      if (x.Class == TokenIdentifier && x.Text.size() > 6 && x.Text.ends_with(".clone") && i + 2 < t.size() &&
          IsDelimiter(t[i + 1], "(") && IsDelimiter(t[i + 2], ")")) {
        const std::string base = x.Text.substr(0, x.Text.size() - 6);
        if (kinds_.Sequence(base) || kinds_.Of(base) != ValueKind::Text) {
          return Errorf("the copy %q of a value other than a text has no counterpart in the canonical text",
                        x.Text + "()");
        }
        out.push_back(madeLexeme(TokenIdentifier, base, x.Start));
        out.back().End = t[i + 2].End;
        i += 2;
        changed = true;
        continue;
      }
      // String::from(s) of a text is the text.
      if (x.Class == TokenIdentifier && x.Text == "String" && i + 3 < t.size() && t[i + 1].Text == "::" &&
          t[i + 2].Class == TokenIdentifier && t[i + 2].Text == "from" && IsDelimiter(t[i + 3], "(")) {
        i += 2;  // the group stays
        changed = true;
        continue;
      }
      if (!(x.Class == TokenIdentifier && x.Text == "as")) {
        out.push_back(x);
        continue;
      }
      const std::string type = i + 1 < t.size() ? t[i + 1].Text : "";
      const auto* found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                       [&](const auto& entry) { return entry.first == type; });
      if (found == std::end(kTypes)) {
        return Errorf("the cast %q has no counterpart in the canonical text", "as " + type);
      }
      // The operand's first token in `out`: a name, number or bracketed
      // group with the calls and indexes after it, and the signs before.
      std::size_t k = out.size();
      for (;;) {
        if (k == 0) return Errorf("the cast %q has no operand", "as " + type);
        const Lexeme& last = out[k - 1];
        if (IsDelimiter(last, ")") || IsDelimiter(last, "]")) {
          int depth = 0;
          do {
            --k;
            if (IsDelimiter(out[k], ")") || IsDelimiter(out[k], "]")) ++depth;
            if (IsDelimiter(out[k], "(") || IsDelimiter(out[k], "[")) --depth;
          } while (k > 0 && depth > 0);
          if (depth != 0) return Errorf("the cast %q has no operand", "as " + type);
          if (k > 0 && endsOperand(out[k - 1])) continue;  // a call or an index
          break;
        }
        if (!endsOperand(last)) return Errorf("the cast %q has no operand", "as " + type);
        --k;
        break;
      }
      while (k > 0 && out[k - 1].Class == TokenOperator &&
             (out[k - 1].Text == "-" || out[k - 1].Text == "!" || out[k - 1].Text == "*" || out[k - 1].Text == "&") &&
             (k == 1 || !endsOperand(out[k - 2]))) {
        --k;
      }
      if (found->second == Unsigned) {
        const bool wholeIndex = k > 0 && IsDelimiter(out[k - 1], "[") && i + 2 < t.size() && IsDelimiter(t[i + 2], "]");
        if (!wholeIndex) {
          return Errorf("the cast %q outside an index has no counterpart in the canonical text", "as " + type);
        }
      }
      const int at = out[k].Start;
      const std::vector<Lexeme> operand(out.begin() + static_cast<std::ptrdiff_t>(k), out.end());
      out.resize(k);
      // A cast to the kind the operand already has (a length or an
      // integer counter as i64 or usize) changes nothing: the operand
      // stands in brackets of its own.
      const ValueKind had = expressionKind(source_, operand, kinds_);
      const bool same = found->second == Float ? had == ValueKind::Float : had == ValueKind::Integer;
      if (!same) out.push_back(madeLexeme(TokenIdentifier, found->second == Float ? "as.numeric" : "as.integer", at));
      out.push_back(madeLexeme(TokenDelimiter, "(", at));
      out.insert(out.end(), operand.begin(), operand.end());
      out.push_back(madeLexeme(TokenDelimiter, ")", operand.back().End));
      out.back().End = t[i + 1].End;
      ++i;
      changed = true;
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

  // Whether the program defines or assigns `name` (def name, name = ...)
  // in some statement, so that the name is no builtin's.
  // The names are gathered once per program, when the run begins.
  bool programBinds(std::string_view name) const { return bound_.find(name) != bound_.end(); }

  // The names the program's statements define or assign.
  static std::set<std::string, std::less<>> boundNames(const std::vector<sourceLine>& lines) {
    std::set<std::string, std::less<>> bound;
    for (const sourceLine& l : lines) {
      const std::vector<Lexeme> t = significant(l.tokens);
      if (t.size() < 2) continue;
      if (t[0].Class == TokenIdentifier && t[0].Text == "def") bound.insert(t[1].Text);
      if (t[1].Class == TokenOperator && t[1].Text == "=") bound.insert(t[0].Text);
    }
    return bound;
  }

  // Python's builtin calls written as the R calls of the same meaning:
  // sorted(xs) is sort(xs), int(x) of a fraction trunc(x) (both truncate
  // toward zero), pow(a, b) a ** b, float(x) as.numeric(x), str(x) of a
  // whole number or a text as.character(x), s.upper() and s.lower()
  // toupper(s) and tolower(s). A form whose R counterpart means something
  // else fails the run: sorted with a key or in reverse, int of a text or
  // in a base, pow with a modulus, str of a number that may have a
  // fraction (Python writes 3.0 where R writes 3).
  // Whether the call from t[at] to its closing bracket t[close] is an
  // operand of a + on either side, with no operator binding tighter on
  // the other (a * or %, an index, a member).
  static bool joinedByPlus(const std::vector<Lexeme>& t, std::size_t at, std::size_t close) {
    std::size_t before = at;
    while (before > 0 && (t[before - 1].Class == TokenNewline || t[before - 1].Class == TokenComment)) --before;
    std::size_t after = close + 1;
    while (after < t.size() && (t[after].Class == TokenNewline || t[after].Class == TokenComment)) ++after;
    auto isOp = [](const Lexeme& x, std::string_view text) { return x.Class == TokenOperator && x.Text == text; };
    const bool plusBefore = before > 0 && isOp(t[before - 1], "+");
    const bool plusAfter = after < t.size() && isOp(t[after], "+");
    const bool tighterBefore = before > 0 && (isOp(t[before - 1], "*") || isOp(t[before - 1], "%") ||
                                              isOp(t[before - 1], "**") || isOp(t[before - 1], "-"));
    const bool tighterAfter = after < t.size() && (isOp(t[after], "*") || isOp(t[after], "%") ||
                                                   isOp(t[after], "**") || isOp(t[after], ".") ||
                                                   IsDelimiter(t[after], "[") || IsDelimiter(t[after], "("));
    return (plusBefore || plusAfter) && !tighterBefore && !tighterAfter;
  }

  Result<sourceLine> pythonBuiltins(const sourceLine& line) const {
    if (language_ != LanguageId::Python) return line;
    const std::vector<Lexeme>& t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    auto arguments = [&](std::size_t open) {
      return splitTopLevel(joinTokenText(t, open + 1, closingParen(t, open)), U',');
    };
    // A call of the program's own function gives what its body gives for
    // the arguments' kinds (str(g(3)) of a g returning an integer).
    const ValueKinds readingCalls = kinds_.ReadingCalls();
    auto kindOf = [&](std::size_t from, std::size_t to) {
      return expressionKind(source_, significant(std::vector<Lexeme>(t.begin() + static_cast<std::ptrdiff_t>(from),
                                                                    t.begin() + static_cast<std::ptrdiff_t>(to))),
                            readingCalls);
    };
    // The builtins the calls below rename: named as a value (passed on,
    // assigned) they would be R's functions of the same name (str is R's
    // structure display).
    static const std::set<std::string, std::less<>> kRenamed = {"str", "int", "float", "sorted", "pow"};
    for (std::size_t i = 0; i < t.size(); ++i) {
      // The program runs as the main module: its __name__ is "__main__".
      if (t[i].Class == TokenIdentifier && t[i].Text == "__name__" && !programBinds(t[i].Text) &&
          !(i > 0 && t[i - 1].Class == TokenOperator && t[i - 1].Text == ".")) {
        Lexeme made = madeLexeme(TokenString, "\"__main__\"", t[i].Start);
        made.End = t[i].End;
        out.push_back(made);
        changed = true;
        continue;
      }
      const bool called = t[i].Class == TokenIdentifier && i + 1 < t.size() && IsDelimiter(t[i + 1], "(") &&
                          closingParen(t, i + 1) < t.size() &&
                          !(i > 0 && (t[i - 1].Class == TokenOperator && t[i - 1].Text == "."));
      const bool defined = i > 0 && t[i - 1].Class == TokenIdentifier && t[i - 1].Text == "def";
      const bool header = !t.empty() && t[0].Class == TokenIdentifier && t[0].Text == "def";  // parameters
      if (!called && !defined && !header && t[i].Class == TokenIdentifier && kRenamed.count(t[i].Text) > 0 &&
          !programBinds(t[i].Text) && !(i > 0 && t[i - 1].Class == TokenOperator && t[i - 1].Text == ".") &&
          !(i + 1 < t.size() && t[i + 1].Class == TokenOperator && t[i + 1].Text == "=")) {
        return Errorf("the builtin %q named as a value, not called, has no counterpart in the canonical text",
                      t[i].Text);
      }
      if (!called || defined || programBinds(t[i].Text)) {
        out.push_back(t[i]);
        continue;
      }
      const std::string& f = t[i].Text;
      const std::size_t close = closingParen(t, i + 1);
      const std::vector<std::string> args = close == i + 2 ? std::vector<std::string>() : arguments(i + 1);
      auto named = [&] {
        for (const std::string& a : args) {
          const std::vector<Lexeme> at = significant(Tokenize(source_, a));
          if (at.size() >= 2 && at[0].Class == TokenIdentifier && at[1].Class == TokenOperator && at[1].Text == "=") {
            return true;
          }
        }
        return false;
      };
      auto renamed = [&](const char* r) {
        Lexeme made = t[i];
        made.Text = r;
        out.push_back(made);
        changed = true;
      };
      const std::size_t dot = f.rfind('.');
      if (dot != std::string::npos && dot > 0 && close == i + 2 &&
          (f.substr(dot + 1) == "upper" || f.substr(dot + 1) == "lower")) {
        const std::string base = f.substr(0, dot);
        if (base.find('.') != std::string::npos) {
          out.push_back(t[i]);
          continue;
        }
        if (kinds_.Of(base) != ValueKind::Text) {
          return Errorf("the method %q of a value not known to be a text has no counterpart in the canonical text",
                        f + "()");
        }
        const int at = t[i].Start;
        out.push_back(madeLexeme(TokenIdentifier, f.substr(dot + 1) == "upper" ? "toupper" : "tolower", at));
        out.push_back(madeLexeme(TokenDelimiter, "(", at));
        out.push_back(madeLexeme(TokenIdentifier, base, at));
        out.push_back(madeLexeme(TokenDelimiter, ")", at));
        out.back().End = t[close].End;
        i = close;
        changed = true;
        continue;
      }
      if (f == "sorted") {
        if (args.size() != 1 || named()) {
          return Error::New("sorted with a key or in reverse has no counterpart in the canonical text");
        }
        renamed("sort");
        continue;
      }
      if (f == "int") {
        if (args.size() != 1 || named()) {
          return Error::New("int in a base has no counterpart in the canonical text");
        }
        const ValueKind k = kindOf(i + 2, close);
        if (k == ValueKind::Text) {
          return Error::New("int of a text has no counterpart in the canonical text");
        }
        // int of a whole number (the read-back text's int(i) - 1 of an
        // index) stays the integer conversion the index forms know.
        if (k == ValueKind::Integer) {
          out.push_back(t[i]);
          continue;
        }
        renamed("trunc");
        continue;
      }
      if (f == "float") {
        if (args.size() != 1 || named()) return Error::New("float of other than one value has no counterpart in "
                                                           "the canonical text");
        renamed("as.numeric");
        continue;
      }
      if (f == "str") {
        const ValueKind k = args.size() == 1 && !named() ? kindOf(i + 2, close) : ValueKind::Unknown;
        // A truth value joined to a text by + is the value itself, written
        // as a filled-in f-string writes it (True, False): the + between a
        // text and it joins them.
        if (k == ValueKind::Unknown && args.size() == 1 && !named() && joinedByPlus(t, i, close) &&
            truthExpression(significant(std::vector<Lexeme>(t.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                                            t.begin() + static_cast<std::ptrdiff_t>(close))),
                            kinds_)) {
          changed = true;
          continue;
        }
        // A float's text is its repr (3.0, 1e+16, 1.5e-07): the writers
        // give the text of a value the program holds as a float so.
        if (k == ValueKind::Unknown) {
          return Error::New("str of a value not known to be a number or a text writes it as Python does "
                            "(3.0 for a float), which has no counterpart in the canonical text");
        }
        renamed("as.character");
        continue;
      }
      if (f == "pow") {
        if (args.size() != 2 || named()) {
          return Error::New("pow with a modulus has no counterpart in the canonical text");
        }
        std::size_t comma = i + 2;
        for (int depth = 0; comma < close; ++comma) {
          if (OpensBracket(t[comma])) ++depth;
          if (ClosesBracket(t[comma])) --depth;
          if (depth == 0 && IsDelimiter(t[comma], ",")) break;
        }
        // (a) ** (b): the operands grouped, as the call grouped them. The
        // made brackets touch the operands, so the text keeps its spacing.
        auto bracket = [&](const char* b, int start, int end) {
          Lexeme made = madeLexeme(TokenDelimiter, b, start);
          made.End = end;
          out.push_back(made);
        };
        bracket("(", t[i].Start, t[i + 2].Start);
        bracket("(", t[i + 2].Start, t[i + 2].Start);
        for (std::size_t k = i + 2; k < comma; ++k) out.push_back(t[k]);
        bracket(")", t[comma - 1].End, t[comma - 1].End);
        Lexeme power = madeLexeme(TokenOperator, "**", t[comma].Start + 1);
        power.End = t[comma].Start + 1;
        out.push_back(power);
        bracket("(", t[comma + 1].Start, t[comma + 1].Start);
        for (std::size_t k = comma + 1; k < close; ++k) out.push_back(t[k]);
        bracket(")", t[close - 1].End, t[close - 1].End);
        bracket(")", t[close - 1].End, t[close].End);
        i = close;
        changed = true;
        continue;
      }
      out.push_back(t[i]);
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

  // Java's library calls written as the R calls of the same meaning:
  // Math.max and Math.min are max and min, Integer.parseInt(s) is
  // as.integer(s), String.valueOf(x) of a number or a text (and
  // Integer.toString, Long.toString, Double.toString of their numbers) is
  // as.character(x), the number marked with its kind (its text is written
  // as Java's: 3.0 for a double), and a.equals(b) of a name is (a) == (b).
  // A form whose R counterpart means something else fails the run:
  // parseInt in a base, String.valueOf of a truth value or of a value of
  // unknown kind, equals of anything but a name.
  Result<sourceLine> javaBuiltins(const sourceLine& line) const {
    if (language_ != LanguageId::Java) return line;
    const std::vector<Lexeme>& t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      const bool called = t[i].Class == TokenIdentifier && i + 1 < t.size() && IsDelimiter(t[i + 1], "(") &&
                          closingParen(t, i + 1) < t.size() &&
                          !(i > 0 && t[i - 1].Class == TokenOperator && t[i - 1].Text == ".");
      if (!called) {
        out.push_back(t[i]);
        continue;
      }
      const std::string& f = t[i].Text;
      const std::size_t close = closingParen(t, i + 1);
      const std::vector<std::string> args =
          close == i + 2 ? std::vector<std::string>() : splitTopLevel(joinTokenText(t, i + 2, close), U',');
      auto renamed = [&](const char* r) {
        Lexeme made = t[i];
        made.Text = r;
        out.push_back(made);
        changed = true;
      };
      if (f == "Math.max" || f == "Math.min") {
        if (args.size() != 2) return Errorf("%s of other than two values has no counterpart in the canonical text", f);
        renamed(f == "Math.max" ? "max" : "min");
        continue;
      }
      if (f == "Integer.parseInt") {
        if (args.size() != 1) return Error::New("Integer.parseInt in a base has no counterpart in the canonical text");
        renamed("as.integer");
        continue;
      }
      if (f == "String.valueOf" || f == "Integer.toString" || f == "Long.toString" || f == "Double.toString") {
        const ValueKind k =
            args.size() == 1
                ? expressionKind(source_,
                                 significant(std::vector<Lexeme>(t.begin() + static_cast<std::ptrdiff_t>(i + 2),
                                                                 t.begin() + static_cast<std::ptrdiff_t>(close))),
                                 kinds_)
                : ValueKind::Unknown;
        // The text of a number is written as Java writes it (the digits
        // of an integer, 3.0 and 1.0E7 for a double) where its kind is
        // known; a truth value (R writes TRUE) or a value of unknown kind
        // has no counterpart.
        const bool known = f == "String.valueOf"    ? k != ValueKind::Unknown
                           : f == "Double.toString" ? k == ValueKind::Float
                                                    : k == ValueKind::Integer;
        if (!known) {
          return Errorf("%s of a value not known to be a number or a text writes it as Java does (true, 3.0 for a "
                        "double), which has no counterpart in the canonical text",
                        f);
        }
        renamed("as.character");
        continue;
      }
      const std::size_t dot = f.rfind('.');
      if (dot != std::string::npos && dot > 0 && f.substr(dot + 1) == "equals") {
        const std::string base = f.substr(0, dot);
        if (base.find('.') != std::string::npos || args.size() != 1) {
          return Errorf("the method %q of other than a name has no counterpart in the canonical text", f + "()");
        }
        // ((base) == (argument)): the brackets touch what they group, so the
        // text keeps its spacing. The outer pair keeps the comparison one
        // operand of what stands before the call: `!s.equals(x)` negates
        // the comparison, not the text.
        const int at = t[i].Start;
        out.push_back(madeLexeme(TokenDelimiter, "(", at));
        out.push_back(madeLexeme(TokenDelimiter, "(", at));
        out.push_back(madeLexeme(TokenIdentifier, base, at));
        out.push_back(madeLexeme(TokenDelimiter, ")", at));
        out.push_back(madeLexeme(TokenOperator, "==", at));
        Lexeme open = t[i + 1];
        out.push_back(open);
        for (std::size_t k = i + 2; k < close; ++k) out.push_back(t[k]);
        out.push_back(t[close]);
        out.push_back(madeLexeme(TokenDelimiter, ")", t[close].Start));
        i = close;
        changed = true;
        continue;
      }
      out.push_back(t[i]);
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

  // Python's membership test of a list, `a in xs` and `a not in xs`: R's
  // `(a) %in% (xs)` and `!((a) %in% (xs))`, in the text and in the events
  // alike (the events read the operator "%in%" of the tokens). An operand
  // runs to the nearest bracket of its own level, ",", ":", an assignment, a
  // logical word or a statement word. Refused: a membership in a text (a
  // search for a part of it), in a value not known to be a list (a range, a
  // dictionary, a parameter), a number looked up among texts or a text among
  // numbers (R would compare them as texts), and a membership chained with a
  // comparison. An "in" that a "for" at its bracket level binds is a loop's.
  Result<sourceLine> pythonMembership(const sourceLine& line) const {
    if (language_ != LanguageId::Python) return line;
    auto word = [](const Lexeme& x, std::string_view w) {
      return (x.Class == TokenIdentifier || x.Class == TokenOperator) && x.Text == w;
    };
    auto membershipAt = [&](const std::vector<Lexeme>& t) -> std::size_t {
      std::vector<int> loops{0};
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (OpensBracket(t[i])) loops.push_back(0);
        if (ClosesBracket(t[i]) && loops.size() > 1) loops.pop_back();
        if (word(t[i], "for")) ++loops.back();
        if (!word(t[i], "in")) continue;
        if (loops.back() > 0) {
          --loops.back();
          continue;
        }
        return i;
      }
      return t.size();
    };
    auto comparison = [](const Lexeme& x) {
      return x.Class == TokenOperator && (x.Text == "<" || x.Text == ">" || x.Text == "<=" || x.Text == ">=" ||
                                          x.Text == "==" || x.Text == "!=");
    };
    // Where an operand stops (the token is not part of it).
    auto ends = [&](const Lexeme& x) {
      if (IsDelimiter(x, ",") || IsDelimiter(x, ";") || x.Text == ":") return true;
      if (x.Class == TokenOperator && !x.Text.empty() && x.Text.back() == '=' && !comparison(x)) return true;
      for (const char* w : {"and", "or", "not", "if", "elif", "else", "while", "return", "lambda", "yield", "for",
                            "in", "is", "assert", "del"}) {
        if (word(x, w)) return true;
      }
      return false;
    };
    std::vector<Lexeme> t = significant(line.tokens);
    std::size_t at = membershipAt(t);
    if (at == t.size()) return line;
    for (std::size_t rounds = 0; at < t.size() && rounds <= t.size(); ++rounds, at = membershipAt(t)) {
      const bool negated = at > 0 && word(t[at - 1], "not");
      const std::size_t leftEnd = negated ? at - 1 : at;  // [leftBegin, leftEnd) is the element
      std::size_t leftBegin = leftEnd;
      for (int depth = 0; leftBegin > 0; --leftBegin) {
        const Lexeme& x = t[leftBegin - 1];
        if (ClosesBracket(x)) ++depth;
        if (OpensBracket(x) && depth-- == 0) break;
        if (depth > 0) continue;
        if (comparison(x)) return Error::New("a membership test chained with a comparison has no counterpart in "
                                             "the canonical text");
        if (ends(x)) break;
      }
      std::size_t rightEnd = at + 1;  // [at + 1, rightEnd) is the list
      for (int depth = 0; rightEnd < t.size(); ++rightEnd) {
        const Lexeme& x = t[rightEnd];
        if (OpensBracket(x)) ++depth;
        if (ClosesBracket(x) && depth-- == 0) break;
        if (depth > 0) continue;
        if (comparison(x)) return Error::New("a membership test chained with a comparison has no counterpart in "
                                             "the canonical text");
        if (ends(x)) break;
      }
      const char* op = negated ? "the operator \"not in\"" : "the operator \"in\"";
      if (leftBegin == leftEnd || rightEnd == at + 1) return Errorf("%s without its two operands", op);
      const std::vector<Lexeme> element(t.begin() + static_cast<std::ptrdiff_t>(leftBegin),
                                        t.begin() + static_cast<std::ptrdiff_t>(leftEnd));
      const std::vector<Lexeme> list(t.begin() + static_cast<std::ptrdiff_t>(at + 1),
                                     t.begin() + static_cast<std::ptrdiff_t>(rightEnd));
      // A list literal (made c(...) already, or still [...]), a name holding
      // a list, a join of lists.
      const bool literal = list.size() > 1 &&
                           ((IsDelimiter(list[0], "[") && tokens::Matching(list, 0) == list.size() - 1) ||
                            (list[0].Class == TokenIdentifier && list[0].Text == "c" && IsDelimiter(list[1], "(") &&
                             tokens::Matching(list, 1) == list.size() - 1));
      const bool named = list.size() == 1 && list[0].Class == TokenIdentifier && kinds_.Sequence(list[0].Text);
      if (!literal && !named && !listExpression(source_, list, kinds_)) {
        const bool text = (list.size() == 1 && list[0].Class == TokenString) ||
                          expressionKind(source_, list, kinds_) == ValueKind::Text;
        if (text) {
          return Errorf("%s of a text (a search for a part of it) has no counterpart in the canonical text", op);
        }
        return Errorf("%s of a value not known to be a list has no counterpart in the canonical text", op);
      }
      // The elements' kind: a list literal's first element, a name's kind.
      ValueKind elements = ValueKind::Unknown;
      if (list.size() == 1 && list[0].Class == TokenIdentifier) elements = kinds_.Of(list[0].Text);
      if (literal) {
        const std::size_t open = IsDelimiter(list[0], "[") ? 0 : 1;
        std::size_t comma = open + 1;
        for (int depth = 0; comma + 1 < list.size(); ++comma) {
          if (OpensBracket(list[comma])) ++depth;
          if (ClosesBracket(list[comma])) --depth;
          if (depth == 0 && IsDelimiter(list[comma], ",")) break;
        }
        elements = expressionKind(source_, std::vector<Lexeme>(list.begin() + static_cast<std::ptrdiff_t>(open + 1),
                                                                 list.begin() + static_cast<std::ptrdiff_t>(comma)),
                                  kinds_);
      }
      const ValueKind sought = expressionKind(source_, element, kinds_);
      const bool number = sought == ValueKind::Integer || sought == ValueKind::Float;
      const bool numbers = elements == ValueKind::Integer || elements == ValueKind::Float;
      if ((number && elements == ValueKind::Text) || (sought == ValueKind::Text && numbers)) {
        return Errorf("%s of a number among texts, or of a text among numbers, has no counterpart in the "
                      "canonical text", op);
      }
      auto made = [](TokenClass cls, const char* text, int start, int end) {
        Lexeme l = madeLexeme(cls, text, start);
        l.End = end;
        return l;
      };
      // The whole test in brackets (a statement's own bracket after "if"
      // would otherwise take the element alone), each operand of more than
      // one token in its own: (a %in% xs), !((a + 1) %in% xs).
      std::vector<Lexeme> out(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(leftBegin));
      const int from = element.front().Start;
      if (negated) out.push_back(made(TokenOperator, "!", from, from));
      out.push_back(made(TokenDelimiter, "(", from, from));
      auto operand = [&](const std::vector<Lexeme>& x) {
        if (x.size() > 1) out.push_back(made(TokenDelimiter, "(", x.front().Start, x.front().Start));
        out.insert(out.end(), x.begin(), x.end());
        if (x.size() > 1) out.push_back(made(TokenDelimiter, ")", x.back().End, x.back().End));
      };
      operand(element);
      out.push_back(made(TokenOperator, "%in%", element.back().End + 1, element.back().End + 1));
      operand(list);
      out.push_back(made(TokenDelimiter, ")", list.back().End, list.back().End));
      out.insert(out.end(), t.begin() + static_cast<std::ptrdiff_t>(rightEnd), t.end());
      t = std::move(out);
    }
    return withTokens(line, std::move(t));
  }

  // Calls that write what a print writes only for some values: C's putchar
  // of a character literal writes that character (as printf of it does);
  // Swift's debugPrint and Julia's show write a number as print does, but a
  // text quoted and other values described, which the canonical text does
  // not. Any other use of them fails the run. `written` says the statement
  // was handled here.
  Error printLikeCall(const sourceLine& line, bool& written) {
    std::vector<Lexeme> t = significant(AnalysedTokens(line.tokens));
    while (!t.empty() && IsDelimiter(t.back(), ";")) t.pop_back();
    if (t.size() < 3 || t[0].Class != TokenIdentifier || !IsDelimiter(t[1], "(") || closingParen(t, 1) + 1 != t.size()) {
      return Error();
    }
    const std::string& f = t[0].Text;
    const bool putchar = (language_ == LanguageId::C || language_ == LanguageId::Cpp) && f == "putchar";
    const bool debug = language_ == LanguageId::Swift && f == "debugPrint";
    const bool show = language_ == LanguageId::Julia && f == "show";
    if (!putchar && !debug && !show) return Error();
    written = true;
    const std::vector<std::string> args = splitTopLevel(joinTokenText(t, 2, t.size() - 1), U',');
    auto rewritten = [&](std::vector<Lexeme> tokens) {
      sourceLine made = line;
      made.tokens = std::move(tokens);
      made.text = made.trim = joinTokenText(made.tokens, 0, made.tokens.size());
      return plainStatement(made);
    };
    if (putchar) {
      const std::string& c = t[2].Text;
      if (t.size() != 4 || t[2].Class != TokenString || c.size() < 3 || c.front() != '\'' || c.back() != '\'') {
        return untranslated(line, Error::New("putchar of a value other than a character literal has no "
                                             "counterpart in the canonical text"));
      }
      std::string inside = c.substr(1, c.size() - 2);
      if (inside == "\"") inside = "\\\"";
      if (inside == "%") inside = "%%";
      if (inside == "\\'") inside = "'";
      return rewritten({madeLexeme(TokenIdentifier, "printf", t[0].Start), madeLexeme(TokenDelimiter, "(", t[1].Start),
                        madeLexeme(TokenString, "\"" + inside + "\"", t[2].Start),
                        madeLexeme(TokenDelimiter, ")", t[3].Start)});
    }
    bool numbers = !args.empty() && (debug || args.size() == 1);
    for (const std::string& a : args) {
      const ValueKind k = expressionKind(source_, significant(Tokenize(source_, a)), kinds_);
      numbers = numbers && (k == ValueKind::Integer || k == ValueKind::Float);
    }
    if (!numbers) {
      return untranslated(line, Errorf("%s of a value that is no number writes it quoted or described, which has no "
                                       "counterpart in the canonical text", f));
    }
    t[0].Text = "print";
    return rewritten(std::move(t));
  }

  // Java calls a function value through its interface's method
  // (f.apply(x), f.applyAsInt(x), p.test(x)): for the names given a
  // function value, the call of the value itself.
  sourceLine valueCalls(const sourceLine& line) const {
    if (language_ == LanguageId::Nim) return listLiterals(line);
    if (language_ != LanguageId::Java || javaFunctionValues_.empty()) return line;
    static const std::set<std::string> kMethods = {"apply", "applyAsInt", "applyAsLong", "applyAsDouble", "test"};
    const std::vector<Lexeme>& t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      out.push_back(t[i]);
      // The lexer reads "f.apply" as one name.
      const std::size_t dot = t[i].Text.rfind('.');
      if (t[i].Class != TokenIdentifier || dot == std::string::npos || i + 1 >= t.size() ||
          !IsDelimiter(t[i + 1], "(") || javaFunctionValues_.count(t[i].Text.substr(0, dot)) == 0 ||
          kMethods.count(t[i].Text.substr(dot + 1)) == 0) {
        continue;
      }
      out.back().Text = t[i].Text.substr(0, dot);
      changed = true;
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

  // The end of type arguments "<...>" opened at t[open] ("<>" is closed at
  // once); t.size() when they do not close.
  static std::size_t typeArgumentsEnd(const std::vector<Lexeme>& t, std::size_t open) {
    if (open >= t.size()) return t.size();
    if (t[open].Text == "<>") return open;
    if (t[open].Text != "<") return t.size();
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
      if (t[i].Text == "<") ++depth;
      if (t[i].Text == ">" && --depth == 0) return i;
      if (t[i].Text == ">>" || IsDelimiter(t[i], ";") || IsDelimiter(t[i], "(")) return t.size();
    }
    return t.size();
  }

  // The lists the languages make by calls and constructors, written as the
  // list literals the canonical text reads: Kotlin's listOf(1, 2) (and
  // mutableListOf<Int>(), arrayListOf, emptyList) as [1, 2]; Java's
  // List.of(1, 2), Arrays.asList and new ArrayList<>() as {1, 2} and {},
  // a declared List<Integer> as int[], xs.get(i) as xs[i] and the statement
  // xs.set(i, v) as xs[i] = v; C#'s new List<int>() { 1, 2 } and
  // new int[] { 1, 2 } as {1, 2}, a declared List<int> as int[]; Rust's
  // Vec::new() as vec![]; C++'s std::vector<int> xs; declared without a
  // value as the empty list. A list constructor given anything else (a
  // capacity, another collection) fails the run.
  Result<sourceLine> listForms(const sourceLine& line) const {
    const LanguageId lang = language_.value_or(LanguageId::R);
    if (lang == LanguageId::Julia) {
      // Julia's empty array of a type, Float64[], is the empty list.
      static const std::set<std::string, std::less<>> kTypes = {"Int", "Int64", "Int32", "Float64", "Float32",
                                                                 "String", "Bool", "Any", "Number", "Real"};
      std::vector<Lexeme> out;
      bool changed = false;
      const std::vector<Lexeme>& t = line.tokens;
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].Class == TokenIdentifier && kTypes.count(t[i].Text) > 0 && i + 2 < t.size() &&
            IsDelimiter(t[i + 1], "[") && IsDelimiter(t[i + 2], "]") && t[i].End == t[i + 1].Start) {
          out.push_back(t[i + 1]);
          out.back().Start = t[i].Start;
          out.push_back(t[i + 2]);
          i += 2;
          changed = true;
          continue;
        }
        out.push_back(t[i]);
      }
      return changed ? withTokens(line, std::move(out)) : line;
    }
    if (lang != LanguageId::Java && lang != LanguageId::Kotlin && lang != LanguageId::CSharp &&
        lang != LanguageId::Rust && lang != LanguageId::Cpp) {
      return line;
    }
    std::vector<Lexeme> t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    // open t[from, to) close, the brackets placed next to what they hold.
    auto bracketed = [&](std::string_view open, std::string_view close, std::size_t from, std::size_t to, int at,
                         int end) {
      out.push_back(madeLexeme(TokenDelimiter, std::string(open), at));
      if (from < to) out.back().End = t[from].Start;
      for (std::size_t k = from; k < to; ++k) out.push_back(t[k]);
      const int last = out.back().End;
      out.push_back(madeLexeme(TokenDelimiter, std::string(close), last));
      out.back().End = std::max(end, last);
      changed = true;
    };
    auto braced = [&](std::size_t from, std::size_t to, int at, int end) { bracketed("{", "}", from, to, at, end); };
    auto closing = [&](std::size_t open) { return tokens::Matching(t, open); };
    static const std::map<std::string, std::string, std::less<>> kJavaElements = {
        {"Integer", "int"},     {"Long", "long"},   {"Short", "short"},  {"Byte", "byte"}, {"Double", "double"},
        {"Float", "float"},     {"String", "String"}, {"Boolean", "boolean"}, {"Character", "char"}};
    static const std::set<std::string, std::less<>> kCSharpElements = {
        "int", "long", "short", "byte", "double", "float", "decimal", "string", "bool", "char"};
    // Java's statement xs.set(i, v) of a list.
    if (lang == LanguageId::Java && t.size() > 2 && t[0].Class == TokenIdentifier && t[0].Text.size() > 4 &&
        t[0].Text.ends_with(".set") && kinds_.Sequence(t[0].Text.substr(0, t[0].Text.size() - 4)) &&
        IsDelimiter(t[1], "(")) {
      const std::size_t close = closing(1);
      std::size_t comma = t.size();
      int depth = 0;
      for (std::size_t k = 2; k < close && k < t.size() && comma == t.size(); ++k) {
        if (tokens::Opens(t[k])) ++depth;
        if (tokens::Closes(t[k])) --depth;
        if (depth == 0 && IsDelimiter(t[k], ",")) comma = k;
      }
      if (close >= t.size() || comma == t.size()) return Errorf("the call %q takes an index and a value", t[0].Text);
      std::vector<Lexeme> set{t[0]};
      set[0].Text = t[0].Text.substr(0, t[0].Text.size() - 4);
      set.push_back(madeLexeme(TokenDelimiter, "[", t[0].End));
      set.back().End = t[2].Start;
      for (std::size_t k = 2; k < comma; ++k) set.push_back(t[k]);
      set.push_back(madeLexeme(TokenDelimiter, "]", t[comma - 1].End));
      set.push_back(madeLexeme(TokenOperator, "=", t[comma].End + 1));
      for (std::size_t k = comma + 1; k < close; ++k) set.push_back(t[k]);
      for (std::size_t k = close + 1; k < t.size(); ++k) set.push_back(t[k]);
      t = std::move(set);
      changed = true;
    }
    for (std::size_t i = 0; i < t.size(); ++i) {
      const Lexeme& x = t[i];
      const bool ident = x.Class == TokenIdentifier;
      // A declared list type at the statement's start: List<Integer> xs.
      if ((lang == LanguageId::Java || lang == LanguageId::CSharp) && ident &&
          (i == 0 || (i == 1 && (t[0].Text == "final" || t[0].Text == "var"))) &&
          (x.Text == "List" || x.Text == "ArrayList" || x.Text == "LinkedList" || x.Text == "IList") &&
          i + 4 < t.size() && t[i + 1].Text == "<" && t[i + 3].Text == ">" && t[i + 4].Class == TokenIdentifier) {
        std::string element = t[i + 2].Text;
        if (lang == LanguageId::Java) {
          auto found = kJavaElements.find(element);
          if (found == kJavaElements.end()) return Errorf("a list of %s has no counterpart in the canonical text", element);
          element = found->second;
        } else if (kCSharpElements.count(element) == 0) {
          return Errorf("a list of %s has no counterpart in the canonical text", element);
        }
        out.push_back(madeLexeme(TokenIdentifier, element, x.Start));
        out.back().End = t[i + 2].End;
        out.push_back(madeLexeme(TokenDelimiter, "[", t[i + 2].End));
        out.push_back(madeLexeme(TokenDelimiter, "]", t[i + 3].End));
        out.back().End = t[i + 3].End;
        i += 3;
        changed = true;
        continue;
      }
      // Java's List.of(...), Arrays.asList(...).
      if (lang == LanguageId::Java && ident && (x.Text == "List.of" || x.Text == "Arrays.asList") &&
          i + 1 < t.size() && IsDelimiter(t[i + 1], "(") && closing(i + 1) < t.size()) {
        const std::size_t close = closing(i + 1);
        braced(i + 2, close, x.Start, t[close].End);
        i = close;
        continue;
      }
      // Java's xs.get(i) of a list.
      if (lang == LanguageId::Java && ident && x.Text.size() > 4 && x.Text.ends_with(".get") &&
          kinds_.Sequence(x.Text.substr(0, x.Text.size() - 4)) && i + 1 < t.size() && IsDelimiter(t[i + 1], "(") &&
          closing(i + 1) < t.size()) {
        const std::size_t close = closing(i + 1);
        out.push_back(madeLexeme(TokenIdentifier, x.Text.substr(0, x.Text.size() - 4), x.Start));
        out.back().End = x.End;
        bracketed("[", "]", i + 2, close, t[i + 1].Start, t[close].End);
        i = close;
        continue;
      }
      // Java's new ArrayList<>(), C#'s new List<int>() { 1, 2 } and new int[] { 1, 2 }.
      if ((lang == LanguageId::Java || lang == LanguageId::CSharp) && ident && x.Text == "new" && i + 1 < t.size()) {
        const std::string& type = t[i + 1].Text;
        const bool list = type == "ArrayList" || type == "LinkedList" || (lang == LanguageId::CSharp && type == "List");
        std::size_t after = t.size();
        if (list) {
          const std::size_t end = typeArgumentsEnd(t, i + 2);
          if (end < t.size()) after = end + 1;
        } else if (lang == LanguageId::CSharp && i + 3 < t.size() && kCSharpElements.count(type) > 0 &&
                   IsDelimiter(t[i + 2], "[") && IsDelimiter(t[i + 3], "]")) {
          after = i + 4;
          if (after < t.size() && IsDelimiter(t[after], "{") && closing(after) < t.size()) {
            const std::size_t close = closing(after);
            braced(after + 1, close, x.Start, t[close].End);
            i = close;
            continue;
          }
          return Errorf("an array made by %q has no counterpart in the canonical text", "new " + type + "[]");
        } else if (i + 3 < t.size() && t[i + 1].Class == TokenIdentifier && IsDelimiter(t[i + 2], "[") &&
                   !IsDelimiter(t[i + 3], "]")) {
          // new int[n]: an array of n elements the language sets to zero,
          // which no list of the canonical text is made like.
          const std::size_t close = closing(i + 2);
          return Errorf("an array made by %q has no counterpart in the canonical text",
                        joinTokenText(t, i, std::min(close + 1, t.size())));
        }
        if (after < t.size()) {
          std::size_t close = after;
          bool empty = true;
          if (IsDelimiter(t[after], "(")) {
            close = closing(after);
            if (close >= t.size()) return line;
            const bool copied = close == after + 3 && IsDelimiter(t[after + 1], "{") && IsDelimiter(t[after + 2], "}");
            if (close != after + 1 && !copied) {
              // new ArrayList<>(List.of(1, 2)): the list it copies.
              const bool maker = t[after + 1].Class == TokenIdentifier &&
                                 (t[after + 1].Text == "List.of" || t[after + 1].Text == "Arrays.asList") &&
                                 closing(after + 2) + 1 == close;
              if (!maker) {
                return Errorf("a list made by %q from a capacity or another collection has no counterpart in the "
                              "canonical text",
                              joinTokenText(t, i, close + 1));
              }
              braced(after + 3, close - 1, x.Start, t[close].End);
              i = close;
              continue;
            }
          }
          // A C# collection initializer after the constructor (or in its place).
          std::size_t brace = IsDelimiter(t[after], "(") ? close + 1 : after;
          if (brace < t.size() && IsDelimiter(t[brace], "{") && closing(brace) < t.size()) {
            const std::size_t end = closing(brace);
            braced(brace + 1, end, x.Start, t[end].End);
            i = end;
            continue;
          }
          if (empty && IsDelimiter(t[after], "(")) {
            braced(close, close, x.Start, t[close].End);
            i = close;
            continue;
          }
        }
      }
      // Kotlin's listOf(...) and its kin, type arguments dropped.
      if (lang == LanguageId::Kotlin && ident &&
          (x.Text == "listOf" || x.Text == "mutableListOf" || x.Text == "arrayListOf" || x.Text == "emptyList" ||
           x.Text == "mutableList")) {
        std::size_t open = i + 1;
        if (open < t.size() && t[open].Text == "<") {
          const std::size_t end = typeArgumentsEnd(t, open);
          if (end >= t.size()) return line;
          open = end + 1;
        }
        if (open < t.size() && IsDelimiter(t[open], "(") && closing(open) < t.size()) {
          const std::size_t close = closing(open);
          bracketed("[", "]", open + 1, close, x.Start, t[close].End);
          i = close;
          continue;
        }
      }
      // Rust's Vec::new() and Vec::with_capacity(n).
      if (lang == LanguageId::Rust && ident && x.Text == "Vec" && i + 3 < t.size() && t[i + 1].Text == "::" &&
          (t[i + 2].Text == "new" || t[i + 2].Text == "with_capacity") && IsDelimiter(t[i + 3], "(") &&
          closing(i + 3) < t.size()) {
        const std::size_t close = closing(i + 3);
        if (t[i + 2].Text == "new" && close != i + 4) return line;
        out.push_back(madeLexeme(TokenIdentifier, "vec", x.Start));
        out.push_back(madeLexeme(TokenOperator, "!", x.Start));
        out.push_back(madeLexeme(TokenDelimiter, "[", x.Start));
        out.push_back(madeLexeme(TokenDelimiter, "]", x.Start));
        out.back().End = t[close].End;
        i = close;
        changed = true;
        continue;
      }
      out.push_back(x);
    }
    // C++'s vector declared without a value (or with braces): the empty
    // list, or the braces' elements.
    if (lang == LanguageId::Cpp && !changed) {
      std::size_t k = 0;
      if (k < out.size() && (out[k].Text == "std::vector" || out[k].Text == "vector")) {
        ++k;
      } else if (k + 2 < out.size() && out[k].Text == "std" && out[k + 1].Text == "::" && out[k + 2].Text == "vector") {
        k += 3;
      } else {
        return line;
      }
      const std::size_t end = typeArgumentsEnd(out, k);
      if (end >= out.size() || end + 1 >= out.size() || out[end + 1].Class != TokenIdentifier) return line;
      const std::size_t name = end + 1;
      std::size_t last = out.size();
      while (last > 0 && IsDelimiter(out[last - 1], ";")) --last;
      std::vector<Lexeme> made(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(name) + 1);
      if (last == name + 1) {
        made.push_back(madeLexeme(TokenOperator, "=", out[name].End));
        made.push_back(madeLexeme(TokenDelimiter, "{", out[name].End));
        made.push_back(madeLexeme(TokenDelimiter, "}", out[name].End));
      } else if (IsDelimiter(out[name + 1], "{") && tokens::Matching(out, name + 1) + 1 == last) {
        made.push_back(madeLexeme(TokenOperator, "=", out[name].End));
        made.insert(made.end(), out.begin() + static_cast<std::ptrdiff_t>(name) + 1,
                    out.begin() + static_cast<std::ptrdiff_t>(last));
      } else if (IsDelimiter(out[name + 1], "(")) {
        return Errorf("a vector made by %q has no counterpart in the canonical text", joinTokenText(out, 0, last));
      } else {
        return line;
      }
      made.insert(made.end(), out.begin() + static_cast<std::ptrdiff_t>(last), out.end());
      return withTokens(line, std::move(made));
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

  // The joins of lists (xs + ys, Nim's xs & ys, Python's [0] * 3) as the
  // c() calls that join them, in the R text and in the events alike.
  Result<sourceLine> listJoins(const sourceLine& line) const {
    QM_TRY_ASSIGN(std::vector<Lexeme> t, rewriteListJoins(source_, line.tokens, kinds_));
    bool changed = t.size() != line.tokens.size();
    for (std::size_t i = 0; i < t.size() && !changed; ++i) changed = t[i].Text != line.tokens[i].Text;
    if (!changed) return line;
    return withTokens(line, std::move(t));
  }

  // Nim's sequence literal "@[1, 2]" is the list "[1, 2]" of the
  // canonical text.
  sourceLine listLiterals(const sourceLine& line) const {
    const std::vector<Lexeme>& t = line.tokens;
    std::vector<Lexeme> out;
    bool changed = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].Text == "@" && i + 1 < t.size() && IsDelimiter(t[i + 1], "[") &&
          t[i].End == t[i + 1].Start) {
        changed = true;
        continue;
      }
      out.push_back(t[i]);
    }
    if (!changed) return line;
    return withTokens(line, std::move(out));
  }

 public:
  // One statement, the nodes it makes remembering it as their origin (the
  // outermost statement, for the statements one is rewritten into).
  Error Statement(const sourceLine& written) {
    const sourceLine* outer = statement_;
    if (outer == nullptr) statement_ = &written;
    Error failed = readStatement(written);
    statement_ = outer;
    return failed;
  }

  // A node whose statement the events cannot hold (its analysis failed)
  // fails the run, naming the source statement that made it.
  Error untranslatedNode(std::size_t node, const Error& why) const {
    sourceLine line;
    if (node < nodeOrigins_.size() && !nodeOrigins_[node].text.empty()) {
      line.start = nodeOrigins_[node].start;
      line.text = nodeOrigins_[node].text;
    } else if (node < nodes.size()) {
      line.start = nodes[node].Source;
      line.text = nodes[node].Text;
    }
    return untranslated(line, why);
  }

 private:
  // Whether a statement declares a static field with its value: access
  // words, then "static", and no "(" before its first "=" (a method's
  // header has one).
  static bool javaStaticField(const std::vector<Lexeme>& t) {
    std::size_t i = 0;
    while (i < t.size() && t[i].Class == TokenIdentifier &&
           (t[i].Text == "public" || t[i].Text == "private" || t[i].Text == "protected")) {
      ++i;
    }
    if (i >= t.size() || t[i].Class != TokenIdentifier || t[i].Text != "static") return false;
    if (i + 1 < t.size() && IsDelimiter(t[i + 1], "{")) return false;
    for (std::size_t k = i + 1; k < t.size(); ++k) {
      if (IsDelimiter(t[k], "(")) return false;
      if (t[k].Class == TokenOperator && t[k].Text == "=") return true;
    }
    return false;
  }

  // Whether a statement of the program other than the one starting at
  // `declared` assigns `name` (=, op=, ++, --).
  bool programAssigns(const std::string& name, int declared) const {
    if (lines_ == nullptr) return true;
    for (const sourceLine& line : *lines_) {
      if (line.start == declared) continue;
      const std::vector<Lexeme> t = significant(line.tokens);
      for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].Class == TokenIdentifier && t[i].Text == name && assignedAt(t, i)) return true;
      }
    }
    return false;
  }

  // Whether the name at t[i] is assigned there: `++`/`--` before or after
  // it, or an operator ending in "=" after it (not a comparison, not Go's
  // declaring ":=").
  static bool assignedAt(const std::vector<Lexeme>& t, std::size_t i) {
    if (i > 0 && t[i - 1].Class == TokenOperator && (t[i - 1].Text == "++" || t[i - 1].Text == "--")) return true;
    if (i + 1 >= t.size() || t[i + 1].Class != TokenOperator) return false;
    const std::string& op = t[i + 1].Text;
    if (op == "++" || op == "--") return true;
    return !op.empty() && op.back() == '=' && op != "==" && op != "!=" && op != "<=" && op != ">=" && op != ":=";
  }

  // The name a top-level C or Go declaration with a plain value declares
  // ("int count = 0;", "static double total;", "var count = 0"): words, the
  // name, then "=" or the end; none for a function's header, an array or a
  // list of names.
  static std::optional<std::string> cGlobalDeclared(const std::vector<Lexeme>& tokens) {
    const std::vector<Lexeme> t = significant(tokens);
    // Go's "var count = 0" and "var count int".
    if (t.size() >= 3 && t[0].Class == TokenIdentifier && t[0].Text == "var" && t[1].Class == TokenIdentifier) {
      for (std::size_t k = 2; k < t.size(); ++k) {
        if (IsDelimiter(t[k], "(") || IsDelimiter(t[k], "[") || IsDelimiter(t[k], "{") || IsDelimiter(t[k], ",")) {
          return std::nullopt;
        }
      }
      return t[1].Text;
    }
    std::size_t words = 0;
    while (words < t.size() && t[words].Class == TokenIdentifier) ++words;
    if (words < 2) return std::nullopt;
    if (words < t.size() && !(t[words].Class == TokenOperator && t[words].Text == "=") && !IsDelimiter(t[words], ";")) {
      return std::nullopt;
    }
    for (std::size_t k = words; k < t.size(); ++k) {
      if (IsDelimiter(t[k], "(") || IsDelimiter(t[k], "[") || IsDelimiter(t[k], "{") || IsDelimiter(t[k], ",")) {
        return std::nullopt;
      }
    }
    return t[words - 1].Text;
  }

  // Whether a function other than main assigns `name` (`=`, an operator
  // with "=", `++`, `--`; a declaration of a local so named is not an
  // assignment, but a later assignment in its function still counts: blocks
  // are not followed). Depth is counted by braces; main's body runs at the
  // top level of the canonical text, where its assignments reach the global.
  bool functionAssigns(const std::string& name) const {
    if (lines_ == nullptr) return true;
    int depth = 0;
    bool inMain = false;
    for (const sourceLine& line : *lines_) {
      const std::vector<Lexeme> t = significant(line.tokens);
      if (depth == 0) {
        inMain = false;
        for (std::size_t i = 0; i + 1 < t.size(); ++i) {
          if (t[i].Class == TokenIdentifier && t[i].Text == "main" && IsDelimiter(t[i + 1], "(")) inMain = true;
        }
      }
      const bool inside = depth > 0 || (!t.empty() && IsDelimiter(t.front(), "}"));
      if (inside && !inMain) {
        for (std::size_t i = 0; i < t.size(); ++i) {
          if (t[i].Class != TokenIdentifier || t[i].Text != name) continue;
          if (i > 0 && t[i - 1].Class == TokenIdentifier) continue;  // a local declared
          if (assignedAt(t, i)) return true;
        }
      }
      for (const Lexeme& x : t) {
        if (IsDelimiter(x, "{")) ++depth;
        if (IsDelimiter(x, "}") && depth > 0) --depth;
      }
    }
    return false;
  }

  // A "?" operator left in the statement's R text (an optional-chaining or
  // try operator, a conditional without its ":") has no R meaning.
  Error readStatement(const sourceLine& given) {
    // A static initialiser block ("static { ... }" in a class) runs once,
    // when the class is first used; the canonical text has no such moment,
    // and reading its body as statements of their own (or its first call as
    // a function header) would move or lose them.
    if (given.tokens.size() >= 2 && given.tokens[0].Class == TokenIdentifier && given.tokens[0].Text == "static" &&
        IsDelimiter(given.tokens[1], "{")) {
      return untranslated(given, Error::New("a static initialiser block has no counterpart in the canonical text"));
    }
    // A Java static field (static int count = 0;) is a variable of the whole
    // program. One that no statement assigns after its declaration (static
    // final int N = 10;) holds its first value for good: its declaration,
    // without the words that make it a field, is one of the program's top
    // level, which the methods read. One that the program assigns (or
    // whose elements it may change: an array, a collection) is a variable
    // the methods write, which the canonical text's functions have no form
    // of.
    if (language_ == LanguageId::Java && javaStaticField(given.tokens)) {
      std::vector<Lexeme> t = given.tokens;
      std::size_t words = 0;
      while (words < t.size() && t[words].Class == TokenIdentifier &&
             (t[words].Text == "public" || t[words].Text == "private" || t[words].Text == "protected" ||
              t[words].Text == "static" || t[words].Text == "final")) {
        ++words;
      }
      t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(words));
      std::size_t eq = 0;
      while (eq < t.size() && !(t[eq].Class == TokenOperator && t[eq].Text == "=")) ++eq;
      bool scalar = eq >= 2 && eq < t.size() && t[eq - 1].Class == TokenIdentifier;
      for (std::size_t k = 0; k < t.size() && scalar; ++k) {
        scalar = !IsDelimiter(t[k], "[") && !IsDelimiter(t[k], "{") && !(t[k].Class == TokenOperator && t[k].Text == "<") &&
                 !(t[k].Class == TokenIdentifier && t[k].Text == "new");
      }
      if (!scalar) {
        return untranslated(given, Error::New("a static field holding an array or a collection has no counterpart in "
                                              "the canonical text"));
      }
      if (programAssigns(t[eq - 1].Text, given.start)) {
        return untranslated(given, Error::New("a static field that the program assigns has no counterpart in the "
                                              "canonical text"));
      }
      return readStatement(withTokens(given, std::move(t)));
    }
    // A C global (or Go package variable) that a function assigns is one
    // variable every function shares; a function of the canonical text binds a local of its own
    // where it assigns a name, and the rest of the program would go on
    // seeing the first value.
    if ((language_ == LanguageId::C || language_ == LanguageId::Cpp || language_ == LanguageId::Go) && stack_.empty()) {
      if (const std::optional<std::string> name = cGlobalDeclared(given.tokens); name && functionAssigns(*name)) {
        return untranslated(given, Error::New("a global variable that a function assigns has no counterpart in the "
                                              "canonical text"));
      }
    }
    auto hoisted = calledFunctionValues(given);
    if (!hoisted.ok()) return hoisted.error();
    const sourceLine& written = hoisted.value();
    auto formed = listForms(valueCalls(written));
    if (!formed.ok()) return untranslated(written, formed.error());
    auto joined = listJoins(formed.value());
    if (!joined.ok()) return untranslated(written, joined.error());
    auto built = pythonBuiltins(joined.value());
    if (!built.ok()) return untranslated(written, built.error());
    auto library = javaBuiltins(built.value());
    if (!library.ok()) return untranslated(written, library.error());
    auto measured = lengthMembers(library.value());
    if (!measured.ok()) return untranslated(written, measured.error());
    auto cast = rustCasts(measured.value());
    if (!cast.ok()) return untranslated(written, cast.error());
    auto member = pythonMembership(cast.value());
    if (!member.ok()) return untranslated(written, member.error());
    const sourceLine line = std::move(member.value());
    const std::size_t before = nodes.size();
    if (liftDepth_ == 0) lifts_ = 0;
    semicolon_ = line.semicolon;
    pending_ = Error();
    QM_TRY(statementBody(line));
    if (pending_) return untranslated(line, pending_);
    if (language_ == LanguageId::R) return Error();
    if (language_ == LanguageId::Python) {
      // xs[-1] counts from the end, which an index of the canonical text
      // does not.
      const std::vector<Lexeme>& t = line.tokens;
      for (std::size_t i = 1; i + 1 < t.size(); ++i) {
        if (IsDelimiter(t[i], "[") && t[i + 1].Class == TokenOperator && t[i + 1].Text == "-" &&
            (t[i - 1].Class == TokenIdentifier || IsDelimiter(t[i - 1], ")") || IsDelimiter(t[i - 1], "]"))) {
          return untranslated(line, Error::New("a negative index counts from the end of the list"));
        }
      }
      if (const std::string form = PythonUnheldForm(significant(AnalysedTokens(t))); !form.empty()) {
        return untranslated(line, Error::New(form + " has no counterpart in the canonical text"));
      }
      // range(...) is a loop's counter only as the whole iterable of a
      // "for" header; anywhere else the canonical text would read it as R's
      // range, the smallest and largest of its arguments.
      if (!programBinds("range")) {
        const std::vector<Lexeme> s = significant(t);
        for (std::size_t i = 0; i + 1 < s.size(); ++i) {
          if (s[i].Class != TokenIdentifier || s[i].Text != "range" || !IsDelimiter(s[i + 1], "(")) continue;
          if (i > 0 && s[i - 1].Class == TokenOperator && s[i - 1].Text == ".") continue;
          const bool header = i == 3 && s[0].Class == TokenIdentifier && s[0].Text == "for" && s[2].Text == "in";
          if (!header) {
            return untranslated(line, Error::New("range outside a for loop's header (a sequence as a value) has "
                                                 "no counterpart in the canonical text"));
          }
        }
      }
    }
    for (std::size_t i = before; i < nodes.size(); ++i) {
      if (nodes[i].Text.find('?') == std::string::npos) continue;
      for (const Lexeme& t : Tokenize("r", nodes[i].Text)) {
        if (t.Class == TokenOperator && t.Text == "?") {
          return untranslated(line, Error::New("the operator \"?\" has no counterpart in the canonical text"));
        }
      }
    }
    return Error();
  }

  // Where in `t` a function value written in brackets is called where it
  // stands ((function(x) x + 1)(2), (\(x) x)(1), Python's (lambda x: x +
  // 1)(2)): the position of its "(" and of the ")" closing it; t.size() for
  // none. A candidate inside another function value is passed over: held
  // by a name outside that function, it would lose the names it reads there.
  std::pair<std::size_t, std::size_t> calledFunctionValue(const std::vector<Lexeme>& t) const {
    auto functionWord = [&](std::size_t i) {
      if (i >= t.size() || t[i].Class == TokenString) return false;
      if (language_ == LanguageId::R) {
        return (t[i].Text == "function" || t[i].Text == "\\") && i + 1 < t.size() && IsDelimiter(t[i + 1], "(");
      }
      return language_ == LanguageId::Python && t[i].Class == TokenIdentifier && t[i].Text == "lambda";
    };
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if (functionWord(i)) break;
      if (!IsDelimiter(t[i], "(") || !functionWord(i + 1)) continue;
      const std::size_t close = closingParen(t, i);
      if (close + 1 < t.size() && IsDelimiter(t[close], ")") && IsDelimiter(t[close + 1], "(")) return {i, close};
      break;
    }
    return {t.size(), t.size()};
  }

  // A function value called where it is written is first given a fresh
  // name by a statement of its own, and the call names it: every target
  // calls a named function, where few call a function value in place.
  // The statement is given back with the names in place of the values.
  Result<sourceLine> calledFunctionValues(const sourceLine& line) {
    if (!(language_ == LanguageId::R || language_ == LanguageId::Python)) return line;
    const std::vector<Lexeme>& first = line.tokens;
    if (first.empty() || IsDelimiter(first[0], "}") ||
        (first[0].Class == TokenIdentifier && (first[0].Text == "else" || first[0].Text == "elif"))) {
      return line;
    }
    sourceLine out = line;
    if (language_ == LanguageId::R) {
      // R's \(x) is function(x), which the headers know by its word.
      bool lambda = false;
      std::vector<Lexeme> t = first;
      for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (t[i].Class == TokenString || t[i].Text != "\\" || !IsDelimiter(t[i + 1], "(")) continue;
        Lexeme function = madeLexeme(TokenIdentifier, "function", t[i].Start);
        function.End = t[i].End;
        function.Axes = LexicalAxesFor("r", TokenIdentifier, "function");
        t[i] = std::move(function);
        lambda = true;
      }
      if (lambda) out = withTokens(line, std::move(t));
    }
    for (int held = 0;; ++held) {
      const auto [open, close] = calledFunctionValue(out.tokens);
      if (open >= out.tokens.size()) return out;
      if (held >= kMaxLifts) {
        return Result<sourceLine>(untranslated(line, Errorf("the statement calls more than %d function values "
                                                            "where they are written",
                                                            static_cast<int64_t>(kMaxLifts))));
      }
      if (functionPrefix_.empty()) {
        functionPrefix_ = "matrix_function_";
        while (Contains(code_, functionPrefix_)) functionPrefix_ = "z" + functionPrefix_;
      }
      const int at = out.tokens[open].Start;
      const Lexeme name = madeLexeme(TokenIdentifier, functionPrefix_ + std::to_string(functionValues_++), at);
      std::vector<Lexeme> definition{name,
                                     madeLexeme(TokenOperator, language_ == LanguageId::R ? "<-" : "=", at + 1)};
      definition.insert(definition.end(), out.tokens.begin() + static_cast<std::ptrdiff_t>(open + 1),
                        out.tokens.begin() + static_cast<std::ptrdiff_t>(close));
      sourceLine held_line = withTokens(line, std::move(definition));
      held_line.text = held_line.trim = name.Text + " " + held_line.tokens[1].Text + " " +
                                        joinTokenText(held_line.tokens, 2, held_line.tokens.size());
      held_line.semicolon = false;
      QM_TRY(readStatement(held_line));
      std::vector<Lexeme> rest(out.tokens.begin(), out.tokens.begin() + static_cast<std::ptrdiff_t>(open));
      Lexeme called = name;
      called.End = out.tokens[close].End;
      rest.push_back(std::move(called));
      rest.insert(rest.end(), out.tokens.begin() + static_cast<std::ptrdiff_t>(close + 1), out.tokens.end());
      out = withTokens(out, std::move(rest));
    }
  }

  // Where a compound statement's header ends and the statement written on
  // its line begins: "if (c) x = 1", "while (c) i++", "for (...) s += i",
  // "else y = 2", Python's and Nim's "if c: print(x)" and "def f(x): return
  // x", Julia's "for i in 1:3 println(i) end". `body` is the position of
  // the first token after the header ([body, end) the statement); `elseAt`
  // the position of an else on the same line that belongs to this header
  // (R's, Kotlin's and Zig's "if (c) a else b"); `closes` that a Julia
  // line ends with the block's "end". Go, Rust and Swift write every body
  // in braces.
  struct InlineSplit {
    bool header = false;
    std::size_t body = 0;
    std::size_t end = 0;
    std::size_t elseAt = std::string::npos;
    bool closes = false;
  };

  InlineSplit inlineSplit(const sourceLine& line) const {
    InlineSplit out;
    const std::vector<Lexeme>& t = line.tokens;
    const std::size_t n = t.size();
    std::size_t p = 0;
    while (p < n && IsDelimiter(t[p], "}")) ++p;
    if (p >= n || t[p].Class != TokenIdentifier) return out;
    const std::string kw = LowerText(t[p].Text);
    const bool colon = language_ == LanguageId::Python || language_ == LanguageId::Nim;
    const bool julia = language_ == LanguageId::Julia;
    const bool parens = language_ == LanguageId::C || language_ == LanguageId::Cpp ||
                        language_ == LanguageId::Java || language_ == LanguageId::CSharp ||
                        language_ == LanguageId::Kotlin || language_ == LanguageId::Zig || language_ == LanguageId::R;
    const bool loopOrIf = kw == "if" || kw == "while" || kw == "for";
    if (colon) {
      if (!(loopOrIf || kw == "else" || kw == "elif" || (kw == "def" && language_ == LanguageId::Python))) return out;
      int depth = 0;
      for (std::size_t i = p + 1; i < n; ++i) {
        if (OpensBracket(t[i])) ++depth;
        if (ClosesBracket(t[i]) && depth > 0) --depth;
        if (depth == 0 && t[i].Class != TokenString && t[i].Text == ":") {
          out.header = true;
          out.body = i + 1;
          out.end = n;
          return out;
        }
      }
      return out;
    }
    if (julia) {
      if (!(loopOrIf || kw == "elseif" || kw == "else")) return out;
      std::size_t h = kw == "else" ? p + 1 : juliaHeaderEnd(t, p + 1);
      if (h >= n) return out;
      out.header = true;
      out.body = h;
      out.end = n;
      int open = 0;
      for (std::size_t i = h; i < n; ++i) {
        if (t[i].Class != TokenIdentifier) continue;
        const std::string w = LowerText(t[i].Text);
        if (w == "if" || w == "for" || w == "while" || w == "function" || w == "begin" || w == "let" || w == "do") {
          ++open;
        } else if (w == "end") {
          if (open == 0) {
            out.end = i;
            out.closes = true;
            break;
          }
          --open;
        } else if ((w == "else" || w == "elseif") && open == 0) {
          out.end = out.elseAt = i;
          break;
        }
      }
      return out;
    }
    if (!parens) return out;
    if (language_ == LanguageId::R) {
      // f <- function(x) x + 1, f <- \(x) x + 1: the body follows the
      // parameters' ")".
      std::size_t f = n;
      auto functionWord = [&](std::size_t i) { return i < n && (t[i].Text == "function" || t[i].Text == "\\"); };
      if (functionWord(p)) {
        f = p;
      } else if (p + 2 < n && (t[p + 1].Text == "<-" || t[p + 1].Text == "=" || t[p + 1].Text == "<<-") &&
                 functionWord(p + 2)) {
        f = p + 2;
      }
      if (f < n) {
        std::size_t h = closingParen(t, f + 1);
        if (h >= n || (h + 1 < n && IsDelimiter(t[h + 1], "{"))) return out;
        out.header = true;
        out.body = h + 1;
        out.end = n;
        return out;
      }
    }
    std::size_t q = p + 1;
    if (kw == "else") {
      if (q < n && t[q].Class == TokenIdentifier && t[q].Text == "if") {
        ++q;
      } else {
        if (q < n && IsDelimiter(t[q], "{")) return out;
        out.header = true;
        out.body = out.end = q;
      }
    } else if (!(loopOrIf || (kw == "foreach" && language_ == LanguageId::CSharp))) {
      return out;
    }
    if (!out.header) {
      std::size_t h = closingParen(t, q);
      if (h >= n) return out;
      ++h;
      if (language_ == LanguageId::Zig) {
        // A continue expression (": (i += 1)") and a capture ("|x|").
        if (h + 1 < n && t[h].Text == ":" && IsDelimiter(t[h + 1], "(")) {
          const std::size_t c = closingParen(t, h + 1);
          if (c >= n) return out;
          h = c + 1;
        }
        if (h < n && t[h].Text == "|") {
          std::size_t c = h + 1;
          while (c < n && t[c].Text != "|") ++c;
          if (c >= n) return out;
          h = c + 1;
        }
      }
      if (h < n && IsDelimiter(t[h], "{")) return out;
      out.header = true;
      out.body = h;
    }
    out.end = n;
    // An else at this level belongs to the innermost if before it that has
    // none yet.
    int depth = 0, ifs = 0;
    for (std::size_t i = out.body; i < n; ++i) {
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && depth > 0) --depth;
      if (depth != 0 || t[i].Class != TokenIdentifier) continue;
      if (t[i].Text == "if") ++ifs;
      if (t[i].Text != "else") continue;
      if (ifs > 0) {
        --ifs;
        continue;
      }
      out.end = out.elseAt = i;
      break;
    }
    return out;
  }

  // The position of the ")" closing the "(" at `open` (t.size() when
  // there is none or `open` is no "(").
  static std::size_t closingParen(const std::vector<Lexeme>& t, std::size_t open) {
    if (open >= t.size() || !IsDelimiter(t[open], "(")) return t.size();
    int depth = 0;
    for (std::size_t i = open; i < t.size(); ++i) {
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && --depth == 0) return i;
    }
    return t.size();
  }

  // Julia writes a header's condition or range without brackets: it ends
  // where two operands meet ("if x > 0 println(x)", "for i in 1:3
  // println(i)"). t.size() when no operand follows another.
  static std::size_t juliaHeaderEnd(const std::vector<Lexeme>& t, std::size_t from) {
    auto word = [](const Lexeme& x) {
      return x.Class == TokenIdentifier && (x.Text == "in" || x.Text == "isa" || x.Text == "where");
    };
    auto operand = [&](const Lexeme& x) {
      return (x.Class == TokenIdentifier && !word(x)) || x.Class == TokenNumber || x.Class == TokenString;
    };
    int depth = 0;
    for (std::size_t i = from; i < t.size(); ++i) {
      if (i > from && depth == 0 && operand(t[i]) &&
          (operand(t[i - 1]) || IsDelimiter(t[i - 1], ")") || IsDelimiter(t[i - 1], "]"))) {
        return i;
      }
      if (OpensBracket(t[i])) ++depth;
      if (ClosesBracket(t[i]) && depth > 0) --depth;
    }
    return t.size();
  }

  // A function whose body is one expression: Julia's "twice(v) = v * 2"
  // (also "twice(v)::Int = v * 2"), Kotlin's "fun twice(v: Int) = v * 2",
  // C#'s "static int Twice(int v) => v * 2;". The function's header (for
  // Julia "function twice(v)") and the statement returning the value;
  // empty lines when `line` is no such function.
  std::pair<sourceLine, sourceLine> expressionFunction(const sourceLine& line) const {
    const std::vector<Lexeme>& t = line.tokens;
    const std::size_t n = t.size();
    std::size_t headEnd = 0, valueAt = 0;
    std::string headText;
    if (language_ == LanguageId::Nim) {
      // proc twice(x: int): int = x * 2
      if (n < 6 || !(t[0].Text == "proc" || t[0].Text == "func")) return {};
      std::size_t open = 1;
      while (open < n && open < 4 && !IsDelimiter(t[open], "(")) ++open;
      const std::size_t close = closingParen(t, open);
      if (close >= n) return {};
      std::size_t eq = close + 1;
      for (int depth = 0; eq < n; ++eq) {
        if (OpensBracket(t[eq])) ++depth;
        if (ClosesBracket(t[eq]) && depth > 0) --depth;
        if (depth == 0 && t[eq].Class == TokenOperator && t[eq].Text == "=") break;
      }
      if (eq + 1 >= n) return {};
      headText = joinTokenText(t, 0, eq + 1);
      valueAt = eq + 1;
    } else if (language_ == LanguageId::Julia) {
      if (n < 5 || t[0].Class != TokenIdentifier || !IsDelimiter(t[1], "(")) return {};
      const std::size_t close = closingParen(t, 1);
      std::size_t eq = close + 1;
      if (eq < n && t[eq].Text == "::") {
        eq += 2;
        while (eq + 1 < n && t[eq].Text == ".") eq += 2;
      }
      if (eq + 1 >= n || t[eq].Class != TokenOperator || t[eq].Text != "=") return {};
      headText = "function " + joinTokenText(t, 0, close + 1);
      valueAt = eq + 1;
    } else {
      std::size_t fun = 0;
      if (language_ == LanguageId::Kotlin) {
        while (fun < n && fun < 6 && !(t[fun].Class == TokenIdentifier && t[fun].Text == "fun")) ++fun;
        if (fun + 2 >= n || !IsDelimiter(t[fun + 2], "(")) return {};
        fun += 2;
      } else {
        while (fun < n && !IsDelimiter(t[fun], "(")) ++fun;
        if (fun == 0 || t[fun - 1].Class != TokenIdentifier) return {};
      }
      const std::size_t close = closingParen(t, fun);
      if (close >= n) return {};
      const char* arrow = language_ == LanguageId::Kotlin ? "=" : "=>";
      std::size_t at = close + 1;
      for (int depth = 0; at < n; ++at) {
        if (OpensBracket(t[at])) ++depth;
        if (ClosesBracket(t[at]) && depth > 0) --depth;
        if (depth == 0 && (t[at].Text == arrow || IsDelimiter(t[at], "{"))) break;
      }
      if (at + 1 >= n || t[at].Text != arrow) return {};
      headEnd = language_ == LanguageId::Kotlin ? at : close + 1;
      headText = joinTokenText(t, 0, headEnd);
      std::vector<Lexeme> head(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(headEnd));
      head.push_back(madeLexeme(TokenDelimiter, "{", t[headEnd - 1].End + 1));
      if (!isFunctionHeader(source_, head, headText + " {")) return {};
      valueAt = at + 1;
    }
    std::size_t valueEnd = n;
    while (valueEnd > valueAt && IsDelimiter(t[valueEnd - 1], ";")) --valueEnd;
    if (valueEnd <= valueAt) return {};
    auto made = [&](const std::string& text) {
      sourceLine out;
      out.text = out.trim = text;
      out.tokens = significant(Tokenize(source_, text));
      out.indent = line.indent;
      out.start = line.start;
      return out;
    };
    sourceLine head = made(language_ == LanguageId::Julia || language_ == LanguageId::Nim ? headText : headText + " {");
    sourceLine body = made("return " + joinTokenText(t, valueAt, valueEnd));
    body.indent = line.indent + 1;
    return {head, body};
  }

  // The tokens [from, to) of `line` as a statement of their own, one level
  // inside it.
  sourceLine partLine(const sourceLine& line, std::size_t from, std::size_t to) const {
    sourceLine out;
    out.tokens.assign(line.tokens.begin() + static_cast<std::ptrdiff_t>(from),
                      line.tokens.begin() + static_cast<std::ptrdiff_t>(to));
    out.text = out.trim = joinTokenText(out.tokens, 0, out.tokens.size());
    out.indent = line.indent + 1;
    out.start = line.start;
    return out;
  }

  // A compound statement's header and the statement written on its line
  // (see inlineSplit): the header opens its block, the statement runs in
  // it, and the block closes after it (by indentation in Python and Nim,
  // by the line's "end" in Julia, at the next statement but an else
  // elsewhere). A header alone on its line, with no "{", takes the next
  // statement as its body; one that ends at ";" has an empty body.
  Error statementBody(const sourceLine& line) {
    if (language_ == LanguageId::Julia || language_ == LanguageId::Kotlin || language_ == LanguageId::CSharp ||
        language_ == LanguageId::Nim) {
      if (auto [head, body] = expressionFunction(line); !head.tokens.empty()) {
        // Blocks this line closes by its indentation close first.
        if (indentLanguage()) closeIndent(line.indent);
        const int pushed = pushes_;
        const std::size_t depth = stack_.size();
        QM_TRY(plainStatement(head));
        if (pending_) return Error();
        if (pushes_ == pushed || stack_.size() != depth + 1) {
          return untranslated(line, Error::New("the function's body has no block to run in"));
        }
        QM_TRY(Statement(body));
        while (stack_.size() > depth) popFrame();
        return Error();
      }
    }
    const InlineSplit split = inlineSplit(line);
    if (!split.header) return plainStatement(line);
    const bool braced = !indentLanguage() && language_ != LanguageId::Julia;
    const int pushed = pushes_;
    sourceLine head = line;
    if (split.body < line.tokens.size()) head = partLine(line, 0, split.body);
    head.indent = line.indent;
    QM_TRY(plainStatement(head));
    if (pending_) return Error();
    if (pushes_ == pushed || stack_.empty()) {
      if (split.body == split.end && split.elseAt == std::string::npos) return Error();
      return untranslated(line, Error::New("the statement after the header has no block to run in"));
    }
    const std::size_t at = stack_.size() - 1;
    if (split.body == split.end && split.elseAt == std::string::npos && !split.closes) {
      if (braced) {
        stack_[at].single = line.semicolon ? 2 : 1;
        stack_[at].born = segment_;
      }
      return Error();
    }
    if (inlineDepth_ >= kMaxInlineDepth) {
      return untranslated(line, Errorf("statements on the line of their header are nested deeper than %d levels",
                                       static_cast<int64_t>(kMaxInlineDepth)));
    }
    ++inlineDepth_;
    Error failed;
    if (split.body < split.end) failed = Statement(partLine(line, split.body, split.end));
    if (!failed) {
      if (indentLanguage()) inlineIndent_ = line.indent + 1;
      if (split.closes) {
        while (stack_.size() > at) popFrame();
      } else if (braced) {
        bool complete = true;
        for (std::size_t i = at + 1; i < stack_.size(); ++i) complete = complete && stack_[i].single == 2;
        stack_[at].single = complete ? 2 : 1;
        stack_[at].born = segment_;
      }
      if (split.elseAt != std::string::npos) {
        sourceLine rest = partLine(line, split.elseAt, line.tokens.size());
        rest.indent = line.indent;
        failed = Statement(rest);
      }
    }
    --inlineDepth_;
    return failed;
  }

  Error plainStatement(const sourceLine& line) {
    lastClosedIf_ = -1;
    std::string S(Trim(line.trim));
    if (S.empty()) return Error();
    const std::string L0 = LowerText(S);
    const auto& tokens = line.tokens;
    const std::string first = firstTokenText(tokens);
    const std::string firstLower = LowerText(first);
    const bool elif = firstLower == "elif" && (language_ == LanguageId::Python || language_ == LanguageId::Nim);
    const bool elseWord = firstLower == "else" || firstLower == "elseif";
    const bool branchContinuation = elseWord || elif;
    if (indentLanguage() && !branchContinuation) closeIndent(line.indent);

    int closers = 0;
    while (HasPrefix(S, "}")) {
      S = std::string(Trim(std::string_view(S).substr(1)));
      ++closers;
    }
    if (L0 == "end" || HasPrefix(L0, "end;")) {
      ++closers;
      S.clear();
    }
    if (!(branchContinuation && closers == 0)) popCompleteSingles();
    for (int i = 0; i < closers && !stack_.empty(); ++i) popFrame();
    if (entryReturn_) {
      bool inEntry = false;
      for (const blockFrame& f : stack_) inEntry = inEntry || f.entry;
      if (!inEntry) {
        entryReturn_.reset();
      } else if (!S.empty()) {
        return untranslated(*entryReturn_, Error::New("a return before the end of the program's entry function has "
                                                      "no counterpart in the canonical text"));
      }
    }
    if (S.empty() || (S == "pass" && language_ == LanguageId::Python)) return Error();
    if (language_ == LanguageId::Julia && (first == "global" || first == "local")) {
      // Outside a function every name of the canonical text is global; a
      // function assigning a global name cannot be kept.
      if (first == "global" && innermostFunction() != nullptr) {
        return untranslated(line, Error::New("a function assigning a global name has no counterpart in the "
                                             "canonical text"));
      }
      sourceLine rest = line;
      std::size_t words = 0;
      while (words < rest.tokens.size() && (rest.tokens[words].Text == "global" || rest.tokens[words].Text == "local")) {
        ++words;
      }
      rest.tokens.erase(rest.tokens.begin(), rest.tokens.begin() + static_cast<std::ptrdiff_t>(words));
      // A declaration alone ("global total") assigns nothing.
      if (rest.tokens.size() <= 1) return Error();
      rest.text = rest.trim = joinTokenText(rest.tokens, 0, rest.tokens.size());
      return plainStatement(rest);
    }
    // A function's assignments bind names of its own in the canonical text:
    // one assigning a name of an enclosing scope (Python's global and
    // nonlocal, R's <<- and ->>) cannot be kept.
    if (innermostFunction() != nullptr) {
      bool outerAssignment = language_ == LanguageId::Python && (first == "global" || first == "nonlocal");
      if (language_ == LanguageId::R) {
        for (const auto& token : tokens) outerAssignment = outerAssignment || token.Text == "<<-" || token.Text == "->>";
      }
      if (outerAssignment) {
        return untranslated(line, Error::New("a function assigning a name of an enclosing scope has no counterpart in "
                                             "the canonical text"));
      }
    }
    {
      bool written = false;
      QM_TRY(conditionalStatement(line, S, written));
      if (written) return Error();
    }
    const std::string L = LowerText(S);
    const int start = line.start;

    if ((firstLower == "do" && (language_ == LanguageId::C || language_ == LanguageId::Cpp ||
                                language_ == LanguageId::Java || language_ == LanguageId::CSharp ||
                                language_ == LanguageId::Kotlin)) ||
        (firstLower == "repeat" && language_ == LanguageId::Swift)) {
      return untranslated(line, Error::New("a do-while loop has no counterpart in the canonical text"));
    }
    {
      bool written = false;
      QM_TRY(listUpdate(line, written));
      if (written) return Error();
    }
    if (const std::string why = unkeptForm(line); !why.empty()) return untranslated(line, Error::New(why));
    {
      bool written = false;
      QM_TRY(functionValueStatement(line, written));
      if (written) return Error();
    }
    // a: module scaffolding
    if (isModuleScaffold(tokens, S)) {
      appendAction(ActionModule, "", start, AnalysedTokens(tokens));
      return Error();
    }
    // b: object wrapper
    if (isObjectWrapper(tokens, S) || isClassHeader(tokens, S)) {
      appendAction(ActionObject, "", start, AnalysedTokens(tokens));
      if (opensBlock(S, profile_)) push(line, blockFrame{});
      return Error();
    }
    // c, d: branches
    std::string condition;
    if (branchContinuation) {
      bool elseIf = elseIfCondition(tokens, S, condition);
      return branch(line, S, closers, elseIf, condition);
    }
    // C and C++ declarations "type name(...)": a function declared without
    // its body adds nothing (its definition follows); a scalar declared
    // from one value is assigned it.
    if (const ParenDeclaration d = parenDeclaration(source_, significant(AnalysedTokens(tokens)));
        d.kind != ParenDeclaration::Kind::None) {
      if (d.kind == ParenDeclaration::Kind::Prototype) return Error();
      if (d.kind == ParenDeclaration::Kind::Constructed) {
        return untranslated(line, Error::New("a declaration that builds its value from arguments has no "
                                             "counterpart in the canonical text"));
      }
      std::vector<Lexeme> made{madeLexeme(TokenIdentifier, d.name, d.value.front().Start),
                               madeLexeme(TokenOperator, "=", d.value.front().Start)};
      made.insert(made.end(), d.value.begin(), d.value.end());
      appendAction(ActionAssign, d.name + " <- " + E(joinTokenText(d.value, 0, d.value.size())), start,
                   std::move(made));
      return Error();
    }
    // e: function headers. R's function written where a value stands (an
    // argument of sapply, a called value) is no header: with its body
    // inside the statement, it is a value of the statement's expression.
    if (!(language_ == LanguageId::Python && Contains(S, "lambda")) && firstLower != "foreach" &&
        !(language_ == LanguageId::R && RFunctionValueInside(tokens)) && isFunctionHeader(source_, tokens, S)) {
      const bool blockless = language_ == LanguageId::C || language_ == LanguageId::Cpp ||
                             language_ == LanguageId::Java || language_ == LanguageId::CSharp ||
                             language_ == LanguageId::Kotlin || language_ == LanguageId::Swift ||
                             language_ == LanguageId::Rust || language_ == LanguageId::Zig || language_ == LanguageId::Go;
      if (language_ == LanguageId::R) {
        // R's function header is "name <- function(...)" or "function(...)";
        // a function anywhere else (an argument of sapply) is a value
        // inside an expression.
        std::size_t p = 0;
        while (p < tokens.size() && IsDelimiter(tokens[p], "}")) ++p;
        auto word = [&](std::size_t i) {
          return i < tokens.size() && (tokens[i].Text == "function" || tokens[i].Text == "\\");
        };
        const bool header = word(p) || (p + 2 < tokens.size() &&
                                        (tokens[p + 1].Text == "<-" || tokens[p + 1].Text == "=" ||
                                         tokens[p + 1].Text == "<<-") &&
                                        word(p + 2));
        if (!header) {
          return untranslated(line, Error::New("a function inside an expression has no counterpart in the "
                                               "canonical text"));
        }
      }
      if (blockless && (tokens.empty() || !IsDelimiter(tokens.back(), "{"))) {
        // A function is read with its body in braces; without them (an
        // abstract method, a lambda) its body would be lost.
        return untranslated(line, Error::New("a function without a body in braces has no counterpart in the "
                                             "canonical text"));
      }
      if (language_ == LanguageId::Python) {
        if (const std::string value = PythonComputedDefault(significant(AnalysedTokens(tokens))); !value.empty()) {
          return untranslated(line, Errorf("the default value %q is computed once, when the function is defined; "
                                           "the canonical text computes it at each call",
                                           value));
        }
      }
      FunctionSignature sig = functionSignature(source_, tokens, S, profile_);
      std::string params;
      for (std::size_t i = 0; i < sig.parameters.size(); ++i) {
        if (i > 0) params += ", ";
        params += sig.parameters[i];
      }
      // A language whose programs start at their function main runs its
      // body as the program; elsewhere (Python, R, Nim, Julia, Swift) a
      // function main is one the program calls itself, an ordinary one.
      if (EqualFold(sig.name, "main") && language_ && Info(*language_).HasGrammar(GrammarAxis::MainWrapper)) {
        appendAction(ActionSkip, "", start, AnalysedTokens(tokens));
        blockFrame frame;
        frame.function = true;
        frame.entry = true;
        push(line, frame);
        return Error();
      }
      std::string text = sig.name.empty() ? "function(" + params + ") {"
                                          : Sprintf("%s <- function(%s) {", sig.name, params);
      std::string resultType;
      if (language_ == LanguageId::Nim) QM_TRY(nimResultType(line, resultType));
      int node = appendAction(ActionFunction, text, start, AnalysedTokens(tokens));
      blockFrame frame = semanticFrame(node);
      frame.function = true;
      frame.valued = !resultType.empty();
      frame.usesResult = frame.valued && nimBodyNamesResult(line);
      push(line, frame);
      if (frame.usesResult) {
        // "result" starts as its type's zero value.
        const std::string zero = NimZero(resultType);
        if (zero.empty()) {
          return untranslated(line, Errorf("the variable result of a proc returning %q has no counterpart in the "
                                           "canonical text", resultType));
        }
        appendAction(ActionAssign, "result <- " + zero, start,
                     {madeLexeme(TokenIdentifier, "result", 0), madeLexeme(TokenOperator, "=", 0),
                      madeLexeme(zero == "\"\"" ? TokenString : zero == "FALSE" ? TokenIdentifier : TokenNumber,
                                 zero == "FALSE" ? "false" : zero, 0)});
      }
      return Error();
    }
    // f: if
    if (firstLower == "if") {
      int node = appendAction(ActionIf, "if (" + E(headerExpression(S, first)) + ") {", start, AnalysedTokens(tokens));
      push(line, semanticFrame(node));
      return Error();
    }
    // g: while, repeat (an empty condition loops for ever)
    if (firstLower == "while" || (firstLower == "repeat" && IsLoopKeyword(source_, firstLower)) ||
        (firstLower == "loop" && language_ == LanguageId::Rust)) {
      std::vector<Lexeme> header = AnalysedTokens(tokens);
      std::vector<Lexeme> advance;
      std::string advanceR;
      if (language_ == LanguageId::Zig) QM_TRY(zigContinueExpression(line, header, advance, advanceR));
      const std::string headerText = advance.empty() ? S : joinTokenText(header, 0, header.size());
      int node = appendAction(ActionWhile, "while (" + loopCondition(E(headerExpression(headerText, first))) + ") {",
                              start, header);
      loopFirstNode_[node] = node;
      blockFrame frame = semanticFrame(node, true);
      frame.post = advanceR;
      frame.postTokens = advance;
      push(line, frame);
      return Error();
    }
    // h: for, foreach
    if (firstLower == "for" || firstLower == "foreach") return forLoop(line, S);
    // i: continue (R's next)
    if (firstLower == "continue" || (language_ == LanguageId::R && Trim(S) == "next")) {
      for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (!it->loop) continue;
        if (!it->post.empty()) {
          appendAction(ActionAssign, it->post, start, it->postTokens.empty() ? AnalysedTokens(tokens) : it->postTokens);
        }
        break;
      }
      appendAction(ActionExpression, "next", start, AnalysedTokens(tokens));
      return Error();
    }
    // j: return
    if (firstLower == "return") {
      std::string_view value = S;
      value.remove_prefix(std::min(value.size(), first.size()));
      value = Trim(value);
      if (HasSuffix(value, ";")) value.remove_suffix(1);
      std::string v = trimOuterCall(Trim(value));
      if (const blockFrame* fn = innermostFunction(); fn != nullptr && fn->entry) {
        // The program's entry function (main) is no function of the R
        // text: its statements are the program's. A return at its end ends
        // the program as its last statement does (the exit status it
        // returns is not kept); a return that other statements follow
        // cannot be kept.
        entryReturn_ = line;
        return Error();
      }
      if (const blockFrame* fn = innermostFunction(); v.empty() && fn != nullptr && fn->usesResult) {
        appendAction(ActionReturn, "return(result)", start,
                     {madeLexeme(TokenIdentifier, "return", 0), madeLexeme(TokenIdentifier, "result", 0)});
        return Error();
      }
      appendAction(ActionReturn, "return(" + E(v) + ")", start, AnalysedTokens(tokens));
      return Error();
    }
    // k: print
    {
      bool written = false;
      QM_TRY(printLikeCall(line, written));
      if (written) return Error();
    }
    // R's print is print itself: a line calling sprintf, or a function of
    // the program named like a print, is a value (which R shows at the top
    // level), not a print of its argument.
    bool rOtherCall = false;
    if (language_ == LanguageId::R) {
      const std::vector<Lexeme> head = significant(AnalysedTokens(tokens));
      rOtherCall = head.empty() || head.front().Class != TokenIdentifier || head.front().Text != "print";
    }
    if (PrintCall p = printExpression(S, source_); p.ok && !rOtherCall) {
      bool keep = true;
      if (language_ != LanguageId::R) {
        auto plan = planPrint(source_, AnalysedTokens(tokens));
        if (!plan.ok()) return untranslated(line, plan.error());
        keep = !plan.value().notPrint;
        // One value on a line of its own is a print too, whatever the
        // language calls its print function (System.out.println, echo);
        // print(x) itself is kept as written.
        if (keep && (!plan.value().single || plan.value().callee.Text != "print")) {
          printPieces(line, plan.value());
          return Error();
        }
      }
      if (keep) {
        appendAction(ActionPrint, "print(" + E(p.argument) + ")", start, AnalysedTokens(tokens));
        return Error();
      }
    }
    // The tokenizer knows no "%=", "//=" or "**=": such an update reaches
    // here as a name, its operator and "=", which is no plain assignment.
    if (std::string update; splitCompoundUpdate(tokens, S, update)) {
      appendAction(ActionAssign, update, start, AnalysedTokens(tokens));
      return Error();
    }
    {
      bool written = false;
      QM_TRY(chainedAssignment(line, tokens, written));
      if (written) return Error();
    }
    // A declaration without a value declares only: nothing runs until the
    // program assigns the name (its type is noted with the value kinds). A
    // C array's elements would have to exist before they are assigned.
    if (const BareDeclaration bare = bareDeclaration(source_, AnalysedTokens(tokens)); bare.ok) {
      if (bare.array) {
        return untranslated(line, Error::New("an array declared without its elements has no counterpart in the "
                                             "canonical text"));
      }
      return Error();
    }
    // Several declarators, several names assigned at once.
    {
      auto split = splitDeclarators(source_, AnalysedTokens(tokens));
      if (!split.ok()) return untranslated(line, split.error());
      if (!split.value().empty()) {
        return declarators(line, split.value());
      }
      auto parallel = splitParallelAssignment(source_, AnalysedTokens(tokens));
      if (!parallel.ok()) return untranslated(line, parallel.error());
      if (!parallel.value().empty()) {
        parallelAssignment(line, parallel.value());
        return Error();
      }
    }
    // l: assignment
    if (Assignment a = assignmentExpression(source_, tokens, S); a.ok) {
      std::string target = a.subscript ? E(a.target) : a.target;
      appendAction(ActionAssign, target + " <- " + E(a.value), start, AnalysedTokens(tokens));
      return Error();
    }
    // m: increments and compound updates of a name become assignments
    std::string_view bare = S;
    if (HasSuffix(bare, ";")) bare = Trim(bare.substr(0, bare.size() - 1));
    if (NamedValue u = simpleUnaryLoopUpdate(source_, bare); u.ok) {
      appendAction(ActionAssign, u.name + " <- " + u.value, start, AnalysedTokens(tokens));
      return Error();
    }
    if (CompoundUpdate c = compoundLoopUpdate(source_, bare);
        c.ok && tokens.size() >= 2 && tokens[0].Class == TokenIdentifier && tokens[0].Text == c.name &&
        tokens[1].Text == c.op) {
      std::string op = c.op.substr(0, c.op.size() - 1);
      appendAction(ActionAssign, c.name + " <- " + c.name + " " + op + " " + compoundUpdateOperand(source_, c.rhs, profile_),
                   start, AnalysedTokens(tokens));
      return Error();
    }
    if (S == "{" || S == ";" || isEmptyCompoundStatement(S) || structuralPunctuationOnly(S) || Contains(L, "++") ||
        Contains(L, "--")) {
      return Error();
    }
    bool operand = false;
    for (const Lexeme& t : tokens) {
      operand = operand || t.Class == TokenIdentifier || t.Class == TokenNumber || t.Class == TokenString;
    }
    if (!operand) {
      return Errorf("expected expression at source line %d: %q", static_cast<int64_t>(lineNumber(line.start)),
                    Trim(line.text));
    }
    if (language_ == LanguageId::R && innermostFunction() == nullptr && innermostLoop() == nullptr) {
      bool written = false;
      QM_TRY(topLevelValue(line, written));
      if (written) return Error();
    }
    const int node = appendAction(ActionExpression, E(S), start, AnalysedTokens(tokens));
    if (nodes[static_cast<std::size_t>(node)].Text == "break") {
      if (const blockFrame* loop = innermostLoop(); loop != nullptr) loopBreaks_[loop->node].push_back(node);
    }
    return Error();
  }

  // The source statement being read (null between statements) and the one
  // each node was made for.
  struct nodeOrigin {
    int start = 0;
    std::string text;
  };
  const sourceLine* statement_ = nullptr;
  std::vector<nodeOrigin> nodeOrigins_;
  std::string source_;
  std::optional<LanguageId> language_;  // the language of source_, parsed once
  Vector profile_;
  // The program's value kinds, and their reading in the function holding
  // the statement being read.
  const ValueKinds& programKinds_;
  ValueKinds kinds_;
  mutable Error pending_;
  std::vector<blockFrame> stack_;
  int lastClosedIf_ = -1;
  // A return of the entry function no statement may follow.
  std::optional<sourceLine> entryReturn_;
  // Output line of each node (-1 for nodes without one); for each loop node
  // the first node its header emitted and the break statements that leave it.
  std::vector<int> lineOfNode_;
  std::map<int, int> loopFirstNode_;
  std::map<int, std::vector<int>> loopBreaks_;
  int lastBraceLine_ = -1;
  int lastBraceNode_ = -1;
  std::string rangePrefix_;
  std::string tuplePrefix_;
  // The names given to function values called where they are written.
  std::string functionPrefix_;
  int functionValues_ = 0;
  std::set<std::string> goSlices_;
  // The program's segments (for looking ahead into a Nim proc's body).
  const std::vector<sourceLine>* lines_ = nullptr;
  // The names the program defines (def name) or assigns (name = ...).
  std::set<std::string, std::less<>> bound_;
  // How visibly each of an R program's functions gives its value.
  FunctionsShown functionsShown_;
  // Java names given a function value, called through f.apply(x).
  std::set<std::string> javaFunctionValues_;
  std::string_view code_;
  // Conditional values lifted out of the current source statement, and
  // the nesting of the lift under way.
  static constexpr int kMaxLiftDepth = 16;
  static constexpr int kMaxLifts = 64;
  int lifts_ = 0;
  int liftDepth_ = 0;
  // Segments read so far, blocks pushed so far, and the indentation of the
  // body a Python or Nim header began on its own line (-1 for none).
  int segment_ = 0;
  int pushes_ = 0;
  // Whether the statement being read, and that of each node, ended at ";".
  bool semicolon_ = false;
  std::vector<bool> separated_;
  int inlineIndent_ = -1;
  // Statements written on their header's line inside another such.
  static constexpr int kMaxInlineDepth = 16;
  int inlineDepth_ = 0;
};

// The functions of C, C++, Java, C#, Kotlin, Rust and Zig are visible in
// the whole program, and its entry function (main) runs once every
// definition is made; the canonical text defines a function when its
// definition runs. The entry function's segments move after the
// definitions that follow it in its scope (a class's methods, a file's
// functions), so that every function is defined before the entry's
// statements call it.
void EntryLast(std::string_view source, const Vector& profile, std::vector<sourceLine>& lines) {
  const std::optional<LanguageId> id = LanguageNamed(source);
  if (!id || !(*id == LanguageId::C || *id == LanguageId::Cpp || *id == LanguageId::Java ||
               *id == LanguageId::CSharp || *id == LanguageId::Kotlin || *id == LanguageId::Rust ||
               *id == LanguageId::Zig)) {
    return;
  }
  // A lone "}" joined onto the else after it keeps its tokens but no text.
  auto braces = [](const sourceLine& l) {
    if (Trim(l.trim).empty()) return 0;
    int d = 0;
    for (const Lexeme& t : l.tokens) d += IsDelimiter(t, "{") ? 1 : IsDelimiter(t, "}") ? -1 : 0;
    return d;
  };
  const std::size_t n = lines.size();
  std::size_t h = 0;
  for (; h < n; ++h) {
    const sourceLine& l = lines[h];
    if (!l.tokens.empty() && IsDelimiter(l.tokens.back(), "{") && isFunctionHeader(source, l.tokens, l.trim) &&
        EqualFold(functionSignature(source, l.tokens, l.trim, profile).name, "main")) {
      break;
    }
  }
  if (h >= n) return;
  std::size_t e = h;
  for (int depth = 0; e < n; ++e) {
    depth += braces(lines[e]);
    if (depth <= 0) break;
  }
  if (e >= n) return;
  std::size_t end = e + 1;
  bool definitions = false;
  for (int depth = 0; end < n; ++end) {
    const int b = braces(lines[end]);
    if (depth + b < 0) break;
    depth += b;
    if (Trim(lines[end].trim).empty()) continue;
    for (const Lexeme& t : lines[end].tokens) definitions = definitions || !IsDelimiter(t, "}");
  }
  if (!definitions) return;
  std::rotate(lines.begin() + static_cast<std::ptrdiff_t>(h), lines.begin() + static_cast<std::ptrdiff_t>(e + 1),
              lines.begin() + static_cast<std::ptrdiff_t>(end));
}

Matrix TokenRoleMatrix(const std::vector<Lexeme>& lexemes) {
  Matrix roles = NewMatrix(static_cast<int64_t>(lexemes.size()), 3);
  for (std::size_t i = 0; i < lexemes.size(); ++i) {
    const Lexeme& l = lexemes[i];
    int col = 0;
    if (l.Class == TokenComment) {
      col = 2;
    } else if (l.Axes.size() > LexModule && (l.Axes[LexModule] != 0 || l.Axes[LexObject] != 0)) {
      col = 1;
    }
    roles.Set(static_cast<int64_t>(i), col, 1);
  }
  return roles;
}

}  // namespace

std::string canonicalActionStructure(std::string_view action) {
  static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"skip", "unknown"},    {"block", "block"},         {"assign", "assign"},
      {"print", "expression"}, {"return", "return"},      {"expression", "expression"},
      {"if", "if"},           {"else", "if"},             {"while", "while"},
      {"for", "for"},         {"function", "function"},   {"call", "expression"},
      {"index", "index"},     {"module", "module"},       {"object", "unknown"},
      {"exception", "exception"}, {"concurrency", "concurrency"}, {"reflection", "reflection"}};
  for (const auto& [a, kind] : kKinds) {
    if (a == action) return std::string(kind);
  }
  return "unknown";
}

std::string canonicalActionName(const Vector& action) {
  for (std::size_t i = 0; i < ActionNames.size() && i < action.size(); ++i) {
    if (action[i] != 0) return std::string(ActionNames[i]);
  }
  return "skip";
}

namespace {

Result<CanonicalProgram> CanonicalizeOnce(std::string_view source, std::string_view written);

// The names a canonical R text binds to a value (an assignment of anything
// but a function, a loop variable, a parameter) and also calls: the text
// calls R's function of that name (c, length, paste0) where the program
// holds a value of its own under it, which shadows the function wherever a
// call is made through a value (an eager call, a runtime form, a target
// whose names share one space).
std::set<std::string, std::less<>> ShadowedCallees(const std::string& r) {
  const std::vector<Lexeme> t = significant(Tokenize(Info(LanguageId::R).name, r));
  std::set<std::string, std::less<>> bound;
  std::set<std::string, std::less<>> called;
  auto word = [&](std::size_t i) { return i < t.size() && t[i].Class == TokenIdentifier; };
  auto is = [&](std::size_t i, std::string_view text) {
    return i < t.size() && t[i].Class != TokenString && t[i].Class != TokenNumber && t[i].Text == text;
  };
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!word(i)) continue;
    const bool member = i > 0 && (is(i - 1, "$") || is(i - 1, "@"));
    if (member) continue;
    if (is(i + 1, "(") && !(t[i].Text == "function" || t[i].Text == "for" || t[i].Text == "if" ||
                            t[i].Text == "while")) {
      called.insert(t[i].Text);
    }
    if (is(i + 1, "<-") && !is(i + 2, "function")) bound.insert(t[i].Text);
    if (t[i].Text == "for" && is(i + 1, "(") && word(i + 2) && is(i + 3, "in")) bound.insert(t[i + 2].Text);
    if (t[i].Text == "function" && is(i + 1, "(")) {
      int depth = 0;
      for (std::size_t j = i + 1; j < t.size(); ++j) {
        if (is(j, "(")) ++depth;
        if (is(j, ")") && --depth == 0) break;
        if (depth == 1 && word(j) && (is(j - 1, "(") || is(j - 1, ","))) bound.insert(t[j].Text);
      }
    }
  }
  std::set<std::string, std::less<>> out;
  for (const std::string& name : bound) {
    if (called.contains(name)) out.insert(name);
  }
  return out;
}

// `code` with the identifiers of `t` at `positions` (ascending) renamed: each
// name of `names` with "_" added until no identifier of the program, and no
// other name of `names`, is spelt so.
Result<std::string> WithFreshNames(std::string_view code, const std::vector<Lexeme>& t,
                                   const std::vector<std::size_t>& positions,
                                   const std::set<std::string, std::less<>>& names) {
  std::set<std::string, std::less<>> spelt;
  for (const Lexeme& x : t) {
    if (x.Class == TokenIdentifier) spelt.insert(x.Text);
  }
  std::map<std::string, std::string, std::less<>> renamed;
  for (const std::string& name : names) {
    std::string fresh = name + "_";
    while (spelt.contains(fresh) || names.contains(fresh)) fresh += "_";
    spelt.insert(fresh);
    renamed.emplace(name, std::move(fresh));
  }
  // Code-point positions to byte offsets.
  std::vector<std::size_t> offsets;
  offsets.reserve(code.size() + 1);
  for (std::size_t i = 0; i < code.size(); ++i) {
    if ((static_cast<unsigned char>(code[i]) & 0xC0) != 0x80) offsets.push_back(i);
  }
  offsets.push_back(code.size());
  std::string out;
  out.reserve(code.size() + 16);
  std::size_t at = 0;
  for (std::size_t i : positions) {
    if (t[i].Start < 0 || t[i].End < t[i].Start || static_cast<std::size_t>(t[i].End) >= offsets.size()) {
      return Errorf("the name %q lies outside the program's text", t[i].Text);
    }
    const std::size_t from = offsets[static_cast<std::size_t>(t[i].Start)];
    const std::size_t to = offsets[static_cast<std::size_t>(t[i].End)];
    if (from < at || code.substr(from, to - from) != t[i].Text) {
      return Errorf("the name %q is not spelt as read", t[i].Text);
    }
    out.append(code.substr(at, from - at));
    out += renamed.at(t[i].Text);
    at = to;
  }
  out.append(code.substr(at));
  return out;
}

// `code` with every identifier in `names` that is no member (after ".",
// "->" or "::") renamed (see WithFreshNames).
Result<std::string> RenamedNames(std::string_view source, std::string_view code,
                                 const std::set<std::string, std::less<>>& names) {
  const std::vector<Lexeme> t = Tokenize(source, code);
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].Class != TokenIdentifier || !names.contains(t[i].Text)) continue;
    std::size_t before = i;
    while (before > 0 && (t[before - 1].Class == TokenNewline || t[before - 1].Class == TokenComment)) --before;
    if (before > 0 && t[before - 1].Class != TokenString && t[before - 1].Class != TokenNumber &&
        (t[before - 1].Text == "." || t[before - 1].Text == "->" || t[before - 1].Text == "::")) {
      continue;
    }
    positions.push_back(i);
  }
  return WithFreshNames(code, t, positions, names);
}

// An R program's parameter named like an R function that the program also
// calls (`function(max) max(max, 10)`): R's call skips a binding that holds
// no function and calls the builtin, where the targets' parameter would
// shadow the function of that name. Such a parameter is renamed (with "_"
// added until it is fresh) wherever it is read as a value inside its
// function; a call keeps its spelling. Nothing is renamed where a function
// could reach the parameter (a function written as a value, a program
// function or an R function named as a value, the name passed by name) or
// where the name is read as a value outside such a function: the text is
// then the program as written. No value when nothing is renamed.
Result<std::optional<std::string>> RenamedRParameters(std::string_view code) {
  const std::vector<Lexeme> t = significant(Tokenize(Info(LanguageId::R).name, code));
  auto is = [&](std::size_t i, std::string_view text) {
    return i < t.size() && t[i].Class != TokenString && t[i].Class != TokenNumber && t[i].Text == text;
  };
  auto word = [&](std::size_t i) { return i < t.size() && t[i].Class == TokenIdentifier; };
  auto keyword = [](std::string_view w) {
    return w == "function" || w == "if" || w == "else" || w == "for" || w == "while" || w == "repeat" ||
           w == "in" || w == "return" || w == "next" || w == "break" || w == "TRUE" || w == "FALSE" ||
           w == "NULL" || w == "NA" || w == "Inf" || w == "NaN";
  };
  std::set<std::string, std::less<>> parameters;
  std::set<std::string, std::less<>> assigned;
  std::set<std::string, std::less<>> functions;
  std::set<std::string, std::less<>> called;
  std::vector<std::size_t> paramTokens;  // the parameters' own tokens
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (is(i, "for") && is(i + 1, "(") && word(i + 2)) assigned.insert(t[i + 2].Text);
    if (word(i) && !keyword(t[i].Text)) {
      if (is(i + 1, "(")) called.insert(t[i].Text);
      if (is(i + 1, "<-") || is(i + 1, "<<-")) (is(i + 2, "function") ? functions : assigned).insert(t[i].Text);
    }
    if (is(i, "function")) {
      // A function written as a value could be given to a parameter.
      if (i == 0 || !(is(i - 1, "<-") || is(i - 1, "<<-"))) return std::optional<std::string>();
      int depth = 0;
      for (std::size_t j = i + 1; j < t.size(); ++j) {
        if (is(j, "(")) ++depth;
        if (is(j, ")") && --depth == 0) break;
        if (depth == 1 && word(j) && (is(j - 1, "(") || is(j - 1, ","))) {
          parameters.insert(t[j].Text);
          paramTokens.push_back(j);
        }
      }
    }
  }
  std::set<std::string, std::less<>> names;
  for (const std::string& p : parameters) {
    if (called.contains(p) && !assigned.contains(p) && !functions.contains(p) && primitiveByName(p) != nullptr) {
      names.insert(p);
    }
  }
  if (names.empty()) return std::optional<std::string>();
  // Each function's parameters and the brace that closes its body.
  struct scope {
    std::set<std::string, std::less<>> names;
    int closes = 0;  // the brace depth its body's "}" returns to
  };
  std::vector<scope> scopes;
  std::vector<std::size_t> renamedAt;
  int braces = 0;
  std::set<std::size_t> declared(paramTokens.begin(), paramTokens.end());
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (is(i, "{")) ++braces;
    if (is(i, "}")) {
      --braces;
      while (!scopes.empty() && scopes.back().closes == braces) scopes.pop_back();
    }
    if (is(i, "function")) {
      scope s;
      std::size_t j = i + 1;
      for (int depth = 0; j < t.size(); ++j) {
        if (is(j, "(")) ++depth;
        if (is(j, ")") && --depth == 0) break;
        if (declared.contains(j) && names.contains(t[j].Text)) {
          s.names.insert(t[j].Text);
          renamedAt.push_back(j);
        }
      }
      // A body without braces is not followed here.
      if (!is(j + 1, "{")) {
        if (!s.names.empty()) return std::optional<std::string>();
        continue;
      }
      s.closes = braces;
      scopes.push_back(std::move(s));
      i = j;
      continue;
    }
    if (!word(i) || keyword(t[i].Text) || declared.contains(i)) continue;
    if (i > 0 && (is(i - 1, "$") || is(i - 1, "@") || is(i - 1, "::"))) continue;
    const bool call = is(i + 1, "(");
    const std::string& w = t[i].Text;
    if (names.contains(w)) {
      if (call) continue;
      // Passed by name, the name belongs to the function called.
      if (is(i + 1, "=")) return std::optional<std::string>();
      bool inside = false;
      for (const scope& s : scopes) inside = inside || s.names.contains(w);
      if (!inside) return std::optional<std::string>();
      renamedAt.push_back(i);
      continue;
    }
    // A function named as a value could be given to a parameter.
    if (!call && !is(i + 1, "=") && !is(i + 1, "<-") && !is(i + 1, "<<-") && !parameters.contains(w) && !assigned.contains(w) &&
        (functions.contains(w) || primitiveByName(w) != nullptr)) {
      return std::optional<std::string>();
    }
  }
  std::sort(renamedAt.begin(), renamedAt.end());
  auto out = WithFreshNames(code, t, renamedAt, names);
  if (!out.ok()) return out.error();
  return std::optional<std::string>(std::move(out).value());
}

}  // namespace

// A name the program binds to a value that the canonical text also calls as
// R's function is renamed in the source, and the source read again.
Result<CanonicalProgram> Canonicalize(std::string_view source, std::string_view written) {
  if (IsLanguage(source, LanguageId::R)) {
    QM_TRY_ASSIGN(std::optional<std::string> renamed, RenamedRParameters(written));
    return CanonicalizeOnce(source, renamed ? std::string_view(*renamed) : written);
  }
  QM_TRY_ASSIGN(CanonicalProgram program, CanonicalizeOnce(source, written));
  const std::set<std::string, std::less<>> shadowed = ShadowedCallees(program.R);
  if (shadowed.empty()) return program;
  // A name the source itself calls may hold a function (a parameter given
  // one): it keeps its spelling.
  std::set<std::string, std::less<>> values = shadowed;
  const std::vector<Lexeme> t = significant(Tokenize(source, written));
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].Class == TokenIdentifier && t[i + 1].Class == TokenDelimiter && t[i + 1].Text == "(") {
      values.erase(t[i].Text);
    }
  }
  if (values.empty()) return program;
  QM_TRY_ASSIGN(std::string renamed, RenamedNames(source, written, values));
  return CanonicalizeOnce(source, renamed);
}

namespace {

Result<CanonicalProgram> CanonicalizeOnce(std::string_view source, std::string_view written) {
  QM_TRY_ASSIGN(Vector profile, GrammarProfile(source));
  QM_TRY(CheckNesting(source, written));
  QM_TRY(CheckBlockCommentsClosed(source, written));
  std::string zig;
  if (IsLanguage(source, LanguageId::Zig) && Contains(written, "]")) {
    QM_TRY_ASSIGN(zig, ZigArrayLiterals(written));
  }
  const std::string_view code = IsLanguage(source, LanguageId::Zig) && Contains(written, "]") ? zig : written;
  QM_TRY_ASSIGN(LexicalGraph lexical, BuildLexicalGraph(source, code));
  QM_TRY_ASSIGN(TokenStructure structure, AnalyzeTokenStructure(lexical.lexemes));
  std::vector<sourceLine> lines = statementSegments(source, code, lexical.lexemes, structure);
  EntryLast(source, profile, lines);

  const ValueKinds kinds = collectValueKinds(source, lines);
  canonicalRun run(source, profile, kinds);
  QM_TRY(run.Run(code, lines));

  CanonicalProgram program;
  program.Source = std::string(source);
  for (const std::string& line : run.output) {
    program.R += line;
    program.R += '\n';
  }
  if (run.output.empty()) program.R = "\n";

  const int64_t count = static_cast<int64_t>(run.nodes.size());
  const bool oneBased = static_cast<int64_t>(profile.size()) > GrammarOneBasedIndex && profile[GrammarOneBasedIndex] != 0;
  program.Actions = NewMatrix(count, ActionDimensions);
  std::vector<Vector> semantics;
  semantics.reserve(run.nodes.size());
  // Nodes are one-hot, so each action's semantics is computed once.
  std::vector<Vector> byAction(ActionDimensions);
  for (int64_t i = 0; i < count; ++i) {
    const Vector& action = run.nodes[static_cast<std::size_t>(i)].Action;
    int hot = -1;
    for (int c = 0; c < ActionDimensions; ++c) {
      program.Actions.Set(i, c, action[static_cast<std::size_t>(c)]);
      if (hot < 0 && action[static_cast<std::size_t>(c)] != 0) hot = c;
    }
    Vector& cached = byAction[static_cast<std::size_t>(hot < 0 ? 0 : hot)];
    if (!cached.is_set()) {
      QM_TRY_ASSIGN(cached, ActionSemantic(action));
    }
    semantics.push_back(cached);
  }

  QM_TRY_ASSIGN(Graph graph, NewGraph(source));
  std::vector<Node> graphNodes;
  graphNodes.reserve(run.nodes.size() + 1);
  graphNodes.push_back(Node{0, Basis(SemanticDimensions, SemProgram), "", "", 0});
  for (std::size_t i = 0; i < run.nodes.size(); ++i) {
    graphNodes.push_back(Node{0, semantics[i], run.nodes[i].Text, "", run.nodes[i].Source});
  }
  graph.AddNodes(graphNodes);
  for (int i = 1; i <= static_cast<int>(count); ++i) {
    QM_TRY(graph.Connect(Syntax, 0, i));
    if (i > 1) QM_TRY(graph.Connect(Control, i - 1, i));
  }
  program.Graph = std::make_shared<Graph>(std::move(graph));
  program.Grammar = profile;
  program.Roles = TokenRoleMatrix(lexical.lexemes);

  struct pendingAdvance {
    int64_t node;
    std::string text;
    int64_t source;
    Vector semantic;
    std::vector<Lexeme> tokens;  // in the source language; empty: the R text is read
  };
  std::vector<pendingAdvance> advances;
  std::optional<Vector> assignSemantic;

  // Semantic events: one pass over the nodes.
  int64_t nextSemanticID = 0;
  std::vector<int64_t> rootEventByNode(run.nodes.size(), -1);
  program.SemanticEvents.reserve(run.nodes.size() * 4);
  for (std::size_t i = 0; i < run.nodes.size(); ++i) {
    const CanonicalNode& node = run.nodes[i];
    const std::string action = canonicalActionName(node.Action);
    if (auto flag = run.flagSets.find(static_cast<int>(i)); flag != run.flagSets.end()) {
      // A loop's flag set before the node, in the node's block.
      CanonicalSemanticEvent set;
      set.Action = "assign";
      set.StructureKind = canonicalActionStructure("assign");
      const std::string truth = flag->second.value ? "true" : "false";
      const bool python = IsLanguage(source, LanguageId::Python);
      const std::string text =
          flag->second.name + " = " + (python ? std::string(flag->second.value ? "True" : "False") : truth);
      set.Text = text;
      QM_TRY_ASSIGN(std::vector<CanonicalSemanticEvent> made,
                    AnalyzeSemanticStatementTokens(source, set, significant(Tokenize(source, text))));
      if (made.empty()) return Errorf("the loop flag assignment %q has no events", text);
      if (!assignSemantic) {
        QM_TRY_ASSIGN(Vector semantic, ActionSemantic(Basis(ActionDimensions, ActionAssign)));
        assignSemantic = semantic;
      }
      for (auto& e : made) {
        e.SourceOffset = node.Source;
        e.ParentID = -1;
        if (e.Action.empty()) e.Action = "assign";
        if (!e.Semantic.is_set()) e.Semantic = *assignSemantic;
        if (e.FactFamily.empty()) e.FactFamily = ParsedFamilyForStructure(e.StructureKind);
      }
      ShiftSemanticEvents(made, nextSemanticID);
      const int64_t parent = node.Parent >= 0 && static_cast<std::size_t>(node.Parent) < i
                                 ? rootEventByNode[static_cast<std::size_t>(node.Parent)]
                                 : -1;
      if (parent >= 0) made.back().ParentID = parent;
      nextSemanticID += static_cast<int64_t>(made.size());
      for (auto& e : made) program.SemanticEvents.push_back(std::move(e));
    }
    CanonicalSemanticEvent event;
    event.ID = nextSemanticID;
    event.Action = action;
    event.Semantic = semantics[i];
    event.StructureKind = canonicalActionStructure(action);
    event.Text = node.Text;
    event.SourceOffset = node.Source;
    if (!node.Text.empty()) event.Fields["normalized_text"] = node.Text;
    if (!node.Branch.empty()) {
      event.Fields["branch"] = node.Branch;
      event.Fields["branch_kind"] = node.Branch;
    }
    event.ParentID = -1;
    event.FactFamily = ParsedFamilyForStructure(event.StructureKind);
    const int64_t parentEvent =
        node.Parent >= 0 && static_cast<std::size_t>(node.Parent) < i ? rootEventByNode[static_cast<std::size_t>(node.Parent)]
                                                                       : -1;
    const bool leaves = run.flagSets.count(static_cast<int>(i)) > 0 && run.flagSets.at(static_cast<int>(i)).value;
    if (action == "expression" && (node.Text == "break" || node.Text == "next" || leaves)) {
      // Leaving a loop or going on with its next round: a statement of its
      // own, not a name.
      event.StructureKind = node.Text == "next" ? "continue" : "break";
      event.FactFamily = ParsedFamilyForStructure(event.StructureKind);
      if (parentEvent >= 0) event.ParentID = parentEvent;
      rootEventByNode[i] = event.ID;
      program.SemanticEvents.push_back(std::move(event));
      ++nextSemanticID;
      continue;
    }
    auto analysed = AnalyzeSemanticStatementTokens(source, event, run.nodeTokens[i]);
    if (action == "assign" && analysed.ok() && analysed.value().empty() && !node.Text.empty() &&
        node.Text.find('`') == std::string::npos) {
      // An assignment the canonicaliser wrote itself (a loop's advance
      // before next) has no source tokens of its own: its R text is read.
      // Helper names between back quotes are no names to that reading, so
      // such a statement stays as it was. Its events sit at the statement's
      // own offset.
      analysed = AnalyzeSemanticStatementTokens("r", event, Tokenize("r", node.Text));
      if (analysed.ok()) {
        for (auto& e : analysed.value()) e.SourceOffset = 0;
      }
    }
    if (!node.Post.empty()) {
      if (!assignSemantic) {
        QM_TRY_ASSIGN(Vector semantic, ActionSemantic(Basis(ActionDimensions, ActionAssign)));
        assignSemantic = semantic;
      }
      auto made = run.postTokens.find(static_cast<int>(i));
      advances.push_back(pendingAdvance{static_cast<int64_t>(i), node.Post, node.Source, *assignSemantic,
                                        made == run.postTokens.end() ? std::vector<Lexeme>() : made->second});
    }
    if (!analysed.ok()) return run.untranslatedNode(i, analysed.error());
    if (analysed.value().empty()) {
      if (parentEvent >= 0) event.ParentID = parentEvent;
      rootEventByNode[i] = event.ID;
      program.SemanticEvents.push_back(std::move(event));
      ++nextSemanticID;
      continue;
    }
    std::vector<CanonicalSemanticEvent>& returned = analysed.value();
    const ValueKinds here = kinds.At(node.Source);
    markTypedOperators(source, returned, here, node.Source);
    if (!oneBased) OneBasedIndexes(returned);
    if (IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Go)) {
      LengthEvents(returned, here, IsLanguage(source, LanguageId::Python));
    }
    int64_t representative = -1;
    for (auto& e : returned) {
      e.SourceOffset += node.Source;
      e.ParentID = -1;
      if (e.Action.empty()) e.Action = action;
      if (!e.Semantic.is_set()) e.Semantic = semantics[i];
      if (e.FactFamily.empty()) e.FactFamily = ParsedFamilyForStructure(e.StructureKind);
    }
    ShiftSemanticEvents(returned, nextSemanticID);
    if (parentEvent >= 0) returned.back().ParentID = parentEvent;
    representative = returned.back().ID;
    if (action == "function") {
      for (auto it = returned.rbegin(); it != returned.rend(); ++it) {
        if (it->StructureKind == "closure" || it->StructureKind == "function" || it->StructureKind == "lambda") {
          representative = it->ID;
          break;
        }
      }
    }
    rootEventByNode[i] = representative;
    nextSemanticID += static_cast<int64_t>(returned.size());
    for (auto& e : returned) program.SemanticEvents.push_back(std::move(e));
  }

  // A counting loop's advance (i++ of for (...; ...; i++)) closes its body
  // in the R text; its events come last, so the body ends with it.
  for (const pendingAdvance& a : advances) {
    CanonicalSemanticEvent event;
    event.Action = "assign";
    event.StructureKind = canonicalActionStructure("assign");
    event.Text = a.text;
    event.Fields["normalized_text"] = a.text;
    event.Semantic = a.semantic;
    // An advance of several names (i++, j--), written as R statements
    // separated by ";", is one assignment each, in order.
    std::vector<std::string> pieces{a.text};
    if (a.tokens.empty()) pieces = splitTopLevel(a.text, U';');
    for (const std::string& piece : pieces) {
      event.Text = std::string(Trim(piece));
      event.Fields["normalized_text"] = event.Text;
      auto analysed = a.tokens.empty() ? AnalyzeSemanticStatementTokens("r", event, Tokenize("r", event.Text))
                                       : AnalyzeSemanticStatementTokens(source, event, a.tokens);
      if (!analysed.ok()) return run.untranslatedNode(static_cast<std::size_t>(a.node), analysed.error());
      std::vector<CanonicalSemanticEvent> returned = std::move(analysed.value());
      if (returned.empty()) returned.push_back(event);
      for (auto& e : returned) {
        e.SourceOffset = a.source;
        e.ParentID = -1;
        if (e.Action.empty()) e.Action = "assign";
        if (!e.Semantic.is_set()) e.Semantic = a.semantic;
        if (e.FactFamily.empty()) e.FactFamily = ParsedFamilyForStructure(e.StructureKind);
      }
      ShiftSemanticEvents(returned, nextSemanticID);
      returned.back().ParentID = rootEventByNode[static_cast<std::size_t>(a.node)];
      nextSemanticID += static_cast<int64_t>(returned.size());
      for (auto& e : returned) program.SemanticEvents.push_back(std::move(e));
    }
  }

  program.Nodes = std::move(run.nodes);
  program.Events = std::move(run.events);
  program.Lexemes = std::move(lexical.lexemes);
  return program;
}

}  // namespace

}  // namespace qm::matrixir
