// The memo of document checks and execution graphs: it answers again only
// for a document that is unchanged, never keeps a failure, and the steps it
// skips leave an accepted document exactly as they found it (the property
// that makes skipping them safe), checked on the golden programs.
#include "backend/projection/document_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "backend/frontend/lower_source.h"
#include "backend/projection/emit.h"
#include "backend/uast/behavior_extensions.h"
#include "manytomany/startup.h"
#include "projection_doubles.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace testproj;

std::string FormOf(const UniversalASTDocument& document) {
  auto form = json::Marshal(document);
  EXPECT_TRUE(form.ok());
  return form.ok() ? *form : "";
}

TEST(DocumentMemo, ChecksRunAgainOnlyForAChangedDocument) {
  Parsed p = ParseR("x <- 1\nprint(x)\n");
  ASSERT_NE(p.doc, nullptr);
  int runs = 0;
  auto pass = [&]() -> Error {
    ++runs;
    return Error();
  };
  ASSERT_FALSE(validateOnce(p.doc, "memo-test", pass));
  ASSERT_FALSE(validateOnce(p.doc, "memo-test", pass));
  EXPECT_EQ(runs, 1);
  // Another check of the same document is its own entry.
  ASSERT_FALSE(validateOnce(p.doc, "memo-test-other", pass));
  EXPECT_EQ(runs, 2);
  // Any change of content, a setting or a node's field, runs the check again.
  p.doc->Evaluation = p.doc->Evaluation == "lazy_demand" ? "eager_left_to_right" : "lazy_demand";
  ASSERT_FALSE(validateOnce(p.doc, "memo-test", pass));
  EXPECT_EQ(runs, 3);
  p.doc->Nodes.back().Attributes["memo"] = json::Value::String("changed");
  ASSERT_FALSE(validateOnce(p.doc, "memo-test", pass));
  EXPECT_EQ(runs, 4);
  ASSERT_FALSE(validateOnce(p.doc, "memo-test", pass));
  EXPECT_EQ(runs, 4);
  // A failure is never remembered.
  int failures = 0;
  auto fail = [&]() -> Error {
    ++failures;
    return Error::New("refused");
  };
  EXPECT_EQ(validateOnce(p.doc, "memo-test-failing", fail).Text(), "refused");
  EXPECT_EQ(validateOnce(p.doc, "memo-test-failing", fail).Text(), "refused");
  EXPECT_EQ(failures, 2);
  // Without a document nothing is remembered.
  EXPECT_FALSE(validateOnce(nullptr, "memo-test", pass));
  EXPECT_FALSE(validateOnce(nullptr, "memo-test", pass));
  EXPECT_EQ(runs, 6);
}

TEST(DocumentMemo, GraphIsSharedWhileTheDocumentStays) {
  Parsed p = ParseR("x <- 1\nif (x > 0) print(x) else print(-x)\n");
  ASSERT_NE(p.doc, nullptr);
  auto first = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(first.ok()) << first.error().Text();
  auto again = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(first->get(), again->get());
  // A changed document gets a graph of its own.
  p.doc->Nodes.back().Attributes["memo"] = json::Value::String("changed");
  auto changed = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(changed.ok()) << changed.error().Text();
  EXPECT_NE(changed->get(), first->get());
  // So does one whose node list moved: the graph points into the list.
  p.doc->Nodes.reserve(p.doc->Nodes.capacity() * 2 + 1);
  auto moved = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(moved.ok()) << moved.error().Text();
  EXPECT_NE(moved->get(), changed->get());
  for (const auto& [id, node] : (*moved)->nodes) {
    EXPECT_GE(node, p.doc->Nodes.data());
    EXPECT_LT(node, p.doc->Nodes.data() + p.doc->Nodes.size());
  }
}

