// The route trace: node rows, classification, primitive demands, hash
// fall-backs, and the file written through a temporary sibling.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "backend/modules/store.h"
#include "manytomany/trace.h"
#include "support/json.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

// Drives the route trace from its parts up to the finished file. Raw, Node and Child build small
// documents, which pass through classification, then row and demand building, then the whole trace
// with its hashes, and at last the writer working in a scratch directory. The writer returns an
// Error that tests true when something failed, so ASSERT_FALSE around a write means it succeeded.
// SampleDocument is shared by the row and hash tests, and its odd ordering is what gives the row
// expectations their force.
json::Value Raw(std::string_view text) {
  auto v = json::Parse(text);
  EXPECT_TRUE(v.ok()) << text;
  // A parse failure is recorded without stopping the test, so the caller still needs a value to go
  // on with.
  return v.ok() ? *v : json::Value();
}

// An empty operation leaves the field out altogether, which is a different input from a field that
// is present but does not decode.
UniversalASTNode Node(int64_t id, std::string kind, std::string operation = "") {
  UniversalASTNode n;
  n.ID = id;
  n.StructuralKind = std::move(kind);
  if (!operation.empty()) n.Fields["operation"] = Raw(operation);
  return n;
}

TEST(SemanticTraceClassification, ByStructuralKindAndOperation) {
  struct Case {
    UniversalASTNode node;
    SemanticTraceClassification want;
  };
  // The structural kind is decisive for most rows: a CallExpr stays CALL even with a "+" operator.
  // For OperationExpr the operator is mapped, with blanks around it ignored (" <= " gives LE), and
  // an unmapped one such as "@" stands for itself. An operation under "semantics" wins over the
  // operator, so "concat" with "+" gives CONCAT and not ADD. Unsupported operations, and operators
  // on other kinds such as BlockStmt, fill only the first text.
  const Case cases[] = {
      {Node(1, "TryStmt"), {"EXCEPTION", "EXCEPTION", "EXCEPTION", ""}},
      {Node(1, "RaisePanicStmt"), {"EXCEPTION", "EXCEPTION", "EXCEPTION", ""}},
      {Node(1, "CallExpr", R"({"operator":"+"})"), {"CALL", "CALL", "CALL", ""}},
      {Node(1, "ForEachStmt"), {"ITERATION", "ITERATION", "ITERATION", ""}},
      {Node(1, "SymbolRef"), {"LOAD", "LOAD", "LOAD", ""}},
      {Node(1, "AssignStmt"), {"ASSIGNMENT", "ASSIGNMENT", "BINDING", ""}},
      {Node(1, "ReturnStmt"), {"RETURN", "RETURN", "CONTROL", ""}},
      {Node(1, "SwitchMatchStmt"), {"SELECT", "SELECT", "SELECT", ""}},
      {Node(1, "LiteralExpr", R"({"literal_kind":"string"})"), {"LITERAL", "LITERAL", "LITERAL", "string"}},
      {Node(1, "OperationExpr", R"({"operator":"//"})"), {"FLOOR_DIV", "FLOOR_DIV", "BINARY", ""}},
      {Node(1, "OperationExpr", R"({"operator":" <= "})"), {"LE", "LE", "COMPARE", ""}},
      {Node(1, "OperationExpr", R"({"operator":"||"})"), {"OR", "OR", "LOGICAL_BINARY", ""}},
      {Node(1, "OperationExpr", R"({"operator":"!"})"), {"NOT", "NOT", "LOGICAL_UNARY", ""}},
      {Node(1, "OperationExpr", R"({"operator":">>"})"), {"SHR", "SHR", "SHIFT", ""}},
      {Node(1, "OperationExpr", R"({"operator":"@"})"), {"@", "@", "BINARY", ""}},
      {Node(1, "OperationExpr", R"({"semantics":{"operation":"concat"},"operator":"+"})"),
       {"CONCAT", "CONCAT", "OPERATION", ""}},
      {Node(1, "OperationExpr", R"({"semantics":{"operation":"unsupported.matmul"}})"),
       {"UNSUPPORTED.MATMUL", "", "", ""}},
      {Node(1, "OperationExpr"), {"", "", "", ""}},
      {Node(1, "OperationExpr", R"({"operator":5})"), {"", "", "", ""}},  // does not decode
      {Node(1, "BlockStmt", R"({"operator":"+"})"), {"+", "", "", ""}},
  };
  // Many rows share the kind OperationExpr, so on failure the compared values, not the printed
  // kind, identify the row.
  for (const Case& c : cases) {
    SemanticTraceClassification got = semanticTraceClassification(c.node);
    EXPECT_EQ(got.Operation, c.want.Operation) << c.node.StructuralKind;
    EXPECT_EQ(got.PrimitiveID, c.want.PrimitiveID) << c.node.StructuralKind;
    EXPECT_EQ(got.Family, c.want.Family) << c.node.StructuralKind;
    EXPECT_EQ(got.Parameterization, c.want.Parameterization) << c.node.StructuralKind;
  }
}

TEST(SemanticTraceSpan, LineAndColumnTexts) {
  // A node without a source has no span, and this must give two empty texts rather than "0:0".
  EXPECT_EQ(semanticTraceSpan(nullptr), (std::pair<std::string, std::string>{"", ""}));
  SemanticSourceSpan span;
  span.StartLine = 3;
  span.StartColumn = 1;
  span.EndLine = 4;
  span.EndColumn = 12;
  EXPECT_EQ(semanticTraceSpan(&span), (std::pair<std::string, std::string>{"3:1", "4:12"}));
}

// The parent is given as a number but the child as text, which lets a test name a child whose id
// is not a number. An empty role leaves the attribute out instead of storing an empty string.
UniversalASTRelation Child(int64_t from, std::string to, std::string role) {
  UniversalASTRelation r;
  r.Kind = "syntax.child";
  r.From = from;
  r.To.Domain = "node";
  r.To.ID = std::move(to);
  if (!role.empty()) r.Attributes["role"] = json::Value::String(role);
  return r;
}

UniversalASTDocument SampleDocument() {
  UniversalASTDocument d;
  d.Evaluation = "eager_left_to_right";
  d.ValueModel = "tagged_dynamic_binary64";
  d.Types.Numeric = "binary64";
  // The ids arrive as 2, 10, 9. Neither this order nor text order, where "10" comes before "2",
  // matches the expected 2, 9, 10, so only a numeric sort passes.
  d.Nodes.push_back(Node(2, "OperationExpr", R"({"operator":"+"})"));
  d.Nodes.push_back(Node(10, "BlockStmt"));
  d.Nodes.push_back(Node(9, "OperationExpr", R"({"operator":"+"})"));
  d.Nodes[0].Fields["type"] = Raw(R"({"kind":"float","ownership":"value","lifetime":"static"})");
  d.Nodes[0].Fields["effects"] = Raw(R"(["io.write","local.read"])");
  // A string where a type object belongs must leave the type columns empty without losing the row.
  d.Nodes[1].Fields["type"] = Raw(R"("not a type")");
  d.Nodes[2].Source = std::make_shared<SemanticSourceSpan>();
  d.Nodes[2].Source->StartLine = 1;
  d.Nodes[2].Source->StartColumn = 2;
  d.Nodes[2].Source->EndLine = 1;
  d.Nodes[2].Source->EndColumn = 7;
  // The right operand is listed before the left, so the expected "left|right" cannot come from
  // relation order.
  d.Relations.push_back(Child(10, "2", "right"));
  d.Relations.push_back(Child(10, "9", "left"));
  d.Relations.push_back(Child(10, "x", "ignored"));  // not a decimal id
  // This gives node 2 a second parent, and the later one wins. Having no role, it does not count
  // as an operand, so the arity of node 9 stays 0.
  d.Relations.push_back(Child(9, "2", ""));          // no role
  UniversalASTRelation bind;
  bind.Kind = "scope.binding";
  bind.From = 9;
  bind.To.Domain = "binding";
  bind.To.ID = "b0";
  d.Relations.push_back(bind);
  // The copies keep node 9 as their start, so one row receives a binding, a member and a parent
  // relation. Its scope is expected to be "scope.member" even though "scope.parent" follows.
  UniversalASTRelation member = bind;
  member.Kind = "scope.member";
  member.To.Domain = "scope";
  d.Relations.push_back(member);
  UniversalASTRelation parent = member;
  parent.Kind = "scope.parent";
  d.Relations.push_back(parent);
  return d;
}

TEST(SemanticTraceNodes, RowsSortedByNumericIDWithRolesAndDemands) {
  std::vector<SemanticTraceNode> rows;
  std::vector<SemanticTracePrimitiveDemand> demands;
  semanticTraceNodes(SampleDocument(), rows, demands);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].NodeID, "2");
  EXPECT_EQ(rows[1].NodeID, "9");
  EXPECT_EQ(rows[2].NodeID, "10");

  const SemanticTraceNode& block = rows[2];
  EXPECT_EQ(block.ParentNodeID, "");
  // Node 10 has three child relations, but the one to "x" counts neither in the arity nor in the
  // roles.
  EXPECT_EQ(block.Arity, 2);
  EXPECT_EQ(block.OperandRoles, "left|right");
  EXPECT_EQ(block.ResultRole, "statement");
  EXPECT_EQ(block.TypeModel, "");  // field does not decode
  EXPECT_EQ(block.SemanticOperation, "");

  const SemanticTraceNode& add = rows[0];
  EXPECT_EQ(add.ParentNodeID, "9");  // the later syntax.child relation
  EXPECT_EQ(add.ResultRole, "value");
  EXPECT_EQ(add.TypeModel, "float");
  EXPECT_EQ(add.Ownership, "value");
  EXPECT_EQ(add.Lifetime, "static");
  EXPECT_EQ(add.Effects, "io.write|local.read");
  EXPECT_EQ(add.NumericModel, "binary64");
  EXPECT_EQ(add.EvaluationOrder, "eager_left_to_right");
  EXPECT_EQ(add.Representation, "tagged_dynamic_binary64");
  EXPECT_EQ(add.PrimitiveID, "ADD");
  EXPECT_EQ(add.PrimitiveFamily, "BINARY");
  EXPECT_EQ(add.LanguageOperation, "ADD");

  const SemanticTraceNode& other = rows[1];
  EXPECT_EQ(other.Binding, "scope.binding");
  EXPECT_EQ(other.Scope, "scope.member");
  EXPECT_EQ(other.Arity, 0);
  EXPECT_EQ(other.SourceStart, "1:2");
  EXPECT_EQ(other.SourceEnd, "1:7");

  // Nodes 2 and 9 both classify as ADD and merge into one demand with a count of 2. The block has
  // no primitive and so raises no demand.
  ASSERT_EQ(demands.size(), 1u);
  EXPECT_EQ(demands[0].PrimitiveID, "ADD");
  EXPECT_EQ(demands[0].PrimitiveFamily, "BINARY");
  EXPECT_EQ(demands[0].OccurrenceCount, 2);
}

