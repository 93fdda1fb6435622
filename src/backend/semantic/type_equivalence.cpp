/*
 * Works out how the rows of a type table relate, first by identity and then by structure.
 * deriveNominalRelations links references to definitions through sparse matrices over the sorted
 * identities. deriveTypeEquivalence follows references and aliases to a target row, groups rows
 * whose targets look alike apart from their components, and takes all pairs in a group as
 * equivalent until a pair of components disproves it. Starting from "equivalent" lets recursive
 * types match, since a cycle alone disproves nothing. Rows that cannot be resolved, or are built
 * from such rows, are left out and reported as unknown.
 */
#include "backend/semantic/type_equivalence.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "backend/semantic/type_relations.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

Result<SemanticNominalRelations> deriveNominalRelations(const std::vector<SemanticTypeDefinition>& table) {
  const auto n = static_cast<int64_t>(table.size());
  SemanticNominalRelations out;
  for (const auto& row : table) {
    if (!row.Type.Identity.empty()) out.Identities.push_back(row.Type.Identity);
  }
  // Sorted and without duplicates, so an identity's position is its matrix column and the binary
  // search below finds it.
  std::sort(out.Identities.begin(), out.Identities.end());
  out.Identities.erase(std::unique(out.Identities.begin(), out.Identities.end()), out.Identities.end());
  const auto identities = static_cast<int64_t>(out.Identities.size());
  out.Definitions = matrixir::NewSparseMatrix(n, identities);
  out.References = matrixir::NewSparseMatrix(n, identities);
  for (int64_t i = 0; i < n; ++i) {
    const SemanticType& t = table[static_cast<std::size_t>(i)].Type;
    // A row without an identity stays empty in both matrices.
    if (t.Identity.empty()) continue;
    const auto column = static_cast<int64_t>(
        std::lower_bound(out.Identities.begin(), out.Identities.end(), t.Identity) - out.Identities.begin());
    (t.Reference ? out.References : out.Definitions).Set(i, column, 1);
  }
  // Cell (i, j) is set when reference row i and definition row j share an identity. If row 0
  // defines "A" and row 2 refers to "A", the product has a 1 at (2, 0).
  QM_TRY_ASSIGN(out.Resolution, out.References.Multiply(out.Definitions.Transpose()));
  out.Unresolved.assign(static_cast<std::size_t>(n), 0);
  for (int64_t i = 0; i < n; ++i) {
    // Covers a reference with no identity as well as one that nothing defines. One with several
    // definitions has several cells and is not marked here, whereas deriveTypeEquivalence leaves
    // it unresolved.
    if (table[static_cast<std::size_t>(i)].Type.Reference && out.Resolution.RowCells(i).empty()) {
      out.Unresolved[static_cast<std::size_t>(i)] = 1;
    }
  }
  return out;
}

namespace {

// Lies outside the row numbers 0 to n-1, so it cannot be mistaken for a row.
constexpr int64_t kUnresolved = -1;

// "alias" is absent because aliases are followed to their element before this list is consulted. A
// target of an unlisted kind makes its row unknown.
const char* const kStructuralKinds[] = {
    "integer", "arbitrary_integer", "float",   "floating", "complex", "boolean",  "string",
    "bytes",   "unit",              "null",    "never",    "tuple",   "function", "array",
    "slice",   "vector",            "map",     "pointer",  "reference", "struct", "named",
};

bool structuralKind(const std::string& kind) {
  for (const char* k : kStructuralKinds) {
    if (kind == k) return true;
  }
  return false;
}

// True when every present component has a kind, and the kind's own needs
// are met.
bool wellFormed(const SemanticType& t) {
  if (!structuralKind(t.Kind)) return false;
  for (const auto* one : {&t.Element, &t.Key, &t.Value, &t.Result, &t.Constraint}) {
    if (*one && (*one)->Kind.empty()) return false;
  }
  for (const auto* list : {&t.Parameters, &t.TypeParameters, &t.TypeArguments, &t.Embedded}) {
    for (const SemanticType& c : *list) {
      if (c.Kind.empty()) return false;
    }
  }
  for (const auto* list : {&t.Fields, &t.Methods}) {
    for (const SemanticField& f : *list) {
      if (f.Type.Kind.empty()) return false;
    }
  }
  for (const SemanticTypeTerm& term : t.Terms) {
    if (term.Type.Kind.empty()) return false;
  }
  const std::string& k = t.Kind;
  if (k == "map") return t.Key && t.Value;
  if (k == "named") return !t.Identity.empty() && t.Element;
  if (k == "array" || k == "slice" || k == "vector" || k == "pointer" || k == "reference") return t.Element != nullptr;
  if (k == "function") return t.Result != nullptr;
  if (k == "float" || k == "floating" || k == "complex") return t.Bits > 0;
  // Signed is optional, so an integer that does not say whether it is signed differs from an
  // unsigned one and is refused.
  if (k == "integer") return t.Bits > 0 && t.Signed.has_value();
  return true;
}

// What a signature holds: the type's own properties and its roles.
struct Signature {
  SemanticType Type;
  std::vector<SemanticTypeEdge> Roles;
};

// A bit matrix over the members of one class of equal signatures.
struct ClassRelation {
  std::vector<int64_t> rows;  // members, ascending
  // One bit per ordered pair, row after row. With 10 members, pair (7, 3) is bit 73, which is bit
  // 9 of word 1.
  std::vector<uint64_t> bits;
  bool Get(std::size_t a, std::size_t b) const {
    const std::size_t at = a * rows.size() + b;
    return (bits[at / 64] >> (at % 64)) & 1;
  }
  // Clears one direction; (b, a) has its own bit. The passes below find both directions of a
  // failing pair, which keeps the relation symmetric.
  void Clear(std::size_t a, std::size_t b) {
    const std::size_t at = a * rows.size() + b;
    bits[at / 64] &= ~(uint64_t{1} << (at % 64));
  }
};

}  // namespace

}  // namespace qm

