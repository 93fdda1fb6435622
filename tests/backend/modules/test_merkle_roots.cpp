// The Merkle roots of a program's universal AST and the UAST digest of the
// route trace.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../uast/uast_builders.h"
#include "backend/modules/merkle_roots.h"
#include "backend/uast/surface.h"
#include "support/hash.h"

namespace qm {
namespace {

using namespace testuast;

// Takes the document by value and moves it into the program, so a test can go on changing the
// document it passed without touching this program's node and relation lists.
std::shared_ptr<SemanticProgram> Program(UniversalASTDocument doc) {
  auto program = std::make_shared<SemanticProgram>();
  program->UniversalAST = std::make_shared<UniversalASTDocument>(std::move(doc));
  return program;
}

// Types and contracts stay empty here, which is what makes the fixed "null" and "{}" inputs in the
// tests below correct. Adding either to this document would break those expectations.
UniversalASTDocument Doc() {
  UniversalASTDocument doc = NewDoc("python");
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}), Node(1, "CallExpr", {{"name", Text("print")}})};
  doc.Relations = {Child(0, 1, "statement", 0)};
  return doc;
}

// A failed query is recorded with EXPECT and yields empty roots, because ASSERT can't be used in a
// function that returns a value. The local program must stay alive during the query, which holds
// only a raw pointer to it.
SFPCTreeRoots Roots(const UniversalASTDocument& doc) {
  auto program = Program(doc);
  auto roots = SFPCQuery{program.get()}.MerkleRoots();
  EXPECT_TRUE(roots.ok()) << roots.error().Text();
  return roots.ok() ? *roots : SFPCTreeRoots{};
}

// The tag keeps equal JSON apart: an empty node list and an empty type table both digest "null"
// but get different roots. The zero byte is pushed as a character, since appending it as a C
// string would add nothing.
std::string Expected(std::string_view tag, std::string_view json) {
  std::string input(tag);
  input.push_back('\0');
  input.append(json);
  return "sha256:" + Sha256Hex(input);
}

// A query without a program and a program without a document end in the same error.
TEST(MerkleRoots, MissingCanonicalUAST) {
  SemanticProgram plain;
  for (const SFPCQuery& q : {SFPCQuery{}, SFPCQuery{&plain}}) {
    auto roots = q.MerkleRoots();
    ASSERT_FALSE(roots.ok());
    EXPECT_EQ(roots.error().Text(), "missing canonical UAST");
  }
}

