#include "backend/modules/graph_merge.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "backend/frontend/type_inference.h"
#include "backend/model/statement.h"
#include "backend/uast/contract_table.h"
#include "backend/uast/document.h"
#include "backend/uast/evidence.h"
#include "backend/uast/semantic_compat.h"
#include "backend/uast/semantic_document.h"
#include "support/format.h"
#include "support/json.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::TrimSpaceText;

// The integer at the start of `text` (optional sign, decimal digits).
std::optional<int64_t> LeadingInteger(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  uint64_t value = 0;
  const uint64_t limit = negative ? static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + 1
                                  : static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    uint64_t digit = static_cast<uint64_t>(text[i] - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  if (negative) return value == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(value);
  return static_cast<int64_t>(value);
}


// The contract's canonical payload stored back and its hash checked; the
// hash is the key by which contracts are shared.
Result<std::string> ContractKey(SemanticContract& contract) {
  QM_TRY_ASSIGN(std::string canonical, canonicalContractPayload(contract.Payload));
  QM_TRY_ASSIGN(contract.Payload, json::Parse(canonical));
  std::string hash = semanticContractHash(contract.Kind, canonical);
  if (!contract.Hash.empty() && contract.Hash != hash) {
    return Errorf("semantic contract %d hash does not match its canonical payload", contract.ID);
  }
  contract.Hash = hash;
  return hash;
}

// The numbered name spaces of a document that a join keeps apart: nodes,
// scopes and bindings. Each is referred to by a JSON integer in a field
// ("id", "scope_id", the elements of "binding_refs") or by a reference, a
// JSON object {"domain": ..., "id": ...} with the number as text (relation
// targets, and references held in fields such as "operands" or "callee").
enum class Space { Node, Scope, Binding };

std::optional<Space> SpaceOfDomain(std::string_view domain) {
  if (domain == "node") return Space::Node;
  if (domain == "scope") return Space::Scope;
  if (domain == "binding") return Space::Binding;
  return std::nullopt;
}

// Calls `visit(space, number)` for every numbered reference below `value`
// (the value itself included) and stores what it returns, when anything,
// in place of the number. Walks with an explicit stack.
template <typename Visit>
void EachReference(json::Value& value, Visit&& visit) {
  std::vector<json::Value*> stack{&value};
  while (!stack.empty()) {
    json::Value* at = stack.back();
    stack.pop_back();
    if (at->is_array()) {
      for (json::Value& item : at->items()) stack.push_back(&item);
      continue;
    }
    if (!at->is_object()) continue;
    json::Value* domain = at->Find("domain");
    json::Value* id = at->Find("id");
    if (domain != nullptr && domain->is_string() && id != nullptr) {
      if (auto space = SpaceOfDomain(domain->text())) {
        std::optional<int64_t> number =
            id->is_string() ? LeadingInteger(id->text()) : id->is_number() ? id->integer() : std::nullopt;
        if (number) {
          if (std::optional<int64_t> renumbered = visit(*space, *number)) {
            *id = id->is_string() ? json::Value::String(std::to_string(*renumbered)) : json::Value::Int(*renumbered);
          }
        }
      }
    }
    for (auto& [key, member] : at->members()) stack.push_back(&member);
  }
}

// Every numbered reference of one node: its own "id" aside, the scope, the
// bindings it refers to and the references its fields and attributes hold.
template <typename Visit>
void EachNodeReference(UniversalASTNode& node, Visit&& visit) {
  for (auto& [key, value] : node.Fields) {
    if (key == "id") continue;
    if (key == "scope_id") {
      if (auto scope = value.is_number() ? value.integer() : std::nullopt) {
        if (auto renumbered = visit(Space::Scope, *scope)) value = json::Value::Int(*renumbered);
      }
      continue;
    }
    if (key == "binding_refs" && value.is_array()) {
      for (json::Value& item : value.items()) {
        if (auto binding = item.is_number() ? item.integer() : std::nullopt) {
          if (auto renumbered = visit(Space::Binding, *binding)) item = json::Value::Int(*renumbered);
        }
      }
      continue;
    }
    EachReference(value, visit);
  }
  for (auto& [key, value] : node.Attributes) EachReference(value, visit);
}

// The numbered reference a relation targets, renumbered in place.
template <typename Visit>
void EachRelationReference(UniversalASTRelation& relation, Visit&& visit) {
  if (auto space = SpaceOfDomain(relation.To.Domain)) {
    if (auto target = LeadingInteger(relation.To.ID)) {
      if (auto renumbered = visit(*space, *target)) relation.To.ID = std::to_string(*renumbered);
    }
  }
  for (auto& [key, value] : relation.Attributes) EachReference(value, visit);
}

// A node that is a program's block: a "block" whose children (if any)
// are all statements.
bool IsProgramBlock(const UniversalASTNode& node) {
  auto kind = node.Fields.find("kind");
  return kind != node.Fields.end() && kind->second.is_string() && kind->second.text() == "block";
}

bool HasOnlyStatements(const UniversalASTDocument& document, int64_t root) {
  for (const UniversalASTRelation& relation : document.Relations) {
    if (relation.Kind != "syntax.child" || relation.From != root) continue;
    auto role = relation.Attributes.find("role");
    if (role == relation.Attributes.end() || !role->second.is_string() || role->second.text() != "statement") {
      return false;
    }
  }
  return true;
}

// The next number after `current`, or an error past the 64-bit range.
Result<int64_t> Next(int64_t current, std::string_view what) {
  if (current == std::numeric_limits<int64_t>::max()) return Errorf("module graph %s numbers overflow", what);
  return current + 1;
}

}  // namespace

