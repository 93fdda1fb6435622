// The primitive specification list: the table reader (through the text
// seam) and the list assembled from the four sources.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "backend/lowering/primitive_specs.h"

namespace qm {
namespace {

// Checks how the list of primitive specifications is read and assembled. parsePrimitiveSpecs gives
// the compiled-in list, while parsePrimitiveSpecsFrom runs the same kind of assembly on table text
// supplied by the test, which makes malformed rows and duplicates reachable. Table rows are
// validated, including their rewrite formula, and then joined by the generic atomics, the v6 rows
// and those v8 rows that have a specification. This header names the five columns that the error
// cases fill, so a data row with fewer fields is itself an error.
const char* const kHeader = "id,arity,class,rewrite,guards\n";

TEST(PrimitiveSpecs, AssembledList) {
  auto specs = parsePrimitiveSpecs();
  ASSERT_TRUE(specs.ok()) << specs.error().Text();
  ASSERT_EQ(specs->size(), 1209u);
  EXPECT_EQ((*specs)[0].ID, "@");
  EXPECT_EQ((*specs)[1].ID, "ACCESS_BEGIN");
  EXPECT_EQ((*specs)[2].ID, "ACCESS_END");
  std::map<std::string, int> classes;
  std::set<std::string> ids;
  std::map<std::string, const SemanticPrimitiveSpec*> byId;
  for (const auto& s : *specs) {
    ++classes[s.Class];
    ids.insert(s.ID);
    // The pointers refer into the specs vector and stay valid only while it is neither changed nor
    // destroyed.
    byId[s.ID] = &s;
  }
  EXPECT_EQ(ids.size(), 1209u);
  EXPECT_EQ(classes["DERIVED"], 6);
  EXPECT_EQ(classes["ATOMIC"], 98);
  // The 1105 are the 625 v6 rows plus the 480 v8 rows with a specification; with 6 derived and 98
  // atomic ones they make up the 1209.
  EXPECT_EQ(classes["PARAMETERIZED_ATOMIC"], 1105);
  // The strict comparison proves both the sorting and the absence of duplicate ids.
  for (std::size_t i = 1; i < specs->size(); ++i) EXPECT_LT((*specs)[i - 1].ID, (*specs)[i].ID);

  struct Row {
    const char* id;
    int64_t arity;
    const char* cls;
    const char* rewrite;
    std::vector<std::string> guards;
    const char* family;
  };
  // For a v8 row the evidence, family and scope form one guard string joined by semicolons, not
  // three guards. The family inside that string differs from the Family field, which holds the
  // kernel: MLIR_OACC_LOOP has "family.concurrency" in its guard but CONTROL as Family. Atomics
  // and v8 rows carry no rewrite and an arity of -1.
  const Row rows[] = {
      {"MEAN", 1, "DERIVED", "DIV(SUM($0),LENGTH($0))", {"numeric", "ordered"}, "REDUCE"},
      {"FILTER",
       2,
       "DERIVED",
       "SEQ(LET($out,EMPTY_LIKE($0)),FOREACH($item,$0,IF(CALL($1,$item),APPEND($out,$item))),RESULT($out))",
       {"effects", "binding", "ordered"},
       "CONTROL"},
      {"DOUBLE", 1, "DERIVED", "ADD($0,$0)", {"numeric"}, "BINARY"},
      {"ALL", 1, "DERIVED", "REDUCE_AND($0)", {"truth_contract"}, "REDUCE"},
      {"ADD", -1, "ATOMIC", "", {"canonical.uast"}, "BINARY"},
      {"ANNOTATION", -1, "ATOMIC", "", {"canonical.uast"}, "ANNOTATION"},
      {"ACCESS_BEGIN", 1, "PARAMETERIZED_ATOMIC", "RESULT($0)", {"evidence.v6"}, "BINDING"},
      {"MLIR_COMPLEX_ADD",
       -1,
       "PARAMETERIZED_ATOMIC",
       "",
       {"evidence.v8;family.complex;scope.compiler_ir_semantic"},
       "BINARY"},
      {"MLIR_OACC_LOOP",
       -1,
       "PARAMETERIZED_ATOMIC",
       "",
       {"evidence.v8;family.concurrency;scope.parallel_ir_semantic"},
       "CONTROL"},
      {"TOSA_REDUCE_SUM",
       -1,
       "PARAMETERIZED_ATOMIC",
       "",
       {"evidence.v8;family.tensor_reduction;scope.ml_ir_semantic"},
       "REDUCE"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.id);
    // Checked before the access below, because operator[] on a missing id would insert a null
    // pointer and the dereference would fail.
    ASSERT_TRUE(byId.count(r.id));
    const auto& s = *byId[r.id];
    EXPECT_EQ(s.Arity, r.arity);
    EXPECT_EQ(s.Class, r.cls);
    EXPECT_EQ(s.Rewrite, r.rewrite);
    EXPECT_EQ(s.Guards, r.guards);
    EXPECT_EQ(s.Family, r.family);
  }
  // The v8 operations without a specification are not in the list.
  EXPECT_EQ(byId.count("RVV_VADD"), 0u);
  // Absence here does not make the id unknown: GenericAtomicKernel still resolves AARCH64_SVE_ADDV
  // to REDUCE.
  EXPECT_EQ(byId.count("AARCH64_SVE_ADDV"), 0u);
}

TEST(PrimitiveSpecs, TableReaderErrors) {
  struct Case {
    std::string table;
    const char* error;  // null: accepted
  };
  // A std::string copy is needed because two C strings cannot be joined with +.
  const std::string h = kHeader;
  // Only the class ATOMIC, in exactly that case, may leave the rewrite empty. Arity must be an
  // integer of at least -1, and a plus sign is accepted. Formula positions count from 0: "ADD($0,"
  // ends after seven characters, so the missing argument is reported at 7, and in "F(a b)" the "b"
  // stands at 4. Without quotes the comma in ADD($0,$0) splits the field, leaving "ADD($0" as the
  // rewrite and so an unterminated call.
  const Case cases[] = {
      {"", "empty primitive specification table"},
      {h + ",1,DERIVED,\"ADD($0,$0)\",numeric\n", "primitive spec missing id/rewrite"},
      {h + "X,1,DERIVED,,numeric\n", "primitive spec missing id/rewrite"},
      {h + "X,1,TARGET_TERMINAL,,\n", "primitive spec missing id/rewrite"},
      {h + "X,1,atomic,,\n", "primitive spec missing id/rewrite"},
      {h + "X,1,ATOMIC,,\n", nullptr},
      {h + "X,-1,DERIVED,\"ADD($0,$0)\",\n", nullptr},
      {h + "X,+2,DERIVED,\"ADD($0,$0)\",\n", nullptr},
      {h + "X,-2,DERIVED,\"ADD($0,$0)\",\n", "primitive X has invalid arity"},
      {h + "X,one,DERIVED,\"ADD($0,$0)\",\n", "primitive X has invalid arity"},
      {h + "X,,DERIVED,\"ADD($0,$0)\",\n", "primitive X has invalid arity"},
      {h + "X,1,DERIVED,\"ADD($0,\",\n", "primitive X: empty formula at 7"},
      {h + "X,1,DERIVED,\"F(a b)\",\n", "primitive X: expected comma at 4"},
      {h + "X,1,DERIVED,\"F(a\",\n", "primitive X: unterminated F"},
      {h + "X,1,DERIVED,ADD($0,$0)\n", "primitive X: unterminated ADD"},
      {h + "X,1,DERIVED\n", "record on line 2: wrong number of fields"},
      {h + "X,1,DERIVED,\"ADD($0,$0)\"x,\n", "extraneous"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    auto specs = parsePrimitiveSpecsFrom(c.table);
    if (c.error == nullptr) {
      EXPECT_TRUE(specs.ok()) << specs.error().Text();
      continue;
    }
    ASSERT_FALSE(specs.ok());
    // A substring is enough, so the expected text may leave out whatever the CSV reader adds
    // around its own message.
    EXPECT_NE(specs.error().Text().find(c.error), std::string::npos) << specs.error().Text();
  }
}

TEST(PrimitiveSpecs, ParseErrorIsKeptAsTheCause) {
  auto specs = parsePrimitiveSpecsFrom(std::string(kHeader) + "X,1,DERIVED,\"F(\",\n");
  ASSERT_FALSE(specs.ok());
  EXPECT_EQ(specs.error().Text(), "primitive X: empty formula at 2");
  // The outer error adds the primitive's id to the text, while the parser's own error stays
  // reachable unprefixed through Cause.
  ASSERT_TRUE(specs.error().Cause());
  EXPECT_EQ(specs.error().Cause().Text(), "empty formula at 2");
}

TEST(PrimitiveSpecs, TableRowsAreReadAsWritten) {
  // Header names are trimmed and folded (a later duplicate wins; a missing
  // column reads as empty), fields trimmed, guards split and cleaned.
  auto specs = parsePrimitiveSpecsFrom(
      " ID , Class ,arity,rewrite,guards,GUARDS\n"
      " Mine , DERIVED , 2 , F($0) ,ignored,\"; numeric ; ; ordered;\"\n"
      "ADD,ATOMIC,3,,,\n"
      "ADD,ATOMIC,4,,,\n"
      "control.goto,ATOMIC,1,,,\n");
  ASSERT_TRUE(specs.ok()) << specs.error().Text();
  // The table rows are mixed with those of the other sources, so they are found by id and not by
  // position. The comparison is exact because ids keep the letter case of the table.
  std::vector<const SemanticPrimitiveSpec*> mine, add, gotos;
  for (const auto& s : *specs) {
    if (s.ID == "Mine") mine.push_back(&s);
    if (s.ID == "ADD") add.push_back(&s);
    if (s.ID == "control.goto") gotos.push_back(&s);
  }
  ASSERT_EQ(mine.size(), 1u);
  EXPECT_EQ(mine[0]->Class, "DERIVED");
  EXPECT_EQ(mine[0]->Arity, 2);
  EXPECT_EQ(mine[0]->Rewrite, "F($0)");
  // The later GUARDS column replaces guards, so "ignored" disappears. Splitting "; numeric ; ;
  // ordered;" at the semicolons and dropping the blank pieces leaves two guards.
  EXPECT_EQ(mine[0]->Guards, (std::vector<std::string>{"numeric", "ordered"}));
  // Mine is in neither the contract table nor the kernel tables, and that leaves the family empty
  // without being an error.
  EXPECT_EQ(mine[0]->Family, "");
  // Both table rows of ADD are kept (in table order) and the generic atomic
  // record of ADD is not added; the family of a table row comes from the
  // kernel table once the contract table has none.
  ASSERT_EQ(add.size(), 2u);
  EXPECT_EQ(add[0]->Arity, 3);
  EXPECT_EQ(add[1]->Arity, 4);
  EXPECT_TRUE(add[0]->Guards.empty());
  EXPECT_EQ(add[0]->Family, "BINARY");
  // A contract id takes its contract family.
  ASSERT_EQ(gotos.size(), 1u);
  // The contract family is used as it stands, whereas GenericAtomicKernel projects the same id to
  // the kernel CONTROL.
  EXPECT_EQ(gotos[0]->Family, "CONTROL_FLOW");
  // The terms are Mine, the two ADD rows, control.goto, the 98 generic atomics less ADD, the v6
  // rows and the v8 rows with a specification, 1206 in all. The derived primitives are missing
  // because the supplied text takes the place of the compiled-in table.
  EXPECT_EQ(specs->size(), 1 + 2 + 1 + 97 + 625 + 480u);
}

}  // namespace
}  // namespace qm
