// UAST documents: the contract families, surfaces, the constructors, field
// masks and the document check, one table of documents per concern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "backend/uast/basis.h"
#include "backend/uast/construct.h"
#include "backend/uast/contract_family.h"
#include "backend/uast/document.h"
#include "backend/uast/surface.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"
#include "uast_builders.h"

namespace qm {
namespace {

using namespace testuast;
using Names = std::vector<std::string>;

// ------------------------------------------------------------ contract families

TEST(ContractFamilies, TableOfTheThirtyFourFamilies) {
  auto families = contractFamilies();
  ASSERT_EQ(families.size(), 34u);
  EXPECT_EQ(kSemanticContractSchema, "quillmorph.semantic-contracts.v2");
  // The three totals are counted over the whole table and compared after the loop, so moving a
  // family to another group or flag makes this test fail even when every single row is consistent
  // in itself.
  int phase_one = 0, never_derived = 0, consumer_checked = 0;
  std::set<std::string_view> kinds;
  for (const ContractFamilyInfo& f : families) {
    // The role is the kind in lower case; both look-ups find the row.
    std::string lower(f.Kind);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(f.Role, lower);
    EXPECT_EQ(contractFamilyOfKind(f.Kind), f.Family);
    EXPECT_EQ(contractFamilyOfRole(f.Role), f.Family);
    // Addresses are compared, not contents: the look-up must return a reference into the same
    // table that contractFamilies exposes. This also needs the loop variable to be a reference,
    // since a copy would have its own address.
    EXPECT_EQ(&contractFamilyInfo(f.Family), &f);
    EXPECT_TRUE(kinds.insert(f.Kind).second) << f.Kind;
    phase_one += f.Group == ContractFamilyGroup::PhaseOne;
    never_derived += f.Flag == ContractFamilyFlag::NeverDerived;
    consumer_checked += f.Flag == ContractFamilyFlag::ConsumerChecked;
  }
  EXPECT_EQ(phase_one, 6);
  EXPECT_EQ(never_derived, 2);
  EXPECT_EQ(consumer_checked, 6);
  struct Row {
    std::string_view kind, role, payload;
  };
  // These rows write out role and payload name by hand, because the payload spelling does not
  // follow from the kind: ABI and IO keep their capitals, while COMPILETIME becomes CompileTime
  // and the underscore in MEMORY_ORDER disappears.
  for (const Row& r : {Row{"ABI", "abi", "SemanticABIContract"}, Row{"IO", "io", "SemanticIOContract"},
                       Row{"COMPILETIME", "compiletime", "SemanticCompileTimeContract"},
                       Row{"MEMORY_ORDER", "memory_order", "SemanticMemoryOrderContract"},
                       Row{"VALUE_CATEGORY", "value_category", "SemanticValueCategoryContract"}}) {
    auto family = contractFamilyOfKind(r.kind);
    ASSERT_TRUE(family) << r.kind;
    EXPECT_EQ(contractFamilyInfo(*family).Role, r.role);
    EXPECT_EQ(contractFamilyInfo(*family).PayloadRecord, r.payload);
  }
  EXPECT_EQ(families.front().Kind, "ABI");
  EXPECT_EQ(families.back().Kind, "VALUE_CATEGORY");
  EXPECT_FALSE(contractFamilyOfKind("abi"));  // kinds are upper case, exactly
  EXPECT_FALSE(contractFamilyOfRole("ABI"));
  EXPECT_FALSE(contractFamilyOfRole(""));
}

// ------------------------------------------------------------ surfaces

TEST(UASTSurface, NewSurfaceReadsBack) {
  const std::string source = "x <- 1\nprint(x)\n";
  UniversalASTSurface s = NewUniversalASTSurface("R", source);
  EXPECT_EQ(s.Language, "R");
  EXPECT_EQ(s.Encoding, "utf-8");
  EXPECT_EQ(s.SHA256, Sha256Hex(source));
  EXPECT_EQ(s.ByteLength, static_cast<int64_t>(source.size()));
  // A new surface stores the source in the plain Base64 member only and leaves the gzip member
  // empty. Length and digest refer to the source bytes, not to their encoded form.
  EXPECT_EQ(s.BytesBase64, Base64Encode(source));
  EXPECT_TRUE(s.BytesGzipBase64.empty());
  auto bytes = UniversalASTSurfaceBytes(&s);
  ASSERT_TRUE(bytes.ok()) << bytes.error().Text();
  EXPECT_EQ(*bytes, source);
  EXPECT_EQ(UniversalASTSurfaceBytes(nullptr).error().Text(), "missing source surface");
}

// Each case starts from a good surface, changes it in one respect and reads the bytes back. The
// messages show three stages, decoding, length and digest, so a surface that cannot be decoded is
// reported as such whatever its digest says.
TEST(UASTSurface, BytesCheckEveryMember) {
  // The text is 13 bytes long, which is not a multiple of 3, so its Base64 form ends in padding.
  // The "unpadded Base64" case relies on this: pop_back removes a padding sign and no data.
  const std::string source = "fn main() {}\n";
  // One MiB of a single letter compresses to very little, so a short gzip member expands far
  // beyond the 13 bytes that the surface declares.
  const std::string bomb(1 << 20, 'a');
  struct Case {
    const char* name;
    std::function<void(UniversalASTSurface&)> change;
    std::string error;  // "" passes; a text ending in ": " is a prefix
  };
  // When the gzip member is present it is the one that counts. A broken gzip member fails even
  // though the Base64 member beside it is right, so there is no falling back from one to the
  // other.
  const std::vector<Case> cases = {
      {"plain", [](UniversalASTSurface&) {}, ""},
      {"gzip preferred", [&](UniversalASTSurface& s) {
         s.BytesGzipBase64 = Base64Encode(Gzip({source}));
         s.BytesBase64 = "";
       }, ""},
      {"gzip of two members", [&](UniversalASTSurface& s) {
         // The source is handed over in two pieces, the first 4 bytes and the rest, and must read
         // back as one unbroken text.
         s.BytesGzipBase64 = Base64Encode(Gzip({source.substr(0, 4), source.substr(4)}));
       }, ""},
      {"gzip member not gzip, Base64 member right",
       [&](UniversalASTSurface& s) { s.BytesGzipBase64 = Base64Encode(source); }, "source surface bytes: gzip: "},
      {"gzip member truncated", [&](UniversalASTSurface& s) {
         // A gzip member ends in an 8-byte trailer with checksum and length. Cutting 6 bytes
         // leaves the compressed data whole but the trailer incomplete, and that must already
         // count as an error.
         std::string z = Gzip({source});
         s.BytesGzipBase64 = Base64Encode(z.substr(0, z.size() - 6));
       }, "source surface bytes: gzip: "},
      {"gzip member with trailing bytes", [&](UniversalASTSurface& s) {
         // The four extra bytes follow a complete member and do not begin another one. They must
         // be reported, not ignored.
         s.BytesGzipBase64 = Base64Encode(Gzip({source}) + "junk");
       }, "source surface bytes: gzip: "},
      {"gzip member not Base64", [](UniversalASTSurface& s) { s.BytesGzipBase64 = "@@@@"; },
       "source surface bytes: "},
      {"unpadded Base64", [](UniversalASTSurface& s) { s.BytesBase64.pop_back(); }, "source surface bytes: "},
      {"URL alphabet", [](UniversalASTSurface& s) { s.BytesBase64 = Base64Encode("\xfb\xff"); s.BytesBase64[0] = '-'; },
       "source surface bytes: "},
      {"length one short", [](UniversalASTSurface& s) { s.ByteLength--; }, "source surface byte length mismatch"},
      {"negative length", [](UniversalASTSurface& s) { s.ByteLength = -1; }, "source surface byte length mismatch"},
      {"gzip bomb under a small length", [&](UniversalASTSurface& s) {
         // The declared length is still 13, so inflating may stop early. The outcome is a length
         // mismatch, not a gzip error, because the data itself is well formed.
         s.BytesGzipBase64 = Base64Encode(Gzip({bomb}));
       }, "source surface byte length mismatch"},
      {"gzip bomb under a huge length", [&](UniversalASTSurface& s) {
         s.BytesGzipBase64 = Base64Encode(Gzip({bomb}));
         // The declared length is far larger than the 1048576 bytes that come out. It must not be
         // taken as an amount to reserve, and the result is again a plain mismatch.
         s.ByteLength = 1'000'000'000'000'000;
       }, "source surface byte length mismatch"},
      {"upper-case digest", [](UniversalASTSurface& s) {
         // The digest is compared as text, so the same hash in capitals is refused. Writers have
         // to produce the lower-case form that Sha256Hex gives.
         for (char& c : s.SHA256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
       }, "source surface digest mismatch"},
      {"digest of other bytes", [](UniversalASTSurface& s) { s.SHA256 = Sha256Hex("other"); },
       "source surface digest mismatch"},
  };
  for (const Case& c : cases) {
    // Every case gets a new surface, so a change made by one cannot reach the next.
    UniversalASTSurface s = NewUniversalASTSurface("rust", source);
    c.change(s);
    auto bytes = UniversalASTSurfaceBytes(&s);
    if (c.error.empty()) {
      ASSERT_TRUE(bytes.ok()) << c.name << ": " << bytes.error().Text();
      EXPECT_EQ(*bytes, source) << c.name;
    } else if (c.error.back() == ' ') {
      ASSERT_FALSE(bytes.ok()) << c.name;
      // A find from the back limited to position 0 succeeds only if the text begins with the
      // prefix. The size check that follows makes sure a detail comes after it, since the exact
      // wording of the detail is left open.
      EXPECT_EQ(bytes.error().Text().rfind(c.error, 0), 0u) << c.name << ": " << bytes.error().Text();
      EXPECT_GT(bytes.error().Text().size(), c.error.size()) << c.name;
    } else {
      ASSERT_FALSE(bytes.ok()) << c.name;
      EXPECT_EQ(bytes.error().Text(), c.error) << c.name;
    }
  }
}

// Inflation that passes the limit stops after limit + 1 bytes: limit 10 gives 11, limit 299999
// gives 300000. The caller can therefore tell "too long" from "exactly as long" without inflating
// the rest. At limit 300000 the data fits and the count equals the limit.
TEST(UASTSurface, InflationStopsOneBytePastTheLimit) {
  const std::string data(300000, 'z');
  const std::string z = Gzip({data});
  struct Case {
    int64_t limit;
    uint64_t produced;
  };
  for (const Case& c : {Case{0, 1}, Case{10, 11}, Case{299999, 300000}, Case{300000, 300000}, Case{1 << 30, 300000}}) {
    std::string kept;
    // With a null output the bytes are counted and not kept. Both forms must return the same
    // count, so a length can be checked first without storing anything.
    auto counted = gunzipBounded(z, c.limit, nullptr);
    auto stored = gunzipBounded(z, c.limit, &kept);
    ASSERT_TRUE(counted.ok() && stored.ok()) << c.limit;
    EXPECT_EQ(*counted, c.produced) << c.limit;
    EXPECT_EQ(*stored, c.produced) << c.limit;
    EXPECT_EQ(kept, data.substr(0, c.produced)) << c.limit;
  }
  // Empty input is an error and not an empty result, because it does not hold even one gzip
  // header.
  EXPECT_FALSE(gunzipBounded("", 10, nullptr).ok());
}

// ------------------------------------------------------------ constructors

TEST(UASTConstructors, NewDocumentForEveryLanguageName) {
  ASSERT_FALSE(loadUniversalASTBasis());
  const UniversalASTBasis& b = uastEmbedded().Basis;
  struct Case {
    std::string name, profile;
  };
  // Case and surrounding blanks do not matter, as "R" and " C++ " show, and some languages have
  // aliases, such as clang for cpp and cs for csharp. A name that is not known, which includes
  // "py", "rs" and the empty text, is no error but yields the universal profile.
  const std::vector<Case> cases = {
      {"python", "python"}, {"R", "r"},          {"rust", "rust"},     {" C++ ", "cpp"},    {"cpp", "cpp"},
      {"clang", "cpp"},     {"clang_cpp", "cpp"}, {"kotlin", "kotlin"}, {"java", "java"},    {"cs", "csharp"},
      {"C#", "csharp"},     {"csharp", "csharp"}, {"go", "go"},         {"c", "c"},          {"julia", "julia"},
      {"nim", "nim"},       {"Swift", "swift"},   {"zig", "universal"}, {"py", "universal"}, {"rs", "universal"},
      {"", "universal"},    {"cobol", "universal"}, {"semantic", "universal"}};
  for (const Case& c : cases) {
    auto doc = NewUniversalASTDocument(c.name);
    ASSERT_TRUE(doc.ok()) << c.name << ": " << doc.error().Text();
    EXPECT_EQ(doc->SchemaVersion, 1);
    EXPECT_EQ(doc->BasisSHA256, uastEmbedded().BasisSHA256);
    EXPECT_EQ(doc->LanguageProfile, c.profile) << c.name;
    ASSERT_EQ(doc->LanguageFacet.size(), 334u) << c.name;
    // The universal profile has no row in the basis, so the index is negative and every expected
    // entry is zero. For the other profiles the vector must be the language's own row, compared
    // exactly and without a tolerance.
    const int64_t row = basisIndex(b.Languages, c.profile);
    double sum = 0;
    for (std::size_t i = 0; i < 334; ++i) {
      const double want = row < 0 ? 0.0 : b.LanguageFacet.At(row, static_cast<int64_t>(i));
      EXPECT_EQ(doc->LanguageFacet[i], want) << c.name << " facet " << i;
      sum += doc->LanguageFacet[i];
    }
    // A known language must have at least some facets. Without this, a row of zeros in the basis
    // would satisfy the entry by entry comparison unnoticed.
    if (row >= 0) {
      EXPECT_GT(sum, 0) << c.name;
    }
    EXPECT_TRUE(doc->Nodes.empty() && doc->Relations.empty() && doc->Projection.empty());
    // A document straight from the constructor passes the check, so having no nodes and no
    // relations is valid.
    EXPECT_FALSE(validateUniversalASTDocument(&*doc)) << c.name;
  }
}

TEST(UASTConstructors, FieldMasksOfScopeAndCallExpr) {
  const Names scope = {"id", "kind", "source_span", "semantic_facets", "attributes", "extensions", "scope_id",
                       "binding_refs", "name", "type_ref", "type_origin", "operation", "value", "operands",
                       "callee", "arguments", "parameters", "body", "condition", "branches", "members", "dispatch",
                       "candidates", "effects", "evaluation_order", "exception_model", "ownership", "lifetime",
                       "runtime_contract", "validation", "dialect"};
  ASSERT_EQ(scope.size(), 31u);
  auto mask = universalFieldMask(Node(0, "Scope"));
  ASSERT_TRUE(mask.ok()) << mask.error().Text();
  EXPECT_EQ(*mask, scope);
  // CallExpr adds "results", in basis field order (after "operands").
  Names call = scope;
  // The mask is compared as an ordered list, so the position matters: "results" goes directly
  // before "callee". The mask of a CallExpr therefore has 32 names against 31 for a Scope.
  call.insert(std::find(call.begin(), call.end(), "callee"), "results");
  mask = universalFieldMask(Node(0, "CallExpr"));
  ASSERT_TRUE(mask.ok()) << mask.error().Text();
  EXPECT_EQ(*mask, call);
  // A facet adds its fields; the mask stays in basis order and has no repeats.
  mask = universalFieldMask(Node(0, "Scope", {}, {"UASF_0221", "UASF_0051"}));
  ASSERT_TRUE(mask.ok()) << mask.error().Text();
  // The facets were given with the higher number first, yet the mask must follow the position of
  // each field in the basis. A mask that appended facet fields after those of the structural kind
  // could fail here.
  EXPECT_TRUE(std::is_sorted(mask->begin(), mask->end(), [](const std::string& a, const std::string& b) {
    const auto& f = uastEmbedded().Basis.Fields;
    return basisIndex(f, a) < basisIndex(f, b);
  }));
  // A set drops repeats, so equal sizes mean that no field occurs twice, even where the kind and
  // its facets bring in the same one.
  EXPECT_EQ(std::set<std::string>(mask->begin(), mask->end()).size(), mask->size());

  struct Bad {
    UniversalASTNode node;
    std::string error;
  };
  // Facets are judged from left to right and the first bad one gives the message. In 0001, 9999,
  // 0001 the unknown facet comes before the repeat and is reported. In 0001, 0001, 9999 the repeat
  // comes first. In 0002, 9999, 9999 the first 9999 is already unknown, so it never counts as a
  // duplicate.
  for (const Bad& c : {Bad{Node(0, "Widget"), "unknown structural kind \"Widget\""},
                       Bad{Node(0, "Scope", {}, {"UASF_0001", "UASF_9999", "UASF_0001"}),
                           "unknown semantic facet \"UASF_9999\""},
                       Bad{Node(0, "Scope", {}, {"UASF_0001", "UASF_0001", "UASF_9999"}),
                           "duplicate semantic facet \"UASF_0001\""},
                       Bad{Node(0, "Scope", {}, {"UASF_0002", "UASF_9999", "UASF_9999"}),
                           "unknown semantic facet \"UASF_9999\""}}) {
    auto bad = universalFieldMask(c.node);
    ASSERT_FALSE(bad.ok()) << c.error;
    EXPECT_EQ(bad.error().Text(), c.error);
  }
  // A long facet list finds its repeat as well.
  Names many;
  // Forty different facets are followed by the seventh once more, so the repeat lies 34 places
  // after its first use.
  for (int i = 1; i <= 40; ++i) many.push_back(Sprintf("UASF_%04d", i));
  many.push_back("UASF_0007");
  auto bad = universalFieldMask(Node(0, "Scope", {}, many));
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "duplicate semantic facet \"UASF_0007\"");
}

// The next id is one past the largest id in use, not the number of nodes. The two agree while ids
// are dense, as in the first loop with 0, 1 and 2, and differ as soon as there is a gap.
TEST(UASTConstructors, AddNodeTakesTheNextFreeID) {
  UniversalASTDocument doc = NewDoc();
  for (int64_t want = 0; want < 3; ++want) {
    auto id = AddNode(doc, "Scope", {}, {{"kind", Text("block")}});
    ASSERT_TRUE(id.ok()) << id.error().Text();
    EXPECT_EQ(*id, want);
  }
  // AddNode fills the field mask itself, so a node added this way does not have to wait for the
  // check. The 31 names are those of a plain Scope.
  EXPECT_EQ(doc.Nodes.back().FieldMask.size(), 31u);
  // An unknown facet: the error, nothing appended.
  auto bad = AddNode(doc, "Scope", {"UASF_9999"}, {});
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().Text(), "unknown semantic facet \"UASF_9999\"");
  EXPECT_EQ(doc.Nodes.size(), 3u);
  // Ids 0, 1, 3: the node count (3) would repeat an id; the next free is 4.
  doc.Nodes[2].ID = 3;
  // The largest id is now 3, so the new node gets 4. The unused id 2 is not given out again.
  auto id = AddNode(doc, "CallExpr", {}, {});
  ASSERT_TRUE(id.ok());
  EXPECT_EQ(*id, 4);
  EXPECT_FALSE(validateUniversalASTDocument(&doc)) << validateUniversalASTDocument(&doc).Text();
  // Ids out of order: one past the largest.
  UniversalASTDocument sparse = NewDoc();
  // The largest id stands first, so looking only at the last node, 2, would give 3 where 10 is
  // wanted.
  sparse.Nodes = {Node(9, "Scope"), Node(2, "Scope")};
  EXPECT_EQ(*AddNode(sparse, "Scope", {}, {}), 10);
  // The appender gives the same ids without rescanning.
  UniversalASTNodeAppender append(sparse);
  // The appender starts from the ids already there, where 10 is now the largest. From then on it
  // counts by itself, so nodes should not be added to the document by another route while it is in
  // use.
  EXPECT_EQ(*append.Add("Scope", {}, {}), 11);
  EXPECT_EQ(*append.Add("Scope", {}, {}), 12);
  // A failed Add must use up no id and append nothing: the next success gets 13, directly after
  // 12, and the final count is 2 nodes at the start, 1 from AddNode and 3 from the appender.
  EXPECT_FALSE(append.Add("Nope", {}, {}).ok());
  EXPECT_EQ(*append.Add("Scope", {}, {}), 13);
  EXPECT_EQ(sparse.Nodes.size(), 6u);
}

// ------------------------------------------------------------ the check

// A valid document: a Scope with a call below it and a literal argument.
UniversalASTDocument ValidDoc() {
  // The masks are left empty, so the first check on this document has to fill them. Each id equals
  // its index in Nodes, which lets the changes below address a node by index and name it by the
  // same number in the expected message.
  UniversalASTDocument doc = NewDoc("python");
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}}),
               Node(1, "CallExpr", {{"kind", Text("call")}, {"name", Text("print")}}),
               Node(2, "LiteralExpr", {{"kind", Text("literal")}, {"value", J(R"({"text":"1.0"})")}})};
  doc.Relations = {Child(0, 1, "statement", 0), Child(1, 2, "argument", 0),
                   Rel("data.operand", 1, "node", "2"), Rel("scope.parent", 0, "scope", "0")};
  return doc;
}

