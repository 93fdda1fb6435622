/*
 * Pins the behaviour of the language registry, from name clean-up through the two parallel tables
 * to capability and route lookups. Expected values are spelled out literally, so changing an id,
 * its position, a reason string or the route set makes a test here fail. Later tests lean on
 * earlier ones: the route tests take ids from the frontend table, whose contents and order are
 * checked first.
 */
#include <gtest/gtest.h>

#include "manytomany/registry.h"

namespace qm {
namespace {

TEST(Registry, NormalizeLanguage) {
  struct Case {
    const char* in;
    const char* want;
    bool supported;
  } cases[] = {
      {" Py ", "python", true},   {"C++", "cpp", true},         {"C#", "csharp", true},
      {"RS", "rust", true},       {"Fortran", "fortran", false}, {"\u00a0go\t", "go", true},
      {"R", "r", true},           {"", "", false},               {"SWIFT", "swift", true},
      {"c ++", "c ++", false},    {"Ada\n", "ada", false},
  };
  // Both calls get the raw spelling, so supported() has to cope with padding, case and aliases
  // itself. An unknown name still comes back trimmed and lowercased, as "Ada\n" gives "ada", while
  // inner spaces stay, which is why "c ++" does not match "cpp".
  for (const Case& c : cases) {
    EXPECT_EQ(NormalizeLanguage(c.in), c.want) << c.in;
    EXPECT_EQ(supported(c.in), c.supported) << c.in;
  }
}

TEST(Registry, TablesInOrder) {
  const char* ids[] = {"r", "go", "python", "rust", "c", "cpp", "zig", "julia", "nim", "csharp", "java", "kotlin", "swift"};
  // ASSERT rather than EXPECT stops the test on a size mismatch, since the loop below indexes both
  // tables up to 12.
  ASSERT_EQ(frontendRegistry().size(), 13u);
  ASSERT_EQ(backendRegistry().size(), 13u);
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(frontendRegistry()[i].ID, ids[i]);
    EXPECT_EQ(frontendRegistry()[i].Aliases.front(), ids[i]);
    EXPECT_EQ(backendRegistry()[i].ID, ids[i]);
    EXPECT_EQ(backendRegistry()[i].Aliases, frontendRegistry()[i].Aliases);
    // Every backend lists just "core" here, yet BackendCapability also reports lowering for
    // features such as "integer.int64.exact" on c, so this field is not the full set of what a
    // backend lowers.
    EXPECT_EQ(backendRegistry()[i].Capabilities, std::vector<std::string>{"core"});
    EXPECT_EQ(backendRegistry()[i].Dialects, std::vector<std::string>{"core"});
  }
}

TEST(Registry, BackendCapability) {
  struct Case {
    const char* feature;
    const char* backend;
    const char* status;
    const char* reason;
  } cases[] = {
      {"integer.int64.exact", "c", "lowering", "fixed-width integer operations with exact values and explicit wrap semantics"},
      {"integer.operations.v1", "C#", "lowering", "fixed-width integer operations with exact values and explicit wrap semantics"},
      {"integer.uint8.exact", "py", "lowering", "fixed-width integer operations with exact values and explicit wrap semantics"},
      {"integer.int64.exact", "zig", "unsupported", "backend has no declared capability"},
      {"integer.int64.exact", "cobol", "unsupported", "unknown backend"},
      {"integer.int128.exact", "c", "unsupported", "backend has no declared capability"},
      {"core", "kotlin", "lowering", "shared semantic core lowering"},
      {"core", "R", "lowering", "shared semantic core lowering"},
      {"native.go.functions", "kotlin", "unsupported", "backend has no declared capability"},
      {"native.go.functions", "rust", "lowering", "native scalar helper functions"},
      {"native.go.scalar", "swift", "lowering", "shared native scalar UAST lowering"},
      {"native.init.order.v1", "nim", "lowering", "shared canonical call and initialization contract lowering"},
      {"native.call.receiver.v1", "julia", "lowering", "shared canonical call and initialization contract lowering"},
      {"Core", "go", "unsupported", "backend has no declared capability"},
      {"core", "", "unsupported", "unknown backend"},
  };
  // The feature is echoed back and matched case-sensitively, so "Core" on go is unsupported, while
  // the backend is normalized first: "C#" is reported as "csharp". A known backend lacking the
  // feature (zig) and an unrecognized one (cobol, or an empty name) share a status and differ only
  // in the reason.
  for (const Case& c : cases) {
    CapabilityResult r = BackendCapability(c.feature, c.backend);
    EXPECT_EQ(r.Feature, c.feature);
    EXPECT_EQ(r.Backend, NormalizeLanguage(c.backend));
    EXPECT_EQ(r.Status, c.status) << c.feature << " on " << c.backend;
    EXPECT_EQ(r.Reason, c.reason) << c.feature << " on " << c.backend;
  }
}

TEST(Registry, IntermediateRouteTableIsExactlyTheDistinctNeighbourTriples) {
  // Every ordered triple whose intermediate differs from both neighbours, and
  // no other: 13 x 12 x 12, a target equal to the source included.
  std::size_t members = 0;
  for (const FrontendSpec& s : frontendRegistry()) {
    for (const FrontendSpec& m : frontendRegistry()) {
      for (const FrontendSpec& t : frontendRegistry()) {
        // Source and target are never compared with each other, so c, cpp, c counts as a route.
        const bool want = m.ID != s.ID && t.ID != m.ID;
        EXPECT_EQ(generatedIntermediateRoute(s.ID, m.ID, t.ID), want) << s.ID << "," << m.ID << "," << t.ID;
        members += want ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(members, 1872u);
  // The loop only probes registry ids; matching the table's own count also catches surplus entries
  // it would never ask about.
  EXPECT_EQ(generatedIntermediateRouteCount(), members);
}

TEST(Registry, IntermediateRoutes) {
  EXPECT_EQ(generatedIntermediateRouteCount(), 1872u);
  EXPECT_TRUE(generatedIntermediateRoute("c", "cpp", "c"));
  EXPECT_FALSE(generatedIntermediateRoute("c", "c", "go"));
  EXPECT_FALSE(generatedIntermediateRoute("go", "r", "r"));
  EXPECT_FALSE(generatedIntermediateRoute("py", "r", "go"));  // ids only, never aliases

  // Candidates follow registry order with both ends removed, leaving 13 - 2 = 11.
  EXPECT_EQ(IntermediateRouteCandidates("python", "go"),
            (std::vector<std::string>{"r", "rust", "c", "cpp", "zig", "julia", "nim", "csharp", "java", "kotlin", "swift"}));
  // Unlike generatedIntermediateRoute, this lookup normalizes its arguments.
  EXPECT_EQ(IntermediateRouteCandidates(" PY", "Go"), IntermediateRouteCandidates("python", "go"));
  // Equal ends remove a single id, leaving 12.
  EXPECT_EQ(IntermediateRouteCandidates("c", "c"),
            (std::vector<std::string>{"r", "go", "python", "rust", "cpp", "zig", "julia", "nim", "csharp", "java", "kotlin", "swift"}));
  // An unsupported or empty end yields an empty list.
  EXPECT_TRUE(IntermediateRouteCandidates("python", "fortran").empty());
  EXPECT_TRUE(IntermediateRouteCandidates("", "go").empty());
}

}  // namespace
}  // namespace qm
