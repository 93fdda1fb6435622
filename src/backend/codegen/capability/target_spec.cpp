#include "backend/codegen/capability/target_spec.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "lang/registry.h"
#include "support/csv.h"
#include "support/fault.h"

namespace qm::embedded {
std::string_view reserved_words();
}

namespace qm {
namespace {

using L = LanguageId;

// Block delimiters and naming, one row per target.
struct BlockRow {
  L id;
  const char* terminator;
  const char* open;
  const char* close;
  bool styleInsensitive;
};
constexpr BlockRow kBlockRows[] = {
    {L::C, ";", "{", "}", false},    {L::Cpp, ";", "{", "}", false},   {L::CSharp, ";", "{", "}", false},
    {L::Go, ";", "{", "}", false},   {L::Java, ";", "{", "}", false},  {L::R, ";", "{", "}", false},
    {L::Rust, ";", "{", "}", false}, {L::Zig, ";", "{", "}", false},   {L::Kotlin, "", "{", "}", false},
    {L::Swift, "", "{", "}", false}, {L::Julia, "", "", "end", false}, {L::Python, "", ":", "", false},
    {L::Nim, "", ":", "", true},
};

// Literal spellings; the base row serves r and every unknown id.
struct LiteralRow {
  std::optional<L> id;
  const char* t;
  const char* f;
  const char* null;
  const char* stringWrap;
  const char* numberWrap;
  const char* numberRule;
};
constexpr LiteralRow kLiteralBase = {std::nullopt, "true", "false", "nil", "%s", "%s", "plain"};
constexpr LiteralRow kLiteralRows[] = {
    {L::C, "r_bool(1)", "r_bool(0)", "r_null()", "r_str(%s)", "r_num((double)%s)", "wrapped"},
    {L::Cpp, "RValue(true)", "RValue(false)", "RValue::null()", "RValue(%s)", "RValue((double)%s)", "wrapped"},
    {L::CSharp, "true", "false", "Zdr.Null", "%s", "new Zdr.Value((double)%s)", "wrapped"},
    {L::Go, "true", "false", "nil", "%s", "%s", "go_float64_integer"},
    {L::Java, "true", "false", "Zdr.RValue.NULL", "%s", "new Zdr.RValue((double)%s)", "wrapped"},
    {L::Julia, "true", "false", "nothing", "%s", "%s", "plain"},
    {L::Kotlin, "true", "false", "RValue.Null", "%s", "RValue.Num(%s)", "kotlin_number"},
    {L::Nim, "rBool(true)", "rBool(false)", "rNull()", "rStr(%s)", "rNum(float64(%s))", "wrapped"},
    {L::Python, "True", "False", "None", "%s", "%s", "plain"},
    {L::Rust, "RValue::Bool(true)", "RValue::Bool(false)", "RValue::Null", "RValue::Str(%s.to_string())",
     "RValue::Num(%s)", "rust_number"},
    {L::Swift, "true", "false", "RValue.null", "%s", "RValue.num(%s)", "plain"},
    {L::Zig, "RValue{ .boolean = true }", "RValue{ .boolean = false }", "RValue.null", "RValue{ .str = %s }",
     "RValue{ .num = %s }", "wrapped"},
};

// Exact typed integer operations; an id without a row is "unsupported".
struct TypedRow {
  L id;
  const char* form;
  const char* runtime;
  const char* open;
  const char* close;
  const char* signedTrue;
  const char* signedFalse;
};
constexpr TypedRow kTypedRows[] = {
    {L::C, "c", "r_exact", "", "", "1", "0"},
    {L::Cpp, "standard", "r_exact", "{", "}", "true", "false"},
    {L::CSharp, "standard", "RExact.Apply", "new object[]{", "}", "true", "false"},
    {L::Go, "standard", "rExact", "[]any{", "}", "true", "false"},
    {L::Java, "standard", "RExact.apply", "new Object[]{", "}", "true", "false"},
    {L::Julia, "standard", "r_exact", "Any[", "]", "true", "false"},
    {L::Kotlin, "standard", "rExact", "arrayOf(", ")", "true", "false"},
    {L::Nim, "standard", "rExact", "@[", "]", "true", "false"},
    {L::Python, "standard", "r_exact", "[", "]", "True", "False"},
    {L::R, "standard", "r_exact", "list(", ")", "TRUE", "FALSE"},
    {L::Rust, "standard", "r_exact", "vec![", "]", "true", "false"},
    {L::Swift, "standard", "rExact", "[", "]", "true", "false"},
    {L::Zig, "standard", "rExact", "&[_]RValue{", "}", "true", "false"},
};

// Syntax tokens beyond the seven every target has; null cells are absent.
struct TokenRow {
  L id;
  const char* errorKey;
  const char* errorWord;
  const char* whileWord;
  const char* blockStyle;
  const char* otherKey;
  const char* otherWord;
};
constexpr TokenRow kTokenRows[] = {
    {L::C, "keyword.throw", "throw", "while", "delimited", nullptr, nullptr},
    {L::Cpp, "keyword.throw", "throw", "while", "delimited", nullptr, nullptr},
    {L::Java, "keyword.throw", "throw", "while", "delimited", nullptr, nullptr},
    {L::Kotlin, "keyword.throw", "throw", "while", "delimited", nullptr, nullptr},
    {L::Swift, "keyword.throw", "throw", "while", "delimited", nullptr, nullptr},
    {L::CSharp, "keyword.throw", "throw", "while", nullptr, "keyword.foreach", "foreach"},
    {L::R, "keyword.throw", "stop", "while", "delimited", nullptr, nullptr},
    {L::Go, "keyword.panic", "panic", "for", nullptr, "loop.iterator", "range"},
    {L::Rust, "keyword.panic", "panic", "while", "delimited", nullptr, nullptr},
    {L::Zig, "keyword.panic", "panic", "while", "delimited", nullptr, nullptr},
    {L::Julia, "keyword.panic", "panic", "while", "indent", nullptr, nullptr},
    {L::Nim, "keyword.panic", "panic", "while", "indent", nullptr, nullptr},
    {L::Python, "keyword.panic", "panic", "while", "indent", nullptr, nullptr},
};

// The reserved and predeclared names of each target, read once from the
// table compiled in (data/reserved_words.csv). The table is fixed data: a
// malformed row is a broken build.
struct reservedNames {
  std::set<std::string, std::less<>> keywords;
  std::set<std::string, std::less<>> bound;
};

const std::array<reservedNames, kLanguageCount>& reservedTable() {
  static const std::array<reservedNames, kLanguageCount>* const table = [] {
    csv::Options options;
    options.comment = '#';
    options.fields_per_record = 3;
    auto records = csv::Read(embedded::reserved_words(), options);
    if (!records.ok()) Fault("reserved word table: " + records.error().Text());
    auto* out = new std::array<reservedNames, kLanguageCount>();
    bool header = true;
    for (const csv::Record& row : *records) {
      if (header) {
        header = false;
        continue;
      }
      std::optional<L> id = LanguageNamed(row[0]);
      if (!id || (row[1] != "keyword" && row[1] != "bound")) Fault("reserved word table: bad row " + row[0]);
      reservedNames& names = (*out)[static_cast<std::size_t>(*id)];
      auto& into = row[1] == "keyword" ? names.keywords : names.bound;
      std::string_view words = row[2];
      while (!words.empty()) {
        const std::size_t space = words.find(' ');
        into.emplace(words.substr(0, space));
        words.remove_prefix(space == std::string_view::npos ? words.size() : space + 1);
      }
    }
    return out;
  }();
  return *table;
}

template <class Row, std::size_t N>
const Row* rowOf(const Row (&rows)[N], std::optional<L> id) {
  if (!id) return nullptr;
  for (const Row& row : rows) {
    if (row.id == *id) return &row;
  }
  return nullptr;
}

TargetSpec buildSpec(const BackendSpec& entry) {
  TargetSpec spec;
  spec.ID = entry.ID;
  spec.Aliases = entry.Aliases;
  spec.Capabilities = entry.Capabilities;
  std::optional<L> id = LanguageNamed(entry.ID);
  const BlockRow* block = rowOf(kBlockRows, id);
  spec.StatementTerminator = block ? block->terminator : ";";
  spec.BlockOpen = block ? block->open : "";
  spec.BlockClose = block ? block->close : "";
  spec.Naming.CaseSensitive = true;
  spec.Naming.StyleInsensitive = block && block->styleInsensitive;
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
  spec.ProjectionForms["uast.fallback.runtime"] = TargetProjectionSpec{"RUNTIME", {"targetPrelude"}};
  spec.SyntaxTokens = targetSyntaxTokensExisting(entry.ID);
  return spec;
}

std::vector<TargetSpec> buildSpecs() {
  std::vector<TargetSpec> specs;
  for (const BackendSpec& entry : backendRegistry()) specs.push_back(buildSpec(entry));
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
      if (std::optional<L> id = LanguageNamed(spec.ID)) out[static_cast<std::size_t>(*id)] = &spec;
    }
    return out;
  }();
  return byId;
}

}  // namespace