// Checking also modifies the document: an empty mask is filled with what universalFieldMask
// computes for that node. That is why the check takes a pointer to a document that can be changed.
TEST(UASTCheck, CompletesMasksInPlace) {
  UniversalASTDocument doc = ValidDoc();
  ASSERT_FALSE(validateUniversalASTDocument(&doc)) << validateUniversalASTDocument(&doc).Text();
  for (const UniversalASTNode& n : doc.Nodes) {
    auto mask = universalFieldMask(n);
    ASSERT_TRUE(mask.ok());
    EXPECT_EQ(n.FieldMask, *mask) << n.ID;
  }
  // Number text is kept as written.
  EXPECT_EQ(doc.Nodes[2].Fields.at("value").Find("text")->text(), "1.0");
  // A null document counts as passing and gives no error, so a caller that requires a document
  // must test for that itself.
  EXPECT_FALSE(validateUniversalASTDocument(nullptr));
}

TEST(UASTCheck, EachBrokenDocumentFailsWithItsMessage) {
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> change;
    std::string error;  // "" passes; a text ending in ": " is a prefix
  };
  // Every change is applied to a new ValidDoc whose masks are still empty. A case that alters a
  // kind or a facet therefore gets a matching mask from the check and is judged on its own rule,
  // not on a stale mask.
  const std::vector<Case> cases = {
      {"valid", [](UniversalASTDocument&) {}, ""},
      {"empty", [](UniversalASTDocument& d) { d.Nodes.clear(); d.Relations.clear(); }, ""},
      {"schema 2", [](UniversalASTDocument& d) { d.SchemaVersion = 2; },
       "unsupported or modified universal AST basis"},
      {"basis differs in one character", [](UniversalASTDocument& d) { d.BasisSHA256.back() ^= 1; },
       "unsupported or modified universal AST basis"},
      {"projection", [](UniversalASTDocument& d) { d.Projection = "ast.v9"; },
       "unknown universal AST compatibility projection \"ast.v9\""},
      {"frontend facts need no digest", [](UniversalASTDocument& d) { d.Projection = "frontend_facts.v1"; }, ""},
      {"semantic projection with 64 characters", [](UniversalASTDocument& d) {
         // Sixty-four times Z is no hexadecimal digest, yet it passes: the document check asks
         // only for the length of 64. Whether the digest belongs to anything is not examined here.
         d.Projection = "semantic_document.v1";
         d.SemanticDocumentSHA256 = std::string(64, 'Z');
       }, ""},
      {"semantic projection with 63 characters", [](UniversalASTDocument& d) {
         d.Projection = "semantic_document.v1";
         d.SemanticDocumentSHA256 = std::string(63, 'a');
       }, "universal AST compatibility projection missing semantic document digest"},
      {"surface", [](UniversalASTDocument& d) {
         // A surface is optional, but once present it is examined in two steps: first its
         // metadata, then its bytes with the same messages that UniversalASTSurfaceBytes gives.
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "print(1)\n"));
       }, ""},
      {"surface encoding UTF-8", [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("python", "print(1)\n"));
         d.Surface->Encoding = "UTF-8";
       }, "invalid universal AST source surface metadata"},
      {"surface without language", [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("", "x"));
       }, "invalid universal AST source surface metadata"},
      {"surface with short digest", [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("go", "x"));
         d.Surface->SHA256.pop_back();
       }, "invalid universal AST source surface metadata"},
      {"surface with negative length", [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("go", "x"));
         d.Surface->ByteLength = -1;
       }, "invalid universal AST source surface metadata"},
      {"surface digest", [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("go", "x"));
         // This digest has the right length and form, so the metadata test lets it through. The
         // mismatch appears only when the bytes are decoded and hashed.
         d.Surface->SHA256 = Sha256Hex("y");
       }, "source surface digest mismatch"},
      {"surface gzip member not gzip", [](UniversalASTDocument& d) {
         d.Surface = std::make_shared<UniversalASTSurface>(NewUniversalASTSurface("go", "x"));
         d.Surface->BytesGzipBase64 = d.Surface->BytesBase64;
       }, "source surface bytes: "},
      {"unknown profile", [](UniversalASTDocument& d) { d.LanguageProfile = "zig"; },
       "invalid universal AST language projection"},
      {"short facet vector", [](UniversalASTDocument& d) { d.LanguageFacet.Mutable().pop_back(); },
       "invalid universal AST language projection"},
      {"facet vector of another language", [](UniversalASTDocument& d) {
         // The vector has the right length but belongs to r while the profile still says python.
         // Profile and vector must be changed together.
         d.LanguageFacet = NewDoc("r").LanguageFacet;
       }, "universal AST language facet vector differs from matrix product"},
      {"universal profile with zeros", [](UniversalASTDocument& d) {
         d.LanguageProfile = "universal";
         // The universal profile has no row in the basis, so a vector of zeros is the only one it
         // accepts. The next case sets the last entry to 1 to show that the comparison reaches the
         // end.
         d.LanguageFacet = matrixir::Vector(334);
       }, ""},
      {"universal profile with a one", [](UniversalASTDocument& d) {
         d.LanguageProfile = "universal";
         d.LanguageFacet = matrixir::Vector(334);
         d.LanguageFacet.Set(333, 1);
       }, "universal AST language facet vector differs from matrix product"},
      {"NaN entry", [](UniversalASTDocument& d) { d.LanguageFacet.Set(0, std::nan("")); },
       "universal AST language facet vector differs from matrix product"},
      {"ids not dense nor in order", [](UniversalASTDocument& d) {
         // Ids may have gaps and stand in any order, but the relations must follow them. They are
         // replaced here because the old ones still name nodes 0 and 1, which no longer exist.
         d.Nodes[0].ID = 5;
         d.Nodes[1].ID = 2;
         d.Nodes[2].ID = 9;
         d.Relations = {Child(5, 2, "statement"), Child(2, 9, "argument")};
       }, ""},
      {"negative id", [](UniversalASTDocument& d) { d.Nodes[2].ID = -1; },
       "universal AST node IDs must be unique and nonnegative"},
      {"repeated id", [](UniversalASTDocument& d) { d.Nodes[2].ID = 0; },
       "universal AST node IDs must be unique and nonnegative"},
      {"unknown kind", [](UniversalASTDocument& d) { d.Nodes[1].StructuralKind = "callexpr"; },
       "unknown structural kind \"callexpr\""},
      {"duplicate facet", [](UniversalASTDocument& d) { d.Nodes[1].SemanticFacets = {"UASF_0221", "UASF_0221"}; },
       "duplicate semantic facet \"UASF_0221\""},
      {"unknown facet", [](UniversalASTDocument& d) { d.Nodes[1].SemanticFacets = {"UASF_0335"}; },
       "unknown semantic facet \"UASF_0335\""},
      {"mask reordered", [](UniversalASTDocument& d) {
         // A mask that is already filled is compared and not rebuilt, and order counts: the same
         // names with the first two swapped are refused.
         d.Nodes[1].FieldMask = *universalFieldMask(d.Nodes[1]);
         std::swap(d.Nodes[1].FieldMask[0], d.Nodes[1].FieldMask[1]);
       }, "node 1 field mask differs from facet/structural matrix product"},
      {"mask of another kind", [](UniversalASTDocument& d) { d.Nodes[1].FieldMask = *universalFieldMask(d.Nodes[0]); },
       "node 1 field mask differs from facet/structural matrix product"},
      {"field outside the mask", [](UniversalASTDocument& d) { d.Nodes[0].Fields["results"] = J("[]"); },
       "field \"results\" is not applicable to node 0"},
      {"field outside the basis", [](UniversalASTDocument& d) { d.Nodes[0].Fields["colour"] = J("1"); },
       "field \"colour\" is not applicable to node 0"},
      {"field that is not JSON", [](UniversalASTDocument& d) {
         // A JSON value can carry number text that is not a number, so building it succeeds and
         // the mistake surfaces only when the document is checked.
         d.Nodes[2].Fields["value"] = json::Value::Object({{"text", json::Value::NumberText("1.2.3")}});
       }, "field \"value\" on node 2 is not valid JSON"},
      {"relation source missing", [](UniversalASTDocument& d) { d.Relations.push_back(Child(7, 1, "x")); },
       "relation source node 7 missing"},
      {"unknown relation", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("syntax.parent", 1, "node", "0")); },
       "unknown concrete relation \"syntax.parent\""},
      {"relation not applicable", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("call.calls", 0, "node", "1")); },
       "relation \"call.calls\" is not applicable to source node 0"},
      {"relation a facet does not admit", [](UniversalASTDocument& d) {
         // A facet widens the relations of a node only by its own. UASF_0052 lets a Scope have
         // data.operand, as the next case shows, but not call.calls.
         d.Nodes[0].SemanticFacets = {"UASF_0052"};
         d.Relations.push_back(Rel("call.calls", 0, "node", "1"));
       }, "relation \"call.calls\" is not applicable to source node 0"},
      {"relation applicable through a facet", [](UniversalASTDocument& d) {
         d.Nodes[0].SemanticFacets = {"UASF_0052"};
         d.Relations.push_back(Rel("data.operand", 0, "node", "1"));
       }, ""},
      {"target 007 names node 7", [](UniversalASTDocument& d) {
         // The target id is text but is read as a number, so "007" finds node 7 and "+2" finds
         // node 2. Text that is not wholly an integer, such as "x" or "2.0", finds no node.
         d.Nodes[2].ID = 7;
         d.Relations = {Child(0, 1, "statement"), Rel("syntax.child", 1, "node", "007", {{"role", Text("argument")}})};
       }, ""},
      {"target +2", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "+2")); }, ""},
      {"target x", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "x")); },
       "relation target node \"x\" missing"},
      {"target 2.0", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "2.0")); },
       "relation target node \"2.0\" missing"},
      {"target past 64 bits", [](UniversalASTDocument& d) {
         // This number is 2 to the power of 64, plus 2. If it wrapped around in 64 bits it would
         // become 2, an existing node, and the relation would pass wrongly, so overflow has to
         // count as missing.
         d.Relations.push_back(Rel("data.operand", 1, "node", "18446744073709551618"));
       }, "relation target node \"18446744073709551618\" missing"},
      {"target not a node", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "node", "3")); },
       "relation target node \"3\" missing"},
      {"binding target without id", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "binding", "")); },
       "relation target reference incomplete"},
      {"target without domain", [](UniversalASTDocument& d) { d.Relations.push_back(Rel("data.operand", 1, "", "2")); },
       "relation target reference incomplete"},
      {"attribute without name", [](UniversalASTDocument& d) { d.Relations[0].Attributes[""] = J("true"); },
       "invalid relation attribute"},
      {"attribute that is not JSON", [](UniversalASTDocument& d) {
         // Hexadecimal is not a JSON number form. Attribute values go through the same validity
         // test as node fields but share one general message.
         d.Relations[0].Attributes["ordinal"] = json::Value::NumberText("0x10");
       }, "invalid relation attribute"},
  };
  for (const Case& c : cases) {
    UniversalASTDocument doc = ValidDoc();
    c.change(doc);
    Error err = validateUniversalASTDocument(&doc);
    if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
    } else if (c.error.back() == ' ') {
      EXPECT_EQ(err.Text().rfind(c.error, 0), 0u) << c.name << ": " << err.Text();
    } else {
      EXPECT_EQ(err.Text(), c.error) << c.name;
    }
  }
}

