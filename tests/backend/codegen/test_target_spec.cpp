// Target syntax profiles: lookup by any spelling of an id, the order of the
// profile list, the per-target rows, and name resolution.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "backend/codegen/capability/target_spec.h"

namespace qm {
namespace {

// Holds the registered target profiles to literal expected tables, so a changed spelling, wrapper,
// precedence or rename shows up as a failure naming the row that moved. The tests share no fixture
// or state and can run in any order. Most follow one path: a row's id goes through targetSpec, and
// the returned profile is compared field by field or handed to UniversalTargetNameResolver. The
// row tables loop over their own rows and not over the registry, so a newly registered target
// breaks the exact id list at once but gets its other fields checked when rows are added for it.
TEST(TargetSpec, ListIsSortedByIdWhateverTheRegistryOrder) {
  std::vector<std::string> ids;
  for (const TargetSpec& spec : RegisteredTargetSpecs()) ids.push_back(spec.ID);
  // Comparing whole vectors fixes order, count and absence of duplicates together. The order is
  // plain byte order, which puts "cpp" before "csharp" because 'p' sorts before 's'.
  EXPECT_EQ(ids, (std::vector<std::string>{"c", "cpp", "csharp", "go", "java", "julia", "kotlin", "nim", "python", "r",
                                           "rust", "swift", "zig"}));
}

// Lookup ignores case and outer blanks, then accepts an id or an alias: "  c++\t" is trimmed to
// "c++", which leads to "cpp". Inner blanks stay, so "c ++" matches nothing, and neither does the
// empty string.
TEST(TargetSpec, LookupNormalisesAliasesCaseAndBlanks) {
  struct Case {
    std::string id;
    std::string found;  // "" for none
  };
  const std::vector<Case> cases = {
      {"cpp", "cpp"}, {"C++", "cpp"}, {"  c++\t", "cpp"}, {" CPP ", "cpp"}, {"py", "python"}, {"c#", "csharp"},
      {"RS", "rust"}, {"r", "r"},     {"", ""},           {"golang", ""},   {"unknown", ""},  {"c ++", ""},
  };
  for (const Case& c : cases) {
    const TargetSpec* spec = targetSpec(c.id);
    if (c.found.empty()) {
      EXPECT_EQ(spec, nullptr) << c.id;
    } else {
      // ASSERT ends the whole test here, because the next line dereferences the pointer. Rows
      // after a failing one are therefore not reported in that run.
      ASSERT_NE(spec, nullptr) << c.id;
      EXPECT_EQ(spec->ID, c.found) << c.id;
    }
  }
  // The enum overload is used without a pointer check, unlike the string lookup, which answers an
  // unknown id with null.
  EXPECT_EQ(targetSpec(LanguageId::Cpp).ID, "cpp");
}

TEST(TargetSpec, BlockNamingAndLiteralRows) {
  struct Row {
    // The wraps are compared as raw templates with "%s" still in them; no substitution happens in
    // this test. A bare "%s" is a wrap that adds nothing around its operand.
    std::string id, terminator, open, close, prefix;
    bool styleInsensitive;
    std::string t, f, null, stringWrap, numberWrap, numberRule;
  };
  // Block delimiters follow each language's grammar: python and nim open with ":" and have an
  // empty close since indentation ends the block, while julia has an empty open and closes with
  // "end". Nim is the one style-insensitive row, and its prefix "zdos" has no underscore, as Nim
  // ignores underscores and, past the first character, letter case when comparing identifiers.
  const std::vector<Row> rows = {
      {"c", ";", "{", "}", "zdr_", false, "r_bool(1)", "r_bool(0)", "r_null()", "r_str(%s)", "r_num((double)%s)",
       "wrapped"},
      {"cpp", ";", "{", "}", "zdr_", false, "RValue(true)", "RValue(false)", "RValue::null()", "RValue(%s)",
       "RValue((double)%s)", "wrapped"},
      {"csharp", ";", "{", "}", "zdr_", false, "true", "false", "Zdr.Null", "%s", "new Zdr.Value((double)%s)",
       "wrapped"},
      {"go", ";", "{", "}", "zdr_", false, "true", "false", "nil", "%s", "%s", "go_float64_integer"},
      {"java", ";", "{", "}", "zdr_", false, "true", "false", "Zdr.RValue.NULL", "%s", "new Zdr.RValue((double)%s)",
       "wrapped"},
      {"julia", "", "", "end", "zdr_", false, "true", "false", "nothing", "%s", "%s", "plain"},
      {"kotlin", "", "{", "}", "zdr_", false, "true", "false", "RValue.Null", "%s", "RValue.Num(%s)", "kotlin_number"},
      {"nim", "", ":", "", "zdos", true, "rBool(true)", "rBool(false)", "rNull()", "rStr(%s)", "rNum(float64(%s))",
       "wrapped"},
      {"python", "", ":", "", "zdr_", false, "True", "False", "None", "%s", "%s", "plain"},
      {"r", ";", "{", "}", "zdr_", false, "true", "false", "nil", "%s", "%s", "plain"},
      {"rust", ";", "{", "}", "zdr_", false, "RValue::Bool(true)", "RValue::Bool(false)", "RValue::Null",
       "RValue::Str(%s.to_string())", "RValue::Num(%s)", "rust_number"},
      {"swift", "", "{", "}", "zdr_", false, "true", "false", "RValue.null", "%s", "RValue.num(%s)", "plain"},
      {"zig", ";", "{", "}", "zdr_", false, "RValue{ .boolean = true }", "RValue{ .boolean = false }", "RValue.null",
       "RValue{ .str = %s }", "RValue{ .num = %s }", "wrapped"},
  };
  for (const Row& r : rows) {
    const TargetSpec* s = targetSpec(r.id);
    ASSERT_NE(s, nullptr) << r.id;
    EXPECT_EQ(s->StatementTerminator, r.terminator) << r.id;
    EXPECT_EQ(s->BlockOpen, r.open) << r.id;
    EXPECT_EQ(s->BlockClose, r.close) << r.id;
    EXPECT_EQ(s->Naming.GeneratedPrefix, r.prefix) << r.id;
    EXPECT_EQ(s->Naming.StyleInsensitive, r.styleInsensitive) << r.id;
    // Holds for nim as well: case sensitivity and style insensitivity are separate flags, and a
    // profile may set both.
    EXPECT_TRUE(s->Naming.CaseSensitive) << r.id;
    EXPECT_EQ(s->Literals.True, r.t) << r.id;
    EXPECT_EQ(s->Literals.False, r.f) << r.id;
    EXPECT_EQ(s->Literals.Null, r.null) << r.id;
    EXPECT_EQ(s->Literals.StringQuote, "\"") << r.id;
    EXPECT_EQ(s->Literals.StringWrap, r.stringWrap) << r.id;
    EXPECT_EQ(s->Literals.NumberWrap, r.numberWrap) << r.id;
    EXPECT_EQ(s->Literals.NumberRule, r.numberRule) << r.id;
    // The values every profile shares.
    EXPECT_EQ(s->ChildSeparator, ", ");
    EXPECT_EQ(s->Indent, "    ");
    EXPECT_EQ(s->Hooks, (std::vector<std::string>{"NativeEmitter", "mainOpen", "mainClose"}));
    // The same 14 as the number of rows in the Operators test's table, so a new operator has to be
    // added in both places.
    EXPECT_EQ(s->Operators.size(), 14u);
    EXPECT_EQ(s->Types.size(), 4u);
    EXPECT_EQ(s->Imports.Ordering, "lexical");
    EXPECT_EQ(s->Capabilities, (std::vector<std::string>{"core"}));
    ASSERT_EQ(s->ProjectionForms.size(), 8u);
    // The runtime fallback is the one form that relies on the target prelude; the other forms are
    // emitted directly and must list no requirements.
    for (const auto& [form, projection] : s->ProjectionForms) {
      if (form == "uast.fallback.runtime") {
        EXPECT_EQ(projection.Mode, "RUNTIME");
        EXPECT_EQ(projection.Requirements, (std::vector<std::string>{"targetPrelude"}));
      } else {
        EXPECT_EQ(projection.Mode, "DIRECT") << form;
        EXPECT_TRUE(projection.Requirements.empty()) << form;
      }
    }
  }
  // Unknown ids get the base literal row and no typed-operation form.
  EXPECT_EQ(targetLiteralSpecExisting("cobol").Null, "nil");
  EXPECT_EQ(targetTypedOperationSpecExisting("cobol").Form, "unsupported");
  EXPECT_EQ(targetTypedOperationSpecExisting("cobol").Runtime, "");
}

TEST(TargetSpec, AliasesComeFromTheRegistry) {
  const TargetSpec* cpp = targetSpec("cpp");
  ASSERT_NE(cpp, nullptr);
  // Searches the list without fixing the alias's position, so aliases can be added or reordered
  // freely.
  EXPECT_NE(std::find(cpp->Aliases.begin(), cpp->Aliases.end(), "c++"), cpp->Aliases.end());
}

TEST(TargetSpec, Operators) {
  const auto ops = universalOperatorSpecs();
  struct Op {
    // The key is separate from the spelling because "+" and "-" each occur twice: "unary+" is
    // spelled "+" with precedence 70, while infix "+" has 50.
    std::string key, spelling;
    int64_t precedence;
    std::string assoc, fixity;
  };
  // A larger precedence binds tighter, as in a + b * c, where 60 beats 50 and b * c groups first.
  // Comparisons have associativity "none", so a chain such as a < b < c has no implied grouping.
  const std::vector<Op> table = {
      {"||", "||", 10, "left", "infix"},      {"&&", "&&", 20, "left", "infix"},      {"==", "==", 30, "none", "infix"},
      {"!=", "!=", 30, "none", "infix"},      {"<", "<", 40, "none", "infix"},        {"<=", "<=", 40, "none", "infix"},
      {">", ">", 40, "none", "infix"},        {">=", ">=", 40, "none", "infix"},      {"+", "+", 50, "left", "infix"},
      {"-", "-", 50, "left", "infix"},        {"*", "*", 60, "left", "infix"},        {"/", "/", 60, "left", "infix"},
      {"unary+", "+", 70, "right", "prefix"}, {"unary-", "-", 70, "right", "prefix"},
  };
  // Together with the lookups below this rules out extra operators: 14 distinct keys found among
  // 14 entries leave no room for another.
  ASSERT_EQ(ops.size(), table.size());
  for (const Op& o : table) {
    auto it = ops.find(o.key);
    ASSERT_NE(it, ops.end()) << o.key;
    EXPECT_EQ(it->second.Spelling, o.spelling) << o.key;
    EXPECT_EQ(it->second.Precedence, o.precedence) << o.key;
    EXPECT_EQ(it->second.Associativity, o.assoc) << o.key;
    EXPECT_EQ(it->second.Fixity, o.fixity) << o.key;
  }
}

TEST(TargetSpec, TypedOperationRows) {
  struct Row {
    std::string id, form, runtime, open, close, yes, no;
  };
  // The open and close strings bracket the argument list in the target's own collection syntax,
  // such as "[]any{" and "}" for go. C is the exception, with its own form, no brackets, and 1 and
  // 0 as the signed flags.
  const std::vector<Row> rows = {
      {"c", "c", "r_exact", "", "", "1", "0"},
      {"cpp", "standard", "r_exact", "{", "}", "true", "false"},
      {"csharp", "standard", "RExact.Apply", "new object[]{", "}", "true", "false"},
      {"go", "standard", "rExact", "[]any{", "}", "true", "false"},
      {"java", "standard", "RExact.apply", "new Object[]{", "}", "true", "false"},
      {"julia", "standard", "r_exact", "Any[", "]", "true", "false"},
      {"kotlin", "standard", "rExact", "arrayOf(", ")", "true", "false"},
      {"nim", "standard", "rExact", "@[", "]", "true", "false"},
      {"python", "standard", "r_exact", "[", "]", "True", "False"},
      {"r", "standard", "r_exact", "list(", ")", "TRUE", "FALSE"},
      {"rust", "standard", "r_exact", "vec![", "]", "true", "false"},
      {"swift", "standard", "rExact", "[", "]", "true", "false"},
      {"zig", "standard", "rExact", "&[_]RValue{", "}", "true", "false"},
  };
  for (const Row& r : rows) {
    // Dereferenced without a null check, so every id in this table has to be registered.
    const TargetTypedOperationSpec& t = targetSpec(r.id)->TypedOperations;
    EXPECT_EQ(t.Form, r.form) << r.id;
    EXPECT_EQ(t.Runtime, r.runtime) << r.id;
    EXPECT_EQ(t.ArgumentsOpen, r.open) << r.id;
    EXPECT_EQ(t.ArgumentsClose, r.close) << r.id;
    EXPECT_EQ(t.SignedTrue, r.yes) << r.id;
    EXPECT_EQ(t.SignedFalse, r.no) << r.id;
  }
}

TEST(TargetSpec, SyntaxTokens) {
  struct Row {
    std::string id;
    std::map<std::string, std::string> extra;  // beyond the seven shared keywords
  };
  // Rows differ in kind as well as spelling: go has no while keyword and maps it to "for", r
  // raises errors with "stop", and some targets carry "keyword.panic" in place of "keyword.throw".
  // The id "other" shows what an unrecognised target gets.
  const std::vector<Row> rows = {
      {"c", {{"keyword.throw", "throw"}, {"keyword.while", "while"}, {"block.style", "delimited"}}},
      {"kotlin", {{"keyword.throw", "throw"}, {"keyword.while", "while"}, {"block.style", "delimited"}}},
      {"csharp", {{"keyword.throw", "throw"}, {"keyword.while", "while"}, {"keyword.foreach", "foreach"}}},
      {"r", {{"keyword.throw", "stop"}, {"keyword.while", "while"}, {"block.style", "delimited"}}},
      {"go", {{"keyword.panic", "panic"}, {"keyword.while", "for"}, {"loop.iterator", "range"}}},
      {"zig", {{"keyword.panic", "panic"}, {"keyword.while", "while"}, {"block.style", "delimited"}}},
      {"python", {{"keyword.panic", "panic"}, {"keyword.while", "while"}, {"block.style", "indent"}}},
      {"other", {{"keyword.while", "while"}}},
  };
  for (const Row& r : rows) {
    auto tokens = targetSyntaxTokensExisting(r.id);
    std::map<std::string, std::string> expected = {{"keyword.if", "if"},       {"keyword.else", "else"},
                                                   {"keyword.for", "for"},     {"keyword.return", "return"},
                                                   {"keyword.break", "break"}, {"keyword.continue", "continue"},
                                                   {"keyword.in", "in"}};
    for (const auto& [k, v] : r.extra) expected[k] = v;
    // Copying into an ordered map makes the comparison independent of the order of the returned
    // tokens. Equality is exact, so a surplus token fails just like a missing one.
    const std::map<std::string, std::string> got(tokens.begin(), tokens.end());
    EXPECT_EQ(got, expected) << r.id;
  }
}

TEST(TargetSpec, ResolveNames) {
  struct Case {
    std::string target, name, resolved;
  };
  // The explicit length keeps all four bytes (NUL, 'x', '.', 'y'); built from the bare literal,
  // the string would end at the NUL and be empty.
  const std::string nulName("\0x.y", 4);
  // Nim names become the prefix plus two lowercase hex digits per byte, so "a.B" gives 61, 2e, 42
  // and case differences survive. Elsewhere '.' and '$' turn into '_' and reserved words get a
  // prefix, which for r is "uast_" because an R name cannot start with an underscore. A name that
  // already begins with the prefix is prefixed again, so a source "__uast_type" cannot collide
  // with the renamed "type".
  const std::vector<Case> cases = {
      {"nim", "x", "zdos78"},
      {"nim", "", "zdos"},
      {"nim", "if", "zdos6966"},
      {"nim", "a.B", "zdos612e42"},
      {"go", "type", "__uast_type"},
      {"go", "a.b", "a_b"},
      {"go", "Type", "Type"},
      {"java", "int", "__uast_int"},
      {"java", "func", "func"},
      {"c", "int", "__uast_int"},
      {"cpp", "template", "__uast_template"},
      {"csharp", "string", "__uast_string"},
      {"zig", "error", "__uast_error"},
      {"python", "if", "__uast_if"},
      {"python", "val", "val"},
      {"r", "function", "uast_function"},
      {"r", "TRUE", "TRUE"},
      {"kotlin", "when", "__uast_when"},
      {"rust", "fn", "__uast_fn"},
      {"swift", "repeat", "__uast_repeat"},
      {"julia", "end", "__uast_end"},
      {"go", "__uast_x", "__uast___uast_x"},
      {"r", "uast_x", "uast_uast_x"},
      {"c", "x.y$z", "x_y_z"},
      {"go", "map", "__uast_map"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UniversalTargetNameResolver{}.Resolve(c.name, *targetSpec(c.target)), c.resolved)
        << c.target << " " << c.name;
  }
  // A leading NUL marks a name the resolver must return untouched on every target: the '.' is
  // kept, and nim does not hex-encode it.
  for (const TargetSpec& spec : RegisteredTargetSpecs()) {
    EXPECT_EQ(UniversalTargetNameResolver{}.Resolve(nulName, spec), nulName) << spec.ID;
  }
  // A predeclared word is renamed only where the program binds it.
  const std::set<std::string, std::less<>> bound{"len", "NA"};
  struct BoundCase {
    std::string target, name, resolved;
  };
  // Renaming needs both conditions. For go, "len" is predeclared and bound, so it changes;
  // "string" is predeclared but not in the set, so it stays. For java, "len" is bound but not
  // predeclared, so it stays too.
  const std::vector<BoundCase> boundCases = {
      {"go", "len", "__uast_len"}, {"go", "string", "string"}, {"r", "NA", "uast_NA"},
      {"r", "Inf", "Inf"},         {"python", "len", "__uast_len"}, {"java", "len", "len"},
  };
  for (const BoundCase& c : boundCases) {
    EXPECT_EQ(UniversalTargetNameResolver{}.Resolve(c.name, *targetSpec(c.target), &bound), c.resolved)
        << c.target << " " << c.name;
  }
}

TEST(TargetSpec, ReservedWordsAreExactAndPerTarget) {
  EXPECT_TRUE(targetReservedWord("go", "interface"));
  EXPECT_FALSE(targetReservedWord("go", "Interface"));
  EXPECT_TRUE(targetReservedWord("java", "int"));
  EXPECT_FALSE(targetReservedWord("java", "func"));
  // Reserved and predeclared words are separate lists: "string" is an ordinary Go identifier that
  // may be redeclared, whereas "type" is a keyword and can never be a name.
  EXPECT_FALSE(targetReservedWord("go", "string"));
  EXPECT_TRUE(targetPredeclaredWord("go", "string"));
  EXPECT_FALSE(targetPredeclaredWord("go", "type"));
  EXPECT_TRUE(targetReservedWord("cpp", "bool"));
  EXPECT_FALSE(targetReservedWord("c", "bool"));
  EXPECT_FALSE(targetReservedWord("c++", "bool"));  // the id is taken as normalised
  EXPECT_EQ(safeName("a.b$c"), "a_b_c");
  // Leading digits, hyphens and non-ASCII bytes pass through, so the result of safeName is not
  // guaranteed to be a valid identifier.
  EXPECT_EQ(safeName("9x-y\xc3\xa9"), "9x-y\xc3\xa9");
}

}  // namespace
}  // namespace qm
