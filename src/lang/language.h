// The language table: one LanguageId per language of data/languages.csv and
// its row, `Info(id)`. Names are parsed into ids once, where a request enters
// the system (`ParseLanguage`); below that, code compares ids and reads `Info`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qm {

// The languages, in registry order.
enum class LanguageId : uint8_t {
#define QM_LANGUAGE(enumerator, ...) enumerator,
#include "generated/languages.def"
#undef QM_LANGUAGE
};

inline constexpr std::size_t kLanguageCount = 0
#define QM_LANGUAGE(...) +1
#include "generated/languages.def"
#undef QM_LANGUAGE
    ;

// The grammar axes of a language profile, in axis order.
enum class GrammarAxis : uint8_t {
#define QM_GRAMMAR_AXIS(name) name,
#include "lang/grammar_axes.def"
#undef QM_GRAMMAR_AXIS
};

inline constexpr int kGrammarAxisCount = 0
#define QM_GRAMMAR_AXIS(name) +1
#include "lang/grammar_axes.def"
#undef QM_GRAMMAR_AXIS
    ;

// The facts of a language as a program's source, in trait order.
enum class LanguageTrait : uint8_t {
#define QM_LANGUAGE_TRAIT(name) name,
#include "lang/language_traits.def"
#undef QM_LANGUAGE_TRAIT
};

inline constexpr int kLanguageTraitCount = 0
#define QM_LANGUAGE_TRAIT(name) +1
#include "lang/language_traits.def"
#undef QM_LANGUAGE_TRAIT
    ;
static_assert(kLanguageTraitCount <= 32, "the traits of a language are bits of one uint32_t");

// A fixed list of names (aliases, extensions, arguments...).
using NameList = std::span<const std::string_view>;

struct LanguageInfo {
  LanguageId id;
  std::string_view name;  // the canonical name, e.g. "csharp"
  int registry_order;
  int matrix_order;  // position on the matrix-language axis of the matrix core
  NameList aliases;  // names that normalise to `name`, `name` among them
  NameList extensions;
  NameList capabilities;  // frontend capabilities in the registry
  NameList dialects;      // frontend dialects in the registry
  bool hash_comment;      // "#" starts a line comment
  bool block_comment;     // "/*" starts a block comment
  bool slash_comment;     // "//" starts a line comment
  uint32_t grammar;       // bit (1 << GrammarAxis) per axis of the grammar profile
  std::string_view checker_tool;      // the syntax checker's command
  std::string_view checker_fallback;  // tried when `checker_tool` is not installed
  NameList checker_args;  // "{file}": the checked file; "{dir}/name": a file beside it
  std::string_view checker_file;   // the checked file's name
  std::string_view profile;        // the feature-basis profile language; "" for none
  NameList profile_aliases;        // further names that select `profile`
  // The language's print writes a floating-point number that is whole as
  // its digits (C's %g, Go's Println, C#'s ToString: 10, not 10.0).
  bool whole_float_digits;
  // The words its print writes for true and false (true, True, TRUE); empty
  // where it writes numbers (C's %d, C++'s stream: 1 and 0).
  std::string_view true_word;
  std::string_view false_word;
  uint32_t traits;  // bit (1 << LanguageTrait) per trait of the language
  // Where a package the language names is fetched from ("" for nowhere),
  // and the (lower-case) extensions of a package's files read as it.
  std::string_view package_source;
  NameList package_extensions;

  bool HasTrait(LanguageTrait trait) const { return (traits >> static_cast<int>(trait)) & 1u; }
  bool HasGrammar(GrammarAxis axis) const { return (grammar >> static_cast<int>(axis)) & 1u; }
};

