// Typed integer operations in the semantic model: the operation check, result
// types, evaluation through the check, feature and capability names, value
// contracts and integer expressions.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backend/semantic/typed_operation.h"
#include "support/json.h"

namespace qm {
namespace {

// Exercises the typed integer layer from outside, by building small operations, types, contracts
// and expressions and comparing the answers with exact text or a boolean. The builders make a type
// and wrap it in an operation. Two adapters then turn the outcome of a check or an evaluation into
// one string, so that success and failure can share a table or an assertion. Error wording and the
// order of the checks are therefore part of what is pinned: rewording a message or swapping two
// checks breaks tests here. The tests share no mutable state and can run in any order.
SemanticType IntType(int64_t bits, std::optional<bool> isSigned, const char* origin,
                     const char* kind = "integer") {
  SemanticType t;
  t.Kind = kind;
  t.Bits = bits;
  t.Signed = isSigned;
  t.TypeOrigin = origin;
  return t;
}

// Leaving out the type gives the open type, with empty kind and no signedness. Many cases depend
// on that default, so giving SemanticType other defaults would change what they test.
SemanticOperation Op(const char* name, SemanticType type = {}, const char* text = "") {
  return SemanticOperation{name, std::move(type), text};
}

// An Error converts to true when it holds a failure, so an accepted operation becomes "ok" and a
// rejected one its full message.
std::string Check(const SemanticOperation& op, int64_t arity) {
  Error err = validate(op, arity);
  return err ? err.Text() : "ok";
}

// Each bad row should fail for the reason it names, so its type is otherwise valid unless the row
// is about precedence between checks.
TEST(TypedOperation, ValidateTable) {
  SemanticType named = IntType(32, true, "explicit");
  named.Name = "int32_t";
  // The element is a default-constructed type, which shows that the mere presence of the pointer
  // counts as an annotation, even with nothing filled in.
  SemanticType withEmptyElement = IntType(8, false, "explicit");
  withEmptyElement.Element = std::make_shared<SemanticType>();
  SemanticType reference = IntType(8, false, "inferred");
  reference.Reference = true;
  // Breaks two rules at once, a missing origin and a name. The expected origin error proves that
  // origin is checked before annotations.
  SemanticType namedNoOrigin = named;
  namedNoOrigin.TypeOrigin = "";
  // Only the name is set. The row shows that an open type is excused from stating width and
  // signedness but not from the ban on annotations.
  SemanticType openNamed;
  openNamed.Name = "n";
  // The kind "unknown" with nothing else set is accepted just as an empty kind is.
  SemanticType unknownKind;
  unknownKind.Kind = "unknown";
  SemanticType openExplicit;
  openExplicit.TypeOrigin = "explicit";
  // An open type may leave its origin empty, yet an origin that is given must still be "explicit"
  // or "inferred".
  SemanticType openOdd;
  openOdd.TypeOrigin = "guessed";

  // Literal rows check text and range together: -128 is the lowest signed 8-bit value and passes,
  // while 300 exceeds the unsigned 8-bit maximum of 255 and fails. For a new rule, add a row that
  // breaks it alone and another that breaks it together with a neighbouring rule, to fix its place
  // in the order.
  const struct {
    const char* label;
    SemanticOperation op;
    int64_t arity;
    std::string want;
  } cases[] = {
      {"explicit signed 32", Op("integer.add", IntType(32, true, "explicit")), 2, "ok"},
      {"inferred unsigned 8", Op("integer.negate", IntType(8, false, "inferred")), 1, "ok"},
      {"no type at all", Op("integer.add"), 2, "ok"},
      {"unknown kind completed", Op("integer.add", unknownKind), 2, "ok"},
      {"open type keeps an explicit origin", Op("integer.add", openExplicit), 2, "ok"},
      {"open type with another origin", Op("integer.add", openOdd), 2,
       "integer type origin must be explicit or inferred"},
      {"unknown name", Op("integer.power"), 2, "unsupported typed operation \"integer.power\""},
      {"name with capitals", Op("Integer.add"), 2, "unsupported typed operation \"Integer.add\""},
      {"three operands for add", Op("integer.add"), 3, "integer.add expects 2 operands, got 3"},
      {"operands for a literal", Op("integer.literal", {}, "1"), 1,
       "integer.literal expects 0 operands, got 1"},
      {"width 0 with signedness", Op("integer.add", IntType(0, true, "explicit")), 2,
       "invalid fixed-width integer type"},
      {"width 12", Op("integer.add", IntType(12, true, "explicit")), 2,
       "invalid fixed-width integer type"},
      {"width without signedness", Op("integer.add", IntType(32, std::nullopt, "explicit")), 2,
       "invalid fixed-width integer type"},
      {"kind float", Op("integer.add", IntType(32, true, "explicit", "float")), 2,
       "invalid fixed-width integer type"},
      {"signed 32 with empty origin", Op("integer.add", IntType(32, true, "")), 2,
       "integer type origin must be explicit or inferred"},
      {"signed 32 with unknown origin", Op("integer.add", IntType(32, true, "unknown")), 2,
       "integer type origin must be explicit or inferred"},
      {"a name", Op("integer.add", named), 2, "unsupported integer type annotations"},
      {"an empty element type", Op("integer.add", withEmptyElement), 2,
       "unsupported integer type annotations"},
      {"a reference flag", Op("integer.add", reference), 2, "unsupported integer type annotations"},
      {"open type with a name", Op("integer.add", openNamed), 2,
       "unsupported integer type annotations"},
      {"literal", Op("integer.literal", IntType(8, true, "explicit"), "-128"), 0, "ok"},
      {"literal 007", Op("integer.literal", IntType(8, false, "explicit"), "007"), 0,
       "integer literal must use canonical decimal text"},
      {"literal out of range", Op("integer.literal", IntType(8, false, "explicit"), "300"), 0,
       "invalid integer(8,false) literal \"300\""},
      {"literal of an open type is signed 64",
       Op("integer.literal", {}, "-9223372036854775808"), 0, "ok"},
      {"text on add", Op("integer.add", IntType(8, true, "explicit"), "1"), 2,
       "unexpected text on integer.add"},
      // The checks come in a fixed order: name, arity, width and signedness,
      // origin, annotations, text.
      {"name before arity", Op("integer.power", IntType(12, true, "")), 5,
       "unsupported typed operation \"integer.power\""},
      {"arity before type", Op("integer.add", IntType(12, true, "")), 3,
       "integer.add expects 2 operands, got 3"},
      {"width before origin", Op("integer.add", IntType(12, true, "guessed")), 2,
       "invalid fixed-width integer type"},
      {"origin before annotations", Op("integer.add", namedNoOrigin), 2,
       "integer type origin must be explicit or inferred"},
      {"annotations before the literal text", Op("integer.literal", named, "007"), 0,
       "unsupported integer type annotations"},
      {"annotations before unexpected text", Op("integer.add", named, "1"), 2,
       "unsupported integer type annotations"},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the label tells
  // which row failed.
  for (const auto& c : cases) EXPECT_EQ(Check(c.op, c.arity), c.want) << c.label;
}

// The check treats an open type as signed 64-bit, but that completion must not be written back
// into the caller's operation.
TEST(TypedOperation, ValidateLeavesTheOperationUnchanged) {
  const SemanticOperation op = Op("integer.add");
  SemanticOperation copy = op;
  // ASSERT ends the test here if the operation is rejected, since the comparisons below are about
  // an accepted one.
  ASSERT_FALSE(validate(copy, 2));
  EXPECT_EQ(*json::Marshal(copy), *json::Marshal(op));
  EXPECT_EQ(copy.Type.Kind, "");
  EXPECT_FALSE(copy.Type.Signed.has_value());
}

// Comparison and formatting replace the operand type with an inferred boolean or string type;
// arithmetic hands back the operation's own type, origin included.
TEST(TypedOperation, ResultType) {
  const SemanticType i32 = IntType(32, true, "explicit");
  EXPECT_EQ(*json::Marshal(resultType(Op("integer.less", i32))),
            R"({"kind":"boolean","type_origin":"inferred"})");
  EXPECT_EQ(*json::Marshal(resultType(Op("integer.format", i32))),
            R"({"kind":"string","type_origin":"inferred"})");
  EXPECT_EQ(*json::Marshal(resultType(Op("integer.add", i32))), *json::Marshal(i32));
  // The name is one that the check rejects, yet the result type is still the operation's own.
  // Computing a result type is thus no evidence that an operation is valid.
  EXPECT_EQ(*json::Marshal(resultType(Op("integer.power", i32))), *json::Marshal(i32));
  // An open type stays open here and is not completed to signed 64-bit.
  EXPECT_EQ(resultType(Op("integer.add")).Kind, "");
}

// Integers carry a prefix for signedness and width, so a right value in the wrong type still
// fails: signed 8-bit -1 reads "i8:-1". Other results, such as strings and booleans, appear as
// plain text.
std::string Eval(const std::vector<ExactOperand>& values, const SemanticOperation& op) {
  auto result = evaluateInteger(values, op);
  if (!result.ok()) return "error:" + result.error().Text();
  if (auto* x = std::get_if<exactInteger>(&*result)) {
    return std::string(x->isSigned ? "i" : "u") + std::to_string(x->bits) + ":" + x->String();
  }
  return ExactValueText(*result);
}

TEST(TypedOperation, EvaluateInteger) {
  const SemanticType u8 = IntType(8, false, "explicit");
  const SemanticType i8 = IntType(8, true, "explicit");
  // The first field holds the raw bits, followed by width and signedness. This is the largest
  // signed 64-bit value, one step from wrapping.
  const ExactOperand maxI64 =
      ExactOperand::Exact(exactInteger{0x7FFFFFFFFFFFFFFFull, 64, true});
  const ExactOperand one64 = ExactOperand::Exact(exactInteger{1, 64, true});
  // Conversion wraps instead of rejecting: 300 - 256 = 44. A literal 300 of the same type is
  // refused by the check.
  EXPECT_EQ(Eval({ExactOperand::Float64(300)}, Op("integer.convert", u8)), "u8:44");
  // The operation has no type, so it runs as signed 64-bit, and the maximum plus one wraps to the
  // minimum.
  EXPECT_EQ(Eval({maxI64, one64}, Op("integer.add")), "i64:-9223372036854775808");
  EXPECT_EQ(Eval({}, Op("integer.literal", i8, "-1")), "i8:-1");
  // The bits 0xFF read as signed 8-bit are -1. The result is a string, hence no type prefix.
  EXPECT_EQ(Eval({ExactOperand::Exact(exactInteger{0xFF, 8, true})}, Op("integer.format", i8)),
            "-1");
  EXPECT_EQ(Eval({ExactOperand::Exact(exactInteger{1, 8, true}),
                  ExactOperand::Exact(exactInteger{2, 8, true})},
                 Op("integer.less", i8)),
            "true");
  // The check's errors come first and unchanged.
  EXPECT_EQ(Eval({one64, one64, one64}, Op("integer.add")),
            "error:integer.add expects 2 operands, got 3");
  // A literal takes no operands, so the empty list passes the arity check and the text is what
  // fails.
  EXPECT_EQ(Eval({}, Op("integer.literal", u8, "007")),
            "error:integer literal must use canonical decimal text");
  EXPECT_EQ(Eval({one64}, Op("integer.value", IntType(64, true, ""))),
            "error:integer type origin must be explicit or inferred");
  // Then the operation's own errors.
  EXPECT_EQ(Eval({ExactOperand::Float64(2.5)}, Op("integer.convert", i8)),
            "error:integer.convert operand 0 is not an exact integer (runtime type float64)");
  // Dividing by zero depends on the operand values, so it surfaces during evaluation, after the
  // check has accepted the operation.
  EXPECT_EQ(Eval({one64, ExactOperand::Exact(exactInteger{0, 64, true})}, Op("integer.divide")),
            "error:integer.divide by zero");
}

TEST(TypedOperation, IntegerFeature) {
  EXPECT_EQ(integerFeature(IntType(16, false, "explicit")), "integer.uint16.exact");
  EXPECT_EQ(integerFeature(IntType(32, true, "inferred")), "integer.int32.exact");
  // Missing signedness yields the unsigned name, and the empty origin plays no part, so this
  // function does not validate its input.
  EXPECT_EQ(integerFeature(IntType(64, std::nullopt, "")), "integer.uint64.exact");
  EXPECT_EQ(integerFeature(IntType(8, true, "explicit")), "integer.int8.exact");
}

// Matching is exact: other case, a trailing space, a missing suffix or an unsupported width all
// make the name unknown.
TEST(TypedOperation, ExactIntegerCapability) {
  const struct {
    const char* name;
    bool want;
  } cases[] = {
      {"integer.operations.v1", true}, {"integer.int8.exact", true},
      {"integer.int16.exact", true},   {"integer.int32.exact", true},
      {"integer.int64.exact", true},   {"integer.uint8.exact", true},
      {"integer.uint16.exact", true},  {"integer.uint32.exact", true},
      {"integer.uint64.exact", true},  {"integer.int128.exact", false},
      {"integer.uint12.exact", false}, {"INTEGER.OPERATIONS.V1", false},
      {"integer.operations.v2", false}, {"integer.int32.exact ", false},
      {"integer.int32", false},        {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(exactIntegerCapability(c.name), c.want) << c.name;
  // Every feature name of a valid integer type is a capability.
  for (int bits : {8, 16, 32, 64}) {
    for (bool s : {true, false}) {
      EXPECT_TRUE(exactIntegerCapability(integerFeature(IntType(bits, s, "explicit"))));
    }
  }
}

// A contract valid for the dynamic model as it stands. Tests copy it and alter single fields, so a
// failure can be traced to that field.
SemanticTypeContract DynamicContract() {
  SemanticTypeContract c;
  c.SchemaVersion = 1;
  c.Numeric = "binary64";
  c.IntegerWidth = "unknown";
  c.Text = "utf8";
  c.Truth = "r_compatible";
  c.Null = "explicit";
  c.Collection = "dynamic_vector";
  c.Pointer = "unknown";
  c.Ownership = "unknown";
  c.ABI = "unknown";
  return c;
}

TEST(TypedOperation, ValidValueContract) {
  const SemanticTypeContract dynamic = DynamicContract();
  // The exact model differs from the dynamic one in just these two fields, numeric and integer
  // width.
  SemanticTypeContract exact = dynamic;
  exact.Numeric = "binary64_and_fixed_width_integer";
  exact.IntegerWidth = "per_operation";
  EXPECT_TRUE(validValueContract("tagged_dynamic_binary64", dynamic));
  EXPECT_TRUE(validValueContract("tagged_exact_scalars_v1", exact));
  // Each contract is valid under its own model name only, so swapping the two must fail both ways.
  EXPECT_FALSE(validValueContract("tagged_exact_scalars_v1", dynamic));
  EXPECT_FALSE(validValueContract("tagged_dynamic_binary64", exact));
  EXPECT_FALSE(validValueContract("tagged_dynamic", dynamic));
  EXPECT_FALSE(validValueContract("", dynamic));
  // Half of the exact model's pair is not enough.
  SemanticTypeContract half = dynamic;
  half.Numeric = "binary64_and_fixed_width_integer";
  EXPECT_FALSE(validValueContract("tagged_exact_scalars_v1", half));
  // Every other key must hold its one value.
  const std::vector<void (*)(SemanticTypeContract&)> breaks = {
      [](SemanticTypeContract& c) { c.SchemaVersion = 2; },
      [](SemanticTypeContract& c) { c.Text = "utf16"; },
      [](SemanticTypeContract& c) { c.Truth = "c_like"; },
      [](SemanticTypeContract& c) { c.Null = ""; },
      [](SemanticTypeContract& c) { c.Collection = "array"; },
      [](SemanticTypeContract& c) { c.Pointer = "raw"; },
      [](SemanticTypeContract& c) { c.Ownership = "owned"; },
      [](SemanticTypeContract& c) { c.ABI = "c"; },
  };
  // Fresh copies in each round keep one spoiled field from carrying over and hiding whether the
  // next is checked.
  for (size_t i = 0; i < breaks.size(); ++i) {
    SemanticTypeContract d = dynamic;
    SemanticTypeContract e = exact;
    breaks[i](d);
    breaks[i](e);
    EXPECT_FALSE(validValueContract("tagged_dynamic_binary64", d)) << i;
    EXPECT_FALSE(validValueContract("tagged_exact_scalars_v1", e)) << i;
  }
}

// Both maps go from a name to whether it is an integer: bindings serve identifiers, results serve
// the callee of a call.
TEST(TypedOperation, IntegerExpression) {
  const std::map<std::string, bool> bindings = {{"n", true}, {"s", false}};
  const std::map<std::string, bool> results = {{"count", true}, {"name", false}};
  auto expr = [](const char* kind, const char* name) {
    auto e = std::make_shared<SemanticExpression>();
    e->Kind = kind;
    e->Name = name;
    return e;
  };
  auto call = [&](const char* callee) {
    auto e = expr("call", "");
    // A null callee leaves the call without a callee expression, which must give false rather than
    // a crash.
    if (callee != nullptr) e->Value = expr("identifier", callee);
    return e;
  };
  auto typed = [&](SemanticOperation op) {
    auto e = expr("call", "");
    e->TypedOperation = std::make_shared<SemanticOperation>(std::move(op));
    return e;
  };
  const SemanticType i32 = IntType(32, true, "explicit");
  EXPECT_FALSE(integerExpression(nullptr, bindings, results));
  // The temporary shared pointer lives until the call has returned, so passing its raw pointer is
  // valid here.
  EXPECT_TRUE(integerExpression(expr("identifier", "n").get(), bindings, results));
  EXPECT_FALSE(integerExpression(expr("identifier", "s").get(), bindings, results));
  // A name absent from the map counts as not an integer, the same answer as one mapped to false.
  EXPECT_FALSE(integerExpression(expr("identifier", "zz").get(), bindings, results));
  EXPECT_TRUE(integerExpression(call("count").get(), bindings, results));
  EXPECT_FALSE(integerExpression(call("name").get(), bindings, results));
  EXPECT_FALSE(integerExpression(call(nullptr).get(), bindings, results));
  // The name "n" is bound as an integer, but bindings are consulted for identifiers, not for a
  // literal that happens to carry the name.
  EXPECT_FALSE(integerExpression(expr("literal", "n").get(), bindings, results));
  EXPECT_TRUE(integerExpression(typed(Op("integer.add", i32)).get(), bindings, results));
  EXPECT_FALSE(integerExpression(typed(Op("integer.less", i32)).get(), bindings, results));
  EXPECT_FALSE(integerExpression(typed(Op("integer.format", i32)).get(), bindings, results));
  // Stored without a type, its result type is its own empty type.
  EXPECT_FALSE(integerExpression(typed(Op("integer.add")).get(), bindings, results));
  // A typed operation decides, whatever the node's name.
  auto shadow = typed(Op("integer.less", i32));
  // By kind and name alone this node would be an integer through the binding of "n"; the boolean
  // result of the comparison must win.
  shadow->Kind = "identifier";
  shadow->Name = "n";
  EXPECT_FALSE(integerExpression(shadow.get(), bindings, results));
}

}  // namespace
}  // namespace qm
