#include "matrixir/value_kinds.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <set>
#include <utility>

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/normalize.h"
#include "matrixir/statement_events.h"
#include "matrixir/statement_shapes.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "matrixir/token_structure.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

using tokens::Closes;
using tokens::IsDelim;
using tokens::IsOp;
using tokens::Opens;
using tokens::Tokens;

// Placeholders while rewriting: a division already written as truncating,
// and its trunc call (both become R text at the end).
constexpr std::string_view kDivided = "__qm_tdiv__";
constexpr std::string_view kTrunc = "__qm_trunc__";
// Expressions nested deeper are refused rather than followed.
constexpr int kMaxDepth = 200;


// Languages whose "+" joins texts. In C++ only a std::string joins: a
// string literal there is an array of characters (see TextLiteral).
bool Concatenates(std::string_view source) {
  return IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::CSharp) ||
         IsLanguage(source, LanguageId::Kotlin) || IsLanguage(source, LanguageId::Swift) ||
         IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Go) ||
         IsLanguage(source, LanguageId::Rust) || IsLanguage(source, LanguageId::Cpp);
}
// Languages whose "/" between integers truncates (the grammar profile says so).
bool Truncates(std::string_view source) {
  std::optional<LanguageId> id = LanguageNamed(source);
  return id && Info(*id).HasGrammar(GrammarAxis::IntegerSlashTruncates);
}
bool Dynamic(std::string_view source) {
  return IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Julia) ||
         IsLanguage(source, LanguageId::R);
}

// A literal of text: single quotes write a character (a number in
// arithmetic) everywhere but in Python, Julia's strings aside. A C++ string
// literal is an array of characters, which "+" does not join ("ab" + 1 is
// "b"): a text there is a std::string.
bool TextLiteral(std::string_view source, std::string_view text) {
  if (IsLanguage(source, LanguageId::Cpp)) return false;
  if (!HasPrefix(text, "'")) return true;
  return IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::R) ||
         IsLanguage(source, LanguageId::Nim);
}

ValueKind NumberKind(std::string_view text) {
  if (HasPrefix(text, "0x") || HasPrefix(text, "0X")) return ValueKind::Integer;
  if (text.find_first_of(".eE") != std::string_view::npos || HasSuffix(text, "f") || HasSuffix(text, "F")) {
    return ValueKind::Float;
  }
  return ValueKind::Integer;
}

// The kind of the values a type names (the first word that says one).
ValueKind TypeKind(std::string_view source, const Tokens& type) {
  static constexpr std::string_view kIntegers[] = {
      "int",      "long",     "short",   "byte",   "sbyte",   "ushort",  "uint",    "ulong",   "unsigned",
      "signed",   "size_t",   "ssize_t", "int8_t", "int16_t", "int32_t", "int64_t", "uint8_t", "uint16_t",
      "uint32_t", "uint64_t", "i8",      "i16",    "i32",     "i64",     "i128",    "u8",      "u16",
      "u32",      "u64",      "u128",    "isize",  "usize",   "int8",    "int16",   "int32",   "int64",
      "uint8",    "uint16",   "uint32",  "uint64", "uintptr", "rune",    "integer"};
  static constexpr std::string_view kFloats[] = {"float", "double",  "float32", "float64", "f32",
                                                 "f64",   "decimal", "cgfloat", "real"};
  static constexpr std::string_view kTexts[] = {"string", "str", "std::string"};
  // A pointer of the C family holds no number: a pointer to char is a
  // text (char *name = "bob"), any other pointer of no kind known here.
  const bool c = IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp);
  if (c) {
    bool pointer = false;
    bool character = false;
    for (const Lexeme& t : type) {
      pointer = pointer || IsOp(t, "*");
      character = character || (t.Class == TokenIdentifier && t.Text == "char");
    }
    if (pointer) return character ? ValueKind::Text : ValueKind::Unknown;
  }
  for (const Lexeme& t : type) {
    if (t.Class != TokenIdentifier) continue;
    const std::string w = LowerText(t.Text);
    if (w == "const" || w == "mut" || w == "static" || w == "final" || w == "var" || w == "let" || w == "val") continue;
    // C++'s std:: qualifier: the type is the word after it.
    if (w == "std") continue;
    for (auto k : kIntegers) {
      if (w == k) return ValueKind::Integer;
    }
    if (w == "char" && (IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp)))
      return ValueKind::Integer;
    for (auto k : kFloats) {
      if (w == k) return ValueKind::Float;
    }
    for (auto k : kTexts) {
      if (w == k) return ValueKind::Text;
    }
    return ValueKind::Unknown;
  }
  return ValueKind::Unknown;
}

// The kind of the elements a generic list type holds (List<Integer>,
// ArrayList<Long>, MutableList<Int>, Vec<i64>, seq[int]): the kind its
// type argument names; Unknown for any other type (a map's, a list of
// lists).
ValueKind ListElementKind(std::string_view source, const Tokens& type) {
  static constexpr std::string_view kLists[] = {"list", "arraylist", "linkedlist", "mutablelist",
                                                "array", "vec",       "seq",        "vector"};
  std::size_t head = 0;
  while (head < type.size() && (type[head].Class != TokenIdentifier || isBindingModifier(source, type[head].Text) ||
                                type[head].Text == "std" || type[head].Text == "final")) {
    ++head;
  }
  if (head + 1 >= type.size()) return ValueKind::Unknown;
  std::string word = LowerText(type[head].Text);
  if (HasPrefix(word, "std::")) word.erase(0, 5);
  bool list = false;
  for (std::string_view w : kLists) list = list || word == w;
  if (!list) return ValueKind::Unknown;
  return TypeKind(source, Tokens(type.begin() + static_cast<std::ptrdiff_t>(head) + 1, type.end()));
}

// The kind a declaration of `name` with `type` gives it: the type's, or,
// for a sequence, its elements' (the kind of a sequence is that of its
// elements).
ValueKind DeclaredKind(std::string_view source, const Tokens& type, bool sequence) {
  const ValueKind kind = TypeKind(source, type);
  if (kind != ValueKind::Unknown || !sequence) return kind;
  return ListElementKind(source, type);
}

// Whether a type names a 32-bit float: float in Java and C# (in C and C++
// a float prints through printf's double), Float in Kotlin and Swift, f32
// in Rust and Zig, float32 in Go and Nim.
bool SingleType(std::string_view source, const Tokens& type) {
  const std::optional<LanguageId> id = LanguageNamed(source);
  if (!id) return false;
  for (const Lexeme& t : type) {
    if (t.Class != TokenIdentifier) continue;
    const std::string& w = t.Text;
    if (w == "const" || w == "mut" || w == "static" || w == "final" || w == "var" || w == "let" || w == "val") continue;
    switch (*id) {
      case LanguageId::Java:
      case LanguageId::CSharp: return w == "float";
      case LanguageId::Kotlin:
      case LanguageId::Swift: return w == "Float";
      case LanguageId::Rust:
      case LanguageId::Zig: return w == "f32";
      case LanguageId::Go:
      case LanguageId::Nim: return w == "float32";
      default: return false;
    }
  }
  return false;
}

// Whether a number literal of `source` is a 32-bit float by its suffix
// (0.1f, 0.1f32).
bool SingleLiteral(std::string_view source, std::string_view text) {
  if (HasPrefix(text, "0x") || HasPrefix(text, "0X")) return false;
  if (IsLanguage(source, LanguageId::Rust)) return HasSuffix(text, "f32");
  if (IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::CSharp) ||
      IsLanguage(source, LanguageId::Kotlin)) {
    return HasSuffix(text, "f") || HasSuffix(text, "F");
  }
  return false;
}

// Whether a float literal without a suffix takes the type of the other
// operand (Rust, Go, Swift, Nim, Zig), where Java's, C#'s and Kotlin's is
// a double.
bool AdaptingLiterals(std::string_view source) {
  return IsLanguage(source, LanguageId::Rust) || IsLanguage(source, LanguageId::Go) ||
         IsLanguage(source, LanguageId::Swift) || IsLanguage(source, LanguageId::Nim) ||
         IsLanguage(source, LanguageId::Zig);
}

// The kind of a call's result by the callee's name: lengths (a member
// already written as R's length or nchar call too) are integers,
// conversions to text are text.
ValueKind CallKind(std::string_view callee) {
  const std::string c = LowerText(callee);
  if (c == kTrunc || c == "len" || c == "length" || c == "nchar" || c == "int" || HasSuffix(c, ".size") || HasSuffix(c, ".len") ||
      HasSuffix(c, ".length") || HasSuffix(c, ".count")) {
    return ValueKind::Integer;
  }
  if (c == "str" || c == "string" || c == "string.valueof" || c == "integer.tostring" || c == "strconv.itoa" ||
      HasPrefix(c, "fmt.sprint") || HasSuffix(c, ".tostring") || HasSuffix(c, ".to_string") || c == "string.format" || c == "paste0" ||
      c == "to_string" || c == "std::to_string") {
    return ValueKind::Text;
  }
  if (c == "float" || c == "double" || c == "as.numeric") return ValueKind::Float;
  if (c == "as.integer") return ValueKind::Integer;
  return ValueKind::Unknown;
}

// The kind of a read of one element of a list by its get method
// (ys.get(i), of Java's and Kotlin's lists): the list's kind; Unknown for
// any other call.
ValueKind ElementGetKind(std::string_view callee, const ValueKinds& kinds) {
  constexpr std::string_view kGet = ".get";
  if (!HasSuffix(callee, kGet) || callee.size() == kGet.size()) return ValueKind::Unknown;
  const std::string_view list = callee.substr(0, callee.size() - kGet.size());
  return kinds.Sequence(list) ? kinds.Of(list) : ValueKind::Unknown;
}

// The kind of a call of a Python built-in number function (math's
// functions, abs, round), from its arguments' kinds; Unknown for any other.
ValueKind PythonNumberCallKind(std::string_view callee, const std::vector<ValueKind>& arguments) {
  std::string_view c = callee;
  if (HasPrefix(c, "math.")) c.remove_prefix(5);
  static constexpr std::string_view kFloats[] = {"sqrt", "exp", "log", "log10", "log2", "sin", "cos",
                                                 "tan", "atan", "atan2", "hypot", "fabs"};
  for (std::string_view f : kFloats) {
    if (c == f && !arguments.empty()) return ValueKind::Float;
  }
  const bool number = !arguments.empty() &&
                      (arguments.front() == ValueKind::Integer || arguments.front() == ValueKind::Float);
  if ((c == "floor" || c == "ceil") && HasPrefix(callee, "math.") && arguments.size() == 1 && number) {
    return ValueKind::Integer;
  }
  if (c == callee && c == "abs" && arguments.size() == 1 && number) return arguments.front();
  if (c == callee && c == "round" && number) {
    if (arguments.size() == 1) return ValueKind::Integer;
    if (arguments.size() == 2 && arguments[1] == ValueKind::Integer) return arguments.front();
  }
  return ValueKind::Unknown;
}

// Index of the bracket that closes the one at `open`, or -1.
int Matching(const Tokens& t, int open) {
  const std::size_t close = tokens::Matching(t, static_cast<std::size_t>(open));
  return close < t.size() ? static_cast<int>(close) : -1;
}

ValueKind Combine(ValueKind a, ValueKind b) {
  if (a == ValueKind::Unknown || b == ValueKind::Unknown) return ValueKind::Unknown;
  if (a == ValueKind::Text || b == ValueKind::Text) return ValueKind::Text;
  if (a == ValueKind::Float || b == ValueKind::Float) return ValueKind::Float;
  return ValueKind::Integer;
}

bool EndsOperand(const Lexeme& t) {
  return t.Class == TokenIdentifier || t.Class == TokenNumber || t.Class == TokenString || IsDelim(t, ")") ||
         IsDelim(t, "]");
}

