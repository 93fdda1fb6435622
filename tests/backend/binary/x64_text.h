// Test helpers for the binary frontend: hex text to bytes, and instructions,
// programs and lifted expressions as short texts that show every field.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "backend/binary/x64.h"
#include "backend/model/statement.h"

namespace qm::testutil {

// "48 8b 45 f8" -> bytes; blanks are ignored.
inline std::string Hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

// r5, i-8, lL_4, [b5 x1 s8 rip abs d-8], or "" for an absent operand.
inline std::string OperandText(const x64Operand& o) {
  switch (o.Kind) {
    case 0: return "";
    case 'r': return "r" + std::to_string(o.Reg);
    case 'i': return "i" + std::to_string(o.Value);
    case 'l': return "l" + o.Label;
    case 'm': {
      std::string s = "[";
      if (o.HasBase) s += "b" + std::to_string(o.Reg) + " ";
      if (o.HasIndex) s += "x" + std::to_string(o.Index) + " ";
      if (o.Scale != 0) s += "s" + std::to_string(o.Scale) + " ";
      if (o.RIPRelative) s += "rip ";
      if (o.Absolute) s += "abs ";
      if (!o.HasBase && o.Reg != 0) s += "reg" + std::to_string(o.Reg) + "! ";
      return s + "d" + std::to_string(o.Value) + "]";
    }
    default: return std::string("?") + static_cast<char>(o.Kind);
  }
}

inline std::string InstructionText(const x64Instruction& in) {
  std::string s = in.Op;
  std::string a = OperandText(in.A), b = OperandText(in.B);
  if (!a.empty() || !b.empty()) s += " " + a;
  if (!b.empty()) s += ", " + b;
  return s;
}

inline std::vector<std::string> ProgramText(const x64Program& p) {
  std::vector<std::string> out;
  for (const auto& in : p.Instructions) out.push_back(InstructionText(in));
  return out;
}

// A lifted expression: literals as their text, (a + b), ~(x).
inline std::string ExprText(const Expr* e) {
  if (e == nullptr) return "<none>";
  if (auto* l = e->As<LiteralExpr>()) return l->Kind == "integer" ? l->Text : l->Kind + ":" + l->Text;
  if (auto* b = e->As<BinaryExpr>()) return "(" + ExprText(b->L.get()) + " " + b->Op + " " + ExprText(b->R.get()) + ")";
  if (auto* u = e->As<UnaryExpr>()) return u->Op + "(" + ExprText(u->X.get()) + ")";
  return std::string("<") + e->TypeName() + ">";
}

}  // namespace qm::testutil
