// The analyze record and the token budget.
#include <gtest/gtest.h>

#include <string>

#include "matrixir/analysis.h"
#include "matrixir/analyze.h"

namespace qm::matrixir {
namespace {

// Three tokens give four node rows: row 0 stands for the program and token i sits in row i + 1, so
// the operator at index 1 is found in row 2. The axis matrix has no program row and keeps the
// operator in row 1.
TEST(GraphAnalysis, RecordOfASmallSource) {
  GraphAnalysis a = BuildGraphAnalysis("r", "x <- 1").value();
  EXPECT_EQ(a.semantic, AnalyzeExpression("r", "x <- 1"));
  EXPECT_EQ(a.features, FeatureRequirements(a.semantic).value());
  // Without a parsed graph the counts, the known flags and the node count are all zero, so a zero
  // count here means unknown and not none.
  EXPECT_EQ(a.relation_counts.values(), std::vector<double>(5, 0.0));
  EXPECT_EQ(a.relation_known.values(), std::vector<double>(5, 0.0));
  EXPECT_EQ(a.node_count, 0);
  EXPECT_EQ(a.lexical_node_matrix.Rows, 4);
  EXPECT_EQ(a.lexical_node_matrix.Cols, 48);
  EXPECT_EQ(a.lexical_node_matrix.At(0, SemProgram), 1);
  EXPECT_EQ(a.lexical_node_matrix.At(2, SemBinding), 1);
  EXPECT_EQ(a.lexical_axis_matrix.Rows, 3);
  EXPECT_EQ(a.lexical_axis_matrix.Cols, 30);
  EXPECT_EQ(a.lexical_axis_matrix.At(1, LexBinding), 1);
  EXPECT_EQ(a.lexical_control_matrix.Dense().Rows, 4);
  // Read row by row, the ones stand at positions 6 and 11, that is (1, 2) and (2, 3): each token
  // row points to the next.
  EXPECT_EQ(a.lexical_control_matrix.Dense().Data.values(),
            (std::vector<double>{0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}));
  EXPECT_EQ(a.lexical_relation_counts.values(), (std::vector<double>{3, 2, 1, 1, 0}));
  EXPECT_EQ(a.token_classes, (std::vector<int>{TokenIdentifier, TokenOperator, TokenNumber}));
}

TEST(GraphAnalysis, JSONKeysInOrder) {
  GraphAnalysis a = BuildGraphAnalysis("go", "").value();
  std::string json = json::Marshal(a).value();
  EXPECT_EQ(json.substr(0, 12), "{\"semantic\":");
  const char* keys[] = {"\"semantic\":",           "\"features\":",           "\"relation_counts\":[0,0,0,0,0]",
                        "\"relation_known\":[0,0,0,0,0]", "\"node_count\":0",
                        "\"lexical_node_matrix\":{\"Rows\":1,\"Cols\":48,\"Data\":[1,0",
                        "\"lexical_axis_matrix\":{\"Rows\":0,\"Cols\":30,\"Data\":[]}",
                        "\"lexical_control_matrix\":{\"Rows\":1,\"Cols\":1,\"Data\":[0]}",
                        "\"lexical_relation_counts\":[0,0,0,0,0]", "\"token_classes\":[]}"};
  // Each search starts at the last hit, so the keys have to come in this order and not merely be
  // present.
  std::size_t pos = 0;
  for (const char* key : keys) {
    std::size_t at = json.find(key, pos);
    ASSERT_NE(at, std::string::npos) << key << " in " << json;
    pos = at;
  }
  EXPECT_EQ(json.find("graph_error"), std::string::npos);

  // graph_error appears once an error is set, between node_count and lexical_node_matrix, with the
  // quotes of its text escaped.
  SetParseError(a, Error::New("unsupported source language \"go\""));
  std::string failed = json::Marshal(a).value();
  EXPECT_NE(failed.find("\"node_count\":0,\"graph_error\":\"unsupported source language \\\"go\\\"\","
                        "\"lexical_node_matrix\""),
            std::string::npos)
      << failed;
}

TEST(GraphAnalysis, ParsedGraphFillsRelationFields) {
  // The attached graph is built from another text than the analysis, and the counts are compared
  // with that graph.
  GraphAnalysis a = BuildGraphAnalysis("r", "y = 2").value();
  auto parsed = BuildLexicalGraph("r", "a = 1").value();
  SetParsedGraph(a, parsed.graph);
  EXPECT_EQ(a.node_count, 4);
  EXPECT_EQ(a.relation_known.values(), std::vector<double>(5, 1.0));
  EXPECT_EQ(a.relation_counts, parsed.graph.RelationCounts());
}

TEST(GraphAnalysis, UnknownLanguage) {
  auto a = BuildGraphAnalysis("py", "x = 1");
  ASSERT_FALSE(a.ok());
  EXPECT_EQ(a.error().Text(), "unknown matrix language \"py\"");
}

TEST(GraphAnalysis, MultiByteTextCountsCodePoints) {
  // The escapes are a two-byte letter and a three-byte sign; taken as bytes they would not give
  // one identifier and one string.
  GraphAnalysis a = BuildGraphAnalysis("python", "\xC3\xA9 = '\xE2\x82\xAC'").value();
  EXPECT_EQ(a.token_classes, (std::vector<int>{TokenIdentifier, TokenOperator, TokenString}));
  EXPECT_EQ(a.lexical_node_matrix.Rows, 4);
}

TEST(TokenBudget, Cases) {
  struct Case {
    std::string source;
    std::string code;
    int64_t budget;
    std::string error;
  };
  // An empty error means the code is within budget. Zero and negative budgets set no limit, and
  // three tokens pass a budget of 3 but not one of 2; the line break in the fifth case counts as a
  // token.
  const Case cases[] = {
      {"r", "a b c", 0, ""},
      {"r", "a b c", -5, ""},
      {"r", "a b c", 3, ""},
      {"r", "a b c", 2, "RESOURCE_LIMIT: lexical matrix has 3 tokens, audit limit 2"},
      {"r", "a\nb", 2, "RESOURCE_LIMIT: lexical matrix has 3 tokens, audit limit 2"},
      // The name is used exactly: "Python" reads "//" as a comment.
      {"Python", "a // b c", 2, ""},
      {"python", "a // b c", 2, "RESOURCE_LIMIT: lexical matrix has 4 tokens, audit limit 2"},
      {"klingon", "\xC3\xA9\xC3\xA9 x", 2, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckTokenBudget(c.source, c.code, c.budget).Text(), c.error) << c.code << " / " << c.budget;
  }
}

}  // namespace
}  // namespace qm::matrixir
