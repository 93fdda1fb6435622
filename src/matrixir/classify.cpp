#include "matrixir/classify.h"

#include <algorithm>
#include <optional>

#include "lang/language.h"
#include "matrixir/analyze.h"
#include "matrixir/normalize.h"
#include "matrixir/statement_events.h"
#include "matrixir/text.h"
#include "matrixir/token_structure.h"
#include "matrixir/token_helpers.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::matrixir {

namespace {

bool IsBindingText(std::string_view t) { return t == "=" || t == ":=" || t == "<-" || t == "<<-"; }
// Compound assignment operators as the tokenizer reads them ("%=" and "**="
// end in a plain "=").
bool IsCompoundAssignment(std::string_view t) {
  return t == "+=" || t == "-=" || t == "*=" || t == "/=" || t == "&=" || t == "|=" || t == "^=" || t == "<<=" ||
         t == ">>=";
}

using tokens::IsDelim;

// True when tokens[i] is an "=" written right after an operator that the
// tokenizer keeps apart from it ("%=", "**=", "//=", "@=", "??="): the two
// form an update operator, not a plain assignment. A lone "?" glued to a
// name is a nullable type before its initialiser (val x: Int?= null).
bool GluedToOperator(const std::vector<Lexeme>& tokens, std::size_t i) {
  if (i == 0 || tokens[i].Text != "=") return false;
  const Lexeme& op = tokens[i - 1];
  if (op.Class != TokenOperator || op.End != tokens[i].Start) return false;
  if (op.Text != "?") return true;
  return i >= 2 && tokens[i - 2].Class == TokenOperator && tokens[i - 2].Text == "?" &&
         tokens[i - 2].End == op.Start;
}

std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The opener of the bracket group that the ")" or "]" at `close` ends, or
// -1 when the brackets before it do not pair up with it.
int GroupOpener(const std::vector<Lexeme>& tokens, int close) {
  const std::string_view want = tokens[static_cast<std::size_t>(close)].Text == ")" ? "(" : "[";
  int depth = 0;
  for (int i = close; i >= 0; --i) {
    const Lexeme& t = tokens[static_cast<std::size_t>(i)];
    if (t.Class != TokenDelimiter) continue;
    if (t.Text == "]" || t.Text == ")" || t.Text == "}") ++depth;
    if (t.Text == "[" || t.Text == "(" || t.Text == "{") {
      if (--depth == 0) return t.Text == want ? i : -1;
    }
  }
  return -1;
}

bool IsMemberAccess(const Lexeme& t) {
  if (t.Class == TokenDelimiter) return t.Text == ".";
  return t.Class == TokenOperator && (t.Text == "$" || t.Text == "@" || t.Text == "->" || t.Text == "::");
}

// What stands before a binding operator that follows a "]".
struct SubscriptTarget {
  // First token of a subscripted target (x[i], a.b[i][j], names(x)[2],
  // f(x)[0], (*p)[i], a[1].b[2], p->items[i]), or -1.
  int first = -1;
  // A type-annotated declaration whose type has brackets (xs: seq[int],
  // x: list[int]): the declared name, or -1.
  int declared = -1;
};

// The target before token `op` when the token right before it closes a
// subscript. Declarations are not subscript targets: "int a[3]" and
// "int *a[3]" (a type before the name) fall back to the nearest name, and
// "xs: seq[int]" names xs.
SubscriptTarget SubscriptBefore(std::string_view source, const std::vector<Lexeme>& tokens, std::size_t op) {
  SubscriptTarget target;
  if (op == 0 || !IsDelim(tokens[op - 1], "]")) return target;
  int i = static_cast<int>(op) - 1;
  int first = -1;
  while (i >= 0) {
    const Lexeme& t = tokens[static_cast<std::size_t>(i)];
    if (IsDelim(t, "]") || IsDelim(t, ")")) {
      const int open = GroupOpener(tokens, i);
      if (open < 0) return target;
      first = open;
      i = open - 1;
      continue;
    }
    if (t.Class == TokenIdentifier) {
      first = i;
      // a[1].b[2], fs$g[1], p->items[i], ns::xs[0]: the chain goes on
      // through a member access after a name or a closing bracket.
      if (i >= 2 && IsMemberAccess(tokens[static_cast<std::size_t>(i - 1)])) {
        const Lexeme& owner = tokens[static_cast<std::size_t>(i - 2)];
        if (owner.Class == TokenIdentifier || IsDelim(owner, "]") || IsDelim(owner, ")")) {
          i -= 2;
          continue;
        }
      }
    }
    break;
  }
  if (first < 0) return target;
  const Lexeme& base = tokens[static_cast<std::size_t>(first)];
  if (base.Class == TokenIdentifier) {
    if (isTypeWord(source, base.Text) || EqualFold(base.Text, "global")) return target;
  } else if (!IsDelim(base, "(")) {
    return target;
  }
  int before = first - 1;
  if (before >= 0 && tokens[static_cast<std::size_t>(before)].Class == TokenOperator &&
      tokens[static_cast<std::size_t>(before)].Text == ":") {
    if (before >= 1 && tokens[static_cast<std::size_t>(before - 1)].Class == TokenIdentifier &&
        !isTypeWord(source, tokens[static_cast<std::size_t>(before - 1)].Text)) {
      target.declared = before - 1;
    }
    return target;
  }
  while (before >= 0 && tokens[static_cast<std::size_t>(before)].Class == TokenOperator &&
         (tokens[static_cast<std::size_t>(before)].Text == "*" || tokens[static_cast<std::size_t>(before)].Text == "&")) {
    --before;
  }
  if (before >= 0 && tokens[static_cast<std::size_t>(before)].Class == TokenIdentifier) return target;
  target.first = first;
  return target;
}

// The tokens [from, to) as text, one blank wherever the source had a gap.
std::string JoinTokens(const std::vector<Lexeme>& tokens, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from && tokens[i].Start > tokens[i - 1].End) out.push_back(' ');
    out.append(tokens[i].Text);
  }
  return out;
}

}  // namespace

