// The binary frontend's entry: x86-64 assembly text, COFF objects, PE32+
// images and raw machine code lifted into a program returning rax.
// Keeps no state between calls; safe to call from several threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// "assembly", "object", "executable"; any other value (compared exactly,
// the empty text included) means raw machine code.
using CompileInputKind = std::string;

struct CompileOptions {
  CompileInputKind InputKind;
  // Address of the first code byte, used only to name branch targets;
  // replaced by the image base for an executable.
  uint64_t BaseAddress = 0;
  std::string TargetArch;  // "x86_64" from the module importers
  std::string TargetOS;    // "windows"
  std::string ABI;         // "win64"
};

// A copy of the bytes of the ".text" section of an x86-64 COFF object.
Result<std::string> coffText(std::string_view bytes);

// The ".text" section of a PE32+ image and the image's base address.
struct peCode {
  std::string Code;
  uint64_t ImageBase = 0;
};
Result<peCode> peText(std::string_view bytes);

Result<std::shared_ptr<SemanticProgram>> LiftBinaryInput(std::string_view bytes, const CompileOptions& opts);

}  // namespace qm
