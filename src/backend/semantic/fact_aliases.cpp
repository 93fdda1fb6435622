/*
 * Maps a fact name to the names under which a node may state it, using one fixed table and an
 * exact lookup over it. The table is built on the first call of auditFactAliases, which the lookup
 * itself goes through, so no set-up step is needed.
 */
#include "backend/semantic/fact_aliases.h"

namespace qm {

const std::vector<AuditFactAliasRow>& auditFactAliases() {
  // Allocated once and never freed, so references and pointers into the rows stay valid even while
  // other static objects are destroyed at exit.
  static const auto* const rows = new std::vector<AuditFactAliasRow>{
      {"callable_signature", {"type_ref", "type_shape", "signature", "function_type"}},
      {"function_value_signature", {"type_ref", "type_shape", "signature", "function_type"}},
      {"receiver_contract", {"receiver", "receiver_type", "self", "this"}},
      {"multiple_results", {"results", "result_types", "return_types"}},
      {"external_symbol_identity", {"symbol", "linkage", "external_symbol"}},
      {"calling_convention", {"calling_convention", "abi"}},
      {"argument_passing", {"parameters", "arguments", "parameter_types", "pass_mode"}},
      {"aggregate_element_type", {"element_type", "element", "type_ref"}},
      {"aggregate_layout_constraints", {"layout", "alignment", "offset", "field_order", "type_shape"}},
      {"dynamic_bounds", {"bounds", "length", "dynamic_length", "shape"}},
      {"array_slice_distinction", {"array", "slice", "view", "collection"}},
      {"width_signedness", {"bits", "signed", "integer_width", "type_ref"}},
      {"overflow_policy", {"overflow", "error_model", "semantics"}},
      {"ownership_borrowing", {"ownership", "borrow", "aliasing", "pointer"}},
      {"lifetime_cleanup", {"lifetime", "cleanup", "destructor", "defer"}},
      {"dispatch", {"dispatch", "virtual", "dynamic_dispatch"}},
      {"exceptions", {"exception", "throws", "handler", "error_model"}},
      {"synchronization", {"atomic", "memory_order", "synchronization", "mutex"}},
      {"async", {"async", "await", "cancellation", "scheduler"}},
      {"module_declaration_identity", {"module", "declaration", "symbol", "visibility"}},
  };
  return *rows;
}

const std::vector<std::string_view>* auditFactAliasesOf(std::string_view fact) {
  for (const AuditFactAliasRow& row : auditFactAliases()) {
    // The match is exact and case-sensitive: "async" finds its row, while "Async" or "await",
    // which is only an alias, falls through to null.
    if (row.Fact == fact) return &row.Aliases;
  }
  return nullptr;
}

}  // namespace qm
