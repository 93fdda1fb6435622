/*
 * Recognises function values (lambdas, closures, arrow functions) in statements of several
 * languages and reads them into parameter names and a one-expression body, all over token lists.
 * wholeFunctionValue picks a reader by language. The reader cuts out parameters and body, and Made
 * passes the body through CheckBody before a FunctionValue is built. The result is an empty
 * optional for tokens that are no function value, and an error for one that cannot be carried.
 * functionValueAt only locates a value inside a statement, and CheckBody calls it to refuse nested
 * ones. parenDeclaration separately sorts C and C++ declarations that end in parentheses.
 */
#include "matrixir/function_forms.h"

#include <algorithm>
#include <initializer_list>

#include "lang/language.h"
#include "matrixir/classify.h"
#include "matrixir/statement_events.h"
#include "matrixir/token_helpers.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

using namespace tokens;
using L = LanguageId;

// Splits at separators outside brackets. An empty list gives no pieces, while a non-empty one
// gives one piece more than it has separators, empty pieces included: "a,,b" gives "a", "" and
// "b". ParameterName relies on those empty pieces to refuse a stray comma.
std::vector<Tokens> SplitTop(const Tokens& t, std::initializer_list<std::string_view> separators) {
  std::vector<Tokens> out;
  if (t.empty()) return out;
  out.emplace_back();
  int depth = 0;
  for (const Lexeme& x : t) {
    if (Opens(x)) ++depth;
    // A closer without its opener leaves the depth at 0, so later separators still split.
    if (Closes(x) && depth > 0) --depth;
    bool separates = false;
    for (std::string_view s : separators) separates = separates || (depth == 0 && Is(x, s));
    if (separates) {
      out.emplace_back();
      continue;
    }
    out.back().push_back(x);
  }
  return out;
}

// Both ends are clamped, so callers may pass npos as the end to mean "to the last token", and a
// start past the end gives an empty list instead of an invalid range.
Tokens Slice(const Tokens& t, std::size_t from, std::size_t to) {
  from = std::min(from, t.size());
  to = std::min(std::max(to, from), t.size());
  return Tokens(t.begin() + static_cast<std::ptrdiff_t>(from), t.begin() + static_cast<std::ptrdiff_t>(to));
}

// True only when the first bracket closes at the very last token: "(a, b)" is wrapped, "(a) + (b)"
// is not.
bool Wrapped(const Tokens& t, std::string_view open) {
  return !t.empty() && Is(t.front(), open) && Matching(t, 0) == t.size() - 1;
}

// Joins the tokens for error messages. A gap between two tokens in the source, however wide,
// becomes one blank, and tokens that touched stay together.
std::string Text(const Tokens& t) {
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (i > 0 && t[i].Start > t[i - 1].End) out.push_back(' ');
    out += t[i].Text;
  }
  return out;
}

// Words that join two operands (so that a name after them is no second
// expression) or begin a statement of their own.
bool InfixWord(const Lexeme& t) {
  return IsWordIn(t, {"in", "is", "as", "isa", "and", "or", "not", "div", "mod", "shl", "shr", "xor", "if", "else",
                      "then", "where", "instanceof", "new", "return", "await", "typeof"});
}
bool InfixName(const std::string& name) {
  Lexeme t;
  t.Text = name;
  return InfixWord(t);
}

// What can stand as an operand by itself. CheckBody takes two of these side by side as two
// expressions, which is why the infix words are left out: "a if b else c" must pass as one.
bool Operand(const Lexeme& t) {
  return ((t.Class == TokenIdentifier && !InfixWord(t)) || t.Class == TokenNumber || t.Class == TokenString);
}

