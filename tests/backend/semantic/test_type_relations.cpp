// Type relations of a document (occurrences, uses, edges), nominal
// resolution and structural equivalence over tables of edge cases.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/semantic/type_equivalence.h"
#include "backend/semantic/type_relations.h"
#include "support/json.h"

namespace qm {
namespace {

using Table = std::vector<SemanticTypeDefinition>;
using TypeP = std::shared_ptr<SemanticType>;

// With an empty kind the result is treated as no type at all, even when other members are set.
SemanticType K(std::string kind) {
  SemanticType t;
  t.Kind = std::move(kind);
  return t;
}
SemanticType Int(int64_t bits, std::string name = "") {
  SemanticType t = K("integer");
  t.Bits = bits;
  t.Signed = true;
  t.Name = std::move(name);
  return t;
}
SemanticType Of(std::string kind, SemanticType element) {
  SemanticType t = K(std::move(kind));
  t.Element = std::make_shared<SemanticType>(std::move(element));
  return t;
}
// A pure reference carries its identity and no structure. The name is a label that equivalence
// ignores, but setting Bits as well makes the type unknown, as a case below shows.
SemanticType Ref(std::string identity, std::string name = "") {
  SemanticType t = K("named");
  t.Identity = std::move(identity);
  t.Reference = true;
  t.Name = std::move(name);
  return t;
}
// The defining counterpart of Ref: it leaves Reference unset and supplies the element that a Ref
// of the same identity resolves to.
SemanticType Named(std::string identity, SemanticType element) {
  SemanticType t = Of("named", std::move(element));
  t.Identity = std::move(identity);
  return t;
}

// The id is the table size before the push, so it equals the row's position, as the derivations
// demand. Cases that need a wrong id write out the Table by hand.
Table Rows(std::vector<SemanticType> types) {
  Table t;
  for (auto& type : types) t.push_back({static_cast<int64_t>(t.size()), std::move(type)});
  return t;
}

std::string Entries(const matrixir::SparseMatrix& m) {
  std::string out = std::to_string(m.Rows) + "x" + std::to_string(m.Cols) + ":";
  m.Each([&](int64_t r, int64_t c, double) { out += " " + std::to_string(r) + ">" + std::to_string(c); });
  return out;
}

// Digits are joined without a separator, so "12" means the two values 1 and 2. This is unambiguous
// only while the values are single digits.
std::string Ints(const std::vector<int64_t>& v) {
  std::string out;
  for (int64_t x : v) out += std::to_string(x);
  return out;
}

// The expected order is result, parameters, type arguments, fields, terms, whatever the order of
// assignment. An index is the position in the source list, not a count of the children kept:
// parameter 0 has no kind, so the string is still parameter/1, and c stays field/2 although b
// drops out.
TEST(TypeChildren, RolesInOrderWithPositionsKept) {
  SemanticType f = K("function");
  f.Parameters = {K(""), K("string")};
  f.Result = std::make_shared<SemanticType>(K("boolean"));
  f.Element = std::make_shared<SemanticType>(K(""));  // present without a kind: not a child
  f.Fields = {{"a", K("string")}, {"b", K("")}, {"c", K("bytes")}};
  f.Terms = {{K("integer"), true}, {K("float"), false}};
  f.TypeArguments = {K("unit")};
  std::string got;
  for (const auto& c : semanticTypeChildren(f)) {
    got += c.Edge.Role + "/" + std::to_string(c.Edge.Index) + (c.Edge.Name.empty() ? "" : "/" + c.Edge.Name) +
           (c.Edge.Underlying ? "/u" : "") + "=" + c.Type->Kind + " ";
  }
  EXPECT_EQ(got, "result/0=boolean parameter/1=string type_argument/0=unit field/0/a=string field/2/c=bytes "
                 "term/0/u=integer term/1=float ");
}

// A root block holding: a statement typed `a`, an expression statement with
// a function of parameters typed `p0` and `p1`, and a typed operation.
SemanticStatement Tree(SemanticType a, SemanticType p0, SemanticType p1, SemanticType op) {
  SemanticStatement root;
  root.Kind = "block";
  SemanticStatement first;
  first.Type = std::move(a);
  root.Statements.push_back(first);
  SemanticStatement second;
  second.Expression = std::make_shared<SemanticExpression>();
  second.Expression->Function = std::make_shared<SemanticFunction>();
  second.Expression->Function->Parameters.push_back({"", 1, "x", std::move(p0), "", nullptr});
  second.Expression->Function->Parameters.push_back({"", 2, "y", std::move(p1), "", nullptr});
  // Set after the function, yet its path is expected before those of the function's parameters:
  // the order comes from the walk.
  second.Expression->TypedOperation = std::make_shared<SemanticOperation>(SemanticOperation{"integer.add", std::move(op), ""});
  root.Statements.push_back(second);
  return root;
}

// Uses has a row per occurrence and a column per table row; Parents and Children have a row per
// edge. In the walk-order case the integer, table row 1, is met twice and then the string, row 0.
// That gives 0>1 1>1 2>0 and counts of 1 and 2, written "12". Being a component of another type
// adds no usage, so the slice case has counts "00".
TEST(TypeRelations, Cases) {
  // Bits and a name are set, yet the type needs no table row: the empty kind is enough for it to
  // be skipped.
  SemanticType kindless = K("");
  kindless.Bits = 8;
  kindless.Name = "ghost";
  SemanticType fn = K("function");
  fn.Parameters = {K(""), Int(32)};
  const struct {
    std::string name;
    // A factory, because the owning pointer cannot be copied, and because a case can return
    // nullptr for an absent root.
    std::function<std::unique_ptr<SemanticStatement>()> root;
    Table table;
    std::string occurrences, uses, edges, parents, children, counts, error;
  } cases[] = {
      {"absent root, edges of the table",
       [] { return nullptr; },
       Rows({Of("slice", Int(32)), Int(32)}),
       "", "0x2:", "element/0", "1x2: 0>0", "1x2: 0>1", "00", ""},
      {"empty table, no typed node",
       [] { return std::make_unique<SemanticStatement>(); },
       {},
       "", "0x0:", "", "0x0:", "0x0:", "", ""},
      {"paths in walk order, a type used twice, kindless types skipped",
       [=] { return std::make_unique<SemanticStatement>(Tree(Int(32), kindless, K("string"), Int(32))); },
       Rows({K("string"), Int(32)}),
       "/root/statements/0/type /root/statements/1/expression/typed_operation/type "
       "/root/statements/1/expression/function/parameters/1/type",
       "3x2: 0>1 1>1 2>0", "", "0x2:", "0x2:", "12", ""},
      {"a function type with a kindless first parameter has one edge, index 1",
       [] { return nullptr; },
       Rows({fn, Int(32)}),
       "", "0x2:", "parameter/1", "1x2: 0>0", "1x2: 0>1", "00", ""},
      {"a row whose id is not its position",
       [] { return nullptr; },
       Table{{0, K("string")}, {2, K("boolean")}},
       "", "", "", "", "", "", "noncanonical type ID 2"},
      {"a component without a row",
       [] { return nullptr; },
       Rows({Of("slice", Int(32))}),
       "", "", "", "", "", "", "type occurrence absent from type table"},
      {"an occurrence without a row",
       [] { return std::make_unique<SemanticStatement>(Tree(K("bytes"), K(""), K(""), K(""))); },
       Rows({K("string")}),
       "", "", "", "", "", "", "type occurrence absent from type table"},
  };
  for (const auto& c : cases) {
    auto root = c.root();
    auto got = deriveTypeRelations(root.get(), c.table);
    // A failed result has no relations to read, so an error case must end here, before the
    // dereferences below.
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Text(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Text();
    std::string occurrences, edges;
    for (const auto& o : got->Occurrences) occurrences += (occurrences.empty() ? "" : " ") + o;
    for (const auto& e : got->Edges) edges += (edges.empty() ? "" : " ") + e.Role + "/" + std::to_string(e.Index);
    EXPECT_EQ(occurrences, c.occurrences) << c.name;
    EXPECT_EQ(Entries(got->Uses), c.uses) << c.name;
    EXPECT_EQ(edges, c.edges) << c.name;
    EXPECT_EQ(Entries(got->Parents), c.parents) << c.name;
    EXPECT_EQ(Entries(got->Children), c.children) << c.name;
    EXPECT_EQ(Ints(got->UsageCounts), c.counts) << c.name;
    ASSERT_NE(got->Nominal, nullptr);
    ASSERT_NE(got->Equivalence, nullptr);
    EXPECT_EQ(got->Equivalence->Unknown.size(), c.table.size());
  }
}

// The root has no type, so there is no occurrence. One refinement round is reported even for an
// empty table, since the pass that finds nothing to split is counted too.
TEST(TypeRelations, EmptyRecordWritesListsNotNull) {
  SemanticStatement root;
  auto got = deriveTypeRelations(&root, {});
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(*json::Marshal(*got),
            R"({"occurrences":[],"uses":{"rows":0,"cols":0,"storage":"coo","entries":[]},"edges":[],)"
            R"("parents":{"rows":0,"cols":0,"storage":"coo","entries":[]},)"
            R"("children":{"rows":0,"cols":0,"storage":"coo","entries":[]},"usage_counts":[],)"
            R"("nominal":{"identities":[],"definitions":{"rows":0,"cols":0,"storage":"coo","entries":[]},)"
            R"("references":{"rows":0,"cols":0,"storage":"coo","entries":[]},)"
            R"("resolution":{"rows":0,"cols":0,"storage":"coo","entries":[]},"unresolved":[]},)"
            R"("equivalence":{"equivalent":{"rows":0,"cols":0,"storage":"coo","entries":[]},"unknown":[],)"
            R"("refinement_rounds":1}})");
}

// Statements nested far deeper than any document the reader accepts.
TEST(TypeRelations, DeepTreesWithoutRecursion) {
  constexpr int kDepth = 1500;
  auto root = std::make_shared<SemanticStatement>();
  // Follows the chain down without owning it; each level is kept alive by the Body of the level
  // above, starting from root.
  SemanticStatement* at = root.get();
  for (int i = 0; i < kDepth; ++i) {
    at->Body = std::make_shared<SemanticStatement>();
    at = at->Body.get();
  }
  at->Type = K("string");
  auto got = deriveTypeRelations(root.get(), Rows({K("string")}));
  ASSERT_TRUE(got.ok()) << got.error().Text();
  ASSERT_EQ(got->Occurrences.size(), 1u);
  // Only the innermost statement is typed, so there is a single path: 5 characters for "/root",
  // 1500 times 5 for "/body" and 5 for "/type", 7510 in all.
  EXPECT_EQ(got->Occurrences[0].size(), std::string("/root").size() + kDepth * std::string("/body").size() + 5);
  // Frees the chain one level at a time. Each move detaches the body before its parent is
  // destroyed; simply dropping root would nest some 1500 destructor calls.
  std::shared_ptr<SemanticStatement> next = std::move(root);
  while (next) next = std::move(next->Body);
}

TEST(NominalRelations, IdentitiesDefinitionsAndReferences) {
  SemanticType def = Named("alpha", Int(32));
  SemanticType def2 = Named("alpha", K("string"));
  SemanticType zeta = Named("Zeta", K("string"));
  SemanticType emptyRef = K("named");
  emptyRef.Reference = true;
  // Identities sort by byte value, so "Zeta" comes before "alpha" and the columns are Zeta 0,
  // alpha 1, nowhere 2. Row 0 refers to alpha, which rows 1 and 4 both define, and resolves to
  // both. The unresolved rows are 2, whose identity has no definition, and 5, a reference with no
  // identity and so no entry in References.
  auto got = deriveNominalRelations(Rows({Ref("alpha"), def, Ref("nowhere"), zeta, def2, emptyRef, Int(32)}));
  ASSERT_TRUE(got.ok());
  EXPECT_EQ(got->Identities, (std::vector<std::string>{"Zeta", "alpha", "nowhere"}));
  EXPECT_EQ(Entries(got->Definitions), "7x3: 1>1 3>0 4>1");
  EXPECT_EQ(Entries(got->References), "7x3: 0>1 2>2");
  EXPECT_EQ(Entries(got->Resolution), "7x7: 0>1 0>4");
  EXPECT_EQ(Ints(got->Unresolved), "0010010");
}

// A known row is related to itself and, in both directions, to the rows of its class; an unknown
// row appears in no pair. The rounds include the last pass, which splits nothing: for the pointer
// chains, pass 1 separates the inner pointers, pass 2 the outer ones, and pass 3 finds no change,
// giving 3.
TEST(TypeEquivalence, Cases) {
  // Signed is not set, and a width without signedness is expected to be unknown, not unsigned. The
  // slice of this type and the pointer to that slice become unknown with it.
  SemanticType unsignedInt = K("integer");
  unsignedInt.Bits = 32;
  // X is defined as a reference to X, so following it never reaches a structure. The derivation
  // has to end with both rows unknown instead of looping.
  SemanticType alias = Of("alias", Ref("X"));
  alias.Identity = "X";
  SemanticType refWithMore = Ref("A");
  refWithMore.Bits = 3;
  const struct {
    std::string name;
    Table table;
    std::string equivalent, unknown;
    int64_t rounds;
  } cases[] = {
      {"empty table", {}, "0x0:", "", 1},
      {"integers differing only in name are equivalent",
       Rows({Int(32, "i32"), Int(32, "int"), Int(64)}), "3x3: 0>0 0>1 1>0 1>1 2>2", "000", 1},
      {"unknown spreads upwards",
       Rows({unsignedInt, Of("slice", unsignedInt), Of("pointer", Of("slice", unsignedInt)), K("slice"), K("widget"),
             Of("slice", K("widget")), K("string")}),
       "7x7: 6>6", "1111110", 1},
      {"a pure reference takes its definition's signature",
       Rows({Ref("A", "a"), Named("A", Int(32)), Int(32)}), "3x3: 0>0 0>1 1>0 1>1 2>2", "000", 1},
      {"a reference to an identity defined twice is unknown",
       Rows({Ref("A"), Named("A", Int(32)), Named("A", K("string")), Int(32), K("string")}),
       "5x5: 1>1 2>2 3>3 4>4", "10000", 2},
      {"a reference carrying more than its identity is unknown",
       Rows({refWithMore, Named("A", Int(32)), Int(32)}), "3x3: 1>1 2>2", "100", 1},
      {"an alias resolving back to itself is unknown, and so is the reference",
       Rows({alias, Ref("X")}), "2x2:", "11", 1},
      {"slices of different elements split in the first pass",
       Rows({Of("slice", Int(32)), Of("slice", K("string")), Int(32), K("string")}),
       "4x4: 0>0 1>1 2>2 3>3", "0000", 2},
      {"chains split one level per pass",
       Rows({Of("pointer", Of("pointer", Int(32))), Of("pointer", Of("pointer", K("string"))),
             Of("pointer", Int(32)), Of("pointer", K("string")), Int(32), K("string")}),
       "6x6: 0>0 1>1 2>2 3>3 4>4 5>5", "000000", 3},
      {"references differing in name reach one recursive definition",
       [] {
         // The field names List by identity, which lets a finite value describe a recursive type.
         // The struct and both references form one class, and the two pointers another, despite
         // the differing name.
         SemanticType list = K("struct");
         list.Identity = "List";
         list.Fields = {{"next", Of("pointer", Ref("List"))}};
         return Rows({list, Of("pointer", Ref("List")), Ref("List"), Of("pointer", Ref("List", "L")), Ref("List", "L")});
       }(),
       "5x5: 0>0 0>2 0>4 1>1 1>3 2>0 2>2 2>4 3>1 3>3 4>0 4>2 4>4", "00000", 1},
      {"a floating kind is a float",
       [] {
         SemanticType a = K("float");
         a.Bits = 64;
         SemanticType b = K("floating");
         b.Bits = 64;
         // Without a width this one is unknown, while the two 64-bit types match under either
         // spelling of the kind.
         SemanticType c = K("floating");
         return Rows({a, b, c});
       }(),
       "3x3: 0>0 0>1 1>0 1>1", "001", 1},
  };
  for (const auto& c : cases) {
    auto got = deriveTypeEquivalence(c.table);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Text();
    EXPECT_EQ(Entries(got->Equivalent), c.equivalent) << c.name;
    EXPECT_EQ(Ints(got->Unknown), c.unknown) << c.name;
    EXPECT_EQ(got->RefinementRounds, c.rounds) << c.name;
  }
}

TEST(TypeEquivalence, Refusals) {
  // Row 1 repeats id 0 where its position calls for 1.
  auto bad = deriveTypeEquivalence(Table{{0, K("string")}, {0, K("bytes")}});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "noncanonical type table");

  // One class of equal signatures whose relation would pass the bound.
  std::vector<SemanticType> many;
  // The names differ, but equivalence ignores them, so all rows fall into one class. A class of n
  // rows gives n times n pairs, and 2001 squared is 4004001, just over the bound.
  for (int i = 0; i < 2001; ++i) many.push_back(Int(32, "t" + std::to_string(i)));
  auto big = deriveTypeEquivalence(Rows(many));
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().Text(), "type equivalence of 4004001 related pairs exceeds the bound of 4000000");
  // 2000 squared is exactly 4000000 and is accepted, so the bound is inclusive. Rows takes its
  // vector by value, which is why many is still intact after the first call.
  many.pop_back();
  auto fits = deriveTypeEquivalence(Rows(many));
  ASSERT_TRUE(fits.ok());
  EXPECT_EQ(fits->Equivalent.NonZeros(), 4000000);
}

}  // namespace
}  // namespace qm
