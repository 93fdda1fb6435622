// End-to-end: the document reader scans a document's typed operations before
// anything else, so a malformed typed operation is refused with its own text
// even when the schema would be refused too.
#include <gtest/gtest.h>

#include <string>

#include "../testing/crossprobe_run.h"

namespace {

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// A document of schema version 2 (which the reader refuses) whose root holds
// one expression statement.
std::string document(const std::string& expression) {
  return R"({"schema_version":2,"schema":"zendro.semantic-program","root":{"id":0,"kind":"block","statements":[)"
         R"({"id":1,"kind":"expression","expression":)" +
         expression + "}]}}";
}

const char kI32[] = R"({"kind":"integer","bits":32,"signed":true,"type_origin":"explicit"})";

class CrossprobeTypedRequirements : public qm::testutil::ScratchDirTest {};

TEST_F(CrossprobeTypedRequirements, RefusedBeforeTheSchema) {
  const std::string i32 = kI32;
  auto typed = [&](const std::string& name, const std::string& arguments) {
    return R"({"id":2,"kind":"typed_operation","typed_operation":{"name":")" + name + R"(","type":)" + i32 +
           R"(},"arguments":)" + arguments + "}";
  };
  const std::string ident = R"({"value":{"id":3,"kind":"identifier","name":"a"}})";
  struct Case {
    std::string expression;
    std::string error;  // JSON-escaped as in the response
  };
  const Case cases[] = {
      {typed("integer.pow", "[" + ident + "," + ident + "]"), R"(unsupported typed operation \"integer.pow\")"},
      {typed("integer.add", "[" + ident + "]"), "integer.add expects 2 operands, got 1"},
      {typed("integer.add", "[" + ident + R"(,{"missing":true}])"), "missing operation operand"},
      {R"({"id":2,"kind":"function","function":{"parameters":[{"id":3,"name":"s","passing":"value",)"
       R"("type":{"kind":"string"}}],"body":{"id":4,"kind":"block"}}})",
       "invalid fixed-width integer type"},
      // Well-formed typed operations leave the schema to refuse the document.
      {typed("integer.add", "[" + ident + "," + ident + "]"),
       R"(unsupported semantic document schema \"zendro.semantic-program\" version 2)"},
  };
  for (const Case& c : cases) {
    qm::testutil::CrossprobeResult r =
        Run(R"([{"id":"d","mode":"from-semantic-document","target":"go","code":)" + quoted(document(c.expression)) +
            "}]");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, R"([{"id":"d","error":")" + c.error + "\"}]\n") << c.expression;
  }
}

}  // namespace
