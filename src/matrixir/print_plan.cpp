#include "matrixir/print_plan.h"

#include <set>
#include <utility>

#include "lang/language.h"
#include "matrixir/format_forms.h"
#include "matrixir/statement_shapes.h"
#include "matrixir/text.h"
#include "matrixir/token_helpers.h"
#include "matrixir/token_structure.h"
#include "support/format.h"
#include "support/format_spec.h"

namespace qm::matrixir {
namespace {

using tokens::Closes;
using tokens::IsDelim;
using tokens::IsOp;
using tokens::Opens;
using tokens::Tokens;


// The pieces of `t` between top-level separators.
template <class Separator>
std::vector<Tokens> SplitTop(const Tokens& t, Separator separates) {
  std::vector<Tokens> out(1);
  int depth = 0;
  for (const Lexeme& x : t) {
    if (Opens(x)) ++depth;
    if (Closes(x) && depth > 0) --depth;
    if (depth == 0 && separates(x)) {
      out.emplace_back();
      continue;
    }
    out.back().push_back(x);
  }
  return out;
}

std::vector<Tokens> SplitArguments(const Tokens& t) {
  if (t.empty()) return {};
  return SplitTop(t, [](const Lexeme& x) { return IsDelim(x, ","); });
}

bool IsStringLiteral(const Tokens& t) { return t.size() == 1 && t[0].Class == TokenString; }

// A C expression whose value is a truth value: a comparison, a negation or
// a logical and/or at its top level (inside any brackets that enclose it
// whole). In C that value is the int 0 or 1; the canonical text keeps it
// as a truth value, which prints as TRUE/FALSE.
bool IsTruthExpression(const Tokens& t) {
  std::size_t from = 0;
  std::size_t to = t.size();
  while (to - from >= 2 && IsDelim(t[from], "(") && tokens::Matching(t, from) == to - 1) {
    ++from;
    --to;
  }
  if (from >= to) return false;
  bool truth = tokens::Is(t[from], "!");
  int depth = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth != 0 || t[i].Class == TokenString || t[i].Class == TokenNumber) continue;
    if (t[i].Text == "?" || t[i].Text == "=") return false;
    static constexpr std::string_view kTruthOperators[] = {"<", ">", "<=", ">=", "==", "!=", "&&", "||"};
    for (std::string_view op : kTruthOperators) truth = truth || t[i].Text == op;
  }
  return truth;
}

// A value taken by an integer conversion (%d %i %u) in a C or C++ format:
// a truth value becomes the int C passes.
Tokens IntegerArgument(std::string_view source, char conversion, const Tokens& value) {
  const bool cFamily = IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp);
  if (!cFamily || std::string_view("diu").find(conversion) == std::string_view::npos || !IsTruthExpression(value)) {
    return value;
  }
  const int at = value.empty() ? 0 : value.front().Start;
  Tokens out{madeLexeme(TokenIdentifier, "as.integer", at), madeLexeme(TokenDelimiter, "(", at)};
  out.insert(out.end(), value.begin(), value.end());
  out.push_back(madeLexeme(TokenDelimiter, ")", at));
  return out;
}

}  // namespace

// The inside of a string literal as the inside of a double-quoted R string.
Result<std::string> literalInside(std::string_view source, const Lexeme& t) {
  const std::string& s = t.Text;
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"' && !HasPrefix(s, "\"\"\"")) {
    return s.substr(1, s.size() - 2);
  }
  if ((IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Nim)) && s.size() >= 2 &&
      s.front() == '\'' && s.back() == '\'' && !HasPrefix(s, "'''")) {
    std::string out;
    const std::string inside = s.substr(1, s.size() - 2);
    for (std::size_t i = 0; i < inside.size(); ++i) {
      if (inside[i] == '\\' && i + 1 < inside.size()) {
        if (inside[i + 1] != '\'') out.push_back('\\');
        out.push_back(inside[++i]);
        continue;
      }
      if (inside[i] == '"') out.push_back('\\');
      out.push_back(inside[i]);
    }
    return out;
  }
  return Errorf("the text %s is no plain string literal", Sprintf("%q", s));
}