// The tokens from `from` to `to` (exclusive) as text, one blank wherever
// the source had a gap.
std::string Text(const Tokens& t, int from, int to) {
  return joinTokenText(t, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
}

// The first index of the operand that ends just before `at` (a "/"): a
// primary (name, number, call, subscript or group), then further primaries
// joined by "*", "/" or "%" (they bind alike and from the left), then a
// sign.
int LeftOperand(const Tokens& t, int at) {
  int i = at - 1;
  while (i >= 0) {
    // One primary ending at i.
    while (i >= 0 && Closes(t[static_cast<std::size_t>(i)])) {
      int depth = 0;
      int j = i;
      for (; j >= 0; --j) {
        if (Closes(t[static_cast<std::size_t>(j)])) ++depth;
        if (Opens(t[static_cast<std::size_t>(j)]) && --depth == 0) break;
      }
      if (j < 0) return -1;
      i = j - 1;
      if (i < 0 ||
          !(t[static_cast<std::size_t>(i)].Class == TokenIdentifier || Closes(t[static_cast<std::size_t>(i)]))) {
        return j;
      }
    }
    if (i < 0) return -1;
    const Lexeme& p = t[static_cast<std::size_t>(i)];
    if (p.Class != TokenIdentifier && p.Class != TokenNumber) return -1;
    int first = i;
    const Lexeme* before = i > 0 ? &t[static_cast<std::size_t>(i - 1)] : nullptr;
    if (before != nullptr && (IsOp(*before, "*") || IsOp(*before, "/") || IsOp(*before, "%") ||
                              (before->Class == TokenIdentifier && before->Text == kDivided))) {
      i -= 2;
      continue;
    }
    if (before != nullptr && (IsOp(*before, "-") || IsOp(*before, "+")) &&
        (i < 2 || !EndsOperand(t[static_cast<std::size_t>(i - 2)]))) {
      first = i - 1;
    }
    return first;
  }
  return -1;
}

// The index just past the operand that starts at `at` (after a "/"): a
// sign, then a primary with its calls and subscripts.
int RightOperand(const Tokens& t, int at) {
  int i = at;
  const int n = static_cast<int>(t.size());
  while (i < n && (IsOp(t[static_cast<std::size_t>(i)], "-") || IsOp(t[static_cast<std::size_t>(i)], "+"))) ++i;
  if (i >= n) return -1;
  if (IsDelim(t[static_cast<std::size_t>(i)], "(")) {
    const int close = Matching(t, i);
    return close < 0 ? -1 : close + 1;
  }
  if (t[static_cast<std::size_t>(i)].Class != TokenIdentifier && t[static_cast<std::size_t>(i)].Class != TokenNumber) {
    return -1;
  }
  ++i;
  while (i < n && (IsDelim(t[static_cast<std::size_t>(i)], "(") || IsDelim(t[static_cast<std::size_t>(i)], "["))) {
    const int close = Matching(t, i);
    if (close < 0) return -1;
    i = close + 1;
  }
  return i;
}

// Divisions and remainders between integers, right to left, until none is
// left to write.
std::string TruncatingDivisions(std::string_view source, std::string text, const ValueKinds& kinds) {
  std::size_t skipped = 0;
  while (true) {
    const Tokens t = significant(Tokenize(source, text));
    std::vector<int> slashes;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (IsOp(t[i], "/") || IsOp(t[i], "%")) slashes.push_back(static_cast<int>(i));
    }
    if (skipped >= slashes.size()) break;
    const int at = slashes[slashes.size() - 1 - skipped];
    const int left = LeftOperand(t, at);
    const int right = RightOperand(t, at + 1);
    if (left < 0 || right < 0) {
      ++skipped;
      continue;
    }
    const Tokens l(t.begin() + left, t.begin() + at);
    const Tokens r(t.begin() + at + 1, t.begin() + right);
    const bool literals = l.size() == 1 && r.size() == 1 && l[0].Class == TokenNumber && r[0].Class == TokenNumber;
    const bool remainder = IsOp(t[static_cast<std::size_t>(at)], "%");
    // The remainder repeats its operands: only operands without effects.
    bool calls = false;
    for (int k = left; k + 1 < right; ++k) {
      calls = calls || (t[static_cast<std::size_t>(k)].Class == TokenIdentifier &&
                        IsDelim(t[static_cast<std::size_t>(k) + 1], "(") &&
                        CallKind(t[static_cast<std::size_t>(k)].Text) != ValueKind::Integer &&
                        ElementGetKind(t[static_cast<std::size_t>(k)].Text, kinds) == ValueKind::Unknown);
    }
    if (literals || (remainder && calls) || expressionKind(source, l, kinds) != ValueKind::Integer ||
        expressionKind(source, r, kinds) != ValueKind::Integer) {
      ++skipped;
      continue;
    }
    // An operand of more than one token is wrapped, unless it is a group already.
    auto operand = [&](int from, int to) {
      const bool group = IsDelim(t[static_cast<std::size_t>(from)], "(") && Matching(t, from) == to - 1;
      return to - from == 1 || group ? Text(t, from, to) : "(" + Text(t, from, to) + ")";
    };
    const std::string a = operand(left, at);
    const std::string b = operand(at + 1, right);
    const std::string quotient = std::string(kTrunc) + "(" + a + " " + std::string(kDivided) + " " + b + ")";
    // The remainder takes the sign of the dividend, as the quotient truncates.
    const std::string written = remainder ? "(" + a + " - " + quotient + " * " + b + ")" : quotient;
    RuneText runes(text);
    text = std::string(runes.Slice(0, t[static_cast<std::size_t>(left)].Start)) + written +
           std::string(runes.Slice(t[static_cast<std::size_t>(right - 1)].End, runes.size()));
  }
  text = replaceWord(text, kDivided, "/");
  return replaceWord(text, kTrunc, "trunc");
}

bool BinaryPlus(const Tokens& t, std::size_t i) { return IsOp(t[i], "+") && i > 0 && EndsOperand(t[i - 1]); }

// Whether the operator t[at] is a prefix one (a sign, a negation) of the
// operand after it: "!" or "-" first in an operand that starts at `from`
// or after another operator.
bool PrefixOperator(const Tokens& t, int from, int at) {
  const Lexeme& x = t[static_cast<std::size_t>(at)];
  if (!(IsOp(x, "!") || IsOp(x, "-") || IsOp(x, "+"))) return false;
  return at == from || !EndsOperand(t[static_cast<std::size_t>(at) - 1]);
}

// The "+" chains of t[from, to) with a text operand as paste0 calls.
Result<std::string> Concatenation(std::string_view source, const Tokens& t, int from, int to, const ValueKinds& kinds,
                                  int depth);

// t[from, to) as text, groups rewritten inside.
Result<std::string> Groups(std::string_view source, const Tokens& t, int from, int to, const ValueKinds& kinds,
                           int depth) {
  std::string out;
  for (int i = from; i < to; ++i) {
    const Lexeme& x = t[static_cast<std::size_t>(i)];
    if (i > from && x.Start > t[static_cast<std::size_t>(i - 1)].End) out.push_back(' ');
    if (!Opens(x)) {
      out += x.Text;
      continue;
    }
    const int close = Matching(t, i);
    if (close < 0 || close >= to) {
      out += Text(t, i, to);
      return out;
    }
    QM_TRY_ASSIGN(std::string inner, Concatenation(source, t, i + 1, close, kinds, depth + 1));
    out += x.Text + inner + t[static_cast<std::size_t>(close)].Text;
    i = close;
  }
  return out;
}

Result<std::string> Concatenation(std::string_view source, const Tokens& t, int from, int to, const ValueKinds& kinds,
                                  int depth) {
  if (depth > kMaxDepth) return Errorf("expression nesting exceeds %d levels", static_cast<int64_t>(kMaxDepth));
  std::string out;
  int item = from;
  int level = 0;
  for (int i = from; i <= to; ++i) {
    const bool end = i == to;
    if (!end) {
      const Lexeme& x = t[static_cast<std::size_t>(i)];
      if (Opens(x)) ++level;
      if (Closes(x)) --level;
      if (level != 0 || !IsDelim(x, ",")) continue;
    }
    // One comma-separated item: t[item, i).
    std::vector<int> pluses;
    bool other = false;
    int inner = 0;
    for (int k = item; k < i; ++k) {
      const Lexeme& x = t[static_cast<std::size_t>(k)];
      if (Opens(x)) ++inner;
      if (Closes(x)) --inner;
      if (inner != 0 || x.Class != TokenOperator) continue;
      if (BinaryPlus(t, static_cast<std::size_t>(k))) {
        pluses.push_back(k);
      } else if (!(IsOp(x, "*") || IsOp(x, "/") || IsOp(x, "%") || IsOp(x, "-") || IsOp(x, ".") || IsOp(x, "::") ||
                   PrefixOperator(t, item, k))) {
        other = true;
      }
    }
    int text = -1;
    std::vector<std::pair<int, int>> terms;
    if (!pluses.empty()) {
      int start = item;
      for (int p : pluses) {
        terms.emplace_back(start, p);
        start = p + 1;
      }
      terms.emplace_back(start, i);
      for (std::size_t k = 0; k < terms.size() && text < 0; ++k) {
        const Tokens term(t.begin() + terms[k].first, t.begin() + terms[k].second);
        if (expressionKind(source, term, kinds) == ValueKind::Text) text = static_cast<int>(k);
      }
    }
    if (text < 0) {
      QM_TRY_ASSIGN(std::string plain, Groups(source, t, item, i, kinds, depth));
      out += plain;
    } else {
      if (other) {
        return Errorf("the text concatenation in %q is mixed with other operators", Text(t, item, i));
      }
      std::vector<std::string> pieces;
      if (text > 0) {
        QM_TRY_ASSIGN(std::string sum, Groups(source, t, terms[0].first,
                                              terms[static_cast<std::size_t>(text) - 1].second, kinds, depth));
        pieces.push_back(sum);
      }
      // A subtraction after the text would take a number from a text; a
      // sign, or a subtraction inside a group or a call's arguments, is
      // part of its operand.
      for (std::size_t k = static_cast<std::size_t>(text); k < terms.size(); ++k) {
        int nested = 0;
        for (int j = terms[k].first; j < terms[k].second; ++j) {
          const Lexeme& x = t[static_cast<std::size_t>(j)];
          if (Opens(x)) ++nested;
          if (Closes(x)) --nested;
          if (nested == 0 && IsOp(x, "-") && !PrefixOperator(t, terms[k].first, j)) {
            return Errorf("the text concatenation in %q is mixed with other operators", Text(t, item, i));
          }
        }
        QM_TRY_ASSIGN(std::string piece, Groups(source, t, terms[k].first, terms[k].second, kinds, depth));
        pieces.push_back(piece);
      }
      std::string call = "paste0(";
      for (std::size_t k = 0; k < pieces.size(); ++k) call += (k > 0 ? ", " : "") + pieces[k];
      out += call + ")";
    }
    if (!end) out += ", ";
    item = i + 1;
  }
  return out;
}

// A "+" with a text operand next to it anywhere in the expression.
bool HasTextPlus(std::string_view source, const Tokens& t, const ValueKinds& kinds) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (!BinaryPlus(t, i)) continue;
    for (const Lexeme* side : {&t[i - 1], i + 1 < t.size() ? &t[i + 1] : nullptr}) {
      if (side == nullptr) continue;
      if (side->Class == TokenString && TextLiteral(source, side->Text)) return true;
      if (side->Class == TokenIdentifier && kinds.Of(side->Text) == ValueKind::Text) return true;
    }
    // A conversion call or group on either side.
    if (IsDelim(t[i - 1], ")")) return true;
    if (i + 1 < t.size() && t[i + 1].Class == TokenIdentifier && CallKind(t[i + 1].Text) == ValueKind::Text) {
      return true;
    }
  }
  return false;
}

// The operator that joins lists, by language ("" where the canonical text
// reads none: Julia's "+" of arrays adds their elements as R's does).
std::string_view JoinOperator(std::string_view source) {
  if (IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Kotlin) ||
      IsLanguage(source, LanguageId::Swift)) {
    return "+";
  }
  if (IsLanguage(source, LanguageId::Nim)) return "&";
  return "";
}

// Calls that make a list, by the callee's name (c: a join written already).
bool ListMaker(std::string_view source, std::string_view callee) {
  if (callee == "c") return true;
  if (IsLanguage(source, LanguageId::Python)) return callee == "list" || callee == "sorted";
  if (IsLanguage(source, LanguageId::Kotlin)) {
    return callee == "listOf" || callee == "mutableListOf" || callee == "arrayListOf" || callee == "toList";
  }
  return false;
}

// Words that end an operand where the chain of a join stops.
bool SeparatingWord(const Lexeme& t) {
  static const std::set<std::string, std::less<>> kWords = {
      "and", "or",     "not",  "in",   "is", "if",    "else",   "for",   "lambda", "return", "yield",
      "until", "downTo", "step", "to", "notin", "of", "as", "await", "assert", "while", "elif", "print"};
  return t.Class == TokenIdentifier && kWords.count(t.Text) > 0;
}

using Units = std::vector<Tokens>;

// A unit that ends an operand (a name, a literal, a closed group).
bool EndsOperandUnit(const Tokens& u) { return !u.empty() && EndsOperand(u.back()) && !SeparatingWord(u.back()); }

bool SingleOp(const Tokens& u, std::string_view op) { return u.size() == 1 && IsOp(u[0], op); }

// One unit outside the expression chains: a delimiter, a comparison,
// assignment or logical operator, a keyword.
bool SeparatorUnit(std::string_view source, const Tokens& u) {
  if (u.size() != 1) return false;
  const Lexeme& x = u[0];
  if (x.Class == TokenDelimiter) return x.Text != ".";
  if (x.Class == TokenOperator) {
    static const std::set<std::string, std::less<>> kInside = {"+", "-", "*", "/", "%", "**", "//", ".", "::",
                                                               "!!", "?."};
    if (IsLanguage(source, LanguageId::Nim) && x.Text == "&") return false;
    return kInside.count(x.Text) == 0;
  }
  return SeparatingWord(x);
}

Tokens Flat(const Units& units, std::size_t from, std::size_t to) {
  Tokens out;
  for (std::size_t i = from; i < to; ++i) out.insert(out.end(), units[i].begin(), units[i].end());
  return out;
}

