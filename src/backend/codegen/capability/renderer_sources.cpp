/*
 * Reads C++ source text into a list of the functions defined at namespace scope, and finds which
 * child roles, fields and relations a function body asks for. The steps run in a fixed order:
 * Tokenizer cuts the text into tokens, matchBrackets pairs the brackets, and Reader walks the
 * tokens and jumps over groups with that table. Reader indexes the table without checks, so it
 * needs the complete one that matchBrackets returns on success. Each definition carries a copy of
 * its body tokens; harvestedRendererRequirements scans that copy alone and pairs its brackets
 * again, because indices into the whole file no longer apply.
 */
#include "backend/codegen/capability/renderer_sources.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <set>
#include <unordered_set>

#include "support/format.h"

namespace qm {

namespace {

using Token = RendererSourceToken;
using Kind = RendererSourceToken::Kind;

bool identStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool identChar(char c) { return identStart(c) || (c >= '0' && c <= '9'); }
bool digit(char c) { return c >= '0' && c <= '9'; }

class Tokenizer {
 public:
  Tokenizer(std::string_view text, std::string_view file) : text_(text), file_(file) {}

  // Good for one run only: the token list is moved out at the end and at_ stays behind the last
  // character.
  Result<std::vector<Token>> Run() {
    bool lineStart = true;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == '\n') {
        ++line_;
        ++at_;
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++at_;
        continue;
      }
      // A "#" starts a directive only as the first token of its line. Directives are dropped whole
      // because their text need not balance or tokenize. The lines between them are kept, so all
      // branches of a conditional are read.
      if (c == '#' && lineStart) {
        skipDirective();
        continue;
      }
      lineStart = false;
      if (c == '/' && peek(1) == '/') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      if (c == '/' && peek(1) == '*') {
        const int opened = line_;
        const std::size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) return fail(opened, "unterminated comment");
        countLines(at_, end + 2);
        at_ = end + 2;
        continue;
      }
      if (identStart(c)) {
        std::size_t end = at_;
        while (end < text_.size() && identChar(text_[end])) ++end;
        const std::string_view word = text_.substr(at_, end - at_);
        // The prefix test has to come before the word is pushed. Otherwise the R of a raw string
        // would become an identifier and the raw text would be read with the escape rules of an
        // ordinary string.
        if (end < text_.size() && (text_[end] == '"' || text_[end] == '\'') && literalPrefix(word, text_[end])) {
          QM_TRY(literal(end));
          continue;
        }
        push(Kind::Identifier, at_, end);
        at_ = end;
        continue;
      }
      if (digit(c) || (c == '.' && digit(peek(1)))) {
        number();
        continue;
      }
      if (c == '"' || c == '\'') {
        QM_TRY(literal(at_));
        continue;
      }
      // Only "::", "->" and "..." are joined; any other operator is cut into single characters. So
      // ">>" gives two ">" tokens, which lets the angle counters in Reader close nested template
      // arguments one at a time.
      std::size_t width = 1;
      if ((c == ':' && peek(1) == ':') || (c == '-' && peek(1) == '>')) width = 2;
      if (c == '.' && peek(1) == '.' && peek(2) == '.') width = 3;
      push(Kind::Punct, at_, at_ + width);
      at_ += width;
    }
    return std::move(tokens_);
  }

 private:
  // Past the end this gives a null character, so lookahead near the end of the text needs no
  // bounds check of its own.
  char peek(std::size_t ahead) const { return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0'; }

  Error fail(int line, std::string_view what) const { return Errorf("%s:%d: %s", file_, line, what); }

  void countLines(std::size_t from, std::size_t to) {
    line_ += static_cast<int>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(from),
                                         text_.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
  }

  void push(Kind kind, std::size_t from, std::size_t to) {
    tokens_.push_back({kind, std::string(text_.substr(from, to - from)), line_});
  }

  // A preprocessor line, with its continuation lines.
  void skipDirective() {
    while (at_ < text_.size() && text_[at_] != '\n') {
      if (text_[at_] == '\\' && peek(1) == '\n') {
        ++line_;
        at_ += 2;
        continue;
      }
      // A block comment opened on a directive line may span lines, and the directive goes on after
      // it, so its newlines must not end the loop.
      if (text_[at_] == '/' && peek(1) == '*') {
        const std::size_t end = text_.find("*/", at_ + 2);
        if (end == std::string_view::npos) {
          at_ = text_.size();
          return;
        }
        countLines(at_, end + 2);
        at_ = end + 2;
        continue;
      }
      ++at_;
    }
  }

  static bool literalPrefix(std::string_view word, char quote) {
    static const std::unordered_set<std::string_view> kString = {"R", "u8", "u", "U", "L", "u8R", "uR", "UR", "LR"};
    static const std::unordered_set<std::string_view> kChar = {"u8", "u", "U", "L"};
    return quote == '"' ? kString.count(word) > 0 : kChar.count(word) > 0;
  }

  // A string or character literal whose quote is at `quote` (its prefix, if
  // any, starts at at_).
  Error literal(std::size_t quote) {
    const int opened = line_;
    const char q = text_[quote];
    // The test quote > at_ keeps an R that belongs to earlier text from counting as a prefix.
    const bool raw = q == '"' && quote > at_ && text_[quote - 1] == 'R';
    std::size_t end;
    if (raw) {
      const std::size_t open = text_.find('(', quote + 1);
      // C++ allows at most 16 characters between the quote and the parenthesis.
      if (open == std::string_view::npos || open - quote - 1 > 16) return fail(opened, "malformed raw string literal");
      // The closing mark repeats the delimiter. For R"ab(x)ab" with at_ at 0, the quote is at 1
      // and the parenthesis at 4, so the delimiter has 4 - 1 - 1 = 2 characters; the mark is found
      // at 6, is 4 long, and end becomes 10.
      const std::string close = ")" + std::string(text_.substr(quote + 1, open - quote - 1)) + "\"";
      const std::size_t found = text_.find(close, open + 1);
      if (found == std::string_view::npos) return fail(opened, "unterminated raw string literal");
      end = found + close.size();
    } else {
      end = quote + 1;
      while (true) {
        // The comparison is >= because the escape step below moves by two and can land one past
        // the end when the text stops at a backslash.
        if (end >= text_.size() || text_[end] == '\n') {
          return fail(opened, q == '"' ? "unterminated string literal" : "unterminated character literal");
        }
        // Skipping the escaped character too keeps an escaped quote from closing the literal, and
        // lets a backslash at the end of a line carry it on to the next.
        if (text_[end] == '\\') {
          end += 2;
          continue;
        }
        if (text_[end] == q) break;
        ++end;
      }
      ++end;
    }
    // Pushed before the lines are counted, so a raw string over several lines carries the line it
    // starts on.
    push(q == '"' ? Kind::String : Kind::Char, at_, end);
    countLines(at_, end);
    at_ = end;
    return {};
  }

  // A number with its suffix, digit separators and exponent signs.
  void number() {
    std::size_t end = at_;
    while (end < text_.size()) {
      const char c = text_[end];
      if (identChar(c) || c == '.') {
        ++end;
      } else if (c == '\'' && end + 1 < text_.size() && identChar(text_[end + 1])) {
        end += 2;
      } else if ((c == '+' || c == '-') && (text_[end - 1] == 'e' || text_[end - 1] == 'E' ||
                                           text_[end - 1] == 'p' || text_[end - 1] == 'P')) {
        ++end;
      } else {
        break;
      }
    }
    push(Kind::Number, at_, end);
    at_ = end;
  }

  // Views only: the source text and file name must outlive the run. The tokens own their text.
  std::string_view text_;
  std::string_view file_;
  std::size_t at_ = 0;
  int line_ = 1;
  std::vector<Token> tokens_;
};

