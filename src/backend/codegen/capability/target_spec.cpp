/*
 * Builds one syntax profile per backend registry entry, joining the target's descriptor with
 * values shared by all targets, and turns program names into names legal in a target. The profiles
 * are built on the first lookup, sorted by ID and kept for the life of the process; the array by
 * LanguageId points into that one vector, so its elements must not move. Reserved and predeclared
 * words sit in a separate table, parsed on first use. Name resolution needs both: the profile
 * gives the target and naming rule, the word table helps decide whether a prefix is added.
 */
#include "backend/codegen/capability/target_spec.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "backend/codegen/targets/targets.h"
#include "lang/registry.h"
#include "support/csv.h"
#include "support/fault.h"

namespace qm::embedded {
std::string_view reserved_words();
}

namespace qm {
namespace {

using L = LanguageId;

// The literal spellings of an id that names no target.
constexpr targets::LiteralSyntax kLiteralBase = {"true", "false", "nil", "%s", "%s", "plain"};

// The descriptor of a target id (exact), null for any other text.
const targets::TargetDescriptor* descriptorOf(std::string_view target) { return targets::targetDescriptor(target); }

// The reserved and predeclared names of each target, read once from the
// table compiled in (data/reserved_words.csv). The table is fixed data: a
// malformed row is a broken build.
struct reservedNames {
  // Words prefixed wherever they name something. The transparent comparator in both sets lets a
  // string_view be looked up without building a string.
  std::set<std::string, std::less<>> keywords;
  // Words prefixed only when the program itself binds the name, so a plain use of the predeclared
  // name keeps its spelling.
  std::set<std::string, std::less<>> bound;
};

// The array is allocated once and never freed, so references to it stay valid even while other
// statics are being destroyed.
const std::array<reservedNames, kLanguageCount>& reservedTable() {
  static const std::array<reservedNames, kLanguageCount>* const table = [] {
    csv::Options options;
    options.comment = '#';
    // The loop below reads row[0] to row[2] with no length check of its own and relies on this
    // field count.
    options.fields_per_record = 3;
    auto records = csv::Read(embedded::reserved_words(), options);
    if (!records.ok()) Fault("reserved word table: " + records.error().Text());
    auto* out = new std::array<reservedNames, kLanguageCount>();
    bool header = true;
    for (const csv::Record& row : *records) {
      // The header is skipped by position, not by content, so a table without one would lose its
      // first data row.
      if (header) {
        header = false;
        continue;
      }
      std::optional<L> id = LanguageNamed(row[0]);
      // Runs before `*id` is used as an array index below.
      if (!id || (row[1] != "keyword" && row[1] != "bound")) Fault("reserved word table: bad row " + row[0]);
      reservedNames& names = (*out)[static_cast<std::size_t>(*id)];
      // Rows add to a set, so several rows for the same target and kind merge and repeated words
      // collapse.
      auto& into = row[1] == "keyword" ? names.keywords : names.bound;
      std::string_view words = row[2];
      while (!words.empty()) {
        // With "if while", find gives 2, "if" is stored and three characters are dropped, leaving
        // "while". The last word has no space after it: substr then takes the rest and the whole
        // view is removed, which ends the loop.
        const std::size_t space = words.find(' ');
        into.emplace(words.substr(0, space));
        words.remove_prefix(space == std::string_view::npos ? words.size() : space + 1);
      }
    }
    return out;
  }();
  return *table;
}

TargetSpec buildSpec(const BackendSpec& entry) {
  TargetSpec spec;
  spec.ID = entry.ID;
  spec.Aliases = entry.Aliases;
  spec.Capabilities = entry.Capabilities;
  const targets::TargetDescriptor* target = descriptorOf(entry.ID);
  // An entry without a descriptor gets ";" as its terminator and empty block delimiters.
  spec.StatementTerminator = target ? target->block.terminator : ";";
  spec.BlockOpen = target ? target->block.open : "";
  spec.BlockClose = target ? target->block.close : "";
  spec.Naming.CaseSensitive = true;
  spec.Naming.StyleInsensitive = target && target->block.styleInsensitive;
  // Resolve reads this prefix only for style-insensitive targets; the others take theirs from
  // renamePrefix.
  spec.Naming.GeneratedPrefix = spec.Naming.StyleInsensitive ? "zdos" : "zdr_";
  spec.ChildSeparator = ", ";
  spec.Indent = "    ";
  spec.Hooks = {"NativeEmitter", "mainOpen", "mainClose"};
  spec.Operators = universalOperatorSpecs();
  spec.Types = {{"number", "number"}, {"boolean", "boolean"}, {"string", "string"}, {"null", "null"}};
  spec.Literals = targetLiteralSpecExisting(entry.ID);
  spec.Imports = {"", "lexical", ""};
  spec.TypedOperations = targetTypedOperationSpecExisting(entry.ID);
  for (const char* form :
       {"uast.declaration.mutable", "uast.atomic.direct", "uast.statement.direct", "uast.metadata.none",
        "uast.core.syntax", "uast.aggregate.runtime_list", "uast.declaration.group"}) {
    spec.ProjectionForms[form] = TargetProjectionSpec{"DIRECT", {}};
  }
  // The one form set here that carries a requirement; the seven above are direct and need nothing.
  spec.ProjectionForms["uast.fallback.runtime"] = TargetProjectionSpec{"RUNTIME", {"targetPrelude"}};
  spec.SyntaxTokens = targetSyntaxTokensExisting(entry.ID);
  return spec;
}

std::vector<TargetSpec> buildSpecs() {
  std::vector<TargetSpec> specs;
  for (const BackendSpec& entry : backendRegistry()) specs.push_back(buildSpec(entry));
  // Puts the profiles in byte order of ID, whatever the registry order.
  std::stable_sort(specs.begin(), specs.end(), [](const TargetSpec& a, const TargetSpec& b) { return a.ID < b.ID; });
  return specs;
}

// The profiles never change, so they are built once; callers only read them.
const std::vector<TargetSpec>& cachedSpecs() {
  static const std::vector<TargetSpec> specs = buildSpecs();
  return specs;
}

// The profile of each language, indexed by LanguageId.
const std::array<const TargetSpec*, kLanguageCount>& specsById() {
  static const std::array<const TargetSpec*, kLanguageCount> byId = [] {
    std::array<const TargetSpec*, kLanguageCount> out{};
    for (const TargetSpec& spec : cachedSpecs()) {
      // Keeps addresses into the cached vector, which is never changed after it is built. A
      // language without a profile leaves its slot null.
      if (std::optional<L> id = LanguageNamed(spec.ID)) out[static_cast<std::size_t>(*id)] = &spec;
    }
    return out;
  }();
  return byId;
}

}  // namespace

std::vector<TargetSpec> RegisteredTargetSpecs() { return cachedSpecs(); }

// An exact language name is answered from the array, null included, with no second try. Other text
// is normalised and compared with each profile's ID.
const TargetSpec* targetSpec(std::string_view id) {
  // Exact ids are what the writers pass; only other spellings need the
  // normalisation.
  std::optional<L> exact = LanguageNamed(id);
  if (exact) return specsById()[static_cast<std::size_t>(*exact)];
  const std::string normalised = NormalizeLanguage(id);
  for (const TargetSpec& spec : cachedSpecs()) {
    if (spec.ID == normalised) return &spec;
  }
  return nullptr;
}

// The id must have a profile, because its slot is dereferenced without a null check.
const TargetSpec& targetSpec(LanguageId id) { return *specsById()[static_cast<std::size_t>(id)]; }

// A larger precedence binds tighter: in a + b * c the 60 of "*" beats the 50 of "+", so the
// product needs no parentheses.
std::map<std::string, TargetOperatorSpec, std::less<>> universalOperatorSpecs() {
  std::map<std::string, TargetOperatorSpec, std::less<>> ops;
  auto infix = [&](const char* key, int64_t precedence, const char* assoc) {
    ops[key] = TargetOperatorSpec{key, precedence, assoc, "infix"};
  };
  infix("||", 10, "left");
  infix("&&", 20, "left");
  infix("==", 30, "none");
  infix("!=", 30, "none");
  infix("<", 40, "none");
  infix("<=", 40, "none");
  infix(">", 40, "none");
  infix(">=", 40, "none");
  infix("+", 50, "left");
  infix("-", 50, "left");
  infix("*", 60, "left");
  infix("/", 60, "left");
  // The key differs from the spelling because "+" and "-" already name the infix entries in this
  // map.
  ops["unary+"] = TargetOperatorSpec{"+", 70, "right", "prefix"};
  ops["unary-"] = TargetOperatorSpec{"-", 70, "right", "prefix"};
  return ops;
}

TargetLiteralSpec targetLiteralSpecExisting(std::string_view target) {
  const targets::TargetDescriptor* descriptor = descriptorOf(target);
  const targets::LiteralSyntax& row = descriptor ? descriptor->literals : kLiteralBase;
  return TargetLiteralSpec{std::string(row.trueWord),   std::string(row.falseWord),  std::string(row.null), "\"",
                           std::string(row.stringWrap), std::string(row.numberWrap), std::string(row.numberRule)};
}

TargetTypedOperationSpec targetTypedOperationSpecExisting(std::string_view target) {
  const targets::TargetDescriptor* descriptor = descriptorOf(target);
  if (descriptor == nullptr) return TargetTypedOperationSpec{"unsupported", "", "", "", "", ""};
  const targets::TypedOperationSyntax& row = descriptor->typedOperations;
  return TargetTypedOperationSpec{std::string(row.form),       std::string(row.runtime),   std::string(row.open),
                                  std::string(row.close),      std::string(row.signedTrue), std::string(row.signedFalse)};
}

std::map<std::string, std::string, std::less<>> targetSyntaxTokensExisting(std::string_view target) {
  std::map<std::string, std::string, std::less<>> tokens = {
      {"keyword.if", "if"},         {"keyword.else", "else"},   {"keyword.for", "for"},
      {"keyword.return", "return"}, {"keyword.break", "break"}, {"keyword.continue", "continue"},
      {"keyword.in", "in"},         {"keyword.while", "while"},
  };
  const targets::TargetDescriptor* descriptor = descriptorOf(target);
  if (descriptor == nullptr) return tokens;
  const targets::KeywordSyntax& row = descriptor->keywords;
  // Descriptor entries are written over the common ones, so a key already in the map takes the
  // descriptor's word.
  tokens[std::string(row.errorKey)] = row.errorWord;
  tokens["keyword.while"] = row.whileWord;
  // An empty field means the target has no such token, and the key stays absent instead of mapping
  // to empty text.
  if (!row.blockStyle.empty()) tokens["block.style"] = row.blockStyle;
  if (!row.otherKey.empty()) tokens[std::string(row.otherKey)] = row.otherWord;
  return tokens;
}

bool targetReservedWord(std::string_view target, std::string_view name) {
  std::optional<L> id = LanguageNamed(target);
  return id && reservedTable()[static_cast<std::size_t>(*id)].keywords.contains(name);
}

bool targetPredeclaredWord(std::string_view target, std::string_view name) {
  std::optional<L> id = LanguageNamed(target);
  return id && reservedTable()[static_cast<std::size_t>(*id)].bound.contains(name);
}

std::string_view renamePrefix(std::string_view target) {
  const targets::TargetDescriptor* descriptor = descriptorOf(target);
  return descriptor ? descriptor->names.renamePrefix : "__uast_";
}

std::string safeName(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c == '.' || c == '$') c = '_';
  }
  return out;
}