std::vector<std::string> mergeModuleNames(const std::vector<std::string>& left,
                                          const std::vector<std::string>& right) {
  std::vector<std::string> out;
  std::set<std::string> seen;
  for (const auto* list : {&left, &right}) {
    for (const std::string& name : *list) {
      std::string trimmed = TrimSpaceText(name);
      if (trimmed.empty() || !seen.insert(trimmed).second) continue;
      out.push_back(std::move(trimmed));
    }
  }
  return out;
}

Error mergeCanonicalUniversalASTRaw(UniversalASTDocument* dst, const UniversalASTDocument* src) {
  if (dst == nullptr || src == nullptr || dst->Nodes.empty() || src->Nodes.empty()) {
    return Error::New("canonical module graph is empty");
  }
  // Contract schema.
  if (!dst->ContractSchema.empty() && !src->ContractSchema.empty() && dst->ContractSchema != src->ContractSchema) {
    return Errorf("cannot merge semantic contract schemas %q and %q", dst->ContractSchema, src->ContractSchema);
  }
  std::string schema = dst->ContractSchema.empty() ? src->ContractSchema : dst->ContractSchema;
  if ((!dst->ContractTable.empty() || !dst->ContractRefs.empty()) && schema != kSemanticContractSchemaV2) {
    return Errorf("unsupported destination semantic contract schema %q", schema);
  }
  if ((!src->ContractTable.empty() || !src->ContractRefs.empty()) &&
      src->ContractSchema != kSemanticContractSchemaV2) {
    return Errorf("unsupported source semantic contract schema %q", src->ContractSchema);
  }

  // Destination maxima, then the numbering of the source. Every number the
  // source uses, in every name space, moves past the destination's largest,
  // so no reference of the module reads as one of the program's (and none
  // of the program's as one of the module's).
  int64_t maxNode = -1;
  int64_t maxScope = -1;
  int64_t maxBinding = -1;
  {
    auto note = [&](Space space, int64_t number) -> std::optional<int64_t> {
      if (space == Space::Scope) maxScope = std::max(maxScope, number);
      if (space == Space::Binding) maxBinding = std::max(maxBinding, number);
      return std::nullopt;
    };
    // The visitor asks for no rewrite: the destination stays as it is.
    for (UniversalASTNode& node : dst->Nodes) {
      maxNode = std::max(maxNode, node.ID);
      EachNodeReference(node, note);
    }
    for (UniversalASTRelation& relation : dst->Relations) EachRelationReference(relation, note);
  }
  // Two programs (roots that are blocks of statements only) join as the
  // union of their statements: the source's statements become statements of
  // the destination's root, in its scope, so that the module's functions
  // are the program's top-level functions. Any other source hangs below
  // the destination's root as its last statement.
  const UniversalASTNode& dstRootNode = dst->Nodes.front();
  const UniversalASTNode& srcRootNode = src->Nodes.front();
  const bool splice = IsProgramBlock(dstRootNode) && IsProgramBlock(srcRootNode) &&
                      HasOnlyStatements(*src, srcRootNode.ID) && HasOnlyStatements(*dst, dstRootNode.ID);
  std::map<int64_t, int64_t> nodeMap;
  std::map<int64_t, int64_t> scopeMap;
  for (const UniversalASTNode& node : src->Nodes) {
    if (splice && &node == &srcRootNode) continue;
    QM_TRY_ASSIGN(maxNode, Next(maxNode, "node"));
    nodeMap[node.ID] = maxNode;
  }
  if (splice) {
    nodeMap[srcRootNode.ID] = dstRootNode.ID;
    auto dstScope = dstRootNode.Fields.find("scope_id");
    auto srcScope = srcRootNode.Fields.find("scope_id");
    if (dstScope != dstRootNode.Fields.end() && srcScope != srcRootNode.Fields.end()) {
      if (auto from = srcScope->second.integer(), to = dstScope->second.integer(); from && to) scopeMap[*from] = *to;
    }
  }
  // Bindings are numbered densely in definition order, so a module's
  // numbers follow the program's: each moves up by one past the program's
  // largest.
  const int64_t bindingOffset = maxBinding + 1;
  // Copies of the source nodes and relations with every number renumbered:
  // scopes in order of first use, bindings by the offset. A node reference
  // that points outside the source keeps its number.
  Error overflow;
  auto renumber = [&](Space space, int64_t number) -> std::optional<int64_t> {
    if (space == Space::Node) {
      auto it = nodeMap.find(number);
      return it == nodeMap.end() ? std::nullopt : std::optional<int64_t>(it->second);
    }
    if (space == Space::Binding) {
      if (number < 0 || number > std::numeric_limits<int64_t>::max() - bindingOffset) {
        if (!overflow) overflow = Error::New("module graph binding numbers overflow");
        return std::nullopt;
      }
      return number + bindingOffset;
    }
    if (auto it = scopeMap.find(number); it != scopeMap.end()) return it->second;
    auto next = Next(maxScope, "scope");
    if (!next.ok()) {
      if (!overflow) overflow = next.error();
      return std::nullopt;
    }
    maxScope = *next;
    scopeMap.emplace(number, maxScope);
    return maxScope;
  };
  // A repeated old number takes the later new number; each copy keeps the
  // number it was given in order.
  std::vector<UniversalASTNode> rebased;
  rebased.reserve(src->Nodes.size());
  {
    int64_t number = maxNode - static_cast<int64_t>(src->Nodes.size() - (splice ? 1 : 0));
    for (const UniversalASTNode& node : src->Nodes) {
      if (splice && &node == &srcRootNode) continue;
      UniversalASTNode copy = node;
      copy.ID = ++number;
      copy.Fields["id"] = json::Value::Int(copy.ID);
      EachNodeReference(copy, renumber);
      rebased.push_back(std::move(copy));
    }
  }
  std::vector<UniversalASTRelation> relations;
  relations.reserve(src->Relations.size() + 1);
  for (const UniversalASTRelation& relation : src->Relations) {
    auto from = nodeMap.find(relation.From);
    if (from == nodeMap.end()) return Errorf("module relation source %d is missing", relation.From);
    UniversalASTRelation copy = relation;
    copy.From = from->second;
    EachRelationReference(copy, renumber);
    relations.push_back(std::move(copy));
  }
  if (overflow) return overflow;

  // Contracts: the destination's first, then the source's not yet present.
  std::map<std::string, int64_t> contractsByHash;
  std::vector<SemanticContract> table;
  table.reserve(dst->ContractTable.size() + src->ContractTable.size());
  for (size_t i = 0; i < dst->ContractTable.size(); ++i) {
    SemanticContract contract = dst->ContractTable[i];
    if (contract.ID != static_cast<int64_t>(i)) {
      return Errorf("destination semantic contract IDs are not contiguous at %d", static_cast<int64_t>(i));
    }
    auto key = ContractKey(contract);
    if (!key.ok()) return Errorf("destination semantic contract %d: %w", static_cast<int64_t>(i), key.error());
    auto [it, fresh] = contractsByHash.emplace(*key, static_cast<int64_t>(i));
    if (!fresh) {
      return Errorf("destination semantic contract hash %q is duplicated at %d and %d", *key, it->second,
                    static_cast<int64_t>(i));
    }
    table.push_back(std::move(contract));
  }
  std::vector<int64_t> contractIDMap(src->ContractTable.size(), 0);
  for (size_t i = 0; i < src->ContractTable.size(); ++i) {
    SemanticContract contract = src->ContractTable[i];
    if (contract.ID != static_cast<int64_t>(i)) {
      return Errorf("source semantic contract IDs are not contiguous at %d", static_cast<int64_t>(i));
    }
    auto key = ContractKey(contract);
    if (!key.ok()) return Errorf("source semantic contract %d: %w", static_cast<int64_t>(i), key.error());
    if (auto it = contractsByHash.find(*key); it != contractsByHash.end()) {
      contractIDMap[i] = it->second;
      continue;
    }
    contract.ID = static_cast<int64_t>(table.size());
    contractsByHash.emplace(*key, contract.ID);
    contractIDMap[i] = contract.ID;
    table.push_back(std::move(contract));
  }
  std::vector<SemanticContractReference> refs = dst->ContractRefs;
  for (const SemanticContractReference& ref : src->ContractRefs) {
    auto node = nodeMap.find(ref.NodeID);
    if (node == nodeMap.end()) return Errorf("module contract reference node %d is missing", ref.NodeID);
    if (ref.ContractID < 0 || ref.ContractID >= static_cast<int64_t>(src->ContractTable.size())) {
      return Errorf("module node %d references absent contract %d", ref.NodeID, ref.ContractID);
    }
    refs.push_back({node->second, contractIDMap[static_cast<size_t>(ref.ContractID)], ref.Role});
  }

  // The link of the source root under the destination root.
  const int64_t dstRoot = dst->Nodes.front().ID;
  const int64_t srcRoot = splice ? dstRoot : rebased.front().ID;
  // The source becomes the root's last statement: past the count of the
  // root's children and past every statement ordinal it already has (a
  // frontend may number its statements with gaps). At the largest ordinal
  // the relation order, which the child index keeps, puts it last.
  int64_t ordinal = 0;
  int64_t past = 0;
  for (const UniversalASTRelation& relation : dst->Relations) {
    if (relation.Kind != "syntax.child" || relation.From != dstRoot) continue;
    ++ordinal;
    auto role = relation.Attributes.find("role");
    auto at = relation.Attributes.find("ordinal");
    if (role == relation.Attributes.end() || at == relation.Attributes.end()) continue;
    std::string name;
    int64_t value = 0;
    if (json::Decode(role->second, name, json::DecodeMode::Lenient) || name != "statement" ||
        json::Decode(at->second, value, json::DecodeMode::Lenient)) {
      continue;
    }
    past = std::max(past, value == std::numeric_limits<int64_t>::max() ? value : value + 1);
  }
  ordinal = std::max(ordinal, past);
  std::optional<json::Value> members;
  if (splice) {
    // The source root's statements, in their order, follow the
    // destination's; whatever else the source root held (its facts, its
    // contracts) is the destination root's already.
    std::vector<std::pair<int64_t, size_t>> statements;
    std::vector<UniversalASTRelation> kept;
    kept.reserve(relations.size());
    const std::string rootText = std::to_string(dstRoot);
    for (UniversalASTRelation& relation : relations) {
      if (relation.To.Domain == "node" && relation.To.ID == rootText) continue;
      if (relation.From != dstRoot) {
        kept.push_back(std::move(relation));
        continue;
      }
      if (relation.Kind != "syntax.child") continue;
      int64_t at = 0;
      if (auto it = relation.Attributes.find("ordinal"); it != relation.Attributes.end()) {
        at = it->second.integer().value_or(0);
      }
      statements.emplace_back(at, kept.size());
      kept.push_back(std::move(relation));
    }
    std::stable_sort(statements.begin(), statements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [at, index] : statements) {
      kept[index].Attributes["ordinal"] = json::Value::Int(ordinal);
      if (ordinal < std::numeric_limits<int64_t>::max()) ++ordinal;
    }
    relations = std::move(kept);
    refs.erase(std::remove_if(refs.begin() + static_cast<std::ptrdiff_t>(dst->ContractRefs.size()), refs.end(),
                              [&](const SemanticContractReference& ref) { return ref.NodeID == dstRoot; }),
               refs.end());
    // The root's list of members gains the source's.
    auto dstMembers = dst->Nodes.front().Fields.find("members");
    auto srcMembers = srcRootNode.Fields.find("members");
    if (dstMembers != dst->Nodes.front().Fields.end() && dstMembers->second.is_array() &&
        srcMembers != srcRootNode.Fields.end() && srcMembers->second.is_array()) {
      json::Value more = srcMembers->second;
      EachReference(more, renumber);
      members = dstMembers->second;
      for (json::Value& item : more.items()) members->Push(std::move(item));
    }
  } else {
    UniversalASTRelation link;
    link.Kind = "syntax.child";
    link.From = dstRoot;
    link.To = {"node", std::to_string(srcRoot)};
    link.Attributes["ordinal"] = json::Value::Int(ordinal);
    link.Attributes["role"] = json::Value::String("statement");
    relations.push_back(std::move(link));
  }

  // Apply.
  dst->ContractSchema = schema;
  dst->ContractTable = std::move(table);
  dst->ContractRefs = std::move(refs);
  if (members) dst->Nodes.front().Fields["members"] = std::move(*members);
  for (UniversalASTNode& node : rebased) dst->Nodes.push_back(std::move(node));
  for (UniversalASTRelation& relation : relations) dst->Relations.push_back(std::move(relation));
  dst->TypeTable.insert(dst->TypeTable.end(), src->TypeTable.begin(), src->TypeTable.end());
  return Error();
}

