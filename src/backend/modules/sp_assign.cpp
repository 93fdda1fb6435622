/*
 * Turns parsed spValue members into typed records, choosing each conversion at compile time from
 * the type of the destination. AssignTopLevel walks the key map, fieldByJSONName finds the record
 * member for a key, and assignSPValue converts the value, calling itself for list items, map
 * elements, optionals, shared pointers and nested records. parseStructuredSemanticDocument picks
 * the document form, fills it and runs the checks once the members are in place. An error ends the
 * walk at once, and members assigned before it keep their new values.
 */
#include "backend/modules/sp_assign.h"

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <vector>

#include "backend/uast/document.h"
#include "backend/uast/semantic_document.h"
#include "backend/uast/semantic_json.h"
#include "backend/uast/syntax_cycle.h"
#include "matrix/matrix_json.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

// Compile-time tests for the container shapes that assignSPValue handles. The primary template
// answers no; the specialization answers yes and exposes the element type as Item.
template <class T>
struct IsStdVector : std::false_type {};
template <class T, class A>
struct IsStdVector<std::vector<T, A>> : std::true_type {
  using Item = T;
};
template <class T>
struct IsStringMap : std::false_type {};
// Only maps keyed by std::string match, since the keys come from object member names.
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {
  using Item = T;
};
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
  using Item = T;
};
template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {
  using Item = T;
};

// Depends on T, so the static_assert in a final else branch fires only when a type really reaches
// that branch.
template <class T>
constexpr bool kAlwaysFalse = false;

// The name of a member type in messages.
template <class T>
std::string TypeName() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (std::is_integral_v<T>) {
    return std::string(json::detail::IntegerTypeName<T>());
  } else if constexpr (std::is_floating_point_v<T>) {
    return "float64";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<T, json::Value>) {
    return "json.Value";
  } else if constexpr (std::is_same_v<T, matrix::Vector>) {
    return "Vector";
  } else if constexpr (std::is_same_v<T, matrix::Matrix>) {
    return "Matrix";
  } else if constexpr (std::is_same_v<T, matrix::SparseMatrix>) {
    return "SparseMatrix";
  } else if constexpr (IsStdVector<T>::value) {
    // The recursion spells a nested type from the outside in: a vector of optional bool gives
    // "[]*bool".
    return "[]" + TypeName<typename IsStdVector<T>::Item>();
  } else if constexpr (IsStringMap<T>::value) {
    return "map[string]" + TypeName<typename IsStringMap<T>::Item>();
  } else if constexpr (IsOptional<T>::value) {
    return "*" + TypeName<typename IsOptional<T>::Item>();
  } else if constexpr (IsShared<T>::value) {
    return "*" + TypeName<typename IsShared<T>::Item>();
  } else if constexpr (json::IsRecord<T>::value) {
    return std::string(json::detail::ShortName(json::RecordTraits<T>::name()));
  } else {
    static_assert(kAlwaysFalse<T>, "a member type without an assignment rule");
  }
}

// Calls `f` with the member of `record` whose JSON key is `key`; false when
// the record has no such member.
template <class Record, class F>
bool fieldByJSONName(Record& record, std::string_view key, F&& f) {
  bool found = false;
  // The fold over || stops at the first matching key. found becomes true once f has run, whether
  // or not the assignment inside f worked, so callers keep the error in a variable of their own.
  std::apply(
      [&](const auto&... spec) { (void)((spec.key == key ? (f(record.*(spec.ptr)), found = true) : false) || ...); },
      json::RecordTraits<Record>::template members<>());
  return found;
}

// Drops the fraction before the range check, so for an 8-bit unsigned target 255.9 gives 255 and
// -0.5 gives 0, while 256 fails. On failure out is not touched.
template <class Int>
Error AssignInteger(const spValue& v, Int& out) {
  if (v.kind != spValue::Kind::Number) return Error::New("expected number");
  double t = std::trunc(v.number);
  // Bounds as exact powers of two: [-2^(bits-1), 2^(bits-1)) or [0, 2^bits).
  constexpr int bits = std::numeric_limits<Int>::digits;
  // digits leaves out the sign bit, so it is 63 for int64_t and upper is 2^63. The bound is
  // exclusive because the largest int64_t has no exact double: it would round up to 2^63, and
  // casting that value back is undefined.
  double upper = std::ldexp(1.0, bits);
  double lower = std::is_signed_v<Int> ? -upper : 0.0;
  // NaN compares false with both bounds, so the finite test is what stops it.
  if (!std::isfinite(t) || t < lower || t >= upper) return Error::New("number out of range");
  out = static_cast<Int>(t);
  return Error();
}

