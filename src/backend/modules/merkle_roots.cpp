/*
 * Digests a program's universal AST by hashing JSON text with SHA-256. MerkleRoots encodes five
 * views of the document first and hashes them only once all have been encoded, so a failure
 * returns the error and no partial set of roots. hashCanonicalUAST stands apart: it hashes the
 * plain Marshal text with no tag, so its result is not comparable with ProgramRoot.
 */
#include "backend/modules/merkle_roots.h"

#include "support/hash.h"
#include "support/json.h"

namespace qm {

namespace {

// The part's JSON re-encoded canonically (the plain text when that fails).
template <class T>
Result<std::string> PartJSON(const T& part) {
  std::string text;
  if constexpr (json::detail::IsListOrMap<T>::value) {
    if (part.empty()) return std::string("null");
  }
  QM_TRY_ASSIGN(text, json::Marshal(part));
  auto canonical = json::CanonicalJSONBytes(text);
  return canonical.ok() ? *canonical : text;
}

std::string Root(std::string_view tag, const std::string& json_text) {
  std::string input;
  input.reserve(tag.size() + 1 + json_text.size());
  input.append(tag);
  // The zero byte ends the tag: without it, tag "ab" with text "c" and tag "a" with text "bc"
  // would hash alike.
  input.push_back('\0');
  input.append(json_text);
  return "sha256:" + Sha256Hex(input);
}

}  // namespace

Result<SFPCTreeRoots> SFPCQuery::MerkleRoots() const {
  if (program == nullptr || !program->UniversalAST) return Error::New("missing canonical UAST");
  const UniversalASTDocument& document = *program->UniversalAST;
  // Works on a copy, since the program's own document must keep its Surface.
  UniversalASTDocument without_surface = document;
  without_surface.Surface.reset();
  QM_TRY_ASSIGN(std::string whole, PartJSON(without_surface));
  QM_TRY_ASSIGN(std::string nodes, PartJSON(document.Nodes));
  QM_TRY_ASSIGN(std::string types, PartJSON(document.TypeTable));
  QM_TRY_ASSIGN(std::string relations, PartJSON(document.Relations));
  QM_TRY_ASSIGN(std::string contracts, PartJSON(document.Contracts));
  SFPCTreeRoots roots;
  roots.ProgramRoot = Root("program", whole);
  roots.NodeRoot = Root("nodes", nodes);
  roots.TypeRoot = Root("types", types);
  roots.RelationRoot = Root("relations", relations);
  roots.ContractRoot = Root("contracts", contracts);
  return roots;
}

std::string hashCanonicalUAST(const UniversalASTDocument* document) {
  if (document == nullptr) return "";
  auto text = json::Marshal(*document);
  if (!text.ok()) return "";
  return Sha256Hex(*text);
}

}  // namespace qm