Error finalizeCanonicalModuleMergeMode(const std::shared_ptr<UniversalASTDocument>& dst, bool linkedProject) {
  if (!dst) return Error::New("canonical module graph is empty");
  const bool documentProjection = dst->Projection == "semantic_document.v1";
  dst->SemanticDocumentSHA256 = documentProjection ? std::string(64, '0') : std::string();
  dst->TypeRelations.reset();
  dst->Evidence = SemanticEvidence{};
  QM_TRY(deriveUniversalTypeTableMode(*dst, /*materializeDenseRelations=*/!linkedProject));
  if (linkedProject) {
    dst->Metadata["derived.evidence"] = "lazy";
  } else {
    QM_TRY_ASSIGN(dst->Evidence, AnalyzeUniversalEvidence(dst.get()));
  }
  if (documentProjection) {
    auto document = SemanticDocumentFromUniversalAST(dst);
    if (document.ok()) {
      dst->SemanticDocumentSHA256 = semanticDocumentDigest(*document);
    } else {
      dst->Projection = "frontend_facts.v1";
      dst->SemanticDocumentSHA256.clear();
    }
  }
  return Error();
}

Error mergeCanonicalUniversalAST(const std::shared_ptr<UniversalASTDocument>& dst, const UniversalASTDocument* src) {
  QM_TRY(mergeCanonicalUniversalASTRaw(dst.get(), src));
  return finalizeCanonicalModuleMergeMode(dst, false);
}

