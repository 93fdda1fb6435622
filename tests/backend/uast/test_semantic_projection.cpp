// Semantic documents both ways: a program written as its document with the
// compatibility universal AST, the document read back into a program, and the
// projection between documents and universal ASTs with its guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../semantic/tree_builders.h"
#include "backend/semantic/new_program.h"
#include "backend/uast/construct.h"
#include "backend/uast/default_facets.h"
#include "backend/uast/node_decode.h"
#include "backend/uast/semantic_compat.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_json.h"
#include "backend/uast/semantic_projection.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {
namespace {

using namespace treebuild;

// The execution-contract check lives above this area; these tests read
// compatibility views with a check that passes every document.
class PassingExecutionCheck : public ::testing::Environment {
 public:
  // Installs a check that returns a default `Error`, which counts as success. Without an installed
  // check, `Document` refuses a program that already has a universal AST, as the last part of
  // `CompatibilityViewChecks` shows.
  void SetUp() override {
    SetUniversalExecutionContractCheck([](const UniversalASTDocument*) { return Error(); });
  }
  // Passing null removes the check again, so nothing stays registered once the tests have run.
  void TearDown() override { SetUniversalExecutionContractCheck(nullptr); }
};
// Initialising this constant at namespace scope registers the environment before the tests start.
// GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PassingExecutionCheck);

// One sample program. `body` is a factory and not a finished tree, because a program takes over
// the tree it is given and several tests build the same case again.
struct ProgramCase {
  const char* name;
  std::function<std::unique_ptr<BlockStmt>()> body;
  // Cases that leave this out run under lazy evaluation; the case with eager calls names its own
  // contract as the third value.
  const char* evaluation = "lazy_demand";
};

// Moves the operands in one at a time, because a braced vector initialiser would copy its elements
// instead of moving them.
std::vector<ExprPtr> Two(ExprPtr a, ExprPtr b) {
  std::vector<ExprPtr> v;
  v.push_back(std::move(a));
  v.push_back(std::move(b));
  return v;
}

// The shared samples. Other tests pick them by position: 1 is the assignment, 2 the nested blocks
// with if/else, 4 the eager calls, 6 the typed operations and 7 the function literals. Add new
// cases at the end, or those tests will silently work on another program.
std::vector<ProgramCase> Programs() {
  return {
      {"empty", [] { return Block(); }},
      {"assignment", [] { return Block(Assign("x", Bin("+", Num("1"), Num("2")))); }},
      {"nested blocks and if/else",
       [] {
         // The then-branch is a block inside a block, so a writer that flattens nested blocks
         // would lose a node. This is also the only sample with an if statement, which the edits
         // on the "then" and "condition" edges need.
         return Block(Assign("x", Num("1")),
                      If(Bin(">", Id("x"), Num("0")), Block(Block(Do(Id("x")))), Block(Assign("x", Str("\"neg\"")))));
       }},
      {"loops",
       [] {
         // Covers both loop exits: the while body has a break inside an if and a next directly
         // after it, while the repeat body has a bare break. The for loop walks an iteration node
         // of kind "snapshot" instead of a plain expression.
         auto loop = std::make_unique<WhileStmt>();
         loop->Cond = Id("TRUE");
         loop->Body = Block(If(Id("done"), Block(std::make_unique<BreakStmt>())), std::make_unique<NextStmt>());
         auto repeat = std::make_unique<RepeatStmt>();
         repeat->Body = Block(std::make_unique<BreakStmt>());
         auto it = std::make_unique<IterationExpr>();
         it->Kind = "snapshot";
         it->Value = Id("xs");
         return Block(Assign("done", Id("FALSE")), std::move(loop), std::move(repeat),
                      For("i", std::move(it), Block(Do(Call(Id("print"), false, Id("i"))))));
       }},
      {"eager calls with named and omitted arguments",
       [] {
         auto call = std::make_unique<CallExpr>();
         call->Fun = Id("f");
         call->Eager = true;
         // The four arguments are the four combinations of name and value: positional with a
         // value, positional omitted, named with a value, and named omitted. An omitted argument
         // has a null value and the flag set to true.
         call->Args.push_back(Arg{"", Num("1"), false});
         call->Args.push_back(Arg{"", nullptr, true});
         call->Args.push_back(Arg{"sep", Str("\"-\""), false});
         call->Args.push_back(Arg{"na", nullptr, true});
         return Block(Assign("f", Fn({}, Block(Ret(Num("0"))))), Do(std::move(call)));
       },
       "eager_left_to_right"},
      {"index",
       [] {
         auto index = std::make_unique<IndexExpr>();
         index->X = Id("m");
         index->Double = true;
         // The first index is omitted and the second has a value, so the position of the gap must
         // survive the round trip as well as the value after it.
         index->Args.push_back(Arg{"", nullptr, true});
         index->Args.push_back(Arg{"", Num("2"), false});
         return Block(Assign("m", Call(Id("c"), false, Num("1"), Num("2"))), Do(std::move(index)));
       }},
      {"typed operations",
       [] {
         // A literal operation keeps its value as text in the third field and takes no operands,
         // while the addition leaves that field empty and takes two. Both have the signed 32-bit
         // integer type.
         SemanticOperation add{"integer.add", IntType(32, true), ""};
         SemanticOperation lit{"integer.literal", IntType(32, true), "7"};
         return Block(Assign("a", Op(lit)), Assign("b", Op(add, Two(Id("a"), Id("a")))));
       }},
      {"function literals with defaults and by-value types",
       [] {
         // The two parameters complement each other: `n` has a type but no default, and `k` has a
         // default but no type. The test of derived function types relies on `k` being the second
         // one and untyped.
         std::vector<P> params;
         params.push_back(P{"n", nullptr, std::make_shared<const SemanticType>(IntType(64, true))});
         params.push_back(P{"k", Num("2")});
         return Block(Assign("g", Fn(std::move(params), Block(Ret(Bin("*", Id("k"), Id("k")))))),
                      Do(Call(Id("g"), false, Num("1"))));
       }},
      {"special literals and unary",
       [] {
         // `Ret(nullptr)` is a return without a value, so the optional child of a return statement
         // is covered too.
         return Block(Assign("z", Id("NA_integer_")), Assign("n", Id("NULL")),
                      Do(std::make_unique<UnaryExpr>("-", Bin("%%", Id("z"), Num("3")))), Ret(nullptr));
       }},
  };
}

// Builds a fresh tree and program on each call, so a test may change what it gets without touching
// another test. `release` hands the block straight to the shared pointer, which then owns it.
std::shared_ptr<SemanticProgram> Program(const ProgramCase& c) {
  return NewSemanticProgram(std::shared_ptr<BlockStmt>(c.body().release()), c.evaluation);
}

// Text for comparing two documents. It does not depend on the attached universal AST: the
// projection test compares a document that has one with a document that has none and expects equal
// text. On failure it records a test failure and returns an empty string.
std::string Plain(const SemanticDocument& d) {
  auto text = plainSemanticDocumentJSON(d);
  EXPECT_TRUE(text.ok());
  return text.ok() ? *text : std::string();
}

TEST(SemanticDocumentRoundTrip, WriteReadWriteGivesTheSameBytes) {
  for (const ProgramCase& c : Programs()) {
    SCOPED_TRACE(c.name);
    auto program = Program(c);
    // `Document` does more than return a value: on success it also stores the universal AST in the
    // program, which the check on `program->UniversalAST` confirms. That stored tree changes what
    // later writes of the same program do.
    auto document = Document(program.get());
    ASSERT_TRUE(document.ok()) << document.error().Text();
    ASSERT_NE(program->UniversalAST, nullptr);
    auto text = MarshalSemanticDocument(*document);
    ASSERT_TRUE(text.ok()) << text.error().Text();
    EXPECT_NE(text->find(R"("universal_ast":{)"), std::string::npos);

    // From here on only the text is used. The program is rebuilt from it and written again, so
    // anything the reader drops or reorders shows up as a difference between `text` and `text2`.
    auto back = ParseSemanticJSON(*text);
    ASSERT_TRUE(back.ok()) << back.error().Text();
    ASSERT_NE((*back)->Body, nullptr);
    auto again = Document(back->get());
    ASSERT_TRUE(again.ok()) << again.error().Text();
    auto text2 = MarshalSemanticDocument(*again);
    ASSERT_TRUE(text2.ok()) << text2.error().Text();
    EXPECT_EQ(*text, *text2);

    // The second write of the first program takes the universal AST shape.
    auto uast = MarshalSemanticJSON(program.get());
    ASSERT_TRUE(uast.ok()) << uast.error().Text();
    // `rfind` with start position 0 can match only at the beginning, so this is a prefix test. The
    // text must open with the universal AST's own first member, not with that of a semantic
    // document.
    EXPECT_EQ(uast->rfind(R"({"basis_sha256":)", 0), 0u);
  }
}

TEST(SemanticDocumentRoundTrip, ProjectionReadsBackByteForByteWithItsDigest) {
  for (const ProgramCase& c : Programs()) {
    SCOPED_TRACE(c.name);
    auto program = Program(c);
    auto document = Document(program.get());
    ASSERT_TRUE(document.ok()) << document.error().Text();
    // Works on a copy without its universal AST, so the projection is computed from the semantic
    // document alone and cannot simply hand back the tree that `Document` attached.
    SemanticDocument bare = *document;
    bare.UniversalAST = nullptr;
    auto projected = ProjectSemanticDocumentToUniversal(bare);
    ASSERT_TRUE(projected.ok()) << projected.error().Text();
    EXPECT_EQ(projected->Projection, "semantic_document.v1");
    // The projection records the digest of the document it was made from, which ties the two
    // together; a changed digest is refused when such a document is parsed.
    EXPECT_EQ(projected->SemanticDocumentSHA256, semanticDocumentDigest(bare));
    auto shared = std::make_shared<UniversalASTDocument>(*projected);
    auto rebuilt = SemanticDocumentFromUniversalAST(shared);
    ASSERT_TRUE(rebuilt.ok()) << rebuilt.error().Text();
    EXPECT_EQ(Plain(*rebuilt), Plain(bare));
    // Compares pointers, not contents: the rebuilt document must hold the very object it was read
    // from.
    EXPECT_EQ(rebuilt->UniversalAST, shared);
  }
}

TEST(ProjectSemanticDocumentToUniversal, NodesEdgesAndOperationRecords) {
  // `x = 1` gives three nodes, numbered from the root down: 0 is the block, 1 the assignment and 2
  // the literal. The edges expected below use these numbers.
  auto program = NewSemanticProgram(std::shared_ptr<BlockStmt>(Block(Assign("x", Num("1"))).release()), "lazy_demand");
  auto document = Document(program.get());
  ASSERT_TRUE(document.ok()) << document.error().Text();
  const UniversalASTDocument& u = *document->UniversalAST;
  ASSERT_EQ(u.Nodes.size(), 3u);
  EXPECT_EQ(u.Nodes[0].StructuralKind, "Scope");
  EXPECT_EQ(u.Nodes[1].StructuralKind, "AssignStmt");
  EXPECT_EQ(u.Nodes[2].StructuralKind, "LiteralExpr");
  std::vector<std::string> edges;
  for (const UniversalASTRelation& r : u.Relations) {
    // Each child edge becomes one string, such as `0->1` followed by its attributes as JSON, so a
    // wrong parent, child, role or ordinal shows up in one comparison.
    if (r.Kind == "syntax.child")
      edges.push_back(std::to_string(r.From) + "->" + r.To.ID + json::Marshal(r.Attributes).value());
  }
  // Sorted so that the test does not depend on the order in which the projection lists its
  // relations.
  std::sort(edges.begin(), edges.end());
  EXPECT_EQ(edges, (std::vector<std::string>{
                       R"(0->1{"missing":false,"name":"","ordinal":0,"role":"statement"})",
                       R"(1->2{"missing":false,"name":"","ordinal":0,"role":"expression"})",
                   }));

  // "%%" carries its semantic id; NA is a nil literal; an omitted argument is
  // a node of its own with id -1.
  auto call = std::make_unique<CallExpr>();
  call->Fun = Id("f");
  call->Args.push_back(Arg{"", Id("NA"), false});
  call->Args.push_back(Arg{"w", nullptr, true});
  auto second = NewSemanticProgram(
      std::shared_ptr<BlockStmt>(Block(Do(Bin("%%", Num("5"), Num("3"))), Do(std::move(call))).release()),
      "lazy_demand");
  auto doc2 = Document(second.get());
  ASSERT_TRUE(doc2.ok()) << doc2.error().Text();
  bool sawModulo = false, sawNil = false, sawMissing = false;
  for (const UniversalASTNode& node : doc2->UniversalAST->Nodes) {
    universalDecodedCommon d;
    // The decoder returns an `Error` that converts to true on failure, so `ASSERT_FALSE` means
    // that the node was decoded.
    ASSERT_FALSE(decodeUniversalCommon(node, d));
    // The flag starts as false and is set only when such a node turns up, so the test fails both
    // when the node is absent and when its semantic id is wrong.
    if (d.Operation.Operator == "%%") sawModulo = d.Operation.SemanticID == "numeric.mod.floor";
    if (d.Kind == "literal" && d.Operation.LiteralKind == "na") sawNil = node.StructuralKind == "NilLiteral";
    if (d.Kind == "missing_argument") {
      sawMissing = d.ID == -1 && node.StructuralKind == "LiteralExpr" && d.Operation.LiteralKind == "missing";
    }
  }
  EXPECT_TRUE(sawModulo);
  EXPECT_TRUE(sawNil);
  EXPECT_TRUE(sawMissing);
}

TEST(Document, FailedChecksLeaveTheProgramUnchanged) {
  // Exact signatures need eager evaluation: the check fails after the
  // projection, and the program keeps its tree and gets no universal AST, so
  // the next attempt is refused the same way.
  std::vector<P> params;
  params.push_back(P{"a"});
  // Builds a function with an exact signature inside a program that is lazily evaluated. This is
  // the conflict that the check must report.
  ExprPtr fn = Fn(std::move(params), Block(), "exact_v1", "call");
  fn->As<FunctionExpr>()->Params[0].Mode = "positional_or_keyword";
  auto body = Block(Assign("f", std::move(fn)));
  auto program = NewSemanticProgram(std::shared_ptr<BlockStmt>(body.release()), "lazy_demand");
  // Keeps the raw pointer so that the loop can tell the original tree from an equal copy put in
  // its place.
  BlockStmt* tree = program->Body.get();
  // The second round is the real test. Had the first attempt left a universal AST behind,
  // `Document` would take the path that reads that tree, and the answer could differ.
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto document = Document(program.get());
    ASSERT_FALSE(document.ok());
    EXPECT_EQ(document.error().Text(), "exact signatures currently require explicit eager evaluation");
    EXPECT_EQ(program->UniversalAST, nullptr);
    EXPECT_EQ(program->Body.get(), tree);
  }
}

