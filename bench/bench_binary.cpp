// Throughput of the x86-64 decoder (with labels and reachability) and of the
// assembly reader.
#include <benchmark/benchmark.h>

#include <string>

#include "backend/binary/x64_assembly.h"
#include "backend/binary/x64_decode.h"

namespace {

// Supported code of exactly `bytes` bytes: instructions of 1 to 10 bytes,
// among them calls and conditional jumps whose targets get labels.
std::string Code(std::size_t bytes) {
  // Several encodings contain zero bytes, so strlen cannot measure them; each length stands in
  // kSizes at the same index. The zero displacements of je and call make the target the byte right
  // after the instruction, so they hold wherever the round is repeated.
  static const char* kInstructions[] = {
      "\x55",                                          // push rbp           1
      "\x48\x89\xe5",                                  // mov rbp, rsp       3
      "\x48\x83\xec\x10",                              // sub rsp, 16        4
      "\x48\xb8\x05\x00\x00\x00\x00\x00\x00\x00",      // mov rax, imm64    10
      "\x48\x89\x45\xf8",                              // mov [rbp-8], rax   4
      "\x48\x8b\x04\xcd\x10\x00\x00\x00",              // mov rax, [rcx*8+16] 8
      "\x48\x81\xc1\x00\x01\x00\x00",                  // add rcx, 256       7
      "\x0f\x84\x00\x00\x00\x00",                      // je next            6
      "\xe8\x00\x00\x00\x00",                          // call next          5
      "\x48\x0f\xaf\xc1",                              // imul rax, rcx      4
      "\x31\xc0",                                      // xor eax, eax       2
      "\x90",                                          // nop                1
      "\x5d",                                          // pop rbp            1
      "\xc3",                                          // ret                1
      "\xcc",                                          // int3               1
  };
  // Must match kInstructions entry for entry: a wrong length would cut an instruction short or
  // read past its literal. One full round is 15 instructions in 58 bytes.
  static const std::size_t kSizes[] = {1, 3, 4, 10, 4, 8, 7, 6, 5, 4, 2, 1, 1, 1, 1};
  std::string out;
  out.reserve(bytes);
  // The index wraps at the end of the table, so only the size test below ends the loop.
  for (std::size_t i = 0;; i = (i + 1) % std::size(kSizes)) {
    // An instruction is added whole or not at all. With bytes = 20 the first four take 18, the
    // fifth needs 4 more, and the loop stops at 18.
    if (out.size() + kSizes[i] > bytes) break;
    out.append(kInstructions[i], kSizes[i]);
  }
  // One-byte nops fill the rest, two in the example above, so the length is exact and the end
  // still decodes.
  out.append(bytes - out.size(), '\x90');
  return out;
}

void BM_DecodeX64(benchmark::State& state) {
  const std::string code = Code(static_cast<std::size_t>(state.range(0)));
  std::size_t instructions = 0;
  for (auto _ : state) {
    auto program = qm::decodeX64(code, 0x140001000);
    if (!program.ok()) state.SkipWithError(program.error().Text().c_str());
    // SkipWithError does not leave the loop body, so the result is tested again before it is
    // dereferenced.
    instructions = program.ok() ? program->Instructions.size() : 0;
    benchmark::DoNotOptimize(program);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * code.size()));
  // The count belongs to one iteration; this flag multiplies it by the iterations and divides by
  // the elapsed time.
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DecodeX64)->Arg(64 << 10)->Arg(1 << 20)->Arg(3 << 20)->Unit(benchmark::kMillisecond);

std::string Assembly(int lines) {
  // One round is 16 lines, mixing directives, labels, a comment and several operand forms.
  static const char* kLines[] = {
      "section .text",          "global main",          "main:",
      "  push rbp",             "  mov rbp, rsp",       "  sub rsp, 32 ; frame",
      "  mov qword [rbp-8], 7", "  mov rax, [rbp-8]",   "  add rax, 0x10",
      "  mov rcx, [rel counter]", "  shl rax, 2",       "  movq xmm0, rax",
      "  jmp short done",       "done:",                "  pop rbp",
      "  ret",
  };
  std::string out;
  for (int i = 0; i < lines; ++i) {
    out += kLines[i % std::size(kLines)];
    out += '\n';
  }
  return out;
}

void BM_ParseX64Assembly(benchmark::State& state) {
  const std::string text = Assembly(static_cast<int>(state.range(0)));
  std::size_t instructions = 0;
  for (auto _ : state) {
    auto program = qm::parseX64Assembly(text);
    if (!program.ok()) state.SkipWithError(program.error().Text().c_str());
    instructions = program.ok() ? program->Instructions.size() : 0;
    benchmark::DoNotOptimize(program);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsIterationInvariantRate);
}
// Both sizes are multiples of 16, so the text holds 625 or 6250 whole rounds and ends on a ret.
BENCHMARK(BM_ParseX64Assembly)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
