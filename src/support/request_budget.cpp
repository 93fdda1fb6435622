#include "support/request_budget.h"

#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator holds (its
// interface header is not installed with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#define QM_BUDGET_SANITIZER_HEAP 1
#elif defined(__GLIBC__)
#include <malloc.h>
#endif

#include "support/format.h"

namespace qm {
namespace budget_detail {
thread_local std::uint32_t pending_calls = 0;
}  // namespace budget_detail

namespace {

struct ArmedBudget {
  bool armed = false;
  RequestBounds bounds;
  double cpu_started = 0;
  std::size_t heap_started = 0;
  // The heap is read at most this often (in processor seconds): the C
  // library's count walks its free lists.
  double next_heap_check = 0;
  // Once spent, the text every later loop point of the request raises.
  std::string spent;
};

thread_local ArmedBudget current;

constexpr double kHeapCheckInterval = 0.1;

double threadCpuSeconds() {
  timespec ts{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Bytes the process's allocator holds in use (0 where it cannot tell).
std::size_t heapInUse() {
#if defined(QM_BUDGET_SANITIZER_HEAP)
  return __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

// The value of `name` when it reads as a positive number, else 0.
double positiveSetting(const char* name) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  double value = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(value > 0)) return 0;
  return value;
}

}  // namespace

RequestBounds ProcessRequestBounds() {
  RequestBounds bounds;
  if (double seconds = positiveSetting("QUILLMORPH_REQUEST_CPU_SECONDS"); seconds > 0 && seconds < bounds.cpu_seconds) {
    bounds.cpu_seconds = seconds;
  }
  const double limit_mb = static_cast<double>(bounds.memory_bytes >> 20);
  if (double mb = positiveSetting("QUILLMORPH_REQUEST_MEMORY_MB"); mb > 0 && mb < limit_mb) {
    bounds.memory_bytes = static_cast<std::size_t>(mb * 1024 * 1024);
  }
  return bounds;
}

RequestBudgetScope::RequestBudgetScope(const RequestBounds& bounds) {
  if (current.armed) return;
  armed_ = true;
  current.armed = true;
  current.bounds = bounds;
  current.cpu_started = threadCpuSeconds();
  current.heap_started = heapInUse();
  current.next_heap_check = current.cpu_started;
  current.spent.clear();
  budget_detail::pending_calls = 0;
}

RequestBudgetScope::~RequestBudgetScope() {
  if (!armed_) return;
  current.armed = false;
  current.spent.clear();
}

namespace budget_detail {

// Raises the spent budget's text; the next loop point checks again at once,
// so a caller that goes on after catching (one target of several) stops at
// its first loop point too.
[[noreturn]] void raiseSpent() {
  pending_calls = 63;
  throw RequestBudgetExceeded(current.spent);
}

void checkNow() {
  pending_calls = 0;
  if (!current.armed) return;
  if (!current.spent.empty()) raiseSpent();
  const double now = threadCpuSeconds();
  if (now - current.cpu_started >= current.bounds.cpu_seconds) {
    current.spent =
        Sprintf("RESOURCE_LIMIT: request used more than %v seconds of processor time", current.bounds.cpu_seconds);
    raiseSpent();
  }
  if (now < current.next_heap_check) return;
  current.next_heap_check = now + kHeapCheckInterval;
  const std::size_t heap = heapInUse();
  if (heap > current.heap_started && heap - current.heap_started > current.bounds.memory_bytes) {
    current.spent = Sprintf("RESOURCE_LIMIT: request holds more than %d bytes of memory, limit %d bytes",
                            heap - current.heap_started, current.bounds.memory_bytes);
    raiseSpent();
  }
}

}  // namespace budget_detail
}  // namespace qm