TEST(BuildSemanticTrace, HashFallBacks) {
  UniversalASTDocument doc = SampleDocument();
  std::string hash = hashCanonicalUAST(&doc);
  ASSERT_EQ(hash.size(), 64u);

  SemanticTraceRoute direct;
  direct.RouteType = "DIRECT";
  // With both route hashes left empty, a DIRECT route takes the document's hash for the root and
  // for the final tree.
  SemanticTrace t = BuildSemanticTrace(true, &doc, direct);
  EXPECT_EQ(t.UASTHash, hash);
  EXPECT_EQ(t.Route.RootUASTHash, hash);
  EXPECT_EQ(t.Route.FinalUASTHash, hash);

  SemanticTraceRoute intermediate;
  intermediate.RouteType = "INTERMEDIATE";
  // An INTERMEDIATE route fills in only the root. The final hash stays empty unless the caller
  // supplies it, since this document's hash must not be passed off as the final one.
  t = BuildSemanticTrace(true, &doc, intermediate);
  EXPECT_EQ(t.Route.RootUASTHash, hash);
  EXPECT_EQ(t.Route.FinalUASTHash, "");
  // Hashes set by the caller are kept as they are, so the fall-back applies to empty fields only.
  intermediate.FinalUASTHash = "f";
  intermediate.RootUASTHash = "r";
  t = BuildSemanticTrace(true, &doc, intermediate);
  EXPECT_EQ(t.Route.RootUASTHash, "r");
  EXPECT_EQ(t.Route.FinalUASTHash, "f");
}

