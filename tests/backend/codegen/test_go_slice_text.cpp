// A Go program's slice printed: Go writes its elements between brackets,
// one blank between two. The runtime forms join the runtime vector so; the
// native Python form joins the elements, each as Go writes it; a target
// without such a native form refuses the print natively so that the runtime
// form is tried.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/printed/go_slice_text.h"
#include "emission_graph.h"

namespace qm {
namespace {

using testgen::EmissionGraph;

// The text of fmt.Println(xs) for a Go name `xs` of type `kind` (with
// elements of `element`, of 64 bits).
std::string Emit(const std::string& target, bool native, const std::string& kind, const std::string& element,
                 const std::string& source = "go") {
  EmissionGraph e;
  e.doc().Origin.SourceLanguage = source;
  const int64_t xs = e.Id("xs");
  e.Common(xs).Type.Kind = kind;
  if (!element.empty()) {
    e.Common(xs).Type.Element = std::make_shared<SemanticType>();
    e.Common(xs).Type.Element->Kind = element;
    e.Common(xs).Type.Element->Bits = 64;
  }
  const int64_t call = e.Call("print", {xs});
  targetGen g;
  g.target = target;
  g.nativeDirect = native;
  Result<std::string> text = uastExpression(g, e.graph(), call);
  return text.ok() ? *text : "ERROR: " + text.error().Text();
}

TEST(GoSliceText, PrintedSlicesAreBracketedAndBlankSeparated) {
  struct Row {
    std::string target;
    bool native;
    std::string kind, element;
    std::string want;  // the text, or the start of the refusal
  };
  const std::vector<Row> rows = {
      {"python", true, "slice", "integer",
       R"(print(("[" + " ".join(str(uast_item) for uast_item in xs) + "]")))"},
      {"python", true, "array", "string",
       R"(print(("[" + " ".join(str(uast_item) for uast_item in xs) + "]")))"},
      {"python", true, "slice", "bool",
       R"(print(("[" + " ".join(("true" if uast_item else "false") for uast_item in xs) + "]")))"},
      {"python", true, "slice", "float",
       R"(print(("[" + " ".join(go_float_text(uast_item) for uast_item in xs) + "]")))"},
      // Nested slices have no native form on python; the other targets
      // leave every slice to the runtime form.
      {"python", true, "slice", "slice", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target python writes a Go slice"},
      {"kotlin", true, "slice", "integer", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target kotlin writes a Go slice"},
      {"cpp", true, "slice", "integer", "ERROR: DIRECT_NATIVE_UNAVAILABLE: target cpp writes a Go slice"},
      // Go writes its own slices.
      {"go", true, "slice", "integer", "fmt.Println(xs)"},
      // The runtime forms join the elements by blanks between brackets.
      {"java", false, "slice", "integer",
       R"(Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("character", "paste0", new Object[]{"[", )"
       R"(Zdr.rCall("character", "paste", new Object[]{xs}), "]"})}))"},
      {"c", false, "slice", "string",
       R"(r_call("runtime", "print", (RValue[]){r_call("character", "paste0", (RValue[]){r_str("["), )"
       R"(r_call("character", "paste", (RValue[]){xs}, 1), r_str("]")}, 3)}, 1))"},
      // A value that is no slice prints as before.
      {"java", false, "integer", "", R"(Zdr.rCall("runtime", "print", new Object[]{xs}))"},
  };
  for (const Row& r : rows) {
    std::string got = Emit(r.target, r.native, r.kind, r.element);
    if (r.want.starts_with("ERROR: ")) got = got.substr(0, r.want.size());
    EXPECT_EQ(got, r.want) << r.target << (r.native ? " native " : " runtime ") << r.kind << " of " << r.element;
  }
  // A list of a program of another source prints in the target's words.
  EXPECT_EQ(Emit("python", true, "slice", "integer", "python"), "print(xs)");
}

}  // namespace
}  // namespace qm
