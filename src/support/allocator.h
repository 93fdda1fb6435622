// Settings of the process's memory allocator for programs that build large
// documents in many small pieces.
#pragma once

namespace qm {

// Keeps memory the program frees for its own later use: blocks up to 1 GiB
// come from the heap rather than from a mapping of their own, the top of the
// heap is never handed back to the system before the process ends, and the
// heap grows 64 MiB at a time. A large program's frontend frees and allocates
// hundreds of megabytes between its stages (node and relation lists of a
// 100,000-line program are larger than the allocator's own mapping
// threshold); mapping them afresh and faulting them in again cost it about
// a fifth of its time there. Memory stays reserved after a large input.
// Without the GNU C library's allocator this does nothing. Call once,
// before any work.
void KeepFreedMemoryForReuse();

}  // namespace qm
