// The target descriptors: one per language, found by id, and each one's
// build-and-run command consistent with its file and tool.
#include <gtest/gtest.h>

#include <string>

#include "backend/codegen/runtime/preludes.h"
#include "backend/codegen/targets/targets.h"
#include "../../testing/program_run.h"

namespace qm {
namespace {

TEST(TargetDescriptors, OnePerLanguageInRegistryOrder) {
  const auto registered = targets::RegisteredTargets();
  ASSERT_EQ(registered.size(), kLanguageCount);
  for (std::size_t i = 0; i < registered.size(); ++i) {
    const LanguageId id = static_cast<LanguageId>(i);
    ASSERT_NE(registered[i], nullptr) << Info(id).name;
    EXPECT_EQ(registered[i]->id, id) << Info(id).name;
    EXPECT_EQ(&targets::targetDescriptor(id), registered[i]) << Info(id).name;
    EXPECT_EQ(targets::targetDescriptor(Info(id).name), registered[i]) << Info(id).name;
    EXPECT_NE(registered[i]->letExpression, nullptr) << Info(id).name;
  }
  // Only exact ids name a descriptor.
  for (const char* other : {"", "py", "Python", " go", "cobol"}) {
    EXPECT_EQ(targets::targetDescriptor(std::string_view(other)), nullptr) << other;
  }
}

// The command runs the tool on the file, and a prelude's print-digits
// setting is one the prelude declares (else an R program's numbers would be
// written with the runtime's own digits).
TEST(TargetDescriptors, BuildAndRunAndPreludeAgree) {
  struct Row {
    LanguageId id;
    const char* file;
    const char* tool;
  };
  const Row rows[] = {
      {LanguageId::C, "program.c", "gcc"},         {LanguageId::Cpp, "program.cpp", "g++"},
      {LanguageId::CSharp, "program.cs", "mcs"},   {LanguageId::Go, "program.go", "go"},
      {LanguageId::Java, "Main.java", "javac"},    {LanguageId::Julia, "program.jl", "julia"},
      {LanguageId::Kotlin, "program.kt", "kotlinc"}, {LanguageId::Nim, "program.nim", "nim"},
      {LanguageId::Python, "program.py", "python3"}, {LanguageId::R, "program.R", "Rscript"},
      {LanguageId::Rust, "program.rs", "rustc"},   {LanguageId::Swift, "program.swift", "swiftc"},
      {LanguageId::Zig, "program.zig", "zig"},
  };
  ASSERT_EQ(std::size(rows), kLanguageCount);
  for (const Row& row : rows) {
    const targets::TargetDescriptor& d = targets::targetDescriptor(row.id);
    SCOPED_TRACE(std::string(Info(row.id).name));
    EXPECT_EQ(d.run.sourceFile, row.file);
    EXPECT_EQ(d.run.tool, row.tool);
    EXPECT_TRUE(d.run.command.starts_with(std::string(row.tool) + " ")) << d.run.command;
    EXPECT_NE(d.run.command.find(row.file), std::string_view::npos) << d.run.command;
    const std::string_view digits = d.prelude.printDigitsDeclaration;
    if (!digits.empty()) {
      const std::string& prelude = targetPreludeExisting(row.id);
      const std::size_t at = prelude.find(digits);
      EXPECT_NE(at, std::string::npos) << digits;
      EXPECT_EQ(prelude.find(digits, at + 1), std::string::npos) << digits;
    }
    EXPECT_EQ(d.prelude.text == nullptr, targetPreludeExisting(row.id).empty());
    // The end-to-end runs write and build the file the descriptor names.
    const auto chain = testutil::Toolchains().find(std::string(Info(row.id).name));
    ASSERT_NE(chain, testutil::Toolchains().end());
    EXPECT_EQ(chain->second.file, d.run.sourceFile);
    EXPECT_EQ(chain->second.tool, d.run.tool);
  }
}

}  // namespace
}  // namespace qm