TEST(Document, ProgramChecks) {
  // A default program has no body, which is a different error from having no program at all.
  SemanticProgram none;
  EXPECT_EQ(Document(nullptr).error().Text(), "missing semantic program");
  EXPECT_EQ(Document(&none).error().Text(), "missing semantic program body");
  auto lazy = NewSemanticProgram(std::shared_ptr<BlockStmt>(Block().release()), "strict");
  EXPECT_EQ(Document(lazy.get()).error().Text(), R"(unknown evaluation contract "strict")");
  auto zero = NewSemanticProgram(std::shared_ptr<BlockStmt>(Block().release()), "lazy_demand");
  zero->IndexBase = 0;
  EXPECT_EQ(Document(zero.get()).error().Text(), "unmodeled semantic value contract");
  auto spans = NewSemanticProgram(std::shared_ptr<BlockStmt>(Block().release()), "lazy_demand");
  // The span belongs to node 0, but the recorded source tree `{}` does not describe this program's
  // block. The mapping therefore counts as outdated, and `Document` refuses instead of attaching
  // spans to the wrong nodes.
  spans->nodeSources[0] = SemanticSourceSpan{"a.R", 0, 1, 1, 1, 1, 2};
  spans->sourceTree = "{}";
  EXPECT_EQ(Document(spans.get()).error().Text(),
            "source mapping invalidated by tree mutation; remap source spans explicitly");
}

