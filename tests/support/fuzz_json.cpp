// libFuzzer harness for the JSON reader, writer and canonical bytes.
// Build and run (from the repository root):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc tests/support/fuzz_json.cpp src/support/json.cpp src/support/error.cpp src/support/fault.cpp -o /tmp/fuzz_json && /tmp/fuzz_json -max_total_time=300 -max_len=4096
//
// Invariants checked for every input:
// * Parse never crashes; a refused text gets a non-empty error, and
//   CanonicalJSONBytes refuses exactly the texts Parse refuses.
// * For an accepted text, the compact write parses back (as exactly one
//   value) to a value whose write is the same text (the writer is a fixpoint),
//   the indented write parses to the same value, and CanonicalJSONBytes is
//   idempotent and ignores layout.
// * Decoding into a record in either mode never crashes.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/json.h"

namespace fuzz_json {
struct Rec {
  std::string s;
  int64_t i = 0;
  double d = 0;
  bool b = false;
  std::vector<Rec> kids;
  std::map<std::string, qm::json::Value> any;
};
}  // namespace fuzz_json

QM_JSON_RECORD(fuzz_json::Rec,
               QM_JSON_FIELD(fuzz_json::Rec, s, "s"),
               QM_JSON_FIELD(fuzz_json::Rec, i, "i"),
               QM_JSON_FIELD(fuzz_json::Rec, d, "d"),
               QM_JSON_FIELD(fuzz_json::Rec, b, "b"),
               QM_JSON_FIELD(fuzz_json::Rec, kids, "kids"),
               QM_JSON_FIELD(fuzz_json::Rec, any, "any"));

namespace {

void Check(bool ok, const char* what, std::string_view text) {
  if (ok) return;
  std::fprintf(stderr, "invariant failed: %s\ninput: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace qm::json;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = Parse(text);
  auto canon = CanonicalJSONBytes(text);
  Check(parsed.ok() == canon.ok(), "canonical accepts what parse accepts", text);

  fuzz_json::Rec rec;
  (void)Unmarshal(text, rec, DecodeMode::Lenient);
  fuzz_json::Rec strict;
  (void)Unmarshal(text, strict, DecodeMode::Strict);

  if (!parsed.ok()) {
    Check(!parsed.error().Text().empty(), "errors have a text", text);
    return 0;
  }
  auto compact = Write(*parsed);
  Check(compact.ok(), "parsed values write", text);
  ParseOptions one;
  one.exactly_one = true;
  auto back = Parse(*compact, one);
  Check(back.ok(), "written text parses", text);
  auto again = Write(*back);
  Check(again.ok() && *again == *compact, "writer fixpoint", text);

  auto indented = Write(*parsed, "  ");
  Check(indented.ok(), "indented write", text);
  auto back2 = Parse(*indented, one);
  Check(back2.ok() && *back2 == *back, "indented text parses to the same value", text);

  auto canon2 = CanonicalJSONBytes(*canon);
  Check(canon2.ok() && *canon2 == *canon, "canonical bytes idempotent", text);
  auto canon3 = CanonicalJSONBytes(*indented);
  Check(canon3.ok() && *canon3 == *canon, "canonical bytes ignore layout", text);

  // Records written back always parse.
  auto rec_text = Marshal(rec);
  if (rec_text.ok()) Check(Parse(*rec_text, one).ok(), "marshalled record parses", text);
  return 0;
}
