#include "support/allocator.h"

// The C library's own header first: it defines __GLIBC__, which nothing
// included before this point is bound to.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Each setting also turns off the allocator's own adjustment of it; a
  // trim threshold of -1 turns trimming off.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, -1);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}

}  // namespace qm
