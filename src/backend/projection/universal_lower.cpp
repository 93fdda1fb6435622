/*
 * Each pass asks for the residual nodes, snapshots their decoded fields, then looks up and applies
 * a rule for each in ascending id order. The working copy is the state the passes share: rules
 * edit it in place, and the next pass analyses what they left. The match keys tie the two halves
 * together, since the same keys decide whether a node is a residual and which rule can take it.
 * The trace travels through every exit, so a stopped run still reports the rules applied up to
 * then.
 */
#include "backend/projection/universal_lower.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "backend/exec/execution_graph.h"
#include "backend/lowering/lowering_clone.h"
#include "backend/projection/document_memo.h"
#include "lang/registry.h"
#include "support/format.h"

namespace qm {

namespace {

std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// Ends a run without a document. The caller moves its trace in, so it must return the result at
// once and not touch the trace again.
UniversalLowerResult stop(LoweringTrace trace, std::string error_class, Error err) {
  trace.ErrorClass = std::move(error_class);
  return UniversalLowerResult{std::nullopt, std::move(trace), std::move(err)};
}

}  // namespace

// The same text may appear twice, for instance when operation and operator are equal; this does no
// harm, because both users of the list only ask whether some key matches.
std::vector<std::string> loweringMatchKeys(const universalDecodedCommon& common) {
  std::vector<std::string> keys;
  if (!common.Operation.Semantics.Operation.empty()) keys.push_back(common.Operation.Semantics.Operation);
  if (!common.Operation.Operator.empty()) keys.push_back(common.Operation.Operator);
  if (!common.Kind.empty()) keys.push_back(common.Kind);
  return keys;
}

std::set<std::string> loweringTargetCapabilities(std::string_view target, const ProjectionServices& services) {
  // With no service the set is empty, so only rules that require no capability can still qualify.
  if (!services.DirectStructures) return {};
  return services.DirectStructures(NormalizeLanguage(target));
}

std::optional<UniversalLoweringRule> findLoweringRule(const universalDecodedCommon& common, std::string_view target,
                                                      const ProjectionServices& services) {
  std::vector<std::string> keys = loweringMatchKeys(common);
  if (!services.LoweringRegistry) return std::nullopt;
  const std::vector<UniversalLoweringRule>* registry = services.LoweringRegistry();
  if (registry == nullptr) return std::nullopt;
  // The target's structural kinds, asked for once and only when a rule's
  // source semantic matches.
  std::optional<std::set<std::string>> capabilities;
  // Registry order outranks key order: an earlier rule that matches the node's kind wins over a
  // later one that matches its operation. Reordering the registry can therefore change which
  // rewrite is chosen.
  for (const UniversalLoweringRule& rule : *registry) {
    if (!rule.Implemented || rule.ValidationOnly || rule.PreservationClass != "EXACT") continue;
    for (const std::string& key : keys) {
      if (key != rule.SourceSemantic) continue;
      if (!capabilities) capabilities = loweringTargetCapabilities(target, services);
      const std::set<std::string>& direct = *capabilities;
      // A rule with an empty requirement list counts as covered, since all_of is true for an empty
      // range.
      bool covered = std::all_of(rule.RequiredCapabilities.begin(), rule.RequiredCapabilities.end(),
                                 [&](const std::string& kind) { return direct.count(kind) > 0; });
      if (covered) return rule;
    }
  }
  return std::nullopt;
}

// The graph is the document's shared one: the pass that rewrites the
// residuals finds it again while the analysis leaves the document as it was.
Result<std::vector<int64_t>> FindDirectResiduals(UniversalASTDocument& document, std::string_view target,
                                                 const ProjectionServices& services) {
  QM_TRY_ASSIGN(std::shared_ptr<const uastExecutionGraph> graph, sharedExecutionGraph(&document));
  TargetSpec spec;
  spec.ID = NormalizeLanguage(target);
  // A missing analysis has to be an error: an empty list would be read by the lowering loop as
  // nothing left to lower, and so as success.
  if (!services.Analyze) return projectionUnavailable();
  QM_TRY_ASSIGN(std::vector<std::string> unsupported_list, services.Analyze(document, spec));
  std::set<std::string> unsupported(unsupported_list.begin(), unsupported_list.end());
  std::vector<int64_t> residuals;
  for (int64_t id : graph->order) {
    const universalDecodedCommon* common = graph->decoded(id);
    if (common == nullptr) continue;
    for (const std::string& key : loweringMatchKeys(*common)) {
      if (unsupported.count(key) > 0) {
        residuals.push_back(id);
        // One unsupported key is enough; stopping here keeps a node with several of them from
        // being pushed once per key.
        break;
      }
    }
  }
  // The graph's order need not follow the ids, and the lowering loop rewrites in the order
  // returned here.
  std::sort(residuals.begin(), residuals.end());
  return residuals;
}

UniversalLowerResult UniversalLower(const UniversalASTDocument* document, std::string_view target,
                                    const ProjectionServices& services) {
  LoweringTrace trace;
  trace.Target = NormalizeLanguage(target);
  trace.Attempted = true;
  // Stays in place on every stop; only the exit with no residuals replaces it.
  trace.Status = "UNRESOLVED";
  trace.BeforeDigest = loweringDigest(document);

  auto copy = cloneUniversalASTForLowering(document);
  if (!copy.ok()) return stop(std::move(trace), "CLONE_FAILED", copy.error());
  UniversalASTDocument working = std::move(copy).value();

  // Seeded with the input's digest, so a rewrite that leads straight back to the starting document
  // is caught after that pass.
  std::set<std::string> seen{trace.BeforeDigest};
  while (true) {
    // Iterations counts only completed passes that changed something. The test comes before the
    // analysis, so once 64 such passes are done the run stops without looking for residuals again.
    if (trace.Iterations >= kLoweringBudget) {
      return stop(std::move(trace), "LOWERING_BUDGET",
                  Errorf("LOWERING_BUDGET: exceeded %d iterations", kLoweringBudget));
    }
    auto residuals = FindDirectResiduals(working, target, services);
    if (!residuals.ok()) return stop(std::move(trace), "RESIDUAL_ANALYSIS_FAILED", residuals.error());
    if (residuals->empty()) {
      trace.Success = true;
      trace.Status = "LOWERING_PROVEN";
      // The digest must be taken before the next line moves the working copy into the result.
      trace.AfterDigest = loweringDigest(&working);
      return UniversalLowerResult{std::move(working), std::move(trace), Error()};
    }
    // The decoded fields of this pass are those of the working copy as the
    // pass begins; a rewrite does not change what later nodes match.
    std::unordered_map<int64_t, universalDecodedCommon> decoded;
    {
      auto graph = sharedExecutionGraph(&working);
      if (!graph.ok()) return stop(std::move(trace), "UAST_INVALID_BEFORE_REWRITE", graph.error());
      for (int64_t id : *residuals) {
        // Copied by value because the graph handle ends with this block, while the fields are
        // needed throughout the rewriting below.
        if (const universalDecodedCommon* common = (*graph)->decoded(id)) decoded.emplace(id, *common);
      }
    }

    bool changed = false;
    for (int64_t id : *residuals) {
      auto found = decoded.find(id);
      // An id without decoded fields gets an empty record, which has no match keys, finds no rule
      // and is logged as a residual.
      universalDecodedCommon common = found == decoded.end() ? universalDecodedCommon{} : found->second;
      std::optional<UniversalLoweringRule> rule = findLoweringRule(common, target, services);
      if (!rule || !rule->Applier) {
        // A node 7 with the keys "add" and "binary" is logged as "node=7:add/binary". The pass
        // goes on, since rewriting other nodes may still make progress. The list is not cleared
        // between passes, so a node left over twice is listed twice.
        trace.Residuals.push_back(Sprintf("node=%d:%s", id, joined(loweringMatchKeys(common), "/")));
        continue;
      }
      if (Error err = rule->Applier(working, id)) {
        return stop(std::move(trace), "RULE_APPLY_FAILED", Errorf("%s node %d: %w", rule->ID, id, err));
      }
      trace.Rules.push_back(rule->ID);
      // Validating after each single rule lets the error name the rule that broke the document,
      // and gives the next rule a valid one to work on.
      if (Error err = validateUniversalASTDocument(&working)) {
        return stop(std::move(trace), "UAST_INVALID_AFTER_REWRITE", Errorf("%s: %w", rule->ID, err));
      }
      changed = true;
    }
    // Without a rewrite the next pass would face the same document and the same residuals, so the
    // loop ends here.
    if (!changed) {
      return stop(std::move(trace), "LOWERING_RESIDUAL",
                  Errorf("LOWERING_RESIDUAL: %s", joined(trace.Residuals, ", ")));
    }
    ++trace.Iterations;
    std::string digest = loweringDigest(&working);
    // With documents A, B and A again, the second insert of A fails and ends a loop that would
    // otherwise run until the budget is spent.
    if (!seen.insert(digest).second) return stop(std::move(trace), "LOWERING_CYCLE", Error::New("LOWERING_CYCLE"));
  }
}

}  // namespace qm