// The order of the branches matters: bool is itself an integral type, so its test must come before
// the integer one. Null empties vectors, string maps, optionals and shared pointers, but is an
// error for bool, numbers, strings and records. Containers are built aside and moved into out at
// the end, while records are filled in place.
template <class T>
Error assignSPValue(const spValue& v, T& out) {
  if (v.kind == spValue::Kind::RawJSON) {
    // Only a whole member value written as JSON in an SE text: the ordinary
    // JSON reader, which ignores unknown keys.
    return json::Unmarshal(v.text, out, json::DecodeMode::Lenient);
  }
  if constexpr (std::is_same_v<T, matrix::SparseMatrix> || std::is_same_v<T, matrix::Matrix>) {
    // Types that read their own JSON form.
    QM_TRY_ASSIGN(json::Value j, spValueToJSON(v));
    return json::Decode(j, out, json::DecodeMode::Lenient);
  } else if constexpr (std::is_same_v<T, json::Value>) {
    QM_TRY_ASSIGN(out, spValueToJSON(v));
    return Error();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (v.kind != spValue::Kind::Bool) return Error::New("expected bool");
    out = v.boolean;
    return Error();
  } else if constexpr (std::is_integral_v<T>) {
    return AssignInteger(v, out);
  } else if constexpr (std::is_floating_point_v<T>) {
    if (v.kind != spValue::Kind::Number) return Error::New("expected number");
    out = static_cast<T>(v.number);
    return Error();
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (v.kind != spValue::Kind::String) return Error::New("expected string");
    out = v.text;
    return Error();
  } else if constexpr (std::is_same_v<T, matrix::Vector>) {
    // A list of numbers.
    if (v.kind == spValue::Kind::Null) {
      out = matrix::Vector();
      return Error();
    }
    if (v.kind != spValue::Kind::List) {
      return Errorf("expected array for %s, got %s", TypeName<T>(), spKindName(v.kind));
    }
    // Filled aside, so an item that is not a number leaves the old vector in out.
    std::vector<double> values(v.items.size());
    for (size_t i = 0; i < v.items.size(); ++i) QM_TRY(assignSPValue(v.items[i], values[i]));
    out = matrix::Vector(std::move(values));
    return Error();
  } else if constexpr (IsStringMap<T>::value) {
    if (v.kind == spValue::Kind::Null) {
      out.clear();
      return Error();
    }
    if (v.kind != spValue::Kind::Object) return Error::New("expected object");
    T map;
    for (const auto& [key, item] : v.members) {
      typename IsStringMap<T>::Item element{};
      QM_TRY(assignSPValue(item, element));
      // Should a key repeat, the later element replaces the earlier one.
      map.insert_or_assign(key, std::move(element));
    }
    out = std::move(map);
    return Error();
  } else if constexpr (IsOptional<T>::value) {
    if (v.kind == spValue::Kind::Null) {
      out.reset();
      return Error();
    }
    // Starts from a fresh item, so a value already held by the optional is replaced as a whole,
    // not merged with the new one.
    typename IsOptional<T>::Item item{};
    QM_TRY(assignSPValue(v, item));
    out = std::move(item);
    return Error();
  } else if constexpr (IsShared<T>::value) {
    if (v.kind == spValue::Kind::Null) {
      out.reset();
      return Error();
    }
    // A pointer to const cannot be filled through itself, so the object is made non-const and
    // becomes const again on assignment to out. Other holders of the old object keep it unchanged.
    auto item = std::make_shared<std::remove_const_t<typename IsShared<T>::Item>>();
    QM_TRY(assignSPValue(v, *item));
    out = std::move(item);
    return Error();
  } else if constexpr (IsStdVector<T>::value) {
    if (v.kind == spValue::Kind::Null) {
      out.clear();
      return Error();
    }
    if (v.kind != spValue::Kind::List) {
      return Errorf("expected array for %s, got %s", TypeName<T>(), spKindName(v.kind));
    }
    T list(v.items.size());
    for (size_t i = 0; i < v.items.size(); ++i) {
      // Read into a variable rather than straight into list[i]: std::vector<bool> hands out
      // proxies, which cannot bind to the T& parameter.
      typename IsStdVector<T>::Item item{};
      QM_TRY(assignSPValue(v.items[i], item));
      list[i] = std::move(item);
    }
    out = std::move(list);
    return Error();
  } else if constexpr (json::IsRecord<T>::value) {
    if (v.kind != spValue::Kind::Object) return Error::New("expected object");
    for (const auto& member : v.members) {
      const std::string& key = member.first;
      const spValue& item = member.second;
      Error err;
      // The result is dropped on purpose of the lenient rule: an unknown key inside a nested
      // record is skipped, while AssignTopLevel rejects one. Members that the object does not name
      // keep their present values.
      fieldByJSONName(out, key, [&](auto& field) { err = assignSPValue(item, field); });
      // Each level puts its key in front, so a bad member b inside the top-level member a ends up
      // as "field a: b: expected bool".
      if (err) return Errorf("%s: %w", key, err);
    }
    return Error();
  } else {
    static_assert(kAlwaysFalse<T>, "a member type without an assignment rule");
  }
}

