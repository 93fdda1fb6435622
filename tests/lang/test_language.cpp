// The language table: ids, names, aliases and the two orders.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "lang/language.h"

namespace qm {
namespace {

// Puts the same text to two lookups. ParseLanguage takes aliases and ignores case and surrounding
// blanks, while LanguageNamed takes the exact canonical name alone: "  PY\t" parses to Python but
// names nothing.
TEST(LanguageTable, NamesParseToIds) {
  struct Case {
    std::string_view name;
    std::optional<LanguageId> parsed;  // ParseLanguage
    std::optional<LanguageId> exact;   // LanguageNamed
  };
  // The last row gives its length, 7, by hand: built from a plain literal, the view would end at
  // the NUL and test "pyth" instead of a name with a NUL inside.
  const Case cases[] = {
      {"python", LanguageId::Python, LanguageId::Python},
      {"py", LanguageId::Python, std::nullopt},
      {"  PY\t", LanguageId::Python, std::nullopt},
      {"C#", LanguageId::CSharp, std::nullopt},
      {"c++", LanguageId::Cpp, std::nullopt},
      {"cpp", LanguageId::Cpp, LanguageId::Cpp},
      {"R", LanguageId::R, std::nullopt},
      {"rs", LanguageId::Rust, std::nullopt},
      {"cs", std::nullopt, std::nullopt},
      {"clang", std::nullopt, std::nullopt},
      {"fortran", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
      {std::string_view("pyth\0on", 7), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_EQ(ParseLanguage(c.name), c.parsed);
    EXPECT_EQ(LanguageNamed(c.name), c.exact);
  }
}

// The table is indexed by id, so row i must hold the language whose id is i. The loop checks that,
// then that both orders and the aliases lead back to the same row.
TEST(LanguageTable, RowsAreConsistent) {
  static_assert(sizeof(LanguageId) == 1);
  static_assert(kLanguageCount == 13);
  std::set<std::string_view> names;
  std::set<int> matrix;
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const LanguageInfo& info = AllLanguages()[i];
    SCOPED_TRACE(std::string(info.name));
    EXPECT_EQ(static_cast<std::size_t>(info.id), i);
    // Compares addresses: Info has to return the row of the table itself, not an equal copy.
    EXPECT_EQ(&Info(info.id), &info);
    EXPECT_EQ(info.registry_order, static_cast<int>(i));
    // insert reports false in second for a value already present, so a repeated name fails here,
    // as a repeated matrix order does on the next line.
    EXPECT_TRUE(names.insert(info.name).second);
    EXPECT_TRUE(matrix.insert(info.matrix_order).second);
    // kMatrixOrder is the inverse of matrix_order: the place a row claims must hold that row's id.
    // Changing one without the other breaks this.
    EXPECT_EQ(kMatrixOrder[info.matrix_order], info.id);
    // An alias listed by two languages would fail for one of them, since the lookup returns a
    // single id.
    for (std::string_view alias : info.aliases) EXPECT_EQ(LanguageOfAlias(alias), info.id) << alias;
    EXPECT_FALSE(info.checker_tool.empty());
    EXPECT_FALSE(info.checker_file.empty());
  }
  // Thirteen distinct numbers with 0 the lowest and 12 the highest leave no gap, so the matrix
  // orders are exactly 0 to 12.
  EXPECT_EQ(*matrix.begin(), 0);
  EXPECT_EQ(*matrix.rbegin(), 12);
}

TEST(LanguageTable, RowsCarryTheirRules) {
  const LanguageInfo& python = Info(LanguageId::Python);
  EXPECT_TRUE(python.hash_comment);
  EXPECT_FALSE(python.block_comment);
  EXPECT_FALSE(python.slash_comment);
  EXPECT_TRUE(python.HasGrammar(GrammarAxis::Indent));
  EXPECT_FALSE(python.HasGrammar(GrammarAxis::Brace));
  const LanguageInfo& cpp = Info(LanguageId::Cpp);
  EXPECT_EQ(cpp.profile, "clang_cpp");
  // Vectors compare element by element, so the order of the extensions counts as well as the set.
  EXPECT_EQ(std::vector<std::string_view>(cpp.extensions.begin(), cpp.extensions.end()),
            (std::vector<std::string_view>{".cpp", ".cc", ".cxx", ".hpp"}));
  // An empty profile is a valid entry; code that reads the field has to expect it.
  EXPECT_TRUE(Info(LanguageId::Zig).profile.empty());
  EXPECT_EQ(Info(LanguageId::CSharp).checker_fallback, "mcs");
  // Java ties the name of a public class to its file, so a text with public class Main needs this
  // file name.
  EXPECT_EQ(Info(LanguageId::Java).checker_file, "Main.java");
}

// Every language's print of true and false: its words, or none where it
// prints numbers.
TEST(LanguageTable, TruthWordsAreThoseItsPrintWrites) {
  struct Case {
    LanguageId id;
    std::string_view yes;
    std::string_view no;
  };
  const Case cases[] = {
      {LanguageId::R, "TRUE", "FALSE"},      {LanguageId::Go, "true", "false"},
      {LanguageId::Python, "True", "False"}, {LanguageId::Rust, "true", "false"},
      {LanguageId::C, "", ""},               {LanguageId::Cpp, "", ""},
      {LanguageId::Zig, "true", "false"},    {LanguageId::Julia, "true", "false"},
      {LanguageId::Nim, "true", "false"},    {LanguageId::CSharp, "True", "False"},
      {LanguageId::Java, "true", "false"},   {LanguageId::Kotlin, "true", "false"},
      {LanguageId::Swift, "true", "false"},
  };
  // A language added to the enum stops this from compiling until the table above gets a row for
  // it.
  static_assert(std::size(cases) == kLanguageCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Info(c.id).name));
    EXPECT_EQ(Info(c.id).true_word, c.yes);
    EXPECT_EQ(Info(c.id).false_word, c.no);
  }
}

// A source's traits are asked by its exact canonical name; every trait is
// some language's, and a package holds at least the files of the
// language's own extensions.
TEST(LanguageTable, TraitsAndPackageFacts) {
  struct Case {
    std::string_view name;
    LanguageTrait trait;
    bool held;
  };
  // Many traits appear with a language that has them and one that lacks them. "py", "c#" and "R"
  // are spellings that ParseLanguage accepts, yet they hold no trait here, so callers must pass
  // the canonical name.
  const Case cases[] = {
      {"r", LanguageTrait::SevenDigitPrint, true},
      {"python", LanguageTrait::SevenDigitPrint, false},
      {"python", LanguageTrait::BracketedListPrint, true},
      {"py", LanguageTrait::BracketedListPrint, false},
      {"go", LanguageTrait::BlankIdentifier, true},
      {"go", LanguageTrait::RuntimePanics, true},
      {"rust", LanguageTrait::RuntimePanics, false},
      {"java", LanguageTrait::MethodLocals, true},
      {"csharp", LanguageTrait::MethodLocals, true},
      {"c#", LanguageTrait::MethodLocals, false},
      {"kotlin", LanguageTrait::MethodLocals, false},
      {"python", LanguageTrait::TruthyTexts, true},
      {"r", LanguageTrait::ValueVectors, true},
      {"swift", LanguageTrait::PackagePaths, true},
      {"rust", LanguageTrait::PackagePaths, false},
      {"", LanguageTrait::PackagePaths, false},
      {"R", LanguageTrait::SevenDigitPrint, false},
      {"java", LanguageTrait::LocalsBesideFunctions, true},
      {"kotlin", LanguageTrait::LocalsBesideFunctions, true},
      {"csharp", LanguageTrait::LocalsBesideFunctions, true},
      {"c", LanguageTrait::LocalsBesideFunctions, true},
      {"go", LanguageTrait::LocalsBesideFunctions, true},
      {"python", LanguageTrait::LocalsBesideFunctions, false},
      {"r", LanguageTrait::RSemantics, true},
      {"python", LanguageTrait::RSemantics, false},
      {"c", LanguageTrait::CStringCompare, true},
      {"cpp", LanguageTrait::CStringCompare, true},
      {"zig", LanguageTrait::CStringCompare, false},
      {"go", LanguageTrait::PackageQualifiedCalls, true},
      {"go", LanguageTrait::TypeNamedConversions, true},
      {"go", LanguageTrait::FmtPrint, true},
      {"go", LanguageTrait::ElementIndex, true},
      {"go", LanguageTrait::TypedTextPlus, true},
      {"python", LanguageTrait::ElementIndex, false},
      {"java", LanguageTrait::TypedTextPlus, false},
      {"python", LanguageTrait::RunTimeNumberKinds, true},
      {"python", LanguageTrait::KeywordBuiltins, true},
      {"r", LanguageTrait::KeywordBuiltins, false},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageHas(c.name, c.trait), c.held) << c.name;
  // Walks the traits by number from 0 to the count less one, which relies on the enumerators being
  // numbered without gaps. A trait that no row carries fails with its number.
  for (int t = 0; t < kLanguageTraitCount; ++t) {
    const auto trait = static_cast<LanguageTrait>(t);
    bool some = false;
    for (const LanguageInfo& info : AllLanguages()) some = some || info.HasTrait(trait);
    EXPECT_TRUE(some) << "trait " << t << " is no language's";
  }
  for (const LanguageInfo& info : AllLanguages()) {
    SCOPED_TRACE(std::string(info.name));
    // Copied into a set for lookup by value; the order of the package extensions does not matter
    // here.
    const std::set<std::string_view> package(info.package_extensions.begin(), info.package_extensions.end());
    for (std::string_view ext : info.extensions) {
      // The package list is searched in lower case, so an extension written with a capital must be
      // listed there in its lower-case form.
      std::string lower(ext);
      // tolower is undefined for negative values other than EOF, and a plain char may be negative,
      // hence the cast to unsigned char first.
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      EXPECT_TRUE(package.contains(lower)) << ext;
    }
  }
  // One language with a package source and one without: an empty text stands for none.
  EXPECT_EQ(Info(LanguageId::Kotlin).package_source, "maven");
  EXPECT_TRUE(Info(LanguageId::Zig).package_source.empty());
}

}  // namespace
}  // namespace qm