// A parameter's name: the first name of "name", "name: T", "name::T"
// (`typeAfter`) or the last of "T name", "final int name".
Result<std::string> ParameterName(std::string_view source, const Tokens& piece, bool typeAfter) {
  Tokens p = piece;
  // A binding word of the language before the name (Rust's |mut x|, Java's
  // final int x); elsewhere val or var is the name (Python's lambda val: ...).
  if (!p.empty() && IsWordIn(p.front(), {"mut", "final", "val", "var"}) && isBindingModifier(source, p.front().Text)) {
    p.erase(p.begin());
  }
  if (p.empty()) return Error::New("a parameter of the function value is empty");
  std::string name;
  if (typeAfter) {
    // With the type after the name, only a lone name or a name followed by ":" or "::" counts.
    // Patterns such as "(a, b)", "&x" or "*args" leave the name empty and are refused below.
    if (p.size() == 1 || Is(p[1], ":") || Is(p[1], "::")) name = p[0].Class == TokenIdentifier ? p[0].Text : "";
  } else {
    // With the type first, the name is the last token: "final int x" gives x. A piece ending in
    // anything else, such as "int a[]" or "int x = 2", has no name here and is refused.
    name = p.back().Class == TokenIdentifier ? p.back().Text : "";
  }
  if (name.empty() || name == "_" || InfixName(name)) {
    return Errorf("the parameter %q of the function value is no plain name", Text(piece));
  }
  return name;
}

Result<std::vector<std::string>> ParameterNames(std::string_view source, const Tokens& list, bool typeAfter,
                                                std::initializer_list<std::string_view> separators = {","}) {
  std::vector<std::string> out;
  // The types are dropped and only names are kept, in order. With both separators, Nim's "a, b:
  // int; c: string" splits into "a", "b: int" and "c: string" and gives a, b, c.
  for (const Tokens& piece : SplitTop(list, separators)) {
    QM_TRY_ASSIGN(std::string name, ParameterName(source, piece, typeAfter));
    out.push_back(std::move(name));
  }
  return out;
}

// A braced body "{ return e; }" (or "{ e }" where `bare` allows) as e.
Result<Tokens> BlockBody(const Tokens& body, bool bare) {
  const Error block =
      Error::New("a function value whose body is a block of statements has no counterpart in the canonical text");
  // A body that starts with a brace closing before its end is more than one braced block, so it is
  // refused rather than unwrapped.
  if (!body.empty() && Is(body.front(), "{") && !Wrapped(body, "{")) return block;
  if (!Wrapped(body, "{")) return body;
  Tokens inner = Slice(body, 1, body.size() - 1);
  while (!inner.empty() && Is(inner.back(), ";")) inner.pop_back();
  // Only the first return is removed: "{ return x * 2; }" becomes "x * 2". Further statements stay
  // in the tokens, where CheckBody finds their ";" or "return" and refuses them; "{ return; }"
  // becomes empty and is refused there too.
  if (!inner.empty() && IsWord(inner.front(), "return")) return Slice(inner, 1, inner.size());
  if (bare) return inner;
  return block;
}

// The body must be one expression: no ";", no second expression after the
// first, no function value of its own.
Error CheckBody(std::string_view source, const Tokens& body) {
  if (body.empty()) return Error::New("the function value has an empty body");
  // Looked for at any position, because for Python functionValueAt finds only a lambda assigned to
  // a name and would miss one passed as an argument.
  for (const Lexeme& t : body) {
    if (IsLanguage(source, L::Python) && IsWord(t, "lambda")) {
      return Error::New("a function value inside a function value has no counterpart in the canonical text");
    }
  }
  int depth = 0;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const Lexeme& t = body[i];
    // Two operands in a row outside brackets, or an operand right after a closing bracket, mean a
    // second expression has begun, as in "f(x) y" where the line break between statements is gone
    // from the tokens. Inside brackets this test is not made.
    if (depth == 0 && i > 0 && Operand(t) &&
        (Operand(body[i - 1]) || Is(body[i - 1], ")") || Is(body[i - 1], "]") || Is(body[i - 1], "}"))) {
      return Error::New("a function value whose body is more than one expression has no counterpart in the "
                        "canonical text");
    }
    // Unlike the test above, this one holds at every depth, so a statement hidden in an inner
    // block is refused as well.
    if (Is(t, ";") || IsWord(t, "return") ||
        (IsWordIn(t, {"val", "var", "let"}) && isBindingModifier(source, t.Text))) {
      return Error::New("a function value whose body is more than one expression has no counterpart in the "
                        "canonical text");
    }
    if (Opens(t)) ++depth;
    if (Closes(t) && depth > 0) --depth;
  }
  if (functionValueAt(source, body) >= 0) {
    return Error::New("a function value inside a function value has no counterpart in the canonical text");
  }
  return Error();
}

