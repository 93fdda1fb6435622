#include "support/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qm {

void KeepFreedMemoryForReuse() {
#if defined(__GLIBC__)
  // Each setting also turns off the allocator's own adjustment of it.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 64 << 20);
#endif
}

}  // namespace qm