// The text of a written document, changed by `edit` on its parsed value.
std::string Edited(const std::string& text, const std::function<void(json::Value&)>& edit) {
  // Only what `edit` touches changes; digests, tables and the embedded universal AST are not
  // recomputed. This is why cases that change the tree usually remove `universal_ast` first: the
  // stale copy could otherwise cause a different error from the one under test.
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok());
  edit(*v);
  return json::Write(*v).value();
}

std::string WrittenDocument(const ProgramCase& c) {
  // Goes through `Document`, so the text holds the evidence, the type tables and the universal
  // AST, and the edits have something to contradict.
  auto program = Program(c);
  auto document = Document(program.get());
  EXPECT_TRUE(document.ok()) << document.error().Text();
  auto text = MarshalSemanticDocument(*document);
  EXPECT_TRUE(text.ok()) << text.error().Text();
  return text.ok() ? *text : std::string();
}

TEST(ParseSemanticDocument, RefusesEveryDocumentItWouldNotWriteAgain) {
  const std::string base = WrittenDocument(Programs()[2]);  // nested blocks and if/else
  auto withoutUAST = [](json::Value& v) { v.Set("universal_ast", json::Value()); };
  // Removes the member altogether instead of setting it to null. A key that is not present is no
  // error.
  auto drop = [](json::Value& v, const char* key) {
    auto& members = v.members();
    std::erase_if(members, [&](const json::Member& m) { return m.first == key; });
  };
  // `error` is compared as a prefix, so messages that end in a byte offset need not be spelled
  // out. The text `<ok>` stands for a document that must be accepted.
  struct Case {
    const char* name;
    std::function<void(json::Value&)> edit;
    const char* error;  // prefix
  };
  const Case cases[] = {
      {"root not a block",
       [&](json::Value& v) {
         // Removes the tables and empties the type graph, since they were derived from the old
         // tree. What remains wrong is the root, which is now a single identifier expression.
         drop(v, "universal_ast");
         drop(v, "contract_table");
         drop(v, "contract_refs");
         drop(v, "type_table");
         drop(v, "type_relations");
         v.Set("type_graph", json::Parse(R"({"rows":0,"cols":0,"storage":"coo","entries":[]})").value());
         json::Value root = json::Parse(R"({"id":0,"kind":"expression","scope":0,"type":{},"semantics":{},)"
                                        R"("expression":{"id":1,"kind":"identifier","scope":0,"type":{},)"
                                        R"("semantics":{},"name":"x"}})")
                                .value();
         v.Set("root", root);
       },
       "semantic document root must be a block"},
      {"type table out of order",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         // Swaps the first and last entries and changes nothing else, so the table still holds the
         // same types. The refusal shows that the order of the table counts.
         auto& table = v.Find("type_table")->items();
         std::swap(table.front(), table.back());
       },
       "semantic type table or type graph does not match HIR"},
      {"attributes on a node",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         // The program tree built from the document has no place for this note, so writing it
         // again would lose it. The reader refuses and reports the first byte where the two texts
         // differ.
         v.Find("root")->Set("attributes", json::Parse(R"({"note":"x"})").value());
       },
       "semantic executable tree contains inconsistent or unsupported annotations; refusing information loss "
       "(first difference at byte "},
      {"other scope numbers are accepted",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         // The counterpart to the refusals: a different scope number on the root does not make the
         // document inconsistent, so readers must not start to compare it.
         v.Find("root")->Set("scope", json::Value::Int(42));
       },
       "<ok>"},
      {"origin without entry point",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         v.Find("origin")->Set("entry_point", json::Value::String(""));
       },
       "semantic origin missing source language or entry point"},
      {"evidence node differs",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         // Changes the entry at index 1, and the expected message names node 1. The tree itself is
         // untouched, so only the comparison with the evidence can notice.
         v.Find("evidence")->Find("nodes")->items()[1].Set("symbol", json::Value::String("zz"));
       },
       "semantic evidence node 1 differs from executable tree"},
      {"evidence shape",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         // With one node fewer the evidence no longer has the size of the tree, which is reported
         // as a difference in shape and not as a difference in one node.
         v.Find("evidence")->Find("nodes")->items().pop_back();
       },
       "semantic evidence shape differs from executable tree"},
      {"evidence relations",
       [&](json::Value& v) {
         drop(v, "universal_ast");
         v.Find("evidence")->Set("syntax", json::Parse(R"({"rows":1,"cols":1,"storage":"coo","entries":[]})").value());
       },
       "semantic evidence relations differ from executable tree"},
      {"schema version", [&](json::Value& v) { v.Set("schema_version", json::Value::Int(2)); },
       R"(unsupported semantic document schema "zendro.semantic-program" version 2)"},
      {"foreign universal AST",
       [&](json::Value& v) {
         // The document and its universal AST stay as written and only the recorded digest
         // changes, so the pair no longer belongs together.
         v.Find("universal_ast")->Set("semantic_document_sha256", json::Value::String(std::string(64, '0')));
       },
       "universal AST semantic document digest differs from compatibility document"},
  };
  (void)withoutUAST;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ParseSemanticJSON(Edited(base, c.edit));
    // Success and failure become one string, so accepted and refused cases share the same prefix
    // comparison.
    const std::string got = r.ok() ? "<ok>" : r.error().Text();
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << got;
  }
}

