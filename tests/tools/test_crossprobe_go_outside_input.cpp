// Go text the native Go frontend refuses (a parse error, a tree nested past
// the lowering's bound) through the built crossprobe with the helper beside
// it: the request is answered by the matrix route or with the matrix
// frontend's error, the batch goes on, nothing crashes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../testing/crossprobe_run.h"
#include "support/json.h"

namespace qm {
namespace {

class GoOutsideInput : public testutil::ScratchDirTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(QM_GO_HELPER)) {
      GTEST_SKIP() << "quillmorph-go-helper was not built (no Go toolchain): " << QM_GO_HELPER;
    }
    ScratchDirTest::SetUp();
  }
};

TEST_F(GoOutsideInput, RefusedTextTakesTheMatrixRouteAndTheBatchGoesOn) {
  const int deep = 1200;
  struct Case {
    const char* id;
    std::string code;
  };
  const Case cases[] = {
      {"parse_error", "package main\n\nimport _ \"fmt\"\n\nvar x = (1 +\n"},
      {"deep", "package main\n\nimport _ \"fmt\"\n\nvar x = " + std::string(deep, '(') + "1" + std::string(deep, ')') +
                   "\n"},
      {"native", "package main\n\nimport _ \"fmt\"\n"},
  };
  std::string batch = "[";
  for (const Case& c : cases) {
    if (batch.size() > 1) batch += ",";
    batch += R"({"id":")" + std::string(c.id) + R"(","mode":"semantic","source":"go","code":)" + json::Quoted(c.code) +
             "}";
  }
  batch += "]";
  auto r = Run(batch);
  ASSERT_EQ(r.status, 0) << r.err;
  auto parsed = json::Parse(r.out);
  ASSERT_TRUE(parsed.ok() && parsed->is_array()) << r.out.substr(0, 300);
  std::map<std::string, std::string> frontends;
  for (const json::Value& item : parsed->items()) {
    const json::Value* semantic = item.Find("semantic");
    const json::Value* metadata = semantic == nullptr ? nullptr : semantic->Find("metadata");
    const json::Value* frontend = metadata == nullptr ? nullptr : metadata->Find("frontend");
    frontends[item.Find("id")->text()] = frontend == nullptr ? "<none>" : frontend->text();
  }
  ASSERT_EQ(frontends.size(), 3u) << r.out.substr(0, 300);
  EXPECT_NE(frontends["parse_error"], "native-go-uast-v1");
  EXPECT_NE(frontends["deep"], "native-go-uast-v1");
  EXPECT_EQ(frontends["native"], "native-go-uast-v1");
}

}  // namespace
}  // namespace qm
