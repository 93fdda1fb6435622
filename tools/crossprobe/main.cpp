// crossprobe: answers a JSON batch of requests read from standard input.
#include <unistd.h>

#include <iostream>

#include "backend/gofrontend/go_frontend.h"
#include "manytomany/driver.h"
#include "support/allocator.h"

int main() {
  std::ios::sync_with_stdio(false);
  qm::KeepFreedMemoryForReuse();
  // Go is read by the native Go frontend first, the matrix frontend after it.
  if (qm::Error err = qm::RegisterNativeGoFrontend()) {
    std::cerr << "crossprobe: " << err.Text() << "\n";
    return 1;
  }
  return qm::RunBatch(STDIN_FILENO, std::cout, std::cerr);
}
