/*
 * Checks integer operations against the rule table and evaluates them. checkOperation is the core:
 * it finds the rule by name, compares the operand count, fills in an open type on a copy and then
 * tests type and text. validate keeps only its verdict, while evaluateInteger uses the completed
 * type for the calculation. The remaining functions answer questions about types, feature names,
 * value contracts and expressions without running that check.
 */
#include "backend/semantic/typed_operation.h"

#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

bool fixedWidth(int64_t bits) { return bits == 8 || bits == 16 || bits == 32 || bits == 64; }

// A type holding only kind, width, signedness and origin.
SemanticType plainIntegerType(int64_t bits, std::optional<bool> isSigned, std::string origin) {
  SemanticType type;
  type.Kind = "integer";
  type.Bits = bits;
  type.Signed = isSigned;
  type.TypeOrigin = std::move(origin);
  return type;
}

// Two types are the same type exactly when their JSON texts are equal.
bool sameType(const SemanticType& a, const SemanticType& b) {
  // A type that cannot be written counts as different, even from itself.
  auto left = json::Marshal(a);
  auto right = json::Marshal(b);
  return left.ok() && right.ok() && *left == *right;
}

// The check of `validate`, giving the type as the check completed it.
Result<SemanticType> checkOperation(const SemanticOperation& operation, int64_t arity) {
  const integerRule* rule = findIntegerRule(operation.Name);
  if (rule == nullptr) return Errorf("unsupported typed operation %q", operation.Name);
  if (rule->arity != arity) {
    return Errorf("%s expects %d operands, got %d", operation.Name, rule->arity, arity);
  }
  // Works on a copy, so the caller's operation stays as it was and the completed type is passed on
  // only through the result.
  SemanticType type = operation.Type;
  // All three parts must be open. A type with 32 bits but no signedness is not completed and fails
  // the width and signedness test below.
  if (operation.Name.rfind("integer.", 0) == 0 &&
      (type.Kind.empty() || type.Kind == "unknown" || type.Kind == "integer") && type.Bits == 0 &&
      !type.Signed.has_value()) {
    type.Kind = "integer";
    type.Bits = 64;
    type.Signed = true;
    // An origin that is already set stays, so "explicit" survives the completion and an
    // unsupported origin is still rejected below.
    if (type.TypeOrigin.empty() || type.TypeOrigin == "unknown") type.TypeOrigin = "inferred";
  }
  // Must precede the uses of *type.Signed below and in evaluateInteger, which rely on signedness
  // being present.
  if (type.Kind != "integer" || !type.Signed.has_value() || !fixedWidth(type.Bits)) {
    return Error::New("invalid fixed-width integer type");
  }
  if (type.TypeOrigin != "explicit" && type.TypeOrigin != "inferred") {
    return Error::New("integer type origin must be explicit or inferred");
  }
  // Rebuilds the type from the four permitted members and compares the texts, so anything else
  // that shows up in the JSON, such as an element type, is refused.
  if (!sameType(type, plainIntegerType(type.Bits, type.Signed, type.TypeOrigin))) {
    return Error::New("unsupported integer type annotations");
  }
  if (operation.Name == "integer.literal") {
    // The parsed value is dropped; only whether the text parses at the settled width and
    // signedness counts. evaluateInteger hands the text on again.
    auto parsed =
        parseExactIntegerValue(static_cast<int>(type.Bits), *type.Signed, operation.Text);
    if (!parsed.ok()) return parsed.error();
  } else if (!operation.Text.empty()) {
    return Errorf("unexpected text on %s", operation.Name);
  }
  return type;
}

}  // namespace

Error validate(const SemanticOperation& operation, int64_t arity) {
  // The completed type is discarded, so a caller that needs the settled width cannot read it from
  // the operation afterwards.
  auto checked = checkOperation(operation, arity);
  return checked.ok() ? Error() : checked.error();
}

SemanticType resultType(const SemanticOperation& operation) {
  const integerRule* rule = findIntegerRule(operation.Name);
  // An unknown name is not an error here; it falls through to the stored type.
  if (rule != nullptr && rule->result != "integer") {
    SemanticType type;
    type.Kind = rule->result;
    type.TypeOrigin = "inferred";
    return type;
  }
  // Returned as stored, without the signed 64-bit completion of checkOperation.
  return operation.Type;
}

Result<ExactValue> evaluateInteger(const std::vector<ExactOperand>& values,
                                   const SemanticOperation& operation) {
  // The operand count comes from the values themselves, so a wrong number of them fails before the
  // calculation starts.
  QM_TRY_ASSIGN(SemanticType type,
                checkOperation(operation, static_cast<int64_t>(values.size())));
  return exactIntegerOperation(operation.Name, static_cast<int>(type.Bits), *type.Signed,
                               operation.Text, values);
}

std::string integerFeature(const SemanticType& type) {
  const bool isSigned = type.Signed.has_value() && *type.Signed;
  // The width is inserted unchecked; one outside 8, 16, 32 and 64 gives a name that
  // exactIntegerCapability does not recognise.
  return Sprintf("integer.%s%d.exact", isSigned ? "int" : "uint", type.Bits);
}

bool exactIntegerCapability(std::string_view feature) {
  static constexpr std::string_view kNames[] = {
      "integer.operations.v1", "integer.int8.exact",   "integer.int16.exact",
      "integer.int32.exact",   "integer.int64.exact",  "integer.uint8.exact",
      "integer.uint16.exact",  "integer.uint32.exact", "integer.uint64.exact",
  };
  for (std::string_view name : kNames) {
    if (feature == name) return true;
  }
  return false;
}

bool validValueContract(std::string_view valueModel, const SemanticTypeContract& contract) {
  const SemanticTypeContract& c = contract;
  // These members must agree for both value models; only Numeric and IntegerWidth differ between
  // them.
  const bool rest = c.SchemaVersion == 1 && c.Text == "utf8" && c.Truth == "r_compatible" &&
                    c.Null == "explicit" && c.Collection == "dynamic_vector" &&
                    c.Pointer == "unknown" && c.Ownership == "unknown" && c.ABI == "unknown";
  if (!rest) return false;
  if (valueModel == "tagged_dynamic_binary64") {
    return c.Numeric == "binary64" && c.IntegerWidth == "unknown";
  }
  if (valueModel == "tagged_exact_scalars_v1") {
    return c.Numeric == "binary64_and_fixed_width_integer" && c.IntegerWidth == "per_operation";
  }
  return false;
}

bool integerExpression(const SemanticExpression* expression,
                       const std::map<std::string, bool>& integerBindings,
                       const std::map<std::string, bool>& integerResults) {
  if (expression == nullptr) return false;
  // A typed operation settles the answer alone, and the name maps are not consulted.
  if (expression->TypedOperation) return resultType(*expression->TypedOperation).Kind == "integer";
  auto marked = [](const std::map<std::string, bool>& marks, const std::string& name) {
    // A name that is absent and a name marked false both count as unmarked.
    auto it = marks.find(name);
    return it != marks.end() && it->second;
  };
  if (expression->Kind == "identifier") return marked(integerBindings, expression->Name);
  if (expression->Kind == "call") {
    // Only the callee's name is looked up; its kind plays no part.
    return expression->Value != nullptr && marked(integerResults, expression->Value->Name);
  }
  return false;
}

}  // namespace qm