namespace {

Result<std::string> LiteralInside(std::string_view source, const Lexeme& t) { return literalInside(source, t); }

class Builder {
 public:
  void literal(std::string text) {
    if (text.empty()) return;
    if (!pieces.empty() && pieces.back().literal) {
      pieces.back().text += text;
      return;
    }
    PrintPiece p;
    p.literal = true;
    p.text = std::move(text);
    pieces.push_back(std::move(p));
  }
  void value(Tokens tokens) {
    PrintPiece p;
    p.tokens = std::move(tokens);
    pieces.push_back(std::move(p));
  }
  // A final "\n" of the last literal piece becomes the line end.
  bool takeLineEnd() {
    if (pieces.empty() || !pieces.back().literal || !HasSuffix(pieces.back().text, "\\n")) return false;
    std::string& t = pieces.back().text;
    // An escaped backslash before the n ("\\n") is no line end.
    std::size_t slashes = 0;
    for (std::size_t i = t.size() - 1; i > 0 && t[i - 1] == '\\'; --i) ++slashes;
    if (slashes % 2 == 0) return false;
    t.resize(t.size() - 2);
    if (t.empty()) pieces.pop_back();
    return true;
  }
  std::vector<PrintPiece> pieces;
  // A value piece came out of an interpolating literal: the print is not
  // its argument written again.
  bool interpolated = false;
};

// A format that only joins values (%d %i %u %s, Go's %v, no flags, width
// or precision) is written as its texts and values, joined; any other is
// the format operation: one value sprintf(format, values...) in C's
// vocabulary, which every target writes with its own facility. "%%" is a
// percent sign, Java's "%n" a line end; length modifiers (%ld) are read
// over. A format the vocabulary has no counterpart for (Java's %b and
// "%,d", a width taken from a value) is refused with its name, and so is a
// number of values other than the format takes.
Error CFormat(std::string_view source, const std::string& written, const Lexeme& at, const std::vector<Tokens>& args,
              Builder& b) {
  std::string inside = written;
  if (IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::Kotlin)) {
    auto read = javaFormatAsC(written);
    if (!read.ok()) return read.error();
    inside = std::move(read.value());
  }
  // Go's %v takes any value; the vocabulary knows it as a plain %s.
  const bool go = IsLanguage(source, LanguageId::Go);
  std::string read = inside;
  if (go) {
    for (std::size_t i = 0; i + 1 < read.size(); ++i) {
      if (read[i] == '%' && read[i + 1] == '%') {
        ++i;
      } else if (read[i] == '%' && read[i + 1] == 'v') {
        read[i + 1] = 's';
      }
    }
  }
  auto spec = parseCFormat(read);
  if (!spec.ok()) return Errorf("the format %q cannot be read: %w", inside, spec.error());
  // Go and Python write a negative number in base 16 or 8 with its sign
  // (-ff).
  if (go || IsLanguage(source, LanguageId::Python)) {
    for (FormatPiece& p : spec->pieces) {
      if (!p.literal && p.spec.based()) p.spec.bits = 0;
    }
  }
  if (spec->conversions() != args.size()) {
    return Errorf("the format %q takes %d values, %d are given", inside, static_cast<int64_t>(spec->conversions()),
                  static_cast<int64_t>(args.size()));
  }
  bool joins = true;
  for (const FormatPiece& p : spec->pieces) {
    // C's %g writes six significant digits; Go's its shortest form, as a
    // printed value is written.
    const bool shortest = go && p.spec.conversion == 'g';
    if (!p.literal && (!p.spec.plain() || (std::string_view("dus").find(p.spec.conversion) == std::string_view::npos &&
                                            !shortest))) {
      joins = false;
    }
  }
  if (!joins) {
    // The format written back without a final line end, which the print
    // takes as its own.
    std::string format = formatText(*spec);
    bool lineEnd = false;
    if (HasSuffix(format, "\\n")) {
      std::size_t slashes = 0;
      for (std::size_t i = format.size() - 1; i > 0 && format[i - 1] == '\\'; --i) ++slashes;
      lineEnd = slashes % 2 == 1;
      if (lineEnd) format.resize(format.size() - 2);
    }
    Tokens call{madeLexeme(TokenIdentifier, "sprintf", at.Start), madeLexeme(TokenDelimiter, "(", at.Start),
                madeLexeme(TokenString, "\"" + format + "\"", at.Start)};
    std::size_t next = 0;
    for (const FormatPiece& p : spec->pieces) {
      if (p.literal) continue;
      const Tokens a = IntegerArgument(source, p.spec.conversion, args[next++]);
      call.push_back(madeLexeme(TokenDelimiter, ",", at.Start));
      call.insert(call.end(), a.begin(), a.end());
    }
    call.push_back(madeLexeme(TokenDelimiter, ")", at.Start));
    b.value(std::move(call));
    if (lineEnd) b.literal("\\n");
    return Error();
  }
  std::size_t next = 0;
  for (const FormatPiece& p : spec->pieces) {
    if (p.literal) {
      b.literal(p.text);
      continue;
    }
    b.value(IntegerArgument(source, p.spec.conversion, args[next++]));
  }
  return Error();
}