// The term (units of one operand of a join) is a list: a list literal, a
// name holding one, a list-making call, a group holding one of these.
bool ListTerm(std::string_view source, const Units& term, const ValueKinds& kinds) {
  if (term.empty()) return false;
  const Tokens& f = term.front();
  if (term.size() == 1) {
    if (f.size() == 1) return f[0].Class == TokenIdentifier && kinds.Sequence(f[0].Text);
    if (IsDelim(f.front(), "[")) return true;
    if (IsDelim(f.front(), "(")) {
      const Tokens inner(f.begin() + 1, f.end() - 1);
      Units units;
      for (std::size_t i = 0; i < inner.size(); ++i) {
        std::size_t end = Opens(inner[i]) ? std::min(tokens::Matching(inner, i), inner.size() - 1) : i;
        units.emplace_back(inner.begin() + static_cast<std::ptrdiff_t>(i),
                           inner.begin() + static_cast<std::ptrdiff_t>(end) + 1);
        i = end;
      }
      return units.size() <= 2 && ListTerm(source, units, kinds);
    }
    return false;
  }
  // A call: callee, Kotlin's type arguments, the arguments.
  if (f.size() != 1 || f[0].Class != TokenIdentifier ||
      !(ListMaker(source, f[0].Text) || kinds.ListFunction(f[0].Text))) {
    return false;
  }
  std::size_t i = 1;
  if (i < term.size() && SingleOp(term[i], "<")) {
    while (i < term.size() && !SingleOp(term[i], ">")) ++i;
    ++i;
  }
  return i + 1 == term.size() && IsDelim(term[i].front(), "(");
}

// Splits units at the binary operators `ops` (their positions in `at`).
std::vector<std::pair<std::size_t, std::size_t>> Terms(const Units& units, std::initializer_list<std::string_view> ops,
                                                       std::vector<std::size_t>* at = nullptr) {
  std::vector<std::pair<std::size_t, std::size_t>> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < units.size(); ++i) {
    bool split = false;
    for (std::string_view op : ops) split = split || SingleOp(units[i], op);
    if (!split || i == 0 || !EndsOperandUnit(units[i - 1])) continue;
    out.emplace_back(start, i);
    if (at != nullptr) at->push_back(i);
    start = i + 1;
  }
  out.emplace_back(start, units.size());
  return out;
}

// The arguments a piece of a join gives to c(): a list literal its
// elements (an empty one none), a group or a join written already what it
// holds, any other piece itself.
Tokens JoinArguments(const Tokens& piece) {
  auto whole = [&](std::size_t open) {
    return piece.size() > open + 1 && Opens(piece[open]) && tokens::Matching(piece, open) == piece.size() - 1;
  };
  const Tokens inside = whole(0) ? Tokens(piece.begin() + 1, piece.end() - 1) : Tokens();
  if (whole(0) && IsDelim(piece.front(), "[") && tokens::TopLevel(inside, "for", true) == std::string::npos) {
    return inside;
  }
  if (whole(0) && IsDelim(piece.front(), "(") && !inside.empty() && tokens::TopLevel(inside, ",") == std::string::npos) {
    return JoinArguments(inside);
  }
  if (piece.size() > 2 && tokens::IsWord(piece.front(), "c") && IsDelim(piece[1], "(") && whole(1)) {
    return Tokens(piece.begin() + 2, piece.end() - 1);
  }
  return piece;
}

// c(a, b, ...) of the pieces, in place of the source's [at, end). The
// pieces keep their own spacing; each is placed one blank after the comma
// before it.
Tokens JoinCall(const std::vector<Tokens>& pieces, int at, int end) {
  Tokens out{madeLexeme(TokenIdentifier, "c", at), madeLexeme(TokenDelimiter, "(", at)};
  int cursor = at;
  bool first = true;
  for (const Tokens& piece : pieces) {
    const Tokens args = JoinArguments(piece);
    if (args.empty()) continue;
    if (!first) {
      out.push_back(madeLexeme(TokenDelimiter, ",", cursor));
      ++cursor;
    }
    first = false;
    const int shift = cursor - args.front().Start;
    for (Lexeme x : args) {
      x.Start += shift;
      x.End += shift;
      out.push_back(std::move(x));
    }
    cursor = out.back().End;
  }
  out.push_back(madeLexeme(TokenDelimiter, ")", cursor));
  // What follows keeps its distance from the source's text.
  out.back().End = end;
  return out;
}

// A group or literal evaluated again when written several times: no call in it.
bool Repeatable(const Tokens& t) {
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i].Class == TokenIdentifier && IsDelim(t[i + 1], "(")) return false;
  }
  return true;
}

// Python's list repetition "xs * k" or "k * xs" as a join of k copies;
// `found` says the term is one.
Result<Tokens> Repetition(std::string_view source, const Units& term, const ValueKinds& kinds, bool& found) {
  found = false;
  if (!IsLanguage(source, LanguageId::Python)) return Tokens();
  std::vector<std::size_t> stars;
  const auto factors = Terms(term, {"*"}, &stars);
  if (factors.size() < 2) return Tokens();
  std::size_t list = factors.size();
  for (std::size_t k = 0; k < factors.size(); ++k) {
    const Units f(term.begin() + static_cast<std::ptrdiff_t>(factors[k].first),
                  term.begin() + static_cast<std::ptrdiff_t>(factors[k].second));
    if (ListTerm(source, f, kinds)) list = k;
  }
  if (list == factors.size()) return Tokens();
  found = true;
  const Tokens all = Flat(term, 0, term.size());
  const std::string text = Text(all, 0, static_cast<int>(all.size()));
  const Tokens listed = Flat(term, factors[list].first, factors[list].second);
  const Tokens count = Flat(term, factors[1 - std::min<std::size_t>(list, 1)].first,
                            factors[1 - std::min<std::size_t>(list, 1)].second);
  constexpr int kMaxCopies = 64;
  int copies = -1;
  if (factors.size() == 2 && count.size() == 1 && count[0].Class == TokenNumber &&
      count[0].Text.find_first_not_of("0123456789") == std::string::npos && count[0].Text.size() <= 2) {
    copies = std::stoi(count[0].Text);
  }
  if (copies < 0 || copies > kMaxCopies || !Repeatable(listed)) {
    return Errorf("the list repetition %q by a count other than a small whole number written out has no "
                  "counterpart in the canonical text",
                  text);
  }
  std::vector<Tokens> pieces(static_cast<std::size_t>(copies), listed);
  return JoinCall(pieces, all.front().Start, all.back().End);
}

// One chain of operands (units between separators) with its joins of
// lists written as c(...).
Result<Tokens> Chain(std::string_view source, const Units& units, const ValueKinds& kinds) {
  const std::string_view join = JoinOperator(source);
  if (units.empty() || join.empty()) return Flat(units, 0, units.size());
  const bool nim = join == "&";
  std::vector<std::size_t> ops;
  const auto terms = nim ? Terms(units, {"&"}, &ops) : Terms(units, {"+", "-"}, &ops);
  std::vector<Tokens> pieces;
  std::vector<bool> lists;
  bool any = false;
  for (const auto& [from, to] : terms) {
    const Units term(units.begin() + static_cast<std::ptrdiff_t>(from), units.begin() + static_cast<std::ptrdiff_t>(to));
    bool repeated = false;
    QM_TRY_ASSIGN(Tokens copies, Repetition(source, term, kinds, repeated));
    const bool list = repeated || ListTerm(source, term, kinds);
    pieces.push_back(repeated ? copies : Flat(term, 0, term.size()));
    lists.push_back(list);
    any = any || list;
  }
  if (!any) return Flat(units, 0, units.size());
  const Tokens all = Flat(units, 0, units.size());
  const std::string text = Text(all, 0, static_cast<int>(all.size()));
  if (terms.size() == 1) return pieces.front();
  for (std::size_t k : ops) {
    if (!SingleOp(units[k], join)) {
      return Errorf("the join of lists in %q is mixed with other operators", text);
    }
  }
  // Kotlin adds an element with "+" and Nim with "&", so the terms after
  // the first list may be elements; a value before the first list would
  // be added to first (or make a text of the list).
  const bool elements = IsLanguage(source, LanguageId::Kotlin) || nim;
  if (elements && !nim && !lists.front()) {
    return Errorf("the join %q begins with a value not known to be a list", text);
  }
  if (!elements) {
    for (std::size_t k = 0; k < lists.size(); ++k) {
      if (lists[k]) continue;
      const Tokens flat = Flat(units, terms[k].first, terms[k].second);
      const std::string term = Text(flat, 0, static_cast<int>(flat.size()));
      return Errorf("the join of lists %q has a term %q not known to be a list", text, term);
    }
  }
  return JoinCall(pieces, all.front().Start, all.back().End);
}

Result<Tokens> ListJoins(std::string_view source, const Tokens& t, std::size_t from, std::size_t to,
                         const ValueKinds& kinds, int depth);

// The value is a join of lists as a whole (xs + ys, [0] * 3) or the call
// of a function returning a list.
bool ListValue(std::string_view source, const Tokens& value, const ValueKinds& kinds) {
  if (value.size() > 2 && value[0].Class == TokenIdentifier && kinds.ListFunction(value[0].Text) &&
      IsDelim(value[1], "(") && tokens::Matching(value, 1) == value.size() - 1) {
    return true;
  }
  if (JoinOperator(source).empty() || value.empty()) return false;
  auto written = ListJoins(source, value, 0, value.size(), kinds, 0);
  if (!written.ok()) return false;
  const Tokens& w = written.value();
  return w.size() > 1 && tokens::IsWord(w.front(), "c") && IsDelim(w[1], "(") && tokens::Matching(w, 1) == w.size() - 1;
}

// t[from, to) with the joins of lists rewritten, groups inside first.
Result<Tokens> ListJoins(std::string_view source, const Tokens& t, std::size_t from, std::size_t to,
                         const ValueKinds& kinds, int depth) {
  if (depth > kMaxDepth) return Errorf("expression nesting exceeds %d levels", static_cast<int64_t>(kMaxDepth));
  Units units;
  for (std::size_t i = from; i < to; ++i) {
    if (!Opens(t[i])) {
      units.push_back({t[i]});
      continue;
    }
    const std::size_t close = tokens::Matching(t, i);
    if (close >= to) {
      units.emplace_back(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(to));
      break;
    }
    QM_TRY_ASSIGN(Tokens inner, ListJoins(source, t, i + 1, close, kinds, depth + 1));
    Tokens unit{t[i]};
    unit.insert(unit.end(), inner.begin(), inner.end());
    unit.push_back(t[close]);
    units.push_back(std::move(unit));
    i = close;
  }
  Tokens out;
  Units chain;
  for (std::size_t i = 0; i <= units.size(); ++i) {
    if (i < units.size() && !SeparatorUnit(source, units[i])) {
      chain.push_back(units[i]);
      continue;
    }
    QM_TRY_ASSIGN(Tokens written, Chain(source, chain, kinds));
    out.insert(out.end(), written.begin(), written.end());
    chain.clear();
    if (i < units.size()) out.insert(out.end(), units[i].begin(), units[i].end());
  }
  return out;
}

// The declared name and type of an assignment target: "x: T" (and Julia's
// "x::T"), "T x" or Go's "var x T"; an empty name when the target is no
// plain declaration (x[i], obj.f).
struct Target {
  std::string name;
  Tokens type;
  bool modifier = false;
};

Target ReadTarget(std::string_view source, const Tokens& t) {
  Target out;
  std::size_t colon = t.size();
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (Opens(t[i]) || IsOp(t[i], ".")) return out;
    if ((t[i].Text == ":" || (IsLanguage(source, LanguageId::Julia) && t[i].Text == "::")) && colon == t.size())
      colon = i;
  }
  Tokens names;
  // C's pointer declarator (char *name): the type keeps the star.
  const Lexeme* star = nullptr;
  for (std::size_t i = 0; i < colon; ++i) {
    if (star == nullptr && IsOp(t[i], "*")) star = &t[i];
    if (t[i].Class != TokenIdentifier) continue;
    if (isBindingModifier(source, t[i].Text) || t[i].Text == "local" || t[i].Text == "global") {
      out.modifier = true;
      continue;
    }
    names.push_back(t[i]);
  }
  if (names.empty()) return out;
  if (colon < t.size()) {
    out.name = names.back().Text;
    out.type.assign(t.begin() + static_cast<std::ptrdiff_t>(colon) + 1, t.end());
  } else if (IsLanguage(source, LanguageId::Go)) {
    out.name = names.front().Text;
    out.type.assign(names.begin() + 1, names.end());
  } else {
    out.name = names.back().Text;
    out.type.assign(names.begin(), names.end() - 1);
    if (star != nullptr && !out.type.empty()) out.type.push_back(*star);
  }
  return out;
}

// A type of sequences: brackets or type arguments ([Int], int[], []int,
// seq[int], Vec<i32>, List<Int>).
bool SequenceType(const Tokens& type) {
  for (const Lexeme& t : type) {
    if (IsDelim(t, "[") || IsOp(t, "<")) return true;
  }
  return false;
}

