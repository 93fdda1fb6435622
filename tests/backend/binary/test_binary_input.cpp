/*
 * Builds small COFF objects and PE images in memory, byte by byte, and checks what coffText,
 * peText and LiftBinaryInput make of them. Coff and Pe lay out headers, section table and data
 * with Put and PutName, and Text turns a reader's result into one string, so a table row can
 * expect code bytes or an exact error. Two tests cut a good file at every length to show that a
 * shortened input ends in a defined error. The last test goes through the whole frontend and
 * compares the returned expression as text.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backend/binary/binary_input.h"
#include "backend/model/statement.h"
#include "x64_text.h"

namespace qm {
namespace {

using testutil::ExprText;
using testutil::Hex;

// Writes the low `size` bytes of `v`, lowest byte first, and grows the buffer with zeros when the
// field ends past it. Put(b, 0, 0x8664, 2) stores 64 86. Because it can grow the buffer, a caller
// that needs a fixed file size must check the range first.
void Put(std::string& b, std::size_t at, uint64_t v, int size) {
  if (b.size() < at + size) b.resize(at + size, '\0');
  for (int i = 0; i < size; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The field is 8 bytes wide, padded with NULs and without a terminator when full: ".text$mn" fills
// it exactly, and a longer name would be cut.
void PutName(std::string& b, std::size_t at, std::string_view name) {
  if (b.size() < at + 8) b.resize(at + 8, '\0');
  for (std::size_t i = 0; i < 8; ++i) b[at + i] = i < name.size() ? name[i] : '\0';
}

// Values for one 40-byte table entry. Put keeps just the low 4 bytes of each number, so 0xFFFFFFFF
// is the largest that survives.
struct Section {
  std::string name;
  uint64_t virtualSize = 0;
  uint64_t rawSize = 0;
  uint64_t pointer = 0;
};

// A COFF object: the 20-byte file header, the section table right after it
// (whatever the optional-header size says), then `data` at `dataAt`.
std::string Coff(const std::vector<Section>& sections, std::size_t dataAt, const std::string& data,
                 uint64_t machine = 0x8664, uint64_t optional = 0, int64_t count = -1) {
  std::string b;
  Put(b, 0, machine, 2);
  // A negative `count` stands for the real number of sections; any other value goes into the
  // header as given, so it can disagree with the table.
  Put(b, 2, count < 0 ? sections.size() : static_cast<uint64_t>(count), 2);
  Put(b, 16, optional, 2);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t h = 20 + 40 * i;
    PutName(b, h, sections[i].name);
    Put(b, h + 8, sections[i].virtualSize, 4);
    Put(b, h + 16, sections[i].rawSize, 4);
    Put(b, h + 20, sections[i].pointer, 4);
  }
  // The last field written ends at byte 24 of a 40-byte entry, so this padding also completes the
  // table. `dataAt` must not lie before the table's end, or the data would overwrite entries.
  if (b.size() < dataAt) b.resize(dataAt, '\0');
  // With the buffer ending exactly at `dataAt` there is nothing to replace and the data is
  // appended, which makes its last byte the last of the file.
  b.replace(dataAt, data.size(), data);
  return b;
}

constexpr std::size_t kSig = 0x80;

// A PE32+ image: "MZ", the signature at 0x80, the optional header with its
// magic and image base, the section table after `optional` bytes of it.
std::string Pe(const std::vector<Section>& sections, std::size_t dataAt, const std::string& data,
               uint64_t imageBase = 0x140000000, uint64_t magic = 0x20B, uint64_t optional = 240) {
  // 256 bytes is the shortest file peText takes as having a DOS header, and it holds the fixed
  // fields, the last of which ends at 0x80 + 56 = 184.
  std::string b(256, '\0');
  b[0] = 'M';
  b[1] = 'Z';
  Put(b, 60, kSig, 4);
  // The explicit length keeps the two NULs; built from the bare literal, the string would stop
  // after "PE".
  b.replace(kSig, 4, std::string("PE\0\0", 4));
  Put(b, kSig + 4, 0x8664, 2);
  Put(b, kSig + 6, sections.size(), 2);
  Put(b, kSig + 20, optional, 2);
  Put(b, kSig + 24, magic, 2);
  Put(b, kSig + 48, imageBase, 8);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // With the default 240 the table starts at 128 + 24 + 240 = 392. An `optional` below 32 would
    // put the first entry over the image base, which ends at 184.
    const std::size_t h = kSig + 24 + optional + 40 * i;
    PutName(b, h, sections[i].name);
    Put(b, h + 8, sections[i].virtualSize, 4);
    Put(b, h + 16, sections[i].rawSize, 4);
    Put(b, h + 20, sections[i].pointer, 4);
  }
  if (b.size() < dataAt) b.resize(dataAt, '\0');
  b.replace(dataAt, data.size(), data);
  return b;
}

// The "ok:" prefix keeps an empty section apart from a failure. The second overload drops the
// image base, so that needs its own check.
std::string Text(const Result<std::string>& r) { return r.ok() ? "ok:" + *r : "error: " + r.error().Text(); }
std::string Text(const Result<peCode>& r) { return r.ok() ? "ok:" + r->Code : "error: " + r.error().Text(); }

TEST(Coff, TextSection) {
  const std::string code = Hex("31 c0 c3");
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  };
  // The numbers in each section are virtual size, raw size and file pointer. The inner NUL row
  // guards against dropping NULs from a name, which would turn it into ".text". A count of 500
  // would need 20 + 40 * 500 bytes of table, yet the result is a missing section and not a header
  // error.
  const Case cases[] = {
      {"plain", Coff({{".data", 0, 2, 100}, {".text", 0, 3, 200}}, 200, code), "ok:" + code},
      {"optional header size ignored", Coff({{".text", 0, 3, 100}}, 100, code, 0x8664, 0xF0), "ok:" + code},
      {"grouped name", Coff({{".text$mn", 0, 3, 100}}, 100, code), "error: COFF: executable .text section missing"},
      {"inner NUL", Coff({{std::string(".tex\0t", 6), 0, 3, 100}}, 100, code),
       "error: COFF: executable .text section missing"},
      {"empty section", Coff({{".text", 0, 0, 100}}, 100, ""), "ok:"},
      {"data outside skipped", Coff({{".text", 0, 3, 0x1000}, {".text", 0, 3, 100}}, 100, code), "ok:" + code},
      {"32-bit fields do not wrap",
       Coff({{".text", 0, 0xFFFFFFFF, 0xFFFFFFFF}, {".text", 0, 3, 100}}, 100, code), "ok:" + code},
      {"data ending at the file end", Coff({{".text", 0, 3, 100}}, 100, code), "ok:" + code},
      {"count beyond the table", Coff({{".data", 0, 0, 0}}, 60, "", 0x8664, 0, 500),
       "error: COFF: executable .text section missing"},
      {"no sections", Coff({}, 20, ""), "error: COFF: executable .text section missing"},
      {"machine", Coff({{".text", 0, 3, 100}}, 100, code, 0x14C), "error: COFF: unsupported header"},
      {"short", std::string(19, '\0'), "error: COFF: unsupported header"},
      {"empty", "", "error: COFF: unsupported header"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(coffText(c.file)), c.want) << c.name;
}

TEST(Coff, EveryCutEndsInAnErrorOrTheSection) {
  const std::string code = Hex("48 b8 0500000000000000 c3");
  // The table ends at 100 and the code takes bytes 150 to 160, so the file has 161 bytes. Even a
  // cut at 160, one byte short, must lose the section rather than return 10 bytes of code.
  const std::string file = Coff({{".data", 0, 4, 140}, {".text", 0, 11, 150}}, 150, code);
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    // The copy keeps the sanitizer watching the end of the cut input.
    const std::string part = file.substr(0, cut);
    auto got = coffText(part);
    if (cut == file.size()) {
      EXPECT_EQ(Text(got), "ok:" + code);
    } else if (cut < 20) {
      EXPECT_EQ(Text(got), "error: COFF: unsupported header") << cut;
    } else {
      EXPECT_EQ(Text(got), "error: COFF: executable .text section missing") << cut;
    }
  }
}

TEST(Pe, TextSection) {
  const std::string code = Hex("31 c0 c3");
  const std::string next = Hex("cc cc cc cc");
  struct Case {
    const char* name;
    std::string file;
    std::string want;
  };
  // The code length is the smaller of virtual and raw size, except that a virtual size of 0 means
  // the raw size. In the row with 0xFFFF, Put itself grows the file to byte 24 of the entry, so
  // the entry starts inside the file but its last 16 bytes are absent.
  const Case cases[] = {
      {"plain", Pe({{".rdata", 0, 4, 0x200}, {".text", 3, 3, 0x300}}, 0x300, code), "ok:" + code},
      {"virtual size 0 takes the raw size", Pe({{".text", 0, 3, 0x300}}, 0x300, code), "ok:" + code},
      {"smaller virtual size", Pe({{".text", 2, 3, 0x300}}, 0x300, code), "ok:" + code.substr(0, 2)},
      // The bytes after the raw data belong to the next section, not to the code.
      {"larger virtual size takes the raw size", Pe({{".text", 0x1000, 3, 0x300}}, 0x300, code + next),
       "ok:" + code},
      {"raw data outside skipped", Pe({{".text", 0, 3, 0x5000}, {".text", 0, 3, 0x300}}, 0x300, code),
       "ok:" + code},
      {"32-bit fields do not wrap",
       Pe({{".text", 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {".text", 0, 3, 0x300}}, 0x300, code), "ok:" + code},
      {"optional header size places the table", Pe({{".text", 0, 3, 0x300}}, 0x300, code, 0x140000000, 0x20B, 32),
       "ok:" + code},
      {"table beyond the file", Pe({{".text", 0, 3, 0x100}}, 0x100, "", 0x140000000, 0x20B, 0xFFFF),
       "error: PE: executable .text section missing"},
      {"grouped name", Pe({{".textbss", 0, 3, 0x300}}, 0x300, code), "error: PE: executable .text section missing"},
      {"PE32", Pe({{".text", 0, 3, 0x300}}, 0x300, code, 0x400000, 0x10B), "error: PE: only PE32+ supported"},
      {"255 bytes", std::string("MZ") + std::string(253, '\0'), "error: PE: DOS header missing"},
      {"no MZ", std::string(300, '\0'), "error: PE: DOS header missing"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(peText(c.file)), c.want) << c.name;

  // This base needs 33 bits; a reader taking only 4 bytes would give 0x80000000.
  auto image = peText(Pe({{".text", 0, 3, 0x300}}, 0x300, code, 0x180000000));
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image->ImageBase, 0x180000000u);
}

TEST(Pe, HeadersNearTheFileEnd) {
  // Places the signature at `l` in a file of exactly `size` bytes. Both range checks matter:
  // replace throws for a position past the end, and Put would enlarge the file and spoil the
  // boundary under test.
  auto withSignatureAt = [](uint64_t l, std::size_t size, uint64_t magic) {
    std::string b(size, '\0');
    b[0] = 'M';
    b[1] = 'Z';
    Put(b, 60, l, 4);
    if (l + 4 <= size) b.replace(l, 4, std::string("PE\0\0", 4));
    if (l + 26 <= size) Put(b, l + 24, magic, 2);
    return b;
  };
  struct Case {
    uint64_t l;
    std::size_t size;
    uint64_t magic;
    const char* want;
  };
  // In 256 bytes, L + 24 may be at most 256, hence 232 passes the signature check and 233 does
  // not. The magic needs L + 26, so 230 is the last that holds it. The image base ends at L + 56,
  // so 200 fits and 201 does not. The magic is judged before the image base: 0x10B at 201 reports
  // PE32+, not truncation.
  const Case cases[] = {
      {0xFFFFFFFF, 256, 0x20B, "error: PE: signature missing"},
      {233, 256, 0x20B, "error: PE: signature missing"},  // L + 24 beyond the end
      {232, 256, 0x20B, "error: PE: truncated optional header"},
      {231, 256, 0x20B, "error: PE: truncated optional header"},
      {230, 256, 0x20B, "error: PE: truncated optional header"},
      {230, 256, 0x10B, "error: PE: only PE32+ supported"},
      {201, 256, 0x20B, "error: PE: truncated optional header"},
      {200, 256, 0x20B, "error: PE: executable .text section missing"},
      {201, 256, 0x10B, "error: PE: only PE32+ supported"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(peText(withSignatureAt(c.l, c.size, c.magic))), c.want) << c.l << " " << c.magic;
  }
  // At 300 bytes all header fields fit, so the changed byte alone causes the refusal.
  std::string bad = withSignatureAt(0x80, 300, 0x20B);
  bad[0x80 + 1] = 'X';
  EXPECT_EQ(Text(peText(bad)), "error: PE: signature missing");
}

TEST(Pe, EveryCutEndsInAnErrorOrTheSection) {
  const std::string code = Hex("48 b8 0500000000000000 c3");
  // The table spans 392 to 472 and the code ends at 523. From 256 bytes on the fixed headers are
  // whole, so every longer cut fails in the table or in the section's data, with the same error.
  const std::string file = Pe({{".rdata", 0, 4, 0x1F0}, {".text", 11, 11, 0x200}}, 0x200, code);
  for (std::size_t cut = 0; cut <= file.size(); ++cut) {
    const std::string part = file.substr(0, cut);
    auto got = peText(part);
    if (cut == file.size()) {
      EXPECT_EQ(Text(got), "ok:" + code);
    } else if (cut < 256) {
      EXPECT_EQ(Text(got), "error: PE: DOS header missing") << cut;
    } else {
      EXPECT_EQ(Text(got), "error: PE: executable .text section missing") << cut;
    }
  }
}

// Gives the returned expression as text, or the error, or a fixed phrase when the body is not a
// single return, so that each outcome compares as a string.
std::string Lifted(std::string_view bytes, const std::string& kind) {
  CompileOptions opts;
  opts.InputKind = kind;
  opts.TargetArch = "x86_64";
  opts.TargetOS = "windows";
  opts.ABI = "win64";
  auto got = LiftBinaryInput(bytes, opts);
  if (!got.ok()) return "error: " + got.error().Text();
  const auto& list = (*got)->Body->List;
  if (list.size() != 1 || list[0]->As<ReturnStmt>() == nullptr) return "not one return";
  return ExprText(list[0]->As<ReturnStmt>()->X.get());
}

TEST(LiftBinaryInput, EachInputKind) {
  // The bytes are xor eax, eax; add eax, 5; ret, which lift to (0 + 5) without folding the sum.
  const std::string code = Hex("31 c0 83 c0 05 c3");
  const std::string coff = Coff({{".text", 0, static_cast<uint64_t>(code.size()), 100}}, 100, code);
  const std::string pe = Pe({{".text", 0, static_cast<uint64_t>(code.size()), 0x300}}, 0x300, code);
  struct Case {
    const char* name;
    std::string bytes;
    std::string kind;
    std::string want;
  };
  // Any kind other than the three exact names is decoded as raw code: "Assembly" makes the decoder
  // meet the letter m, 0x6d, at offset 0. The empty section reads well and is refused only by the
  // lifter, as it has no return. The decode error names offset 2 because 31 c0 takes the first two
  // bytes.
  const Case cases[] = {
      {"assembly", "mov rax, 5\nret\n", "assembly", "5"},
      {"assembly error", "mov rax, [8]\nret\n", "assembly", "error: assembly: memory base \"8\" is not a register"},
      {"kind compared exactly", "mov rax, 5\nret\n", "Assembly", "error: x64: unsupported opcode 0x6d at 0"},
      {"object", coff, "object", "(0 + 5)"},
      {"object error", coff.substr(0, 10), "object", "error: COFF: unsupported header"},
      {"empty object section", Coff({{".text", 0, 0, 100}}, 100, ""), "object",
       "error: binary frontend: return recovery unavailable"},
      {"executable", pe, "executable", "(0 + 5)"},
      {"executable error", pe.substr(0, 255), "executable", "error: PE: DOS header missing"},
      {"raw", code, "", "(0 + 5)"},
      {"raw with another kind", code, "elf", "(0 + 5)"},
      {"decode error", Hex("31 c0 0f 05 c0"), "", "error: x64: unsupported 0f opcode 0x05 at 2"},
      {"lift error", Hex("cc c3"), "", "error: binary frontend: reachable INT3 trap has no proven source-semantic lift"},
  };
  for (const Case& c : cases) EXPECT_EQ(Lifted(c.bytes, c.kind), c.want) << c.name;
}

}  // namespace
}  // namespace qm