TEST(ParseSemanticDocument, TypedOperationsNeedTheExactValueModel) {
  // Uses the sample with typed integer operations. The value model and the type contract are both
  // changed to a dynamic binary64 form, so the refusal comes from the typed operations still in
  // the tree.
  const std::string base = WrittenDocument(Programs()[6]);
  auto r = ParseSemanticJSON(Edited(base, [](json::Value& v) {
    auto& members = v.members();
    std::erase_if(members, [](const json::Member& m) { return m.first == "universal_ast"; });
    v.Set("value_model", json::Value::String("tagged_dynamic_binary64"));
    json::Value contract = json::Parse(R"({"schema_version":1,"numeric":"binary64","integer_width":"unknown",)"
                                       R"("text":"utf8","truth":"r_compatible","null":"explicit",)"
                                       R"("collection":"dynamic_vector","pointer":"unknown","ownership":"unknown",)"
                                       R"("abi":"unknown"})")
                               .value();
    v.Set("type_contract", contract);
  }));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().Text(), "typed operations require exact scalar value contract");
}

TEST(ParseSemanticDocument, SpansAreKeptAndRestored) {
  const std::string base = WrittenDocument(Programs()[1]);
  const std::string withSpans = Edited(base, [](json::Value& v) {
    auto& members = v.members();
    std::erase_if(members, [](const json::Member& m) { return m.first == "universal_ast"; });
    // Attaches a span to the first statement, which has id 1 since the root block is 0. The
    // members left out of the span, such as its start offset, do not make it invalid.
    v.Find("root")
        ->Find("statements")
        ->items()[0]
        .Set("source",
             json::Parse(R"({"file":"a.R","end_offset":10,"start_line":1,"end_line":1,"end_column":10})").value());
  });
  auto program = ParseSemanticJSON(withSpans);
  ASSERT_TRUE(program.ok()) << program.error().Text();
  // The program keeps spans in a map beside the tree, keyed by node id, so the span of the first
  // statement is found under 1.
  ASSERT_EQ((*program)->nodeSources.count(1), 1u);
  EXPECT_EQ((*program)->nodeSources.at(1).File, "a.R");

  // Gives the expression under that statement the same id 1 and a span of its own. Two spans would
  // now claim one key, and the document must be refused instead of letting one replace the other.
  const std::string twice = Edited(withSpans, [](json::Value& v) {
    json::Value span = json::Parse(R"({"file":"b.R"})").value();
    v.Find("root")->Find("statements")->items()[0].Find("expression")->Set("source", span);
    v.Find("root")->Find("statements")->items()[0].Find("expression")->Set("id", json::Value::Int(1));
  });
  auto dup = ParseSemanticJSON(twice);
  ASSERT_FALSE(dup.ok());
  const std::string bad = Edited(withSpans, [](json::Value& v) {
    // The span ends at offset 2 but starts at 5. It sits on the root, so the message names node 0.
    v.Find("root")->Set("source", json::Parse(R"({"start_offset":5,"end_offset":2})").value());
  });
  auto invalid = ParseSemanticJSON(bad);
  ASSERT_FALSE(invalid.ok());
  EXPECT_EQ(invalid.error().Text(), "node 0: invalid source span");
}

