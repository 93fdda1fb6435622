// The records of the semantic document: member order, omit rules, null lists,
// tri-state flags, free-form numbers, and the strict reader.
#include <gtest/gtest.h>

#include "backend/model/document.h"
#include "backend/model/program.h"
#include "backend/uast/semantic_document.h"
#include "support/json.h"

namespace qm {
namespace {

// Marshals a record to its JSON text. An error is recorded as a test failure together with its
// message, and an empty string comes back instead of a dereferenced failed result, so the
// comparison in the caller fails as well and the test run goes on.
template <class T>
std::string Write(const T& v) {
  auto text = json::Marshal(v);
  EXPECT_TRUE(text.ok()) << text.error().Text();
  return text.ok() ? *text : std::string();
}

// Decodes in strict mode into a record the caller owns. The returned Error is true in a condition
// when reading failed, so tests expect success with ASSERT_FALSE.
template <class T>
Error ReadStrict(std::string_view text, T& out) {
  return json::Unmarshal(text, out, json::DecodeMode::Strict);
}

// The scope number and the type and semantics records appear although they hold nothing: 0 and {}.
// The unset optional members of the statement leave no trace, so the expected text is the shortest
// form a statement of this kind has.
TEST(SemanticDocumentRecords, StatementWritesRecordsHeldByValueEvenWhenEmpty) {
  SemanticStatement st;
  st.ID = 3;
  st.Kind = "break";
  EXPECT_EQ(Write(st), R"({"id":3,"kind":"break","scope":0,"type":{},"semantics":{}})");
}

// Presence decides here, not the value: binding 0 is a real binding and must be told apart from
// none.
TEST(SemanticDocumentRecords, ExpressionBindingIsLeftOutOnlyWhenAbsent) {
  SemanticExpression unbound;
  unbound.Kind = "identifier";
  unbound.Name = "x";
  EXPECT_EQ(Write(unbound), R"({"id":0,"kind":"identifier","scope":0,"type":{},"semantics":{},"name":"x"})");

  // Starting from a copy of the unbound expression keeps everything else equal, so the one
  // difference in the output is "binding":0. The full comparison also fixes its place, after
  // semantics and before name.
  SemanticExpression bound = unbound;
  bound.Binding = 0;
  EXPECT_EQ(Write(bound),
            R"({"id":0,"kind":"identifier","scope":0,"type":{},"semantics":{},"binding":0,"name":"x"})");
}

// The typed operation is written ahead of even the id, and the members an expression shares with a
// statement follow in their usual order.
TEST(SemanticDocumentRecords, TypedOperationComesFirstInAnExpression) {
  SemanticExpression e;
  e.ID = 7;
  e.Kind = "typed_operation";
  // The operation is held by pointer and has to be created before its name and type can be set. In
  // the other expression tests it stays null and the member is missing from the text.
  e.TypedOperation = std::make_shared<SemanticOperation>();
  e.TypedOperation->Name = "integer.add";
  e.TypedOperation->Type.Kind = "integer";
  e.TypedOperation->Type.Bits = 32;
  e.TypedOperation->Type.Signed = true;
  EXPECT_EQ(Write(e),
            R"({"typed_operation":{"name":"integer.add","type":{"kind":"integer","bits":32,"signed":true}},)"
            R"("id":7,"kind":"typed_operation","scope":0,"type":{},"semantics":{}})");
}

// Start offset and start line are left at their defaults and the end line is set to 0 outright;
// all three vanish. The written text therefore cannot tell a zero from a member that was not set.
TEST(SemanticDocumentRecords, SourceSpanLeavesOutZeroMembers) {
  SemanticSourceSpan span;
  span.EndOffset = 4;
  span.StartColumn = 1;
  span.EndLine = 0;
  span.EndColumn = 5;
  EXPECT_EQ(Write(span), R"({"end_offset":4,"start_column":1,"end_column":5})");
}

// Checks the ordering rules of a span. Offsets must not be negative or run backwards, lines must
// not be negative or run backwards, and columns are compared with each other when both ends lie on
// the same line.
TEST(SemanticDocumentRecords, SourceSpanValidity) {
  struct Case {
    SemanticSourceSpan span;
    bool valid;
  };
  const Case cases[] = {
      {{"", 0, 0, 0, 0, 0, 0}, true},
      {{"", 2, 5, 1, 3, 1, 4}, true},
      {{"", 2, 5, 1, 9, 2, 1}, true},    // end column may precede on a later line
      {{"", -1, 5, 1, 1, 1, 1}, false},  // negative start offset
      {{"", 6, 5, 1, 1, 1, 1}, false},   // end before start
      {{"", 0, 0, -1, 0, 0, 0}, false},  // negative line
      {{"", 0, 0, 3, 0, 2, 0}, false},   // end line before start line
      {{"", 0, 0, 3, 5, 3, 4}, false},   // end column before start on one line
      {{"", 0, 0, 1, -1, 2, 4}, false},  // negative start column
      {{"", 0, 0, 1, 0, 2, -1}, false},  // negative end column on a later line
  };
  // The span is printed on a mismatch, in the written form that drops zero members, to show which
  // row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(c.span.Valid(), c.valid) << Write(c.span);
  }
}

// The members are assigned in a different order from the one expected in the text, which shows
// that the order comes from the record and not from the assignments. Nested types follow the same
// omit rules as the outer one.
TEST(SemanticDocumentRecords, TypeWritesEveryMemberInDeclaredOrderAndOmitsEmptyOnes) {
  SemanticType t;
  t.Kind = "map";
  t.Key = std::make_shared<SemanticType>();
  t.Key->Kind = "string";
  t.Value = std::make_shared<SemanticType>();
  t.Value->Kind = "float";
  t.Value->IEEE754 = true;
  t.Identity = "M";
  t.Signed = false;  // a tri-state flag: false is written
  SemanticField f;
  f.Name = "len";
  f.Type.Kind = "integer";
  t.Methods.push_back(f);
  EXPECT_EQ(Write(t), R"({"identity":"M","kind":"map","signed":false,"key":{"kind":"string"},)"
                      R"("value":{"kind":"float","ieee754":true},"methods":[{"name":"len","type":{"kind":"integer"}}]})");
  // The key of a type is its written form. Any change to member order or omit rules therefore
  // changes the keys too.
  EXPECT_EQ(SemanticTypeKey(t), Write(t));
}

// An empty parameter list is written as null, neither as [] nor left out, while the body shows up
// because its pointer is set.
TEST(SemanticDocumentRecords, FunctionWithoutParametersWritesNull) {
  SemanticFunction fn;
  fn.Body = std::make_shared<SemanticStatement>();
  fn.Body->Kind = "block";
  EXPECT_EQ(Write(fn), R"({"parameters":null,"body":{"id":0,"kind":"block","scope":0,"type":{},"semantics":{}}})");
}

// The lists and the selection are null until set, and the three matrices are written in full with
// capitalised member names, unlike the lower-case rows and cols in the evidence record.
TEST(SemanticDocumentRecords, CallResolutionWritesNullForNoSelection) {
  SemanticCallResolution r;
  EXPECT_EQ(Write(r), R"({"candidates":null,"obligations":null,"required":{"Rows":0,"Cols":0,"Data":null},)"
                      R"("satisfied":{"Rows":0,"Cols":0,"Data":null},"conversion_cost":{"Rows":0,"Cols":0,"Data":null},)"
                      R"("priority":null,"selected":null})");
  // Selection 0 is a value of its own and must not fall back to null, as it would if zero were
  // taken for unset.
  r.Selected = 0;
  EXPECT_NE(Write(r).find(R"("selected":0)"), std::string::npos);
}

// Members without a fixed schema must keep the number as it was spelled. Passing through a double
// would turn 1.50 into 1.5 and 1e2 into 100.
TEST(SemanticDocumentRecords, FreeFormMembersKeepNumberText) {
  SemanticStatement st;
  // The input has no scope, type or semantics. Strict reading accepts missing members, and the
  // writer then adds them with their empty values.
  ASSERT_FALSE(ReadStrict(R"({"id":1,"kind":"block","attributes":{"w":1.50,"z":[1e2]}})", st));
  EXPECT_EQ(Write(st), R"({"id":1,"kind":"block","scope":0,"type":{},"semantics":{},"attributes":{"w":1.50,"z":[1e2]}})");
}

// Each input holds one unknown member at a different place: the statement itself, its type, a
// literal inside a call argument, and the semantics. Strictness has to be handed down to each
// nested record for all four to fail.
TEST(SemanticDocumentRecords, StrictReaderRefusesUnknownMembersAtAnyDepth) {
  const char* inputs[] = {
      R"({"id":1,"bogus":2})",
      R"({"id":1,"type":{"kind":"x","bogus":true}})",
      R"({"id":1,"expression":{"kind":"call","arguments":[{"value":{"kind":"literal","nope":1}}]}})",
      R"({"id":1,"semantics":{"operation":"x","extra":""}})",
  };
  for (const char* in : inputs) {
    // A fresh statement for each input keeps a partly filled record from one failed read out of
    // the next.
    SemanticStatement st;
    Error err = ReadStrict(in, st);
    ASSERT_TRUE(err) << in;
    // Checking the message makes sure the input was refused for its unknown member and not for
    // some other error.
    EXPECT_NE(err.Text().find("unknown field"), std::string::npos) << err.Text();
  }
}

// The text is already in the writer's own order with empty members left out, since the last check
// compares it byte for byte. It includes binding 0, which must survive as present.
TEST(SemanticDocumentRecords, StatementTreeRoundTrips) {
  const std::string text =
      R"({"id":0,"kind":"block","scope":0,"type":{},"semantics":{},"statements":[)"
      R"({"id":1,"kind":"if","scope":0,"type":{},"semantics":{"short_circuit":true},)"
      R"("source":{"start_line":1,"end_line":1,"end_column":9},)"
      R"("condition":{"id":2,"kind":"identifier","scope":0,"type":{"kind":"boolean"},"semantics":{},"binding":0,"name":"b"},)"
      R"("then":{"id":3,"kind":"block","scope":0,"type":{},"semantics":{},"statements":[)"
      R"({"id":4,"kind":"return","scope":0,"type":{},"semantics":{}}]}}]})";
  SemanticStatement st;
  ASSERT_FALSE(ReadStrict(text, st));
  // The size and the pointer are asserted first because the next line indexes the list.
  ASSERT_TRUE(st.Statements.size() == 1 && st.Statements[0].Then != nullptr);
  EXPECT_EQ(st.Statements[0].Else, nullptr);
  EXPECT_EQ(Write(st), text);
}

// An empty record shows both styles: nodes as [], bindings as null, and a sparse matrix that names
// its storage even with no entries.
TEST(SemanticDocumentRecords, EvidenceWritesListsAsListsExceptBindings) {
  SemanticEvidence ev;
  std::string text = Write(ev);
  EXPECT_NE(text.find(R"("nodes":[])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("bindings":null)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("scope_membership":{"rows":0,"cols":0,"storage":"coo","entries":[]})"), std::string::npos)
      << text;
}

// Both optional parts are created here so that their empty form can be checked as well.
TEST(SemanticDocumentRecords, TypeRelationsOfAnEmptyTableWriteEmptyLists) {
  SemanticTypeRelations rel;
  rel.Nominal = std::make_shared<SemanticNominalRelations>();
  rel.Equivalence = std::make_shared<SemanticTypeEquivalence>();
  rel.Equivalence->RefinementRounds = 1;
  // The written form of a 0 by 0 matrix, used at each place where the table holds one.
  const std::string empty = R"({"rows":0,"cols":0,"storage":"coo","entries":[]})";
  EXPECT_EQ(Write(rel), R"({"occurrences":[],"uses":)" + empty + R"(,"edges":[],"parents":)" + empty +
                            R"(,"children":)" + empty + R"(,"usage_counts":[],"nominal":{"identities":[],)" +
                            R"("definitions":)" + empty + R"(,"references":)" + empty + R"(,"resolution":)" + empty +
                            R"(,"unresolved":[]},"equivalence":{"equivalent":)" + empty +
                            R"(,"unknown":[],"refinement_rounds":1}})");
  // The optional parts are left out when absent.
  rel.Nominal.reset();
  rel.Equivalence.reset();
  EXPECT_EQ(Write(rel).find("nominal"), std::string::npos);
  EXPECT_EQ(Write(rel).find("equivalence"), std::string::npos);
}

TEST(SemanticProgramJSON, MembersInOrderWithEmptyOnesLeftOut) {
  SemanticProgram p;
  p.Evaluation = "eager_left_to_right";
  p.ValueModel = "tagged_dynamic_binary64";
  p.IndexBase = 1;
  p.Types.SchemaVersion = 1;
  p.Types.Numeric = "binary64";
  p.Origin.SourceLanguage = "semantic";
  p.Origin.EntryPoint = "main";
  p.CompatibilityR = "x <- 1";  // never written
  std::string text = Write(p);
  // Compares what comes before the evidence member. Were that member missing, find would give
  // npos, the whole text would be compared and the check would fail. Empty strings inside
  // type_contract are kept, while the unset metadata and contract_schema are absent.
  EXPECT_EQ(text.substr(0, text.find(R"(,"evidence")")),
            R"({"evaluation":"eager_left_to_right","value_model":"tagged_dynamic_binary64","index_base":1,)"
            R"("type_contract":{"schema_version":1,"numeric":"binary64","integer_width":"","text":"","truth":"",)"
            R"("null":"","collection":"","pointer":"","ownership":"","abi":""},)"
            R"("origin":{"source_language":"semantic","entry_point":"main","modules":null},"contracts":{})");
  EXPECT_EQ(text.find("x \\u003c- 1"), std::string::npos);

  // Once filled, the two optional members must take their fixed places: metadata between origin
  // and contracts, contract_schema between contracts and evidence.
  p.Metadata["frontend"] = "r";
  p.ContractSchema = "s";
  text = Write(p);
  EXPECT_NE(text.find(R"("origin":{"source_language":"semantic","entry_point":"main","modules":null},)"
                      R"("metadata":{"frontend":"r"},"contracts":{},"contract_schema":"s","evidence")"),
            std::string::npos)
      << text;
}

// Schema version 2 is what sets this document apart: the next test uses the same schema name with
// version 1 and gets an error, while this one is written without a universal AST.
TEST(SemanticDocumentWriter, NonStandardDocumentIsWrittenAsItIs) {
  SemanticDocument doc;
  doc.SchemaVersion = 2;
  doc.Schema = "zendro.semantic-program";
  auto text = MarshalSemanticDocument(doc);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(text->rfind(R"({"schema_version":2,"schema":"zendro.semantic-program","evaluation":"")", 0), 0u);
  EXPECT_EQ(text->find("universal_ast"), std::string::npos);
}

TEST(SemanticDocumentWriter, StandardDocumentIsReconciledFirstAndNothingIsWrittenOnError) {
  SemanticDocument doc;
  doc.SchemaVersion = 1;
  doc.Schema = "zendro.semantic-program";
  auto text = MarshalSemanticDocument(doc);
  // Stops the test when there is a text, because the error is read next.
  ASSERT_FALSE(text.ok());
  // The projection needs a root with a kind.
  EXPECT_EQ(text.error().Text(), "crosswalk node 0: universal node 0 lacks semantic kind crosswalk");
  // The caller's document is not changed.
  EXPECT_EQ(doc.UniversalAST, nullptr);
}

}  // namespace
}  // namespace qm
