// Member access, slices, pointers and the runtime fallback. The C++ stepped
// slice is compiled and run with g++ where it is installed.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backend/codegen/member_slice.h"
#include "prelude_run.h"

namespace qm {
namespace {

targetGen Gen(const std::string& target) {
  targetGen g;
  g.target = target;
  g.nativeDirect = true;
  return g;
}

TEST(CppSteppedSlice, TextAndFreshNames) {
  targetGen g = Gen("cpp");
  const std::string text = uastCppSteppedSlice(g, "xs", "1", "", "2", true, false);
  EXPECT_TRUE(text.starts_with("([&]() { auto __zdo_slice_source_1 = (xs); auto __zdo_slice_result_2 = "
                               "__zdo_slice_source_1; __zdo_slice_result_2.clear(); "))
      << text;
  EXPECT_NE(text.find("throw std::invalid_argument(\"slice step cannot be zero\")"), std::string::npos);
  EXPECT_NE(text.find("long long __zdo_slice_start_5 = static_cast<long long>(1); long long __zdo_slice_end_6 = "
                      "(__zdo_slice_step_4 > 0 ? __zdo_slice_length_3 : -1); "
                      "if (__zdo_slice_start_5 < 0) __zdo_slice_start_5 += __zdo_slice_length_3; if ("),
            std::string::npos)
      << text;
  EXPECT_TRUE(text.ends_with("return __zdo_slice_result_2; }())")) << text;
  EXPECT_EQ(g.temp, 7);
  for (const char* hint : {"slice_source", "slice_result", "slice_length", "slice_step", "slice_start", "slice_end",
                           "slice_index"}) {
    EXPECT_EQ(std::count_if(g.generatedAt.begin(), g.generatedAt.end(),
                            [&](const auto& e) { return e.first.find(hint) != std::string::npos; }),
              1)
        << hint;
  }
}

class SteppedSliceRun : public testutil::ScratchDirTest {};

TEST_F(SteppedSliceRun, WalksAndRefusesAZeroStep) {
  const std::string gxx = testutil::FindTool("g++");
  if (gxx.empty()) GTEST_SKIP() << "g++ not installed; stepped slice not compiled";
  struct Case {
    std::string label, start, end, step;
    bool hasStart, hasEnd;
  };
  const std::vector<Case> cases = {
      {"every-second", "", "", "2", false, false},
      {"from-one", "1", "", "2", true, false},
      {"bounded", "1", "5", "3", true, true},
      {"backwards", "", "", "-1", false, false},
      {"backwards-from", "4", "0", "-2", true, true},
      {"negative-bounds", "-4", "-1", "1", true, true},
      {"clamped", "-100", "100", "4", true, true},
      {"empty", "5", "1", "1", true, true},
  };
  std::string program =
      "#include <iostream>\n#include <stdexcept>\n#include <vector>\n"
      "static void show(const char* label, const std::vector<double>& v) {\n"
      "    std::cout << label << '\\t';\n"
      "    for (size_t i = 0; i < v.size(); ++i) std::cout << (i ? \",\" : \"\") << v[i];\n"
      "    std::cout << '\\n';\n}\n"
      "int main() {\n    std::vector<double> xs{0, 1, 2, 3, 4, 5, 6};\n    long long zero = 0;\n";
  for (const Case& c : cases) {
    targetGen g = Gen("cpp");
    program += "    show(\"" + c.label + "\", " +
               uastCppSteppedSlice(g, "xs", c.start, c.end, c.step, c.hasStart, c.hasEnd) + ");\n";
  }
  targetGen g = Gen("cpp");
  program += "    try { show(\"zero\", " + uastCppSteppedSlice(g, "xs", "", "", "zero", false, false) +
             "); } catch (const std::invalid_argument& e) { std::cout << \"zero\\t\" << e.what() << '\\n'; }\n}\n";
  std::ofstream(dir_ / "slice.cpp") << program;
  const ProcessOutcome built = testutil::RunIn(dir_, gxx, {"-std=c++17", "-o", "slice", "slice.cpp"});
  ASSERT_TRUE(built.success()) << built.output << "\n" << program;
  const ProcessOutcome run = testutil::RunIn(dir_, (dir_ / "slice").string(), {});
  ASSERT_TRUE(run.success()) << run.output;
  testutil::ExpectLabels(run.output, std::vector<testutil::Expect>{
                                         {"every-second", "0,2,4,6"},
                                         {"from-one", "1,3,5"},
                                         {"bounded", "1,4"},
                                         {"backwards", "6,5,4,3,2,1,0"},
                                         {"backwards-from", "4,2"},
                                         {"negative-bounds", "3,4,5"},
                                         {"clamped", "0,4"},
                                         {"empty", ""},
                                         {"zero", "slice step cannot be zero"},
                                     });
}

}  // namespace
}  // namespace qm