// A compatibility UAST edited by `edit` before it is read back.
Result<SemanticDocument> ReadBack(const std::function<void(UniversalASTDocument&)>& edit) {
  // Edits a copy, so the tree owned by the program stays as it was. The recorded digest is not
  // updated after the edit, so the errors expected from this helper are about the shape of the
  // tree.
  auto program = Program(Programs()[2]);
  auto document = Document(program.get());
  EXPECT_TRUE(document.ok());
  auto copy = std::make_shared<UniversalASTDocument>(*document->UniversalAST);
  edit(*copy);
  return SemanticDocumentFromUniversalAST(copy);
}

// Returns the first child edge with this role under `from`, or null if there is none. The pointer
// leads into `u.Relations`, so adding a relation may invalidate it; copy the edge before pushing.
UniversalASTRelation* ChildEdge(UniversalASTDocument& u, int64_t from, const char* role) {
  for (UniversalASTRelation& r : u.Relations) {
    if (r.Kind != "syntax.child" || r.From != from) continue;
    if (r.Attributes.at("role").text() == role) return &r;
  }
  return nullptr;
}

TEST(SemanticDocumentFromUniversalAST, RefusesWhatIsNoTree) {
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"other projection", [](UniversalASTDocument& u) { u.Projection = "frontend_facts.v1"; },
       "universal AST has no lossless SemanticDocument projection"},
      {"cycle through then",
       [](UniversalASTDocument& u) {
         // The if statement's then-block points back at the if statement.
         for (UniversalASTRelation& r : u.Relations) {
           // The back edge is the then-edge turned round: if the if statement points to its block,
           // the new edge makes that block a parent of the if statement.
           if (r.Kind == "syntax.child" && r.Attributes.at("role").text() == "then") {
             UniversalASTRelation back = r;
             // The source of an edge is a number while its target is the same kind of id as text,
             // so turning an edge round needs a conversion in both directions.
             back.From = std::stoll(r.To.ID);
             back.To.ID = std::to_string(r.From);
             back.Attributes["role"] = json::Value::String("statement");
             u.Relations.push_back(back);
             // Must leave at once, because the push may have reallocated the vector that this loop
             // is walking through.
             return;
           }
         }
       },
       "universal syntax cycle at node "},
      {"shared child",
       [](UniversalASTDocument& u) {
         UniversalASTRelation* r = ChildEdge(u, 0, "statement");
         // Copied before the push, which may invalidate `r`. The copy has the same parent and
         // child and differs only in its ordinal, so even a second edge from the same parent
         // counts as a second parent.
         UniversalASTRelation again = *r;
         again.Attributes["ordinal"] = json::Value::Int(9);
         u.Relations.push_back(again);
       },
       "universal syntax node 1 has more than one parent"},
      {"two conditions",
       [](UniversalASTDocument& u) {
         for (UniversalASTRelation& r : u.Relations) {
           if (r.Kind == "syntax.child" && r.Attributes.at("role").text() == "condition") {
             // Repeats the condition edge unchanged. The expected error concerns the role, since a
             // condition has room for one child only.
             UniversalASTRelation again = r;
             u.Relations.push_back(again);
             return;
           }
         }
       },
       "role \"condition\" is not singular"},
      {"no nodes",
       [](UniversalASTDocument& u) {
         // Removes the relations and contract data together with the nodes, so nothing left over
         // refers to a missing node and the lack of a root is what gets reported.
         u.Nodes.clear();
         u.Relations.clear();
         u.ContractTable.clear();
         u.ContractRefs.clear();
       },
       "universal AST projection has no root"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ReadBack(c.edit);
    ASSERT_FALSE(r.ok());
    // Searches the whole message and not just its beginning, because some of the expected texts
    // are fragments.
    EXPECT_NE(r.error().Text().find(c.error), std::string::npos) << r.error().Text();
  }
}

TEST(ReconcileUniversalAST, GuardsThePair) {
  // The program is a temporary that is gone after this line, so the returned document must not
  // depend on it.
  auto a = Document(Program(Programs()[1]).get());
  auto b = Document(Program(Programs()[2]).get());
  ASSERT_TRUE(a.ok() && b.ok());
  // Pairs the document of one program with the universal AST of another. Each is valid alone, so
  // only comparing the two can reveal the mismatch.
  SemanticDocument mixed = *a;
  mixed.UniversalAST = std::make_shared<UniversalASTDocument>(*b->UniversalAST);
  Error err = reconcileUniversalAST(mixed);
  EXPECT_EQ(err.Text().rfind("universal AST compatibility projection differs from SemanticDocument at byte ", 0), 0u)
      << err.Text();

  SemanticDocument foreign = *a;
  // Makes a separate universal AST before changing it, because the copied document still shares
  // the original through its pointer.
  foreign.UniversalAST = std::make_shared<UniversalASTDocument>(*a->UniversalAST);
  foreign.UniversalAST->Projection = "frontend_facts.v1";
  EXPECT_EQ(reconcileUniversalAST(foreign).Text(),
            "SemanticDocument cannot carry a non-compatibility universal AST; serialize the canonical UAST directly");

  SemanticDocument none = *a;
  none.UniversalAST = nullptr;
  // The two functions treat a missing universal AST differently: validation reports an error,
  // while reconciliation creates the projection and stores it in the document. Their order matters
  // here, since after the second call there is nothing missing.
  EXPECT_EQ(validateUniversalASTCompatibility(none).Text(), "semantic compatibility document has no universal AST");
  EXPECT_FALSE(reconcileUniversalAST(none));
  ASSERT_NE(none.UniversalAST, nullptr);
  EXPECT_EQ(none.UniversalAST->Projection, "semantic_document.v1");
}

