// The backend start-up pass and the short tables it spells out.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <span>
#include <string>

#include "backend/frontend/modern_frontend.h"
#include "backend/lowering/repository_tables.h"
#include "backend/model/uast_kinds.h"
#include "backend/semantic/behavior_enums.h"
#include "backend/semantic/fact_aliases.h"
#include "backend/semantic/frontend_constructs.h"
#include "backend/uast/projection_sets.h"
#include "manytomany/startup.h"

namespace qm {
namespace {

// Pins the tables that can be read after the backend start-up pass, by exact size and a few sample
// entries, and then checks the kinds they name against kUastKindLabels. The first test runs the
// pass itself, while the second reads the projection sets and the crosswalk without calling it.
// IsBasisKind is the shared lookup, a linear search for an exact label.
bool IsBasisKind(std::string_view kind) {
  return std::find(std::begin(kUastKindLabels), std::end(kUastKindLabels), kind) != std::end(kUastKindLabels);
}

TEST(BackendStartup, TablesAfterThePass) {
  RunBackendStartup();
  RunBackendStartup();  // a second call does nothing
  // The sizes are exact, so adding or dropping a row in one of these tables must be matched here.
  EXPECT_EQ(frontendConstructExecution().size(), 43u);
  EXPECT_EQ(frontendFactCrosswalk().size(), 50u);
  EXPECT_EQ(semanticBehaviorEnums().size(), 21u);
  EXPECT_EQ(auditFactAliases().size(), 20u);
  EXPECT_EQ(modernFrontends().size(), 13u);

  EXPECT_EQ(derivedPrimitiveWitnessKernels().size(), 6u);
  EXPECT_EQ(derivedPrimitiveWitnessKernels().at("FILTER"), "CONTROL");
  EXPECT_EQ(derivedPrimitiveWitnessKernels().at("AVERAGE2"), "BINARY");
  EXPECT_EQ(derivedPrimitiveWitnessKernels().at("RMS"), "REDUCE");
  EXPECT_EQ(repositoryPrimitiveAliases().size(), 6u);
  EXPECT_EQ(repositoryPrimitiveAliases().at("STORE_LOCAL"), "ASSIGNMENT");
  EXPECT_EQ(repositoryPrimitiveAliases().at("SHR_LOGICAL"), "SHR");
  EXPECT_EQ(repositoryRecipeIDs(),
            (std::set<std::string, std::less<>>{"ALL", "AVERAGE2", "DOUBLE", "FILTER", "MEAN", "RMS"}));
  // The witness kernels cover exactly the recipe primitives.
  for (const auto& [primitive, kernel] : derivedPrimitiveWitnessKernels()) {
    // Inclusion is tested in one direction only. Both sides have six members and a map key cannot
    // repeat, so that is enough to make them equal.
    EXPECT_TRUE(repositoryRecipeIDs().count(primitive)) << primitive;
  }
}

TEST(BackendStartup, StructureSetsNameBasisKinds) {
  EXPECT_EQ(genericProjectionStructures.size(), 4u);
  EXPECT_TRUE(inProjectionSet(genericProjectionStructures, "ComprehensionExpr"));
  EXPECT_EQ(genericMutableDeclarationStructures.size(), 1u);
  EXPECT_EQ(genericDeclarationGroupStructures.size(), 1u);
  EXPECT_EQ(directAtomicProjectionStructures.size(), 3u);
  EXPECT_TRUE(inProjectionSet(directAtomicProjectionStructures, "NilLiteral"));
  // The sets differ in length, so each is viewed through a span to give the list one element type.
  for (std::span<const std::string_view> set :
       {std::span<const std::string_view>(genericProjectionStructures),
        std::span<const std::string_view>(genericMutableDeclarationStructures),
        std::span<const std::string_view>(genericDeclarationGroupStructures),
        std::span<const std::string_view>(directAtomicProjectionStructures),
        std::span<const std::string_view>(directStatementProjectionStructures),
        std::span<const std::string_view>(genericMetadataProjectionStructures)}) {
    // Printing the kind matters, since the loop does not say which set it came from.
    for (std::string_view kind : set) EXPECT_TRUE(IsBasisKind(kind)) << kind;
  }
  // So do the crosswalk's structural kinds.
  for (const auto& entry : frontendFactCrosswalk()) {
    EXPECT_TRUE(IsBasisKind(entry.StructuralKind)) << entry.StructuralKind;
  }
}

}  // namespace
}  // namespace qm
