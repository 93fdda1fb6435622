// crossprobe: answers a JSON batch of requests read from standard input.
#include <pthread.h>
#include <unistd.h>

#include <iostream>

#include "backend/gofrontend/go_frontend.h"
#include "manytomany/driver.h"
#include "support/allocator.h"

namespace {

// The walks of a program's trees stop at their nesting bounds (a thousand
// levels); a level of the deepest of them (expression emission, four frames)
// takes more than the main thread's 8 MiB over a thousand levels in a
// sanitizer build. The batch runs on a thread whose stack holds every walk
// to its bound with room to spare; only the pages a walk touches are used.
constexpr size_t kBatchStackBytes = size_t{512} << 20;

struct Batch {
  int status = 1;
};

void* runBatch(void* arg) {
  static_cast<Batch*>(arg)->status = qm::RunBatch(STDIN_FILENO, std::cout, std::cerr);
  return nullptr;
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  qm::KeepFreedMemoryForReuse();
  // Go is read by the native Go frontend first, the matrix frontend after it.
  if (qm::Error err = qm::RegisterNativeGoFrontend()) {
    std::cerr << "crossprobe: " << err.Text() << "\n";
    return 1;
  }
  Batch batch;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kBatchStackBytes);
  pthread_t thread;
  const int rc = pthread_create(&thread, &attr, &runBatch, &batch);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread to be had: the batch runs here, on the main thread's stack.
    return qm::RunBatch(STDIN_FILENO, std::cout, std::cerr);
  }
  pthread_join(thread, nullptr);
  return batch.status;
}
