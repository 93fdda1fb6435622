// The embedded compiler evidence: table form, counts and orders, the CSV
// reader of the frontend tables, the evidence pack and the oracle family list.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/semantic/compiler_evidence.h"
#include "support/format.h"

namespace qm::embedded {
// Declared here by hand, so names and return types have to match the definitions. The tests read
// the raw text through them to check bytes that the parsed pack does not show, such as the leading
// mark.
std::string_view compiler_frontend_evidence();
std::string_view compiler_frontend_mlang();
std::string_view compiler_frontend_mphase();
std::string_view compiler_frontend_mrel();
std::string_view compiler_frontend_sources();
std::string_view compiler_oracle_evidence();
}  // namespace qm::embedded

namespace qm {
namespace {

using Names = std::vector<std::string>;

// Loads the tables once, on the first call, and hands every test the same constant pack. A load
// error is recorded as a test failure and yields an empty pack. EXPECT is used because an ASSERT
// returns without a value, which does not compile in a lambda that returns a pack.
const frontendCompilerEvidencePack& Pack() {
  static const frontendCompilerEvidencePack pack = [] {
    auto loaded = loadCompilerFrontendEvidence();
    EXPECT_TRUE(loaded.ok()) << loaded.error().Text();
    return loaded.ok() ? *loaded : frontendCompilerEvidencePack{};
  }();
  return pack;
}

// The position in this list is the language's rank, which the order checks on evidence, source and
// feature rows compare. Moving an entry changes what those tests accept.
const Names kLanguages = {"Python", "Go", "Rust", "C", "C++", "C#", "Java", "Kotlin", "Swift", "Julia", "Nim", "R", "Zig"};

std::size_t LanguageRank(const std::string& display) {
  for (std::size_t i = 0; i < kLanguages.size(); ++i) {
    if (kLanguages[i] == display) return i;
  }
  ADD_FAILURE() << "unknown language " << display;
  return 99;
}

// Compares the raw text of each table with its expected shape. The mark is the three-byte UTF-8
// byte order mark, which the five frontend tables carry and the oracle table does not.
TEST(CompilerEvidence, TextForm) {
  struct Table {
    const char* name;
    std::string_view text;
    bool mark;
    std::size_t records;  // after the header
    std::string_view header;
  };
  const std::vector<Table> tables = {
      {"evidence", embedded::compiler_frontend_evidence(), true, 55,
       "EvidenceID,Language,Compiler,Stage,SourceArea,CompilerRepresentation,SemanticFeatures,RelationFeatures,"
       "PhaseClass,SuggestedMatrices,EvidenceClass,MappingGuidance,SourceURL,Notes"},
      {"feature", embedded::compiler_frontend_mlang(), true, 216,
       "Language,SemanticFeature,EvidenceState,ProofClass,EvidenceCount,EvidenceIDs"},
      {"phase", embedded::compiler_frontend_mphase(), true, 55,
       "Language,Compiler,FrontendArea,PhaseClass,ObservedSemanticFeatures,SuggestedMatrix,EvidenceID,SourceURL"},
      {"relation", embedded::compiler_frontend_mrel(), true, 21,
       "RelationID,LeftFeature,Relation,RightFeature,Language,EvidenceClass,EvidenceID,Rationale,ProductiveUse"},
      {"source", embedded::compiler_frontend_sources(), true, 47,
       "Language,Compiler,Repository,SourceArea,SourceURL,LicensePolicy"},
      {"oracle", embedded::compiler_oracle_evidence(), false, 455,
       "language,layer,project,source_file,source_kind,compiler_node,evidence,canonical_primitive,evidence_status"},
  };
  for (const auto& t : tables) {
    EXPECT_EQ(t.text.substr(0, 3) == "\xEF\xBB\xBF", t.mark) << t.name;
    // csvRows gets the text with its mark, but the header comparison needs it cut off, or the
    // first column name would not match.
    std::string_view body = t.mark ? t.text.substr(3) : t.text;
    EXPECT_EQ(body.substr(0, body.find('\n')), t.header) << t.name;
    EXPECT_EQ(t.text.find('\r'), std::string_view::npos) << t.name;
    ASSERT_FALSE(t.text.empty());
    EXPECT_EQ(t.text.back(), '\n') << t.name;
    if (t.mark) {
      auto rows = csvRows(t.text);
      ASSERT_TRUE(rows.ok()) << t.name << ": " << rows.error().Text();
      EXPECT_EQ(rows->size(), t.records) << t.name;
    }
  }
  EXPECT_EQ(CompilerOracleEvidence().size(), 455u);
}

TEST(CompilerEvidence, PackCountsAndOrders) {
  const auto& p = Pack();
  EXPECT_EQ(p.Rows.size(), 55u);
  EXPECT_EQ(p.Features.size(), 216u);
  EXPECT_EQ(p.Phases.size(), 55u);
  EXPECT_EQ(p.Relations.size(), 21u);
  EXPECT_EQ(p.Sources.size(), 47u);
  // IDs ascending; rows grouped by language in the fixed order.
  std::size_t lastRank = 0;
  // For i = 0 the expected ID is E0001 and for i = 54 it is E0055, so the IDs have no gaps. A rank
  // that does not fall from row to row means the rows of one language stand together, in the order
  // of kLanguages.
  for (std::size_t i = 0; i < p.Rows.size(); ++i) {
    EXPECT_EQ(p.Rows[i].ID, Sprintf("E%04d", static_cast<int>(i + 1)));
    std::size_t rank = LanguageRank(p.Rows[i].Language);
    EXPECT_GE(rank, lastRank) << p.Rows[i].ID;
    lastRank = rank;
    EXPECT_EQ(p.Rows[i].EvidenceClass, "EMPIRICALLY_PROVEN");
    // The phase view of evidence row i.
    EXPECT_EQ(p.Phases[i].ID, p.Rows[i].ID);
    EXPECT_EQ(p.Phases[i].Language, p.Rows[i].Language);
    EXPECT_EQ(p.Phases[i].Compiler, p.Rows[i].Compiler);
    EXPECT_EQ(p.Phases[i].Phase, p.Rows[i].Phase);
    EXPECT_EQ(p.Phases[i].Area, p.Rows[i].SourceArea);
    EXPECT_EQ(evidenceList(p.Phases[i].Features), p.Rows[i].Features);
  }
  for (const auto& f : p.Features) EXPECT_FALSE(f.Language.empty());
  for (const auto& ph : p.Phases) EXPECT_FALSE(ph.Language.empty());
  for (const auto& s : p.Sources) EXPECT_FALSE(s.Language.empty());
  // Every evidence row was read from a source the source table lists for
  // its language and compiler.
  for (const auto& r : p.Rows) {
    bool listed = false;
    for (const auto& s : p.Sources) {
      // All three fields have to agree on a single source row; matching the language in one row
      // and the URL in another does not count.
      listed |= s.Language == r.Language && s.Compiler == r.Compiler && s.URL == r.SourceURL;
    }
    EXPECT_TRUE(listed) << r.ID << " cites " << r.SourceURL;
  }
  // Source and feature rows grouped by language too.
  lastRank = 0;
  // lastRank has to go back to 0 first, since the evidence loop leaves it at the rank of the last
  // language and the first source row would fail.
  for (const auto& s : p.Sources) {
    std::size_t rank = LanguageRank(s.Language);
    EXPECT_GE(rank, lastRank);
    lastRank = rank;
    EXPECT_NE(s.LicensePolicy.find("facts only"), std::string::npos) << s.URL;
  }
  // Per-language counts of feature rows and sources.
  const std::map<std::string, std::pair<int, int>> perLanguage = {
      {"Python", {29, 7}}, {"Go", {22, 5}},     {"Rust", {21, 4}},  {"C", {15, 3}},  {"C++", {16, 3}},
      {"C#", {12, 4}},     {"Java", {15, 4}},   {"Kotlin", {17, 4}}, {"Swift", {12, 3}}, {"Julia", {16, 3}},
      {"Nim", {10, 2}},    {"R", {16, 2}},      {"Zig", {15, 3}}};
  // Each comparison adds 0 or 1. The expected numbers sum to 216 feature rows and 47 sources, the
  // table sizes checked above, so a changed row count has to be entered in both places.
  for (const auto& [language, want] : perLanguage) {
    int features = 0;
    int sources = 0;
    for (const auto& f : p.Features) features += f.Language == language;
    for (const auto& s : p.Sources) sources += s.Language == language;
    EXPECT_EQ(features, want.first) << language;
    EXPECT_EQ(sources, want.second) << language;
  }
}

TEST(CompilerEvidence, TellingRowsAndTheFeatureTable) {
  const auto& p = Pack();
  const auto& e1 = p.Rows.front();
  EXPECT_EQ(e1.ID, "E0001");
  EXPECT_EQ(e1.Language, "Python");
  EXPECT_EQ(e1.Compiler, "CPython");
  EXPECT_EQ(e1.Stage, "Parse/AST");
  EXPECT_EQ(e1.Features, (Names{"syntax_surface", "node_kind", "source_structure"}));
  EXPECT_EQ(e1.Relations, (Names{"PARENT_CHILD"}));
  EXPECT_EQ(e1.Phase, "PARSE");
  Names python;
  for (const auto& r : p.Rows) {
    if (r.Language == "Python") python.push_back(r.ID);
  }
  EXPECT_EQ(python, (Names{"E0001", "E0002", "E0003", "E0004", "E0005", "E0006", "E0007"}));
  // Feature rows: state, proof, the IDs that name the feature, their count.
  std::map<std::string, Names> named;  // language/feature -> ids
  // Rebuilds the feature table from the evidence rows: the key is language and feature, and the
  // IDs collect in row order, which is ascending.
  for (const auto& r : p.Rows) {
    for (const auto& f : r.Features) named[r.Language + "/" + f].push_back(r.ID);
  }
  std::string last;
  for (const auto& f : p.Features) {
    EXPECT_EQ(f.State, "OBSERVED");
    EXPECT_EQ(f.Proof, "EMPIRICALLY_PROVEN");
    // The stored count, the stored ID list and the list rebuilt above have to agree, so adding a
    // feature to an evidence row means updating the IDs and count of its feature row too.
    Names ids = evidenceList(f.IDs);
    EXPECT_EQ(f.IDs.find(' '), std::string::npos);
    EXPECT_EQ(f.Count, static_cast<int64_t>(ids.size()));
    EXPECT_GE(f.Count, 1);
    EXPECT_LE(f.Count, 3);
    EXPECT_EQ(ids, named[f.Language + "/" + f.Feature]) << f.Feature;
    // The rank is padded to two digits because the keys are compared as text: "9/" would sort
    // after "10/", while "09/" sorts before it. The strict comparison also rules out a repeated
    // pair of language and feature.
    std::string key = Sprintf("%02d/%s", static_cast<int>(LanguageRank(f.Language)), f.Feature);
    EXPECT_LT(last, key);
    last = key;
  }
  EXPECT_EQ(p.Relations.front().ID, "R0001");
  EXPECT_EQ(p.Relations.back().ID, "R0021");
  EXPECT_EQ(p.Relations[6].Relation, "LOOP_BACKEDGE");
  EXPECT_EQ(p.Relations[6].Language, "Go");
  for (const auto& r : p.Relations) EXPECT_EQ(r.Proof, "EMPIRICALLY_PROVEN");
}

TEST(CompilerEvidence, FeatureSet) {
  Names set = compilerEvidenceFeatureSet(Pack());
  ASSERT_EQ(set.size(), 134u);
  EXPECT_EQ(set.front(), "addressability");
  EXPECT_EQ(set.back(), "with");
  EXPECT_TRUE(std::is_sorted(set.begin(), set.end()));
  EXPECT_TRUE(std::binary_search(set.begin(), set.end(), "control"));  // named only by Zig
}

TEST(CompilerEvidence, OracleFamiliesInFirstSeenOrder) {
  // The rows also carry UNMAPPED_ORACLE_SEMANTICS and COMPILER_IMPLEMENTATION_DETAIL, but neither
  // is in this list. AccessSpec, the first row, is unmapped, so the list opens with the family of
  // a later row.
  EXPECT_EQ(compilerOraclePrimitiveIDs(),
            (Names{"BINDING_DECLARATION", "MODULE", "FFI_ABI", "COMPILETIME", "CONDITIONAL", "MEMBER_ACCESS", "MEMORY",
                   "CLOSURE_FUNCTION", "SWITCH_MATCH", "ASSERTION", "BINARY_UNARY_OPERATOR", "CONTROL_TRANSFER",
                   "INDEX_SLICE", "AGGREGATE", "TYPE", "CONCURRENCY", "ANNOTATION", "CONVERSION", "CALL", "LITERAL",
                   "EXCEPTION", "DEALLOCATION", "ITERATION", "ALLOCATION", "BINDING_REFERENCE", "LIFETIME",
                   "ASSIGNMENT"}));
  auto rows = CompilerOracleEvidence();
  ASSERT_EQ(rows.size(), 455u);
  std::map<std::string, int> blocks;
  std::map<std::string, int> statuses;
  std::map<std::string, std::map<std::string, std::string>> byNode;
  for (const auto& r : rows) {
    EXPECT_EQ(r.at("language"), "cpp");
    // Kind, layer and project joined form one block name. The four block counts and the five
    // status counts below each add up to 455, so a row with an unexpected value shows up as an
    // additional key.
    ++blocks[r.at("source_kind") + "|" + r.at("layer") + "|" + r.at("project")];
    ++statuses[r.at("evidence_status")];
    // emplace returns false for a node already present, so the node name is shown to be unique
    // before it serves as the lookup key further down.
    EXPECT_TRUE(byNode.emplace(r.at("compiler_node"), r).second) << "repeated " << r.at("compiler_node");
    EXPECT_EQ(r.at("canonical_primitive") == "UNMAPPED_ORACLE_SEMANTICS",
              r.at("evidence_status") == "INSUFFICIENT_SEMANTIC_EVIDENCE");
  }
  EXPECT_EQ(blocks, (std::map<std::string, int>{{"clang_decl_node|ast|LLVM/Clang", 33},
                                                {"clang_stmt_node|ast|LLVM/Clang", 283},
                                                {"clang_type_node|type|LLVM/Clang", 70},
                                                {"llvm_instruction|ir|LLVM", 69}}));
  EXPECT_EQ(statuses, (std::map<std::string, int>{{"STRUCTURALLY_EVIDENCED", 329},
                                                  {"STRUCTURALLY_EVIDENCED_FAMILY", 9},
                                                  {"STRUCTURALLY_EVIDENCED_SCHEMA", 7},
                                                  {"INSUFFICIENT_SEMANTIC_EVIDENCE", 109},
                                                  {"NON_CANONICAL_COMPILER_DETAIL", 1}}));
  EXPECT_EQ(rows.front().at("compiler_node"), "AccessSpec");
  const std::vector<std::vector<std::string>> telling = {
      {"AccessSpec", "UNMAPPED_ORACLE_SEMANTICS", "INSUFFICIENT_SEMANTIC_EVIDENCE"},
      {"Empty", "COMPILER_IMPLEMENTATION_DETAIL", "NON_CANONICAL_COMPILER_DETAIL"},
      {"StaticAssert", "ASSERTION", "STRUCTURALLY_EVIDENCED_SCHEMA"},
      {"Decl", "BINDING_DECLARATION", "STRUCTURALLY_EVIDENCED_FAMILY"}};
  // operator[] adds an empty entry for an absent node, so a missing row fails the comparison with
  // an empty string instead of throwing as at() would.
  for (const auto& t : telling) {
    EXPECT_EQ(byNode[t[0]]["canonical_primitive"], t[1]) << t[0];
    EXPECT_EQ(byNode[t[0]]["evidence_status"], t[2]) << t[0];
  }
  // A definition line holding a comma comes back whole.
  EXPECT_EQ(byNode["Ret"]["evidence"], "HANDLE_TERM_INST(1, Ret, ReturnInst)");
}

// ------------------------------------------------------------ the readers

TEST(CompilerEvidence, CsvRowsEdgeCases) {
  struct Case {
    const char* name;
    std::string text;
    std::string error;                 // "" for success
    std::vector<CSVRowMap> rows;       // when successful
  };
  const std::vector<Case> cases = {
      {"header only", "\xEF\xBB\xBF" "A,B\n", "", {}},
      {"empty text", "", "empty compiler frontend evidence", {}},
      {"only empty lines", "\n\n", "empty compiler frontend evidence", {}},
      {"mark dropped from the first name", "\xEF\xBB\xBF" "EvidenceID,Language\nE1,Go\n", "",
       {{{"EvidenceID", "E1"}, {"Language", "Go"}}}},
      {"no mark", "RelationID,X\nR1, padded\n", "", {{{"RelationID", "R1"}, {"X", " padded"}}}},
      {"quoted comma and doubled quote", "A,B\n\"x, y\",\"say \"\"hi\"\"\"\n", "",
       {{{"A", "x, y"}, {"B", "say \"hi\""}}}},
      {"empty lines skipped", "A\n\n1\n\n2\n", "", {{{"A", "1"}}, {{"A", "2"}}}},
      {"repeated header name: later column wins", "A,A\n1,2\n", "", {{{"A", "2"}}}},
      {"record of another width", "A,B\n1,2\n3\n", "record on line 3: wrong number of fields", {}},
      {"bare quote", "A\nx\"y\n", "record on line 2: bare \" in non-quoted field", {}},
      {"unterminated quote", "A\n\"abc\n", "record on line 2: extraneous or missing \" in quoted field", {}},
  };
  for (const auto& c : cases) {
    auto got = csvRows(c.text);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Text();
      EXPECT_EQ(*got, c.rows) << c.name;
    } else {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Text(), c.error) << c.name;
    }
  }
}

