// End-to-end tests of the document entry: real batches in the mode
// "from-semantic-document" fed to the built crossprobe binary.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// `text` as a JSON string literal (quotes and backslashes escaped).
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

class CrossprobeDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("crossprobe-doc-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs crossprobe on one batch; gives standard output, and the exit status
  // and standard error through the members.
  std::string Run(const std::string& batch) {
    fs::path in = dir_ / "in.json", out = dir_ / "out.json", err = dir_ / "err.txt";
    std::ofstream(in, std::ios::binary) << batch;
    std::string cmd = "cd '" + dir_.string() + "' && '" + QM_CROSSPROBE + "' < '" + in.string() + "' > '" +
                      out.string() + "' 2> '" + err.string() + "'";
    int rc = std::system(cmd.c_str());
    status_ = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    err_ = slurp(err);
    return slurp(out);
  }

  fs::path dir_;
  int status_ = -1;
  std::string err_;
};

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
    std::string out = Run(R"([{"id":"d","mode":"from-semantic-document","target":"go","code":)" + quoted(c.document) +
                          "}]");
    EXPECT_EQ(status_, 0) << c.document << ": " << err_;
    EXPECT_EQ(out, R"([{"id":"d","error":")" + c.error + "\"}]\n") << c.document;
  }
}

}  // namespace