// The readers all end here, so no FunctionValue leaves them with an unchecked body. Default values
// are not known at this point; PythonValue adds them afterwards.
Result<std::optional<FunctionValue>> Made(std::string_view source, std::vector<std::string> parameters, Tokens body) {
  if (Error e = CheckBody(source, body)) return e;
  FunctionValue made;
  made.parameters = std::move(parameters);
  made.body = std::move(body);
  return std::optional<FunctionValue>(std::move(made));
}

// Python's lambda a, b: a + b.
Result<std::optional<FunctionValue>> PythonValue(std::string_view source, const Tokens& v) {
  // Three tokens are the least a lambda can have: "lambda", ":" and a body of one token.
  if (v.size() < 3 || !IsWord(v.front(), "lambda")) return std::optional<FunctionValue>();
  const std::size_t colon = TopLevel(v, ":");
  if (colon == std::string::npos) return std::optional<FunctionValue>();
  std::vector<std::string> parameters;
  std::vector<Tokens> defaults;
  if (colon > 1) {
    // A parameter with a default value (y=2) is its name and that value.
    for (const Tokens& piece : SplitTop(Slice(v, 1, colon), {","})) {
      const std::size_t eq = TopLevel(piece, "=");
      Tokens value;
      if (eq != std::string::npos) {
        value = Slice(piece, eq + 1, piece.size());
        if (value.empty()) return Errorf("the parameter %q of the function value has no default value", Text(piece));
      }
      // Without a default, eq is npos and Slice takes the whole piece as the parameter.
      QM_TRY_ASSIGN(std::string name, ParameterName(source, Slice(piece, 0, eq), true));
      parameters.push_back(std::move(name));
      defaults.push_back(std::move(value));
    }
  }
  QM_TRY_ASSIGN(std::optional<FunctionValue> made, Made(source, std::move(parameters), Slice(v, colon + 1, v.size())));
  // The defaults run parallel to the parameters, with an empty token list where there is none:
  // "lambda x, y=2: x + y" gives the parameters x, y and the defaults "", "2". Both lists must
  // keep the same length and order.
  if (made) made->defaults = std::move(defaults);
  return made;
}

// Kotlin's { a: Int, b: Int -> a + b } and { it * 2 }.
Result<std::optional<FunctionValue>> KotlinValue(std::string_view source, const Tokens& v) {
  if (!Wrapped(v, "{")) return std::optional<FunctionValue>();
  const Tokens inner = Slice(v, 1, v.size() - 1);
  const std::size_t arrow = TopLevel(inner, "->");
  if (arrow == std::string::npos) {
    // One parameter is named "it" when the body reads it.
    std::vector<std::string> parameters;
    // A body that does not mention "it" gets no parameters, so "{ 42 }" takes none and "{ it * 2
    // }" takes one.
    for (const Lexeme& t : inner) {
      if (IsWord(t, "it")) parameters = {"it"};
    }
    return Made(source, std::move(parameters), inner);
  }
  // Nothing before the arrow, as in "{ -> 42 }", gives no parameters and is no error.
  QM_TRY_ASSIGN(std::vector<std::string> parameters, ParameterNames(source, Slice(inner, 0, arrow), true));
  return Made(source, std::move(parameters), Slice(inner, arrow + 1, inner.size()));
}

