// Language tables read from a bundle's CSV files, and the resolution, hashing
// and caching of bundles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>

#include "matrixir/exec_ready_bundle.h"
#include "matrixir/real_tables.h"
#include "table_bundle_util.h"
#include "support/hash.h"

namespace qm::matrixir {
namespace {

using testutil::CommittedBundle;
using testutil::ScratchDir;
using testutil::WriteFile;

// Records a failed load and hands back empty tables. That does not end the test, so a later at()
// on a missing key would throw.
RealTables MustLoad(const std::string& dir, const std::string& language) {
  auto t = LoadRealTables(dir, language);
  EXPECT_TRUE(t.ok()) << t.error().Text();
  return t.ok() ? std::move(t).value() : RealTables{};
}

// Binary mode keeps the bytes as they are on disk, which the hash comparison needs. A file that
// cannot be opened reads as empty text.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RealTables, SumsTablesAndIndexes) {
  RealTables t = MustLoad(CommittedBundle(), "sums");
  // The byte-order-marked lex mode row is not the language's.
  EXPECT_EQ(t.Modes.size(), 8u);
  EXPECT_EQ(t.ModeByState.count(9), 0u);
  EXPECT_EQ(t.ModeByState.at(7).LexState, 65535);
  // Main rows (the short one skipped), then the supplement's.
  ASSERT_EQ(t.Parse.size(), 20u);
  // The main file supplies 17 rows, indexes 0 to 16, so index 17 is the first row of the
  // supplement.
  EXPECT_EQ(t.Parse[17].ParseState, 1);
  EXPECT_EQ(t.Parse[17].NextState, 6);
  EXPECT_EQ(t.ParseIndex.at({1, 4}).NextState, 2);
  ASSERT_EQ(t.StateRows.at(1).size(), 5u);
  EXPECT_EQ(t.StateRows.at(1)[4].NextState, 6);
  EXPECT_EQ(t.Actions.size(), 9u);
  EXPECT_EQ(t.ActionsByList.at(7).front().ChildCount, 3);
  EXPECT_EQ(t.InitialState, 1);
  EXPECT_EQ(t.IdentifierSymbol, 0);
  EXPECT_EQ(t.ErrorSymbol, 0);
  // Lex rows are ordered by function, state and ordinal.
  ASSERT_GE(t.Lex.size(), 2u);
  EXPECT_EQ(t.Lex[0].LexState, 0);
  EXPECT_EQ(t.Lex[0].MapCodepoint, 32);
  EXPECT_TRUE(t.Lex[0].Skip);
  EXPECT_EQ(t.Lex[1].PredicateID, "space");
  EXPECT_EQ(t.Lex[0].Start, "32");
  EXPECT_EQ(t.Accepts.at(3), 3);
  // The key joins function and state, so equal state numbers of two lexing functions do not
  // collide, as they would in Accepts, which is keyed by the state alone.
  EXPECT_EQ(t.AcceptsByFunction.at("ts_lex:1"), 1);
  EXPECT_EQ(t.CharacterSets.at("ws").size(), 2u);
  EXPECT_EQ(t.FieldMapByProduction.at(2).size(), 3u);
  EXPECT_EQ(t.FieldMapByProduction.at(2)[1].FieldName, "operator");
  EXPECT_EQ(t.Productions.size(), 3u);
  // Predicates keep file order until the bundle loader sorts them; the row
  // with the language in column 1 matches nothing.
  EXPECT_EQ(t.Predicates.at("not_newline").front().Ordinal, 2);
  EXPECT_EQ(t.Predicates.at("digit").size(), 1u);
  // Symbols: a byte-order mark still selects the row and stays in Language;
  // the later row of an id wins; "1" is true and "TRUE" false.
  ASSERT_EQ(t.Symbols.count(0), 1u);
  EXPECT_EQ(t.Symbols.at(0).Language, "\xEF\xBB\xBFsums");
  EXPECT_TRUE(t.Symbols.at(5).Visible);
  EXPECT_FALSE(t.Symbols.at(5).Named);
  EXPECT_FALSE(t.ExternalScanners.has_value());
  EXPECT_FALSE(t.ExternalValid.has_value());
}

TEST(RealTables, VariantsKeywordsAndPrimaryStates) {
  RealTables t = MustLoad(CommittedBundle(), "keywords");
  // The per-language dispatch file replaces the shared one.
  ASSERT_EQ(t.Parse.size(), 4u);
  EXPECT_EQ(t.Parse[0].SymbolName, "if");
  EXPECT_EQ(t.IdentifierSymbol, 1);
  EXPECT_TRUE(t.HasKeywordLexer);
  EXPECT_EQ(t.KeywordCaptureSymbol, 1);
  // The mode of state 2 refers to set 1, and ReservedWords resolves that set to symbol 3, so the
  // two tables have to use the same IDs.
  EXPECT_EQ(t.ModeByState.at(2).ReservedWordSetID, 1);
  EXPECT_EQ(t.ModeByState.at(1).ReservedWordSetID, 0);
  EXPECT_EQ(t.ReservedWords.at(1), std::set<int64_t>{3});
  EXPECT_EQ(t.PrimaryStates.at(5), 1);
  EXPECT_EQ(t.PrimaryStates.at(1), 1);

  RealTables f = MustLoad(CommittedBundle(), "forks");
  EXPECT_EQ(f.ErrorSymbol, 9);
  // Sorted by list and ordinal; equal rows keep file order.
  ASSERT_EQ(f.ActionsByList.at(2).size(), 2u);
  EXPECT_EQ(f.ActionsByList.at(2)[0].ProductionID, 1);
  ASSERT_EQ(f.ActionsByList.at(8).size(), 2u);
  EXPECT_EQ(f.ActionsByList.at(8)[0].TargetState, 11);
  EXPECT_EQ(f.ActionsByList.at(8)[1].TargetState, 12);
  EXPECT_EQ(f.Aliases.at(4).front().AliasSymbolName, "renamed_b");
}

// Scanner data comes from two places: the catalogue file gives names and flags, and the language's
// parser.c gives the tokens valid in a state. Position in a list stands for the external token:
// result symbols 1 and 2 are blank, and state 1 accepts tokens 0 and 3. A state's list ends at its
// highest listed token, so state 3, with none, has an empty one.
TEST(RealTables, ExternalScannerCatalogueAndParserSource) {
  RealTables t = MustLoad(CommittedBundle(), "scanner");
  ASSERT_TRUE(t.ExternalScanners.has_value());
  EXPECT_EQ(t.ExternalScanners->ScannerPath, "scanner.c");
  EXPECT_EQ(t.ExternalScanners->ValidSymbolRefs, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.ExternalScanners->ResultSymbols, (std::vector<std::string>{"string", "", "", "_heredoc"}));
  EXPECT_TRUE(t.ExternalScanners->Stateful);
  ASSERT_TRUE(t.ExternalValid.has_value());
  std::map<int64_t, std::vector<bool>> want = {
      {1, {true, false, false, true}}, {2, {false, false, true}}, {3, {}}};
  EXPECT_EQ(*t.ExternalValid, want);

  ScratchDir scratch;
  std::string dir = scratch.CopyBundle();
  // Without the parser source the load still succeeds and just the valid-token states are absent,
  // although loadExternalScannerStates itself reports a missing file as an error.
  std::filesystem::remove(scratch / "raw_parser_c/scanner/parser.c");
  RealTables missing = MustLoad(dir, "scanner");
  EXPECT_TRUE(missing.ExternalScanners.has_value());
  EXPECT_FALSE(missing.ExternalValid.has_value());
}

TEST(RealTables, LoadFailuresNameTheFile) {
  struct Case {
    std::string name;
    std::string file;     // relative to the copied bundle
    std::string content;  // written over it; "<remove>" deletes it
    std::string want;     // part of the error; "" for success
  };
  const std::vector<Case> cases = {
      {"missing lex modes", "exec/lex_modes.csv", "<remove>", "lex_modes.csv"},
      {"missing dispatch", "exec/parse_dispatch.csv", "<remove>", "parse_dispatch.csv"},
      {"missing actions", "exec/parse_action_lists.csv", "<remove>", "parse_action_lists.csv"},
      {"missing lex dispatch", "exec/lex_dispatch.csv", "<remove>", "lex_dispatch.csv"},
      {"zero bytes", "exec/lex_modes.csv", "", "lex_modes.csv: empty file"},
      {"header only", "exec/lex_modes.csv", "language,parse_state,lex_state,external\n", ""},
      {"bare quote", "exec/parse_action_lists.csv", "h\nsums,1,0,1,true,SHIFT,3,,,0,,0,0,0\nsu\"ms,2\n",
       "parse_action_lists.csv: record on line 3: bare \" in non-quoted field"},
      {"unclosed quote", "exec/lex_dispatch.csv", "h\n\"sums,ts_lex\n", "lex_dispatch.csv: record on line 2"},
      {"malformed optional file", "exec/symbols.csv", "h\nsums,\"1\"x,a,a,t,1,1,1\n", ""},
      {"missing optional file", "exec/field_map.csv", "<remove>", ""},
      {"catalogue index too large", "04_external_symbol_catalog.csv", "h\nscanner,ts_external_token_big,65536\n",
       "external token index 65536 above the limit of 65535"},
      {"parser source index too large", "raw_parser_c/scanner/parser.c",
       "ts_external_scanner_states[2][EXTERNAL_TOKEN_COUNT] = {\n  [1] = {\n    [70000] = true,\n  },\n};\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    std::string dir = scratch.CopyBundle();
    if (c.content == "<remove>") {
      std::filesystem::remove(scratch / c.file);
    } else {
      WriteFile(scratch / c.file, c.content);
    }
    for (const std::string language : {"sums", "scanner"}) {
      auto t = LoadRealTables(dir, language);
      // The catalogue error concerns the scanner language alone: the bad row is not one of sums,
      // so sums still loads from the same bundle.
      if (c.want.empty() || (c.name.find("catalogue") != std::string::npos && language == "sums")) {
        EXPECT_TRUE(t.ok()) << language << ": " << t.error().Text();
      } else {
        ASSERT_FALSE(t.ok()) << language;
        EXPECT_NE(t.error().Text().find(c.want), std::string::npos) << t.error().Text();
        // An error about a CSV file has to contain the bundle's path too, which tells one copy of
        // a bundle from another.
        if (c.want.find(".csv") != std::string::npos) {
          EXPECT_NE(t.error().Text().find(dir), std::string::npos) << t.error().Text();
        }
      }
    }
  }
}

// With the 17 main rows, the total of 18 means one supplement row was kept. Reading stops at the
// malformed second record, so the well-formed third is not taken either.
TEST(RealTables, SupplementKeepsRowsBeforeAMalformedRecord) {
  ScratchDir scratch;
  std::string dir = scratch.CopyBundle();
  WriteFile(dir + "/parse_dispatch_supplement.csv",
            "h\nsums,8,1,number,terminal,ACTION,0,1\nsums,8,\"2\"x,+,terminal,ACTION,0,1\nsums,8,3,c,t,ACTION,0,1\n");
  RealTables t = MustLoad(dir, "sums");
  ASSERT_EQ(t.Parse.size(), 18u);
  EXPECT_EQ(t.Parse.back().ParseState, 8);
  EXPECT_EQ(t.Parse.back().SymbolID, 1);
}

// The size limit also applies to files whose malformed content is tolerated, such as symbols.csv:
// one byte more than 2^30 fails the load.
TEST(RealTables, OversizedTableFileFailsTheLoad) {
  for (const std::string file : {"lex_modes.csv", "symbols.csv", "parse_dispatch_supplement.csv"}) {
    SCOPED_TRACE(file);
    ScratchDir scratch;
    std::string dir = scratch.CopyBundle();
    std::filesystem::resize_file(dir + "/" + file, kMaxTableFileBytes + 1);  // sparse: no disk used
    auto t = LoadRealTables(dir, "sums");
    ASSERT_FALSE(t.ok());
    EXPECT_NE(t.error().Text().find(file + ": table file of 1073741825 bytes exceeds the limit of 1073741824 bytes"),
              std::string::npos)
        << t.error().Text();
  }
}

TEST(RealTables, FieldValues) {
  // Text that is not wholly a number reads as 0, blanks included, so 0 does not tell a bad field
  // from a real zero. Values outside 64 bits are clamped to the nearest limit instead of becoming
  // 0.
  const std::vector<std::pair<std::string, int64_t>> ints = {
      {"12", 12},
      {"-7", -7},
      {"+3", 3},
      {" 1", 0},
      {"1 ", 0},
      {"abc", 0},
      {"", 0},
      {"-", 0},
      {"9223372036854775807", std::numeric_limits<int64_t>::max()},
      {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
      {"99999999999999999999", std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", std::numeric_limits<int64_t>::min()},
  };
  for (const auto& [text, want] : ints) EXPECT_EQ(tableInt(text), want) << text;
  const std::vector<std::pair<std::string, bool>> bools = {
      {"1", true}, {"true", true}, {"TRUE", false}, {"True", false}, {"yes", false}, {" 1", false}, {"", false}};
  for (const auto& [text, want] : bools) EXPECT_EQ(tableBool(text), want) << text;
  // Empty pieces are dropped, but blanks around a piece are kept.
  const std::vector<std::pair<std::string, std::vector<std::string>>> lists = {
      {"", {}}, {";", {}}, {"a;;b", {"a", "b"}}, {" a ; b", {" a ", " b"}}, {"one", {"one"}}};
  for (const auto& [text, want] : lists) EXPECT_EQ(splitList(text), want) << text;
}

TEST(RealTables, ExternalScannerStatesOfAParserSource) {
  struct Case {
    std::string name;
    std::string source;
    bool ok;
    bool present;
    std::map<int64_t, std::vector<bool>> want;
  };
  // The list of a state is as long as its highest index plus one, in whatever order the entries
  // come. When state 1 appears twice the second list stands alone: {true}, and not {true, false,
  // true} as a merge would give.
  const std::vector<Case> cases = {
      {"no table", "int main(void) { return 0; }\n", true, false, {}},
      {"numbers without names",
       "static bool ts_external_scanner_states[3][EXTERNAL_TOKEN_COUNT] = {\n  [1] = {\n    [0] = true,\n  },\n  [2] = "
       "{\n    [1] = true,\n    [0] = true,\n  },\n};\n",
       true, true, {{1, {true}}, {2, {true, true}}}},
      {"a repeated state replaces the earlier list",
       "ts_external_scanner_states[3][EXTERNAL_TOKEN_COUNT] = {\n  [1] = {\n    [2] = true,\n  },\n  [1] = {\n    [0] "
       "= true,\n  },\n};\n",
       true, true, {{1, {true}}}},
      {"index above the bound",
       "ts_external_scanner_states[3][EXTERNAL_TOKEN_COUNT] = {\n  [1] = {\n    [65536] = true,\n  },\n};\n", false,
       false, {}},
  };
  ScratchDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(scratch / "parser.c", c.source);
    auto r = loadExternalScannerStates(scratch / "parser.c");
    ASSERT_EQ(r.ok(), c.ok) << (r.ok() ? "" : r.error().Text());
    if (!r.ok()) continue;
    // The result has two layers: a failure to read or parse, and a source that was read but holds
    // no state table.
    ASSERT_EQ(r->has_value(), c.present);
    if (c.present) EXPECT_EQ(**r, c.want);
  }
  auto missing = loadExternalScannerStates(scratch / "absent.c");
  EXPECT_FALSE(missing.ok());
}

// Bundles.

std::string ExpectedHash(const std::string& dir) {
  std::string data;
  // Name and contents are joined without a separator in the order of kExecutionReadyCoreFiles, so
  // reordering that list or renaming a file changes the hash of an unchanged bundle.
  for (const char* name : kExecutionReadyCoreFiles) data += std::string(name) + ReadAll(dir + "/" + name);
  return Sha256Hex(data);
}

// The explicit directory is tried first, then the candidates in order, and the first complete one
// wins. Completeness needs a file in each required place, so a directory called lex_modes.csv does
// not count. symbols.csv, whose malformed content LoadRealTables tolerates, still has to be
// readable here because it goes into the hash.
TEST(ExecutionReadyBundle, ResolutionOrderAndSkips) {
  ScratchDir scratch;
  const std::string a = scratch.CopyBundle("a");
  const std::string b = scratch.CopyBundle("b");
  const std::string no_symbols = scratch.CopyBundle("no_symbols");
  std::filesystem::remove(no_symbols + "/symbols.csv");
  const std::string incomplete = scratch.CopyBundle("incomplete");
  std::filesystem::remove(incomplete + "/parse_action_lists.csv");
  const std::string dir_named = scratch.CopyBundle("dir_named");
  std::filesystem::remove(dir_named + "/lex_modes.csv");
  std::filesystem::create_directory(dir_named + "/lex_modes.csv");

  struct Case {
    std::string name;
    std::string explicit_dir;
    std::vector<std::string> candidates;
    std::string want;  // chosen directory; "" for the error
  };
  const std::vector<Case> cases = {
      {"blank explicit is ignored", "  \t", {a}, a},
      {"explicit first", b, {a}, b},
      {"incomplete explicit does not stop the search", incomplete, {a}, a},
      {"a directory in place of a file is incomplete", dir_named, {b}, b},
      {"unreadable core file passes the directory over", "", {no_symbols, b}, b},
      {"trailing separator and dots are cleaned", a + "/./", {}, a},
      {"a relative path is made absolute", std::filesystem::relative(b).string(), {}, b},
      {"an explicit directory that is also a candidate", b, {b, a}, b},
      {"nothing complete", incomplete, {no_symbols, scratch.path() + "/absent"}, ""},
      {"nothing at all", "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ResolveExecutionReadyBundle(c.explicit_dir, c.candidates);
    if (c.want.empty()) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().Text(), "no complete execution-ready frontend bundle");
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().Text();
    // The reported path is absolute and cleaned, so "a/./" or a relative spelling gives the same
    // Dir as the plain path.
    EXPECT_EQ(r->Dir, c.want);
    EXPECT_EQ(r->Hash, ExpectedHash(c.want));
    EXPECT_EQ(r->Languages, (std::vector<std::string>{"forks", "keywords", "sums"}));
  }
}

TEST(ExecutionReadyBundle, HashCoversNamesAndContents) {
  ScratchDir scratch;
  const std::string a = scratch.CopyBundle("a");
  const std::string same = scratch.CopyBundle("same");
  // Swapping contents between two names leaves the set of names and the set of contents as before,
  // so the differing hash shows that it matters which name holds which contents.
  const std::string swapped = scratch.CopyBundle("swapped");
  // Swap two core files' contents.
  std::filesystem::rename(swapped + "/productions.csv", swapped + "/tmp.csv");
  std::filesystem::rename(swapped + "/field_map.csv", swapped + "/productions.csv");
  std::filesystem::rename(swapped + "/tmp.csv", swapped + "/field_map.csv");
  auto ha = inspectExecutionReadyBundle(a);
  auto hs = inspectExecutionReadyBundle(same);
  auto hw = inspectExecutionReadyBundle(swapped);
  ASSERT_TRUE(ha.ok() && hs.ok() && hw.ok());
  EXPECT_EQ(ha->Hash, hs->Hash);
  EXPECT_NE(ha->Hash, hw->Hash);
  EXPECT_EQ(ha->Hash.size(), 64u);
  EXPECT_EQ(ha->Dir, a);
}

// The record is kept per directory and is not refreshed when a file is edited, so hash and
// languages stay those of the first call. Completeness is checked again on a later call: once
// lex_dispatch.csv is gone, the cached record no longer helps and the search goes on to b.
TEST(ExecutionReadyBundle, CachedRecordSurvivesEditsButNotIncompleteness) {
  ScratchDir scratch;
  const std::string a = scratch.CopyBundle("a");
  const std::string b = scratch.CopyBundle("b");
  auto first = ResolveExecutionReadyBundle(a, {});
  ASSERT_TRUE(first.ok());
  WriteFile(a + "/symbols.csv", "changed\n");
  WriteFile(a + "/source_coverage.csv", "language\nzig\n");
  auto again = ResolveExecutionReadyBundle(a, {});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *first);
  std::filesystem::remove(a + "/lex_dispatch.csv");
  auto later = ResolveExecutionReadyBundle(a, {b});
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(later->Dir, b);
}

// A language is the text before the first comma, trimmed, from the second line on. Blank names and
// repeats are dropped and the result is sorted, so " r ", "c" and "r" give c, r. A bundle without
// the file is still accepted, with no languages.
TEST(ExecutionReadyBundle, CoverageLanguages) {
  struct Case {
    std::string name;
    std::string coverage;  // "<none>": no file
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"header names no language", "zig,files\nsums,1\n", {"sums"}},
      {"carriage returns, blanks, duplicates, order", "h\r\n r ,1\r\nc\r\n\r\nr\r\n,empty\r\n", {"c", "r"}},
      {"quotes are not interpreted", "h\n\"a,b\",1\n", {"\"a"}},
      {"no file", "<none>", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir scratch;
    const std::string dir = scratch.CopyBundle();
    if (c.coverage == "<none>") {
      std::filesystem::remove(dir + "/source_coverage.csv");
    } else {
      WriteFile(dir + "/source_coverage.csv", c.coverage);
    }
    auto r = inspectExecutionReadyBundle(dir);
    ASSERT_TRUE(r.ok()) << r.error().Text();
    EXPECT_EQ(r->Languages, c.want);
  }
}

TEST(ExecutionReadyBundle, Json) {
  ExecutionReadyBundle b{"/b", "ab", {"go", "r"}};
  auto text = json::Marshal(b);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, R"({"dir":"/b","hash":"ab","languages":["go","r"]})");
  // An empty list is written as null and not as [], which a reader of this JSON has to accept.
  b.Languages.clear();
  EXPECT_EQ(json::Marshal(b).value(), R"({"dir":"/b","hash":"ab","languages":null})");
}

// Instructions are put in order of their ordinals, with equal ordinals left in file order. The
// order carries meaning: the opcodes push operands before the comparison and logic that use them,
// so NOT has to follow PUSH_EOF and AND has to come last.
TEST(ExecutionReadyBundle, LoadSortsPredicateInstructionsStably) {
  auto t = LoadExecutionReadyTables(CommittedBundle(), "sums");
  ASSERT_TRUE(t.ok()) << t.error().Text();
  std::vector<std::string> ops;
  for (const auto& in : t->Predicates.at("not_newline")) ops.push_back(in.Opcode);
  EXPECT_EQ(ops, (std::vector<std::string>{"PUSH_LOOKAHEAD", "PUSH_INT", "CMP_NE", "PUSH_EOF", "NOT", "AND"}));
  std::vector<std::string> ties;
  for (const auto& in : t->Predicates.at("tie")) ties.push_back(in.Arg1);
  EXPECT_EQ(ties, (std::vector<std::string>{"1", "5", "7"}));

  ScratchDir scratch;
  auto missing = LoadExecutionReadyTables(scratch.path(), "sums");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().Text().find("lex_modes.csv"), std::string::npos);
}

}  // namespace
}  // namespace qm::matrixir
