// Small documents for the UAST tests: a new document with nodes of a given
// structural kind and semantic fields, syntax children and other relations.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backend/uast/construct.h"
#include "backend/uast/document.h"
#include "support/json.h"

namespace qm::testuast {

inline json::Value Text(std::string s) { return json::Value::String(std::move(s)); }
inline json::Value Int(int64_t i) { return json::Value::Int(i); }

// A parsed JSON value (the test fails on a broken literal).
inline json::Value J(std::string_view text) {
  auto v = json::Parse(text, json::ParseOptions{true, 1000});
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// A new document for `language` (the test fails when it cannot be made).
inline UniversalASTDocument NewDoc(std::string_view language = "python") {
  auto doc = NewUniversalASTDocument(language);
  EXPECT_TRUE(doc.ok()) << doc.error().Text();
  return doc.ok() ? *doc : UniversalASTDocument{};
}

// A node with this id, structural kind and fields (mask left for the check).
inline UniversalASTNode Node(int64_t id, std::string kind, JSONMap fields = {}, std::vector<std::string> facets = {}) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(kind);
  n.SemanticFacets = std::move(facets);
  n.Fields = std::move(fields);
  return n;
}

inline UniversalASTRelation Rel(std::string kind, int64_t from, std::string domain, std::string id,
                                JSONMap attributes = {}) {
  UniversalASTRelation r;
  r.Kind = std::move(kind);
  r.From = from;
  r.To = {std::move(domain), std::move(id)};
  r.Attributes = std::move(attributes);
  return r;
}

// A "syntax.child" relation with a role and, when not negative, an ordinal.
inline UniversalASTRelation Child(int64_t parent, int64_t child, std::string role, int64_t ordinal = -1) {
  JSONMap attributes{{"role", Text(std::move(role))}};
  if (ordinal >= 0) attributes.emplace("ordinal", Int(ordinal));
  return Rel("syntax.child", parent, "node", std::to_string(child), std::move(attributes));
}

// A gzip stream of `data` (a member per entry of `members`, concatenated).
inline std::string Gzip(const std::vector<std::string>& members) {
  std::string out;
  for (const std::string& data : members) {
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string buf(deflateBound(&zs, data.size()) + 64, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(buf.data());
    zs.avail_out = static_cast<uInt>(buf.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    buf.resize(zs.total_out);
    deflateEnd(&zs);
    out += buf;
  }
  return out;
}

}  // namespace qm::testuast