// Swift's { (a: Int, b: Int) -> Int in return a + b } and { x in x * 2 }.
Result<std::optional<FunctionValue>> SwiftValue(std::string_view source, const Tokens& v) {
  if (!Wrapped(v, "{")) return std::optional<FunctionValue>();
  const Tokens inner = Slice(v, 1, v.size() - 1);
  // String tokens are skipped so that a text beginning with "$" is not taken for a positional
  // argument.
  for (const Lexeme& t : inner) {
    if (t.Class != TokenString && !t.Text.empty() && t.Text[0] == '$') {
      return Error::New("a closure reading its arguments as $0 has no counterpart in the canonical text");
    }
  }
  const std::size_t in = TopLevel(inner, "in", true);
  std::vector<std::string> parameters;
  Tokens body = inner;
  if (in != std::string::npos) {
    Tokens head = Slice(inner, 0, in);
    // The result type must be cut off first, since the parentheses wrap the whole head only once
    // it is gone: "(a: Int, b: Int) -> Int" becomes "(a: Int, b: Int)", then "a: Int, b: Int". A
    // capture list such as "[weak self]" stays in the head and is refused as no plain name.
    if (const std::size_t result = TopLevel(head, "->"); result != std::string::npos) head = Slice(head, 0, result);
    if (Wrapped(head, "(")) head = Slice(head, 1, head.size() - 1);
    if (!head.empty()) {
      QM_TRY_ASSIGN(parameters, ParameterNames(source, head, true));
    }
    body = Slice(inner, in + 1, inner.size());
  }
  // CheckBody refuses any "return", so the leading one has to go before Made is called.
  if (!body.empty() && IsWord(body.front(), "return")) body.erase(body.begin());
  return Made(source, std::move(parameters), std::move(body));
}

// Java's and Julia's "x -> e", "(a, b) -> e", C#'s "(int x) => e", with a
// body "{ return e; }" in Java and C#.
Result<std::optional<FunctionValue>> ArrowValue(std::string_view source, const Tokens& v, std::string_view arrow,
                                                bool typeAfter) {
  const std::size_t at = TopLevel(v, arrow);
  // An arrow at position 0 has no parameters before it. Ruling that out here also guarantees that
  // head has a front token to look at below.
  if (at == std::string::npos || at == 0) return std::optional<FunctionValue>();
  Tokens head = Slice(v, 0, at);
  if (IsLanguage(source, L::CSharp) && IsWord(head.front(), "static")) head.erase(head.begin());
  if (!head.empty() && IsWord(head.front(), "async")) {
    return Error::New("an asynchronous function value has no counterpart in the canonical text");
  }
  std::vector<std::string> parameters;
  if (Wrapped(head, "(")) {
    // "()" is exactly two tokens and declares no parameters.
    if (head.size() > 2) {
      QM_TRY_ASSIGN(parameters, ParameterNames(source, Slice(head, 1, head.size() - 1), typeAfter));
    }
  } else if (head.size() == 1 && head[0].Class == TokenIdentifier) {
    // For a single token both readings of ParameterName agree, so the flag makes no difference;
    // the call still refuses "_" and infix words.
    QM_TRY_ASSIGN(std::string name, ParameterName(source, head, true));
    parameters.push_back(std::move(name));
  } else {
    return Errorf("the parameters %q of the function value are no plain names", Text(head));
  }
  QM_TRY_ASSIGN(Tokens body, BlockBody(Slice(v, at + 1, v.size()), false));
  return Made(source, std::move(parameters), std::move(body));
}

