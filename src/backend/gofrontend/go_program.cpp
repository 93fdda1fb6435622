/*
 * Writes the contract, metadata and extensions of a semantic program from the parts collected by
 * the lowering. The values that need a JSON conversion are converted first, so a failure there
 * returns before the program is touched. Extensions that depend on initializers or helpers are
 * erased and then set again only when there are some, so a second call on the same program leaves
 * no stale ones behind.
 */
#include "backend/gofrontend/go_program.h"

#include <cmath>
#include <utility>

#include "support/json.h"

namespace qm {

namespace {

// A value written by the JSON writer and read back as a generic value,
// numbers kept as their source text.
template <class T>
Result<json::Value> genericJSON(const T& value) {
  return json::ToValue(value);
}

json::Value stringList(const std::vector<std::string>& items) {
  std::vector<json::Value> out;
  out.reserve(items.size());
  for (const std::string& item : items) out.push_back(json::Value::String(item));
  return json::Value::Array(std::move(out));
}

json::Value callGraphJSON(const matrixir::SparseMatrix& graph) {
  std::vector<json::Value> entries;
  graph.Each([&entries](int64_t row, int64_t col, double value) {
    // Each entry is a [row, column, count] triple. The matrix holds doubles, and the count is cut
    // toward zero, so 2.0 is written as 2.
    entries.push_back(json::Value::Array(
        {json::Value::Int(row), json::Value::Int(col), json::Value::Int(static_cast<int64_t>(std::trunc(value)))}));
  });
  return json::Value::Object({
      {"rows", json::Value::Int(graph.Rows)},
      {"cols", json::Value::Int(graph.Cols)},
      {"storage", json::Value::String("coo")},
      {"entries", json::Value::Array(std::move(entries))},
  });
}

}  // namespace

Error setNativeGoProgramContract(SemanticProgram& program, const NativeGoProgramParts& parts) {
  QM_TRY_ASSIGN(json::Value bindingTypes, genericJSON(parts.BindingTypes));
  // With an empty type table this stays a default value, and the native_type_table key is still
  // written with it.
  json::Value typeTable;
  if (!parts.TypeTable.empty()) {
    QM_TRY_ASSIGN(typeTable, genericJSON(parts.TypeTable));
  }

  // The trailing underscore is needed because `requires` is a keyword from C++20 on. The four
  // fixed names come first, then integer.operations.v1 directly before the features it covers,
  // then the functions entry.
  std::vector<std::string> requires_ = {"native.go.scalar", "native.call.receiver.v1",
                                        "native.call.ordered_product.v1", "native.init.order.v1"};
  if (!parts.IntegerFeatures.empty()) {
    requires_.push_back("integer.operations.v1");
    // A std::set is already in byte order.
    requires_.insert(requires_.end(), parts.IntegerFeatures.begin(), parts.IntegerFeatures.end());
  }
  if (!parts.Helpers.empty()) requires_.push_back("native.go.functions");
  program.Contracts.Requires = std::move(requires_);
  // Requirements are replaced as a whole above, and these two lists are emptied, so nothing set
  // earlier on the program's contract survives.
  program.Contracts.Ensures.clear();
  program.Contracts.Invariants.clear();

  const NativeGoPackageContext& context = parts.Context;
  program.Metadata["frontend"] = kNativeGoFrontendName;
  program.Metadata["subset"] =
      "bool,string,fixed-width-integer,aggregate,function-values,control,acyclic-functions,fmt.Println";
  program.Metadata["typecheck_architecture"] = "gc/amd64";
  program.Metadata["source_mapping"] = "go-hir";
  program.Metadata["source"] = "go-hir";
  program.Metadata["package"] = context.Package;
  program.Metadata["semantic_facts"] = std::to_string(parts.SemanticFacts);
  // The go.mod that steered the check (its module path and import roots), so
  // that a reader sees which one was used; none when no module was resolved.
  if (context.ModuleResolved) program.Metadata["go_mod"] = context.ModuleRoot + "/go.mod";

  JSONMap& ext = program.Extensions;
  ext["native_binding_types"] = std::move(bindingTypes);
  ext["native_type_table"] = std::move(typeTable);
  ext["native_call_contract"] = json::Value::Object({
      {"receiver", json::Value::String("explicit_first_parameter")},
      {"receiver_reference", json::Value::Bool(true)},
      {"result_product", json::Value::String("ordered_typed_aggregate")},
      {"evaluate_once", json::Value::Bool(true)},
      {"result_extraction", json::Value::String("positional")},
      {"initializer_order", json::Value::String("source_file_then_declaration")},
  });
  // Without build tags the value is null, not an empty list, whereas `files` is written as a list
  // even when it is empty.
  ext["native_package_context"] = json::Value::Object({
      {"package", json::Value::String(context.Package)},
      {"module_root", json::Value::String(context.ModuleRoot)},
      {"module_path", json::Value::String(context.ModulePath)},
      {"module_resolved", json::Value::Bool(context.ModuleResolved)},
      {"files", stringList(context.Files)},
      {"goos", json::Value::String(context.GOOS)},
      {"goarch", json::Value::String(context.GOARCH)},
      {"build_tags", context.BuildTags.empty() ? json::Value::Null() : stringList(context.BuildTags)},
  });

  // The map gives one member per name, sorted by name. On a repeated name the later write wins, so
  // the main binding replaces a helper called "main". Sorting is by text and puts "init#10" before
  // "init#2"; the run order of initializers must therefore be read from init_order.
  std::map<std::string, std::string> entries;
  for (const NativeGoHelperBinding& helper : parts.Helpers) entries[helper.Name] = helper.Binding;
  if (parts.MainBinding) entries["main"] = *parts.MainBinding;
  for (std::size_t i = 0; i < parts.Initializers.size(); ++i) {
    entries["init#" + std::to_string(i)] = parts.Initializers[i];
  }
  std::vector<json::Member> entryMembers;
  for (auto& [name, binding] : entries) entryMembers.emplace_back(name, json::Value::String(binding));
  ext["function_entry_bindings"] = json::Value::Object(std::move(entryMembers));

  ext.erase("init_order");
  ext.erase("initialization_contract");
  if (!parts.Initializers.empty()) {
    // Both this list and the contract's `order` keep the sequence of `parts.Initializers`, which
    // therefore has to arrive in the order the initializers are to run.
    ext["init_order"] = stringList(parts.Initializers);
    ext["initialization_contract"] = json::Value::Object({
        {"order", stringList(parts.Initializers)},
        {"dependencies", json::Value::Object({{"source", json::Value::String("typed_call_graph")},
                                              {"graph", json::Value::String("native_call_graph")}})},
        {"once", json::Value::Bool(true)},
    });
  }
  ext.erase("native_call_graph");
  ext.erase("native_call_graph_axes");
  if (!parts.Helpers.empty()) {
    ext["native_call_graph"] = callGraphJSON(parts.CallGraph);
    std::vector<std::string> axes;
    // Axis i names both row i and column i, so `parts.Helpers` must be in the order in which the
    // graph's rows were numbered. A graph entry [0, 2, 1] then concerns the bindings of helpers 0
    // and 2; sorting the helpers alone would attach the counts to the wrong functions.
    for (const NativeGoHelperBinding& helper : parts.Helpers) axes.push_back(helper.Binding);
    ext["native_call_graph_axes"] = stringList(axes);
  }
  return {};
}

}  // namespace qm
