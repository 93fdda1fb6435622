// What the native Go frontend writes on the program besides its tree: the
// requirements, the seven metadata keys and the extensions that describe the
// package, the bindings, the call graph and the initialisers.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backend/model/document.h"
#include "backend/model/program.h"
#include "matrix/matrix.h"
#include "support/error.h"

namespace qm {

// The package a file belongs to as the frontend found it.
struct NativeGoPackageContext {
  std::string Package;
  std::string ModuleRoot;  // empty when no go.mod with a module line was found
  std::string ModulePath;
  bool ModuleResolved = false;
  std::vector<std::string> Files;      // the package's file names, byte order
  std::string GOOS = "windows";
  std::string GOARCH = "amd64";
  std::vector<std::string> BuildTags;  // in order; none gives null
};

// A helper function: its declared name and its binding.
struct NativeGoHelperBinding {
  std::string Name;
  std::string Binding;
};

// Everything the contracts, metadata and extensions are made from.
struct NativeGoProgramParts {
  NativeGoPackageContext Context;
  int64_t SemanticFacts = 0;                         // the facts' total
  std::set<std::string> IntegerFeatures;             // recorded integer feature names
  std::map<std::string, SemanticType> BindingTypes;  // binding name -> type
  std::vector<SemanticTypeDefinition> TypeTable;     // numbered 1..n
  std::vector<NativeGoHelperBinding> Helpers;        // file order
  matrixir::SparseMatrix CallGraph;                  // rows and columns in helper file order
  std::optional<std::string> MainBinding;
  std::vector<std::string> Initializers;             // bindings, file order
};

// The frontend's metadata value of "frontend".
inline constexpr std::string_view kNativeGoFrontendName = "native-go-uast-v1";

// Sets the program's requirements (the four native ones; with integer
// features "integer.operations.v1" and the feature names in byte order;
// with helpers "native.go.functions"), its seven metadata keys and its
// extensions (the five always present, "init_order" and
// "initialization_contract" with initialisers, "native_call_graph" and its
// axes with helpers). Replaces what the program held under those keys. A
// binding type or type table that does not encode or read back gives the
// JSON error and leaves the program unchanged.
Error setNativeGoProgramContract(SemanticProgram& program, const NativeGoProgramParts& parts);

}  // namespace qm
