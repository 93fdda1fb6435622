/*
 * Builds operands, names instruction classes and separates INT3s that execution can reach from
 * those it cannot. The classes come from the mnemonic alone, so an INT3 first gets a provisional
 * one; the reachability pass then walks the control flow and settles it. That pass needs the whole
 * program, because branches find their targets through label pseudo-instructions.
 */
#include "backend/binary/x64.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

namespace qm {

// Untouched fields keep their defaults, which matters because operand equality compares every
// field.
x64Operand xr(uint8_t reg) {
  x64Operand o;
  o.Kind = 'r';
  o.Reg = reg;
  return o;
}

x64Operand xi(int64_t value) {
  x64Operand o;
  o.Kind = 'i';
  o.Value = value;
  return o;
}

x64Operand xl(std::string label) {
  x64Operand o;
  o.Kind = 'l';
  o.Label = std::move(label);
  return o;
}

namespace {

// Matches one exact spelling per condition; an alias such as "jz" would be classed as a plain
// instruction.
bool IsConditionalJump(std::string_view op) {
  static constexpr std::string_view kNames[] = {"jo", "jno", "jb", "jae", "je", "jne", "jbe", "ja",
                                                "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};
  for (std::string_view n : kNames) {
    if (op == n) return true;
  }
  return false;
}

}  // namespace

std::string_view x64MachineClassification(std::string_view op) {
  if (op == "label") return "label";
  if (op == "call") return "call";
  if (op == "int3") return "padding_or_trap";
  if (op == "jmp") return "unconditional_branch";
  if (op == "ret") return "return";
  if (op == "nop") return "padding_nop";
  if (IsConditionalJump(op)) return "conditional_branch";
  return "instruction";
}

void classifyX64Reachability(x64Program* program) {
  if (program == nullptr || program->Instructions.empty()) return;
  const auto& ins = program->Instructions;
  const std::size_t n = ins.size();

  // Label name -> index of the pseudo-instruction carrying it (the last wins).
  std::unordered_map<std::string_view, std::size_t> labels;
  // The keys are views into the instructions' own label strings, valid because this pass changes
  // only the classifications.
  for (std::size_t i = 0; i < n; ++i) {
    if (ins[i].Op == "label" && ins[i].A.Kind == 'l') labels[ins[i].A.Label] = i;
  }
  auto target = [&](const x64Instruction& in, std::size_t* out) {
    if (in.A.Kind != 'l') return false;
    auto it = labels.find(in.A.Label);
    if (it == labels.end()) return false;
    *out = it->second;
    return true;
  };

  std::vector<bool> reached(n, false);
  // First in, first out; every index is expanded once, so the list stays
  // below 2n + 1 entries.
  std::vector<std::size_t> work{0};
  for (std::size_t head = 0; head < work.size(); ++head) {
    std::size_t i = work[head];
    // An index can be queued twice, by fall-through and by a branch; skipping reached ones also
    // ends loops.
    if (i >= n || reached[i]) continue;
    reached[i] = true;
    const x64Instruction& in = ins[i];
    const std::string_view op = in.Op;
    std::size_t t = 0;
    if (op == "ret" || op == "ud2" || op == "int3") continue;
    if (op == "jmp") {
      // A jump through a register or memory, or to an unknown label, ends the path here.
      if (target(in, &t)) work.push_back(t);
      continue;
    }
    const bool conditional = i < program->Classifications.size()
                                 ? program->Classifications[i] == "conditional_branch"
                                 : IsConditionalJump(op);
    // Calls fall through too, so an INT3 right after a call counts as reached. In "jmp L, int3,
    // L:, ret" the INT3 at index 1 is never queued and becomes padding.
    if (i + 1 < n) work.push_back(i + 1);
    if (conditional && target(in, &t)) work.push_back(t);
  }
  // Only classifications that exist are rewritten (parsed programs carry none).
  const std::size_t classified = std::min(n, program->Classifications.size());
  for (std::size_t i = 0; i < classified; ++i) {
    // Testing the mnemonic, not the old class, lets the pass run again with the same result.
    if (ins[i].Op == "int3") program->Classifications[i] = reached[i] ? "trap_int3" : "padding_int3";
  }
}

}  // namespace qm
