#include "backend/codegen/capability/projection_obligations.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "backend/uast/basis.h"
#include "support/format.h"

namespace qm {
namespace {

using Bits = std::vector<uint64_t>;

Bits emptyBits(std::size_t n) { return Bits((n + 63) / 64, 0); }
void setBit(Bits& b, std::size_t i) { b[i / 64] |= uint64_t{1} << (i % 64); }
bool hasBit(const Bits& b, std::size_t i) { return (b[i / 64] >> (i % 64)) & 1u; }
bool anyBit(const Bits& b) {
  return std::any_of(b.begin(), b.end(), [](uint64_t w) { return w != 0; });
}
int bitCount(const Bits& b) {
  int n = 0;
  for (uint64_t w : b) n += std::popcount(w);
  return n;
}
// a is contained in b.
bool within(const Bits& a, const Bits& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if ((a[i] & ~b[i]) != 0) return false;
  }
  return true;
}
std::string bitsKey(const Bits& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size() * 8); }

std::string maskKey(const Bits& mask) {
  std::string out;
  char word[17];
  for (uint64_t w : mask) {
    std::snprintf(word, sizeof word, "%016llx", static_cast<unsigned long long>(w));
    out += word;
  }
  return out;
}

std::vector<std::string> splitAll(const std::string& text, std::string_view sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(sep, start);
    if (at == std::string::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, at - start));
    start = at + sep.size();
  }
}

// The work budget of the exact cover search, counted in mask words and
// candidate visits (deterministic, unlike a clock): past it the smallest
// cover found so far stands. The shipped relation needs about three
// hundred thousand; a synthetic 60 x 80 relation of density 0.25 reaches it
// in about a second.
constexpr int64_t kCoverSearchBudget = 250'000'000;

struct Candidate {
  ProjectionObligationPrimitive primitive;
  Bits mask;
};