// "{}" formats (Rust, Zig) and "{0}" formats (C#): "{{" and "}}" are
// braces; an empty or Zig "d", "s", "any" placeholder takes the next
// value, digits a value by position, and in Rust a name the variable of
// that name. Any other placeholder has no exact counterpart.
Error BraceFormat(std::string_view source, const std::string& inside, const Lexeme& literal,
                  const std::vector<Tokens>& args, Builder& b) {
  std::size_t next = 0;
  std::set<std::size_t> used;
  std::string run;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (c == '\\' && i + 1 < inside.size()) {
      run.push_back(c);
      run.push_back(inside[++i]);
      continue;
    }
    if ((c == '{' || c == '}') && i + 1 < inside.size() && inside[i + 1] == c) {
      run.push_back(c);
      ++i;
      continue;
    }
    if (c == '}') return Errorf("the format %q has an unmatched \"}\"", inside);
    if (c != '{') {
      run.push_back(c);
      continue;
    }
    const std::size_t close = inside.find('}', i);
    if (close == std::string::npos) return Errorf("the format %q has an unmatched \"{\"", inside);
    std::string spec = inside.substr(i + 1, close - i - 1);
    // Rust's format spec after ":": the value goes through the format
    // operation.
    std::string formatSpec;
    bool specified = false;
    if (IsLanguage(source, LanguageId::Rust) && spec.find(':') != std::string::npos) {
      formatSpec = spec.substr(spec.find(':') + 1);
      spec.resize(spec.find(':'));
      specified = !formatSpec.empty();
    }
    // C#'s alignment and format string ("{0,8:F2}").
    CSharpFormatItem item;
    if (IsLanguage(source, LanguageId::CSharp)) {
      item = splitCSharpItem(spec);
      spec = item.value;
      specified = item.aligned || item.formatted;
      if (item.formatted && close + 1 < inside.size() && inside[close + 1] == '}') {
        return Errorf("the placeholder %q is followed by a brace C# reads into its format",
                      inside.substr(i, close + 1 - i));
      }
    }
    b.literal(std::move(run));
    run.clear();
    auto value = [&](const Tokens& tokens) -> Error {
      if (!specified) {
        b.value(tokens);
        return Error();
      }
      FormatValue kind = FormatValue::Unknown;
      if (tokens.size() == 1 && tokens[0].Class == TokenString) kind = FormatValue::Text;
      if (tokens.size() == 1 && tokens[0].Class == TokenNumber) kind = FormatValue::Number;
      auto conversion = IsLanguage(source, LanguageId::CSharp) ? csharpFormatSpec(item)
                                                                : rustFormatSpec(formatSpec, kind);
      if (!conversion.ok()) {
        return Errorf("the placeholder %q cannot be formatted: %w", "{" + inside.substr(i + 1, close - i - 1) + "}",
                      conversion.error());
      }
      const int at = literal.Start;
      Tokens call{madeLexeme(TokenIdentifier, "sprintf", at), madeLexeme(TokenDelimiter, "(", at),
                  madeLexeme(TokenString, "\"" + conversion->markedText() + "\"", at), madeLexeme(TokenDelimiter, ",", at)};
      call.insert(call.end(), tokens.begin(), tokens.end());
      call.push_back(madeLexeme(TokenDelimiter, ")", at));
      b.value(std::move(call));
      return Error();
    };
    bool digits = !spec.empty();
    for (char d : spec) digits = digits && d >= '0' && d <= '9';
    const bool anyValue =
        IsLanguage(source, LanguageId::CSharp)
            ? false
            : spec.empty() || (IsLanguage(source, LanguageId::Zig) && (spec == "d" || spec == "s" || spec == "any"));
    bool name = IsLanguage(source, LanguageId::Rust) && !spec.empty() && !digits;
    for (char d : spec) name = name && (std::isalnum(static_cast<unsigned char>(d)) != 0 || d == '_');
    if (anyValue) {
      if (next >= args.size())
        return Errorf("the format %q needs more values than the %d given", inside, static_cast<int64_t>(args.size()));
      used.insert(next);
      QM_TRY(value(args[next++]));
    } else if (digits) {
      const std::size_t at = static_cast<std::size_t>(std::stoul(spec.substr(0, 9)));
      if (at >= args.size())
        return Errorf("the format %q refers to value %d of %d", inside, static_cast<int64_t>(at),
                      static_cast<int64_t>(args.size()));
      used.insert(at);
      QM_TRY(value(args[at]));
    } else if (name) {
      QM_TRY(value({madeLexeme(TokenIdentifier, spec, literal.Start)}));
    } else {
      return Errorf("the placeholder %q has no exact counterpart", "{" + spec + "}");
    }
    i = close;
  }
  b.literal(std::move(run));
  if (used.size() != args.size()) {
    return Errorf("the format %q uses %d of the %d values given", inside, static_cast<int64_t>(used.size()),
                  static_cast<int64_t>(args.size()));
  }
  return Error();
}

// The prefix token of a prefixed string literal (f"..." or $"..."): true
// when t[at - 1] is that prefix glued to the literal.
bool Prefixed(std::string_view source, const Tokens& t, std::size_t at) {
  if (at == 0 || t[at - 1].End != t[at].Start) return false;
  const std::string& p = t[at - 1].Text;
  if (IsLanguage(source, LanguageId::Python)) return t[at - 1].Class == TokenIdentifier && Contains(LowerText(p), "f");
  if (IsLanguage(source, LanguageId::CSharp)) return p == "$" || p == "$@" || p == "@$";
  return false;
}