// Gives Signature the JSON text by which rows are grouped. A field left out here would no longer
// keep types apart.
QM_JSON_RECORD(qm::Signature,
               QM_JSON_FIELD(qm::Signature, Type, "Type"),
               QM_JSON_FIELD(qm::Signature, Roles, "Roles"));

namespace qm {

Result<SemanticTypeEquivalence> deriveTypeEquivalence(const std::vector<SemanticTypeDefinition>& table) {
  const auto n = static_cast<int64_t>(table.size());
  const auto N = static_cast<std::size_t>(n);

  // 1. Index by JSON text (a later row takes the text over) and by identity.
  std::unordered_map<std::string, int64_t> byText;
  // Collects definitions but not references, and keeps duplicates, so that an identity defined
  // twice can be told from one defined once.
  std::unordered_map<std::string, std::vector<int64_t>> byIdentity;
  for (int64_t i = 0; i < n; ++i) {
    const SemanticTypeDefinition& row = table[static_cast<std::size_t>(i)];
    // Row numbers serve as ids throughout, so an id must equal its position.
    if (row.ID != i) return Error::New("noncanonical type table");
    QM_TRY_ASSIGN(std::string text, json::Marshal(row.Type));
    byText[std::move(text)] = i;
    if (!row.Type.Identity.empty() && !row.Type.Reference) byIdentity[row.Type.Identity].push_back(i);
  }
  // Components are embedded in a type in full, not by row number; the row of a component is the
  // one whose type has the same JSON text.
  auto lookup = [&](const SemanticType& type) -> Result<int64_t> {
    QM_TRY_ASSIGN(std::string text, json::Marshal(type));
    auto it = byText.find(text);
    return it == byText.end() ? kUnresolved : it->second;
  };
  // Tells whether anything is left after the caller has cleared the members it allows, without
  // naming the remaining ones.
  auto writesEmpty = [](const SemanticType& stripped) -> Result<bool> {
    Result<std::string> text = json::Marshal(stripped);
    if (!text.ok()) return text.error();
    return *text == "{}";
  };

  // 2. Each row's target through pure references and plain aliases.
  std::vector<int64_t> target(N, kUnresolved);
  // Moves from row to row until it meets a type that is neither reference nor alias. If row 5
  // refers to "T", row 2 defines "T" as an alias, and the alias's element has the text of row 0,
  // an integer, then the path is 5, 2, 0 and target[5] is 0.
  for (int64_t i = 0; i < n; ++i) {
    std::unordered_set<int64_t> seen;
    int64_t at = i;
    while (true) {
      // A row met twice means references and aliases that lead round in a circle, with no type at
      // the end; without this the loop would not stop.
      if (at < 0 || at >= n || !seen.insert(at).second) {
        at = kUnresolved;
        break;
      }
      const SemanticType& t = table[static_cast<std::size_t>(at)].Type;
      if (t.Reference) {
        SemanticType rest = t;
        rest.Identity.clear();
        rest.Reference = false;
        rest.Kind.clear();
        rest.Name.clear();
        rest.TypeOrigin.clear();
        QM_TRY_ASSIGN(bool pure, writesEmpty(rest));
        auto it = byIdentity.find(t.Identity);
        // A reference that carries further properties is not followed, nor is one whose identity
        // has no definition or more than one.
        if (!pure || it == byIdentity.end() || it->second.size() != 1) {
          at = kUnresolved;
          break;
        }
        at = it->second.front();
        continue;
      }
      if (t.Kind == "alias") {
        SemanticType rest = t;
        rest.Identity.clear();
        rest.Kind.clear();
        rest.Name.clear();
        rest.TypeOrigin.clear();
        // Cleared for the test because an alias is expected to have an element; its presence is
        // checked separately below.
        rest.Element.reset();
        rest.TypeParameters.clear();
        rest.TypeArguments.clear();
        QM_TRY_ASSIGN(bool plain, writesEmpty(rest));
        if (!plain || !t.Element) {
          at = kUnresolved;
          break;
        }
        QM_TRY_ASSIGN(at, lookup(*t.Element));
        if (at == kUnresolved) break;
        continue;
      }
      break;
    }
    target[static_cast<std::size_t>(i)] = at;
  }

  // 3. Signatures and child lists of well-formed targets.
  std::vector<char> unknown(N, 0);
  std::vector<std::vector<int64_t>> children(N);
  std::vector<std::string> signature(N);
  for (int64_t i = 0; i < n; ++i) {
    const auto I = static_cast<std::size_t>(i);
    if (target[I] == kUnresolved) {
      unknown[I] = 1;
      continue;
    }
    // Built from the target but stored under the row itself, so a reference or alias gets the same
    // signature and children as the type it leads to.
    const SemanticType& t = table[static_cast<std::size_t>(target[I])].Type;
    if (!wellFormed(t)) {
      unknown[I] = 1;
      continue;
    }
    Signature sig;
    for (const semanticTypeChild& child : semanticTypeChildren(t)) {
      QM_TRY_ASSIGN(int64_t c, lookup(*child.Type));
      if (c == kUnresolved) {
        unknown[I] = 1;
        continue;
      }
      // Children and Roles grow together, so for a known row the k-th child belongs to the k-th
      // role, and equal signatures mean child lists of equal length.
      children[I].push_back(c);
      sig.Roles.push_back(child.Edge);
    }
    sig.Type = t;
    SemanticType& s = sig.Type;
    // Name and origin do not count towards equivalence. Identity is kept, so targets with
    // different identities fall into different classes even if built alike.
    s.Name.clear();
    s.TypeOrigin.clear();
    // Components are compared through the child rows instead. Left in, their text would separate
    // types whose components are equivalent but written differently.
    s.Element.reset();
    s.Key.reset();
    s.Value.reset();
    s.Result.reset();
    s.Constraint.reset();
    s.Parameters.clear();
    s.TypeParameters.clear();
    s.TypeArguments.clear();
    s.Embedded.clear();
    s.Fields.clear();
    s.Methods.clear();
    s.Terms.clear();
    // The two spellings count as the same kind.
    if (s.Kind == "floating") s.Kind = "float";
    QM_TRY_ASSIGN(signature[I], json::Marshal(sig));
  }

  // 4. Unknown spreads to every row built from an unknown row.
  std::vector<std::vector<int64_t>> parentsOf(N);
  for (std::size_t i = 0; i < N; ++i) {
    for (int64_t c : children[i]) parentsOf[static_cast<std::size_t>(c)].push_back(static_cast<int64_t>(i));
  }
  std::vector<int64_t> work;
  for (std::size_t i = 0; i < N; ++i) {
    if (unknown[i]) work.push_back(static_cast<int64_t>(i));
  }
  while (!work.empty()) {
    const int64_t c = work.back();
    work.pop_back();
    for (int64_t p : parentsOf[static_cast<std::size_t>(c)]) {
      // Marking a row before it is pushed lets it enter the list once, so the spread ends even for
      // recursive types.
      if (!unknown[static_cast<std::size_t>(p)]) {
        unknown[static_cast<std::size_t>(p)] = 1;
        work.push_back(p);
      }
    }
  }

  // 5. Initial classes of equal signatures.
  std::map<std::string, std::vector<int64_t>> groups;
  for (int64_t i = 0; i < n; ++i) {
    if (!unknown[static_cast<std::size_t>(i)]) groups[signature[static_cast<std::size_t>(i)]].push_back(i);
  }
  // Sums the squares of the class sizes, so classes of 3 and 2 rows count 9 + 4 = 13. Checked
  // before the bit matrices are allocated, as it bounds their size and the work of the first pass.
  int64_t pairs = 0;
  for (const auto& [sig, rows] : groups) pairs += static_cast<int64_t>(rows.size()) * static_cast<int64_t>(rows.size());
  if (pairs > kMaxTypeEquivalencePairs) {
    return Errorf("type equivalence of %d related pairs exceeds the bound of %d", pairs, kMaxTypeEquivalencePairs);
  }
  std::vector<ClassRelation> classes;
  std::vector<int64_t> classOf(N, -1);
  std::vector<std::size_t> position(N, 0);
  for (auto& [sig, rows] : groups) {
    ClassRelation rel;
    rel.rows = std::move(rows);
    const std::size_t m = rel.rows.size();
    // Starts with each pair related. The size rounds up to whole words: 9 members need 81 bits,
    // hence 2 words, and the spare bits are not read.
    rel.bits.assign((m * m + 63) / 64, ~uint64_t{0});
    for (std::size_t p = 0; p < m; ++p) {
      classOf[static_cast<std::size_t>(rel.rows[p])] = static_cast<int64_t>(classes.size());
      position[static_cast<std::size_t>(rel.rows[p])] = p;
    }
    classes.push_back(std::move(rel));
  }
  auto related = [&](int64_t a, int64_t b) {
    // An unknown row has class -1 and is related to nothing, itself included.
    const int64_t ca = classOf[static_cast<std::size_t>(a)];
    if (ca < 0 || ca != classOf[static_cast<std::size_t>(b)]) return false;
    return classes[static_cast<std::size_t>(ca)].Get(position[static_cast<std::size_t>(a)],
                                                     position[static_cast<std::size_t>(b)]);
  };
  // A pair fails when some k-th children are not related.
  auto fails = [&](int64_t i, int64_t j) {
    const auto& ci = children[static_cast<std::size_t>(i)];
    const auto& cj = children[static_cast<std::size_t>(j)];
    for (std::size_t k = 0; k < ci.size() && k < cj.size(); ++k) {
      if (!related(ci[k], cj[k])) return true;
    }
    return false;
  };

  // 6. Refinement passes. The first checks every pair; a later pass only the
  // pairs whose k-th children lost their relation in the pass before, since
  // every other pair passed the same check then.
  using Pair = std::pair<int64_t, int64_t>;
  std::vector<Pair> removed;
  for (const ClassRelation& rel : classes) {
    for (int64_t i : rel.rows) {
      for (int64_t j : rel.rows) {
        // Failing pairs are gathered and not cleared yet, so the whole pass judges against the
        // same relation. A row paired with itself does not fail, since its children are related to
        // themselves.
        if (fails(i, j)) removed.emplace_back(i, j);
      }
    }
  }
  // (parent, k) for every child position, by child.
  std::vector<std::vector<std::pair<int64_t, std::size_t>>> usesOf(N);
  for (std::size_t i = 0; i < N; ++i) {
    if (unknown[i]) continue;
    for (std::size_t k = 0; k < children[i].size(); ++k) {
      usesOf[static_cast<std::size_t>(children[i][k])].emplace_back(static_cast<int64_t>(i), k);
    }
  }
  int64_t rounds = 1;
  // Say row 2 is a slice of integer, 3 a slice of string, 4 a pointer to 2 and 5 a pointer to 3.
  // The first pass removes (2, 3), the second (4, 5), the third finds nothing, and rounds ends at
  // 3. Each turn clears pairs that were still related, so the loop must end.
  while (!removed.empty()) {
    for (const auto& [i, j] : removed) {
      classes[static_cast<std::size_t>(classOf[static_cast<std::size_t>(i)])].Clear(
          position[static_cast<std::size_t>(i)], position[static_cast<std::size_t>(j)]);
    }
    std::vector<Pair> candidates;
    for (const auto& [a, b] : removed) {
      for (const auto& [i, k] : usesOf[static_cast<std::size_t>(a)]) {
        for (const auto& [j, k2] : usesOf[static_cast<std::size_t>(b)]) {
          // A lost pair matters just where both rows use it at the same child position, and pairs
          // already cleared are passed over.
          if (k == k2 && related(i, j)) candidates.emplace_back(i, j);
        }
      }
    }
    // Two rows may meet through several lost children; sorting and removing repeats has each pair
    // checked once.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    removed.clear();
    for (const auto& [i, j] : candidates) {
      if (fails(i, j)) removed.emplace_back(i, j);
    }
    ++rounds;
  }

  SemanticTypeEquivalence out;
  out.Equivalent = matrixir::NewSparseMatrix(n, n);
  for (int64_t i = 0; i < n; ++i) {
    const int64_t c = classOf[static_cast<std::size_t>(i)];
    // Unknown rows keep an empty row and column in the result.
    if (c < 0) continue;
    const ClassRelation& rel = classes[static_cast<std::size_t>(c)];
    const std::size_t p = position[static_cast<std::size_t>(i)];
    for (std::size_t q = 0; q < rel.rows.size(); ++q) {
      if (rel.Get(p, q)) out.Equivalent.Set(i, rel.rows[q], 1);
    }
  }
  out.Unknown.assign(unknown.begin(), unknown.end());
  out.RefinementRounds = rounds;
  return out;
}

}  // namespace qm