// Literals are ruled out by kind, so a caller can test for a bracket or a keyword without looking
// at the kind first.
bool is(const Token& t, std::string_view text) { return t.kind != Kind::String && t.kind != Kind::Char && t.text == text; }

// For every opening bracket its closing one and back; an unbalanced bracket
// is an error.
Result<std::vector<std::size_t>> matchBrackets(const std::vector<Token>& tokens, std::string_view file) {
  // Stays in place for tokens that are not brackets. "<" and ">" are left out on purpose, as they
  // may be comparisons; Reader counts them where it needs them.
  constexpr std::size_t kNo = static_cast<std::size_t>(-1);
  std::vector<std::size_t> match(tokens.size(), kNo);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind != Kind::Punct || t.text.size() != 1) continue;
    const char c = t.text[0];
    if (c == '(' || c == '[' || c == '{') {
      open.push_back(i);
      continue;
    }
    if (c != ')' && c != ']' && c != '}') continue;
    const char want = c == ')' ? '(' : c == ']' ? '[' : '{';
    if (open.empty() || tokens[open.back()].text[0] != want) {
      return Errorf("%s:%d: unbalanced %q", file, t.line, t.text);
    }
    match[open.back()] = i;
    match[i] = open.back();
    open.pop_back();
  }
  // Reports the bracket opened last among those still open, which is the innermost one.
  if (!open.empty()) {
    const Token& t = tokens[open.back()];
    return Errorf("%s:%d: %q is never closed", file, t.line, t.text);
  }
  return match;
}