// The interpolation marks of a literal's inside, in order: [start, end) of
// the whole mark and of the expression in it; empty when there is none.
struct Mark {
  std::size_t from, to, exprFrom, exprTo;
};

std::vector<Mark> Marks(std::string_view source, const std::string& inside, bool braces) {
  std::vector<Mark> out;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char c = inside[i];
    if (braces) {
      if ((c == '{' || c == '}') && i + 1 < inside.size() && inside[i + 1] == c) {
        ++i;
        continue;
      }
      if (c != '{') continue;
      int depth = 0;
      std::size_t j = i;
      for (; j < inside.size(); ++j) {
        if (inside[j] == '{') ++depth;
        if (inside[j] == '}' && --depth == 0) break;
      }
      if (j >= inside.size()) return {};
      out.push_back({i, j + 1, i + 1, j});
      i = j;
      continue;
    }
    if (IsLanguage(source, LanguageId::Swift)) {
      if (c == '\\' && i + 1 < inside.size() && inside[i + 1] == '(') {
        int depth = 0;
        std::size_t j = i + 1;
        for (; j < inside.size(); ++j) {
          if (inside[j] == '(') ++depth;
          if (inside[j] == ')' && --depth == 0) break;
        }
        if (j >= inside.size()) return {};
        out.push_back({i, j + 1, i + 2, j});
        i = j;
      } else if (c == '\\') {
        ++i;
      }
      continue;
    }
    // Kotlin and Julia: $name, ${expr} (Kotlin), $(expr) (Julia).
    if (c == '\\') {
      ++i;
      continue;
    }
    if (c != '$' || i + 1 >= inside.size()) continue;
    const char open = inside[i + 1];
    const char close = open == '{' ? '}' : ')';
    if ((IsLanguage(source, LanguageId::Kotlin) && open == '{') ||
        (IsLanguage(source, LanguageId::Julia) && open == '(')) {
      int depth = 0;
      std::size_t j = i + 1;
      for (; j < inside.size(); ++j) {
        if (inside[j] == open) ++depth;
        if (inside[j] == close && --depth == 0) break;
      }
      if (j >= inside.size()) return {};
      out.push_back({i, j + 1, i + 2, j});
      i = j;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(open)) != 0 || open == '_') {
      std::size_t j = i + 1;
      while (j < inside.size() && (std::isalnum(static_cast<unsigned char>(inside[j])) != 0 || inside[j] == '_')) ++j;
      out.push_back({i, j, i + 1, j});
      i = j - 1;
    }
  }
  return out;
}

// A text run of an interpolating literal as R writes it: doubled braces
// and Kotlin's and Julia's escaped "$" stand for themselves.
std::string Unescaped(std::string_view source, std::string run, bool braces) {
  if (braces) return ReplaceAll(ReplaceAll(run, "{{", "{"), "}}", "}");
  if (IsLanguage(source, LanguageId::Kotlin) || IsLanguage(source, LanguageId::Julia))
    return ReplaceAll(run, "\\$", "$");
  return run;
}