std::vector<TargetSpec> RegisteredTargetSpecs() { return cachedSpecs(); }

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

const TargetSpec& targetSpec(LanguageId id) { return *specsById()[static_cast<std::size_t>(id)]; }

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
  ops["unary+"] = TargetOperatorSpec{"+", 70, "right", "prefix"};
  ops["unary-"] = TargetOperatorSpec{"-", 70, "right", "prefix"};
  return ops;
}

TargetLiteralSpec targetLiteralSpecExisting(std::string_view target) {
  const LiteralRow* row = rowOf(kLiteralRows, LanguageNamed(target));
  if (row == nullptr) row = &kLiteralBase;
  return TargetLiteralSpec{row->t, row->f, row->null, "\"", row->stringWrap, row->numberWrap, row->numberRule};
}

TargetTypedOperationSpec targetTypedOperationSpecExisting(std::string_view target) {
  const TypedRow* row = rowOf(kTypedRows, LanguageNamed(target));
  if (row == nullptr) return TargetTypedOperationSpec{"unsupported", "", "", "", "", ""};
  return TargetTypedOperationSpec{row->form, row->runtime, row->open, row->close, row->signedTrue, row->signedFalse};
}

std::map<std::string, std::string, std::less<>> targetSyntaxTokensExisting(std::string_view target) {
  std::map<std::string, std::string, std::less<>> tokens = {
      {"keyword.if", "if"},         {"keyword.else", "else"},   {"keyword.for", "for"},
      {"keyword.return", "return"}, {"keyword.break", "break"}, {"keyword.continue", "continue"},
      {"keyword.in", "in"},         {"keyword.while", "while"},
  };
  const TokenRow* row = rowOf(kTokenRows, LanguageNamed(target));
  if (row == nullptr) return tokens;
  tokens[row->errorKey] = row->errorWord;
  tokens["keyword.while"] = row->whileWord;
  if (row->blockStyle != nullptr) tokens["block.style"] = row->blockStyle;
  if (row->otherKey != nullptr) tokens[row->otherKey] = row->otherWord;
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

std::string_view renamePrefix(std::string_view target) { return IsLanguage(target, L::R) ? "uast_" : "__uast_"; }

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
  if (safe.starts_with(prefix) || targetReservedWord(spec.ID, safe) ||
      (bound != nullptr && targetPredeclaredWord(spec.ID, safe) && bound->contains(preferred))) {
    return std::string(prefix) + safe;
  }
  return safe;
}

}  // namespace qm