bool isModuleScaffold(const std::vector<Lexeme>& tokens, std::string_view text) {
  const std::string l = LowerText(Trim(text));
  if (HasPrefix(l, "#include") || HasPrefix(l, "using namespace") || HasPrefix(l, "extern crate")) return true;
  if (!tokens.empty()) {
    const std::string first = LowerText(tokens[0].Text);
    for (std::string_view w : {"use", "from", "using", "import", "module", "package", "namespace"}) {
      if (first == w) return true;
    }
  }
  for (const Lexeme& t : tokens) {
    if (t.Axes.size() > static_cast<std::size_t>(LexModule) && t.Axes[LexModule] != 0 && Contains(l, "import")) {
      return true;
    }
  }
  return false;
}

bool isObjectWrapper(const std::vector<Lexeme>& tokens, std::string_view text) {
  if (tokens.empty()) return false;
  bool object = false;
  bool entry = false;
  for (const Lexeme& t : tokens) {
    if (t.Axes.size() > static_cast<std::size_t>(LexObject) && t.Axes[LexObject] != 0) object = true;
    if (EqualFold(t.Text, "program") || EqualFold(t.Text, "main")) entry = true;
  }
  return object && entry && Contains(text, "{");
}

bool isClassHeader(const std::vector<Lexeme>& tokens, std::string_view text) {
  if (!HasSuffix(Trim(text), "{")) return false;
  for (const Lexeme& t : tokens) {
    if (t.Class == TokenIdentifier && t.Text == "class" && t.Axes.size() > static_cast<std::size_t>(LexObject) &&
        t.Axes[LexObject] != 0) {
      return true;
    }
  }
  return false;
}

bool opensBlock(std::string_view text, const Vector& profile) {
  std::string_view t = Trim(text);
  if (Contains(t, "{")) return true;
  if (profile[GrammarIndent] != 0 && HasSuffix(t, ":")) return true;
  return profile[GrammarEnd] != 0;
}

