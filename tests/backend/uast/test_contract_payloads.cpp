// Contract payloads: the bytes every family's record writes (the omit rules
// decide them, and so the hash), the payload target of a family name, the
// contract hash, the strict reading of a payload and the check of one entry.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "backend/uast/contract_payloads.h"
#include "backend/uast/contract_table.h"
#include "support/hash.h"
#include "support/json.h"
#include "uast_builders.h"

namespace qm {

// A record whose reader faults, standing for a fault inside the JSON reader.
struct FaultingPayload {};

}  // namespace qm

// Argument-dependent use of the decoder with FaultingPayload instantiates this codec, so the
// specialization has to stand before the tests that decode one. It sits outside the namespace
// blocks and therefore names qm::json::Codec in full.
template <>
struct qm::json::Codec<qm::FaultingPayload, void> {
  static void Write(Writer& w, const qm::FaultingPayload&) { w.Null(); }
  static Error Read(const Value&, qm::FaultingPayload&, DecodeMode, std::string_view) {
    // Thrown, not returned as an Error, so the text the last strict-reading checks expect can only
    // come from a catch around the reader.
    throw std::runtime_error("reader fault");
  }
  static bool Empty(const qm::FaultingPayload&) { return true; }
};

namespace qm {
namespace {
namespace contract_payloads_test {

using testuast::J;

// Writes whichever record the variant holds. A variant without a record, and a record that fails
// to write, both give "", which matches no row of the family table, since each row expects at
// least a pair of braces.
std::string Canonical(const ContractPayloadRecord& record) {
  return std::visit(
      [](const auto& r) -> std::string {
        // The visitor is compiled for each alternative, so the test must be made at compile time:
        // the discarded branch keeps contractPayload from being instantiated for std::monostate.
        // decltype(r) is a const reference, hence the decay before comparing.
        if constexpr (std::is_same_v<std::decay_t<decltype(r)>, std::monostate>) {
          return "";
        } else {
          auto bytes = contractPayload("", r);
          EXPECT_TRUE(bytes.ok()) << bytes.error().Text();
          return bytes.ok() ? *bytes : "";
        }
      },
      record);
}

// The empty record of every family, written: keys always written appear
// (texts "", lists [], types {}), optional ones do not.
TEST(ContractPayloads, EmptyRecordOfEveryFamily) {
  // Expected bytes have their keys in byte order and no blanks. The order of the rows is free,
  // because each family is looked up by its name. A new family needs a row here, or the count
  // check below stops the test.
  const std::vector<std::pair<std::string_view, std::string>> rows = {
      {"ABI", R"({"calling_convention":""})"},
      {"CALL", R"({"arguments":[],"call_kind":"","evaluation_order":""})"},
      {"SYMBOL", R"({"identity":"","import_export":"","linkage":"","visibility":""})"},
      {"NUMERIC", R"({"division":"","nan":"","overflow":"","rounding":"","signed_zero":"","type":{}})"},
      {"FUNCTION", R"({"parameters":[],"results":[]})"},
      {"CONVERSION",
       R"({"kind":"","lossiness":"","overflow":"","rounding":"","runtime_check":"","source_type":{},"target_type":{}})"},
      {"IO", R"({"encoding":"","failure":"","handle":{},"operation":"","partial_write":"","payload":{},"result":{}})"},
      {"TEXT", R"({"encoding":"","index_unit":"","length_unit":"","normalization":"","storage_unit":""})"},
      {"ASYNC", R"({"exception_continuation":"","operation":"","resume_target":"","suspend_point":""})"},
      {"SHAPE", R"({"length_kind":"","order":""})"},
      {"LAYOUT", R"({"alignment":"","packed":"","size":"","source_defined":""})"},
      {"MEMORY", R"({"access":"","addressability":"","aliasing":"","provenance":"","safety":""})"},
      {"MODULE", R"({"identity":"","kind":""})"},
      {"BOUNDS",
       R"({"checking":"","index_domain":"","kind":"","negative_index":"","policy":"","slice_end_inclusive":"","slice_start_inclusive":""})"},
      {"EFFECT", R"({"purity":""})"},
      {"HANDLE", R"({"close":"","kind":"","lifetime":"","nullable":"","ownership":"","representation":""})"},
      {"GENERIC", R"({"specialization":""})"},
      {"POINTER",
       R"({"address_space":"","arithmetic":"","bounds":"","dereferenceability":"","nullable":"","provenance":""})"},
      {"STORAGE", R"({"addressable":"","allocation":"","escapes":"","kind":""})"},
      {"CLOSURE", R"({"environment_lifetime":"","escaping":"","receiver":""})"},
      {"CONTROL", R"({"branching":"","evaluation_order":"","short_circuit":"","termination":""})"},
      {"DISPATCH", R"({"kind":"","resolution_stage":""})"},
      {"LIFETIME", R"({"cleanup":"","kind":"","region":"","state":""})"},
      {"NULLABLE", R"({"mode":"","null":"","unwrap":""})"},
      {"OWNERSHIP", R"({"borrowed":"","copyable":"","drop":"","mode":"","moved":"","passing":""})"},
      {"REFERENCE", R"({"kind":"","mutable":"","rebindable":"","target_type":{}})"},
      {"AGGREGATE", R"({"contiguous":"","dynamic_length":"","fixed_length":"","kind":"","packed":"","tagged":""})"},
      {"EXCEPTION", R"({"cleanup_required":"","may_throw":"","model":"","nothrow":"","unwind_required":""})"},
      {"MUTABILITY", R"({"kind":"","rebinding":""})"},
      {"VALIDATION", R"({"failure":"","kind":"","policy":""})"},
      {"COMPILETIME", R"({"allowed":"","required":"","result":"","runtime_forbidden":""})"},
      {"CONCURRENCY", R"({"communication":"","operation":"","spawn":"","synchronization":""})"},
      {"MEMORY_ORDER", R"({"order":""})"},
      {"VALUE_CATEGORY", R"({"addressable":"","kind":"","materialization":"","temporary":""})"},
  };
  // The row count alone would not notice one name listed twice in place of another; the set of
  // names, compared with the same constant after the loop, would then be one short.
  ASSERT_EQ(rows.size(), kContractFamilyCount);
  std::set<std::string_view> seen;
  for (const auto& [kind, want] : rows) {
    auto family = contractFamilyOfKind(kind);
    // An ASSERT, since the family is dereferenced just below.
    ASSERT_TRUE(family) << kind;
    seen.insert(kind);
    ContractPayloadRecord record = contractPayloadTarget(*family);
    // The variant's alternatives must stand in the order of the family enum's values: the index of
    // the target has to equal the number of its family. Inserting an alternative or an enum value
    // on one side only breaks this.
    EXPECT_EQ(record.index(), static_cast<std::size_t>(*family)) << kind;
    EXPECT_EQ(Canonical(record), want) << kind;
  }
  EXPECT_EQ(seen.size(), kContractFamilyCount);
}

// Optional members: integers and types written when present (also 0 or {}),
// truth values only when true, empty lists left out, empty texts written.
TEST(ContractPayloads, OptionalMembersAndTheirOmitRules) {
  struct Case {
    const char* name;
    std::function<std::string()> write;
    std::string want;
  };
  // On failure the error's text is returned in place of the bytes, so the comparison fails and
  // prints the reason. The cases capture this lambda by reference, so it must be declared before
  // them and live as long as they do.
  auto bytes = [](const auto& record) {
    auto b = contractPayload("", record);
    return b.ok() ? *b : b.error().Text();
  };
  const std::vector<Case> cases = {
      {"selected target 0 is written",
       [&] {
         // Zero is a real target here. The unset member leaves no key at all, as the DISPATCH row
         // of the table above shows, so presence must be kept apart from the value.
         SemanticDispatchContract d;
         d.SelectedTarget = 0;
         return bytes(d);
       },
       R"({"kind":"","resolution_stage":"","selected_target":0})"},
      {"callee node 0 is written, tail position false is not",
       [&] {
         SemanticCallContract c;
         c.CalleeNode = 0;
         // Of this argument only node_id is written: the empty name and the false missing flag
         // leave no key. An argument's name thus differs from a function parameter's name, which
         // is written even when empty.
         c.Arguments.push_back({7, "", false});
         return bytes(c);
       },
       R"({"arguments":[{"node_id":7}],"call_kind":"","callee_node":0,"evaluation_order":""})"},
      {"tail position and missing when true",
       [&] {
         SemanticCallContract c;
         c.TailPosition = true;
         c.Arguments.push_back({1, "x", true});
         return bytes(c);
       },
       R"({"arguments":[{"missing":true,"name":"x","node_id":1}],"call_kind":"","evaluation_order":"","tail_position":true})"},
      {"shape length 0 present",
       [&] {
         SemanticShapeContract s;
         s.Length = 0;
         // A zero inside the list is an element like any other and stays; only a list with no
         // elements loses its key.
         s.Dimensions = {3, 0};
         return bytes(s);
       },
       R"({"dimensions":[3,0],"length":0,"length_kind":"","order":""})"},
      {"ABI external only when true, result {} when present",
       [&] {
         SemanticABIContract a;
         // A pointer to an empty type writes {}, while a null pointer writes no key, so the two
         // give different bytes and with them different hashes.
         a.Result = std::make_shared<SemanticType>();
         return bytes(a);
       },
       R"({"calling_convention":"","result":{}})"},
      {"aggregate element type present as {}, empty field order left out",
       [&] {
         SemanticAggregateContract a;
         a.ElementType = std::make_shared<SemanticType>();
         a.Packed = "";
         return bytes(a);
       },
       R"({"contiguous":"","dynamic_length":"","element_type":{},"fixed_length":"","kind":"","packed":"","tagged":""})"},
      {"function receiver and parameters",
       [&] {
         SemanticFunctionContract f;
         // The id 0, the empty name and the empty type are all written, but the last two empty
         // texts leave no key. Whether an empty text appears therefore depends on the member, not
         // on its type.
         f.Parameters.push_back({0, "", SemanticType{}, "", ""});
         f.Receiver = std::make_shared<SemanticReceiverContract>();
         return bytes(f);
       },
       R"({"parameters":[{"id":0,"name":"","type":{}}],"receiver":{"type":{}},"results":[]})"},
      {"closure capture modes sorted, writer escapes",
       [&] {
         SemanticClosureContract c;
         c.CaptureModes = {{"b", "<ref>"}, {"a", "&"}};
         return bytes(c);
       },
       R"({"capture_modes":{"a":"\u0026","b":"\u003cref\u003e"},"environment_lifetime":"","escaping":"","receiver":""})"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.write(), c.want) << c.name;
}

TEST(ContractPayloads, ExtendedPayloadTargetByExactName) {
  int extended = 0;
  for (const ContractFamilyInfo& info : contractFamilies()) {
    auto target = extendedContractPayloadTarget(info.Kind);
    // Checked in both directions: an extended family must have a target, and a family of another
    // group must have none, even though its name is known.
    EXPECT_EQ(target.has_value(), info.Group == ContractFamilyGroup::Extended) << info.Kind;
    if (target) {
      ++extended;
      EXPECT_EQ(target->index(), static_cast<std::size_t>(info.Family));
    }
  }
  // Guards the loop itself, which would also pass over a list that had lost some extended
  // families. Adding an extended family means raising this number.
  EXPECT_EQ(extended, 28);
  // Near misses: wrong case, a blank for the underscore, a trailing blank and the empty name. ABI
  // and CALL are spelled correctly but are not extended families, so they are refused as well.
  for (std::string_view kind : {"memory_order", "Memory", "ABI", "CALL", "", "VALUE CATEGORY", "MEMORY_ORDER "}) {
    EXPECT_FALSE(extendedContractPayloadTarget(kind)) << kind;
  }
  EXPECT_TRUE(extendedContractPayloadTarget("MEMORY_ORDER"));
  EXPECT_TRUE(extendedContractPayloadTarget("VALUE_CATEGORY"));
}

TEST(ContractPayloads, HashOfKindZeroByteAndCanonicalPayload) {
  // SHA-256 of "ABI", 0x00 and the payload bytes.
  EXPECT_EQ(semanticContractHash("ABI", R"({"calling_convention":"unknown"})"),
            "fe554cfa085849d463bbc8d129b503cc79f0bffeddff1eaf8a79e5b62c015d0f");
  EXPECT_EQ(semanticContractHash("MEMORY_ORDER", R"({"order":"seq_cst"})"),
            "8070262cdc94f2992695ae50173daa04c05a4a74466b04c188520f154c682996");
  // The family name is part of the hash.
  EXPECT_NE(semanticContractHash("ABI", "{}"), semanticContractHash("CALL", "{}"));
  // Stored payloads: key order and white space do not matter, number text does.
  auto a = canonicalContractPayload(J(R"({ "b" : 1, "a" : [ 1.0 ] })"));
  auto b = canonicalContractPayload(J(R"({"a":[1.0],"b":1})"));
  auto c = canonicalContractPayload(J(R"({"a":[1],"b":1})"));
  // Needed before the dereferences below, which are valid only when all three results hold bytes.
  ASSERT_TRUE(a.ok() && b.ok() && c.ok());
  EXPECT_EQ(*a, R"({"a":[1.0],"b":1})");
  EXPECT_EQ(*a, *b);
  EXPECT_NE(*a, *c);
  // A repeated key keeps its last value.
  auto d = canonicalContractPayload(J(R"({"a":1,"a":2})"));
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(*d, R"({"a":2})");
  // A default-made value holds no payload and gives an error, not empty bytes that could then be
  // hashed.
  EXPECT_FALSE(canonicalContractPayload(json::Value()).ok());
}

TEST(ContractPayloads, CanonicalBytesReadBackAreTheSameBytes) {
  // A normalised table holds the value read from each payload's canonical
  // bytes; its entries are checked again without making their digests a
  // second time, which holds only while those bytes read and written again
  // are the same bytes.
  const char* payloads[] = {
      R"({"a":[1.0,1,-0,0.1,1e5,1E+2,-1.5e-7,12345678901234567890123]})",
      R"({ "z" : {"b":true,"a":null}, "a" : [] , "m":{} })",
      R"({"a":1,"a":{"c":2,"b":[3,{"y":1,"x":2}]}})",
      R"({"s":"line\nbreak\ttab \"quoted\" back\\slash \u00e9 \u2028 \ud83d\ude00 \u0001"})",
      R"({"\u00e9":1,"e":2,"E":3,"":4})",
  };
  for (const char* text : payloads) {
    SCOPED_TRACE(text);
    auto canonical = canonicalContractPayload(J(text));
    ASSERT_TRUE(canonical.ok()) << canonical.error().Text();
    // The second pass starts from the first pass's output, not from the source text. The source
    // may differ from its canonical form in blanks, key order or repeated keys; only the canonical
    // form has to reproduce itself.
    auto again = canonicalContractPayload(J(*canonical));
    ASSERT_TRUE(again.ok()) << again.error().Text();
    EXPECT_EQ(*again, *canonical);
  }
}

TEST(ContractPayloads, RepeatedHashesAnswerForTheirOwnInput) {
  // Asked again, in another order and after thousands of other inputs, each
  // input still gets the digest of its own bytes: the same payload under two
  // families, payloads that differ only past a long common prefix, and
  // payloads longer than what is kept.
  const std::string long_prefix(1500, 'x');
  // The pairs ("", "ABI") and ("ABI", "") hold the same letters on different sides of the zero
  // byte, so they collide if a lookup joins kind and payload without a separator. The long pairs
  // differ only in their last character, after 1000 or 1500 equal ones, so comparing a prefix or a
  // length would mix them up.
  const std::vector<std::pair<std::string, std::string>> inputs = {
      {"ABI", "{}"},
      {"CALL", "{}"},
      {"ABI", R"({"calling_convention":"unknown"})"},
      {"", "ABI"},
      {"ABI", ""},
      {"ABI", std::string(1000, 'y') + "1"},
      {"ABI", std::string(1000, 'y') + "2"},
      {"ABI", long_prefix + "1"},
      {"ABI", long_prefix + "2"},
  };
  // The reference digest, computed straight from the joined bytes without going through
  // semanticContractHash. The zero byte is built as a one-character string because the literal
  // "\0" would convert to an empty string and drop the separator.
  auto direct = [](const std::string& kind, const std::string& payload) {
    return Sha256Hex(kind + std::string(1, '\0') + payload);
  };
  for (int round = 0; round < 2; ++round) {
    for (size_t k = 0; k < inputs.size(); ++k) {
      // The first round runs from index 0 to 8, the second from 8 back to 0, so an answer that
      // depended on the order of the calls would show.
      const auto& [kind, payload] = inputs[round == 0 ? k : inputs.size() - 1 - k];
      EXPECT_EQ(semanticContractHash(kind, payload), direct(kind, payload)) << kind << " " << payload.size();
    }
    // Results are ignored; the calls only put 5000 distinct inputs, "0" to "4999", between one
    // round and the next.
    for (int i = 0; i < 5000; ++i) semanticContractHash("FILL", std::to_string(i));
  }
  // By now "17" has been hashed in both rounds, the last time followed by 4982 other fill inputs,
  // and must still give its own digest.
  EXPECT_EQ(semanticContractHash("FILL", "17"), direct("FILL", "17"));
}

TEST(ContractPayloads, StrictReadingOfPayloadText) {
  struct Case {
    const char* name;
    std::string payload;
    std::string error;  // empty: reads
  };
  const std::vector<Case> cases = {
      {"object", R"( {"order":"seq_cst"} )", ""},
      {"nothing", "", "contract payload must be a JSON object"},
      {"blanks", " \n\t ", "contract payload must be a JSON object"},
      {"array", R"([{"order":"x"}])", "contract payload must be a JSON object"},
      {"text", R"("order")", "contract payload must be a JSON object"},
      {"unknown key", R"({"order":"x","kind":"y"})", "json: unknown field \"kind\""},
      {"broken object", R"({"order":)", ""},  // the reader's own error
      {"second value", R"({"order":"x"} {})", "contract payload contains trailing JSON"},
      {"text after the value", R"({"order":"x"}garbage)", "contract payload contains trailing JSON"},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so a value read by an earlier case cannot satisfy the check of
    // Order below.
    SemanticMemoryOrderContract out;
    Error err = decodeStrictContractPayload(std::string_view(c.payload), out);
    // This case must be singled out first: its expected error is empty too, so the next branch
    // would take it for a payload that reads. Only the kind of failure is pinned, since the
    // wording belongs to the JSON reader. The name is wrapped in a string_view to compare
    // characters, not pointers.
    if (std::string_view(c.name) == "broken object") {
      EXPECT_TRUE(err) << c.name;
      EXPECT_NE(err.Text(), "contract payload contains trailing JSON");
    } else if (c.error.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Text();
      EXPECT_EQ(out.Order, "seq_cst");
    } else {
      EXPECT_EQ(err.Text(), c.error) << c.name;
    }
  }
  // Unknown keys are refused in nested records too; maps take any key.
  SemanticNumericContract numeric;
  // The nested "kind" is accepted and "width" refused; the message names the bare key, without the
  // path through "type".
  EXPECT_EQ(decodeStrictContractPayload(std::string_view(R"({"type":{"kind":"integer","width":8}})"), numeric).Text(),
            "json: unknown field \"width\"");
  SemanticClosureContract closure;
  EXPECT_FALSE(decodeStrictContractPayload(std::string_view(R"({"capture_modes":{"any key":"by_ref"}})"), closure));
  EXPECT_EQ(closure.CaptureModes.at("any key"), "by_ref");
  // Numbers go into the record's own fields: 1.0 is no integer.
  SemanticShapeContract shape;
  EXPECT_TRUE(decodeStrictContractPayload(std::string_view(R"({"length":1.0})"), shape));
  // A fault inside the reader comes back as an error.
  FaultingPayload faulting;
  EXPECT_EQ(decodeStrictContractPayload(std::string_view("{}"), faulting).Text(),
            "contract payload decoder panic: reader fault");
  // The overload taking a parsed value must turn the exception into the same error as the one
  // taking text, so both are called.
  EXPECT_EQ(decodeStrictContractPayload(J("{}"), faulting).Text(), "contract payload decoder panic: reader fault");
}

// Builds an entry whose hash fits its payload, whatever the payload's schema. Arrays and unknown
// keys are hashed too, so cases built with it get past the hash comparison and fail on the schema
// alone. If the payload has no canonical form, the hash stays empty.
SemanticContract Entry(int64_t id, std::string kind, std::string_view payload) {
  SemanticContract c;
  c.ID = id;
  c.Kind = std::move(kind);
  c.Payload = J(payload);
  auto canonical = canonicalContractPayload(c.Payload);
  // Uses c.Kind because the parameter has already been moved from.
  if (canonical.ok()) c.Hash = semanticContractHash(c.Kind, *canonical);
  return c;
}

TEST(ContractPayloads, CheckOfOneEntry) {
  struct Case {
    const char* name;
    std::function<void(SemanticContract&)> change;
    std::string error;
  };
  // Each case changes a valid ABI entry. The expected texts also fix the order of the checks:
  // clearing the kind or the payload leaves a hash that no longer fits, yet the envelope error is
  // the one reported. The IO case gives only a handle and still reads, so absent keys are no
  // error.
  const std::vector<Case> cases = {
      {"valid", [](SemanticContract&) {}, ""},
      {"negative id", [](SemanticContract& c) { c.ID = -1; }, "invalid semantic contract envelope"},
      {"empty kind", [](SemanticContract& c) { c.Kind.clear(); }, "invalid semantic contract envelope"},
      {"no payload", [](SemanticContract& c) { c.Payload = json::Value(); }, "invalid semantic contract envelope"},
      {"payload with a broken number", [](SemanticContract& c) { c.Payload = json::Value::NumberText("1x"); },
       "invalid semantic contract envelope"},
      {"empty hash", [](SemanticContract& c) { c.Hash.clear(); }, "contract ABI hash does not match canonical payload"},
      {"hash of another kind",
       [](SemanticContract& c) { c.Hash = semanticContractHash("CALL", R"({"calling_convention":"cdecl"})"); },
       "contract ABI hash does not match canonical payload"},
      {"lower-case kind",
       [](SemanticContract& c) {
         c.Kind = "abi";
         // The hash is made again for the new name, so a mismatch cannot be the cause and the
         // unknown kind is what gets reported.
         c.Hash = semanticContractHash("abi", R"({"calling_convention":"cdecl"})");
       },
       "unknown semantic contract kind \"abi\""},
      {"array payload",
       [](SemanticContract& c) {
         c = Entry(0, "ABI", R"([1])");
       },
       "contract ABI payload schema: contract payload must be a JSON object"},
      {"unknown key",
       [](SemanticContract& c) { c = Entry(3, "ABI", R"({"calling_convention":"cdecl","abi":"x"})"); },
       "contract ABI payload schema: json: unknown field \"abi\""},
      {"extended family reads strictly",
       [](SemanticContract& c) { c = Entry(0, "MEMORY_ORDER", R"({"order":"seq_cst","fence":true})"); },
       "contract MEMORY_ORDER payload schema: json: unknown field \"fence\""},
      {"IO payload reads", [](SemanticContract& c) { c = Entry(0, "IO", R"({"handle":{"kind":"file"}})"); }, ""},
      {"key order and blanks do not matter",
       [](SemanticContract& c) {
         // The old hash is kept on purpose: the blanks vanish in the canonical bytes, so it still
         // matches.
         c.Payload = J(R"({ "calling_convention" : "cdecl" })");
       },
       ""},
  };
  for (const Case& c : cases) {
    SemanticContract entry = Entry(0, "ABI", R"({"calling_convention":"cdecl"})");
    c.change(entry);
    // An entry that passes gives an error with empty text, which lets one comparison serve both
    // the valid and the refused cases.
    EXPECT_EQ(validateSemanticContractPayload(entry).Text(), c.error) << c.name;
  }
}

}  // namespace contract_payloads_test
}  // namespace
}  // namespace qm
