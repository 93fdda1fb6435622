// The native dispatch's per-target calls and choices (read by
// native/native_fast_paths.cpp) and R's paste over vectors (read by
// native/native_ordering.cpp), patterns for fillForm: one member of a
// target's descriptor.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace qm::targets {

// A call the target writes its own way: `name` (matched ignoring case with
// `foldCase`) with `arity` arguments becomes `form`, $1 … the arguments;
// `helper`, registered under `helperID`, holds the functions it calls
// (empty: none).
struct NamedCallForm {
  std::string_view name;
  std::size_t arity = 0;
  std::string_view form;
  bool foldCase = false;
  std::string_view helperID;
  std::string_view helper;
};

// R's paste with a separator or a collapse, or over vectors. Either every
// value goes to one helper (`allHelper`, registered as
// "helper.native.paste_each" after the paste0 helper) through `all` ($1
// the separator, $2 ", " and the values joined by ", "), or the one vector
// among the values is mapped by `map` ($1 the vector, $2 the element's
// name, $3 the paste0 of the element with the single values, $4 a fresh
// index name) with the element named `element` (empty: a fresh name) and
// `mapHelper` registered under `mapHelperID` (empty: none). A collapse is
// `collapse` ($1 the texts, $2 the collapse), after `collapseHelper` is
// registered under `collapseHelperID`. Empty `all` and `map`: the target
// has no such paste.
struct PasteEachForms {
  std::string_view all;
  std::string_view allHelper;
  std::string_view map;
  std::string_view element;
  std::string_view mapHelperID;
  std::string_view mapHelper;
  std::string_view collapse;
  std::string_view collapseHelperID;
  std::string_view collapseHelper;
};

struct NativeCallForms {
  // Calls written the target's own way before any other rule.
  std::span<const NamedCallForm> named;
  // An element of a vector whose elements are all texts or all numbers,
  // as the target's text or number ($1 the vector, $2 the 1-based index),
  // where the general index step gives a value of no known type (empty:
  // the general step serves).
  std::string_view textElement;
  std::string_view numberElement;
  // A native text calling this needs the target's text helpers
  // (`text.helper`, registered as "helper.native.paste"); empty: none does.
  std::string_view textHelperCall;
  // The native print writes a vector as a Python list ([1, 2]): refused
  // for a program of a source language that lays one out otherwise.
  bool printsVectorsAsPythonLists = false;
  // The runtime form has the truncating remainder `%` as an operator of its
  // own; elsewhere it is a - b * trunc(a / b).
  bool runtimeRemainder = false;
  PasteEachForms pasteEach;
};

}  // namespace qm::targets