namespace {

// Rebuilds the destination's universal AST from its (merged) statement tree.
void RebuildFromStatements(SemanticProgram* dst) {
  std::shared_ptr<UniversalASTDocument> previous = std::move(dst->UniversalAST);
  dst->UniversalAST = nullptr;
  auto document = Document(dst);
  if (!document.ok() || !dst->UniversalAST) {
    dst->UniversalAST = nullptr;
    dst->Metadata["canonical_merge_fallback"] =
        document.ok() ? std::string("merged statements have no universal AST") : document.error().Text();
    return;
  }
  dst->Evidence = dst->UniversalAST->Evidence;
}

}  // namespace

void mergeSemanticPrograms(SemanticProgram* dst, SemanticProgram* src) {
  if (dst == nullptr || src == nullptr) return;
  for (SemanticProgram* p : {dst, src}) {
    if (!p->Body && p->UniversalAST) (void)documentFromCanonicalUniversalAST(p);
  }
  // A destination that exists only as a graph would lose that graph if it
  // were rebuilt from statements: a source with statements is then joined
  // by its projected universal AST instead.
  const bool dstGraphOnly = !dst->Body && dst->UniversalAST;
  bool graph = !src->Body && dst->UniversalAST && src->UniversalAST;
  if (!graph && dstGraphOnly && src->Body) {
    if (!src->UniversalAST) (void)Document(src);
    graph = src->UniversalAST != nullptr;
  }
  if (graph) {
    Error err = mergeCanonicalUniversalAST(dst->UniversalAST, src->UniversalAST.get());
    if (!err) {
      dst->Origin.Modules = mergeModuleNames(dst->Origin.Modules, src->Origin.Modules);
      dst->UniversalAST->Origin.Modules = dst->Origin.Modules;
      dst->Evidence = dst->UniversalAST->Evidence;
      dst->Origin = dst->UniversalAST->Origin;
      return;
    }
    dst->Metadata["canonical_merge_fallback"] = err.Text();
  }
  // Statement route.
  if (!dst->Body) dst->Body = std::make_shared<BlockStmt>();
  const UniversalASTDocument* dstU = dst->UniversalAST.get();
  const UniversalASTDocument* srcU = src->UniversalAST.get();
  if (dst->Evaluation.empty() && dstU) dst->Evaluation = dstU->Evaluation;
  if (dst->Evaluation.empty()) dst->Evaluation = src->Evaluation;
  if (dst->Evaluation.empty() && srcU) dst->Evaluation = srcU->Evaluation;
  if (dst->Evaluation.empty()) dst->Evaluation = "eager_left_to_right";
  if (dst->ValueModel.empty() && dstU) dst->ValueModel = dstU->ValueModel;
  if (dst->ValueModel.empty()) dst->ValueModel = src->ValueModel;
  if (dst->ValueModel.empty() && srcU) dst->ValueModel = srcU->ValueModel;
  if (dst->IndexBase == 0 && dstU) dst->IndexBase = dstU->IndexBase;
  if (dst->IndexBase == 0) dst->IndexBase = src->IndexBase;
  if (dst->Types.SchemaVersion == 0) {
    if (dstU && dstU->Types.SchemaVersion != 0) {
      dst->Types = dstU->Types;
    } else if (src->Types.SchemaVersion != 0) {
      dst->Types = src->Types;
    } else if (srcU) {
      dst->Types = srcU->Types;
    }
  }
  if (src->Body) {
    for (StmtPtr& statement : src->Body->List) dst->Body->List.push_back(std::move(statement));
    src->Body->List.clear();
  }
  dst->Origin.Modules.insert(dst->Origin.Modules.end(), src->Origin.Modules.begin(), src->Origin.Modules.end());
  if (!dstGraphOnly) RebuildFromStatements(dst);
}

Error deriveLazyModuleEvidence(SemanticProgram* program) {
  if (program == nullptr || !program->UniversalAST) return Error();
  auto it = program->UniversalAST->Metadata.find("derived.evidence");
  if (it == program->UniversalAST->Metadata.end() || it->second != "lazy") return Error();
  QM_TRY_ASSIGN(SemanticEvidence evidence, AnalyzeUniversalEvidence(program->UniversalAST.get()));
  program->UniversalAST->Evidence = evidence;
  program->UniversalAST->Metadata.erase("derived.evidence");
  program->Metadata.erase("derived.evidence");
  program->Evidence = std::move(evidence);
  return Error();
}

}  // namespace qm