// Rust's |a: i32, b| a + b, || 42, move |x| { x * 2 }.
Result<std::optional<FunctionValue>> RustValue(std::string_view source, Tokens v) {
  if (!v.empty() && IsWord(v.front(), "move")) v.erase(v.begin());
  if (v.empty()) return std::optional<FunctionValue>();
  std::vector<std::string> parameters;
  std::size_t bodyAt = 0;
  // The lexer can give an empty parameter list as the one token "||". Two separate bars are
  // covered below, where close stays 1 and no names are read.
  if (Is(v.front(), "||")) {
    bodyAt = 1;
  } else if (Is(v.front(), "|")) {
    std::size_t close = 1;
    while (close < v.size() && !Is(v[close], "|")) ++close;
    if (close >= v.size()) return std::optional<FunctionValue>();
    if (close > 1) {
      QM_TRY_ASSIGN(parameters, ParameterNames(source, Slice(v, 1, close), true));
    }
    bodyAt = close + 1;
  } else {
    return std::optional<FunctionValue>();
  }
  Tokens body = Slice(v, bodyAt, v.size());
  // A closure with a written result type must have a braced body, so everything up to the brace is
  // the type: "-> i32 { x * 2 }" becomes "{ x * 2 }". Without a brace the body ends up empty and
  // CheckBody refuses it.
  if (!body.empty() && Is(body.front(), "->")) {
    std::size_t brace = 1;
    while (brace < body.size() && !Is(body[brace], "{")) ++brace;
    body = Slice(body, brace, body.size());
  }
  // A bare last expression is a Rust block's value, so no "return" is asked for.
  QM_TRY_ASSIGN(body, BlockBody(body, true));
  return Made(source, std::move(parameters), std::move(body));
}

// C++'s [](int x) { return x * 2; } and [&](int x) -> int { return x + k; }:
// a capture by reference reads the names when the function runs, as the
// canonical text does; a capture by value would read them when the value
// is made.
Result<std::optional<FunctionValue>> CppValue(std::string_view source, const Tokens& v) {
  if (v.empty() || !Is(v.front(), "[")) return std::optional<FunctionValue>();
  const std::size_t captures = Matching(v, 0);
  if (captures + 1 >= v.size()) return std::optional<FunctionValue>();
  const Tokens list = Slice(v, 1, captures);
  // Only "[]" and "[&]" are accepted; every other capture list is refused, "[=]" and "[k]" among
  // them.
  if (!(list.empty() || (list.size() == 1 && Is(list[0], "&")))) {
    return Errorf("the captures %q of the function value copy what they capture, which the canonical text does not",
                  Text(Slice(v, 0, captures + 1)));
  }
  std::vector<std::string> parameters;
  std::size_t at = captures + 1;
  // The parameter list is optional in C++: "[] { return 1; }" goes straight on to the body.
  // Whatever stands between the parameters and the brace, such as "-> int" or "mutable", is
  // skipped below.
  if (Is(v[at], "(")) {
    const std::size_t close = Matching(v, at);
    if (close >= v.size()) return std::optional<FunctionValue>();
    const Tokens inside = Slice(v, at + 1, close);
    if (!(inside.empty() || (inside.size() == 1 && IsWord(inside[0], "void")))) {
      QM_TRY_ASSIGN(parameters, ParameterNames(source, inside, false));
    }
    at = close + 1;
  }
  while (at < v.size() && !Is(v[at], "{")) ++at;
  // The body must close at the last token. A lambda called on the spot, "[](int x) { return x;
  // }(3)", is a call and not a function value, so it is left alone.
  if (at >= v.size() || Matching(v, at) != v.size() - 1) return std::optional<FunctionValue>();
  QM_TRY_ASSIGN(Tokens body, BlockBody(Slice(v, at, v.size()), false));
  return Made(source, std::move(parameters), std::move(body));
}

// Nim's proc(x: int): int = x * 2 (and a, b: int; parameters split by ";").
Result<std::optional<FunctionValue>> NimValue(std::string_view source, const Tokens& v) {
  if (v.size() < 4 || !IsWordIn(v.front(), {"proc", "func"}) || !Is(v[1], "(")) return std::optional<FunctionValue>();
  const std::size_t close = Matching(v, 1);
  if (close >= v.size()) return std::optional<FunctionValue>();
  std::vector<std::string> parameters;
  // The parameters begin at token 2, after "proc" and "(", so a closing bracket at 2 means there
  // are none.
  if (close > 2) {
    QM_TRY_ASSIGN(parameters, ParameterNames(source, Slice(v, 2, close), true, {",", ";"}));
  }
  const Tokens rest = Slice(v, close + 1, v.size());
  // The search starts after the parameter list, so an "=" inside the parentheses is not mistaken
  // for the start of the body. In ": int = x * 2" the result type is dropped and "x * 2" is kept.
  const std::size_t eq = TopLevel(rest, "=");
  if (eq == std::string::npos) {
    return Error::New("a function value without its body on its line has no counterpart in the canonical text");
  }
  return Made(source, std::move(parameters), Slice(rest, eq + 1, rest.size()));
}