// Words after which a parenthesised group is not a parameter list.
bool notADeclaratorName(std::string_view word) {
  // With decltype in the list, "decltype(x) f() {" is read as a definition of f and not of
  // decltype.
  static const std::unordered_set<std::string_view> kWords = {
      "decltype", "noexcept", "alignas", "alignof", "sizeof", "__attribute__", "__declspec", "throw",
      "requires", "static_assert", "typeid", "return", "if", "while", "for", "switch", "const", "volatile",
      "void", "int", "char", "bool", "float", "double", "long", "short", "unsigned", "signed", "auto"};
  return kWords.count(word) > 0;
}

// An enum counts too, since its braces hold no function body either.
bool classKey(const Token& t) {
  return t.kind == Kind::Identifier &&
         (t.text == "class" || t.text == "struct" || t.text == "union" || t.text == "enum");
}

// The declarator of a function: where its parameter list opens and where
// its (qualified) name lies.
struct Declarator {
  // All three are token indices. In "int A::f(int x)" the name runs from 1 to 3 and the
  // parenthesis is at 4.
  std::size_t paren;
  std::size_t nameFirst;  // first token of the (qualified) name
  std::size_t nameLast;   // last token of the name
};

// Walks the tokens at namespace scope. The only braces it steps into are those of namespaces and
// linkage blocks; all others are jumped over, so a member defined inside its class never gets an
// entry. It keeps references, so the tokens and the table must outlive it.
class Reader {
 public:
  Reader(const std::vector<Token>& tokens, const std::vector<std::size_t>& match)
      : tokens_(tokens), match_(match) {}

