// The parser producer registry read from the working directory, and the
// projection of a parse tree without registry files.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "backend/frontend/parse_node_projection.h"

namespace qm {
namespace {

// Runs the test body inside a fresh temporary working directory.
class InScratch {
 public:
  // The working directory belongs to the whole process and the registry loader takes no path, so
  // an instance must exist before the loader is called.
  InScratch() {
    old_ = std::filesystem::current_path();
    // mkdtemp overwrites the trailing X characters in place, so it needs a writable string, which
    // then holds the real path.
    std::string templ = (std::filesystem::temp_directory_path() / "qm_registry_XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = templ;
    std::filesystem::current_path(path_);
  }
  ~InScratch() {
    // Leaves the directory before deleting it, so the process does not stay in a removed working
    // directory.
    std::filesystem::current_path(old_);
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(path_, ec);
  }
  void Write(const std::string& relative, const std::string& text) {
    const std::filesystem::path p = std::filesystem::path(path_) / relative;
    std::filesystem::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a loader reads it.
    std::ofstream(p, std::ios::binary) << text;
  }

 private:
  std::filesystem::path old_;
  std::string path_;
};

TEST(ParseProducerRegistry, ReadsTheThreeFiles) {
  InScratch dir;
  {
    // Missing files give three empty maps, not an error.
    const parseProducerRegistry empty = loadParseProducerRegistry();
    EXPECT_TRUE(empty.byState.empty() && empty.byStateSymbol.empty() && empty.structure.empty());
  }
  // Eleven filler columns put `states` at index 12, `symbols` at 13 and `producer` at 16, counted
  // from zero, so a full record has 17 fields.
  const std::string cols = ",c1,c2,c3,c4,c5,c6,c7,c8,c9,c10,c11,";
  // States and symbols are lists split at semicolons: "3;7" with "ident;plus" yields two states
  // times two symbols. The row without states adds nothing.
  dir.Write("matrices/REAL_TS_MATRIX/15_construct_true_parser_kernel.csv",
            "language" + cols + "states,symbols,c14,c15,producer\n"
            "c" + cols + "3;7,ident;plus,x,x,p_ident\n"
            "c" + cols + ",ident,x,x,p_none\n"
            "c" + cols + "9,other_only,x,x,p_other\n"
            "c" + cols + "5,ident,x,x\n");
  // "ident" appears twice for c, with ids 11 and 14, and "other_only" exists only for go.
  dir.Write("matrices/REAL_TS_MATRIX/execution_ready/symbols.csv",
            "language,symbol_id,name\nc,11,ident\nc,12,plus\ngo,13,other_only\nc,14,ident\n");
  // The second record stops after six fields, short of the class column, and leaves no entry.
  dir.Write("matrices/frontend_closure/producer_spec/producer_spec.csv",
            "language,a,b,kinds,d,e,f,class\nc,,,IfStmt;LoopStmt,,,,p_ident\nc,,,CallExpr,,\n");
  const parseProducerRegistry r = loadParseProducerRegistry();
  // State 9 is present here although its symbol has no id in c; only the state and symbol map
  // below lacks it.
  EXPECT_EQ(r.byState, (std::map<std::string, std::string>{{"c:3", "p_ident"}, {"c:7", "p_ident"}, {"c:9", "p_other"}}));
  // A later symbol row replaces an earlier one; a symbol of another
  // language adds nothing; a record of 16 fields is ignored.
  EXPECT_EQ(r.byStateSymbol, (std::map<std::string, std::string>{{"c:3:14", "p_ident"},
                                                                 {"c:3:12", "p_ident"},
                                                                 {"c:7:14", "p_ident"},
                                                                 {"c:7:12", "p_ident"}}));
  // Of the list "IfStmt;LoopStmt" only the first kind is kept.
  EXPECT_EQ(r.structure, (std::map<std::string, std::string>{{"c:p_ident", "IfStmt"}}));
}

TEST(ParseNodeProjection, WithoutRegistryFiles) {
  // The empty directory guarantees that no registry files influence the kinds checked below.
  InScratch dir;
  EXPECT_EQ(BuildCanonicalUniversalASTFromParseNode("c", nullptr).error().Text(), "nil parse root");
  matrixir::ParseNode root;
  root.Start = 0;
  root.End = 3;
  for (int i = 0; i < 2; ++i) {
    auto leaf = std::make_shared<matrixir::ParseNode>();
    // The first leaf covers [0, 1); the second has -1 at both ends and must come out without a
    // source range.
    leaf->Start = i == 0 ? 0 : -1;
    leaf->End = i == 0 ? 1 : -1;
    root.Children.push_back(leaf);
  }
  auto u = BuildCanonicalUniversalASTFromParseNode("c", &root);
  ASSERT_TRUE(u.ok()) << u.error().Text();
  ASSERT_EQ(u->Nodes.size(), 3u);
  // With no registry entry to consult, the root with children becomes a Scope and the childless
  // nodes become OperationExpr.
  EXPECT_EQ(u->Nodes[0].StructuralKind, "Scope");
  EXPECT_EQ(u->Nodes[1].StructuralKind, "OperationExpr");
  EXPECT_EQ(u->Nodes[2].StructuralKind, "OperationExpr");
  EXPECT_TRUE(u->Nodes[1].Source);
  EXPECT_FALSE(u->Nodes[2].Source);
  EXPECT_EQ(u->Projection, "frontend_facts.v1");
  int children = 0;
  for (const UniversalASTRelation& rel : u->Relations) {
    if (rel.Kind != "syntax.child") continue;
    EXPECT_EQ(rel.From, 0);
    EXPECT_EQ(*json::Write(rel.Attributes.at("role")), "\"child\"");
    // Comparing with the running count requires the edges to come in child order, numbered from 0.
    EXPECT_EQ(*json::Write(rel.Attributes.at("ordinal")), std::to_string(children));
    ++children;
  }
  // Without this count the loop would also pass if no "syntax.child" relation existed.
  EXPECT_EQ(children, 2);
}

}  // namespace
}  // namespace qm