bool ControlWord(const Lexeme& t) {
  return IsWordIn(t, {"if", "while", "for", "when", "switch", "guard", "try", "do", "else", "catch", "finally",
                      "repeat", "defer", "fun", "func", "class", "object", "struct", "enum", "interface",
                      "protocol", "extension", "init", "import", "package"});
}

// Kotlin's and Swift's closures are braces inside a statement (a block's
// braces end its header's statement); those after else, try or finally,
// after an if or while condition, and the braces of a statement beginning
// with a control word are blocks.
int BracedValueAt(const Tokens& t, std::size_t first) {
  // Only the first token is tested for a control word. The search starts one token later, so a
  // brace that opens the statement is not reported either.
  if (first >= t.size() || ControlWord(t[first])) return -1;
  for (std::size_t i = first + 1; i < t.size(); ++i) {
    // A brace that does not close within the statement opens a block whose contents follow in
    // later statements.
    if (!Is(t[i], "{") || Matching(t, i) >= t.size()) continue;
    const Lexeme& before = t[i - 1];
    if (IsWordIn(before, {"else", "try", "finally", "do"})) continue;
    if (Is(before, ")")) {
      int depth = 0;
      std::size_t open = i - 1;
      // Walks back from the ")" to its "(", closers raising the depth and openers lowering it. The
      // word before that "(" decides: "fold(0) { ... }" has a closure after its call, while "if
      // (a) { 1 }" has a branch. A skipped block is still searched inside, since the outer loop
      // just moves on to the next token.
      for (std::size_t k = i; k-- > first;) {
        if (Closes(t[k])) ++depth;
        if (Opens(t[k]) && --depth == 0) {
          open = k;
          break;
        }
      }
      if (open > first && IsWordIn(t[open - 1], {"if", "while", "for", "when", "catch", "switch"})) continue;
    }
    return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// Reads a value that is a function value as a whole, apart from trailing semicolons. An empty
// optional means "treat it as an ordinary value", while an error means the value was recognised
// and refused, so callers must keep the two apart.
Result<std::optional<FunctionValue>> wholeFunctionValue(std::string_view source, const Tokens& value) {
  Tokens v = value;
  while (!v.empty() && Is(v.back(), ";")) v.pop_back();
  if (v.empty()) return std::optional<FunctionValue>();
  const std::optional<L> id = LanguageNamed(source);
  if (!id) return std::optional<FunctionValue>();
  switch (*id) {
    case L::Kotlin: return KotlinValue(source, v);
    case L::Swift: return SwiftValue(source, v);
    // The last argument says where a parameter's type stands: before the name in Java and C#,
    // after it in Julia.
    case L::Java: return ArrowValue(source, v, "->", false);
    case L::CSharp: return ArrowValue(source, v, "=>", false);
    case L::Julia: return ArrowValue(source, v, "->", true);
    case L::Rust: return RustValue(source, v);
    case L::Cpp: return CppValue(source, v);
    case L::Nim: return NimValue(source, v);
    case L::Python: return PythonValue(source, v);
    // Go ends up here: functionValueAt locates its function literals, but there is no reader for
    // them.
    default: return std::optional<FunctionValue>();
  }
}

// Gives the index of the token where a function value begins, or -1. Closing braces left at the
// front by an earlier block are passed over, but the index still counts them. In some languages
// the token found is the arrow, not the first parameter.
int functionValueAt(std::string_view source, const Tokens& t) {
  std::size_t first = 0;
  while (first < t.size() && Is(t[first], "}")) ++first;
  if (first >= t.size()) return -1;
  const std::optional<L> id = LanguageNamed(source);
  if (!id) return -1;
  auto find = [&](std::string_view text) {
    for (std::size_t i = first; i < t.size(); ++i) {
      if (Is(t[i], text)) return static_cast<int>(i);
    }
    return -1;
  };
  // Tells a closure's bar or bracket from an operator by what stands before it. In "f(|x| x + 1)"
  // the first "|" follows "(", so a closure begins; in "a | b" it follows an operand and is a
  // bitwise or. The same test separates a C++ capture list from the index in "a[i]".
  auto startsExpression = [&](std::size_t i) {
    if (i == first) return true;
    const Lexeme& b = t[i - 1];
    return Is(b, "=") || Is(b, "(") || Is(b, ",") || Is(b, "{") || Is(b, ":") || Is(b, "=>") ||
           IsWordIn(b, {"return", "move"});
  };
  switch (*id) {
    case L::Java:
      // The arrow of "case 1 -> ..." belongs to a switch label, not to a lambda.
      if (IsWordIn(t[first], {"case", "default"})) return -1;
      return find("->");
    case L::CSharp: return find("=>");
    case L::Julia: return find("->");
    case L::Kotlin:
    case L::Swift: return BracedValueAt(t, first);
    case L::Rust:
      for (std::size_t i = first; i < t.size(); ++i) {
        if ((Is(t[i], "|") || Is(t[i], "||")) && startsExpression(i)) return static_cast<int>(i);
      }
      return -1;
    case L::Cpp:
      for (std::size_t i = first; i < t.size(); ++i) {
        if (!Is(t[i], "[") || !startsExpression(i)) continue;
        const std::size_t close = Matching(t, i);
        if (close + 1 < t.size() && (Is(t[close + 1], "(") || Is(t[close + 1], "{"))) return static_cast<int>(i);
      }
      return -1;
    case L::Nim:
      // Starts after the first token, because a statement beginning with "proc" or "func" declares
      // a routine and is no value.
      for (std::size_t i = first + 1; i < t.size(); ++i) {
        if (IsWordIn(t[i], {"proc", "func"}) || Is(t[i], "=>")) return static_cast<int>(i);
      }
      return -1;
    case L::Python:
      // A lambda given to a name; one inside an expression is read where
      // it stands.
      for (std::size_t i = first, depth = 0; i < t.size(); ++i) {
        // The index bound keeps t[i - 2] inside the statement. The depth test leaves keyword
        // arguments alone: in "sorted(a, key=lambda x: x)" the same three tokens occur, but inside
        // the call.
        if (depth == 0 && i >= first + 2 && IsWord(t[i], "lambda") && Is(t[i - 1], "=") &&
            t[i - 2].Class == TokenIdentifier) {
          return static_cast<int>(i);
        }
        if (Opens(t[i])) ++depth;
        if (Closes(t[i]) && depth > 0) --depth;
      }
      return -1;
    case L::Go:
      // A function literal whose body closes inside the statement (a
      // header "f := func(x int) int {" opens a block instead).
      for (std::size_t i = first + 1; i < t.size(); ++i) {
        if (!IsWord(t[i], "func")) continue;
        for (std::size_t k = i + 1; k < t.size(); ++k) {
          if (Is(t[k], "{") && Matching(t, k) < t.size()) return static_cast<int>(i);
        }
      }
      return -1;
    default: return -1;
  }
}

// Sorts "T name(...)" into a function prototype, a scalar with an initial value, or an object
// built from arguments. Other languages and statements of another shape return the
// default-constructed result, with no name set.
ParenDeclaration parenDeclaration(std::string_view source, const Tokens& tokens) {
  ParenDeclaration out;
  if (!IsLanguage(source, L::C) && !IsLanguage(source, L::Cpp)) return out;
  Tokens t = tokens;
  while (!t.empty() && Is(t.back(), ";")) t.pop_back();
  // Trailing qualifiers of a declared function: const, noexcept, = 0,
  // = default, = delete, override.
  while (!t.empty() && IsWordIn(t.back(), {"const", "noexcept", "override", "final", "default", "delete"})) {
    t.pop_back();
    if (!t.empty() && Is(t.back(), "=")) t.pop_back();
  }
  if (t.size() >= 2 && t.back().Text == "0" && Is(t[t.size() - 2], "=")) t.resize(t.size() - 2);
  // The shortest form is "T x()", four tokens.
  if (t.size() < 4 || !Is(t.back(), ")")) return out;
  std::size_t open = 0;
  while (open < t.size() && !Is(t[open], "(")) ++open;
  // At least a type and a name must come before the first "(", and that bracket must close at the
  // end. This rules out the plain call "f(x)" and the function pointer "int (*f)(int)", where only
  // one token precedes it.
  if (open < 2 || Matching(t, open) != t.size() - 1 || t[open - 1].Class != TokenIdentifier) return out;
  // The type before the name: names, qualifiers, pointers, references,
  // template arguments; a statement word (return, delete, throw) makes it
  // no declaration.
  bool scalar = true;
  for (std::size_t i = 0; i + 1 < open; ++i) {
    const Lexeme& x = t[i];
    if (x.Class == TokenIdentifier) {
      if (IsWordIn(x, {"return", "delete", "throw", "new", "case", "goto", "else", "do", "sizeof", "co_return",
                       "co_yield", "co_await", "typedef", "using", "operator"})) {
        return out;
      }
      // Stays true only while each name is a built-in type or a qualifier. One class name, or any
      // pointer, reference or template sign below, makes it false for good.
      scalar = scalar && (isTypeWord(source, x.Text) || IsWordIn(x, {"const", "static", "unsigned", "signed", "long",
                                                             "short", "register", "volatile", "int64_t",
                                                             "int32_t", "uint64_t", "uint32_t"}));
      continue;
    }
    // Any other token, such as "=" in "x = f(y)", shows an expression and not a type, and ends the
    // reading.
    if (!(Is(x, "*") || Is(x, "&") || Is(x, "&&") || Is(x, "::") || Is(x, "<") || Is(x, ">") || Is(x, ","))) {
      return out;
    }
    scalar = false;
  }
  out.name = t[open - 1].Text;
  const Tokens inside = Slice(t, open + 1, t.size() - 1);
  auto declares = [source](const Tokens& piece) {
    // A lone name is ambiguous between a type and a variable, so only a known type word counts as
    // a parameter: "int f(int)" is a prototype, "int x(y)" an initialised variable.
    if (piece.size() == 1) return isTypeWord(source, piece[0].Text) || Is(piece[0], "...");
    if (piece.empty()) return false;
    for (const Lexeme& x : piece) {
      if (Is(x, "=")) return true;  // a default value follows the declaration
      if (x.Class == TokenNumber || x.Class == TokenString) return false;
      if (x.Class == TokenOperator && !(Is(x, "*") || Is(x, "&") || Is(x, "&&") || Is(x, "::") || Is(x, "<") ||
                                        Is(x, ">") || Is(x, "..."))) {
        return false;
      }
    }
    // A declared parameter ends in its name, its type's name or array brackets, as in "int a" or
    // "int a[]". A piece ending in ")", like the call in "int x(g(y))", is a value.
    return piece.back().Class == TokenIdentifier || Is(piece.back(), "]");
  };
  bool prototype = true;
  for (const Tokens& piece : SplitTop(inside, {","})) prototype = prototype && declares(piece);
  // Empty parentheses declare a function in C++ too, so "Foo f();" is a prototype and builds no
  // object. One piece that cannot be a parameter is enough to rule a prototype out.
  if (inside.empty() || prototype) {
    out.kind = ParenDeclaration::Kind::Prototype;
    return out;
  }
  // "int x(5)" arrives here with "5" as its value. A scalar type with several arguments, or a type
  // that is not scalar, falls through to Constructed, which carries the name but no value.
  if (scalar && SplitTop(inside, {","}).size() == 1) {
    out.kind = ParenDeclaration::Kind::Scalar;
    out.value = inside;
    return out;
  }
  out.kind = ParenDeclaration::Kind::Constructed;
  return out;
}

}  // namespace qm::matrixir