// The pieces of an interpolating literal: its texts and the values it
// interpolates (their tokens placed at the literal). A value with a format
// (f"{x:.2f}", $"{x:F2}", f"{x!r}") has no exact counterpart.
Error Interpolated(std::string_view source, const Lexeme& literal, Builder& b) {
  QM_TRY_ASSIGN(std::string inside, LiteralInside(source, literal));
  const bool braces = IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::CSharp);
  std::size_t last = 0;
  for (const Mark& m : Marks(source, inside, braces)) {
    b.literal(Unescaped(source, inside.substr(last, m.from - last), braces));
    std::string expr = inside.substr(m.exprFrom, m.exprTo - m.exprFrom);
    // Python's format spec after a ":" outside brackets: the value is
    // formatted by the format operation.
    std::string spec;
    bool specified = false;
    if (IsLanguage(source, LanguageId::Python)) {
      int depth = 0;
      char quote = 0;
      for (std::size_t k = 0; k < expr.size(); ++k) {
        const char c = expr[k];
        if (quote != 0) {
          if (c == quote) quote = 0;
          continue;
        }
        if (c == '\'' || c == '"') quote = c;
        if (c == '(' || c == '[' || c == '{') ++depth;
        if (c == ')' || c == ']' || c == '}') --depth;
        if (c == ':' && depth == 0) {
          spec = expr.substr(k + 1);
          expr.resize(k);
          specified = true;
          break;
        }
      }
    }
    // C#'s alignment and format string after the expression ($"{x,8:F2}").
    CSharpFormatItem item;
    if (IsLanguage(source, LanguageId::CSharp)) {
      item = splitCSharpItem(expr);
      if (item.formatted && m.to < inside.size() && inside[m.to] == '}') {
        return Errorf("the interpolation %q is followed by a brace C# reads into its format", "{" + expr + "}");
      }
      if (item.aligned || item.formatted) {
        expr = item.value;
        specified = true;
      }
    }
    if (braces && (Contains(expr, ":") || Contains(expr, "!") || Contains(expr, "=") || Contains(spec, "{"))) {
      return Errorf("the interpolation %q has no exact counterpart", "{" + inside.substr(m.exprFrom, m.exprTo - m.exprFrom) + "}");
    }
    Tokens tokens = significant(Tokenize(source, expr));
    if (tokens.empty()) return Errorf("an empty interpolation in %q", inside);
    // Placed where the expression stands inside the literal.
    const int at = literal.Start + 1 + static_cast<int>(m.exprFrom);
    for (Lexeme& t : tokens) {
      t.Start += at;
      t.End += at;
    }
    if (specified && (!spec.empty() || IsLanguage(source, LanguageId::CSharp))) {
      FormatValue kind = FormatValue::Unknown;
      if (tokens.size() == 1 && tokens[0].Class == TokenString) kind = FormatValue::Text;
      if (tokens.size() == 1 && tokens[0].Class == TokenNumber) kind = FormatValue::Number;
      auto conversion =
          IsLanguage(source, LanguageId::CSharp) ? csharpFormatSpec(item) : pythonFormatSpec(spec, kind);
      if (!conversion.ok()) {
        return Errorf("the interpolation %q cannot be formatted: %w", "{" + inside.substr(m.exprFrom, m.exprTo - m.exprFrom) + "}",
                      conversion.error());
      }
      Tokens call{madeLexeme(TokenIdentifier, "sprintf", at), madeLexeme(TokenDelimiter, "(", at),
                  madeLexeme(TokenString, "\"" + conversion->markedText() + "\"", at), madeLexeme(TokenDelimiter, ",", at)};
      call.insert(call.end(), tokens.begin(), tokens.end());
      call.push_back(madeLexeme(TokenDelimiter, ")", at));
      tokens = std::move(call);
    }
    b.value(std::move(tokens));
    last = m.to;
  }
  b.literal(Unescaped(source, inside.substr(last), braces));
  return Error();
}

// Values printed one after another with `separator` between them.
Error Values(std::string_view source, const std::vector<Tokens>& args, const std::string& separator, Builder& b) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) b.literal(separator);
    const Tokens& a = args[i];
    const std::size_t last = a.size() - 1;
    if (a[last].Class == TokenString && (a.size() == 1 || (a.size() == 2 && Prefixed(source, a, last))) &&
        interpolates(source, a, last)) {
      QM_TRY(Interpolated(source, a[last], b));
      b.interpolated = true;
      continue;
    }
    b.value(a);
  }
  return Error();
}

// The callee's name as written, without blanks ("System.out.println",
// "println!"), and the index of the "(" after it (-1 when none).
std::pair<std::string, int> Callee(const Tokens& t) {
  std::string name;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (IsDelim(t[i], "(")) return {name, static_cast<int>(i)};
    if (t[i].Class != TokenIdentifier && !IsOp(t[i], ".") && !IsOp(t[i], "::") && !IsOp(t[i], "!")) break;
    name += t[i].Text;
  }
  return {name, -1};
}

enum class Form { None, CFormat, BraceFormat, IndexFormat, Values };

struct Shape {
  Form form = Form::None;
  std::string separator;
  bool newline = true;
  bool single = false;  // takes exactly one value
};

Shape ShapeOf(std::string_view source, const std::string& bare, bool bang) {
  Shape s;
  auto values = [&](std::string sep, bool newline, bool single) {
    s.form = Form::Values;
    s.separator = std::move(sep);
    s.newline = newline;
    s.single = single;
  };
  if (bare == "printf" || HasSuffix(bare, ".printf")) {
    if (IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp) || bare == "fmt.printf" ||
        bare == "system.out.printf") {
      s.form = Form::CFormat;
      s.newline = false;
    }
    return s;
  }
  if (IsLanguage(source, LanguageId::Rust) && bang &&
      (bare == "println" || bare == "print" || bare == "eprintln" || bare == "eprint")) {
    s.form = Form::BraceFormat;
    s.newline = bare == "println" || bare == "eprintln";
    return s;
  }
  if (IsLanguage(source, LanguageId::Zig) && bare == "std.debug.print") {
    s.form = Form::BraceFormat;
    s.newline = false;
    return s;
  }
  if (IsLanguage(source, LanguageId::CSharp) && (bare == "console.writeline" || bare == "console.write")) {
    s.form = Form::IndexFormat;
    s.newline = bare == "console.writeline";
    return s;
  }
  if (IsLanguage(source, LanguageId::Go) && bare == "fmt.println") values(" ", true, false);
  if (IsLanguage(source, LanguageId::Go) && bare == "fmt.print") values("", false, true);
  if ((IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::Swift)) && bare == "print")
    values(" ", true, false);
  if (IsLanguage(source, LanguageId::Julia) && (bare == "println" || bare == "print"))
    values("", bare == "println", false);
  if (IsLanguage(source, LanguageId::Kotlin) && (bare == "println" || bare == "print"))
    values("", bare == "println", true);
  if ((IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::Kotlin)) &&
      (bare == "system.out.println" || bare == "system.out.print")) {
    values("", bare == "system.out.println", true);
  }
  if ((IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp)) && bare == "puts")
    values("", true, true);
  if (IsLanguage(source, LanguageId::Nim) && bare == "echo") values("", true, false);
  if (IsLanguage(source, LanguageId::Nim) && (bare == "stdout.write" || bare == "stdout.writeline"))
    values("", bare == "stdout.writeline", false);
  if (IsLanguage(source, LanguageId::Python) && bare == "sys.stdout.write") values("", false, true);
  return s;
}

