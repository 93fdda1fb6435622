// The fact aliases of the fact audits: for each of the twenty facts an audit
// can ask about, the node field or attribute names that state it, in the
// order they are tried. Built once at start-up, read-only afterwards.
#pragma once

#include <string_view>
#include <vector>

namespace qm {

struct AuditFactAliasRow {
  std::string_view Fact;
  std::vector<std::string_view> Aliases;
};

// The 20 rows, in the fixed fact order.
const std::vector<AuditFactAliasRow>& auditFactAliases();

// The aliases of a fact (exact name), or null for a fact without an entry.
const std::vector<std::string_view>* auditFactAliasesOf(std::string_view fact);

}  // namespace qm