TEST(FirstDifference, ExcerptsAroundThePrefix) {
  const std::string a(300, 'a');
  std::string b = a;
  b[200] = 'b';
  // The texts agree on 200 characters. The excerpt begins 80 characters before the difference, at
  // 120, and runs here to the end at 300, which gives 180 characters with the differing one at
  // index 80.
  TextDifference d = firstDifference(a, b);
  EXPECT_EQ(d.Prefix, 200u);
  EXPECT_EQ(d.Left.size(), 100u + 80u);
  EXPECT_EQ(d.Right[80], 'b');
  TextDifference shortOnes = firstDifference("abc", "abd");
  // The difference is at index 2, with less than 80 characters before it, so the excerpt starts at
  // the beginning of the text instead of before it.
  EXPECT_EQ(shortOnes.Left, "abc");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// These documents claim sizes, ids or depths that a reader must not act on before checking them.
// Each has to end in an ordinary error, not in a huge allocation or an exhausted stack.
TEST(OutsideInput, ClaimedSizesAndBadShapesGiveClearErrors) {
  const std::string base = WrittenDocument(Programs()[1]);
  auto dropUAST = [](json::Value& v) {
    std::erase_if(v.members(), [](const json::Member& m) { return m.first == "universal_ast"; });
  };
  struct Case {
    const char* name;
    std::function<void(json::Value&)> edit;
    const char* error;  // prefix
  };
  const Case cases[] = {
      {"huge claimed type graph",
       [&](json::Value& v) {
         dropUAST(v);
         // The matrix claims four trillion rows and columns but lists no entries. Reserving
         // storage by the claimed size would fail, so the expected answer is a plain mismatch with
         // the tree.
         v.Set("type_graph",
               json::Parse(R"({"rows":4000000000000,"cols":4000000000000,"storage":"coo","entries":[]})").value());
       },
       "semantic type table or type graph does not match HIR"},
      {"huge claimed evidence matrix",
       [&](json::Value& v) {
         dropUAST(v);
         // The single entry sits in the last row and column of the claimed size. It is within the
         // stated bounds, so a range check alone does not reject it, and the comparison with the
         // tree has to.
         v.Find("evidence")
             ->Set("binding", json::Parse(R"({"rows":4000000000000,"cols":4000000000000,"storage":"coo",)"
                                          R"("entries":[[3999999999999,3999999999999,1]]})")
                                  .value());
       },
       "semantic evidence relations differ from executable tree"},
      {"repeated ids",
       [&](json::Value& v) {
         dropUAST(v);
         // The first statement takes id 0, which the root already has.
         v.Find("root")->Find("statements")->items()[0].Set("id", json::Value::Int(0));
       },
       "semantic executable tree contains inconsistent or unsupported annotations"},
      {"negative and huge ids",
       [&](json::Value& v) {
         dropUAST(v);
         // One id is negative and the other is the largest 64-bit value, so code that used an id
         // as an index or added one to it would go wrong.
         v.Find("root")->Find("statements")->items()[0].Set("id", json::Value::Int(-5));
         v.Find("root")->Find("statements")->items()[0].Find("expression")->Set("id", json::Value::Int(INT64_MAX));
       },
       "semantic executable tree contains inconsistent or unsupported annotations"},
      {"deep nesting",
       [&](json::Value& v) {
         dropUAST(v);
         json::Value deep = json::Parse(R"({"id":0,"kind":"block","scope":0,"type":{},"semantics":{}})").value();
         // Wraps the block in 1200 repeat nodes from the inside out. The expected prefix belongs
         // to the JSON step, so the nesting is refused there, before the tree is compared with
         // anything.
         for (int i = 0; i < 1200; ++i) {
           json::Value outer = json::Parse(R"({"id":0,"kind":"repeat","scope":0,"type":{},"semantics":{}})").value();
           outer.Set("body", std::move(deep));
           deep = std::move(outer);
         }
         v.Find("root")->Set("statements", json::Value::Array({std::move(deep)}));
       },
       "semantic document JSON: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = ParseSemanticJSON(Edited(base, c.edit));
    const std::string got = r.ok() ? "<ok>" : r.error().Text();
    // The failure output is cut to 300 characters, since some of these messages could be long.
    EXPECT_EQ(got.rfind(c.error, 0), 0u) << got.substr(0, 300);
  }
}

// A compatibility UAST whose root block holds a chain of `depth` nested
// blocks, built node by node.
std::shared_ptr<UniversalASTDocument> BlockChain(int depth) {
  // The tree is assembled by hand, so its depth is not limited by the JSON reader. The projection
  // name is set because the reader refuses a universal AST without the compatibility projection.
  auto doc = NewUniversalASTDocument("semantic");
  EXPECT_TRUE(doc.ok());
  auto u = std::make_shared<UniversalASTDocument>(std::move(*doc));
  u->Projection = "semantic_document.v1";
  u->SemanticDocumentSHA256 = std::string(64, '0');
  // Runs up to and including `depth`, so a depth of 0 gives the root block alone and 400 gives 401
  // nodes. Node i becomes the only child of node i - 1, and node 0 has no parent, which makes it
  // the root.
  for (int i = 0; i <= depth; ++i) {
    JSONMap fields{{"id", json::Value::Int(i)}, {"kind", json::Value::String("block")}};
    EXPECT_TRUE(AddNode(*u, "Scope", defaultUniversalFacets("Scope"), fields).ok());
    if (i > 0) {
      UniversalASTRelation r;
      r.Kind = "syntax.child";
      r.From = i - 1;
      r.To = {"node", std::to_string(i)};
      r.Attributes = {{"role", json::Value::String("statement")}, {"ordinal", json::Value::Int(0)}};
      u->Relations.push_back(r);
    }
  }
  return u;
}

TEST(OutsideInput, DeepUniversalChainsAreRefusedAtTheBound) {
  // Depth 400 lies below the bound of 1000 and 5000 far above it. The reader must stop with an
  // error before the deep chain can use up the stack.
  auto fits = SemanticDocumentFromUniversalAST(BlockChain(400));
  EXPECT_TRUE(fits.ok()) << fits.error().Text();
  auto deep = SemanticDocumentFromUniversalAST(BlockChain(5000));
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().Text(), "universal syntax tree deeper than 1000 levels");
}

TEST(OutsideInput, PatternsComeBackInOrderAndMissingPatternsAreRefused) {
  auto u = BlockChain(0);
  // Root block with three pattern children (identifiers) at ordinal 0.
  for (int i = 1; i <= 3; ++i) {
    // The ids follow the root's 0, so id, node position and the number in the name agree: node 2
    // is `p2`.
    JSONMap fields{{"id", json::Value::Int(i)},
                   {"kind", json::Value::String("identifier")},
                   {"name", json::Value::String("p" + std::to_string(i))}};
    ASSERT_TRUE(AddNode(*u, "SymbolRef", defaultUniversalFacets("SymbolRef"), fields).ok());
    UniversalASTRelation r;
    r.Kind = "syntax.child";
    r.From = 0;
    r.To = {"node", std::to_string(i)};
    // All three edges have ordinal 0, so the ordinal cannot decide between them. The patterns must
    // then come back in the order in which their relations were added.
    r.Attributes = {{"role", json::Value::String("pattern")}, {"ordinal", json::Value::Int(0)}};
    u->Relations.push_back(r);
  }
  auto read = SemanticDocumentFromUniversalAST(u);
  ASSERT_TRUE(read.ok()) << read.error().Text();
  ASSERT_EQ(read->Root.Patterns.size(), 3u);
  EXPECT_EQ(read->Root.Patterns[0].Name, "p1");
  EXPECT_EQ(read->Root.Patterns[2].Name, "p3");

  // Turns `p2` into a missing argument. Other argument positions may be empty, but a pattern may
  // not, and the message names the node by its number.
  u->Nodes[2].Fields["kind"] = json::Value::String("missing_argument");
  auto missing = SemanticDocumentFromUniversalAST(u);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().Text(), "universal pattern node 2 is a missing argument");
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(OutsideInput, DeepProgramsAreWrittenAndReadWithinTheStack) {
  // A chain of 500 nested operators: deep, yet inside the JSON nesting bound
  // of the document reader, so it must come back whole.
  ExprPtr chain = Id("x");
  // Each round takes the previous chain as its operand, so the tree grows by one level per step
  // and ends with the identifier `x` at the bottom.
  for (int i = 0; i < 500; ++i) chain = std::make_unique<UnaryExpr>("-", std::move(chain));
  auto program =
      NewSemanticProgram(std::shared_ptr<BlockStmt>(Block(Assign("y", std::move(chain))).release()), "lazy_demand");
  auto document = Document(program.get());
  ASSERT_TRUE(document.ok()) << document.error().Text();
  auto text = MarshalSemanticDocument(*document);
  ASSERT_TRUE(text.ok()) << text.error().Text();
  auto back = ParseSemanticJSON(*text);
  ASSERT_TRUE(back.ok()) << back.error().Text();
  EXPECT_NE((*back)->Body, nullptr);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(DocumentFromCanonicalUniversalAST, CompatibilityViewChecks) {
  // The first `Document` call gives this program its universal AST. The cases below copy that
  // tree, and the second call further down reads it back.
  auto written = Program(Programs()[1]);
  auto document = Document(written.get());
  ASSERT_TRUE(document.ok());
  struct Case {
    const char* name;
    std::function<void(UniversalASTDocument&)> edit;
    const char* error;
  };
  const Case cases[] = {
      {"no projection", [](UniversalASTDocument& u) { u.Projection.clear(); },
       "universal AST payload is canonical but has no SemanticDocument compatibility view"},
      {"frontend facts", [](UniversalASTDocument& u) { u.Projection = "frontend_facts.v1"; },
       "universal AST has no lossless SemanticDocument projection"},
      {"dialects",
       [](UniversalASTDocument& u) {
         // The semantic document has no place for dialect contracts, so reading the tree anyway
         // would drop them. Even a single dialect with empty lists is enough for a refusal.
         u.Dialects.push_back(SemanticDialect{"core", {}, {}});
       },
       "universal AST dialect contracts have no lossless SemanticDocument compatibility view"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This program has a universal AST but no body, so `Document` can only answer by reading the
    // tree. Each case edits its own copy, which keeps the cases independent.
    SemanticProgram program;
    program.UniversalAST = std::make_shared<UniversalASTDocument>(*document->UniversalAST);
    c.edit(*program.UniversalAST);
    auto view = Document(&program);
    ASSERT_FALSE(view.ok());
    EXPECT_EQ(view.error().Text(), c.error);
    // A refused view must not leave a partly filled program behind.
    EXPECT_EQ(program.Body, nullptr);
  }
  // The second Document of a written program is the view of its universal
  // AST: the same document, and the program's tree and settings come back.
  auto again = Document(written.get());
  ASSERT_TRUE(again.ok()) << again.error().Text();
  EXPECT_EQ(Plain(*again), Plain(*document));
  EXPECT_NE(written->Body, nullptr);

  // Removes the installed check for exactly one call. It is put back before the assertions,
  // because a failing `ASSERT` leaves the function and the tests after it would then run without a
  // check.
  SetUniversalExecutionContractCheck(nullptr);
  auto unavailable = Document(written.get());
  SetUniversalExecutionContractCheck([](const UniversalASTDocument*) { return Error(); });
  ASSERT_FALSE(unavailable.ok());
  EXPECT_EQ(unavailable.error().Text(), "universal execution contract check is not available");
}

TEST(SemanticDocumentFromUniversalAST, ReadsTheEdgeRecordsItIsGiven) {
  auto program = Program(Programs()[4]);  // eager calls with named and omitted arguments
  auto document = Document(program.get());
  ASSERT_TRUE(document.ok()) << document.error().Text();
  // Changes the relations of a copy and leaves the recorded digest alone. The read still succeeds,
  // so this reader follows the edges it finds and does not compare the digest.
  auto u = std::make_shared<UniversalASTDocument>(*document->UniversalAST);
  // The assignment f <- function: its value hangs under "value" instead.
  for (UniversalASTRelation& r : u->Relations) {
    // Node 1 is the first statement, the assignment to `f`. With its edge renamed from
    // "expression" to "value", the reader must still find the function.
    if (r.Kind == "syntax.child" && r.From == 1 && r.Attributes.at("role").text() == "expression") {
      r.Attributes["role"] = json::Value::String("value");
    }
  }
  // The first argument of the call is marked missing: it comes back omitted.
  for (UniversalASTRelation& r : u->Relations) {
    if (r.Kind == "syntax.child" && r.Attributes.at("role").text() == "argument" &&
        r.Attributes.at("ordinal").text() == "0") {
      // The edge still points to the literal `1`, but the flag takes priority: the argument comes
      // back as missing with a null value.
      r.Attributes["missing"] = json::Value::Bool(true);
    }
  }
  auto read = SemanticDocumentFromUniversalAST(u);
  ASSERT_TRUE(read.ok()) << read.error().Text();
  ASSERT_NE(read->Root.Statements.at(0).Expression, nullptr);
  EXPECT_EQ(read->Root.Statements.at(0).Expression->Kind, "function");
  const SemanticArgument& first = read->Root.Statements.at(1).Expression->Arguments.at(0);
  EXPECT_TRUE(first.Missing);
  EXPECT_EQ(first.Value, nullptr);

  // A function without its body is refused.
  std::erase_if(u->Relations, [](const UniversalASTRelation& r) {
    // Node 2 is the function under the assignment. Only the edge to its body is removed, while the
    // body's node stays in the list, so the reader must notice the missing edge.
    return r.Kind == "syntax.child" && r.From == 2 && r.Attributes.at("role").text() == "body";
  });
  auto bodiless = SemanticDocumentFromUniversalAST(u);
  ASSERT_FALSE(bodiless.ok());
  EXPECT_EQ(bodiless.error().Text(), "function node 2 lacks body");
}

TEST(SemanticFunctionTypeFromStatement, ParametersAndResults) {
  // Builds an assignment of a function literal with the given parameter types. `results` is JSON
  // for the statement's "results" attribute; null leaves the attribute out, which differs from
  // giving an invalid value.
  auto statement = [](std::vector<SemanticType> parameters, const char* results) {
    SemanticStatement s;
    s.Kind = "assign";
    s.Expression = std::make_shared<SemanticExpression>();
    s.Expression->Kind = "function";
    s.Expression->Function = std::make_shared<SemanticFunction>();
    for (SemanticType& t : parameters) {
      SemanticParameter p;
      p.Name = "p";
      p.Type = t;
      s.Expression->Function->Parameters.push_back(p);
    }
    if (results != nullptr) s.Attributes["results"] = json::Parse(results).value();
    return s;
  };
  SemanticType i64 = IntType(64, true);
  SemanticType unknown;
  unknown.Kind = "unknown";
  SemanticStatement one = statement({i64}, R"([{"type":{"kind":"string"}}])");
  // The pair holds the type and whether it could be derived; the type is of use only if the second
  // part is true. A single result becomes the function's result type directly, without a tuple
  // around it.
  auto [type, derived] = semanticFunctionTypeFromStatement(&one);
  ASSERT_TRUE(derived);
  EXPECT_EQ(json::Marshal(type).value(),
            R"({"kind":"function","parameters":[{"kind":"integer","bits":64,"signed":true,)"
            R"("type_origin":"explicit"}],"result":{"kind":"string"},"type_origin":"derived"})");
  // Two results are combined into one tuple type that is itself marked as derived, while the types
  // inside it stay as given.
  SemanticStatement two = statement({}, R"([{"type":{"kind":"string"}},{"type":{"kind":"boolean"}}])");
  auto tuple = semanticFunctionTypeFromStatement(&two);
  ASSERT_TRUE(tuple.second);
  EXPECT_EQ(json::Marshal(*tuple.first.Result).value(),
            R"({"kind":"tuple","parameters":[{"kind":"string"},{"kind":"boolean"}],"type_origin":"derived"})");
  // One parameter of unknown kind is enough to prevent a derived type, even though the result is
  // known. The function type is complete or absent.
  SemanticStatement withUnknown = statement({unknown}, R"([{"type":{"kind":"string"}}])");
  EXPECT_FALSE(semanticFunctionTypeFromStatement(&withUnknown).second);
  SemanticStatement noResults = statement({i64}, nullptr);
  EXPECT_FALSE(semanticFunctionTypeFromStatement(&noResults).second);
  SemanticStatement badResults = statement({i64}, R"("not a list")");
  EXPECT_FALSE(semanticFunctionTypeFromStatement(&badResults).second);
  EXPECT_FALSE(semanticFunctionTypeFromStatement(nullptr).second);

  // Projected, the closure of such an assignment carries the derived type.
  auto program = Program(Programs()[7]);
  auto document = Document(program.get());
  ASSERT_TRUE(document.ok());
  SemanticDocument bare = *document;
  bare.UniversalAST = nullptr;
  // This is the second parameter, `k`, which the sample leaves untyped. Giving it a type makes the
  // signature complete, as the first one already has its 64-bit integer type. Copying the document
  // copies only the pointer to the expression, so this change also reaches `document`, which is
  // not used again.
  SemanticParameter& n = bare.Root.Statements[0].Expression->Function->Parameters[1];
  n.Type = i64;
  n.Passing = "value";
  // The results belong to the assignment and not to the function literal, so the projection has to
  // look at the statement to find the type of the closure below it.
  bare.Root.Statements[0].Attributes["results"] = json::Parse(R"([{"type":{"kind":"string"}}])").value();
  auto projected = ProjectSemanticDocumentToUniversal(bare);
  ASSERT_TRUE(projected.ok()) << projected.error().Text();
  universalDecodedCommon closure;
  // Node 2 is the function literal, after the block 0 and the assignment 1. Its type was never
  // written on the expression, so the origin must say "derived".
  ASSERT_FALSE(decodeUniversalCommon(projected->Nodes[2], closure));
  EXPECT_EQ(projected->Nodes[2].StructuralKind, "ClosureExpr");
  EXPECT_EQ(closure.Type.Kind, "function");
  EXPECT_EQ(closure.TypeOrigin, "derived");
}

}  // namespace
}  // namespace qm