// The cover over the reduced candidates; `exact` runs the search after the
// greedy bound.
std::vector<ProjectionObligationPrimitive> cover(const std::vector<std::string>& archetypes,
                                                 const std::map<std::string, std::set<std::string>>& rows,
                                                 const std::vector<ProjectionObligationPrimitive>& given, bool exact) {
  // Edges, ordered by archetype then obligation (the zero byte between them).
  std::vector<std::string> edgeTexts;
  for (const std::string& a : archetypes) {
    auto row = rows.find(a);
    if (row == rows.end()) continue;
    for (const std::string& o : row->second) edgeTexts.push_back(a + std::string(1, '\0') + o);
  }
  std::sort(edgeTexts.begin(), edgeTexts.end());
  edgeTexts.erase(std::unique(edgeTexts.begin(), edgeTexts.end()), edgeTexts.end());
  std::unordered_map<std::string, std::size_t> edgeOf;
  for (std::size_t i = 0; i < edgeTexts.size(); ++i) edgeOf.emplace(edgeTexts[i], i);
  const std::size_t edges = edgeTexts.size();

  std::vector<ProjectionObligationPrimitive> all = given;
  for (const std::string& a : archetypes) {
    auto row = rows.find(a);
    ProjectionObligationPrimitive single;
    single.Archetypes = {a};
    if (row != rows.end()) single.Obligations.assign(row->second.begin(), row->second.end());
    all.push_back(std::move(single));
  }

  std::vector<Candidate> kept;
  std::unordered_set<std::string> byMask;
  for (const ProjectionObligationPrimitive& p : all) {
    Bits mask = emptyBits(edges);
    for (const std::string& a : p.Archetypes) {
      for (const std::string& o : p.Obligations) {
        auto e = edgeOf.find(a + std::string(1, '\0') + o);
        if (e != edgeOf.end()) setBit(mask, e->second);
      }
    }
    if (!anyBit(mask)) continue;
    if (!byMask.insert(bitsKey(mask)).second) continue;
    kept.push_back(Candidate{p, std::move(mask)});
  }
  std::vector<std::string> keys;
  std::vector<std::size_t> byKey(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    keys.push_back(maskKey(kept[i].mask));
    byKey[i] = i;
  }
  std::sort(byKey.begin(), byKey.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  std::vector<int> counts(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) counts[i] = bitCount(kept[i].mask);
  // A candidate containing another holds each of its edges: only the
  // holders of its rarest edge need to be compared.
  std::vector<std::vector<std::size_t>> holders(edges);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    for (std::size_t e = 0; e < edges; ++e) {
      if (hasBit(kept[i].mask, e)) holders[e].push_back(i);
    }
  }
  std::vector<Candidate> list;
  for (std::size_t i : byKey) {
    std::size_t rarest = edges;
    for (std::size_t e = 0; e < edges; ++e) {
      if (hasBit(kept[i].mask, e) && (rarest == edges || holders[e].size() < holders[rarest].size())) rarest = e;
    }
    bool dominated = false;
    for (std::size_t j : holders[rarest]) {
      if (j != i && counts[j] > counts[i] && within(kept[i].mask, kept[j].mask)) {
        dominated = true;
        break;
      }
    }
    if (!dominated) list.push_back(kept[i]);
  }

  std::vector<int> listCounts;
  for (const Candidate& c : list) listCounts.push_back(bitCount(c.mask));
  Bits full = emptyBits(edges);
  for (std::size_t e = 0; e < edges; ++e) setBit(full, e);
  std::vector<std::vector<std::size_t>> byEdge(edges);
  for (std::size_t c = 0; c < list.size(); ++c) {
    for (std::size_t e = 0; e < edges; ++e) {
      if (hasBit(list[c].mask, e)) byEdge[e].push_back(c);
    }
  }
  // The candidates of each edge in the order the search tries them: more
  // edges first, then ascending position.
  std::vector<std::vector<std::size_t>> tryOrder = byEdge;
  for (std::vector<std::size_t>& choices : tryOrder) {
    std::stable_sort(choices.begin(), choices.end(),
                     [&](std::size_t a, std::size_t b) { return listCounts[a] > listCounts[b]; });
  }
  std::vector<std::size_t> order(edges);
  for (std::size_t e = 0; e < edges; ++e) order[e] = e;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return byEdge[a].size() < byEdge[b].size(); });

  std::vector<std::size_t> best;
  {
    Bits covered = emptyBits(edges);
    while (!within(full, covered)) {
      int bestGain = 0;
      std::size_t pick = 0;
      for (std::size_t c = 0; c < list.size(); ++c) {
        int gain = 0;
        for (std::size_t w = 0; w < covered.size(); ++w) gain += std::popcount(list[c].mask[w] & ~covered[w]);
        if (gain > bestGain) {
          bestGain = gain;
          pick = c;
        }
      }
      if (bestGain == 0) return {};
      best.push_back(pick);
      for (std::size_t w = 0; w < covered.size(); ++w) covered[w] |= list[pick].mask[w];
    }
  }

  if (exact) {
    // Depth first with an explicit stack; the depth never exceeds the size
    // of the greedy cover.
    struct Frame {
      Bits covered;
      std::vector<std::size_t> choices;
      std::size_t next = 0;
    };
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<std::size_t> selection;
    std::vector<Frame> stack;
    int64_t work = 0;
    // A lower bound on the candidates still needed: uncovered edges, rarest
    // first, no two of which one candidate covers, each need their own. A
    // state that cannot beat the best cover even so is not expanded; it
    // could never have replaced the best cover, so the cover found is the
    // one the plain search finds.
    std::vector<uint32_t> stamp(list.size(), 0);
    uint32_t stampNow = 0;
    auto lowerBound = [&](const Bits& covered, std::size_t enough) {
      ++stampNow;
      std::size_t bound = 0;
      for (std::size_t e : order) {
        if (bound >= enough) break;
        if (hasBit(covered, e)) continue;
        bool shared = false;
        work += static_cast<int64_t>(byEdge[e].size());
        for (std::size_t c : byEdge[e]) shared = shared || stamp[c] == stampNow;
        if (shared) continue;
        ++bound;
        for (std::size_t c : byEdge[e]) stamp[c] = stampNow;
      }
      return bound;
    };
    // Enters a state: returns true when a frame was pushed to expand it.
    auto enter = [&](Bits covered) -> bool {
      work += static_cast<int64_t>(covered.size()) * 4 + 16;
      if (within(full, covered)) {
        if (selection.size() < best.size()) best = selection;
        return false;
      }
      if (selection.size() >= best.size()) return false;
      auto [slot, added] = seen.try_emplace(bitsKey(covered), selection.size());
      if (!added) {
        if (slot->second <= selection.size()) return false;
        slot->second = selection.size();
      }
      const std::size_t room = best.size() - selection.size();
      if (lowerBound(covered, room) >= room) return false;
      std::size_t edge = 0;
      for (std::size_t e : order) {
        if (!hasBit(covered, e)) {
          edge = e;
          break;
        }
      }
      Frame frame;
      frame.choices = tryOrder[edge];
      frame.covered = std::move(covered);
      stack.push_back(std::move(frame));
      return true;
    };
    enter(emptyBits(edges));
    while (!stack.empty() && work < kCoverSearchBudget) {
      Frame& top = stack.back();
      if (top.next >= top.choices.size()) {
        stack.pop_back();
        if (!selection.empty()) selection.pop_back();
        continue;
      }
      const std::size_t c = top.choices[top.next++];
      Bits covered = top.covered;
      for (std::size_t w = 0; w < covered.size(); ++w) covered[w] |= list[c].mask[w];
      selection.push_back(c);
      if (!enter(std::move(covered))) selection.pop_back();
    }
  }

  std::vector<ProjectionObligationPrimitive> out;
  for (std::size_t c : best) out.push_back(list[c].primitive);
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return primitiveKey(a) < primitiveKey(b); });
  return out;
}