  std::vector<RendererFunctionDecl> Run() {
    std::size_t i = 0;
    std::size_t run = 0;  // first token of the current declaration
    bool initList = false;
    const std::size_t n = tokens_.size();
    while (i < n) {
      const Token& t = tokens_[i];
      // Jumping over the group hides braces inside it, such as those of a lambda in a default
      // argument, from the body test below.
      if (is(t, "(") || is(t, "[")) {
        i = match_[i] + 1;
        continue;
      }
      if (is(t, ";")) {
        run = ++i;
        initList = false;
        continue;
      }
      if (is(t, "}")) {  // the end of a namespace body
        run = ++i;
        initList = false;
        continue;
      }
      if (is(t, ":") && !initList) {
        // A constructor's member initializers follow its declarator.
        initList = findDeclarator(run, i).has_value();
        ++i;
        continue;
      }
      if (!is(t, "{")) {
        ++i;
        continue;
      }
      // A member initializer in braces: `name{...}` or `Type<...>{...}`.
      if (initList && i > run && (tokens_[i - 1].kind == Kind::Identifier || is(tokens_[i - 1], ">"))) {
        // In "A::A() : x{1}, y(2) {" the brace after x is jumped over here, while the last one
        // follows a ")" and is therefore the body.
        i = match_[i] + 1;
        continue;
      }
      const std::size_t close = match_[i];
      // Tested before the declarator, since this brace is entered rather than jumped over. The
      // names must be recorded before the definitions inside are read, because makeDecl looks them
      // up.
      if (opensNamespace(run, i)) {
        for (std::size_t k = run; k < i; ++k) {  // "namespace a::b {" opens a and b
          const Token& w = tokens_[k];
          if (w.kind == Kind::Identifier && w.text != "inline" && w.text != "namespace" && w.text != "extern") {
            namespaces_.insert(w.text);
          }
        }
        run = ++i;
        initList = false;
        continue;
      }
      // A name with parentheses is not enough. In "auto x = F(1) + T{2};" the search finds F, and
      // only the "=" before it shows that the brace opens no function body. A class key before the
      // parenthesis likewise marks a class definition.
      if (auto d = findDeclarator(run, i); d && !classBefore(run, d->paren) && !assignBefore(run, d->paren)) {
        decls_.push_back(makeDecl(*d, i, close));
        run = i = close + 1;
        initList = false;
        continue;
      }
      // A class body, an initializer or a lambda: part of a declaration
      // that goes on to its ";".
      i = close + 1;
    }
    return std::move(decls_);
  }

 private:
  bool opensNamespace(std::size_t from, std::size_t to) const {
    if (from >= to) return false;
    std::size_t k = from;
    if (is(tokens_[k], "inline")) ++k;
    if (k < to && is(tokens_[k], "namespace")) return true;
    // Exactly two tokens make a linkage block. In extern "C" void f() { there are more, and the
    // brace is left to the declarator search.
    return is(tokens_[from], "extern") && to - from == 2 && tokens_[from + 1].kind == Kind::String;
  }

  bool classBefore(std::size_t from, std::size_t to) const {
    int angle = 0;
    for (std::size_t k = from; k < to; ++k) {
      const Token& t = tokens_[k];
      if (is(t, "(") || is(t, "[")) {
        k = match_[k];
        continue;
      }
      // Keeps template parameters from counting: in "template <class T> void f()" the word class
      // is seen at depth 1 and ignored.
      if (is(t, "<") && k > from && tokens_[k - 1].kind == Kind::Identifier) ++angle;
      if (is(t, ">") && angle > 0) --angle;
      if (angle == 0 && classKey(t)) return true;
    }
    return false;
  }

  // An "=" outside brackets before the declarator: a variable's initializer.
  // Operator names ("operator=", "operator==") are part of the declarator.
  bool assignBefore(std::size_t from, std::size_t to) const {
    for (std::size_t k = from; k < to; ++k) {
      if (is(tokens_[k], "(") || is(tokens_[k], "[")) {
        k = match_[k];
        continue;
      }
      if (is(tokens_[k], "operator")) return false;
      if (is(tokens_[k], "=")) return true;
    }
    return false;
  }

  // The first parenthesised group outside template brackets that follows a
  // name: an identifier that is no keyword, or an operator's name.
  std::optional<Declarator> findDeclarator(std::size_t from, std::size_t to) const {
    int angle = 0;
    for (std::size_t k = from; k < to; ++k) {
      const Token& t = tokens_[k];
      if (is(t, "<") && k > from && tokens_[k - 1].kind == Kind::Identifier && !is(tokens_[k - 1], "operator")) {
        ++angle;
        continue;
      }
      if (is(t, ">") && angle > 0) {
        --angle;
        continue;
      }
      if (is(t, "operator") && angle == 0) {
        // operator() takes its own "()" as part of its name.
        std::size_t p = k + 1;
        if (p < to && is(tokens_[p], "(")) p = match_[p] + 1;
        while (p < to && !is(tokens_[p], "(")) ++p;
        // No parameter list before the brace, so there is no function here.
        if (p >= to) return std::nullopt;
        // For "bool A::operator()(int)" the tokens of the name run from 1 to 5 and the parameter
        // list opens at 6.
        return Declarator{p, qualifiedStart(from, k), p - 1};
      }
      if (!is(t, "(") && !is(t, "[")) continue;
      // The depth test matters for types that hold parentheses: in "std::function<void(int)> f()"
      // the first group is at depth 1 and is jumped over, so f is found.
      if (is(t, "(") && angle == 0 && k > from && tokens_[k - 1].kind == Kind::Identifier &&
          !notADeclaratorName(tokens_[k - 1].text)) {
        return Declarator{k, qualifiedStart(from, k - 1), k - 1};
      }
      k = match_[k];
    }
    return std::nullopt;
  }