// A check whose last step is the graph keeps both under one form: the graph
// it built is the one handed out afterwards, a changed document runs both
// again, and a graph that cannot be built fails the check, which is then not
// kept.
TEST(DocumentMemo, CheckThenGraphSharesOneEntryPerForm) {
  Parsed p = ParseR("x <- 1\nwhile (x < 3) x <- x + 1\nprint(x)\n");
  ASSERT_NE(p.doc, nullptr);
  int runs = 0;
  auto pass = [&]() -> Error {
    ++runs;
    return Error();
  };
  auto always = [](const UniversalASTDocument&) { return true; };
  ASSERT_FALSE(validateOnceThenGraph(p.doc, "memo-graph-test", pass, always));
  auto graph = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(graph.ok()) << graph.error().Text();
  ASSERT_FALSE(validateOnceThenGraph(p.doc, "memo-graph-test", pass, always));
  EXPECT_EQ(runs, 1);
  auto again = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->get(), graph->get());

  p.doc->Nodes.front().Attributes["memo"] = json::Value::String("changed");
  ASSERT_FALSE(validateOnceThenGraph(p.doc, "memo-graph-test", pass, always));
  EXPECT_EQ(runs, 2);
  auto changed = sharedExecutionGraph(p.doc);
  ASSERT_TRUE(changed.ok());
  EXPECT_NE(changed->get(), graph->get());

  // The graph is asked for of the document as the check left it.
  const std::string projection = p.doc->Projection;
  auto refuse_graph = [&]() -> Error {
    ++runs;
    p.doc->Projection = "memo-unknown-projection";
    return Error();
  };
  auto asked = [&](const UniversalASTDocument& d) { return d.Projection == "memo-unknown-projection"; };
  const std::string refused = "unknown universal AST compatibility projection \"memo-unknown-projection\"";
  EXPECT_EQ(validateOnceThenGraph(p.doc, "memo-graph-failing", refuse_graph, asked).Text(), refused);
  EXPECT_EQ(validateOnceThenGraph(p.doc, "memo-graph-failing", refuse_graph, asked).Text(), refused);
  EXPECT_EQ(runs, 4);
  // Without a graph asked for, the check alone is kept.
  auto never = [](const UniversalASTDocument&) { return false; };
  ASSERT_FALSE(validateOnceThenGraph(p.doc, "memo-graph-failing", refuse_graph, never));
  ASSERT_FALSE(validateOnceThenGraph(p.doc, "memo-graph-failing", refuse_graph, never));
  EXPECT_EQ(runs, 5);
  p.doc->Projection = projection;
}

// A document whose form is too large to keep as text is kept by its digest:
// a change of one byte deep inside is still a change.
TEST(DocumentMemo, LargeFormsAreComparedByDigest) {
  Parsed p = ParseR("x <- 1\nprint(x)\n");
  ASSERT_NE(p.doc, nullptr);
  std::string bulk(300 * 1024, 'a');
  p.doc->Nodes.back().Attributes["bulk"] = json::Value::String(bulk);
  ASSERT_GT(FormOf(*p.doc).size(), 256u * 1024u);
  int runs = 0;
  auto pass = [&]() -> Error {
    ++runs;
    return Error();
  };
  struct Step {
    char byte;  // written in the middle of the bulk attribute
    int runs;   // checks run so far
  };
  const Step steps[] = {{'a', 1}, {'a', 1}, {'b', 2}, {'b', 2}, {'a', 3}};
  for (const Step& step : steps) {
    bulk[bulk.size() / 2] = step.byte;
    p.doc->Nodes.back().Attributes["bulk"] = json::Value::String(bulk);
    ASSERT_FALSE(validateOnce(p.doc, "memo-large-test", pass));
    EXPECT_EQ(runs, step.runs) << step.byte;
  }
}

// Completion, validation and the graph build change nothing in a document
// they accepted once; the memo skips them on that ground.
TEST(DocumentMemo, SkippedStepsLeaveAnAcceptedDocumentAsItIs) {
  RunBackendStartup();
  namespace fs = std::filesystem;
  const fs::path root = fs::path(QM_SOURCE_DIR) / "tests/golden/translation";
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".r" || ext == ".py") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 10u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    std::stringstream code;
    code << std::ifstream(file).rdbuf();
    auto program = LowerSource(file.extension() == ".r" ? "r" : "python", "", code.str());
    ASSERT_TRUE(program.ok()) << program.error().Text();
    SemanticProgram* p = program->get();
    ASSERT_FALSE(ValidateSemanticProgram(p));
    UniversalASTDocument* document = p->UniversalAST.get();
    const std::string accepted = FormOf(*document);
    ASSERT_TRUE(canonicalUniversalAST(p).ok());
    ASSERT_FALSE(validateUniversalASTDocument(document));
    ASSERT_FALSE(validateSemanticBehaviorExtensions(document));
    ASSERT_TRUE(newUASTExecutionGraph(document).ok());
    EXPECT_EQ(FormOf(*document), accepted);
  }
}

}  // namespace
}  // namespace qm