ProjectionObligationCache& obligationCache() {
  static ProjectionObligationCache cache(loadResultOf(&buildUniversalProjectionObligationAnalysis));
  return cache;
}

}  // namespace

std::set<std::string> obligationSetForSignature(const std::string& signature) {
  std::set<std::string> out;
  for (const std::string& piece : splitAll(signature, "||")) {
    const std::vector<std::string> fields = splitAll(piece, "|");
    if (fields.size() != 7) continue;
    out.insert("category=" + fields[0]);
    const std::pair<int, const char*> lists[] = {{1, "child="}, {2, "field_role="}, {3, "relation_role="}};
    for (const auto& [index, prefix] : lists) {
      for (const std::string& item : splitAll(fields[index], ";")) {
        if (!item.empty()) out.insert(prefix + item);
      }
    }
    out.insert("precedence=" + fields[4]);
    out.insert("block=" + fields[5]);
    out.insert("terminator=" + fields[6]);
  }
  return out;
}

std::vector<std::string> setKeys(const std::set<std::string>& values) { return {values.begin(), values.end()}; }

std::string setSignature(const std::set<std::string>& values) { return Join(setKeys(values), ";"); }

std::string primitiveKey(const ProjectionObligationPrimitive& primitive) {
  return Join(primitive.Archetypes, ";") + "|" + Join(primitive.Obligations, ";");
}

std::set<std::string> closureExtent(const std::set<std::string>& seed,
                                    const std::map<std::string, std::set<std::string>>& rows) {
  if (seed.empty()) return {};
  std::set<std::string> intent;
  bool first = true;
  for (const std::string& a : seed) {
    auto row = rows.find(a);
    const std::set<std::string> empty;
    const std::set<std::string>& have = row == rows.end() ? empty : row->second;
    if (first) {
      intent = have;
      first = false;
      continue;
    }
    std::set<std::string> both;
    std::set_intersection(intent.begin(), intent.end(), have.begin(), have.end(), std::inserter(both, both.end()));
    intent = std::move(both);
  }
  std::set<std::string> out;
  for (const auto& [a, have] : rows) {
    if (std::includes(have.begin(), have.end(), intent.begin(), intent.end())) out.insert(a);
  }
  return out;
}