TEST(BuildSemanticTrace, FrontendEvidenceOnlyWhenAnObject) {
  UniversalASTDocument doc;
  SemanticTraceRoute route;
  route.RouteType = "DIRECT";
  doc.Extensions["frontend_compiler_evidence"] = Raw(R"({"schema":"compiler-frontend-evidence.v1"})");
  auto text = json::Marshal(BuildSemanticTrace(true, &doc, route));
  ASSERT_TRUE(text.ok());
  EXPECT_NE(text->find(R"("frontend_evidence":{"schema":"compiler-frontend-evidence.v1"})"), std::string::npos);
  // A document without nodes is written with null here, not with an empty list.
  EXPECT_NE(text->find(R"("nodes":null)"), std::string::npos) << *text;
  // An array is valid JSON but not an object, so the whole key is dropped from the output.
  doc.Extensions["frontend_compiler_evidence"] = Raw(R"(["x"])");
  text = json::Marshal(BuildSemanticTrace(true, &doc, route));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->find("frontend_evidence"), std::string::npos);
}

using testutil::ReadFile;

class TraceFiles : public testutil::ScratchDirTest {};

TEST_F(TraceFiles, FailTraceOfAnUnparsableProgram) {
  // Neither directory exists yet, so the writer has to create both before it can place the file.
  std::string path = dir_.string() + "/missing/deeper/trace.json";
  SemanticTraceRoute route;
  route.RouteType = "FAIL";
  ASSERT_FALSE(WriteSemanticTrace(path, false, nullptr, route));
  EXPECT_EQ(ReadFile(path), testutil::kUnparsedFailTrace);
  EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(TraceFiles, RewriteReplacesTheEarlierTraceAndEscapesHTMLCharacters) {
  std::string path = dir_.string() + "/t.json";
  SemanticTraceRoute route;
  route.RouteType = "INTERMEDIATE";
  route.IntermediateRoute = "r->python->go(native)";
  ASSERT_FALSE(WriteSemanticTrace(path, true, nullptr, route));
  std::string text = ReadFile(path);
  // The literal needs its own delimiter because the text contains )" after "native", which would
  // end a plain raw string. The file form also has a space after the colon, unlike the compact
  // text that Marshal gives above.
  EXPECT_NE(text.find(R"x("intermediate_route": "r-\u003epython-\u003ego(native)")x"), std::string::npos) << text;
  route.RouteType = "DIRECT";
  route.IntermediateRoute.clear();
  // Had the second write added to the file, the key from the first would still be found.
  ASSERT_FALSE(WriteSemanticTrace(path, true, nullptr, route));
  EXPECT_EQ(ReadFile(path).find("intermediate_route"), std::string::npos);
}

TEST_F(TraceFiles, WhateverSitsAtTheTemporaryPathIsReplacedNeverWrittenThrough) {
  struct Case {
    // A plain function pointer is enough because none of the lambdas below captures anything.
    std::string name;
    // Plants something at "<trace>.tmp"; `victim` is a file outside the trace.
    void (*plant)(const std::string& tmp, const std::string& victim);
  };
  const std::vector<Case> cases = {
      {"stale file", [](const std::string& tmp, const std::string&) { std::ofstream(tmp) << "stale"; }},
      {"link to a file", [](const std::string& tmp, const std::string& victim) { fs::create_symlink(victim, tmp); }},
      {"dangling link",
       [](const std::string& tmp, const std::string& victim) { fs::create_symlink(victim + ".absent", tmp); }},
      {"link to a directory",
       [](const std::string& tmp, const std::string& victim) {
         fs::create_directory(victim + ".dir");
         fs::create_directory_symlink(victim + ".dir", tmp);
       }},
  };
  SemanticTraceRoute route;
  route.RouteType = "FAIL";
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    std::string path = dir_.string() + "/t" + std::to_string(i) + ".json";
    std::string victim = dir_.string() + "/victim" + std::to_string(i);
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before anything is planted or written.
    std::ofstream(victim) << "keep me";
    cases[i].plant(path + ".tmp", victim);
    ASSERT_FALSE(WriteSemanticTrace(path, false, nullptr, route));
    EXPECT_EQ(ReadFile(victim), "keep me");
    // Opening a dangling link for writing would create its target, so the target's absence shows
    // that the link was not followed.
    EXPECT_FALSE(fs::exists(victim + ".absent"));
    // Had the planted link itself been renamed into place, the trace path would now be a link.
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadFile(path), testutil::kUnparsedFailTrace);
    // symlink_status does not follow links. A plain exists() would report a leftover dangling link
    // as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".tmp")));
  }
}