// The name a declaration of a sequence type gives (int[] xs, xs: [Int],
// List<Integer> ys, Go's xs []int); "" when the type names no sequence.
std::string SequenceTarget(std::string_view source, const Tokens& t) {
  if (!SequenceType(t)) return "";
  std::size_t colon = t.size();
  for (std::size_t i = 0; i < t.size() && colon == t.size(); ++i) {
    if (t[i].Text == ":") colon = i;
  }
  std::string name;
  for (std::size_t i = 0; i < colon; ++i) {
    if (t[i].Class != TokenIdentifier || isBindingModifier(source, t[i].Text)) continue;
    if (IsLanguage(source, LanguageId::Go) && colon == t.size()) return t[i].Text;
    name = t[i].Text;
  }
  return name == "_" ? "" : name;
}

// A value that makes a sequence: a list literal ([1, 2], Nim's @[1, 2],
// Rust's vec![1, 2], Zig's [_]i32{1, 2}, an initialiser list {1, 2}) or
// Kotlin's listOf, arrayOf and their mutable forms.
bool SequenceValue(const Tokens& value) {
  if (value.empty()) return false;
  const Lexeme& f = value.front();
  if (IsDelim(f, "[") || IsDelim(f, "{") || (f.Text == "@" && value.size() > 1 && IsDelim(value[1], "["))) return true;
  // Constructors of lists: Java's new ArrayList<>(), C#'s new List<int>(),
  // new int[] {...}; Java's List.of and Arrays.asList; Rust's Vec::new().
  if (f.Class == TokenIdentifier && f.Text == "new" && value.size() > 2 &&
      (value[1].Text == "ArrayList" || value[1].Text == "LinkedList" || value[1].Text == "List" ||
       IsDelim(value[2], "["))) {
    return true;
  }
  if (f.Class == TokenIdentifier && (f.Text == "List.of" || f.Text == "Arrays.asList")) return true;
  // Julia's empty array of a type: Float64[].
  if (f.Class == TokenIdentifier && value.size() == 3 && IsDelim(value[1], "[") && IsDelim(value[2], "]") &&
      f.End == value[1].Start) {
    return true;
  }
  if (f.Class == TokenIdentifier && f.Text == "Vec" && value.size() > 2 && IsOp(value[1], "::")) return true;
  static constexpr std::string_view kMakers[] = {"vec", "listOf", "mutableListOf", "arrayOf", "intArrayOf",
                                                 "doubleArrayOf", "arrayListOf", "emptyList"};
  for (std::string_view m : kMakers) {
    if (f.Class == TokenIdentifier && f.Text == m) return true;
  }
  return false;
}

void NoteAssignment(std::string_view source, const Tokens& target, const Tokens& value, bool declares,
                    ValueKinds& kinds) {
  const std::string sequence = SequenceTarget(source, target);
  if (!sequence.empty()) kinds.NoteSequence(sequence);
  Target d = ReadTarget(source, target);
  // (An element's store, xs[0] = v, declares nothing.)
  if (d.name.empty() && !sequence.empty() && !target.empty() && target.front().Text != sequence) {
    // An array declared with brackets (int xs[3], int[] xs, var xs [3]int,
    // xs: [i32; 3]): its elements are of the type the other words name.
    Tokens type;
    for (const Lexeme& x : target) {
      if (!(x.Class == TokenIdentifier && x.Text == sequence)) type.push_back(x);
    }
    kinds.Note(sequence, TypeKind(source, type));
    return;
  }
  if (d.name.empty() || d.name == "_") return;
  if (SequenceValue(value) || ListValue(source, value, kinds)) kinds.NoteSequence(d.name);
  if (!d.type.empty()) {
    kinds.Note(d.name, DeclaredKind(source, d.type, sequence == d.name));
    kinds.NoteSingle(d.name, SingleType(source, d.type));
    return;
  }
  if (!(declares || d.modifier || Dynamic(source))) return;
  kinds.NoteTruth(d.name, IsLanguage(source, LanguageId::Python) && truthExpression(value, kinds));
  kinds.Note(d.name, value.empty() ? ValueKind::Unknown : expressionKind(source, value, kinds));
}

// Parameters with declared types: (int a, int b), (a: i32), (a, b int).
void NoteParameters(std::string_view source, const Tokens& t, ValueKinds& kinds) {
  int open = -1;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (IsDelim(t[i], "(")) {
      open = static_cast<int>(i);
      break;
    }
  }
  if (open < 0) return;
  const int close = Matching(t, open);
  if (close < 0) return;
  std::vector<Tokens> params(1);
  int depth = 0;
  for (int i = open + 1; i < close; ++i) {
    const Lexeme& x = t[static_cast<std::size_t>(i)];
    if (Opens(x)) ++depth;
    if (Closes(x)) --depth;
    if (depth == 0 && IsDelim(x, ",")) {
      params.emplace_back();
      continue;
    }
    params.back().push_back(x);
  }
  // A Go parameter without a type takes the type of the next one.
  Tokens pendingType;
  for (auto it = params.rbegin(); it != params.rend(); ++it) {
    Tokens p = *it;
    for (std::size_t i = 0; i < p.size(); ++i) {
      if (IsOp(p[i], "=")) {
        p.resize(i);
        break;
      }
    }
    if (p.empty()) continue;
    const std::string sequence = SequenceTarget(source, p);
    if (!sequence.empty()) kinds.NoteSequence(sequence);
    Target d = ReadTarget(source, p);
    if (IsLanguage(source, LanguageId::Go) && d.type.empty()) d.type = pendingType;
    if (IsLanguage(source, LanguageId::Go)) pendingType = d.type;
    if (!d.name.empty() && d.name != "_" && !d.type.empty()) {
      kinds.Note(d.name, DeclaredKind(source, d.type, sequence == d.name));
      kinds.NoteSingle(d.name, SingleType(source, d.type));
    }
  }
}

// The result type a function header declares: after "->" (Rust, Swift) or
// ":" (Kotlin) past the parameters, Go's words between them and the body,
// or the words before the name in the C family and Java (int f(int a)).
void NoteResultType(std::string_view source, const Tokens& t, ValueKinds& kinds) {
  std::size_t open = 0;
  while (open < t.size() && !IsDelim(t[open], "(")) ++open;
  if (open == 0 || open >= t.size() || t[open - 1].Class != TokenIdentifier) return;
  const std::string& name = t[open - 1].Text;
  const int close = Matching(t, static_cast<int>(open));
  if (close < 0) return;
  Tokens type;
  std::size_t after = static_cast<std::size_t>(close) + 1;
  if (after < t.size() && (IsOp(t[after], "->") || t[after].Text == ":")) ++after;
  for (std::size_t i = after; i < t.size() && !IsDelim(t[i], "{") && !IsOp(t[i], "="); ++i) type.push_back(t[i]);
  if (type.empty() && !IsLanguage(source, LanguageId::Go)) {
    static constexpr std::string_view kModifiers[] = {"public", "private", "protected", "internal", "inline",
                                                      "extern", "override", "virtual", "abstract"};
    for (std::size_t i = 0; i + 1 < open; ++i) {
      bool modifier = false;
      for (std::string_view m : kModifiers) modifier = modifier || t[i].Text == m;
      if (!modifier) type.push_back(t[i]);
    }
  }
  // A result of a sequence type (or C's pointer, a text) is no number.
  if (type.empty() || SequenceType(type)) return;
  for (const Lexeme& x : type) {
    if (IsOp(x, "*") || IsOp(x, "&")) return;
  }
  kinds.NoteResult(name, TypeKind(source, type));
}

int TopLevelBinding(const Tokens& t) {
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth != 0 || t[i].Class != TokenOperator || (t[i].Text != "=" && t[i].Text != ":=")) continue;
    if (i > 0 && t[i - 1].Class == TokenOperator && t[i - 1].End == t[i].Start) return -1;
    return static_cast<int>(i);
  }
  return -1;
}

// The access words, "static" and "final" leading a Java declaration.
std::size_t FieldWords(const Tokens& t) {
  std::size_t words = 0;
  while (words + 1 < t.size() && t[words].Class == TokenIdentifier &&
         (t[words].Text == "public" || t[words].Text == "private" || t[words].Text == "protected" ||
          t[words].Text == "static" || t[words].Text == "final")) {
    ++words;
  }
  return words;
}

// A Java field declared with its value: words of a field, then no "("
// before the first "=".
bool JavaField(std::string_view source, const Tokens& t) {
  if (!IsLanguage(source, LanguageId::Java) || FieldWords(t) == 0) return false;
  for (std::size_t k = FieldWords(t); k < t.size(); ++k) {
    if (IsDelim(t[k], "(")) return false;
    if (IsOp(t[k], "=")) return true;
  }
  return false;
}

void NoteStatement(std::string_view source, const Tokens& raw, std::string_view text, ValueKinds& kinds) {
  Tokens t = raw;
  while (!t.empty() && IsDelim(t.front(), "}")) t.erase(t.begin());
  while (!t.empty() && IsDelim(t.back(), ";")) t.pop_back();
  if (t.empty()) return;
  // A Java field (static final int N = 10) declares its name as a local
  // of its type would.
  if (JavaField(source, t)) t.erase(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(FieldWords(t)));
  const std::string first = LowerText(t.front().Text);
  if ((t.front().Class == TokenIdentifier && isFunctionWord(source, t.front().Text)) || isFunctionHeader(source, t, text)) {
    NoteParameters(source, t, kinds);
    NoteResultType(source, t, kinds);
    if (t.size() > 2 && t.front().Class == TokenIdentifier && isFunctionWord(source, t.front().Text) &&
        t[1].Class == TokenIdentifier && IsDelim(t[2], "(")) {
      kinds.function = t[1].Text;
    }
    return;
  }
  // A function returning a list (a literal, a name holding one, a join).
  if (first == "return" && !kinds.function.empty() && t.size() > 1) {
    const Tokens value(t.begin() + 1, t.end());
    if (SequenceValue(value) || ListValue(source, value, kinds) ||
        (value.size() == 1 && value[0].Class == TokenIdentifier && kinds.Sequence(value[0].Text))) {
      kinds.NoteListFunction(kinds.function);
    }
    return;
  }
  if (first == "for") {
    Tokens clause(t.begin() + 1, t.end());
    if (!clause.empty() && IsDelim(clause.front(), "(")) clause.erase(clause.begin());
    for (std::size_t i = 0; i < clause.size(); ++i) {
      if (IsDelim(clause[i], ";")) {
        clause.resize(i);
        const int eq = TopLevelBinding(clause);
        if (eq > 0) {
          NoteAssignment(source, Tokens(clause.begin(), clause.begin() + eq),
                         Tokens(clause.begin() + eq + 1, clause.end()), true, kinds);
        }
        return;
      }
    }
    // for (int v : xs): the element's name is declared with its type. A
    // type that names no kind (auto, var) is left unnoted, as the name's
    // other declarations decide its kind.
    bool words = false;
    for (const Lexeme& x : clause) words = words || x.Text == "in" || x.Text == "range";
    for (std::size_t i = 2; !words && i < clause.size(); ++i) {
      if (clause[i].Text != ":") continue;
      const auto at = static_cast<std::ptrdiff_t>(i);
      if (TypeKind(source, Tokens(clause.begin(), clause.begin() + at - 1)) != ValueKind::Unknown) {
        NoteAssignment(source, Tokens(clause.begin(), clause.begin() + at), Tokens{}, true, kinds);
      }
      return;
    }
    // for i in 0..n, for (i in 0 until n), for i := range xs.
    for (std::size_t i = 0; i < clause.size(); ++i) {
      const bool in = clause[i].Text == "in";
      const bool range = IsLanguage(source, LanguageId::Go) && clause[i].Text == "range";
      if (!in && !range) continue;
      bool counted = range;
      for (std::size_t k = i + 1; k < clause.size(); ++k) {
        const std::string& w = clause[k].Text;
        counted = counted || Contains(w, "..") || w == "until" || w == "downTo" ||
                  (IsLanguage(source, LanguageId::Python) && w == "range");
      }
      if (counted && clause[0].Class == TokenIdentifier) kinds.Note(clause[0].Text, ValueKind::Integer);
      for (std::size_t k = 0; k < i; ++k) {
        if (clause[k].Class == TokenIdentifier) kinds.NoteTruth(clause[k].Text, false);
      }
      return;
    }
    return;
  }
  if (first == "if" || first == "while" || first == "return" || first == "else" || first == "elif") return;
  // C++'s vector declared without a value: std::vector<int> xs.
  if (IsLanguage(source, LanguageId::Cpp) && (first == "std::vector" || first == "vector" || first == "std")) {
    for (std::size_t i = 1; i + 1 < t.size(); ++i) {
      if (t[i].Text == ">" && t[i + 1].Class == TokenIdentifier) {
        kinds.NoteSequence(t[i + 1].Text);
        break;
      }
    }
  }
  if (auto split = splitDeclarators(source, t); split.ok() && !split.value().empty()) {
    for (const Declarator& d : split.value()) {
      Tokens target(d.tokens.begin(), d.tokens.end() - static_cast<std::ptrdiff_t>(d.value.size()));
      while (!target.empty() && IsOp(target.back(), "=")) target.pop_back();
      NoteAssignment(source, target, d.value, true, kinds);
    }
    return;
  }
  if (const BareDeclaration bare = bareDeclaration(source, t); bare.ok && !bare.array) {
    Tokens target = bare.type;
    target.push_back(madeLexeme(TokenIdentifier, bare.name, t.back().Start));
    NoteAssignment(source, target, Tokens{}, true, kinds);
    return;
  }
  // A compound assignment of a name (x += v, x /= v): in a language whose
  // names take their values' types, the name holds what the operation
  // gives (a count that adds a float holds floats, x /= 2 a float).
  if (Dynamic(source) && t.size() > 2 && t[0].Class == TokenIdentifier && t[1].Class == TokenOperator &&
      t[1].Text.size() >= 2 && t[1].Text.back() == '=' && t[1].Text != "==" && t[1].Text != "!=" &&
      t[1].Text != "<=" && t[1].Text != ">=") {
    Tokens operation{t[0], t[1]};
    operation.back().Text.pop_back();
    operation.insert(operation.end(), t.begin() + 2, t.end());
    kinds.NoteTruth(t[0].Text, false);
    kinds.Note(t[0].Text, expressionKind(source, operation, kinds));
    return;
  }
  const int eq = TopLevelBinding(t);
  if (eq <= 0) return;
  const bool declares = t[static_cast<std::size_t>(eq)].Text == ":=";
  if (auto parallel = splitParallelAssignment(source, t); parallel.ok() && !parallel.value().empty()) {
    const bool modifier = t.front().Class == TokenIdentifier && isBindingModifier(source, t.front().Text);
    for (const ParallelPart& p : parallel.value()) {
      if (p.target.size() == 1) NoteAssignment(source, p.target, p.value, declares || modifier, kinds);
    }
    return;
  }
  NoteAssignment(source, Tokens(t.begin(), t.begin() + eq), Tokens(t.begin() + eq + 1, t.end()), declares, kinds);
}

}  // namespace

