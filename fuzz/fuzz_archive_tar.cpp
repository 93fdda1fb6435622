// The gzip-compressed tar reader under the unpacking caps and path checks.
#include "archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qm::fuzzing::UnpackOne(data, size, qm::ArchiveKind::TarGz, ".tar.gz");
}