bool isFunctionHeader(std::string_view source, const std::vector<Lexeme>& tokens, std::string_view text) {
  // A definition keyword and a name begin a header even when the function
  // is named like a print (def printBoard(b):, fn print_row(r: &Row) {).
  const bool defined = tokens.size() >= 3 && tokens[0].Class == TokenIdentifier &&
                       isFunctionWord(source, tokens[0].Text) && tokens[1].Class == TokenIdentifier &&
                       Contains(text, "(");
  if (!defined && printExpression(text).ok) return false;
  for (const Lexeme& t : tokens) {
    if (t.Axes.size() > static_cast<std::size_t>(LexFunction) && t.Axes[LexFunction] != 0) return true;
  }
  if (tokens.size() >= 2 && Contains(text, "=")) {
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
      if (tokens[i].Class == TokenIdentifier && isFunctionWord(source, tokens[i].Text) &&
          tokens[i + 1].Class == TokenIdentifier) {
        return true;
      }
    }
    return false;
  }
  bool brace = false;
  for (const Lexeme& t : tokens) brace = brace || IsDelim(t, "{");
  // "} else if (a > b) {" reads like a header whose type is else and whose
  // name is if: an arm of a conditional is never one.
  std::size_t first = 0;
  while (first < tokens.size() && IsDelim(tokens[first], "}")) ++first;
  if (first < tokens.size() && tokens[first].Class == TokenIdentifier && tokens[first].Text == "else") return false;
  std::string_view trimmed = Trim(text);
  return Contains(text, "(") && Contains(text, ")") && brace && !HasPrefix(trimmed, "if") &&
         !HasPrefix(trimmed, "while") && !HasPrefix(trimmed, "for");
}

FunctionSignature functionSignature(std::string_view source, const std::vector<Lexeme>&, std::string_view text,
                                    const Vector& profile) {
  FunctionSignature sig;
  const std::size_t open = text.find('(');
  // The ")" that closes the parameter list: a parameter's function type
  // holds brackets of its own (fn func(int) int, f: (Int) -> Int).
  std::size_t close = std::string_view::npos;
  if (open != std::string_view::npos) {
    int depth = 0;
    char quote = 0;
    for (std::size_t i = open; i < text.size() && close == std::string_view::npos; ++i) {
      const char c = text[i];
      if (quote != 0) {
        if (c == '\\') {
          ++i;
        } else if (c == quote) {
          quote = 0;
        }
      } else if (c == '"') {
        quote = c;
      } else if (c == '(') {
        ++depth;
      } else if (c == ')' && --depth == 0) {
        close = i;
      }
    }
  }
  if (open == std::string_view::npos || close == std::string_view::npos) {
    std::vector<Lexeme> toks = significant(Tokenize(source, text));
    for (std::size_t i = 0; i + 1 < toks.size(); ++i) {
      if (toks[i].Class == TokenIdentifier && isFunctionWord(source, toks[i].Text) &&
          toks[i + 1].Class == TokenIdentifier) {
        sig.name = toks[i + 1].Text;
        break;
      }
    }
    return sig;
  }
  const std::string_view before = text.substr(0, open);
  std::vector<Lexeme> head = significant(Tokenize("r", before));
  for (const Lexeme& t : head) {
    if (t.Class == TokenIdentifier && !isFunctionWord(source, t.Text) && !isTypeWord(source, t.Text)) sig.name = t.Text;
  }
  if (Contains(before, "<-") || Contains(before, "=")) {
    for (std::size_t i = 1; i < head.size(); ++i) {
      if (head[i].Class == TokenOperator && IsBindingText(head[i].Text)) {
        // A function stored into a subscript (handlers[["a"]] <- function)
        // is named by the whole subscripted target, not by its "]".
        const SubscriptTarget sub = SubscriptBefore(source, head, i);
        if (sub.first >= 0) {
          sig.name = JoinTokens(head, static_cast<std::size_t>(sub.first), i);
        } else if (sub.declared >= 0) {
          sig.name = head[static_cast<std::size_t>(sub.declared)].Text;
        } else {
          sig.name = head[i - 1].Text;
        }
        break;
      }
    }
  }
  for (const std::string& raw : splitTopLevel(text.substr(open + 1, close - open - 1), U',')) {
    std::string piece = raw;
    std::string default_value;
    std::vector<std::string> parts = splitTopLevel(raw, U'=');
    if (parts.size() == 2) {
      piece = parts[0];
      default_value = normalizeExpression(source, parts[1], profile);
    }
    std::string first;
    for (const Lexeme& t : significant(Tokenize(source, piece))) {
      if (t.Class == TokenIdentifier && !isTypeWord(source, t.Text) && !isBindingModifier(source, t.Text) &&
          t.Text != "_") {
        first = t.Text;
        break;
      }
    }
    if (!first.empty()) {
      sig.parameters.push_back(default_value.empty() ? first : first + " = " + default_value);
    } else if (Contains(piece, "_")) {
      sig.parameters.push_back(Sprintf("__unused_%d", static_cast<int64_t>(sig.parameters.size())));
    }
  }
  return sig;
}

