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
