// Fresh names and let-expressions of a generation.
#include <cctype>
#include <optional>
#include <set>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/targets.h"
#include "lang/language.h"
#include "matrixir/lexer.h"
#include "support/format.h"

namespace qm {
namespace {

// Whether an assignment operator follows: "=", "++", "--" or a compound
// assignment.
bool assigningToken(const std::string& next) {
  return next == "=" || next == "++" || next == "--" ||
         (next.size() == 2 && next[1] == '=' && next != "==" && next != "!=" && next != "<=" && next != ">=");
}

}  // namespace

std::string targetGen::freshName(std::string_view kind) {
  // Where a name cannot begin with an underscore (nim, r) it begins "zdot".
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  const bool plain = descriptor != nullptr && !descriptor->names.underscoreFreshNames;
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
  const targets::TargetDescriptor* descriptor = targets::targetDescriptor(target);
  if (descriptor == nullptr) return "";
  // A form that binds names only (calls, Julia's let, Zig's block) takes a
  // fresh name for a statement.
  if (!descriptor->letNamesEffects) return descriptor->letExpression(*this, given, result);
  std::vector<valueBinding> named = given;
  for (valueBinding& v : named) {
    if (v.Name.empty()) v.Name = freshName("effect");
  }
  return descriptor->letExpression(*this, named, result);
}

namespace targets {

std::string joinedNames(const std::vector<std::string>& names, std::string_view prefix) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += prefix;
    out += names[i];
  }
  return out;
}

// A statement is its value and the target's terminator (";", none in Kotlin
// and R, which "; " already separates).
std::string letBindingText(const std::vector<valueBinding>& bindings, std::string_view before,
                           std::string_view middle, std::string_view after) {
  std::string out;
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
  return out;
}

// `leaveOutGenerated` leaves out generated names too (Java). With
// `passLocals`, a runtime form also passes the program's own locals (Java's
// and C's): an anonymous object reads only locals never
// assigned again, and the program may assign them after this point. A local
// the text itself assigns stays captured, so that javac refuses the text
// rather than the assignment silently reaching a copy. C's runtime form
// passes them too: its helper function sees no local of the function it is
// called in (one the text assigns is left out, and gcc refuses the helper).
std::vector<std::string> letCapturedNames(targetGen& g, const std::vector<valueBinding>& bindings,
                                          std::string_view result, bool passLocals, bool leaveOutGenerated) {
  const std::string_view language = g.target;
  std::string joined(result);
  for (const valueBinding& v : bindings) {
    joined += ' ';
    joined += v.Value;
  }
  std::set<std::string> bound;
  for (const valueBinding& v : bindings) bound.insert(v.Name);
  const bool javaLocals = passLocals && !g.nativeDirect;
  auto programLocal = [&](const std::string& name) {
    if (!javaLocals || g.uastFunctions.contains(name)) return false;
    for (const nameSet& scope : g.declared) {
      if (scope.contains(name)) return true;
    }
    return false;
  };
  const std::vector<matrixir::Lexeme> lexemes = matrixir::Tokenize(language, joined);
  std::set<std::string> assigned;
  for (std::size_t i = 0; javaLocals && i + 1 < lexemes.size(); ++i) {
    if (lexemes[i].Class == matrixir::TokenIdentifier && assigningToken(lexemes[i + 1].Text)) {
      assigned.insert(lexemes[i].Text);
    }
  }
  std::set<std::string> names;
  for (const matrixir::Lexeme& lexeme : lexemes) {
    if (lexeme.Class != matrixir::TokenIdentifier || bound.contains(lexeme.Text)) continue;
    const bool local = programLocal(lexeme.Text) && !assigned.contains(lexeme.Text);
    if (!g.cValues.contains(lexeme.Text) && !local) continue;
    // A local renamed apart is the program's own local, passed like one.
    if (leaveOutGenerated && g.generatedAt.contains(lexeme.Text) && !g.renamedLocals.contains(lexeme.Text)) continue;
    names.insert(lexeme.Text);
  }
  return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace targets
}  // namespace qm