// The name a print to standard output is known by when the program names
// the stream or the namespace itself (C#'s System.Console.WriteLine and
// Console.Out.WriteLine, Java's System.out.format, C's fprintf(stdout, ...),
// Go's fmt.Fprintln(os.Stdout, ...), Julia's println(stdout, ...)); the
// stream argument is dropped from `args`. A print to standard error sets
// `error` instead: the canonical text writes standard output only.
std::string StreamlessName(std::string_view source, std::string bare, bool bang, std::vector<Tokens>& args,
                           bool& error) {
  auto firstIs = [&](std::initializer_list<std::string_view> names) {
    if (args.empty()) return false;
    const std::string text = joinTokenText(args[0], 0, args[0].size());
    for (std::string_view n : names) {
      if (text == n) return true;
    }
    return false;
  };
  auto dropFirst = [&] { args.erase(args.begin()); };
  if (IsLanguage(source, LanguageId::CSharp)) {
    if (HasPrefix(bare, "system.")) bare = bare.substr(7);
    if (HasPrefix(bare, "console.out.")) bare = "console." + bare.substr(12);
    error = HasPrefix(bare, "console.error.");
    return bare;
  }
  if (IsLanguage(source, LanguageId::Java) || IsLanguage(source, LanguageId::Kotlin)) {
    error = HasPrefix(bare, "system.err.");
    if (IsLanguage(source, LanguageId::Java) && bare == "system.out.format") return "system.out.printf";
    return bare;
  }
  if (IsLanguage(source, LanguageId::Rust)) {
    error = bang && (bare == "eprintln" || bare == "eprint");
    return bare;
  }
  if (IsLanguage(source, LanguageId::C) || IsLanguage(source, LanguageId::Cpp)) {
    if (bare == "fprintf" || bare == "std::fprintf") {
      error = firstIs({"stderr"});
      if (firstIs({"stdout"})) {
        dropFirst();
        return "printf";
      }
    }
    return bare;
  }
  if (IsLanguage(source, LanguageId::Go)) {
    // The built-in print and println write to standard error.
    error = bare == "print" || bare == "println";
    if (HasPrefix(bare, "fmt.fprint")) {
      error = firstIs({"os.Stderr"});
      if (firstIs({"os.Stdout"})) {
        dropFirst();
        return "fmt." + bare.substr(5);
      }
    }
    return bare;
  }
  if (IsLanguage(source, LanguageId::Julia) && (bare == "println" || bare == "print")) {
    error = firstIs({"stderr", "Base.stderr"});
    if (firstIs({"stdout", "Base.stdout"})) dropFirst();
    return bare;
  }
  if (IsLanguage(source, LanguageId::Nim)) {
    error = HasPrefix(bare, "stderr.");
    return bare;
  }
  if (IsLanguage(source, LanguageId::Python)) {
    error = HasPrefix(bare, "sys.stderr.");
    return bare;
  }
  return bare;
}

}  // namespace

bool interpolates(std::string_view source, const std::vector<Lexeme>& tokens, std::size_t at) {
  if (at >= tokens.size() || tokens[at].Class != TokenString) return false;
  const bool braces = IsLanguage(source, LanguageId::Python) || IsLanguage(source, LanguageId::CSharp);
  if (braces && !Prefixed(source, tokens, at)) return false;
  if (!braces && !IsLanguage(source, LanguageId::Kotlin) && !IsLanguage(source, LanguageId::Julia) &&
      !IsLanguage(source, LanguageId::Swift))
    return false;
  auto inside = LiteralInside(source, tokens[at]);
  if (!inside.ok()) return braces;
  return !Marks(source, inside.value(), braces).empty();
}