void ValueKinds::Note(const std::string& name, ValueKind kind) {
  auto [it, added] = kinds_.emplace(name, kind);
  if (added && kind == ValueKind::Text) ++texts_;
  if (!added && it->second != kind) {
    if (it->second == ValueKind::Text) --texts_;
    it->second = ValueKind::Unknown;
  }
  if (scopes_.empty()) scopes_.emplace_back();
  auto [own, first] = scopes_[static_cast<std::size_t>(noting_)].kinds.emplace(name, kind);
  if (!first && own->second != kind) own->second = ValueKind::Unknown;
}

void ValueKinds::EnterScope() {
  if (scopes_.empty()) scopes_.emplace_back();
  scopes_.push_back(Scope{noting_, {}});
  noting_ = static_cast<int>(scopes_.size()) - 1;
}

void ValueKinds::LeaveScope() {
  if (scopes_.empty() || noting_ == 0) return;
  noting_ = scopes_[static_cast<std::size_t>(noting_)].parent;
}

void ValueKinds::ReadAt(int at) {
  if (scopes_.empty()) scopes_.emplace_back();
  scopeAt_[at] = noting_;
}

ValueKinds ValueKinds::At(int at) const {
  ValueKinds view;
  view.outer_ = this;
  view.view_ = true;
  view.depth_ = depth_;
  const ValueKinds& root = Root();
  if (!root.scopes_.empty()) {
    // A position inside a statement (a part of it) reads as the statement.
    auto after = root.scopeAt_.upper_bound(at);
    view.scope_ = after == root.scopeAt_.begin() ? 0 : std::prev(after)->second;
  }
  return view;
}

void ValueKinds::NoteTruth(const std::string& name, bool truth) {
  auto [it, added] = truths_.emplace(name, truth);
  if (!added && it->second != truth) it->second = false;
}

bool ValueKinds::Truth(std::string_view name) const {
  const ValueKinds& root = Root();
  auto it = root.truths_.find(name);
  return it != root.truths_.end() && it->second;
}

bool truthExpression(const std::vector<Lexeme>& given, const ValueKinds& kinds) {
  std::size_t from = 0;
  std::size_t to = given.size();
  // (x) is x.
  while (to - from > 2 && IsDelim(given[from], "(") && IsDelim(given[to - 1], ")") &&
         Matching(given, static_cast<int>(from)) == static_cast<int>(to - 1)) {
    ++from;
    --to;
  }
  if (from == to) return false;
  const Tokens tokens(given.begin() + static_cast<std::ptrdiff_t>(from), given.begin() + static_cast<std::ptrdiff_t>(to));
  if (tokens.size() == 1) {
    const Lexeme& x = tokens[0];
    return x.Class == TokenIdentifier && (x.Text == "True" || x.Text == "False" || kinds.Truth(x.Text));
  }
  bool compares = tokens.front().Class == TokenIdentifier && tokens.front().Text == "not";
  int depth = 0;
  for (const Lexeme& x : tokens) {
    if (Opens(x)) ++depth;
    if (Closes(x)) --depth;
    if (depth != 0) continue;
    if (x.Class == TokenIdentifier && (x.Text == "and" || x.Text == "or" || x.Text == "if" || x.Text == "lambda")) {
      return false;
    }
    if (x.Class == TokenOperator && (x.Text == "==" || x.Text == "!=" || x.Text == "<" || x.Text == ">" ||
                                     x.Text == "<=" || x.Text == ">=")) {
      compares = true;
    }
  }
  return compares;
}

void ValueKinds::NoteSingle(const std::string& name, bool single) {
  auto [it, added] = singles_.emplace(name, single);
  if (!added && it->second != single) it->second = false;
}

bool ValueKinds::Single(std::string_view name) const {
  const ValueKinds& root = Root();
  auto it = root.singles_.find(name);
  return it != root.singles_.end() && it->second && Of(name) == ValueKind::Float;
}

void ValueKinds::NoteResult(const std::string& name, ValueKind kind) {
  auto [it, added] = results_.emplace(name, kind);
  if (!added && it->second != kind) it->second = ValueKind::Unknown;
}

ValueKind ValueKinds::ResultOf(std::string_view name) const {
  auto it = results_.find(name);
  if (it == results_.end()) return outer_ != nullptr ? outer_->ResultOf(name) : ValueKind::Unknown;
  return it->second;
}

ValueKind ValueKinds::Of(std::string_view name) const {
  if (scope_ >= 0) {
    const std::vector<Scope>& scopes = Root().scopes_;
    for (int s = scope_; s >= 0; s = scopes[static_cast<std::size_t>(s)].parent) {
      const auto& own = scopes[static_cast<std::size_t>(s)].kinds;
      if (auto found = own.find(name); found != own.end()) return found->second;
    }
  }
  auto it = kinds_.find(name);
  if (it == kinds_.end()) return outer_ != nullptr ? outer_->Of(name) : ValueKind::Unknown;
  return it->second;
}

bool ValueKinds::Sequence(std::string_view name) const {
  if (sequences_.find(name) != sequences_.end()) return true;
  // A bound parameter holds the argument's value, which is no sequence
  // known here.
  return outer_ != nullptr && kinds_.find(name) == kinds_.end() && outer_->Sequence(name);
}

void ValueKinds::NoteFunction(const std::string& name, std::vector<std::string> parameters) {
  auto [it, added] = returning_.emplace(name, Returning{});
  if (!added) {
    // Two functions of one name: no kind of their calls is known.
    it->second.assigned = true;
    return;
  }
  for (const std::string& p : parameters) NoteTruth(p, false);
  it->second.parameters = std::move(parameters);
}

void ValueKinds::NoteReturn(const std::string& function, std::vector<Lexeme> value) {
  auto it = returning_.find(function);
  if (it != returning_.end()) it->second.returns.push_back(std::move(value));
}

void ValueKinds::NoteParameterAssigned(const std::string& function) {
  auto it = returning_.find(function);
  if (it != returning_.end()) it->second.assigned = true;
}

const std::vector<std::string>* ValueKinds::ParametersOf(std::string_view function) const {
  auto it = returning_.find(function);
  return it == returning_.end() ? nullptr : &it->second.parameters;
}

ValueKind ValueKinds::CallResultOf(std::string_view source, std::string_view function,
                                   const std::vector<ValueKind>& arguments) const {
  std::vector<Argument> given;
  for (ValueKind k : arguments) given.push_back(Argument{k, std::nullopt, ""});
  return Root().CallResultAt(source, function, given, 0);
}

ValueKind ValueKinds::CallResultOf(std::string_view source, std::string_view function,
                                   const std::vector<Argument>& arguments) const {
  return Root().CallResultAt(source, function, arguments, 0);
}

const ValueKinds& ValueKinds::Root() const {
  const ValueKinds* k = this;
  while (k->outer_ != nullptr) k = k->outer_;
  return *k;
}

std::string ValueKinds::FunctionNamed(std::string_view name) const {
  for (const ValueKinds* k = this; k != nullptr; k = k->outer_) {
    if (auto f = k->functions_.find(name); f != k->functions_.end()) return f->second;
    // A name this reading binds to a value that is no function.
    if (k->outer_ != nullptr && k->kinds_.find(name) != k->kinds_.end()) return "";
    if (k->outer_ == nullptr && k->returning_.find(name) != k->returning_.end()) return std::string(name);
  }
  return "";
}

std::optional<double> ValueKinds::ConstantOf(std::string_view name) const {
  for (const ValueKinds* k = this; k != nullptr && k->outer_ != nullptr; k = k->outer_) {
    if (auto c = k->constants_.find(name); c != k->constants_.end()) return c->second;
    if (k->kinds_.find(name) != k->kinds_.end()) return std::nullopt;
  }
  return std::nullopt;
}

void ValueKinds::NoteBodyLine(const std::string& function, int indent, std::vector<Lexeme> tokens) {
  bodies_[function].push_back(BodyLine{indent, std::move(tokens)});
}

ValueKind ValueKinds::CallResultAt(std::string_view source, std::string_view function,
                                   const std::vector<Argument>& arguments, int depth) const {
  auto it = returning_.find(function);
  if (it == returning_.end() || depth >= kMaxCallDepth) return ValueKind::Unknown;
  const Returning& f = it->second;
  if (f.assigned || f.returns.empty() || arguments.size() != f.parameters.size()) return ValueKind::Unknown;
  ValueKinds bound;
  bound.outer_ = this;
  bound.depth_ = depth + 1;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& p = f.parameters[i];
    bound.kinds_[p] = arguments[i].kind;
    if (!arguments[i].function.empty()) bound.functions_[p] = arguments[i].function;
    if (arguments[i].constant) bound.constants_[p] = *arguments[i].constant;
  }
  // The arguments of each call of the function itself in its returns.
  std::vector<std::vector<Tokens>> recursions;
  for (const Tokens& value : f.returns) {
    for (std::size_t i = 0; i + 1 < value.size(); ++i) {
      if (value[i].Class != TokenIdentifier || value[i].Text != function || !IsDelim(value[i + 1], "(")) continue;
      const int close = Matching(value, static_cast<int>(i) + 1);
      if (close < 0) return ValueKind::Unknown;
      std::vector<Tokens> given(1);
      int depth = 0;
      for (int k = static_cast<int>(i) + 2; k < close; ++k) {
        const Lexeme& x = value[static_cast<std::size_t>(k)];
        if (Opens(x)) ++depth;
        if (Closes(x)) --depth;
        if (depth == 0 && IsDelim(x, ",")) {
          given.emplace_back();
          continue;
        }
        given.back().push_back(x);
      }
      if (given.size() == 1 && given[0].empty()) given.clear();
      recursions.push_back(std::move(given));
    }
  }
  // The kind every return gives, a call of the function itself taken to
  // give `assumed`.
  auto returned = [&](ValueKind assumed) {
    if (!recursions.empty()) bound.results_[std::string(function)] = assumed;
    ValueKind out = ValueKind::Unknown;
    for (std::size_t i = 0; i < f.returns.size(); ++i) {
      if (f.returns[i].empty()) return ValueKind::Unknown;
      const ValueKind k = expressionKind(source, f.returns[i], bound);
      if ((k != ValueKind::Integer && k != ValueKind::Float) || (i > 0 && k != out)) return ValueKind::Unknown;
      out = k;
    }
    return out;
  };
  if (recursions.empty()) {
    const ValueKind k = returned(ValueKind::Unknown);
    if (k != ValueKind::Unknown) return k;
    auto body = bodies_.find(function);
    if (body == bodies_.end()) return ValueKind::Unknown;
    ValueKinds state = bound;
    return BodyResult(source, body->second, state);
  }
  // A function calling itself: a kind that every return gives where the
  // calls of itself give it, and every such call passes arguments of the
  // parameters' kinds, holds all the way down.
  for (const std::vector<Tokens>& given : recursions) {
    if (given.size() != f.parameters.size()) return ValueKind::Unknown;
  }
  for (ValueKind assumed : {ValueKind::Integer, ValueKind::Float}) {
    if (returned(assumed) != assumed) continue;
    bool holds = true;
    for (const std::vector<Tokens>& given : recursions) {
      for (std::size_t i = 0; i < given.size() && holds; ++i) {
        holds = expressionKind(source, given[i], bound) == arguments[i].kind;
      }
    }
    if (holds) return assumed;
  }
  return ValueKind::Unknown;
}

