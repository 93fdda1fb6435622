/*
 * Turns the compiled-in rule table into rule objects, attaches the function that performs each
 * rewrite, and implements those rewrites. A request for the rules copies the cached rows, gives
 * the first three direct rewrites by position, and then lets the contract-family binding override
 * any rule whose id has a projection. The rewrites share one path: find the node by id, decode its
 * operation field into a record, change the record, and encode it back into the node.
 */
#include "backend/lowering/lowering_rules.h"

#include "backend/uast/node_decode.h"
#include "support/csv.h"
#include "support/fault.h"
#include "support/format.h"
#include "support/json.h"

namespace qm::embedded {
std::string_view lowering_rules();
}

namespace qm {

namespace {

// Splits at semicolons and keeps empty items: "a;b" gives two, "a;" gives "a" and an empty string,
// while an empty cell gives no items at all.
std::vector<std::string> listCell(const std::string& cell) {
  std::vector<std::string> out;
  if (cell.empty()) return out;
  size_t pos = 0;
  while (true) {
    size_t end = cell.find(';', pos);
    out.push_back(cell.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return out;
}

// Accepts decimal digits only, so a sign or a blank stops the program. An empty cell counts as 0.
int64_t numberCell(const std::string& cell) {
  int64_t value = 0;
  for (char c : cell) {
    if (c < '0' || c > '9') Fault("lowering rule table: bad complexity " + cell);
    value = value * 10 + (c - '0');
  }
  return value;
}

// The rules as the table declares them, before binding. The table is fixed
// data: a malformed row is a broken build.
std::vector<UniversalLoweringRule> declaredRules() {
  // The table is parsed on the first call only. The function returns a copy, so callers can bind
  // and edit rules without touching the cached list.
  static const std::vector<UniversalLoweringRule>* const rules = [] {
    csv::Options options;
    options.comment = '#';
    options.fields_per_record = 8;
    auto records = csv::Read(embedded::lowering_rules(), options);
    if (!records.ok()) Fault("lowering rule table: " + records.error().Text());
    auto* out = new std::vector<UniversalLoweringRule>();
    bool header = true;
    for (const csv::Record& row : *records) {
      if (header) {
        header = false;
        continue;
      }
      UniversalLoweringRule rule;
      rule.ID = row[0];
      rule.SourceSemantic = row[1];
      rule.ResultSemantics = listCell(row[2]);
      rule.RequiredTypes = listCell(row[3]);
      rule.RequiredEffects = listCell(row[4]);
      rule.RequiredContracts = listCell(row[5]);
      rule.ComplexityBefore = numberCell(row[6]);
      rule.ComplexityAfter = numberCell(row[7]);
      // The table has no column for this. The family contract compiler calls a rule productive
      // only when this value is exactly "EXACT".
      rule.PreservationClass = "EXACT";
      out->push_back(std::move(rule));
    }
    return out;
  }();
  return *rules;
}

// The node whose id is `node_id`. Ids are not positions: a document may
// have gaps or any order, so the node is looked up by its id.
Result<UniversalASTNode*> nodeByID(UniversalASTDocument& document, int64_t node_id) {
  for (UniversalASTNode& node : document.Nodes) {
    // The pointer aims into the document's node list, so it holds only until that list grows or is
    // reordered. With repeated ids the first node wins.
    if (node.ID == node_id) return &node;
  }
  return Errorf("node %d out of range", node_id);
}

Result<universalOperationRecord> readOperation(const UniversalASTNode& node) {
  universalOperationRecord record;
  auto it = node.Fields.find("operation");
  if (it == node.Fields.end()) return record;
  QM_TRY(json::Decode(it->second, record, json::DecodeMode::Lenient));
  return record;
}

Error storeOperation(UniversalASTNode& node, const universalOperationRecord& record) {
  QM_TRY_ASSIGN(std::string text, json::Marshal(record));
  // The field holds a JSON value rather than text, so the encoded record is parsed back. The node
  // is assigned only after both steps succeed, so a failure leaves its old operation in place.
  QM_TRY_ASSIGN(json::Value value, json::Parse(text));
  node.Fields["operation"] = std::move(value);
  return {};
}

}  // namespace

Error lowerUnaryIdentity(UniversalASTDocument& document, int64_t node_id) {
  QM_TRY_ASSIGN(UniversalASTNode * node, nodeByID(document, node_id));
  QM_TRY_ASSIGN(universalOperationRecord record, readOperation(*node));
  // Either sign of identity is enough, so a node already marked by this rewrite matches again, and
  // a second run changes nothing more.
  if (record.Operator != "+" && record.Semantics.Operation != "identity") {
    return Errorf("identity rule does not match node %d", node_id);
  }
  record.Semantics.Operation = "identity";
  if (record.Operator.empty()) record.Operator = "+";
  return storeOperation(*node, record);
}

Error lowerConditionalMarker(UniversalASTDocument& document, int64_t node_id) {
  QM_TRY_ASSIGN(UniversalASTNode * node, nodeByID(document, node_id));
  QM_TRY_ASSIGN(universalOperationRecord record, readOperation(*node));
  // There is no match test here: any node with the id is marked, so choosing a fitting node is up
  // to the caller.
  record.Semantics.Operation = "if";
  return storeOperation(*node, record);
}

Error lowerContractFamilyMarker(UniversalASTDocument& document, int64_t node_id, const std::string& family,
                                const std::string& kernel, const std::string& canonical_op, bool executable) {
  (void)executable;
  QM_TRY_ASSIGN(UniversalASTNode * node, nodeByID(document, node_id));
  QM_TRY_ASSIGN(universalOperationRecord record, readOperation(*node));
  // Must come before the operation is overwritten, or the former name is lost. Since a filled
  // semantic id is kept, applying a second family marker still preserves the first name.
  if (record.SemanticID.empty()) record.SemanticID = record.Semantics.Operation;
  record.Semantics.Operation = canonical_op;
  // Stored before the attributes are set, so a failed encoding returns with the node untouched.
  QM_TRY(storeOperation(*node, record));
  node->Attributes["lowering.primitive_family"] = json::Value::String(family);
  node->Attributes["lowering.kernel_class"] = json::Value::String(kernel);
  return {};
}

void bindContractFamilyRulesWith(std::vector<UniversalLoweringRule>& rules, const ContractProjectionLookup& lookup) {
  for (UniversalLoweringRule& rule : rules) {
    auto [projection, found] = lookup(rule.ID);
    // A rule without a projection keeps whatever status and applier it had, including those set by
    // position in UniversalLoweringRules.
    if (!found) continue;
    rule.PrimitiveFamily = projection.Family;
    rule.KernelClass = projection.Kernel;
    if (projection.Executable && !projection.CanonicalOp.empty()) {
      rule.Implemented = true;
      rule.EvidenceStatus = "MATRIX_FAMILY_EXECUTABLE";
      // The strings are captured by value because the projection is local to this iteration, while
      // the applier lives on in the rule and its copies.
      rule.Applier = [family = projection.Family, kernel = projection.Kernel, op = projection.CanonicalOp,
                      executable = projection.Executable](UniversalASTDocument& document, int64_t node_id) {
        return lowerContractFamilyMarker(document, node_id, family, kernel, op, executable);
      };
    } else {
      // Implemented is set in both branches, so it does not show that a rule can rewrite.
      // ValidationOnly is what marks this case.
      rule.Implemented = true;
      rule.EvidenceStatus = "VALIDATION_ONLY";
      rule.ValidationOnly = true;
    }
  }
}

void bindContractFamilyRules(std::vector<UniversalLoweringRule>& rules) {
  bindContractFamilyRulesWith(rules, [](std::string_view id) { return contractProjection(id); });
}

std::vector<UniversalLoweringRule> UniversalLoweringRules() {
  std::vector<UniversalLoweringRule> rules = declaredRules();
  // These three are chosen by row position, not by id: row 0 gets the identity rewrite, rows 1 and
  // 2 the conditional marker. Reordering the table would hand them to other rules.
  for (size_t i = 0; i < rules.size() && i < 3; ++i) {
    rules[i].Implemented = true;
    rules[i].EvidenceStatus = "IMPLEMENTED";
    rules[i].Applier = i == 0 ? LoweringApplier(lowerUnaryIdentity) : LoweringApplier(lowerConditionalMarker);
  }
  // Runs last, so a projection for one of the first three ids replaces the evidence status set
  // above, and the applier as well when it is executable.
  bindContractFamilyRules(rules);
  return rules;
}

}  // namespace qm