namespace {

// The type words of each language, as the language spells them: a type that
// stands before or after a declared name (int a, var x int, x::Int64,
// let x: Double), never a program's own name there. R and Python name no
// types in declarations: double, int or string are ordinary names in them,
// as double is in Swift (whose type is Double).
bool TypeWordOf(std::optional<LanguageId> language, std::string_view word) {
  static constexpr std::string_view kAll[] = {
      "i8",     "u8",     "i16",    "u16",     "i32",     "u32",     "f32",     "i64",     "u64",
      "f64",    "int",    "any",    "num",     "str",     "auto",    "bool",    "char",    "i128",
      "u128",   "uint",   "unit",   "void",    "float",   "isize",   "usize",   "double",  "object",
      "size_t", "string", "boolean", "decimal", "dynamic", "float32", "float64"};
  static constexpr std::string_view kRust[] = {"i8",  "u8",   "i16",  "u16",   "i32",   "u32",  "f32",  "i64",
                                               "u64", "f64",  "i128", "u128",  "isize", "usize", "bool", "char",
                                               "str", "String"};
  static constexpr std::string_view kZig[] = {"i8",  "u8",   "i16",  "u16",   "i32",   "u32",  "f32", "i64",
                                              "u64", "f64",  "i128", "u128",  "isize", "usize", "bool", "void"};
  static constexpr std::string_view kC[] = {"int", "char", "void", "float", "double", "bool", "size_t", "auto"};
  static constexpr std::string_view kCpp[] = {"int",  "char",   "void", "float", "double",
                                              "bool", "size_t", "auto", "string"};
  static constexpr std::string_view kJava[] = {"int",    "long",    "short",  "byte",   "char", "void",
                                               "float",  "double",  "boolean", "String", "Object"};
  static constexpr std::string_view kCSharp[] = {"int",    "uint",   "char",   "void",    "float",   "double", "bool",
                                                 "string", "String", "object", "Object", "decimal", "dynamic"};
  static constexpr std::string_view kKotlin[] = {"Int", "Any", "Unit", "Char", "Float", "Double", "String", "Boolean"};
  static constexpr std::string_view kSwift[] = {"Int", "UInt", "Any", "Void", "Float", "Double", "Bool", "String"};
  static constexpr std::string_view kGo[] = {"int",   "int8",   "int16",  "int32",   "int64",   "uint",  "uint8",
                                             "uint16", "uint32", "uint64", "float32", "float64", "bool",  "string",
                                             "byte",  "rune",   "any"};
  static constexpr std::string_view kNim[] = {"int",   "int8",   "int16",  "int32",   "int64",   "uint",
                                              "uint8", "uint16", "uint32", "uint64",  "float",   "float32",
                                              "float64", "bool", "char",   "string",  "void"};
  static constexpr std::string_view kJulia[] = {"Int",   "Int8",   "Int16",  "Int32",   "Int64",   "UInt",
                                                "UInt8", "UInt16", "UInt32", "UInt64",  "Float32", "Float64",
                                                "Bool",  "Char",   "String", "Any"};
  auto in = [&](const auto& words, std::string_view w) {
    return std::find(std::begin(words), std::end(words), w) != std::end(words);
  };
  if (!language) return in(kAll, LowerText(word));
  switch (*language) {
    case LanguageId::R:
    case LanguageId::Python:
      return false;
    case LanguageId::Rust:
      return in(kRust, word);
    case LanguageId::Zig:
      return in(kZig, word);
    case LanguageId::C:
      return in(kC, word);
    case LanguageId::Cpp:
      return in(kCpp, word);
    case LanguageId::Java:
      return in(kJava, word);
    case LanguageId::CSharp:
      return in(kCSharp, word);
    case LanguageId::Kotlin:
      return in(kKotlin, word);
    case LanguageId::Swift:
      return in(kSwift, word);
    case LanguageId::Go:
      return in(kGo, word);
    case LanguageId::Nim:
      return in(kNim, word);
    case LanguageId::Julia:
      return in(kJulia, word);
    default:
      return in(kAll, LowerText(word));
  }
}

}  // namespace

