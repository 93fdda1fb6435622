// End-to-end tests of the document entry: real batches in the mode
// "from-semantic-document" fed to the built crossprobe binary.
#include <gtest/gtest.h>

#include <string>

#include "../testing/crossprobe_run.h"

namespace {

// `text` as a JSON string literal (quotes and backslashes escaped).
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

class CrossprobeDocuments : public qm::testutil::ScratchDirTest {};

TEST_F(CrossprobeDocuments, RefusalsOfTheDocumentReader) {
  struct Case {
    std::string document;
    std::string error;  // as written in the response (JSON-escaped)
  };
  const Case cases[] = {
      {"{}", R"(unsupported semantic document schema \"\" version 0)"},
      {"{} {}", "semantic document JSON: expected exactly one document"},
      {R"({"schema_version":1,"schema":"zendro.semantic-program","mystery":true})",
       R"(semantic document JSON: json: unknown field \"mystery\")"},
      {R"({"schema_version":1,"schema":"zendro.semantic-program","root":{"kind":"block","odd":1}})",
       R"(semantic document JSON: json: unknown field \"odd\")"},
      {R"({"schema_version":1,"schema":"zendro.semantic-program","evaluation":"strict"})",
       R"(unknown semantic evaluation contract \"strict\")"},
  };
  for (const Case& c : cases) {
    qm::testutil::CrossprobeResult r =
        Run(R"([{"id":"d","mode":"from-semantic-document","target":"go","code":)" + quoted(c.document) + "}]");
    EXPECT_EQ(r.status, 0) << c.document << ": " << r.err;
    EXPECT_EQ(r.out, R"([{"id":"d","error":")" + c.error + "\"}]\n") << c.document;
  }
}

}  // namespace