std::string UniversalTargetNameResolver::Resolve(std::string_view preferred, const TargetSpec& spec,
                                                const std::set<std::string, std::less<>>* bound) const {
  if (!preferred.empty() && preferred[0] == '\0') return std::string(preferred);
  if (spec.Naming.StyleInsensitive) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = spec.Naming.GeneratedPrefix;
    out.reserve(out.size() + 2 * preferred.size());
    // Two digits per byte keep distinct names distinct, even when they differ only in case: "aB"
    // gives "zdos6142". The unsigned type keeps the table index within 0 to 15 for bytes above
    // 127.
    for (unsigned char c : preferred) {
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
    return out;
  }
  std::string safe = safeName(preferred);
  // A name that already begins with the prefix takes it again, so that no
  // renamed name can meet a name of the program.
  const std::string_view prefix = renamePrefix(spec.ID);
  // Reserved and predeclared words are matched against the cleaned name, but `bound` is asked for
  // the original spelling. With a null `bound`, predeclared words stay unprefixed. With prefix
  // "__uast_", the name "__uast_x" becomes "__uast___uast_x".
  if (safe.starts_with(prefix) || targetReservedWord(spec.ID, safe) ||
      (bound != nullptr && targetPredeclaredWord(spec.ID, safe) && bound->contains(preferred))) {
    return std::string(prefix) + safe;
  }
  return safe;
}

}  // namespace qm
