// Fresh names and let-expressions of a generation.
#include <cctype>
#include <optional>
#include <set>

#include "backend/codegen/assembly/generation_state.h"
#include "lang/language.h"
#include "matrixir/lexer.h"
#include "support/format.h"

namespace qm {
namespace {

using L = LanguageId;

std::string joinNames(const std::vector<std::string>& names, std::string_view prefix) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += prefix;
    out += names[i];
  }
  return out;
}

}  // namespace

std::string targetGen::freshName(std::string_view kind) {
  // Nim and R names cannot begin with an underscore.
  const bool plain = IsLanguage(target, LanguageId::Nim) || IsLanguage(target, LanguageId::R);
  while (true) {
    ++temp;
    std::string candidate = plain ? Sprintf("zdot%s%d", kind, temp) : Sprintf("__zdo_%s_%d", kind, temp);
    if (usedNames.contains(candidate)) continue;
    usedNames.insert(candidate);
    generatedAt[candidate] = temp;
    return candidate;
  }
}

std::string targetGen::letExpression(const std::vector<valueBinding>& given, std::string_view result) {
  if (given.empty()) return std::string(result);
  std::optional<L> id = LanguageNamed(target);
  if (!id) return "";
  // Python and Nim bind through calls and Julia's let and Zig's block bind
  // names only: a statement there takes a fresh name.
  const bool statements = *id != L::Python && *id != L::Nim && *id != L::Julia && *id != L::Zig;
  std::vector<valueBinding> named;
  if (!statements) {
    named = given;
    for (valueBinding& v : named) {
      if (v.Name.empty()) v.Name = freshName("effect");
    }
  }
  const std::vector<valueBinding>& bindings = statements ? given : named;
  std::string out;
  // A statement is its value and the target's terminator (";", none in
  // Kotlin and R, which "; " already separates).
  auto each = [&](std::string_view before, std::string_view middle, std::string_view after) {
    for (const valueBinding& v : bindings) {
      if (v.Name.empty()) {
        out += v.Value;
        out += after;
        continue;
      }
      out += before;
      out += v.Name;
      out += middle;
      out += v.Value;
      out += after;
    }
  };
  // The names of `cValues` that the values or the result read and that the
  // bindings do not bind, distinct and sorted; java also leaves out
  // generated names. Java's runtime form also passes the program's own
  // locals: an anonymous object reads only locals never assigned again, and
  // the program may assign them after this point. A local the text itself
  // assigns stays captured, so that javac refuses the text rather than the
  // assignment silently reaching a copy. C's runtime form passes them too:
  // its helper function sees no local of the function it is called in (one
  // the text assigns is left out, and gcc refuses the helper).
  auto captured = [&](std::string_view language) {
    std::string joined(result);
    for (const valueBinding& v : bindings) {
      joined += ' ';
      joined += v.Value;
    }
    std::set<std::string> bound;
    for (const valueBinding& v : bindings) bound.insert(v.Name);
    const bool java = IsLanguage(language, LanguageId::Java);
    const bool javaLocals = (java || IsLanguage(language, LanguageId::C)) && !nativeDirect;
    auto programLocal = [&](const std::string& name) {
      if (!javaLocals || uastFunctions.contains(name)) return false;
      for (const nameSet& scope : declared) {
        if (scope.contains(name)) return true;
      }
      return false;
    };
    const std::vector<matrixir::Lexeme> lexemes = matrixir::Tokenize(language, joined);
    std::set<std::string> assigned;
    for (std::size_t i = 0; javaLocals && i + 1 < lexemes.size(); ++i) {
      const std::string& next = lexemes[i + 1].Text;
      const bool assigns = next == "=" || next == "++" || next == "--" ||
                           (next.size() == 2 && next[1] == '=' && next != "==" && next != "!=" && next != "<=" &&
                            next != ">=");
      if (lexemes[i].Class == matrixir::TokenIdentifier && assigns) assigned.insert(lexemes[i].Text);
    }
    std::set<std::string> names;
    for (const matrixir::Lexeme& lexeme : lexemes) {
      if (lexeme.Class != matrixir::TokenIdentifier || bound.contains(lexeme.Text)) continue;
      const bool local = programLocal(lexeme.Text) && !assigned.contains(lexeme.Text);
      if (!cValues.contains(lexeme.Text) && !local) continue;
      if (java && generatedAt.contains(lexeme.Text)) continue;
      names.insert(lexeme.Text);
    }
    return std::vector<std::string>(names.begin(), names.end());
  };
  switch (*id) {
    case L::Go:
      out = "func() any { ";
      for (const valueBinding& v : bindings) {
        out += v.Name.empty() ? v.Value + "; " : "var " + v.Name + " any = " + v.Value + "; _ = " + v.Name + "; ";
      }
      out += "return ";
      out += result;
      out += " }()";
      return out;
    case L::Cpp:
      out = "[&]() -> RValue { ";
      each("RValue ", " = ", "; ");
      return out + "return " + std::string(result) + "; }()";
    case L::CSharp:
      // Native values meet C#'s own operators, which an object does not
      // take: there the bindings are dynamic.
      out = nativeDirect ? "((Func<dynamic>)(() => { " : "((Func<object>)(() => { ";
      each(nativeDirect ? "dynamic " : "object ", " = ", "; ");
      return out + "return " + std::string(result) + "; }))()";
    case L::Swift:
      out = "{ () -> Any in ";
      each("let ", " = ", "; ");
      return out + "return " + std::string(result) + " }()";
    case L::Rust:
      out = "{ ";
      each("let ", " = ", "; ");
      return out + std::string(result) + " }";
    case L::Kotlin:
      out = "run { ";
      each("val ", " = ", "; ");
      return out + std::string(result) + " }";
    case L::Julia:
      out = "(let ";
      each("", " = ", "; ");
      return out + std::string(result) + " end)";
    // Zig refuses a local never read: a binding that no later value and not
    // the result read is discarded (an effect, an argument the body ignores).
    case L::Zig: {
      const std::string label = freshName("block");
      out = label + ": { ";
      for (std::size_t i = 0; i < bindings.size(); ++i) {
        const valueBinding& v = bindings[i];
        bool read = false;
        auto reads = [&](std::string_view text) {
          for (std::size_t at = text.find(v.Name); !read && at != std::string_view::npos;
               at = text.find(v.Name, at + 1)) {
            auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
            const std::size_t end = at + v.Name.size();
            read = (at == 0 || !word(text[at - 1])) && (end == text.size() || !word(text[end]));
          }
        };
        reads(result);
        for (std::size_t k = i + 1; k < bindings.size(); ++k) reads(bindings[k].Value);
        if (v.Name.empty() || !read) {
          out += "_ = " + v.Value + "; ";
        } else {
          out += "const " + v.Name + " = " + v.Value + "; ";
        }
      }
      return out + "break :" + label + " " + std::string(result) + "; }";
    }
    case L::Nim:
    case L::Python: {
      std::string text(result);
      for (auto v = bindings.rbegin(); v != bindings.rend(); ++v) {
        if (*id == L::Nim) {
          text = "(proc (" + v->Name + ": RValue): RValue = " + text + ")(" + v->Value + ")";
        } else {
          text = "(lambda " + v->Name + ": " + text + ")(" + v->Value + ")";
        }
      }
      return text;
    }
    case L::Java: {
      const std::vector<std::string> names = captured("java");
      out = "(new Object(){ Object eval(" + joinNames(names, "Object ") + "){ ";
      each("Object ", " = ", "; ");
      return out + "return " + std::string(result) + "; } }).eval(" + joinNames(names, "") + ")";
    }
    case L::C: {
      const std::vector<std::string> names = captured("c");
      const std::string helper = freshName("bind");
      std::string source =
          "static RValue " + helper + "(" + (names.empty() ? "void" : joinNames(names, "RValue ")) + ") { ";
      for (const valueBinding& v : bindings) {
        source += v.Name.empty() ? v.Value + "; " : "RValue " + v.Name + " = " + v.Value + "; ";
      }
      source += "return " + std::string(result) + "; }";
      requireHelper("helper.binding.capture." + helper, std::move(source));
      return helper + "(" + joinNames(names, "") + ")";
    }
    // The bindings live in an environment of their own, so they neither
    // outlive the expression nor touch a name of the program.
    case L::R:
      out = "local({ ";
      each("", " <- ", "; ");
      return out + std::string(result) + " })";
  }
  return "";
}

}  // namespace qm