// A document that passed is not checked again while it stays as it was; a
// copy that differs in any one place is checked in full, and one that only
// matches the passed document once completed is still completed in place.
TEST(UASTCheck, APassedDocumentChangedAfterwardsIsCheckedAgain) {
  // This document is checked once and then serves as the source of all copies, so its masks are
  // filled. The copies inherit them, which makes removing one mask entry a real difference and not
  // an empty mask waiting to be filled.
  UniversalASTDocument passed = ValidDoc();
  ASSERT_FALSE(validateUniversalASTDocument(&passed));
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> change;
    std::string error;  // "" passes
  };
  const std::vector<Case> cases = {
      {"unchanged", [](UniversalASTDocument&) {}, ""},
      {"duplicate node id", [](UniversalASTDocument& d) { d.Nodes[2].ID = 1; },
       "universal AST node IDs must be unique and nonnegative"},
      {"stale field mask", [](UniversalASTDocument& d) { d.Nodes[1].FieldMask.pop_back(); },
       "node 1 field mask differs from facet/structural matrix product"},
      {"relation from a missing node", [](UniversalASTDocument& d) { d.Relations[0].From = 9; },
       "relation source node 9 missing"},
      {"schema 2", [](UniversalASTDocument& d) { d.SchemaVersion = 2; },
       "unsupported or modified universal AST basis"},
      {"field that is not JSON", [](UniversalASTDocument& d) {
         d.Nodes[1].Fields["name"] = json::Value::NumberText("0x10");
       }, "field \"name\" on node 1 is not valid JSON"},
  };
  // The second round repeats every case after the failures of the first. A rejected document must
  // not be remembered as passed, and the unchanged copy must still pass after others were refused.
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) {
      UniversalASTDocument doc = passed;
      c.change(doc);
      // An error that is not set gives an empty text, so one comparison serves both for passing
      // and for failing cases.
      EXPECT_EQ(validateUniversalASTDocument(&doc).Text(), c.error) << c.name << " round " << round;
    }
  }
  // The same program before completion: its masks are filled as the first
  // check filled them.
  UniversalASTDocument fresh = ValidDoc();
  // This guards the test itself: if ValidDoc came with filled masks, the comparison below would
  // hold without the check doing anything.
  ASSERT_TRUE(fresh.Nodes[1].FieldMask.empty());
  ASSERT_FALSE(validateUniversalASTDocument(&fresh));
  // Remembering that a document passed must not cut short its completion. A caller relies on the
  // masks after a successful check, however that success was reached.
  for (std::size_t i = 0; i < fresh.Nodes.size(); ++i) {
    EXPECT_EQ(fresh.Nodes[i].FieldMask, passed.Nodes[i].FieldMask) << i;
  }
}

TEST(UASTCheck, MasksBeforeTheFailingNodeStayFilled) {
  UniversalASTDocument doc = ValidDoc();
  // Nodes are handled in order, so the failure at the last one leaves the first two with filled
  // masks and itself with none. After an error the document is therefore not as it was before, and
  // a caller that needs the old state must keep a copy.
  doc.Nodes[2].StructuralKind = "Nope";
  EXPECT_EQ(validateUniversalASTDocument(&doc).Text(), "unknown structural kind \"Nope\"");
  EXPECT_FALSE(doc.Nodes[0].FieldMask.empty());
  EXPECT_FALSE(doc.Nodes[1].FieldMask.empty());
  EXPECT_TRUE(doc.Nodes[2].FieldMask.empty());
}

}  // namespace
}  // namespace qm
