// crossprobe: answers a JSON batch of requests read from standard input.
#include <unistd.h>

#include <iostream>

#include "manytomany/driver.h"

int main() {
  std::ios::sync_with_stdio(false);
  return qm::RunBatch(STDIN_FILENO, std::cout, std::cerr);
}