  // The first token of the qualified name whose last component starts at
  // `last` ("A::B<T>::~name" back to "A").
  std::size_t qualifiedStart(std::size_t from, std::size_t last) const {
    std::size_t k = last;
    if (k > from && is(tokens_[k - 1], "~")) --k;
    // The bound leaves room for a "::" and a component before it, so the walk cannot run back into
    // the previous declaration.
    while (k >= from + 2 && is(tokens_[k - 1], "::")) {
      std::size_t q = k - 2;
      if (is(tokens_[q], ">")) {  // skip template arguments back to their "<"
        int depth = 0;
        while (q > from) {
          if (is(tokens_[q], ">")) ++depth;
          if (is(tokens_[q], "<") && --depth == 0) break;
          --q;
        }
        if (q == from) break;
        --q;
      }
      if (tokens_[q].kind != Kind::Identifier) break;
      k = q;
    }
    return k;
  }

  // Joins the name tokens without spaces and cuts them at each "::". For "void A::B<T>::f() const
  // {" the parts are A and B, the name is f, the receiver is B alone, and the const makes it a
  // value receiver.
  RendererFunctionDecl makeDecl(const Declarator& d, std::size_t open, std::size_t close) const {
    RendererFunctionDecl decl;
    // The components of the qualified name, template arguments left out.
    std::vector<std::string> parts;
    std::string current;
    int angle = 0;
    for (std::size_t k = d.nameFirst; k <= d.nameLast; ++k) {
      const Token& t = tokens_[k];
      if (angle == 0 && is(t, "::")) {
        parts.push_back(current);
        current.clear();
        continue;
      }
      // After "operator" a "<" belongs to the name, so it is appended and opens no template list.
      if (is(t, "<") && !current.empty() && current.rfind("operator", 0) != 0) {
        ++angle;
        continue;
      }
      if (is(t, ">") && angle > 0) {
        --angle;
        continue;
      }
      if (angle == 0) current += t.text;
    }
    decl.Name = current;
    if (!parts.empty() && !parts.back().empty() && namespaces_.count(parts.back()) == 0) {
      decl.Receiver = parts.back();
      bool isConst = false;
      for (std::size_t k = match_[d.paren] + 1; k < open; ++k) {
        // A const after one of these belongs to an initializer or a trailing return type, not to
        // the member function.
        if (is(tokens_[k], ":") || is(tokens_[k], "->")) break;
        if (is(tokens_[k], "const")) isConst = true;
      }
      decl.PointerReceiver = !isConst;
    }
    decl.Body.assign(tokens_.begin() + static_cast<std::ptrdiff_t>(open + 1),
                     tokens_.begin() + static_cast<std::ptrdiff_t>(close));
    return decl;
  }

  const std::vector<Token>& tokens_;
  const std::vector<std::size_t>& match_;
  std::set<std::string> namespaces_;
  std::vector<RendererFunctionDecl> decls_;
};

// The list must already be sorted; a value it holds is not added again.
void addSorted(std::vector<std::string>& list, std::string value) {
  auto it = std::lower_bound(list.begin(), list.end(), value);
  if (it == list.end() || *it != value) list.insert(it, std::move(value));
}

}  // namespace