bool isTypeWord(std::string_view source, std::string_view text) {
  const std::string_view trimmed = Trim(text);
  if (trimmed.empty() || trimmed.size() > 8) return false;
  return TypeWordOf(LanguageNamed(source), trimmed);
}

std::string headerExpression(std::string_view text, std::string_view keyword) {
  std::string_view t = Trim(text);
  if (HasPrefix(t, keyword)) t.remove_prefix(keyword.size());
  t = Trim(t);
  if (HasSuffix(t, "{")) t.remove_suffix(1);
  if (HasSuffix(t, ":")) t.remove_suffix(1);
  if (HasSuffix(t, ";")) t.remove_suffix(1);
  t = Trim(t);
  if (t.size() >= 2) {
    std::u32string runes = unicode::ToRunes(t);
    if (wrappingParenEnd(runes) == static_cast<int>(runes.size()) - 1) {
      return std::string(Trim(t.substr(1, t.size() - 2)));
    }
  }
  return std::string(t);
}

int wrappingParenEnd(std::u32string_view runes) {
  if (runes.size() < 2 || runes[0] != U'(') return -1;
  int depth = 0;
  char32_t quote = 0;
  for (std::size_t i = 0; i < runes.size(); ++i) {
    const char32_t c = runes[i];
    if (quote != 0) {
      if (c == quote && (i == 0 || runes[i - 1] != U'\\')) quote = 0;
      continue;
    }
    if (c == U'"' || c == U'\'' || c == U'`') {
      quote = c;
    } else if (c == U'(') {
      ++depth;
    } else if (c == U')') {
      if (depth == 1) return static_cast<int>(i);
      if (--depth < 0) return -1;
    }
  }
  return -1;
}

bool forHasRange(const std::vector<Lexeme>&, std::string_view text) {
  const std::string lower = LowerText(text);
  return Contains(lower, " in ") || Contains(lower, "range(") || Contains(text, "..") || Contains(text, ":") ||
         CountOf(text, ";") >= 2;
}

RangeHeader goRangeFallbackHeader(const std::vector<Lexeme>& tokens) {
  RangeHeader header;
  std::size_t range = tokens.size();
  std::string name;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Text == "range") {
      range = i;
      break;
    }
    if (i > 0 && tokens[i].Class == TokenIdentifier && tokens[i].Text != "var") name = tokens[i].Text;
  }
  if (range + 1 >= tokens.size()) return header;
  for (std::size_t i = range + 1; i < tokens.size(); ++i) {
    if (tokens[i].Class == TokenIdentifier) {
      header.name = name;
      header.sequence = tokens[i].Text;
      return header;
    }
  }
  return header;
}

PrintCall printExpression(std::string_view text, std::string_view source) {
  PrintCall call;
  std::string_view t = text;
  if (HasSuffix(t, ";")) t.remove_suffix(1);
  t = Trim(t);
  const std::string l = LowerText(t);
  if ((Contains(l, "cout") || Contains(l, "cerr") || Contains(l, "clog")) && Contains(t, "<<")) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t at = t.find("<<"); at != std::string_view::npos; at = t.find("<<", from)) {
      parts.push_back(t.substr(from, at - from));
      from = at + 2;
    }
    parts.push_back(t.substr(from));
    if (parts.size() > 1) {
      call.argument = std::string(Trim(parts[1]));
      call.ok = true;
      return call;
    }
  }
  if (HasPrefix(l, "echo ")) {
    call.argument = std::string(Trim(t.substr(5)));
    call.ok = true;
    return call;
  }
  const std::size_t open = t.find('(');
  const std::size_t close = t.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || open >= close) return call;
  const std::string_view raw_head = Trim(t.substr(0, open));
  const std::string head = LowerText(raw_head);
  std::string bare;
  for (char c : head) {
    if (c != '!') bare.push_back(c);
  }
  // Outside R also the prints that name their stream (stdout.write,
  // System.Console.Write, stderr.write) and C's puts.
  const bool streams = !source.empty() && !IsLanguage(source, LanguageId::R) &&
                       (HasSuffix(bare, ".write") || HasSuffix(bare, "out.format") || bare == "puts" || bare == "std::puts");
  if (!Contains(bare, "print") && !HasSuffix(bare, "writeline") && bare != "console.write" && !streams) return call;
  // The result of the call is assigned (s = sprintf(...), s += sprintf(...)):
  // an assignment, not a print statement.
  for (const Lexeme& tok : Tokenize("r", raw_head)) {
    if (tok.Class == TokenOperator && (IsBindingText(tok.Text) || IsCompoundAssignment(tok.Text))) return call;
  }
  const std::string_view inside = t.substr(open + 1, close - open - 1);
  const std::vector<std::string> args = splitTopLevel(inside, U',');
  call.ok = true;
  if (HasPrefix(bare, "printf") && args.size() >= 2) {
    call.argument = std::string(Trim(args.back()));
  } else if (Contains(head, "println!") && args.size() >= 2) {
    call.argument = std::string(Trim(args.back()));
  } else if (!Contains(l, "std.debug.print") || args.size() < 2) {
    call.argument = std::string(Trim(inside));
  } else {
    std::string_view last = Trim(args.back());
    if (HasPrefix(last, ".{")) last.remove_prefix(2);
    if (HasSuffix(last, "}")) last.remove_suffix(1);
    // Nothing to fill in (.{}): the format text itself is what is printed.
    if (Trim(last).empty()) last = Trim(args.front());
    call.argument = std::string(last);
  }
  return call;
}