template <class Record>
Error AssignTopLevel(Record& target, const std::map<std::string, spValue>& members) {
  for (const auto& member : members) {
    const std::string& key = member.first;
    const spValue& value = member.second;
    // Accepted without a destination, because a "field.source_language" line reaches this map
    // under the bare name and would otherwise fail as unknown.
    if (key == "source_language") continue;
    Error err;
    bool found = fieldByJSONName(target, key, [&](auto& field) { err = assignSPValue(value, field); });
    // Tested before err: when no member matched, the lambda never ran and err is still empty.
    if (!found) return Errorf("unknown semantic field %q", key);
    if (err) return Errorf("field %s: %w", key, err);
  }
  return Error();
}

}  // namespace

Error assignSPFields(UniversalASTDocument& target, const std::map<std::string, spValue>& members) {
  return AssignTopLevel(target, members);
}

Result<std::shared_ptr<SemanticProgram>> parseStructuredSemanticDocument(
    const std::map<std::string, spValue>& members) {
  // The presence of the key alone chooses the form; its value is not looked at here.
  if (members.count("basis_sha256") == 0) {
    SemanticDocument document;
    // Record is deduced from the argument, so the cast selects the member table of
    // SemanticDocumentWire while the values still land in document.
    QM_TRY(AssignTopLevel(static_cast<SemanticDocumentWire&>(document), members));
    if (document.Evaluation.empty()) document.Evaluation = "eager_left_to_right";
    return ParseSemanticDocument(document);
  }
  auto document = std::make_shared<UniversalASTDocument>();
  QM_TRY(AssignTopLevel(*document, members));
  QM_TRY(validateUniversalASTDocument(document.get()));
  QM_TRY(checkUniversalSyntaxAcyclic(*document));
  // The default is filled in after the two checks, so they see an empty evaluation as it was
  // given. It has to precede the assignments below, which pass it on to the program.
  if (document->Evaluation.empty()) document->Evaluation = "eager_left_to_right";
  auto program = std::make_shared<SemanticProgram>();
  // The program shares ownership of the document and also carries these fields at its own level. A
  // new field wanted at both levels needs its own line here.
  program->UniversalAST = document;
  program->Evaluation = document->Evaluation;
  program->ValueModel = document->ValueModel;
  program->IndexBase = document->IndexBase;
  program->Types = document->Types;
  program->Origin = document->Origin;
  program->Metadata = document->Metadata;
  program->Contracts = document->Contracts;
  program->Dialects = document->Dialects;
  program->Extensions = document->Extensions;
  program->SemanticFeatures = document->SemanticFeatures;
  program->ContractSchema = document->ContractSchema;
  program->ContractTable = document->ContractTable;
  program->ContractRefs = document->ContractRefs;
  program->Evidence = document->Evidence;
  return program;
}

}  // namespace qm
