#include "backend/binary/x64_lift.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "backend/semantic/new_program.h"
#include "support/format.h"

namespace qm {
namespace {

// A value during the walk. Values are immutable and shared between places
// (a register copied to another refers to the same value); the owning
// statement tree is built once, at the return, from a value whose tree size
// and depth are already known to be within bounds.
struct Value;
using ValuePtr = std::shared_ptr<const Value>;

struct Value {
  enum class Kind { Literal, Unary, Binary } kind;
  std::string text;  // literal text or operator
  ValuePtr left;     // operand of a unary value
  ValuePtr right;
  std::size_t nodes = 1;  // as a tree
  std::size_t depth = 1;
  // What the 64-bit register holds (two's complement): every value is built
  // from immediates, so it is known at each step.
  int64_t bits = 0;
};

uint64_t U(int64_t v) { return static_cast<uint64_t>(v); }
int64_t S(uint64_t v) { return static_cast<int64_t>(v); }

// The register contents after `op` (a lifted operator) on 64-bit values.
int64_t Evaluate(std::string_view op, int64_t l, int64_t r) {
  if (op == "+") return S(U(l) + U(r));
  if (op == "-") return S(U(l) - U(r));
  if (op == "*") return S(U(l) * U(r));
  if (op == "&") return l & r;
  if (op == "|") return l | r;
  if (op == "^") return l ^ r;
  if (op == "<<") return S(U(l) << (U(r) & 63));
  if (op == ">>") return l >> (U(r) & 63);  // arithmetic: the only right shift built on a negative value
  if (op == "/") return r == 0 ? 0 : l / r;  // built only for non-negative operands and a non-zero divisor
  return 0;
}

ValuePtr Literal(int64_t value) {
  auto v = std::make_shared<Value>();
  v->kind = Value::Kind::Literal;
  v->text = std::to_string(value);
  v->bits = value;
  return v;
}

Error TooLarge() { return Error::New("binary frontend: lifted expression too large"); }

Result<ValuePtr> Unary(std::string op, ValuePtr x) {
  if (x->nodes + 1 > kMaxLiftedNodes || x->depth + 1 > kMaxLiftedDepth) return TooLarge();
  auto v = std::make_shared<Value>();
  v->kind = Value::Kind::Unary;
  v->bits = op == "-" ? S(0 - U(x->bits)) : ~x->bits;
  v->text = std::move(op);
  v->nodes = x->nodes + 1;
  v->depth = x->depth + 1;
  v->left = std::move(x);
  return ValuePtr(v);
}

// Both sides present: the binary value; otherwise no value.
Result<ValuePtr> Combine(std::string op, ValuePtr l, ValuePtr r) {
  if (!l || !r) return ValuePtr();
  // Each side is at most kMaxLiftedNodes, so the sum cannot wrap.
  const std::size_t nodes = l->nodes + r->nodes + 1;
  const std::size_t depth = std::max(l->depth, r->depth) + 1;
  if (nodes > kMaxLiftedNodes || depth > kMaxLiftedDepth) return TooLarge();
  auto v = std::make_shared<Value>();
  v->kind = Value::Kind::Binary;
  v->bits = Evaluate(op, l->bits, r->bits);
  v->text = std::move(op);
  v->nodes = nodes;
  v->depth = depth;
  v->left = std::move(l);
  v->right = std::move(r);
  return ValuePtr(v);
}

// The owning tree of a value; recursion depth is bounded by kMaxLiftedDepth.
ExprPtr Build(const Value& v) {
  switch (v.kind) {
    case Value::Kind::Literal:
      return std::make_unique<LiteralExpr>("integer", v.text);
    case Value::Kind::Unary:
      return std::make_unique<UnaryExpr>(v.text, Build(*v.left));
    case Value::Kind::Binary:
      return std::make_unique<BinaryExpr>(v.text, Build(*v.left), Build(*v.right));
  }
  return nullptr;
}

// A frame slot: memory at a fixed displacement from rbp. An indexed operand
// names a slot that depends on the index register, so it is none.
bool IsFrameSlot(const x64Operand& o) {
  return o.Kind == 'm' && o.Reg == xRBP && !o.HasIndex && !o.RIPRelative && !o.Absolute;
}

class Lifter {
 public:
  ValuePtr Get(const x64Operand& o) const {
    switch (o.Kind) {
      case 'i':
        return Literal(o.Value);
      case 'm':
        if (IsFrameSlot(o)) {
          auto it = slots_.find(o.Value);
          return it == slots_.end() ? ValuePtr() : it->second;
        }
        return ValuePtr();
      case 'r':
        return o.Reg < 16 ? registers_[o.Reg] : ValuePtr();
      default:
        return ValuePtr();
    }
  }