Assignment assignmentExpression(std::string_view source, const std::vector<Lexeme>& tokens, std::string_view text) {
  Assignment result;
  int depth = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Lexeme& t = tokens[i];
    if (t.Class == TokenDelimiter) {
      if (t.Text == "(" || t.Text == "[" || t.Text == "{") {
        ++depth;
      } else if ((t.Text == ")" || t.Text == "]" || t.Text == "}") && depth > 0) {
        --depth;
      }
      continue;
    }
    if (depth != 0 || t.Class != TokenOperator || !IsBindingText(t.Text)) continue;
    if (GluedToOperator(tokens, i)) return Assignment{};
    const SubscriptTarget sub = SubscriptBefore(source, tokens, i);
    if (sub.first >= 0) {
      result.target = JoinTokens(tokens, static_cast<std::size_t>(sub.first), i);
      result.subscript = true;
    } else if (sub.declared >= 0) {
      result.target = tokens[static_cast<std::size_t>(sub.declared)].Text;
    } else if (const int annotated = annotatedName(source, tokens, i); annotated >= 0) {
      result.target = tokens[static_cast<std::size_t>(annotated)].Text;
    } else {
      for (std::size_t k = i; k-- > 0;) {
        const Lexeme& before = tokens[k];
        if (before.Class == TokenIdentifier && !isTypeWord(source, before.Text) && !EqualFold(before.Text, "global")) {
          result.target = before.Text;
          break;
        }
      }
      if (result.target.empty()) return Assignment{};
    }
    const std::size_t at = text.find(t.Text);
    if (at == std::string_view::npos) return Assignment{};
    result.value = std::string(Trim(text.substr(at + t.Text.size())));
    result.ok = true;
    return result;
  }
  return result;
}

int annotatedName(std::string_view source, const std::vector<Lexeme>& tokens, std::size_t end) {
  for (std::size_t i = 1; i < end && i < tokens.size(); ++i) {
    if (tokens[i].Text != ":" || tokens[i].Class == TokenString) continue;
    const Lexeme& name = tokens[i - 1];
    if (name.Class != TokenIdentifier) return -1;
    std::size_t k = i - 1;
    while (k > 0 && tokens[k - 1].Class == TokenIdentifier && isBindingModifier(source, tokens[k - 1].Text)) --k;
    // The name opens the statement or follows its binding words only.
    return k == 0 && (k < i - 1 || i == 1) ? static_cast<int>(i - 1) : -1;
  }
  return -1;
}

bool isEmptyCompoundStatement(std::string_view text) {
  std::string_view t = Trim(text);
  if (t.size() < 2 || t.front() != '{' || t.back() != '}') return false;
  std::size_t a = t.find_first_not_of("{}");
  if (a == std::string_view::npos) return true;
  std::size_t b = t.find_last_not_of("{}");
  return Trim(t.substr(a, b - a + 1)).empty();
}

bool structuralPunctuationOnly(std::string_view text) {
  if (Trim(text).empty()) return true;
  for (char c : text) {
    if (std::string_view("(),:;[]{}").find(c) == std::string_view::npos) return false;
  }
  return true;
}

}  // namespace qm::matrixir