Result<std::vector<Lexeme>> rustFormatMacros(std::vector<Lexeme> t) {
  auto macroAt = [&](std::size_t i) {
    return i + 2 < t.size() && tokens::IsWord(t[i], "format") && IsOp(t[i + 1], "!") && t[i].End == t[i + 1].Start &&
           IsDelim(t[i + 2], "(");
  };
  // The last call first: a call among the values of another starts after
  // it, so each call rewritten holds no other.
  for (std::size_t i = t.size(); i-- > 0;) {
    if (!macroAt(i)) continue;
    const std::size_t close = tokens::Matching(t, i + 2);
    if (close >= t.size()) return Errorf("the call format! is not closed");
    const Tokens inner(t.begin() + static_cast<std::ptrdiff_t>(i + 3), t.begin() + static_cast<std::ptrdiff_t>(close));
    std::vector<Tokens> args = SplitArguments(inner);
    if (args.empty() || !IsStringLiteral(args[0])) return Errorf("format! with a format that is not a constant text");
    const Lexeme literal = args[0][0];
    QM_TRY_ASSIGN(std::string inside, LiteralInside("rust", literal));
    args.erase(args.begin());
    Builder b;
    if (Error e = BraceFormat("rust", inside, literal, args, b)) return Errorf("format!: %w", e);
    const int at = t[i].Start;
    Tokens made;
    auto stringToken = [&](const std::string& text) { return madeLexeme(TokenString, "\"" + text + "\"", at); };
    if (b.pieces.empty()) {
      made.push_back(stringToken(""));
    } else if (b.pieces.size() == 1 && b.pieces[0].literal) {
      made.push_back(stringToken(b.pieces[0].text));
    } else if (b.pieces.size() == 1 && !b.pieces[0].tokens.empty() && tokens::IsWord(b.pieces[0].tokens.front(), "sprintf")) {
      made = b.pieces[0].tokens;
    } else {
      // The text of the values filled in: a value written into a text is
      // written as its source writes it.
      made = {madeLexeme(TokenIdentifier, "paste0", at), madeLexeme(TokenDelimiter, "(", at)};
      for (std::size_t k = 0; k < b.pieces.size(); ++k) {
        if (k > 0) made.push_back(madeLexeme(TokenDelimiter, ",", at));
        if (b.pieces[k].literal) {
          made.push_back(stringToken(b.pieces[k].text));
        } else {
          made.insert(made.end(), b.pieces[k].tokens.begin(), b.pieces[k].tokens.end());
        }
      }
      made.push_back(madeLexeme(TokenDelimiter, ")", at));
    }
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(i), t.begin() + static_cast<std::ptrdiff_t>(close + 1));
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(i), made.begin(), made.end());
  }
  return t;
}

