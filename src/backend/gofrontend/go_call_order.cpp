/*
 * Copies the graph's nonzero entries into callee lists, then walks them with a state per function,
 * appending a function once its list is exhausted.
 */
#include "backend/gofrontend/go_call_order.h"

#include <cstdint>
#include <utility>

namespace qm {

std::vector<size_t> goCallOrder(const matrix::SparseMatrix& graph) {
  const size_t n = static_cast<size_t>(graph.Rows);
  std::vector<std::vector<size_t>> callees(n);
  graph.Each([&](int64_t r, int64_t c, double value) {
    // Columns beyond the row count are dropped, because the state vector has one slot per row.
    if (value != 0 && c < graph.Rows) callees[static_cast<size_t>(r)].push_back(static_cast<size_t>(c));
  });

  enum class State : uint8_t { Unvisited, InProgress, Done };
  std::vector<State> state(n, State::Unvisited);
  std::vector<size_t> order;
  order.reserve(n);
  // Each frame: the function and the position of its next callee.
  std::vector<std::pair<size_t, size_t>> stack;
  for (size_t root = 0; root < n; ++root) {
    if (state[root] != State::Unvisited) continue;
    state[root] = State::InProgress;
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      // These references die if emplace_back reallocates the stack, so next is advanced before the
      // push and neither is read after it.
      auto& [fn, next] = stack.back();
      if (next < callees[fn].size()) {
        const size_t callee = callees[fn][next++];
        if (state[callee] == State::Unvisited) {
          state[callee] = State::InProgress;
          stack.emplace_back(callee, 0);
        }
        continue;
      }
      state[fn] = State::Done;
      order.push_back(fn);
      stack.pop_back();
    }
  }
  return order;
}

}  // namespace qm
