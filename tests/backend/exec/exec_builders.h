// Small hand-built documents for the execution tests: nodes whose structural
// kind follows their semantic kind, syntax children with ordinals counted per
// parent, and a finish step that fills the derived fields and relations the
// graph build recomputes, so that a document is consistent unless a test
// changes it afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "backend/uast/construct.h"
#include "backend/uast/crosswalk.h"
#include "backend/uast/derived_relations.h"
#include "backend/uast/direct_tables.h"
#include "backend/uast/document.h"
#include "support/json.h"

namespace qm::testexec {

inline json::Value Text(std::string s) { return json::Value::String(std::move(s)); }
inline json::Value Int(int64_t i) { return json::Value::Int(i); }

inline json::Value J(std::string_view text) {
  auto v = json::Parse(text, json::ParseOptions{true, 1000});
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Closures and consumer checks that change and refuse nothing.
inline ExecutionGraphServices Doubles() {
  return {[](UniversalASTDocument*) { return Error(); }, [](UniversalASTDocument*) { return Error(); },
          [](const UniversalASTDocument*) { return Error(); }};
}

class DocBuilder {
 public:
  explicit DocBuilder(std::string_view language = "go") {
    auto doc = NewUniversalASTDocument(language);
    EXPECT_TRUE(doc.ok()) << doc.error().Text();
    if (doc.ok()) doc_ = *doc;
    doc_.Projection = "frontend_facts.v1";
  }

  // A node of semantic kind `kind`, its structural kind from the direct table.
  int64_t Add(int64_t id, const std::string& kind, JSONMap fields = {}) {
    auto structural = directStructuralKind(kind);
    return AddAs(id, structural ? std::string(*structural) : std::string("OperationExpr"), kind, std::move(fields));
  }

  int64_t AddAs(int64_t id, const std::string& structural, const std::string& kind, JSONMap fields = {}) {
    UniversalASTNode node;
    node.ID = id;
    node.StructuralKind = structural;
    if (!kind.empty()) fields.emplace("kind", Text(kind));
    node.Fields = std::move(fields);
    doc_.Nodes.push_back(std::move(node));
    return id;
  }

  void Child(int64_t parent, int64_t child, const std::string& role, JSONMap extra = {}) {
    extra.emplace("role", Text(role));
    extra.emplace("ordinal", Int(ordinals_[parent]++));
    UniversalASTRelation r;
    r.Kind = "syntax.child";
    r.From = parent;
    r.To = {"node", std::to_string(child)};
    r.Attributes = std::move(extra);
    doc_.Relations.push_back(std::move(r));
  }

  void Metadata(const std::string& key, const std::string& value) { doc_.Metadata[key] = value; }

  // Checks the document and fills its derived fields and relations.
  UniversalASTDocument Finish() {
    Error err = validateUniversalASTDocument(&doc_);
    EXPECT_FALSE(err) << err.Text();
    err = materializeUniversalCrosswalkFields(doc_);
    EXPECT_FALSE(err) << err.Text();
    appendUniversalEvidenceRelations(doc_, {}, doc_.Evidence);
    return doc_;
  }

  UniversalASTDocument& doc() { return doc_; }

 private:
  UniversalASTDocument doc_;
  std::map<int64_t, int64_t> ordinals_;
};

inline Result<std::unique_ptr<uastExecutionGraph>> Build(UniversalASTDocument& doc) {
  return newUASTExecutionGraph(&doc, Doubles());
}

inline std::string BuildError(UniversalASTDocument& doc) {
  auto g = Build(doc);
  return g.ok() ? std::string("ok") : g.error().Text();
}

}  // namespace qm::testexec
