// Real Go source through the helper and the lowering: the answer, a lowerer
// set up as the program assembly sets it up (name tables, function
// bindings), and the lowered main body or function as compact text.
// Without the helper (no go toolchain) the tests using it skip.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "backend/gofrontend/go_assembly.h"
#include "backend/gofrontend/go_helper_bridge.h"
#include "backend/gofrontend/go_lowerer.h"
#include "backend/gofrontend/go_lowering.h"
#include "go_lowering_builder.h"

namespace qm::gotest {

inline bool GoHelperAvailable() {
  static const bool available = [] {
    const std::string path = QM_GO_HELPER;
    if (path.empty() || !std::filesystem::exists(path)) return false;
    gofront::SetDefaultGoHelperPath(path);
    return true;
  }();
  return available;
}

#define QM_REQUIRE_GO_HELPER() \
  if (!::qm::gotest::GoHelperAvailable()) GTEST_SKIP() << "the Go helper is not built (no go toolchain)"

class LoweredGo {
 public:
  explicit LoweredGo(const std::string& source) {
    auto checked = gofront::CheckGoSource("", source);
    if (!checked.ok()) {
      error = checked.error().Text();
      return;
    }
    answer = std::make_unique<gofront::GoAnswer>(std::move(checked).value());
    if (!answer->parse_error.empty()) {
      error = answer->parse_error;
      return;
    }
    L.answer = answer.get();
    L.structFieldKeys = nativeGoStructLiteralFieldKeys(*answer);
    L.packageValueNames = nativeGoPackageValueNames(*answer);
    L.packageImports = nativeGoImportNames(*answer);
    L.seams = nativeGoLoweringSeams();
    int numbered = 0;
    for (gofront::NodeId decl : answer->Node(answer->Root()).List("Decls")) {
      const gofront::GoNode& d = answer->Node(decl);
      if (!d.Is(gofront::GoAst::FuncDecl) || d.Child("Body") == gofront::kNoId) continue;
      const std::string binding = "native_function_" + std::to_string(numbered++);
      L.functionDecls[decl] = binding;
      const gofront::NodeId nameIdent = d.Child("Name");
      const std::string name(answer->Node(nameIdent).Text("Name"));
      L.functionNames[name] = binding;
      if (const gofront::ObjectId o = answer->DefOf(nameIdent); o != gofront::kNoId) L.functions[o] = binding;
      decls[name] = decl;
    }
  }

  bool ok() const { return error.empty() && answer != nullptr; }

  // The body of func `name`, lowered as a function body.
  SemanticStatement Body(const std::string& name = "main") {
    return lowerGoFunctionBody(L, answer->Node(decls.at(name)).Child("Body"));
  }
  std::string BodyText(const std::string& name = "main") { return Render(Body(name)); }
  SemanticStatement Function(const std::string& name) { return function(L, decls.at(name)); }
  // The kept failure, or "".
  std::string Failure() const { return L.err ? L.err.Text() : ""; }

  std::string error;
  std::unique_ptr<gofront::GoAnswer> answer;
  goScalarLowerer L;
  std::map<std::string, gofront::NodeId> decls;
};

}  // namespace qm::gotest