Result<PrintPlan> planPrint(std::string_view source, const std::vector<Lexeme>& tokens) {
  Tokens t = significant(tokens);
  while (!t.empty() && IsDelim(t.back(), ";")) t.pop_back();
  PrintPlan plan;
  Builder b;
  if (t.empty()) {
    plan.notPrint = true;
    return plan;
  }
  plan.callee = t.front();
  // A C++ output chain: std::cout << a << " " << b << std::endl.
  int shift = -1;
  for (std::size_t i = 0, depth = 0; i < t.size(); ++i) {
    if (Opens(t[i])) ++depth;
    if (Closes(t[i]) && depth > 0) --depth;
    if (depth == 0 && IsOp(t[i], "<<")) {
      shift = static_cast<int>(i);
      break;
    }
  }
  if (shift > 0 && (t[static_cast<std::size_t>(shift) - 1].Text == "cerr" ||
                    HasSuffix(t[static_cast<std::size_t>(shift) - 1].Text, "::cerr") ||
                    t[static_cast<std::size_t>(shift) - 1].Text == "clog")) {
    return Error::New("a print to standard error has no counterpart in the canonical text");
  }
  if (shift > 0 && (t[static_cast<std::size_t>(shift) - 1].Text == "cout" ||
                    HasSuffix(t[static_cast<std::size_t>(shift) - 1].Text, "::cout"))) {
    std::vector<Tokens> parts =
        SplitTop(Tokens(t.begin() + shift + 1, t.end()), [](const Lexeme& x) { return IsOp(x, "<<"); });
    plan.newline = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const Tokens& p = parts[i];
      if (p.empty()) return Error::New("an empty operand of \"<<\"");
      const std::string last = p.back().Text;
      if (p.size() <= 3 && (last == "endl" || last == "std::endl")) {
        b.literal("\\n");
      } else if (IsStringLiteral(p)) {
        QM_TRY_ASSIGN(std::string inside, LiteralInside(source, p[0]));
        b.literal(inside);
      } else {
        b.value(p);
      }
    }
    plan.newline = b.takeLineEnd();
    plan.pieces = std::move(b.pieces);
    return plan;
  }
  std::vector<Tokens> args;
  std::string bare;
  bool bang = false;
  if (IsLanguage(source, LanguageId::Nim) && t.front().Class == TokenIdentifier && t.front().Text == "echo" &&
      (t.size() == 1 || !IsDelim(t[1], "(") || SplitArguments(Tokens(t.begin() + 1, t.end())).size() > 1)) {
    // echo a, b without parentheses.
    bare = "echo";
    args = SplitArguments(Tokens(t.begin() + 1, t.end()));
  } else {
    auto [name, open] = Callee(t);
    if (open < 0 || !IsDelim(t.back(), ")")) {
      plan.notPrint = true;
      return plan;
    }
    bang = Contains(name, "!");
    for (char c : LowerText(name)) {
      if (c != '!') bare.push_back(c);
    }
    args = SplitArguments(Tokens(t.begin() + open + 1, t.end() - 1));
  }
  bool errorStream = false;
  bare = StreamlessName(source, std::move(bare), bang, args, errorStream);
  if (errorStream) return Error::New("a print to standard error has no counterpart in the canonical text");
  const Shape shape = ShapeOf(source, bare, bang);
  if (shape.form == Form::None) {
    plan.notPrint = true;
    return plan;
  }
  plan.newline = shape.newline;
  for (const Tokens& a : args) {
    if (a.empty()) return Error::New("an empty argument");
  }
  switch (shape.form) {
    case Form::CFormat:
    case Form::BraceFormat: {
      // println!() writes an empty line.
      if (args.empty() && plan.newline) break;
      if (args.empty() || !IsStringLiteral(args[0])) return Error::New("the format is no string literal");
      QM_TRY_ASSIGN(std::string inside, LiteralInside(source, args[0][0]));
      std::vector<Tokens> values(args.begin() + 1, args.end());
      // Zig passes the values as one anonymous list: .{a, b}.
      if (IsLanguage(source, LanguageId::Zig) && values.size() == 1 && values[0].size() >= 2 &&
          IsDelim(values[0].back(), "}")) {
        const Tokens& list = values[0];
        std::size_t open = 0;
        if (list[0].Text == ".{") open = 1;
        if (list.size() >= 3 && list[0].Text == "." && IsDelim(list[1], "{")) open = 2;
        if (open > 0) values = SplitArguments(Tokens(list.begin() + static_cast<std::ptrdiff_t>(open), list.end() - 1));
      }
      const Error e = shape.form == Form::CFormat ? CFormat(source, inside, args[0][0], values, b)
                                                  : BraceFormat(source, inside, args[0][0], values, b);
      if (e) return e;
      if (!plan.newline) plan.newline = b.takeLineEnd();
      break;
    }
    case Form::IndexFormat: {
      if (args.size() <= 1) {
        QM_TRY(Values(source, args, "", b));
        plan.single = args.size() == 1 && plan.newline && b.pieces.size() == 1 && !b.pieces[0].literal;
        break;
      }
      if (!IsStringLiteral(args[0])) return Error::New("the format is no string literal");
      QM_TRY_ASSIGN(std::string inside, LiteralInside(source, args[0][0]));
      QM_TRY(BraceFormat(source, inside, args[0][0], std::vector<Tokens>(args.begin() + 1, args.end()), b));
      break;
    }
    case Form::Values: {
      std::string separator = shape.separator;
      std::string terminator;
      bool ended = false;
      std::vector<Tokens> values;
      for (const Tokens& a : args) {
        // Keyword arguments: Python's sep= and end=, Swift's separator:
        // and terminator: (string literals only); flush= changes nothing.
        const bool keyword = a.size() >= 3 && a[0].Class == TokenIdentifier &&
                             ((IsLanguage(source, LanguageId::Python) && IsOp(a[1], "=")) ||
                              (IsLanguage(source, LanguageId::Swift) && a[1].Text == ":"));
        if (!keyword) {
          values.push_back(a);
          continue;
        }
        const std::string& k = a[0].Text;
        if (k == "flush") continue;
        const Tokens v(a.begin() + 2, a.end());
        if ((k != "sep" && k != "end" && k != "separator" && k != "terminator") || !IsStringLiteral(v)) {
          return Errorf("the argument %q cannot be kept", joinTokenText(a, 0, a.size()));
        }
        QM_TRY_ASSIGN(std::string text, LiteralInside(source, v[0]));
        if (k == "sep" || k == "separator") {
          separator = text;
        } else {
          terminator = text;
          ended = true;
        }
      }
      if (shape.single && values.size() > 1) {
        return Errorf("%d values given to a print of one value", static_cast<int64_t>(values.size()));
      }
      QM_TRY(Values(source, values, separator, b));
      if (ended && terminator != "\\n") {
        // The terminator follows the values in place of the line end.
        b.literal(terminator);
        plan.newline = false;
      }
      plan.single = values.size() == 1 && plan.newline && b.pieces.size() == 1 && !b.pieces[0].literal &&
                    !b.interpolated;
      break;
    }
    case Form::None: break;
  }
  plan.pieces = std::move(b.pieces);
  return plan;
}

}  // namespace qm::matrixir
