/*
 * Decodes machine code in one forward sweep, then inserts the labels that its branches refer to.
 * Run calls One for each instruction; One reads prefixes and opcode, passes 0F opcodes on to
 * TwoByte, and gets operands from ModRM and branch targets from Branch. They share the cursor
 * pos_, the current prefix_ and rex_, and error_: a false result means error_ has been set, and
 * Run returns it. Branch records targets in labels_, and Run places them only after the sweep,
 * because a target may lie ahead of its branch.
 */
#include "backend/binary/x64_decode.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/format.h"

namespace qm {
namespace {

// Indexed by the low four bits of the opcode, for the short (70 to 7F) and the near (0F 80 to 8F)
// forms alike: 75 gives index 5, "jne".
constexpr const char* kConditions[16] = {"jo", "jno", "jb", "jae", "je", "jne", "jbe", "ja",
                                         "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};

// Meant for a single Run, since pos_ and labels_ are not reset. It keeps only a view of the code,
// so the bytes must outlive it.
class Decoder {
 public:
  Decoder(std::string_view code, uint64_t base) : code_(code), base_(base) {}

  Result<x64Program> Run();

 private:
  // Fails with the truncation error unless `n` bytes remain at pos_.
  bool Need(std::size_t n) {
    // pos_ never passes the end, so the subtraction cannot wrap. The error reports where the
    // missing bytes should begin, not where the instruction starts.
    if (code_.size() - pos_ >= n) return true;
    error_ = Errorf("x64: truncated instruction at %d", static_cast<int64_t>(pos_));
    return false;
  }
  // Has no bounds check: the caller must know that a byte remains, usually through Need. The cast
  // keeps bytes from 0x80 up from turning negative where char is signed.
  uint8_t Byte() { return static_cast<uint8_t>(code_[pos_++]); }
  // Sign-extends, as displacements and short immediates require: the byte F8 reads as -8.
  bool Read8(int64_t* v) {
    if (!Need(1)) return false;
    *v = static_cast<int8_t>(Byte());
    return true;
  }
  // Little-endian. The bytes are joined unsigned, then narrowed to int32_t so that the sign
  // carries into 64 bits: FF FF FF FF is -1.
  bool Read32(int64_t* v) {
    if (!Need(4)) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(Byte()) << (8 * i);
    *v = static_cast<int32_t>(u);
    return true;
  }
  bool Read64(int64_t* v) {
    if (!Need(8)) return false;
    uint64_t u = 0;
    for (int i = 0; i < 8; ++i) u |= static_cast<uint64_t>(Byte()) << (8 * i);
    *v = static_cast<int64_t>(u);
    return true;
  }

  // Reads ModRM (and SIB and displacement): `reg` is the raw reg field, `rm`
  // the r/m operand.
  bool ModRM(uint8_t* reg, x64Operand* rm);
  // A relative branch whose displacement (1 or 4 bytes) is at pos_.
  bool Branch(int size, x64Operand* label);
  std::string LabelFor(int64_t target);
  bool One(int64_t at, x64Instruction* in);
  bool TwoByte(int64_t at, x64Instruction* in);

  std::string_view code_;
  uint64_t base_;
  std::size_t pos_ = 0;
  uint8_t prefix_ = 0;
  uint8_t rex_ = 0;
  Error error_;
  std::unordered_map<int64_t, std::string> labels_;
};

// Keyed by offset from the start of the code, while the name shows the address: base 0x1000 and
// offset 0x10 give "L_1010". The target may lie outside the code or inside an instruction; it
// still gets a name. The longest name, "L_" with 16 digits, fits the buffer.
std::string Decoder::LabelFor(int64_t target) {
  auto it = labels_.find(target);
  if (it != labels_.end()) return it->second;
  char buf[24];
  std::snprintf(buf, sizeof buf, "L_%llx",
                static_cast<unsigned long long>(base_ + static_cast<uint64_t>(target)));
  return labels_.emplace(target, buf).first->second;
}

bool Decoder::Branch(int size, x64Operand* label) {
  int64_t disp = 0;
  // The displacement counts from the end of the instruction, so it must be read before pos_ is
  // used. EB FE at offset 0 leaves pos_ at 2, and 2 - 2 makes it jump to itself.
  if (!(size == 1 ? Read8(&disp) : Read32(&disp))) return false;
  // Offsets stay far below 2^62 (the input is in memory), so this never wraps.
  *label = xl(LabelFor(static_cast<int64_t>(pos_) + disp));
  return true;
}

// `reg` comes back without its REX bit because in group opcodes it selects the operation; callers
// that want a register add 8 themselves. Example: 48 8B 45 F8 has ModRM 45, so mod 1, reg 0, r/m 5
// and displacement -8, which is [rbp-8].
bool Decoder::ModRM(uint8_t* reg, x64Operand* rm) {
  if (!Need(1)) return false;
  const uint8_t m = Byte();
  const uint8_t mod = m >> 6;
  *reg = (m >> 3) & 7;
  const uint8_t r = m & 7;
  const uint8_t rexB = (rex_ & 1) ? 8 : 0;
  if (mod == 3) {
    *rm = xr(static_cast<uint8_t>(r + rexB));
    return true;
  }
  x64Operand o;
  o.Kind = 'm';
  // Tests the three raw bits, before REX.B is added, so r12 as a base also comes with a SIB byte,
  // just like rsp.
  if (r == 4) {
    if (!Need(1)) return false;
    const uint8_t sib = Byte();
    o.Scale = static_cast<uint8_t>(1u << (sib >> 6));
    const uint8_t index = (sib >> 3) & 7;
    const uint8_t base = sib & 7;
    if (index != 4) {
      o.Index = static_cast<uint8_t>(index + ((rex_ & 2) ? 8 : 0));
      o.HasIndex = true;
    }
    // With mod 0, base 5 means no base register but a 32-bit displacement, read below.
    if (mod == 0 && base == 5) {
      o.Absolute = true;
    } else {
      o.Reg = static_cast<uint8_t>(base + rexB);
      o.HasBase = true;
    }
  } else if (r == 5 && mod == 0) {
    // The displacement is stored as encoded and is not turned into a target or label. A plain
    // [rbp] has to be encoded with mod 1 and displacement 0, as this pattern is taken.
    o.RIPRelative = true;
  } else {
    o.Reg = static_cast<uint8_t>(r + rexB);
    o.HasBase = true;
  }
  // The displacement follows the SIB byte, so it is read last: none for mod 0 except in the two
  // baseless forms, one byte for mod 1, four for mod 2.
  if (mod == 0) {
    if ((o.RIPRelative || o.Absolute) && !Read32(&o.Value)) return false;
  } else if (mod == 1) {
    if (!Read8(&o.Value)) return false;
  } else if (!Read32(&o.Value)) {
    return false;
  }
  *rm = std::move(o);
  return true;
}

bool Decoder::TwoByte(int64_t at, x64Instruction* in) {
  if (!Need(1)) return false;
  const uint8_t op = Byte();
  if (op >= 0x80 && op <= 0x8F) {
    x64Operand label;
    // Read before the condition is judged, so a cut-off branch reports truncation even if its
    // condition would be refused.
    if (!Branch(4, &label)) return false;
    switch (op & 0xF) {
      case 0x0: case 0x1: case 0x8: case 0x9: case 0xB:
        error_ = Errorf("x64: unsupported condition 0x%02x", static_cast<unsigned>(op));
        return false;
      default:
        break;
    }
    in->Op = kConditions[op & 0xF];
    in->A = std::move(label);
    return true;
  }
  if (op == 0x0B) {
    in->Op = "ud2";
    return true;
  }
  uint8_t reg = 0;
  x64Operand rm;
  if (!ModRM(&reg, &rm)) return false;
  const uint8_t r = static_cast<uint8_t>(reg + ((rex_ & 4) ? 8 : 0));
  switch (op) {
    case 0xAF:
      in->Op = "imul";
      break;
    case 0x7E:
      // Here r/m is the destination and reg the xmm source, the reverse of the other opcodes, so
      // this case fills A and B itself and returns.
      if (prefix_ != 0x66) {
        error_ = Error::New("x64: mov_from_xmm missing 66 prefix");
        return false;
      }
      in->Op = "mov_from_xmm";
      in->A = std::move(rm);
      in->B = xr(r);
      return true;
    case 0x6E:
      if (prefix_ != 0x66) {
        error_ = Error::New("x64: mov_to_xmm missing 66 prefix");
        return false;
      }
      in->Op = "mov_to_xmm";
      break;
    case 0x2A:
      if (prefix_ != 0xF2) {
        error_ = Error::New("x64: cvtsi2sd missing f2 prefix");
        return false;
      }
      in->Op = "cvtsi2sd";
      break;
    case 0x58: in->Op = "addsd"; break;
    case 0x59: in->Op = "mulsd"; break;
    case 0x5C: in->Op = "subsd"; break;
    case 0x5E: in->Op = "divsd"; break;
    case 0x2E: in->Op = "ucomisd"; break;
    default:
      error_ = Errorf("x64: unsupported 0f opcode 0x%02x at %d", static_cast<unsigned>(op), at);
      return false;
  }
  // The reg field is the destination. General and xmm registers both go through xr, so the op name
  // has to tell them apart.
  in->A = xr(r);
  in->B = std::move(rm);
  return true;
}

// Needs at least one byte at pos_, which the loop in Run ensures. Prefixes belong to one
// instruction, so they are cleared first.
bool Decoder::One(int64_t at, x64Instruction* in) {
  prefix_ = 0;
  rex_ = 0;
  uint8_t b = static_cast<uint8_t>(code_[pos_]);
  // Takes one such prefix at most, and only ahead of REX. A second one would be read as the opcode
  // and refused.
  if (b == 0x66 || b == 0xF2) {
    prefix_ = b;
    ++pos_;
    if (!Need(1)) return false;
    b = static_cast<uint8_t>(code_[pos_]);
  }
  // The low bits of REX are W (8), R (4), X (2) and B (1): 49 sets W and B, for 64-bit operands
  // and an r/m, base or opcode register from r8 up.
  if (b >= 0x40 && b <= 0x4F) {
    rex_ = b;
    ++pos_;
    if (!Need(1)) return false;
  }
  const uint8_t op = Byte();
  const bool rexW = (rex_ & 8) != 0;
  const uint8_t rexB = (rex_ & 1) ? 8 : 0;
  auto unsupported = [&] {
    error_ = Errorf("x64: unsupported opcode 0x%02x at %d", static_cast<unsigned>(op), at);
    return false;
  };

  switch (op) {
    case 0x90: in->Op = "nop"; return true;
    case 0xCC: in->Op = "int3"; return true;
    case 0xC3: in->Op = "ret"; return true;
    case 0xEB: in->Op = "jmp"; return Branch(1, &in->A);
    case 0xE8: in->Op = "call"; return Branch(4, &in->A);
    case 0xE9: in->Op = "jmp"; return Branch(4, &in->A);
    case 0x99:
      if (!rexW) return unsupported();
      in->Op = "cqo";
      return true;
    case 0x0F:
      return TwoByte(at, in);
    default:
      break;
  }
  if (op >= 0x70 && op <= 0x7F) {
    in->Op = kConditions[op & 0xF];
    return Branch(1, &in->A);
  }
  if (op >= 0xB8 && op <= 0xBF) {
    // Only with REX.W does this opcode carry the eight-byte immediate read below; without it the
    // immediate has four bytes.
    if (!rexW) return unsupported();
    in->Op = "mov";
    in->A = xr(static_cast<uint8_t>((op - 0xB8) + rexB));
    in->B.Kind = 'i';
    return Read64(&in->B.Value);
  }
  if (op >= 0x50 && op <= 0x5F) {
    in->Op = op < 0x58 ? "push" : "pop";
    // The register sits in the low three opcode bits: 41 54 is push with 4 + 8 = 12, r12.
    in->A = xr(static_cast<uint8_t>((op & 7) + rexB));
    return true;
  }

  // ModRM forms.
  const char* name = nullptr;
  bool rmFirst = false;  // r/m is A, reg is B
  switch (op) {
    case 0x89: name = "mov"; rmFirst = true; break;
    case 0x8B: name = "mov"; break;
    case 0x01: name = "add"; rmFirst = true; break;
    case 0x03: name = "add"; break;
    case 0x29: name = "sub"; rmFirst = true; break;
    case 0x2B: name = "sub"; break;
    case 0x31: name = "xor"; rmFirst = true; break;
    case 0x33: name = "xor"; break;
    case 0x21: name = "and"; rmFirst = true; break;
    case 0x23: name = "and"; break;
    case 0x09: name = "or"; rmFirst = true; break;
    case 0x0B: name = "or"; break;
    case 0x39: name = "cmp"; rmFirst = true; break;
    case 0x3B: name = "cmp"; break;
    // The operand order does not matter here, because test only sets flags from the AND of both.
    case 0x85: name = "test"; break;
    case 0x8D: name = "lea"; break;
    // The name stays null for these, as the reg field of the ModRM byte picks the operation
    // further down.
    case 0xF7: case 0xFF: case 0xD3: case 0x80: case 0x81: case 0x83: break;
    default:
      return unsupported();
  }
  uint8_t reg = 0;
  x64Operand rm;
  if (!ModRM(&reg, &rm)) return false;
  if (name != nullptr) {
    in->Op = name;
    x64Operand r = xr(static_cast<uint8_t>(reg + ((rex_ & 4) ? 8 : 0)));
    // The two lines choose opposite operands, so neither is moved from twice. 48 89 E5 has reg 4
    // and r/m 5 with the r/m first: mov rbp, rsp.
    in->A = rmFirst ? std::move(rm) : std::move(r);
    in->B = rmFirst ? std::move(r) : std::move(rm);
    return true;
  }
  switch (op) {
    case 0xF7: {
      static constexpr const char* kF7[8] = {nullptr, nullptr, "not", "neg", nullptr, nullptr, "div", "idiv"};
      if (kF7[reg] == nullptr) {
        error_ = Errorf("x64: unsupported f7 group %d", static_cast<int>(reg));
        return false;
      }
      in->Op = kF7[reg];
      in->A = std::move(rm);
      return true;
    }
    case 0xFF:
      if (reg != 2) {
        error_ = Errorf("x64: unsupported ff group /%d at %d", static_cast<int>(reg), at);
        return false;
      }
      in->Op = "call_indirect";
      in->A = std::move(rm);
      return true;
    // The count is in cl and is not stored as an operand; the lifter takes it from rcx when B is
    // no immediate.
    case 0xD3: {
      static constexpr const char* kD3[8] = {nullptr, nullptr, nullptr, nullptr, "shl", "shr", nullptr, "sar"};
      if (kD3[reg] == nullptr) {
        error_ = Errorf("x64: unsupported d3 group %d", static_cast<int>(reg));
        return false;
      }
      in->Op = kD3[reg];
      in->A = std::move(rm);
      return true;
    }
    default:
      break;
  }
  // Group 1: r/m, then the immediate, then the digit is judged.
  int64_t imm = 0;
  // 81 carries four immediate bytes, 80 and 83 one; both sizes are sign-extended.
  if (!(op == 0x81 ? Read32(&imm) : Read8(&imm))) return false;
  static constexpr const char* kGroup1[8] = {"add", "or", nullptr, nullptr, "and", "sub", "xor", "cmp"};
  if (kGroup1[reg] == nullptr) {
    error_ = Errorf("x64: unsupported group1 operation /%d", static_cast<int>(reg));
    return false;
  }
  // 48 83 EC 20 has reg 5 and r/m 4, so it becomes sub_sp with 32 in A. Other operations on rsp
  // keep the general form.
  const bool rsp = rm.Kind == 'r' && rm.Reg == xRSP;
  if (rsp && (reg == 0 || reg == 5)) {
    in->Op = reg == 0 ? "add_sp" : "sub_sp";
    in->A = xi(imm);
    return true;
  }
  in->Op = kGroup1[reg];
  in->A = std::move(rm);
  in->B = xi(imm);
  return true;
}

Result<x64Program> Decoder::Run() {
  x64Program out;
  auto& ins = out.Instructions;
  auto& offsets = out.Offsets;
  // Room for instructions of two bytes on average (and their labels) from
  // the start: growing by copies would touch the memory of the list twice.
  // Capacity that is never written costs no memory.
  const std::size_t expected = std::min(code_.size() / 2 + 1, kMaxX64Instructions);
  ins.reserve(expected);
  offsets.reserve(expected);
  while (pos_ < code_.size()) {
    if (ins.size() == kMaxX64Instructions) return Error::New("x64: more than 1048576 instructions");
    const int64_t at = static_cast<int64_t>(pos_);
    ins.emplace_back();
    if (!One(at, &ins.back())) return error_;
    // Keeps offsets parallel to ins, which the label pass below relies on.
    offsets.push_back(at);
  }

  // Labels go in front of the instructions they name, moved into place from
  // the back so that the lists are never copied.
  std::size_t named = 0;
  // Counts only targets where a decoded instruction starts. Others get no label entry, though
  // their branches keep the name.
  for (int64_t at : offsets) named += labels_.count(at);
  if (named > 0) {
    const std::size_t n = ins.size();
    ins.resize(n + named);
    offsets.resize(n + named);
    std::size_t write = n + named;
    // write never falls below i, so no unread entry is overwritten. With three instructions and a
    // label on the second, entries 2 and 1 move to 3 and 2, the label goes to 1, and entry 0
    // stays.
    for (std::size_t i = n; i-- > 0;) {
      // Copied first, because placing the label may overwrite this very slot.
      const int64_t at = offsets[i];
      --write;
      // Once the remaining entries need no shift, the move would be onto itself, which may leave a
      // string with unspecified contents.
      if (write != i) {
        ins[write] = std::move(ins[i]);
        offsets[write] = at;
      }
      auto it = labels_.find(at);
      if (it != labels_.end()) {
        --write;
        ins[write] = x64Instruction{"label", xl(it->second), {}};
        // A label has no bytes of its own, so -1 stands in for an offset.
        offsets[write] = -1;
      }
    }
  }
  out.Classifications.reserve(ins.size());
  // One entry for each instruction, labels included: the lifter looks up both lists with the same
  // index. This has to follow the label pass, which shifts positions.
  for (const x64Instruction& in : ins) out.Classifications.emplace_back(x64MachineClassification(in.Op));
  classifyX64Reachability(&out);
  return out;
}

}  // namespace

Result<x64Program> decodeX64(std::string_view code, uint64_t base) {
  Decoder decoder(code, base);
  return decoder.Run();
}

}  // namespace qm
