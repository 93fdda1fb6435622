// Fixtures of the module store tests: a scratch directory per test, an
// environment variable set for one test, small programs carrying a
// universal AST, and files written in one call.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "../../testing/crossprobe_run.h"
#include "../uast/uast_builders.h"
#include "backend/model/program.h"

namespace qm::testmod {

// Sets (or unsets, for nullopt) an environment variable until destroyed.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A program whose universal AST (projection "frontend_facts.v1", as the
// frontends give) is a root scope with one named child per (kind, name) pair.
inline std::shared_ptr<SemanticProgram> GraphProgram(
    const std::vector<std::pair<std::string, std::string>>& declarations = {}, std::string language = "python") {
  using namespace testuast;
  UniversalASTDocument doc = NewDoc(language);
  doc.Projection = "frontend_facts.v1";
  doc.Nodes = {Node(0, "Scope", {{"kind", Text("block")}})};
  int64_t id = 1;
  for (const auto& [kind, name] : declarations) {
    JSONMap fields{{"kind", Text("binding")}};
    if (!name.empty()) fields["name"] = Text(name);
    doc.Nodes.push_back(Node(id, kind, fields));
    doc.Relations.push_back(Child(0, id, "statement", id - 1));
    ++id;
  }
  auto program = std::make_shared<SemanticProgram>();
  program->Origin.SourceLanguage = language;
  program->Origin.EntryPoint = "main";
  doc.Origin = program->Origin;
  program->UniversalAST = std::make_shared<UniversalASTDocument>(doc);
  return program;
}

}  // namespace qm::testmod