namespace {

// The parameter names of a Python function header (def f(a, b):); no value
// where one is not a plain name (a default, *rest, **named, a keyword
// marker), whose calls may give fewer or more arguments.
std::optional<std::vector<std::string>> PlainParameters(const Tokens& t) {
  if (t.size() < 4 || t[1].Class != TokenIdentifier || !IsDelim(t[2], "(")) return std::nullopt;
  const int close = Matching(t, 2);
  if (close < 0) return std::nullopt;
  std::vector<std::string> out;
  bool expectName = true;
  for (int i = 3; i < close; ++i) {
    const Lexeme& x = t[static_cast<std::size_t>(i)];
    if (expectName && x.Class == TokenIdentifier) {
      out.push_back(x.Text);
      expectName = false;
    } else if (!expectName && IsDelim(x, ",")) {
      expectName = true;
    } else if (!expectName && x.Text == ":") {
      // An annotation: its words up to the next comma.
      while (i + 1 < close && !IsDelim(t[static_cast<std::size_t>(i + 1)], ",")) {
        if (IsOp(t[static_cast<std::size_t>(i + 1)], "=")) return std::nullopt;
        ++i;
      }
    } else {
      return std::nullopt;
    }
  }
  return out;
}

// Whether the statement assigns one of `names`: a name before a binding
// operator (=, +=, :=...) at the statement's top level, the loop names of
// a for, a walrus anywhere.
bool AssignsAny(const Tokens& t, const std::vector<std::string>& names) {
  auto named = [&](const Lexeme& x) {
    return x.Class == TokenIdentifier && std::find(names.begin(), names.end(), x.Text) != names.end();
  };
  if (t.empty()) return false;
  if (t.front().Text == "for") {
    for (std::size_t i = 1; i < t.size() && t[i].Text != "in"; ++i) {
      if (named(t[i])) return true;
    }
  }
  int depth = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i].Text == ":=" && i > 0 && named(t[i - 1])) return true;
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth != 0 || t[i].Class != TokenOperator) continue;
    const std::string& op = t[i].Text;
    if (op.empty() || op.back() != '=' || op == "==" || op == "!=" || op == "<=" || op == ">=") continue;
    for (std::size_t k = 0; k < i; ++k) {
      if (named(t[k])) return true;
    }
    return false;
  }
  return false;
}

}  // namespace

namespace {

// The name a Python statement assigns by `x = v` or `x op= v`, with the
// value it gives `x` (`x op v` for the compound form); no name for any
// other statement.
std::pair<std::string, Tokens> PlainAssignment(const Tokens& t) {
  if (t.size() < 3 || t[0].Class != TokenIdentifier || t[1].Class != TokenOperator) return {};
  const std::string& op = t[1].Text;
  if (op == "=") return {t[0].Text, Tokens(t.begin() + 2, t.end())};
  if (op.size() < 2 || op.back() != '=' || op == "==" || op == "!=" || op == "<=" || op == ">=") return {};
  Tokens value{t[0], t[1]};
  value.back().Text.pop_back();
  value.insert(value.end(), t.begin() + 2, t.end());
  return {t[0].Text, std::move(value)};
}

// The steps the flow reading below may take over one program: beyond them
// names keep their kinds over the program.
constexpr std::size_t kFlowSteps = 1u << 20;

// Python names of unknown kind over the program that hold a float at a
// statement: a statement that gives the name a float whatever number it
// held (total = total + i * 2.5, total += 0.5) runs before it on every path
// (an earlier statement of its block or of an enclosing one, no function
// between), and every later statement assigning the name keeps a float a
// float. Other names, and statements no such assignment reaches on every
// path (after a loop that may not run), keep the name's kind.
void NoteFlowFloats(std::string_view source, const std::vector<sourceLine>& lines, ValueKinds& kinds) {
  const std::size_t n = lines.size();
  std::vector<Tokens> ts(n);
  // Per statement: the name it assigns plainly, whether that gives a float
  // whatever number the name held, whether it keeps one a float.
  struct Step {
    std::string name;
    bool makes = false;
    bool keeps = false;
  };
  std::vector<Step> steps(n);
  std::map<std::string, std::vector<std::size_t>, std::less<>> assigned;  // name -> statements
  for (std::size_t i = 0; i < n; ++i) {
    ts[i] = significant(lines[i].tokens);
    auto [name, value] = PlainAssignment(ts[i]);
    if (name.empty() || kinds.Of(name) != ValueKind::Unknown) continue;
    steps[i].name = name;
    steps[i].makes = expressionKind(source, value, kinds.With(name, ValueKind::Integer)) == ValueKind::Float;
    steps[i].keeps = expressionKind(source, value, kinds.With(name, ValueKind::Float)) == ValueKind::Float;
    assigned[name].push_back(i);
  }
  auto header = [&](std::size_t i) {
    return !ts[i].empty() && ts[i].front().Class == TokenIdentifier &&
           (ts[i].front().Text == "def" || ts[i].front().Text == "class");
  };
  std::size_t budget = kFlowSteps;
  for (const auto& [name, at] : assigned) {
    for (std::size_t a : at) {
      if (!steps[a].makes) continue;
      // Every other statement assigning the name after a keeps a float.
      bool keeps = true;
      for (std::size_t b = a + 1; b < n && keeps; ++b) {
        if (budget == 0) return;
        --budget;
        if (steps[b].name == name) {
          keeps = steps[b].keeps;
        } else if (AssignsAny(ts[b], {name})) {
          keeps = false;
        }
      }
      if (!keeps) continue;
      // The statements a runs before on every path: those after it while
      // no statement leaves its block, outside the functions and classes
      // defined there.
      const int indent = lines[a].indent;
      int inner = -1;  // the indent of a function defined in a's block
      for (std::size_t s = a + 1; s < n && lines[s].indent >= indent; ++s) {
        if (budget == 0) return;
        --budget;
        if (inner >= 0 && lines[s].indent <= inner) inner = -1;
        if (header(s) && inner < 0) {
          inner = lines[s].indent;
          continue;
        }
        if (inner >= 0) continue;
        for (const Lexeme& x : ts[s]) {
          if (x.Class == TokenIdentifier && x.Text == name) {
            kinds.NoteFloatAt(lines[s].start, name);
            break;
          }
        }
      }
    }
  }
}

}  // namespace

ValueKinds ValueKinds::With(const std::string& name, ValueKind kind) const {
  ValueKinds bound;
  bound.outer_ = this;
  bound.depth_ = depth_;
  bound.kinds_[name] = kind;
  return bound;
}

ValueKinds ValueKinds::ReadingCalls() const {
  ValueKinds reading;
  reading.outer_ = this;
  reading.depth_ = depth_;
  return reading;
}

ValueKind ValueKinds::OfAt(int at, std::string_view name) const {
  const ValueKind kind = Of(name);
  if (kind != ValueKind::Unknown) return kind;
  const auto& floats = view_ ? outer_->floatsAt_ : floatsAt_;
  return floats.find(std::make_pair(at, std::string(name))) != floats.end() ? ValueKind::Float : kind;
}

namespace {

// The functions of a program as its statements are read in order: each
// header opens a scope of the kinds, which its body's end closes. A body
// ends where its braces close (a header whose braces close on its own
// line, or that opens none and is not followed by a lone "{", is a body
// of one line: `fun f(x: Int) = x * 2`), or in a language of indented
// blocks at the first line indented no deeper than its header. Languages
// whose names take their values' types with braces (R) and those whose
// blocks end with a word keep one scope.
class FunctionScopes {
 public:
  explicit FunctionScopes(std::string_view source) : source_(source) {
    if (const std::optional<LanguageId> id = LanguageNamed(source)) {
      const LanguageInfo& info = Info(*id);
      indented_ = info.HasGrammar(GrammarAxis::Indent);
      braced_ = info.HasGrammar(GrammarAxis::Brace) && info.HasGrammar(GrammarAxis::TypedDeclaration);
    }
  }

  // Called before the statement's kinds are noted.
  void Statement(const sourceLine& line, const Tokens& t, ValueKinds& kinds) {
    if (indented_) {
      if (t.empty()) return;
      while (!indents_.empty() && line.indent <= indents_.back()) {
        indents_.pop_back();
        kinds.LeaveScope();
      }
      if (t.front().Class == TokenIdentifier && isFunctionWord(source_, t.front().Text) && t.size() > 1) {
        kinds.EnterScope();
        indents_.push_back(line.indent);
      }
      return;
    }
    if (!braced_) return;
    const bool lone = !t.empty() && IsDelim(t.front(), "{");
    if (pending_) {
      pending_ = false;
      if (lone) {
        bodies_.push_back(depth_ + 1);
      } else {
        kinds.LeaveScope();
      }
    }
    int opened = 0;
    for (const Lexeme& x : t) {
      if (IsDelim(x, "{")) ++opened;
      if (IsDelim(x, "}")) --opened;
    }
    // A "}" leading the line closes a block before the statement starts.
    int leading = 0;
    while (static_cast<std::size_t>(leading) < t.size() && IsDelim(t[static_cast<std::size_t>(leading)], "}")) {
      ++leading;
    }
    depth_ = std::max(0, depth_ - leading);
    while (!bodies_.empty() && depth_ < bodies_.back()) {
      bodies_.pop_back();
      kinds.LeaveScope();
    }
    opened += leading;
    if (!JavaField(source_, t) && Header(t, line)) {
      kinds.EnterScope();
      if (opened > 0) {
        bodies_.push_back(depth_ + 1);
      } else {
        pending_ = true;
      }
    }
    depth_ = std::max(0, depth_ + opened);
  }

 private:
  bool Header(const Tokens& t, const sourceLine& line) const {
    std::size_t from = 0;
    while (from < t.size() && IsDelim(t[from], "}")) ++from;
    if (from >= t.size()) return false;
    const Lexeme& first = t[from];
    if (first.Class == TokenIdentifier) {
      static constexpr std::string_view kControl[] = {"if", "else", "while", "for", "foreach", "switch", "when",
                                                      "catch", "try", "do", "match", "loop", "using", "lock",
                                                      "synchronized", "return", "defer", "go"};
      for (std::string_view w : kControl) {
        if (first.Text == w) return false;
      }
    }
    const Tokens rest(t.begin() + static_cast<std::ptrdiff_t>(from), t.end());
    return (first.Class == TokenIdentifier && isFunctionWord(source_, first.Text) && rest.size() > 2 &&
            IsDelim(rest[2], "(")) ||
           isFunctionHeader(source_, rest, Trim(line.trim));
  }

  std::string_view source_;
  bool indented_ = false;
  bool braced_ = false;
  // Brace languages: the depth of the braces before the statement, the
  // depth of each open function's body, and a header whose body may start
  // at the next line's "{".
  int depth_ = 0;
  std::vector<int> bodies_;
  bool pending_ = false;
  // Languages of indented blocks: the indents of the open headers.
  std::vector<int> indents_;
};

}  // namespace

namespace {

// One reading of the statements in order. `whole` is an earlier reading of
// the whole program (Python): a statement inside a loop may run after any
// other statement of the loop, so a name some statement makes of unknown
// kind is of unknown kind there, and its calls are not read through.
ValueKinds CollectOnce(std::string_view source, const std::vector<sourceLine>& lines, const ValueKinds* whole) {
  ValueKinds kinds;
  FunctionScopes scopes(source);
  // Python's functions, innermost last, with the indent of their headers:
  // a line indented no deeper than a header ends that function's body.
  const bool python = IsLanguage(source, LanguageId::Python);
  std::vector<std::pair<std::string, int>> open;
  // The indents of the headers of the loops the line is inside.
  std::vector<int> loops;
  for (const sourceLine& line : lines) {
    const Tokens t = significant(line.tokens);
    scopes.Statement(line, t, kinds);
    kinds.ReadAt(line.start);
    if (python && !t.empty()) {
      while (!loops.empty() && line.indent <= loops.back()) loops.pop_back();
      if (whole != nullptr && !loops.empty()) {
        const ValueKinds there = whole->At(line.start);
        for (const Lexeme& x : t) {
          if (x.Class == TokenIdentifier && there.Of(x.Text) == ValueKind::Unknown &&
              kinds.Of(x.Text) != ValueKind::Unknown) {
            kinds.Note(x.Text, ValueKind::Unknown);
          }
        }
      }
      while (!open.empty() && line.indent <= open.back().second) open.pop_back();
      for (const auto& [function, indent] : open) {
        const std::vector<std::string>* parameters = kinds.ParametersOf(function);
        if (parameters != nullptr && AssignsAny(t, *parameters)) kinds.NoteParameterAssigned(function);
      }
      if (!open.empty()) kinds.NoteBodyLine(open.back().first, line.indent, t);
      if (t.front().Class == TokenIdentifier && t.front().Text == "def" && t.size() > 1) {
        std::optional<std::vector<std::string>> parameters = PlainParameters(t);
        if (parameters) {
          kinds.NoteFunction(t[1].Text, std::move(*parameters));
        } else {
          kinds.NoteFunction(t[1].Text, {});
          kinds.NoteParameterAssigned(t[1].Text);
        }
        open.emplace_back(t[1].Text, line.indent);
      } else if (t.front().Text == "return" && !open.empty()) {
        kinds.NoteReturn(open.back().first, Tokens(t.begin() + 1, t.end()));
      }
    }
    // A call at the top level runs every function it reaches whole, as
    // far as the functions defined above it go (outside loops, whose
    // later statements may change what the functions read).
    kinds.ReadCallsHere(python && open.empty() && loops.empty());
    NoteStatement(source, t, Trim(line.trim), kinds);
    if (python && !t.empty() && (t.front().Text == "for" || t.front().Text == "while")) loops.push_back(line.indent);
  }
  kinds.ReadCallsHere(false);
  if (python) NoteFlowFloats(source, lines, kinds);
  return kinds;
}

}  // namespace