TEST(MerkleRoots, EachRootCoversItsPart) {
  UniversalASTDocument doc = Doc();
  SFPCTreeRoots base = Roots(doc);
  for (const std::string* root :
       {&base.ProgramRoot, &base.NodeRoot, &base.TypeRoot, &base.RelationRoot, &base.ContractRoot}) {
    // 71 is the 7 characters of "sha256:" plus the 64 hex digits of the digest.
    EXPECT_EQ(root->size(), 71u);
    EXPECT_EQ(root->rfind("sha256:", 0), 0u);
  }
  // The digest inputs: tag, one zero byte, canonical JSON of the part.
  EXPECT_EQ(base.ContractRoot, Expected("contracts", "{}"));
  // An empty type table is written as null, while empty contracts are written as an empty object.
  EXPECT_EQ(base.TypeRoot, Expected("types", "null"));
  // Canonical JSON sorts the keys at each level, so "attributes" comes first and "ordinal"
  // precedes "role". The source is the number 0, but the target id is the string "1".
  EXPECT_EQ(base.RelationRoot,
            Expected("relations", R"([{"attributes":{"ordinal":0,"role":"statement"},"from":0,"kind":"syntax.child",)"
                                  R"("to":{"domain":"node","id":"1"}}])"));
  EXPECT_NE(base.NodeRoot, Expected("nodes", "[]"));

  struct Change {
    const char* name;
    std::function<void(UniversalASTDocument&)> apply;
    bool program, nodes, types, relations, contracts;  // which roots change
  };
  // The flags are compared with "root differs from base", so a false flag is a check too: it
  // demands that the root stays the same.
  const Change changes[] = {
      {"source surface only",
       [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "print(1)\n"));
       },
       false, false, false, false, false},
      {"one node field", [](UniversalASTDocument& d) { d.Nodes[1].Fields["name"] = Text("len"); }, true, true, false,
       false, false},
      {"a relation", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "0")); }, true,
       false, false, true, false},
      {"a type",
       [](UniversalASTDocument& d) {
         SemanticType type;
         type.Kind = "int";
         d.TypeTable.push_back({0, type});
       },
       true, false, true, false, false},
      {"a textual contract", [](UniversalASTDocument& d) { d.Contracts.Requires = {"x > 0"}; }, true, false, false,
       false, true},
      {"the contract table",
       [](UniversalASTDocument& d) {
         // The contract root covers the textual contracts only; a change to the reference table
         // shows in the program root alone.
         d.ContractRefs.push_back({0, 0, "r"});
       },
       true, false, false, false, false},
      {"metadata", [](UniversalASTDocument& d) { d.Metadata["k"] = "v"; }, true, false, false, false, false},
  };
  for (const Change& c : changes) {
    // Each row starts from a fresh copy, so changes don't add up from row to row.
    UniversalASTDocument changed = doc;
    c.apply(changed);
    SFPCTreeRoots r = Roots(changed);
    EXPECT_EQ(r.ProgramRoot != base.ProgramRoot, c.program) << c.name;
    EXPECT_EQ(r.NodeRoot != base.NodeRoot, c.nodes) << c.name;
    EXPECT_EQ(r.TypeRoot != base.TypeRoot, c.types) << c.name;
    EXPECT_EQ(r.RelationRoot != base.RelationRoot, c.relations) << c.name;
    EXPECT_EQ(r.ContractRoot != base.ContractRoot, c.contracts) << c.name;
  }
  // The program's own document keeps its surface.
  UniversalASTDocument with_surface = doc;
  // The surface has to be left out of the digest without clearing it on the program's shared
  // document, so the pointer is checked again after the query.
  with_surface.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "x\n"));
  auto program = Program(with_surface);
  ASSERT_TRUE(SFPCQuery{program.get()}.MerkleRoots().ok());
  EXPECT_TRUE(program->UniversalAST->Surface);
}

TEST(MerkleRoots, EmptyListsDigestAsNull) {
  UniversalASTDocument doc = Doc();
  doc.Nodes.clear();
  doc.Relations.clear();
  SFPCTreeRoots r = Roots(doc);
  EXPECT_EQ(r.NodeRoot, Expected("nodes", "null"));
  EXPECT_EQ(r.RelationRoot, Expected("relations", "null"));
}

TEST(MerkleRoots, APartTheWriterCannotWriteFails) {
  UniversalASTDocument doc = Doc();
  // NaN has no JSON form. The facet belongs to none of the four part roots, yet the whole query
  // fails and passes on the writer's error unchanged.
  doc.LanguageFacet = matrix::Vector(std::vector<double>{std::nan("")});
  auto program = Program(doc);
  auto roots = SFPCQuery{program.get()}.MerkleRoots();
  ASSERT_FALSE(roots.ok());
  EXPECT_EQ(roots.error().Text(), "json: unsupported value: NaN");
}

TEST(HashCanonicalUAST, DeclaredMemberOrder) {
  EXPECT_EQ(hashCanonicalUAST(nullptr), "");
  UniversalASTDocument doc = Doc();
  std::string declared = *json::Marshal(doc);
  EXPECT_EQ(hashCanonicalUAST(&doc), Sha256Hex(declared));
  EXPECT_EQ(hashCanonicalUAST(&doc), hashCanonicalUAST(&doc));
  // The digest is taken over the members in declared order. Sorting the keys first would give a
  // different digest for the same document.
  EXPECT_NE(hashCanonicalUAST(&doc), Sha256Hex(*json::CanonicalJSONBytes(declared)));
  EXPECT_EQ(declared.rfind("{\"schema_version\":", 0), 0u);
  // Infinity can't be written as JSON either. The failure comes back as an empty string, the same
  // result as for a null document.
  doc.LanguageFacet = matrix::Vector(std::vector<double>{HUGE_VAL});
  EXPECT_EQ(hashCanonicalUAST(&doc), "");
}

}  // namespace
}  // namespace qm