namespace lang_detail {

// The lists of the table end in one extra "" (an array cannot be empty);
// Names drops it.
template <std::size_t N>
constexpr NameList Names(const std::string_view (&names)[N]) {
  return NameList(names, N - 1);
}

#define QM_LANG_NAMES(...) {__VA_ARGS__ __VA_OPT__(, ) ""}
#define QM_GRAMMAR(axis) (1u << static_cast<int>(GrammarAxis::axis))
#define QM_TRAIT(trait) (1u << static_cast<int>(LanguageTrait::trait))
#define QM_LANGUAGE(enumerator, id, registry, matrix, aliases, extensions, capabilities, dialects, hash, block, \
                    slash, grammar, tool, fallback, args, file, profile, profile_aliases, whole, yes, no,     \
                    traits, package_source, package_extensions)                                                 \
  struct enumerator##Lists {                                                                                    \
    static constexpr std::string_view kAliases[] = QM_LANG_NAMES aliases;                                       \
    static constexpr std::string_view kExtensions[] = QM_LANG_NAMES extensions;                                 \
    static constexpr std::string_view kCapabilities[] = QM_LANG_NAMES capabilities;                             \
    static constexpr std::string_view kDialects[] = QM_LANG_NAMES dialects;                                     \
    static constexpr std::string_view kArgs[] = QM_LANG_NAMES args;                                             \
    static constexpr std::string_view kProfileAliases[] = QM_LANG_NAMES profile_aliases;                        \
    static constexpr std::string_view kPackageExtensions[] = QM_LANG_NAMES package_extensions;                  \
  };
#include "generated/languages.def"
#undef QM_LANGUAGE

#define QM_LANGUAGE(enumerator, id, registry, matrix, aliases, extensions, capabilities, dialects, hash, block, \
                    slash, grammar, tool, fallback, args, file, profile, profile_aliases, whole, yes, no,     \
                    traits, package_source, package_extensions)                                                 \
  LanguageInfo{LanguageId::enumerator,                                                                          \
               id,                                                                                              \
               registry,                                                                                        \
               matrix,                                                                                          \
               Names(enumerator##Lists::kAliases),                                                              \
               Names(enumerator##Lists::kExtensions),                                                           \
               Names(enumerator##Lists::kCapabilities),                                                         \
               Names(enumerator##Lists::kDialects),                                                             \
               hash != 0,                                                                                       \
               block != 0,                                                                                      \
               slash != 0,                                                                                      \
               grammar,                                                                                         \
               tool,                                                                                            \
               fallback,                                                                                        \
               Names(enumerator##Lists::kArgs),                                                                 \
               file,                                                                                            \
               profile,                                                                                         \
               Names(enumerator##Lists::kProfileAliases),                                                       \
               whole != 0,                                                                                      \
               yes,                                                                                             \
               no,                                                                                              \
               traits,                                                                                          \
               package_source,                                                                                  \
               Names(enumerator##Lists::kPackageExtensions)},
inline constexpr LanguageInfo kTable[] = {
#include "generated/languages.def"
};
#undef QM_LANGUAGE
#undef QM_GRAMMAR
#undef QM_TRAIT
#undef QM_LANG_NAMES

constexpr std::array<LanguageId, kLanguageCount> MatrixOrder() {
  std::array<LanguageId, kLanguageCount> out{};
  for (const LanguageInfo& info : kTable) out[static_cast<std::size_t>(info.matrix_order)] = info.id;
  return out;
}

}  // namespace lang_detail

static_assert(std::size(lang_detail::kTable) == kLanguageCount);

// The row of a language.
constexpr const LanguageInfo& Info(LanguageId id) { return lang_detail::kTable[static_cast<std::size_t>(id)]; }

// Every language in registry order.
constexpr const auto& AllLanguages() { return lang_detail::kTable; }

// Every language in matrix order.
inline constexpr std::array<LanguageId, kLanguageCount> kMatrixOrder = lang_detail::MatrixOrder();

// The language whose canonical name is exactly `name` ("python", not "py").
std::optional<LanguageId> LanguageNamed(std::string_view name);

// True when `name` is exactly the canonical name of `id`.
constexpr bool IsLanguage(std::string_view name, LanguageId id) { return name == Info(id).name; }

// True when `name` is exactly the canonical name of a language with `trait`
// (a program's source language asked of its facts).
bool LanguageHas(std::string_view name, LanguageTrait trait);

// The language an exact alias names ("py" -> Python); no trimming or case
// folding.
std::optional<LanguageId> LanguageOfAlias(std::string_view alias);

// Trims Unicode white space and lower-cases `name`, then maps an alias to its
// language; nullopt for a name no language has.
std::optional<LanguageId> ParseLanguage(std::string_view name);

}  // namespace qm