std::vector<ProjectionObligationPrimitive> obligationCandidates(
    const std::map<std::string, std::set<std::string>>& rows) {
  // Rows and obligations as bit sets: row r has obligation o.
  std::vector<std::string> names;
  std::vector<std::string> obligations;
  {
    std::set<std::string> all;
    for (const auto& [a, have] : rows) {
      names.push_back(a);
      all.insert(have.begin(), have.end());
    }
    obligations.assign(all.begin(), all.end());
  }
  std::unordered_map<std::string, std::size_t> obligationIndex;
  for (std::size_t o = 0; o < obligations.size(); ++o) obligationIndex.emplace(obligations[o], o);
  const std::size_t R = names.size();
  const std::size_t O = obligations.size();
  std::vector<Bits> rowHas(R, emptyBits(O));
  std::vector<Bits> holders(O, emptyBits(R));
  {
    std::size_t r = 0;
    for (const auto& [a, have] : rows) {
      for (const std::string& o : have) {
        setBit(rowHas[r], obligationIndex[o]);
        setBit(holders[obligationIndex[o]], r);
      }
      ++r;
    }
  }
  auto intentOf = [&](const Bits& extent) {
    Bits intent = emptyBits(O);
    bool first = true;
    for (std::size_t r = 0; r < R; ++r) {
      if (!hasBit(extent, r)) continue;
      if (first) {
        intent = rowHas[r];
        first = false;
      } else {
        for (std::size_t w = 0; w < intent.size(); ++w) intent[w] &= rowHas[r][w];
      }
    }
    return intent;
  };
  auto closure = [&](const Bits& seed) {
    Bits out = emptyBits(R);
    if (!anyBit(seed)) return out;
    const Bits intent = intentOf(seed);
    for (std::size_t r = 0; r < R; ++r) {
      if (within(intent, rowHas[r])) setBit(out, r);
    }
    return out;
  };

  std::vector<ProjectionObligationPrimitive> candidates;
  std::unordered_set<std::string> seen;
  std::deque<Bits> queue;
  {
    Bits everyRow = emptyBits(R);
    for (std::size_t r = 0; r < R; ++r) setBit(everyRow, r);
    queue.push_back(closure(everyRow));
  }
  while (!queue.empty()) {
    Bits extent = std::move(queue.front());
    queue.pop_front();
    if (!anyBit(extent) || !seen.insert(bitsKey(extent)).second) continue;
    const Bits intent = intentOf(extent);
    if (anyBit(intent)) {
      ProjectionObligationPrimitive p;
      for (std::size_t r = 0; r < R; ++r) {
        if (hasBit(extent, r)) p.Archetypes.push_back(names[r]);
      }
      for (std::size_t o = 0; o < O; ++o) {
        if (hasBit(intent, o)) p.Obligations.push_back(obligations[o]);
      }
      candidates.push_back(std::move(p));
    }
    for (std::size_t o = 0; o < O; ++o) {
      Bits seed = extent;
      for (std::size_t w = 0; w < seed.size(); ++w) seed[w] &= holders[o][w];
      Bits next = closure(seed);
      if (anyBit(next) && !seen.count(bitsKey(next))) queue.push_back(std::move(next));
    }
  }
  std::vector<std::string> keys;
  std::vector<std::size_t> idx(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    keys.push_back(primitiveKey(candidates[i]));
    idx[i] = i;
  }
  std::sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
    const auto& pa = candidates[a];
    const auto& pb = candidates[b];
    const std::size_t areaA = pa.Archetypes.size() * pa.Obligations.size();
    const std::size_t areaB = pb.Archetypes.size() * pb.Obligations.size();
    if (areaA != areaB) return areaA > areaB;
    if (pa.Obligations.size() != pb.Obligations.size()) return pa.Obligations.size() > pb.Obligations.size();
    return keys[a] < keys[b];
  });
  std::vector<ProjectionObligationPrimitive> sorted;
  for (std::size_t i : idx) sorted.push_back(std::move(candidates[i]));
  return sorted;
}

std::vector<ProjectionObligationPrimitive> minimumPrimitiveCover(
    const std::vector<std::string>& archetypes, const std::map<std::string, std::set<std::string>>& rows,
    const std::vector<ProjectionObligationPrimitive>& candidates) {
  return cover(archetypes, rows, candidates, true);
}

