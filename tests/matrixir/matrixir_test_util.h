// Helpers shared by the matrix IR tests: the text of a broken-invariant fault,
// the rendering of an event's roles and the checks every event list must pass.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "matrixir/semantic_events.h"
#include "support/fault.h"
#include "support/format.h"
#include "support/result.h"
#include "../testing/fault_text.h"

namespace qm::matrixir::testutil {

using qm::testutil::FaultText;

// The roles of an event as "[role#ordinal->child ...]"; "" when it has none.
inline std::string RenderRoles(const CanonicalSemanticEvent& e) {
  if (e.Roles.empty()) return "";
  std::string out = "[";
  for (std::size_t i = 0; i < e.Roles.size(); ++i) {
    if (i > 0) out += " ";
    out += Sprintf("%s#%d->%d", e.Roles[i].Role, e.Roles[i].Ordinal, e.Roles[i].ChildNodeID);
  }
  return out + "]";
}

// One line per event, as `render` gives it, after checking that the ids run
// 0, 1, ... in order and that every role is held by its event and names an
// earlier one (failures name `code`). A failed build is the one line
// "error: <text>".
template <class Render>
std::vector<std::string> CheckedLines(const Result<std::vector<CanonicalSemanticEvent>>& events,
                                      const std::string& code, Render render) {
  if (!events.ok()) return {"error: " + events.error().Text()};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < events.value().size(); ++i) {
    const auto& e = events.value()[i];
    EXPECT_EQ(e.ID, static_cast<int64_t>(i)) << code;
    for (const auto& r : e.Roles) {
      EXPECT_EQ(r.OwnerNodeID, e.ID) << code;
      EXPECT_LT(r.ChildNodeID, e.ID) << code;
    }
    out.push_back(render(e));
  }
  return out;
}

}  // namespace qm::matrixir::testutil