Result<std::vector<RendererFunctionDecl>> parseRendererSource(std::string_view text, std::string_view fileName) {
  QM_TRY_ASSIGN(std::vector<Token> tokens, Tokenizer(text, fileName).Run());
  QM_TRY_ASSIGN(std::vector<std::size_t> match, matchBrackets(tokens, fileName));
  // The tokens and the table are locals that last through Run, and the declarations returned own
  // their text, so nothing refers back to them.
  return Reader(tokens, match).Run();
}

std::string rendererFunctionName(const RendererFunctionDecl& decl) {
  if (decl.Receiver.empty()) return decl.Name;
  return (decl.PointerReceiver ? "(*" : "(") + decl.Receiver + ")." + decl.Name;
}

bool stringLiteral(std::span<const RendererSourceToken> expression, std::string* text) {
  // Two literals side by side are two tokens and give false. On false the output is left
  // untouched; it may also be null when only the test is wanted.
  if (expression.size() != 1 || expression[0].kind != Kind::String) return false;
  std::string_view value = expression[0].text;
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  if (text != nullptr) *text = std::string(value);
  return true;
}

RendererRequirements harvestedRendererRequirements(std::span<const RendererSourceToken> body) {
  RendererRequirements out;
  // The closing bracket of each opening one inside the body; a body cut
  // from a parsed file balances, any other leaves its strays unmatched.
  constexpr std::size_t kNo = static_cast<std::size_t>(-1);
  std::vector<std::size_t> match(body.size(), kNo);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const Token& t = body[i];
    if (is(t, "(") || is(t, "[") || is(t, "{")) open.push_back(i);
    // A closing bracket is paired with the innermost open one without comparing their shapes.
    if ((is(t, ")") || is(t, "]") || is(t, "}")) && !open.empty()) {
      match[open.back()] = i;
      open.pop_back();
    }
  }
  // The string-literal arguments of the call whose "(" is at `paren`.
  auto literalArguments = [&](std::size_t paren, std::vector<std::string>& into) {
    const std::size_t close = match[paren];
    if (close == kNo) return;
    std::size_t start = paren + 1;
    for (std::size_t k = paren + 1; k <= close; ++k) {
      // Jumping over nested groups keeps their commas from splitting the outer argument list.
      if (k < close && (is(body[k], "(") || is(body[k], "[") || is(body[k], "{")) && match[k] != kNo) {
        k = match[k];
        continue;
      }
      // An argument ends at a comma or at the closing bracket. For one(n, "left") the span before
      // the comma is n, which is no literal, and the span before the bracket adds left. An
      // argument like f("x") is several tokens and adds nothing.
      if (k == close || is(body[k], ",")) {
        std::string value;
        if (stringLiteral(body.subspan(start, k - start), &value)) addSorted(into, std::move(value));
        start = k + 1;
      }
    }
  };
  // Each token is visited, including those inside arguments, so nested member calls are found as
  // well. A call without "." or "->" before it is not counted.
  for (std::size_t i = 0; i + 1 < body.size(); ++i) {
    if (!is(body[i], ".") && !is(body[i], "->")) continue;
    const Token& member = body[i + 1];
    if (member.kind != Kind::Identifier) continue;
    const std::string& name = member.text;
    const bool called = i + 2 < body.size() && is(body[i + 2], "(");
    if (called && (name == "one" || name == "many" || name == "firstChild")) {
      literalArguments(i + 2, out.Children);
    } else if (called && (name == "relationNodes" || name == "oneRelationNode")) {
      literalArguments(i + 2, out.Relations);
    } else if (name == "Name") {
      addSorted(out.Fields, "name");
    } else if (name == "Operation") {
      addSorted(out.Fields, "operation");
    } else if (name == "StructuralKind") {
      addSorted(out.Fields, "kind");
    } else if (name == "target") {
      // One mention is enough; nothing sets the scope back.
      out.TargetScope = "all_registered_targets";
    }
  }
  return out;
}

}  // namespace qm
