// Content digests of a program's universal AST: the five Merkle roots (the
// whole document without its source surface, and its nodes, type table,
// relations and textual contracts, each over its canonical JSON behind a
// tag and one zero byte) and the UAST digest the route trace records.
#pragma once

#include <string>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// Five roots, each "sha256:" and 64 lower-case hexadecimal digits.
struct SFPCTreeRoots {
  std::string ProgramRoot;
  std::string NodeRoot;
  std::string TypeRoot;
  std::string RelationRoot;
  std::string ContractRoot;
};

struct SFPCQuery {
  const SemanticProgram* program = nullptr;

  // "missing canonical UAST" without a program or a universal AST; the JSON
  // writer's error for a part it cannot write (a non-finite number). An
  // empty list part digests as null, as the document writes it.
  Result<SFPCTreeRoots> MerkleRoots() const;
};

// The lower-case hexadecimal SHA-256 of the document's compact JSON encoding
// in declared member order; empty for no document or when the encoding fails.
std::string hashCanonicalUAST(const UniversalASTDocument* document);

}  // namespace qm