TEST_F(TraceFiles, EmptyPathWritesNothingAndUnwritablePathIsAnError) {
  SemanticTraceRoute route;
  route.RouteType = "FAIL";
  // An empty path counts as success, so a caller without a trace path needs no check of its own.
  EXPECT_FALSE(WriteSemanticTrace("", false, nullptr, route));
  std::string blocker = dir_.string() + "/file";
  std::ofstream(blocker) << "x";
  // The parent is a regular file, so the directory step cannot succeed.
  EXPECT_TRUE(WriteSemanticTrace(blocker + "/trace.json", false, nullptr, route));
}

TEST_F(TraceFiles, DeepMissingDirectoriesAreAnErrorNotACrash) {
  // The path comes from the environment: its depth is the caller's choice.
  SemanticTraceRoute route;
  route.RouteType = "FAIL";
  std::string blocker = dir_.string() + "/file";
  std::ofstream(blocker) << "x";
  std::string deep = blocker;
  // This makes 60000 path components. Creating directories with one nested call for each could
  // exhaust the stack, hence the depth.
  for (int i = 0; i < 60000; ++i) deep += "/d";
  Error err = WriteSemanticTrace(deep + "/trace.json", false, nullptr, route);
  ASSERT_TRUE(err);
  // The error names the first component that is in the way, not the whole path of some 120000
  // characters.
  EXPECT_EQ(err.Text(), "mkdir " + blocker + ": not a directory");

  // A missing chain below an existing directory is created.
  std::string path = dir_.string() + "/a/b/c/trace.json";
  ASSERT_FALSE(WriteSemanticTrace(path, false, nullptr, route));
  EXPECT_TRUE(fs::exists(path));
  // The mask drops the set-id and sticky bits, leaving rwxr-xr-x (0755) to compare. The result
  // also depends on the process umask, which must not remove any of these bits.
  EXPECT_EQ(fs::status(dir_.string() + "/a/b").permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                fs::perms::others_exec);
}

}  // namespace
}  // namespace qm
