// Hand-built frontend facts for the pipeline tests: a facts record with the
// header of a new document, nodes with their computed field masks, syntax
// edges and other relations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backend/frontend/frontend_facts.h"
#include "backend/uast/construct.h"
#include "support/json.h"

namespace qm::testfacts {

inline json::Value J(std::string_view text) {
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  return v.ok() ? *v : json::Value();
}

// Facts with the header a new document for `language` carries.
inline FrontendSemanticFacts NewFacts(std::string_view language = "python") {
  auto doc = NewUniversalASTDocument(language);
  EXPECT_TRUE(doc.ok()) << doc.error().Text();
  FrontendSemanticFacts f;
  if (!doc.ok()) return f;
  f.SchemaVersion = doc->SchemaVersion;
  f.BasisSHA256 = doc->BasisSHA256;
  f.LanguageProfile = doc->LanguageProfile;
  f.LanguageFacet = doc->LanguageFacet;
  f.Projection = "frontend_facts.v1";
  f.Evaluation = "eager_left_to_right";
  f.ValueModel = "tagged_dynamic_binary64";
  f.IndexBase = 0;
  f.Origin.SourceLanguage = std::string(language);
  return f;
}

// A node with document id `id`, structural kind, semantic kind (the "kind"
// field) and further fields as JSON texts; its field mask is computed. The
// semantic id ("id" field) is `semantic_id`, the document id when not given,
// and left out when negative-one-less (nullopt with `no_semantic_id`).
inline UniversalASTNode MakeNode(int64_t id, std::string structural, std::string kind,
                                 std::map<std::string, std::string> fields = {},
                                 std::optional<int64_t> semantic_id = std::nullopt, bool no_semantic_id = false) {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(structural);
  if (!kind.empty()) n.Fields["kind"] = json::Value::String(std::move(kind));
  if (!no_semantic_id) n.Fields["id"] = json::Value::Int(semantic_id.value_or(id));
  for (const auto& [k, v] : fields) n.Fields[k] = J(v);
  auto mask = universalFieldMask(n);
  EXPECT_TRUE(mask.ok()) << (mask.ok() ? "" : mask.error().Text());
  if (mask.ok()) n.FieldMask = *mask;
  return n;
}

inline FrontendRelationFact RelFact(std::string kind, int64_t from, std::string domain, std::string id,
                                    JSONMap attributes = {}) {
  FrontendRelationFact r;
  r.Kind = std::move(kind);
  r.From = from;
  r.To = {std::move(domain), std::move(id)};
  r.Attributes = std::move(attributes);
  return r;
}

// A "syntax.child" fact with its role and ordinal in the attributes.
inline FrontendRelationFact ChildFact(int64_t parent, int64_t child, std::string role, int64_t ordinal = 0) {
  JSONMap attributes{{"role", json::Value::String(role)}, {"ordinal", json::Value::Int(ordinal)}};
  FrontendRelationFact r = RelFact("syntax.child", parent, "node", std::to_string(child), std::move(attributes));
  r.Role = std::move(role);
  r.Ordinal = ordinal;
  return r;
}

// The relations of a document as "kind from->domain:id" lines, in order.
template <class Doc>
std::string RelationLines(const Doc& doc) {
  std::string out;
  for (const auto& r : doc.Relations) {
    out += r.Kind + " " + std::to_string(r.From) + "->" + r.To.Domain + ":" + r.To.ID;
    auto role = r.Attributes.find("role");
    if (role != r.Attributes.end()) out += " " + role->second.text();
    auto ordinal = r.Attributes.find("ordinal");
    if (ordinal != r.Attributes.end()) out += "#" + ordinal->second.text();
    out += "\n";
  }
  return out;
}

// The compact JSON of a node's field, "-" when absent, "no node" without one.
template <class Doc>
std::string FieldText(const Doc& doc, int64_t id, const std::string& name) {
  for (const auto& n : doc.Nodes) {
    if (n.ID != id) continue;
    auto it = n.Fields.find(name);
    if (it == n.Fields.end()) return "-";
    auto text = json::Write(it->second);
    return text.ok() ? *text : "?";
  }
  return "no node";
}

}  // namespace qm::testfacts
