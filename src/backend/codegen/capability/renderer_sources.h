// A reader of the system's own emission source files (C++) for the renderer
// harvest: the top-level function definitions of one file, each with its
// name, its receiver and the tokens of its body.
//
// The reader is a tokenizer and a bracket matcher, not a compiler: it skips
// comments and preprocessor lines, knows C++'s string, raw-string, character
// and number literals, and recognises a definition at namespace scope as a
// declaration whose declarator (a name followed by its parameter list) is
// followed by a body in braces. Definitions inside class bodies are not
// top-level and are not listed. An out-of-class member definition
// (`T Class::name(...) {`) has the class as its receiver; a const member has
// a value receiver, any other a pointer receiver (its `this` may change what
// it points to). A qualifier that names a namespace opened in the same file
// is not a receiver.
//
// A text that does not tokenize (an unterminated comment or literal) or whose
// brackets do not balance does not parse; the error names the file and line.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace qm {

struct RendererSourceToken {
  enum class Kind : uint8_t { Identifier, Number, String, Char, Punct };
  Kind kind = Kind::Punct;
  std::string text;  // as written
  int line = 0;
};

// One top-level function definition.
struct RendererFunctionDecl {
  std::string Name;      // the function's own name ("operator()" for a call operator)
  std::string Receiver;  // the class of an out-of-class member definition, else empty
  bool PointerReceiver = false;
  std::vector<RendererSourceToken> Body;  // the tokens between the body's braces
};

// The top-level function definitions of a source text, in text order.
// `fileName` only names the file in errors.
Result<std::vector<RendererFunctionDecl>> parseRendererSource(std::string_view text, std::string_view fileName);

// "(*Receiver).Name" for a pointer receiver, "(Receiver).Name" for a value
// receiver, the plain name without one.
std::string rendererFunctionName(const RendererFunctionDecl& decl);

// What a renderer's body reads: child roles named by string literals passed
// to `one`, `many` or `firstChild` member calls, relation kinds passed to
// `relationNodes` or `oneRelationNode` member calls, the node fields behind
// the members `Name`, `Operation` and `StructuralKind` ("name", "operation",
// "kind"), and whether it consults the member `target`. Lists sorted and
// distinct.
struct RendererRequirements {
  std::vector<std::string> Children;
  std::vector<std::string> Fields;
  std::vector<std::string> Relations;
  std::string TargetScope = "shared";  // or "all_registered_targets"
};
RendererRequirements harvestedRendererRequirements(std::span<const RendererSourceToken> body);

// The text of an expression that is one string literal, with every leading
// and trailing double quote removed (escapes and any prefix kept as written);
// false for any other expression.
bool stringLiteral(std::span<const RendererSourceToken> expression, std::string* text);

}  // namespace qm
