// The canonicaliser: rewrites a program of any of the thirteen languages into
// canonical R text (one statement per line), one action node per emitted
// statement, the emitted lines with their source offsets, the semantic events
// of every statement and a few matrices that describe the result. It works
// statement by statement without a grammar: statements are segmented,
// classified, their expressions normalised to R, loop headers planned, and
// blocks tracked with a stack closed by indentation, "}" or "end". Pure.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "matrixir/graph.h"
#include "matrixir/lexer.h"
#include "matrix/matrix.h"
#include "matrixir/semantic_events.h"
#include "matrix/vector.h"
#include "support/result.h"

namespace qm::matrixir {

struct CanonicalNode {
  Vector Action;      // 18 entries, one-hot over ActionNames
  std::string Text;   // the emitted R line; empty for nodes that emit none
  int Source = 0;     // code-point offset of the producing statement
  int Parent = -1;    // owning node, or -1
  int Close = 0;      // closing braces the node's block produced
  std::string Post;   // advance statement emitted before the closing brace
  std::string Branch; // "else" or "else-if" for a branch linked to its owner
};

// One emitted R line and the offset of the statement that produced it (0 for
// closing braces and advance statements emitted when a block closes).
struct CanonicalEvent {
  std::string Text;
  int Source = 0;
};

struct CanonicalProgram {
  std::string Source;
  std::string R;
  std::vector<CanonicalNode> Nodes;
  std::shared_ptr<::qm::matrixir::Graph> Graph;
  Matrix Actions;   // nodes x 18
  Vector Grammar;   // 10
  Matrix Roles;     // lexemes x 3: code, module/object, comment
  std::vector<Lexeme> Lexemes;
  std::vector<CanonicalEvent> Events;
  std::vector<CanonicalSemanticEvent> SemanticEvents;
};

// The structure kind of an action's own semantic event.
std::string canonicalActionStructure(std::string_view action);
// The name of the first non-zero entry of an action vector, "skip" when none.
std::string canonicalActionName(const Vector& action);

// Canonicalises `code` written in the matrix language `source`. Errors: the
// language's ("unknown matrix language %q"), CheckNesting's,
// CheckBlockCommentsClosed's, "program nested too deeply: more than 1000
// levels of blocks at line %d", the token structure's,
// "go range matrix: MISSING_STRUCTURED_PARSER_DATA", "%s range matrix: %w",
// "expected expression at source line %d: %q", and for a statement whose
// meaning the canonical text cannot keep (a declarator or parallel
// assignment target that is no name, value counts that differ, a "?" with
// no R counterpart, a print format without exact counterpart, a text "+"
// mixed with other operators, a conditional value that is not the whole
// value of an assignment, a return or a printed argument, conditional
// values nested deeper than 16 levels or choosing among more than 64
// values in one statement, a Python membership or identity test or slice)
// "statement at line %d left untranslated: %q:
// %w". A statement whose value is conditional is written as an if
// statement running it with either value.
Result<CanonicalProgram> Canonicalize(std::string_view source, std::string_view code);

}  // namespace qm::matrixir