  // False when the operand is no place a value can be kept in.
  bool Set(const x64Operand& o, ValuePtr v) {
    if (IsFrameSlot(o)) {
      if (v) {
        slots_[o.Value] = std::move(v);
      } else {
        slots_.erase(o.Value);
      }
      return true;
    }
    if (o.Kind == 'r' && o.Reg < 16) {
      registers_[o.Reg] = std::move(v);
      return true;
    }
    return false;
  }

  Result<std::unique_ptr<BlockStmt>> Run(const x64Program& program);

 private:
  Error Divide(const std::string& op, ValuePtr divisor);

  std::array<ValuePtr, 16> registers_;
  std::map<int64_t, ValuePtr> slots_;
  std::vector<ValuePtr> stack_;
};

Error Unproven(const std::string& op) { return Errorf("binary frontend: unproven %s recovery", op); }

const char* BinaryOperator(const std::string& op) {
  if (op == "add") return "+";
  if (op == "sub") return "-";
  if (op == "imul") return "*";
  if (op == "and") return "&";
  if (op == "or") return "|";
  if (op == "xor") return "^";
  return nullptr;
}

// div divides the 128-bit rdx:rax by the operand, unsigned; idiv divides
// signed, and is lifted only where rdx is the sign extension of rax (as cqo
// leaves it), so that the dividend is rax itself. Quotient to rax,
// remainder to rdx. A division the processor would fault on (zero divisor,
// quotient too wide) is refused. The quotient is written as "/" where both
// operands are non-negative (truncation and flooring agree there) and as
// its value otherwise.
Error Lifter::Divide(const std::string& op, ValuePtr divisor) {
  ValuePtr dividend = registers_[xRAX];
  ValuePtr high = registers_[xRDX];
  if (!dividend || !divisor) return Unproven(op);
  if (!high) return Errorf("binary frontend: unproven %s recovery: rdx is not known", op);
  if (divisor->bits == 0) return Errorf("binary frontend: %s by zero", op);
  ValuePtr quotient;
  ValuePtr remainder;
  if (op == "div") {
    const unsigned __int128 wide = (static_cast<unsigned __int128>(U(high->bits)) << 64) | U(dividend->bits);
    const unsigned __int128 q = wide / U(divisor->bits);
    if (q > static_cast<unsigned __int128>(UINT64_MAX)) {
      return Error::New("binary frontend: div quotient does not fit in rax");
    }
    const uint64_t r = static_cast<uint64_t>(wide % U(divisor->bits));
    if (high->bits == 0 && dividend->bits >= 0 && divisor->bits > 0) {
      QM_TRY_ASSIGN(quotient, Combine("/", dividend, divisor));
    } else {
      quotient = Literal(S(static_cast<uint64_t>(q)));
    }
    remainder = Literal(S(r));
  } else {
    if (high->bits != (dividend->bits < 0 ? -1 : 0)) {
      return Error::New("binary frontend: unproven idiv recovery: rdx is not the sign extension of rax");
    }
    if (dividend->bits == INT64_MIN && divisor->bits == -1) {
      return Error::New("binary frontend: idiv quotient does not fit in rax");
    }
    if (dividend->bits >= 0 && divisor->bits > 0) {
      QM_TRY_ASSIGN(quotient, Combine("/", dividend, divisor));
    } else {
      quotient = Literal(dividend->bits / divisor->bits);
    }
    remainder = Literal(dividend->bits % divisor->bits);
  }
  registers_[xRAX] = std::move(quotient);
  registers_[xRDX] = std::move(remainder);
  return Error();
}

Result<std::unique_ptr<BlockStmt>> Lifter::Run(const x64Program& program) {
  const auto& ins = program.Instructions;
  for (std::size_t i = 0; i < ins.size(); ++i) {
    const x64Instruction& in = ins[i];
    const std::string& op = in.Op;
    if (op == "label" || op == "nop" || op == "add_sp" || op == "sub_sp") continue;
    if (op == "cqo") {
      // rdx becomes the sign extension of rax.
      registers_[xRDX] = registers_[xRAX] ? Literal(registers_[xRAX]->bits < 0 ? -1 : 0) : ValuePtr();
      continue;
    }
    if (op == "mov") {
      if (in.A.Kind == 'r' && in.B.Kind == 'r' &&
          ((in.A.Reg == xRBP && in.B.Reg == xRSP) || (in.A.Reg == xRSP && in.B.Reg == xRBP))) {
        continue;  // frame setup or teardown
      }
      if (!Set(in.A, Get(in.B))) return Error::New("binary frontend: unproven mov recovery");
      continue;
    }
    if (op == "xor" && in.A.Kind == 'r' && in.B.Kind == 'r' && in.A.Reg == in.B.Reg) {
      (void)Set(in.A, Literal(0));  // a register beyond r15 keeps nothing
      continue;
    }
    if (const char* sym = BinaryOperator(op)) {
      QM_TRY_ASSIGN(ValuePtr v, Combine(sym, Get(in.A), Get(in.B)));
      if (!Set(in.A, std::move(v))) return Unproven(op);
      continue;
    }
    if (op == "shl" || op == "shr" || op == "sar") {
      // An immediate second operand is the count; otherwise the count is cl.
      // The processor uses the count's low six bits.
      ValuePtr value = in.A.Kind == 'r' ? Get(in.A) : ValuePtr();
      ValuePtr count = in.B.Kind == 'i' ? Get(in.B) : registers_[xRCX];
      if (!value || !count) return Unproven(op);
      const int64_t bits = static_cast<int64_t>(U(count->bits) & 63);
      if (bits != count->bits) count = Literal(bits);
      ValuePtr v;
      if (op == "shr" && value->bits < 0 && bits != 0) {
        // A logical shift of a value whose sign bit is set is no arithmetic
        // ">>" of it: the zero-filled result, which is non-negative.
        v = Literal(S(U(value->bits) >> bits));
      } else {
        QM_TRY_ASSIGN(v, Combine(op == "shl" ? "<<" : ">>", std::move(value), std::move(count)));
      }
      registers_[in.A.Reg] = std::move(v);
      continue;
    }
    if (op == "neg" || op == "not") {
      ValuePtr x = Get(in.A);
      if (!x) return Unproven(op);
      // "not" complements bits: the bitwise "~", not the logical "!".
      QM_TRY_ASSIGN(ValuePtr v, Unary(op == "neg" ? "-" : "~", std::move(x)));
      if (!Set(in.A, std::move(v))) return Unproven(op);
      continue;
    }
    if (op == "div" || op == "idiv") {
      QM_TRY(Divide(op, Get(in.A)));
      continue;
    }
    if (op == "push") {
      stack_.push_back(Get(in.A));
      continue;
    }
    if (op == "pop") {
      if (in.A.Kind != 'r' || stack_.empty()) return Error::New("binary frontend: unbalanced stack pop");
      ValuePtr v = std::move(stack_.back());
      stack_.pop_back();
      if (!Set(in.A, std::move(v))) return Error::New("binary frontend: unproven pop recovery");
      continue;
    }
    if (op == "int3") {
      if (i < program.Classifications.size() && program.Classifications[i] == "padding_int3") continue;
      return Error::New("binary frontend: reachable INT3 trap has no proven source-semantic lift");
    }
    if (op == "ret") {
      if (!stack_.empty()) return Error::New("binary frontend: unbalanced stack at return");
      if (!registers_[xRAX]) return Error::New("binary frontend: return value recovery unavailable");
      auto block = std::make_unique<BlockStmt>();
      block->List.push_back(std::make_unique<ReturnStmt>(Build(*registers_[xRAX])));
      return block;
    }
    return Errorf("binary frontend: semantic lifting unavailable for instruction %q", op);
  }
  return Error::New("binary frontend: return recovery unavailable");
}

}  // namespace

Result<std::unique_ptr<BlockStmt>> liftStraightLineX64Body(const x64Program& program) {
  Lifter lifter;
  return lifter.Run(program);
}

Result<std::shared_ptr<SemanticProgram>> liftStraightLineX64(const x64Program& program) {
  QM_TRY_ASSIGN(std::unique_ptr<BlockStmt> body, liftStraightLineX64Body(program));
  return NewSemanticProgram(std::shared_ptr<BlockStmt>(std::move(body)), "eager_left_to_right");
}

}  // namespace qm
