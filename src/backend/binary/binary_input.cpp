/*
 * Turns each supported input form into one instruction list and passes it to the straight-line
 * lifter. COFF and PE32+ input is first cut down to its .text bytes, which then go through the
 * same decoder as raw machine code, while assembly text is parsed straight into instructions.
 * Header fields are read by offset from an untrusted-length view, so a size check has to come
 * before each read.
 */
#include "backend/binary/binary_input.h"

#include <algorithm>

#include "backend/binary/x64_assembly.h"
#include "backend/binary/x64_decode.h"
#include "backend/binary/x64_lift.h"

namespace qm {
namespace {

// Little-endian fields; callers have checked that the bytes lie inside.
uint64_t Le(std::string_view b, uint64_t at, int size) {
  uint64_t v = 0;
  // Assembling byte by byte makes host byte order and alignment irrelevant: bytes 64 86 give 0x64
  // | 0x86 << 8 = 0x8664. The inner cast to uint8_t stops bytes from 0x80 up from sign-extending
  // over the higher bits.
  for (int i = 0; i < size; ++i) v |= static_cast<uint64_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

std::string_view SectionName(std::string_view b, uint64_t header) {
  // Short names are padded with NULs to eight bytes, so the tail must go before a comparison with
  // ".text" can succeed.
  std::string_view name = b.substr(header, 8);
  while (!name.empty() && name.back() == '\0') name.remove_suffix(1);
  return name;
}

// True when [at, at + length) lies inside `size` bytes. All values come from
// at most 32-bit fields plus small constants, so 64-bit sums never wrap.
bool Inside(uint64_t size, uint64_t at, uint64_t length) { return at + length <= size; }

}  // namespace

Result<std::string> coffText(std::string_view b) {
  const uint64_t size = b.size();
  if (size < 20 || Le(b, 0, 2) != 0x8664) return Error::New("COFF: unsupported header");
  const uint64_t sections = Le(b, 2, 2);
  for (uint64_t i = 0; i < sections; ++i) {
    const uint64_t header = 20 + 40 * i;
    // A section table cut short ends the search, here at i = 2 if fewer than 140 bytes exist, and
    // the result is the missing-section error.
    if (!Inside(size, header, 40)) break;
    const uint64_t length = Le(b, header + 16, 4);
    const uint64_t pointer = Le(b, header + 20, 4);
    if (SectionName(b, header) == ".text" && Inside(size, pointer, length)) {
      return std::string(b.substr(pointer, length));
    }
  }
  return Error::New("COFF: executable .text section missing");
}

Result<peCode> peText(std::string_view b) {
  const uint64_t size = b.size();
  // The 256-byte minimum also covers the read at offset 60 below.
  if (size < 256 || b[0] != 'M' || b[1] != 'Z') return Error::New("PE: DOS header missing");
  const uint64_t sig = Le(b, 60, 4);
  // The 24 bytes span the signature and the file header, so the later reads at sig + 6 and sig +
  // 20 need no check of their own.
  if (!Inside(size, sig, 24) || b.substr(sig, 4) != std::string_view("PE\0\0", 4)) {
    return Error::New("PE: signature missing");
  }
  if (!Inside(size, sig + 24, 2)) return Error::New("PE: truncated optional header");
  if (Le(b, sig + 24, 2) != 0x20B) return Error::New("PE: only PE32+ supported");
  if (!Inside(size, sig + 48, 8)) return Error::New("PE: truncated optional header");
  peCode out;
  out.ImageBase = Le(b, sig + 48, 8);
  const uint64_t sections = Le(b, sig + 6, 2);
  const uint64_t optional = Le(b, sig + 20, 2);
  for (uint64_t i = 0; i < sections; ++i) {
    // The optional header's size varies and is taken from the file, so the section table is found
    // by adding it.
    const uint64_t header = sig + 24 + optional + 40 * i;
    if (!Inside(size, header, 40)) break;
    const uint64_t virtualSize = Le(b, header + 8, 4);
    const uint64_t raw = Le(b, header + 16, 4);
    const uint64_t pointer = Le(b, header + 20, 4);
    // The file holds only the raw bytes of a section; a larger virtual size
    // is zero fill in memory, never the bytes that follow in the file.
    const uint64_t length = virtualSize != 0 ? std::min(virtualSize, raw) : raw;
    // A .text section whose bytes run past the input is passed over, not truncated.
    if (SectionName(b, header) == ".text" && Inside(size, pointer, length)) {
      out.Code = std::string(b.substr(pointer, length));
      return out;
    }
  }
  return Error::New("PE: executable .text section missing");
}

Result<std::shared_ptr<SemanticProgram>> LiftBinaryInput(std::string_view bytes, const CompileOptions& opts) {
  x64Program program;
  if (opts.InputKind == "assembly") {
    QM_TRY_ASSIGN(program, parseX64Assembly(bytes));
  } else if (opts.InputKind == "object") {
    QM_TRY_ASSIGN(std::string code, coffText(bytes));
    QM_TRY_ASSIGN(program, decodeX64(code, opts.BaseAddress));
  } else if (opts.InputKind == "executable") {
    QM_TRY_ASSIGN(peCode image, peText(bytes));
    QM_TRY_ASSIGN(program, decodeX64(image.Code, image.ImageBase));
  } else {
    QM_TRY_ASSIGN(program, decodeX64(bytes, opts.BaseAddress));
  }
  return liftStraightLineX64(program);
}

}  // namespace qm