std::vector<ProjectionObligationPrimitive> greedyPrimitiveCover(
    const std::vector<std::string>& archetypes, const std::map<std::string, std::set<std::string>>& rows,
    const std::vector<ProjectionObligationPrimitive>& candidates) {
  return cover(archetypes, rows, candidates, false);
}

Error ValidateExact(const ProjectionObligationAnalysis& analysis) {
  std::set<std::pair<std::string, std::string>> covered;
  for (const ProjectionObligationPrimitive& p : analysis.Primitives) {
    for (const std::string& a : p.Archetypes) {
      for (const std::string& o : p.Obligations) covered.emplace(a, o);
    }
  }
  for (const std::string& a : analysis.Archetypes) {
    auto row = analysis.Requirements.find(a);
    for (const std::string& o : analysis.Obligations) {
      const bool required = row != analysis.Requirements.end() && row->second.count(o) > 0;
      if ((covered.count({a, o}) > 0) != required) {
        return Errorf("projection obligation factorization mismatch at %s × %s", a, o);
      }
    }
  }
  return Error();
}

Result<ProjectionObligationAnalysis> projectionObligationAnalysisFromRows(
    const std::map<std::string, std::set<std::string>>& rows) {
  ProjectionObligationAnalysis analysis;
  analysis.Requirements = rows;
  std::set<std::string> obligations;
  for (const auto& [a, have] : rows) {
    analysis.Archetypes.push_back(a);
    obligations.insert(have.begin(), have.end());
  }
  analysis.Obligations.assign(obligations.begin(), obligations.end());
  std::vector<ProjectionObligationPrimitive> cover =
      minimumPrimitiveCover(analysis.Archetypes, rows, obligationCandidates(rows));
  if (cover.empty()) return Error::New("projection obligation matrix has no exact rectangle cover");
  for (std::size_t i = 0; i < cover.size(); ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "PRIM_%03zu", i + 1);
    cover[i].ID = id;
  }
  analysis.Primitives = std::move(cover);
  QM_TRY(ValidateExact(analysis));
  return analysis;
}

Result<ProjectionObligationAnalysis> projectionObligationAnalysisFrom(const ProjectionRendererHarvest& harvest) {
  std::map<std::string, std::set<std::string>> rows;
  for (const ProjectionRendererArchetype& archetype : harvest.Archetypes) {
    if (!archetype.Implemented) rows[archetype.ID] = obligationSetForSignature(archetype.Signature);
  }
  return projectionObligationAnalysisFromRows(rows);
}

namespace {

std::string obligationTableList(const std::vector<std::string>& items) {
  std::string out = "(";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += "\"";
    for (char ch : items[i]) {
      if (ch == '"' || ch == '\\') out += '\\';
      out += ch;
    }
    out += "\"";
  }
  return out + ")";
}

}  // namespace

std::string projectionObligationTablesText(const ProjectionObligationAnalysis& analysis,
                                           std::string_view basisSHA256) {
  std::string out =
      "// Generated by the capability table test (QM_UPDATE_GENERATED=1) from the derived projection\n"
      "// obligations; do not edit. QM_PROJECTION_OBLIGATION_BASIS(\"basis sha256\"),\n"
      "// QM_PROJECTION_OBLIGATION_ROW(\"archetype\", (\"obligation\", ...)) per archetype and\n"
      "// QM_PROJECTION_OBLIGATION_PRIMITIVE(\"id\", (\"archetype\", ...), (\"obligation\", ...)) per primitive.\n";
  out += "QM_PROJECTION_OBLIGATION_BASIS(\"" + std::string(basisSHA256) + "\")\n";
  for (const auto& [archetype, obligations] : analysis.Requirements) {
    out += "QM_PROJECTION_OBLIGATION_ROW(" + obligationTableList({archetype}).substr(1);
    out.pop_back();
    out += ", " + obligationTableList(setKeys(obligations)) + ")\n";
  }
  for (const ProjectionObligationPrimitive& p : analysis.Primitives) {
    out += "QM_PROJECTION_OBLIGATION_PRIMITIVE(" + obligationTableList({p.ID}).substr(1);
    out.pop_back();
    out += ", " + obligationTableList(p.Archetypes) + ", " + obligationTableList(p.Obligations) + ")\n";
  }
  return out;
}

