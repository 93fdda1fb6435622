/*
 * Checks a universal AST document in three steps: the number of relations, then repeated
 * relations, then the semantic kinds of its nodes. The count comes first so that the relation
 * table built next has a bounded size. Kinds are looked up in a set assembled once per process
 * from the direct structure table, the frontend tables, the contract roles and the basis. The
 * first violation found ends the check.
 */
#include "backend/uast/outside_document.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "backend/semantic/frontend_constructs.h"
#include "backend/uast/basis.h"
#include "backend/uast/direct_tables.h"
#include "support/format.h"

namespace qm {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// "ForeignDeclCall" as a semantic kind is written "foreign_decl_call".
std::string Snake(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') {
      // Each capital starts a new word, except that nothing precedes the first letter: "IRFact"
      // becomes "i_r_fact".
      if (!out.empty()) out += '_';
      out += static_cast<char>(c - 'A' + 'a');
    } else {
      out += c;
    }
  }
  return out;
}

// The semantic kinds the system knows, built once.
const std::unordered_set<std::string>& knownSemanticKinds() {
  // The set is allocated once and never deleted, so it stays usable while other static objects are
  // being destroyed.
  static const auto* const kinds = [] {
    auto* out = new std::unordered_set<std::string>();
    for (const DirectStructureRow& row : directSemanticStructure) out->insert(std::string(row.SemanticKind));
    for (const frontendFactCrosswalkEntry& entry : frontendFactCrosswalk()) {
      out->insert(std::string(entry.UASTKind));
      out->insert(std::string(entry.Construct));
    }
    for (const FrontendConstructExecutionRow& row : frontendConstructExecution()) {
      out->insert(std::string(row.Construct));
    }
    // A node that carries a contract is of the contract family's kind.
#define QM_CONTRACT_FAMILY(Enum, Kind, Role, Payload, Group, Flags) out->insert(Role);
#include "backend/uast/contract_family.def"
#undef QM_CONTRACT_FAMILY
    if (!loadUniversalASTBasis()) {
      for (const std::string& structural : uastEmbedded().Basis.StructuralKinds) {
        // Both spellings are accepted, so a structural kind "TupleExpr" is known as "tupleexpr"
        // and as "tuple_expr".
        out->insert(Lower(structural));
        out->insert(Snake(structural));
      }
    }
    return out;
  }();
  return *kinds;
}

}  // namespace

Error checkOutsideUniversalAST(const UniversalASTDocument& document, std::size_t max_relations) {
  const std::vector<UniversalASTRelation>& relations = document.Relations;
  if (relations.size() > max_relations) {
    return Errorf("universal AST holds %d relations, more than %d", static_cast<uint64_t>(relations.size()),
                  static_cast<uint64_t>(max_relations));
  }
  // Relations equal in kind, source and target; the attributes are compared
  // only among those.
  std::unordered_map<std::string, std::vector<std::size_t>> bySite;
  bySite.reserve(relations.size());
  for (std::size_t i = 0; i < relations.size(); ++i) {
    const UniversalASTRelation& r = relations[i];
    // The null characters keep neighbouring parts from running together: source 1 with domain "2x"
    // and source 12 with domain "x" would otherwise both read "12x".
    std::string key = r.Kind;
    key.push_back('\0');
    key += std::to_string(r.From);
    key.push_back('\0');
    key += r.To.Domain;
    key.push_back('\0');
    key += r.To.ID;
    std::vector<std::size_t>& same = bySite[std::move(key)];
    // Only relations of the same site are compared, so the attribute comparison stays rare. If
    // relations 2 and 5 are equal, the error says that 5 repeats 2.
    for (std::size_t earlier : same) {
      if (relations[earlier].Attributes == r.Attributes) {
        return Errorf("relation %d repeats relation %d (%q from node %d to %s %q)", static_cast<uint64_t>(i),
                      static_cast<uint64_t>(earlier), r.Kind, r.From, r.To.Domain, r.To.ID);
      }
    }
    same.push_back(i);
  }
  const std::unordered_set<std::string>& known = knownSemanticKinds();
  for (const UniversalASTNode& node : document.Nodes) {
    auto kind = node.Fields.find("kind");
    // A missing kind, or one that is not text, is passed over here and is no error of this check.
    if (kind == node.Fields.end() || !kind->second.is_string()) continue;
    if (known.count(kind->second.text()) == 0) {
      return Errorf("node %d semantic kind %q is no kind of the universal AST basis", node.ID, kind->second.text());
    }
  }
  return Error();
}

}  // namespace qm