ValueKinds collectValueKinds(std::string_view source, const std::vector<sourceLine>& lines) {
  if (!IsLanguage(source, LanguageId::Python)) return CollectOnce(source, lines, nullptr);
  const ValueKinds whole = CollectOnce(source, lines, nullptr);
  return CollectOnce(source, lines, &whole);
}

namespace {

// Whether a Python expression's value is a quotient of its "/": its terms
// (names, numbers, calls, subscripts, groups, each with signs before it)
// joined by "*", "/", "//", "%" and "**" alone, the last of these a "/".
// Python 3's "/" gives a float whatever its operands hold, and the terms
// bind from the left, so the value is the last division's.
bool PythonQuotient(const Tokens& t) {
  std::string_view last;
  bool operand = false;  // the tokens so far end an operand
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Lexeme& x = t[i];
    if (!operand) {
      if (IsOp(x, "-") || IsOp(x, "+")) continue;
      if (Opens(x)) {
        if (!IsDelim(x, "(")) return false;
        const int close = Matching(t, static_cast<int>(i));
        if (close < 0) return false;
        i = static_cast<std::size_t>(close);
      } else if (x.Class == TokenIdentifier) {
        // Its calls and subscripts.
        while (i + 1 < t.size() && (IsDelim(t[i + 1], "(") || IsDelim(t[i + 1], "["))) {
          const int close = Matching(t, static_cast<int>(i) + 1);
          if (close < 0) return false;
          i = static_cast<std::size_t>(close);
        }
      } else if (x.Class != TokenNumber) {
        return false;
      }
      operand = true;
      continue;
    }
    if (!(IsOp(x, "*") || IsOp(x, "/") || IsOp(x, "//") || IsOp(x, "%") || IsOp(x, "**"))) return false;
    if (!IsOp(x, "**")) last = x.Text;
    operand = false;
  }
  return operand && last == "/";
}

}  // namespace

namespace {

// The number a literal token (or a sign and one) writes; none for any
// other tokens or a literal strtod does not read whole (1_000, 0x10).
std::optional<double> NumberOf(const Tokens& t) {
  std::size_t at = 0;
  bool negative = false;
  if (t.size() == 2 && (IsOp(t[0], "-") || IsOp(t[0], "+"))) {
    negative = IsOp(t[0], "-");
    at = 1;
  }
  if (t.size() != at + 1 || t[at].Class != TokenNumber) return std::nullopt;
  const std::string& text = t[at].Text;
  if (text.empty() || text.find_first_of("xXoObBjJ_") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size()) return std::nullopt;
  return negative ? -v : v;
}

// The arguments of the call whose "(" is at `open` and ")" at `close`, as
// the called function sees them; none where one is named or unpacked.
std::optional<std::vector<ValueKinds::Argument>> CallArguments(std::string_view source, const Tokens& t, int open,
                                                               int close, const ValueKinds& kinds) {
  std::vector<Tokens> pieces(1);
  int depth = 0;
  for (int k = open + 1; k < close; ++k) {
    const Lexeme& x = t[static_cast<std::size_t>(k)];
    if (Opens(x)) ++depth;
    if (Closes(x)) --depth;
    if (depth == 0 && IsDelim(x, ",")) {
      pieces.emplace_back();
      continue;
    }
    if (depth == 0 && (IsOp(x, "=") || (pieces.back().empty() && (IsOp(x, "*") || IsOp(x, "**"))))) {
      return std::nullopt;
    }
    pieces.back().push_back(x);
  }
  if (pieces.size() == 1 && pieces[0].empty()) pieces.clear();
  std::vector<ValueKinds::Argument> out;
  for (const Tokens& piece : pieces) {
    if (piece.empty()) return std::nullopt;
    ValueKinds::Argument a;
    a.kind = expressionKind(source, piece, kinds);
    a.constant = NumberOf(piece);
    if (piece.size() == 1 && piece[0].Class == TokenIdentifier) {
      a.function = kinds.FunctionNamed(piece[0].Text);
      a.constant = kinds.ConstantOf(piece[0].Text);
    }
    out.push_back(std::move(a));
  }
  return out;
}

// The statement's first word.
std::string_view Lead(const Tokens& t) { return t.empty() ? std::string_view() : std::string_view(t.front().Text); }

// Whether the statement binds something at its top level (=, op=, :=).
bool Binds(const Tokens& t) {
  int depth = 0;
  for (const Lexeme& x : t) {
    if (Opens(x)) ++depth;
    if (Closes(x) && depth > 0) --depth;
    if (depth != 0 || x.Class != TokenOperator) continue;
    const std::string& op = x.Text;
    if (op == ":=" || (!op.empty() && op.back() == '=' && op != "==" && op != "!=" && op != "<=" && op != ">=")) {
      return true;
    }
  }
  return false;
}

// The truth of a loop's test `a <op> b` (the tokens between `while` and
// the colon) where both sides are numbers known in `kinds`; none else.
std::optional<bool> ConstantTest(const Tokens& test, const ValueKinds& kinds) {
  for (std::size_t i = 0; i < test.size(); ++i) {
    const Lexeme& x = test[i];
    if (x.Class != TokenOperator) continue;
    static constexpr std::string_view kTests[] = {"<", "<=", ">", ">=", "==", "!="};
    if (std::find(std::begin(kTests), std::end(kTests), x.Text) == std::end(kTests)) continue;
    auto side = [&](const Tokens& s) -> std::optional<double> {
      if (s.size() == 1 && s[0].Class == TokenIdentifier) return kinds.ConstantOf(s[0].Text);
      return NumberOf(s);
    };
    const std::optional<double> a = side(Tokens(test.begin(), test.begin() + static_cast<std::ptrdiff_t>(i)));
    const std::optional<double> b = side(Tokens(test.begin() + static_cast<std::ptrdiff_t>(i) + 1, test.end()));
    if (!a || !b) return std::nullopt;
    if (x.Text == "<") return *a < *b;
    if (x.Text == "<=") return *a <= *b;
    if (x.Text == ">") return *a > *b;
    if (x.Text == ">=") return *a >= *b;
    if (x.Text == "==") return *a == *b;
    return *a != *b;
  }
  return std::nullopt;
}

}  // namespace

void ValueKinds::Bind(std::string_view source, const std::string& name, const std::vector<Lexeme>& value) {
  const Tokens v = significant(value);
  const ValueKind k = expressionKind(source, v, *this);
  std::string function;
  std::optional<double> constant = NumberOf(v);
  if (v.size() == 1 && v[0].Class == TokenIdentifier) {
    function = FunctionNamed(v[0].Text);
    constant = ConstantOf(v[0].Text);
  }
  kinds_[name] = k;
  if (function.empty()) {
    functions_.erase(name);
  } else {
    functions_[name] = function;
  }
  if (constant) {
    constants_[name] = *constant;
  } else {
    constants_.erase(name);
  }
}

// The body is read statement by statement at its own indent: a plain
// assignment gives its name the kind of its value; a block (if, elif,
// else, for, while) of plain statements may run or not, so a name it
// assigns keeps a kind only where the block's assignments agree with the
// kind before it, from its first pass to its second (a loop's later passes
// then give the same); a while loop whose first test holds on known
// numbers runs, so its names take the block's kinds. The return at the
// body's own indent gives the result. Anything else (a return, break or
// continue inside a block, a nested block, a store the reading cannot
// follow) leaves the result unknown.
ValueKind ValueKinds::BodyResult(std::string_view source, const std::vector<BodyLine>& body, ValueKinds& state) const {
  if (body.empty()) return ValueKind::Unknown;
  const int base = body.front().indent;
  // The kind the returns inside blocks give (if p > 6: return t); Unknown
  // until one is read.
  std::optional<ValueKind> inner;
  bool innerDiffer = false;
  // A statement outside blocks: false where the reading cannot follow it.
  // A return inside a block gives its value's kind there (`in` true).
  auto simple = [&](const Tokens& t, ValueKinds& into, bool in = false) {
    const std::string_view lead = Lead(t);
    if (in && lead == "return") {
      if (t.size() < 2) return false;
      const ValueKind k = expressionKind(source, Tokens(t.begin() + 1, t.end()), into);
      if (k != ValueKind::Integer && k != ValueKind::Float) return false;
      if (inner && *inner != k) innerDiffer = true;
      inner = k;
      return true;
    }
    static constexpr std::string_view kStops[] = {"return", "break", "continue", "yield", "global", "nonlocal",
                                                  "class",  "del",   "if",       "elif",  "else",   "while",
                                                  "for",    "try",   "except",   "finally", "with", "def",
                                                  "match",  "case",  "raise",    "async",  "lambda"};
    if (std::find(std::begin(kStops), std::end(kStops), lead) != std::end(kStops)) return false;
    if (!Binds(t)) return true;
    auto [name, value] = PlainAssignment(t);
    if (name.empty()) return false;
    into.Bind(source, name, value);
    return true;
  };
  for (std::size_t i = 0; i < body.size();) {
    const Tokens& t = body[i].tokens;
    if (body[i].indent != base || t.empty()) return ValueKind::Unknown;
    std::size_t end = i + 1;
    while (end < body.size() && body[end].indent > base) ++end;
    const std::string_view lead = Lead(t);
    if (lead == "return") {
      if (end != i + 1 || t.size() < 2 || innerDiffer) return ValueKind::Unknown;
      const ValueKind k = expressionKind(source, Tokens(t.begin() + 1, t.end()), state);
      if (inner && *inner != k) return ValueKind::Unknown;
      return k == ValueKind::Integer || k == ValueKind::Float ? k : ValueKind::Unknown;
    }
    if (end == i + 1) {
      // A function defined here: its body is not this one's.
      if (lead != "def" && !simple(t, state)) return ValueKind::Unknown;
      i = end;
      continue;
    }
    const bool loop = lead == "while" || lead == "for";
    if (!loop && lead != "if" && lead != "elif" && lead != "else") return ValueKind::Unknown;
    if (t.back().Text != ":") return ValueKind::Unknown;
    std::vector<std::string> assigned;
    const int inner = body[i + 1].indent;
    for (std::size_t b = i + 1; b < end; ++b) {
      if (body[b].indent != inner) return ValueKind::Unknown;
      const std::string name = PlainAssignment(body[b].tokens).first;
      if (!name.empty()) assigned.push_back(name);
    }
    std::optional<bool> runs;
    if (lead == "while") runs = ConstantTest(Tokens(t.begin() + 1, t.end() - 1), state);
    if (lead == "for") {
      // The loop's names: a range gives integers.
      std::size_t in = 1;
      while (in < t.size() && t[in].Text != "in") ++in;
      if (in == t.size()) return ValueKind::Unknown;
      const bool range = in + 2 < t.size() && t[in + 1].Text == "range" && IsDelim(t[in + 2], "(");
      for (std::size_t n = 1; n < in; ++n) {
        if (t[n].Class != TokenIdentifier) continue;
        state.kinds_[t[n].Text] = range ? ValueKind::Integer : ValueKind::Unknown;
        state.functions_.erase(t[n].Text);
        state.constants_.erase(t[n].Text);
      }
    }
    if (runs && !*runs) {
      // A while loop whose first test fails never runs.
      i = end;
      continue;
    }
    // A pass of the block changes the numbers its names hold.
    ValueKinds before = state;
    for (const std::string& name : assigned) before.constants_.erase(name);
    ValueKinds first = before;
    for (std::size_t b = i + 1; b < end; ++b) {
      if (!simple(body[b].tokens, first, true)) return ValueKind::Unknown;
    }
    ValueKinds second = first;
    for (std::size_t b = i + 1; b < end; ++b) {
      if (!simple(body[b].tokens, second, true)) return ValueKind::Unknown;
    }
    for (const std::string& name : assigned) {
      ValueKind k = first.Of(name);
      const std::string function = first.FunctionNamed(name);
      if (second.Of(name) != k || second.FunctionNamed(name) != function) k = ValueKind::Unknown;
      if (!(runs && *runs) && before.Of(name) != k) k = ValueKind::Unknown;
      state.kinds_[name] = k;
      state.constants_.erase(name);
      if (function.empty() || k == ValueKind::Unknown) {
        state.functions_.erase(name);
      } else {
        state.functions_[name] = function;
      }
    }
    i = end;
  }
  return ValueKind::Unknown;
}

