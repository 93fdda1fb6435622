// Target syntax profiles: for every target language how it ends statements,
// separates list items, indents and delimits blocks, spells the shared
// operators, literals and exact typed integer operations, which keywords it
// uses, how identifiers are made legal, and which projection forms it takes.
// The profiles are code tables, built once and shared read-only; a caller
// that needs to change one works on its own copy.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lang/language.h"

namespace qm {

struct TargetOperatorSpec {
  std::string Spelling;
  int64_t Precedence = 0;
  std::string Associativity;  // "left", "right" or "none"
  std::string Fixity;         // "infix" or "prefix"
};

// StringWrap and NumberWrap are formats with one "%s" that receives the
// quoted string or the number text. NumberRule: "plain", "wrapped",
// "go_float64_integer", "rust_number" or "kotlin_number".
struct TargetLiteralSpec {
  std::string True;
  std::string False;
  std::string Null;
  std::string StringQuote;
  std::string StringWrap;
  std::string NumberWrap;
  std::string NumberRule;
};

struct TargetNamingSpec {
  bool CaseSensitive = false;
  bool StyleInsensitive = false;
  std::string GeneratedPrefix;
};

struct TargetImportSpec {
  std::string RuntimeRequirement;
  std::string Ordering;
  std::string Prelude;
};

// How exact fixed-width integer operations are written: `Form` is
// "standard", "c" or "unsupported"; `Runtime` the runtime function that
// performs them; the argument list brackets and the spelling of the
// signedness flag.
struct TargetTypedOperationSpec {
  std::string Form;
  std::string Runtime;
  std::string ArgumentsOpen;
  std::string ArgumentsClose;
  std::string SignedTrue;
  std::string SignedFalse;
};

struct TargetProjectionSpec {
  std::string Mode;  // a preservation mode ("DIRECT", "RUNTIME", ...)
  std::vector<std::string> Requirements;
};

struct TargetSpec {
  std::string ID;
  std::vector<std::string> Aliases;
  std::vector<std::string> Capabilities;
  std::string StatementTerminator;
  std::string ChildSeparator;
  std::string Indent;
  std::string BlockOpen;
  std::string BlockClose;
  std::vector<std::string> Hooks;
  std::map<std::string, TargetOperatorSpec, std::less<>> Operators;
  std::map<std::string, std::string, std::less<>> Types;
  TargetLiteralSpec Literals;
  TargetNamingSpec Naming;
  TargetImportSpec Imports;
  TargetTypedOperationSpec TypedOperations;
  std::map<std::string, TargetProjectionSpec, std::less<>> ProjectionForms;
  std::map<std::string, std::string, std::less<>> SyntaxTokens;
};

// Every profile, one per backend registry entry, sorted by ID in byte order
// (c, cpp, csharp, go, java, julia, kotlin, nim, python, r, rust, swift, zig).
std::vector<TargetSpec> RegisteredTargetSpecs();

// The profile of a target: the id is normalised first (trimmed, lower-cased,
// an alias mapped to its id). Null for an id that names no target.
const TargetSpec* targetSpec(std::string_view id);
const TargetSpec& targetSpec(LanguageId id);

// The parts of a profile, for an already normalised id; an unknown id gets
// the base literal row, the "unsupported" typed-operation form and the
// common syntax tokens only.
std::map<std::string, TargetOperatorSpec, std::less<>> universalOperatorSpecs();
TargetLiteralSpec targetLiteralSpecExisting(std::string_view target);
TargetTypedOperationSpec targetTypedOperationSpecExisting(std::string_view target);
std::map<std::string, std::string, std::less<>> targetSyntaxTokensExisting(std::string_view target);

// True when `name` (exact, case-sensitive) is a reserved word of the
// normalised target: renamed wherever it names something (nim has none,
// its names being encoded).
bool targetReservedWord(std::string_view target, std::string_view name);

// True when `name` is a literal constant, a predeclared name or a contextual
// word of the normalised target: renamed only where the program binds it.
bool targetPredeclaredWord(std::string_view target, std::string_view name);

// What a renamed name begins with: "__uast_", or "uast_" for r, where a
// name cannot begin with an underscore.
std::string_view renamePrefix(std::string_view target);

// `name` with every "." and every "$" replaced by "_"; nothing else changes.
std::string safeName(std::string_view name);

// Turns a preferred identifier into one that is legal in a target.
struct UniversalTargetNameResolver {
  // A non-empty name beginning with a NUL byte is final and comes back as it
  // is. Nim (style-insensitive): the generated prefix and the lower-case hex
  // of every byte. Others: `safeName`, with the target's `renamePrefix` in
  // front of a reserved word, of a predeclared word that `bound` (the names
  // the program binds) holds, and of a name already beginning with the
  // prefix.
  std::string Resolve(std::string_view preferred, const TargetSpec& spec,
                      const std::set<std::string, std::less<>>* bound = nullptr) const;
};

}  // namespace qm