std::optional<ProjectionObligationAnalysis> projectionObligationAnalysisFromTables(std::string_view basisSHA256) {
  std::string_view tableBasis;
  ProjectionObligationAnalysis analysis;
#define QM_OBLIGATION_TABLE_LIST(...) \
  { __VA_ARGS__ }
#define QM_PROJECTION_OBLIGATION_BASIS(sha) tableBasis = sha;
#define QM_PROJECTION_OBLIGATION_ROW(archetype, obligations) \
  analysis.Requirements.emplace(archetype, std::set<std::string> QM_OBLIGATION_TABLE_LIST obligations);
#define QM_PROJECTION_OBLIGATION_PRIMITIVE(id, archetypes, obligations)                                   \
  analysis.Primitives.push_back(ProjectionObligationPrimitive{id,                                         \
                                                              std::vector<std::string> QM_OBLIGATION_TABLE_LIST archetypes, \
                                                              std::vector<std::string> QM_OBLIGATION_TABLE_LIST obligations});
#include "generated/projection_obligations.def"
#undef QM_PROJECTION_OBLIGATION_BASIS
#undef QM_PROJECTION_OBLIGATION_ROW
#undef QM_PROJECTION_OBLIGATION_PRIMITIVE
#undef QM_OBLIGATION_TABLE_LIST
  if (tableBasis != basisSHA256 || analysis.Primitives.empty()) return std::nullopt;
  std::set<std::string> obligations;
  for (const auto& [a, have] : analysis.Requirements) {
    analysis.Archetypes.push_back(a);
    obligations.insert(have.begin(), have.end());
  }
  analysis.Obligations.assign(obligations.begin(), obligations.end());
  return analysis;
}

Result<ProjectionObligationAnalysis> buildUniversalProjectionObligationAnalysis() {
  QM_TRY(loadUniversalASTBasis());
  std::optional<ProjectionObligationAnalysis> tabled = projectionObligationAnalysisFromTables(uastEmbedded().BasisSHA256);
  if (tabled) return std::move(*tabled);
  return deriveUniversalProjectionObligationAnalysis();
}

Result<ProjectionObligationAnalysis> deriveUniversalProjectionObligationAnalysis() {
  QM_TRY_ASSIGN(ProjectionRendererHarvest harvest, UniversalProjectionRendererHarvest());
  return projectionObligationAnalysisFrom(harvest);
}

Result<const ProjectionObligationAnalysis*> projectionObligationAnalysisOf(ProjectionObligationCache& cache) {
  const Error& error = cache.Load();
  if (error) return error;
  return &cache.Get();
}

Result<const ProjectionObligationAnalysis*> UniversalProjectionObligationAnalysis() {
  return projectionObligationAnalysisOf(obligationCache());
}

std::vector<ProjectionRendererComposition> projectionRendererCompositionsOf(
    const ProjectionObligationAnalysis& analysis) {
  std::map<std::string, std::vector<std::string>> noted;
  for (const ProjectionObligationPrimitive& p : analysis.Primitives) {
    for (const std::string& a : p.Archetypes) noted[a].push_back(p.ID);
  }
  std::vector<ProjectionRendererComposition> out;
  for (const std::string& a : analysis.Archetypes) {
    ProjectionRendererComposition composition;
    composition.ArchetypeID = a;
    composition.Primitives = noted[a];
    std::sort(composition.Primitives.begin(), composition.Primitives.end());
    out.push_back(std::move(composition));
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& x, const auto& y) { return x.ArchetypeID < y.ArchetypeID; });
  return out;
}

Result<std::vector<ProjectionRendererComposition>> GeneratedProjectionRendererCompositions() {
  QM_TRY_ASSIGN(const ProjectionObligationAnalysis* analysis, UniversalProjectionObligationAnalysis());
  return projectionRendererCompositionsOf(*analysis);
}

}  // namespace qm
