// The processor time and memory one request may use.
//
// The batch driver arms a budget on the thread that answers a request; the
// pipeline's loops whose iteration count the input decides (statements,
// nodes, emitted lines) call CheckRequestBudget(). A spent budget raises
// RequestBudgetExceeded, which only the driver's per-request boundary
// catches: it answers the request with the exception's text and the batch
// goes on. The loops that can be stopped hold no state that outlives the
// request, so unwinding from them loses nothing but the request's own work.
//
// Processor time is the thread's own CPU clock, so a busy machine does not
// end a request early. Memory is what the process's allocator holds in use
// beyond what it held when the request began (the heap in use of the C
// library's allocator, or the sanitizer's allocator in sanitizer builds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace qm {

struct RequestBounds {
  double cpu_seconds = 30;
  std::size_t memory_bytes = std::size_t{4} << 30;
};

// The bounds of a request of this process: the defaults above, each lowered
// by QUILLMORPH_REQUEST_CPU_SECONDS / QUILLMORPH_REQUEST_MEMORY_MB when set to
// a smaller positive number (a value that does not read as one is ignored).
RequestBounds ProcessRequestBounds();

class RequestBudgetExceeded : public std::runtime_error {
 public:
  explicit RequestBudgetExceeded(const std::string& text) : std::runtime_error(text) {}
};

// Arms the bounds on the calling thread for its lifetime; scopes do not nest
// (an inner scope leaves the outer budget in force).
class RequestBudgetScope {
 public:
  explicit RequestBudgetScope(const RequestBounds& bounds);
  ~RequestBudgetScope();
  RequestBudgetScope(const RequestBudgetScope&) = delete;
  RequestBudgetScope& operator=(const RequestBudgetScope&) = delete;

 private:
  bool armed_ = false;
};

namespace budget_detail {
extern thread_local std::uint32_t pending_calls;
void checkNow();
}  // namespace budget_detail

// A loop point: cheap (a counter) on most calls, the clocks every few
// dozen. Raises RequestBudgetExceeded once the armed budget is spent; does
// nothing on a thread without a budget.
inline void CheckRequestBudget() {
  if (++budget_detail::pending_calls >= 64) budget_detail::checkNow();
}

}  // namespace qm