ValueKind expressionKind(std::string_view source, const std::vector<Lexeme>& tokens, const ValueKinds& kinds) {
  const Tokens t = significant(tokens);
  if (t.empty()) return ValueKind::Unknown;
  if (IsLanguage(source, LanguageId::Python) && PythonQuotient(t)) return ValueKind::Float;
  bool any = false;
  bool onlyPlus = true;
  bool divides = false;
  bool power = false;  // Python's **: a float where an operand is one
  ValueKind kind = ValueKind::Integer;
  bool text = false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const Lexeme& x = t[i];
    ValueKind k = ValueKind::Unknown;
    switch (x.Class) {
      case TokenNumber: k = NumberKind(x.Text); break;
      case TokenString:
        if (!TextLiteral(source, x.Text)) return ValueKind::Unknown;
        k = ValueKind::Text;
        break;
      case TokenIdentifier: {
        if (x.Text == kDivided) {
          divides = true;
          continue;
        }
        if (i + 1 < t.size() && IsDelim(t[i + 1], "(")) {
          k = Dynamic(source) && LowerText(x.Text) == "double" ? ValueKind::Unknown : CallKind(x.Text);
          if (k == ValueKind::Unknown) k = kinds.ResultOf(x.Text);
          if (k == ValueKind::Unknown) k = ElementGetKind(x.Text, kinds);
          const int close = Matching(t, static_cast<int>(i) + 1);
          if (close < 0) return ValueKind::Unknown;
          // A program function, or a parameter a call gave one: the kind
          // its body gives for these arguments.
          if (k == ValueKind::Unknown && kinds.ResolvesCalls()) {
            const std::string function = kinds.FunctionNamed(x.Text);
            if (!function.empty()) {
              if (auto given = CallArguments(source, t, static_cast<int>(i) + 1, close, kinds)) {
                k = kinds.Root().CallResultAt(source, function, *given, kinds.depth_);
              }
            }
          }
          i = static_cast<std::size_t>(close);
          break;
        }
        const std::string lower = LowerText(x.Text);
        if (HasSuffix(lower, ".length") || HasSuffix(lower, ".count") || HasSuffix(lower, ".size")) {
          k = ValueKind::Integer;
          break;
        }
        if (i + 1 < t.size() && IsDelim(t[i + 1], "[")) {
          // An element of a sequence is of the sequence's kind; any other
          // subscript (a text's character, a map's value) is not known.
          if (!kinds.Sequence(x.Text)) return ValueKind::Unknown;
          const int close = Matching(t, static_cast<int>(i) + 1);
          if (close < 0) return ValueKind::Unknown;
          k = kinds.Of(x.Text);
          i = static_cast<std::size_t>(close);
          break;
        }
        k = kinds.Of(x.Text);
        break;
      }
      case TokenOperator:
        if (x.Text == "+") continue;
        onlyPlus = false;
        if (x.Text == "/") divides = true;
        if (x.Text == "-" || x.Text == "*" || x.Text == "/" || x.Text == "%") continue;
        if (x.Text == "**" && IsLanguage(source, LanguageId::Python)) {
          power = true;
          continue;
        }
        // Python's floor quotient: an integer of integers, else a float.
        if (x.Text == "//" && IsLanguage(source, LanguageId::Python)) continue;
        return ValueKind::Unknown;
      case TokenDelimiter:
        if (x.Text == "(" || x.Text == ")") continue;
        return ValueKind::Unknown;
      default: return ValueKind::Unknown;
    }
    any = true;
    if (k == ValueKind::Text) {
      text = true;
      continue;
    }
    kind = Combine(kind, k);
  }
  if (!any) return ValueKind::Unknown;
  if (text) return onlyPlus && Concatenates(source) ? ValueKind::Text : ValueKind::Unknown;
  if (kind == ValueKind::Integer && divides && !Truncates(source)) return ValueKind::Float;
  // An integer to a negative power is a float: only a float operand tells.
  if (power && kind != ValueKind::Float) return ValueKind::Unknown;
  return kind;
}

Result<std::string> rewriteTypedOperators(std::string_view source, std::string_view expression,
                                          const ValueKinds& kinds) {
  std::string text(expression);
  if (Truncates(source) && text.find_first_of("/%") != std::string::npos) {
    text = TruncatingDivisions(source, std::move(text), kinds);
  }
  if (!Concatenates(source) || text.find('+') == std::string::npos) return text;
  // Without a literal, a name holding text or a conversion to text there is
  // no text to concatenate.
  if (text.find_first_of("\"'") == std::string::npos && !kinds.AnyText() && !Contains(text, "str") &&
      !Contains(text, "Str") && !Contains(text, "Sprint") && !Contains(text, "Itoa")) {
    return text;
  }
  const Tokens t = significant(Tokenize(source, text));
  if (!HasTextPlus(source, t, kinds)) return text;
  QM_TRY_ASSIGN(std::string rewritten, Concatenation(source, t, 0, static_cast<int>(t.size()), kinds, 0));
  // Whatever the tokens left out (a trailing comment) is not expression text.
  return rewritten;
}

void markTypedOperators(std::string_view source, std::vector<CanonicalSemanticEvent>& events, const ValueKinds& kinds,
                        int at) {
  if (events.empty()) return;
  const bool truncating = Truncates(source);
  const bool concatenates = Concatenates(source);
  const bool marksNumbers = !IsLanguage(source, LanguageId::R);
  std::vector<ValueKind> kindOf(events.size(), ValueKind::Unknown);
  // Whether the float each event gives is 32 bits wide; and whether it is
  // a float literal without a suffix, which takes the other operand's type
  // where the source's literals adapt.
  std::vector<bool> single(events.size(), false);
  std::vector<bool> adapting(events.size(), false);
  auto childAt = [&](const CanonicalSemanticEvent& e, std::string_view role) -> std::optional<std::size_t> {
    for (const auto& r : e.Roles) {
      const int64_t at = r.ChildNodeID - events.front().ID;
      if (r.Role == role && at >= 0 && at < static_cast<int64_t>(events.size())) return static_cast<std::size_t>(at);
    }
    return std::nullopt;
  };
  auto child = [&](const CanonicalSemanticEvent& e, std::string_view role) {
    for (const auto& r : e.Roles) {
      const int64_t at = r.ChildNodeID - events.front().ID;
      if (r.Role == role && at >= 0 && at < static_cast<int64_t>(events.size())) {
        return kindOf[static_cast<std::size_t>(at)];
      }
    }
    return ValueKind::Unknown;
  };
  auto field = [](const CanonicalSemanticEvent& e, const char* key) {
    auto it = e.Fields.find(key);
    return it == e.Fields.end() ? std::string() : it->second;
  };
  // The kinds of a call's arguments in order; none where one is named.
  auto arguments = [&](const CanonicalSemanticEvent& e) -> std::optional<std::vector<ValueKinds::Argument>> {
    std::vector<ValueKinds::Argument> out;
    for (const auto& r : e.Roles) {
      if (r.Role != "argument") continue;
      const int64_t at = r.ChildNodeID - events.front().ID;
      if (at < 0 || at >= static_cast<int64_t>(events.size()) ||
          !field(events[static_cast<std::size_t>(at)], "argument_name").empty()) {
        return std::nullopt;
      }
      const CanonicalSemanticEvent& given = events[static_cast<std::size_t>(at)];
      ValueKinds::Argument a;
      a.kind = kindOf[static_cast<std::size_t>(at)];
      if (given.StructureKind == "identifier") a.function = kinds.FunctionNamed(field(given, "name"));
      if (given.StructureKind == "literal" && field(given, "literal_kind") == "number") {
        a.constant = NumberOf(significant(Tokenize(source, field(given, "value"))));
      }
      out.push_back(std::move(a));
    }
    return out;
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    CanonicalSemanticEvent& e = events[i];
    ValueKind k = ValueKind::Unknown;
    if (e.StructureKind == "literal") {
      // A truth literal (TRUE) holds no number.
      if (field(e, "literal_kind") == "number") {
        k = NumberKind(field(e, "value"));
      } else if (TextLiteral(source, field(e, "value"))) {
        k = ValueKind::Text;
      }
    } else if (e.StructureKind == "identifier") {
      k = at >= 0 ? kinds.OfAt(at, field(e, "name")) : kinds.Of(field(e, "name"));
      const std::string lower = LowerText(field(e, "name"));
      if (HasSuffix(lower, ".length") || HasSuffix(lower, ".count") || HasSuffix(lower, ".size")) {
        k = ValueKind::Integer;
      }
    } else if (e.StructureKind == "index") {
      // An element of a sequence is of the sequence's kind.
      for (const auto& r : e.Roles) {
        const int64_t at = r.ChildNodeID - events.front().ID;
        if (r.Role != "base" || at < 0 || at >= static_cast<int64_t>(i)) continue;
        const CanonicalSemanticEvent& base = events[static_cast<std::size_t>(at)];
        if (base.StructureKind == "identifier" && kinds.Sequence(field(base, "name"))) k = kinds.Of(field(base, "name"));
      }
    } else if (e.StructureKind == "unary" && (e.Text == "-" || e.Text == "+")) {
      k = child(e, "operand");
    } else if (e.StructureKind == "call") {
      for (const auto& r : e.Roles) {
        const int64_t at = r.ChildNodeID - events.front().ID;
        if (r.Role == "callee" && at >= 0 && at < static_cast<int64_t>(i)) {
          const std::string callee = field(events[static_cast<std::size_t>(at)], "name");
          k = CallKind(callee);
          if (k == ValueKind::Unknown) k = kinds.ResultOf(callee);
          if (k == ValueKind::Unknown) k = ElementGetKind(callee, kinds);
          // double names no conversion in a language without that type: a
          // function of the program's own.
          if (Dynamic(source) && LowerText(callee) == "double") k = ValueKind::Unknown;
          if (k == ValueKind::Unknown && marksNumbers) {
            if (std::optional<std::vector<ValueKinds::Argument>> given = arguments(e)) {
              k = kinds.CallResultOf(source, callee, *given);
              if (k == ValueKind::Unknown && IsLanguage(source, LanguageId::Python) &&
                  kinds.ParametersOf(callee) == nullptr) {
                std::vector<ValueKind> givenKinds;
                for (const ValueKinds::Argument& a : *given) givenKinds.push_back(a.kind);
                k = PythonNumberCallKind(callee, givenKinds);
              }
            }
          }
        }
      }
    } else if (e.StructureKind == "binary") {
      const ValueKind l = child(e, "left");
      const ValueKind r = child(e, "right");
      const std::string op = e.Text;
      if (concatenates && op == "+" && (l == ValueKind::Text || r == ValueKind::Text)) {
        k = ValueKind::Text;
        e.Fields["operation_id"] = "text.concat";
      } else if (op == "/" && IsLanguage(source, LanguageId::Python)) {
        // Python 3's "/" gives a float whatever its operands hold.
        k = ValueKind::Float;
      } else if (op == "/" && l == ValueKind::Integer && r == ValueKind::Integer) {
        k = truncating ? ValueKind::Integer : ValueKind::Float;
        if (truncating) e.Fields["operation_id"] = "numeric.div.trunc";
      } else if (op == "+" || op == "-" || op == "*" || op == "/" || op == "%" || op == "%%" || op == "%/%") {
        k = Combine(l, r);
        if (k == ValueKind::Text) k = ValueKind::Unknown;
      } else if (op == "**" && IsLanguage(source, LanguageId::Python) &&
                 (l == ValueKind::Float || r == ValueKind::Float)) {
        // A power of a float is one; of integers it depends on the sign.
        k = ValueKind::Float;
      }
    }
    kindOf[i] = k;
    if (k == ValueKind::Float) {
      if (e.StructureKind == "literal") {
        single[i] = SingleLiteral(source, field(e, "value"));
        adapting[i] = !single[i] && AdaptingLiterals(source);
      } else if (e.StructureKind == "identifier") {
        single[i] = kinds.Single(field(e, "name"));
      } else if (e.StructureKind == "unary") {
        if (auto at = childAt(e, "operand")) {
          single[i] = single[*at];
          adapting[i] = adapting[*at];
        }
      } else if (e.StructureKind == "binary" && (e.Text == "+" || e.Text == "-" || e.Text == "*" || e.Text == "/")) {
        // 32 bits wide where one operand is and the other is too, an
        // integer, or a literal taking its type.
        auto l = childAt(e, "left");
        auto r = childAt(e, "right");
        if (l && r) {
          auto narrow = [&](std::size_t at) {
            return single[at] || adapting[at] || kindOf[at] == ValueKind::Integer;
          };
          single[i] = (single[*l] || single[*r]) && narrow(*l) && narrow(*r);
          adapting[i] = adapting[*l] && adapting[*r];
        }
      }
    }
    // Whether the source holds the value as an integer or as a float: its
    // prints write it as the source does (25164150, 3.0). R's numbers are
    // doubles whatever their literal says; a value of unknown kind is left
    // unmarked.
    if (marksNumbers && (k == ValueKind::Integer || k == ValueKind::Float)) {
      e.Fields["value_kind"] = k == ValueKind::Integer ? "integer" : "float";
      if (single[i]) e.Fields["value_bits"] = "32";
    }
  }
}

Result<std::vector<Lexeme>> rewriteListJoins(std::string_view source, const std::vector<Lexeme>& tokens,
                                             const ValueKinds& kinds) {
  if (JoinOperator(source).empty()) return tokens;
  return ListJoins(source, tokens, 0, tokens.size(), kinds, 0);
}

bool listExpression(std::string_view source, const std::vector<Lexeme>& tokens, const ValueKinds& kinds) {
  return ListValue(source, significant(tokens), kinds);
}

}  // namespace qm::matrixir