TEST(CompilerEvidence, ListsAndCounts) {
  // Parts are split at semicolons and trimmed, empty parts vanish and repeats stay: "a; b;;c; "
  // gives three entries, "x;x" gives two.
  const std::vector<std::pair<std::string, Names>> lists = {
      {"a; b;;c; ", {"a", "b", "c"}},
      {"", {}},
      {" ; ;", {}},
      {"x;x", {"x", "x"}},
      {"\tone\t", {"one"}},
  };
  for (const auto& [text, want] : lists) EXPECT_EQ(evidenceList(text), want) << "\"" << text << "\"";
  // Leading whitespace and one sign are accepted, then digits are read up to the first other
  // character: "12abc" is 12. Without a digit right after the sign the result is 0, as in "- 1". A
  // value outside int64_t also gives 0 rather than the nearest limit.
  const std::vector<std::pair<std::string, int64_t>> counts = {
      {" 2", 2},  {"3", 3},   {"-4", -4}, {"+5", 5},       {"x1", 0},
      {"", 0},    {"12abc", 12}, {"  \t7 ", 7}, {"- 1", 0}, {"99999999999999999999", 0},
      {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
  };
  for (const auto& [text, want] : counts) EXPECT_EQ(evidenceCount(text), want) << "\"" << text << "\"";
}

// A read error surfaces as an empty list and also discards the good records: in the third text
// "1,2" is lost because "3" has only one field.
TEST(CompilerEvidence, OracleReaderNeverFails) {
  EXPECT_TRUE(compilerOracleRows("").empty());
  EXPECT_TRUE(compilerOracleRows("a,b\n\"open\n").empty());
  EXPECT_TRUE(compilerOracleRows("a,b\n1,2\n3\n").empty());  // a width error is a read error
  auto rows = compilerOracleRows("a,b\n1,2\n");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("b"), "2");
  // The oracle text keeps a leading mark as part of its first header name.
  rows = compilerOracleRows("\xEF\xBB\xBF" "a,b\n1,2\n");
  ASSERT_EQ(rows.size(), 1u);
  // csvRows drops the mark, so the two readers give different keys for the same marked text.
  EXPECT_EQ(rows[0].count("a"), 0u);
}

}  // namespace
}  // namespace qm
