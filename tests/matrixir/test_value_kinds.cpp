// Whether the source holds a printed value as an integer or as a float, as
// the canonicaliser marks it on the value's event ("value_kind"): declared
// integer types, integer literals and arithmetic that keeps them, Python's
// true division and compound assignments that add a float. R's numbers are
// doubles, whatever their literal says: no mark.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "matrixir/canonicalize.h"

namespace qm::matrixir {
namespace {

// The mark on the last event reading the name `name`.
std::string PrintedKind(const std::string& language, const std::string& code, const std::string& name) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string kind = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    auto read = e.Fields.find("name");
    if (e.StructureKind != "identifier" || read == e.Fields.end() || read->second != name) continue;
    auto mark = e.Fields.find("value_kind");
    kind = mark == e.Fields.end() ? "" : mark->second;
  }
  return kind;
}

TEST(ValueKinds, PrintedValuesCarryTheSourcesIntegerOrFloat) {
  struct Case {
    const char* language;
    const char* code;
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"c", "int main(void) {\n    int n = 25164150;\n    printf(\"%d\\n\", n);\n    return 0;\n}\n", "n", "integer"},
      {"c", "int main(void) {\n    double d = 3;\n    printf(\"%g\\n\", d);\n    return 0;\n}\n", "d", "float"},
      {"python", "steps = 0\nwhile steps < 3:\n    steps += 1\nprint(steps)\n", "steps", "integer"},
      // A count that adds a float holds floats from then on: a float where
      // that addition runs before the print on every path, else of no kind
      // known (after a loop that may not run, in a branch, after a
      // statement that may make it an integer again).
      {"python", "total = 0\ntotal += 0.5\nprint(total)\n", "total", "float"},
      {"python", "t = 0\nfor i in range(1, 5):\n    t = t + i * 2.5\n    print(t)\n", "t", "float"},
      {"python", "t = 0\nfor i in range(1, 5):\n    t = t + i * 2.5\n    print(\"i=\", end=\"\")\n    print(\"sum:\", t, end=\" \")\n", "t", "float"},
      {"python", "t = 0\nfor i in range(1, 5):\n    t = t + i * 2.5\n    if i > 2:\n        print(t)\n", "t",
       "float"},
      {"python", "t = 0\nfor i in range(n):\n    t = t + 2.5\nprint(t)\n", "t", ""},
      {"python", "t = 0\nfor i in range(1, 5):\n    print(t)\n    t = t + 2.5\n", "t", ""},
      {"python", "t = 0\nif c:\n    t += 0.5\nelse:\n    print(t)\n", "t", ""},
      {"python", "t = 0\nt += 0.5\nt = len(s)\nprint(t)\n", "t", ""},
      {"python", "z = 1\nfor i in range(3):\n    w = z + 1\n    z = 2.5\nprint(w)\n", "w", ""},
      {"python", "t = 0\nt += 0.5\nfor t in range(3):\n    pass\nprint(t)\n", "t", ""},
      // A function's own t, not the top level's.
      {"python", "t = 0\nt += 0.5\ndef f():\n    t = 1\n    print(t)\n", "t", "integer"},
      // What is added must be a float whatever the count holds.
      {"python", "t = 0\nt = t + f(2)\nprint(t)\n", "t", ""},
      {"python", "half = 7 / 2\nprint(half)\n", "half", "float"},
      // Python's "/" gives a float whatever its operands hold: a sum of a
      // list, a function's result; the terms bind from the left, so a
      // product after the division is a float only where its factor is one.
      {"python", "v = [4, 1, 6]\nmean = sum(v) / len(v)\nprint(mean)\n", "mean", "float"},
      {"python", "v = [4, 1, 6]\nq = -(sum(v) + 1) / g(v)[0] ** 2\nprint(q)\n", "q", "float"},
      {"python", "v = [4, 1, 6]\nq = sum(v) / 2 * max(v)\nprint(q)\n", "q", ""},
      {"python", "v = [4, 1, 6]\nq = sum(v) / 2 + max(v)\nprint(q)\n", "q", ""},
      {"python", "v = [4, 1, 6]\nq = sum(v) // 2\nprint(q)\n", "q", ""},
      {"python", "v = [4, 1, 6]\nq = sum(v) / 2 if v else None\nprint(q)\n", "q", ""},
      {"python", "x = 1\nx /= 2\nprint(x)\n", "x", "float"},
      // A power of a float is a float; of integers it is one only for an
      // exponent not negative, which the reading cannot tell.
      {"python", "r = 0.5\np = 2 * r ** 3\nprint(p)\n", "p", "float"},
      {"python", "n = 2\np = n ** -1\nprint(p)\n", "p", ""},
      // A function of the program's own named double gives no float.
      {"python", "double = lambda x: x * 2\ny = double(4)\nprint(y)\n", "y", ""},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        long t = 4;\n"
       "        System.out.println(t);\n    }\n}\n",
       "t", "integer"},
      {"r", "x <- 3\nprint(x)\n", "x", ""},
      // A pointer holds no number: char * is a text, though char alone is
      // an integer; a pointer to int is no integer either.
      {"c", "int main(void) {\n    char *s = \"bob\";\n    printf(\"%s\\n\", s);\n    return 0;\n}\n", "s", ""},
      {"c", "int main(void) {\n    const char* s = \"a\";\n    puts(s);\n    return 0;\n}\n", "s", ""},
      {"cpp", "int main() {\n    int v = 2;\n    int *p = &v;\n    printf(\"%d\\n\", *p);\n    return 0;\n}\n", "p", ""},
      {"c", "int main(void) {\n    char c = 65;\n    printf(\"%d\\n\", c);\n    return 0;\n}\n", "c", "integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrintedKind(c.language, c.code, c.name), c.want) << c.language << ":\n" << c.code;
  }
}

// The mark on the last call of the function `callee`.
std::string CallKind(const std::string& language, const std::string& code, const std::string& callee) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string kind = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    if (e.StructureKind != "call") continue;
    for (const auto& role : e.Roles) {
      if (role.Role != "callee") continue;
      for (const CanonicalSemanticEvent& named : program->SemanticEvents) {
        auto name = named.Fields.find("name");
        if (named.ID != role.ChildNodeID || name == named.Fields.end() || name->second != callee) continue;
        auto mark = e.Fields.find("value_kind");
        kind = mark == e.Fields.end() ? "" : mark->second;
      }
    }
  }
  return kind;
}

// A call of a Python function gives what its returns give where its
// parameters hold the arguments' kinds; a built-in number function gives
// what Python's does.
TEST(ValueKinds, PythonCallsGiveTheKindTheirReturnsGive) {
  struct Case {
    const char* code;
    const char* callee;
    const char* want;
  };
  // Its cases print the call their callee names.
  static constexpr const char* kTotal =
      "def total(f, n):\n    s = 0\n    i = 1\n    while i <= n:\n        s = s + f(i)\n        i = i + 1\n"
      "    return s\n\ndef half(x):\n    return x / 2\n\ndef sq(x):\n    return x * x\n\nxs = [1, 2]\n";
  const Case cases[] = {
      {"def area(w, h):\n    return w * h\n\nprint(area(3, 4))\n", "area", "integer"},
      {"def area(w, h):\n    return w * h\n\nprint(area(2.5, 2))\n", "area", "float"},
      {"def bump(x):\n    return -x ** 2 + 1\n\nprint(bump(1.5))\n", "bump", "float"},
      // A parameter the body assigns holds what it is given no longer.
      {"def grow(x):\n    x = x * 1.5\n    return x\n\nprint(grow(2))\n", "grow", ""},
      {"def grow(x):\n    x += 0.5\n    return x\n\nprint(grow(2))\n", "grow", ""},
      // Returns of two kinds, a bare return, a named argument: not known.
      {"def pick(x):\n    if x > 0:\n        return 1\n    return 2.5\n\nprint(pick(1))\n", "pick", ""},
      {"def pick(x):\n    if x > 0:\n        return\n    return x\n\nprint(pick(1))\n", "pick", ""},
      {"def area(w, h):\n    return w * h\n\nprint(area(w=3, h=4))\n", "area", ""},
      // A return after a nested function belongs to the outer one.
      {"def outer(a):\n    def inner(b):\n        return b\n    return a * 2.5\n\nprint(outer(1))\n", "outer",
       "float"},
      // A function calling itself with arguments of its parameters' kinds.
      {"def fact(n):\n    if n <= 1:\n        return 1\n    return n * fact(n - 1)\n\nprint(fact(10))\n", "fact",
       "integer"},
      // With a float where the parameter held an integer: not known.
      {"def f(n):\n    if n < 1:\n        return 1\n    return f(n / 2) * 2\n\nprint(f(8))\n", "f", ""},
      {"import math\nprint(math.sqrt(16))\n", "math.sqrt", "float"},
      {"print(round(2.5))\n", "round", "integer"},
      {"print(round(0.125, 2))\n", "round", "float"},
      {"print(abs(-3))\n", "abs", "integer"},
      // A function of the program's own named like a built-in.
      {"def abs(x):\n    return x * 0.5\n\nprint(abs(4))\n", "abs", "float"},
      // A function passed as an argument gives, where the callee calls it,
      // what its own returns give.
      {"def apply(f, v):\n    return f(v)\n\ndef half(x):\n    return x / 2\n\nprint(apply(half, 4))\n", "apply",
       "float"},
      {"def apply(f, v):\n    return f(v)\n\ndef twice(f, v):\n    return apply(f, apply(f, v))\n\n"
       "def sq(x):\n    return x * x\n\nprint(twice(sq, 3))\n",
       "twice", "integer"},
      // A count that adds a float in a loop: a float where the loop's first
      // test holds on the numbers the call gives, the count's first value
      // where it fails, unknown where it may or may not run.
      {kTotal, "total(half, 3)", "float"},
      {kTotal, "total(half, 0)", "integer"},
      {kTotal, "total(half, len(xs))", ""},
      {kTotal, "total(sq, 3)", "integer"},
  };
  for (const Case& c : cases) {
    if (c.code != kTotal) {
      EXPECT_EQ(CallKind("python", c.code, c.callee), c.want) << c.code;
      continue;
    }
    EXPECT_EQ(CallKind("python", std::string(c.code) + "print(" + c.callee + ")\n", "total"), c.want) << c.callee;
  }
}

// The operation marked on the last "/" of the program ("" for none).
std::string LastDivision(const std::string& language, const std::string& code) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string operation = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    if (e.StructureKind != "binary" || e.Text != "/") continue;
    auto mark = e.Fields.find("operation_id");
    operation = mark == e.Fields.end() ? "" : mark->second;
  }
  return operation;
}

// An array's element, a function's result and a cast carry the kind their
// declaration gives: "/" between integers truncates, a cast to double does not.
TEST(ValueKinds, ElementsResultsAndCastsDecideDivision) {
  struct Case {
    const char* language;
    const char* code;
    const char* want;
  };
  const Case cases[] = {
      {"c", "int main(void) {\n    int xs[] = {7, 9};\n    printf(\"%d\\n\", xs[1] / 2);\n    return 0;\n}\n",
       "numeric.div.trunc"},
      // A store into an element declares nothing: the elements stay integers.
      {"c",
       "int main(void) {\n    int xs[] = {7, 9};\n    xs[0] = 3;\n    printf(\"%d\\n\", xs[1] / 2);\n"
       "    return 0;\n}\n",
       "numeric.div.trunc"},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        double[] ys = {1.5, 2.5};\n"
       "        System.out.println(ys[1] / 2);\n    }\n}\n",
       ""},
      {"c",
       "int twice(int a) {\n    return a * 2;\n}\n\nint main(void) {\n    int n = 5;\n"
       "    printf(\"%d\\n\", twice(n) / 4);\n    return 0;\n}\n",
       "numeric.div.trunc"},
      {"c",
       "double half(int a) {\n    return a / 2.0;\n}\n\nint main(void) {\n    int n = 5;\n"
       "    printf(\"%g\\n\", half(n) / 4);\n    return 0;\n}\n",
       ""},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        int a = 7;\n        int b = 2;\n"
       "        System.out.println(((double) (a)) / b);\n    }\n}\n",
       ""},
      // A loop's element declared with its type holds that type's values.
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        int[] xs = {12, 4};\n"
       "        for (int v : xs) {\n            System.out.println(v / 7);\n        }\n    }\n}\n",
       "numeric.div.trunc"},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        double[] ys = {1.5, 2.5};\n"
       "        for (double v : ys) {\n            System.out.println(v / 2);\n        }\n    }\n}\n",
       ""},
      {"cpp",
       "#include <iostream>\n#include <vector>\nint main() {\n    std::vector<int> xs = {7, 9};\n"
       "    for (const int& v : xs) {\n        std::cout << v / 2 << std::endl;\n    }\n    return 0;\n}\n",
       "numeric.div.trunc"},
      // A list's element read with get is of the type argument's kind; a
      // boxed Integer is an integer.
      {"java",
       "import java.util.*;\n\npublic class Main {\n    public static void main(String[] args) {\n"
       "        List<Integer> ys = new ArrayList<>();\n        ys.add(-5);\n"
       "        System.out.println(ys.get(0) / 3);\n    }\n}\n",
       "numeric.div.trunc"},
      {"java",
       "import java.util.*;\n\npublic class Main {\n    public static void main(String[] args) {\n"
       "        List<Integer> ys = new ArrayList<>();\n        ys.add(7);\n"
       "        for (int i = 0; i < ys.size(); i++) {\n            System.out.println(ys.get(i) / 2);\n"
       "        }\n    }\n}\n",
       "numeric.div.trunc"},
      {"java",
       "import java.util.*;\n\npublic class Main {\n    static int half(List<Integer> xs) {\n"
       "        return xs.get(0) / 2;\n    }\n\n    public static void main(String[] args) {\n"
       "        System.out.println(half(List.of(7)));\n    }\n}\n",
       "numeric.div.trunc"},
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        Integer w = -9;\n"
       "        System.out.println(w / 4);\n    }\n}\n",
       "numeric.div.trunc"},
      {"java",
       "import java.util.*;\n\npublic class Main {\n    public static void main(String[] args) {\n"
       "        List<Double> ds = new ArrayList<>();\n        ds.add(4.5);\n"
       "        System.out.println(ds.get(0) / 2);\n    }\n}\n",
       ""},
      {"kotlin",
       "fun main() {\n    val ys: List<Int> = listOf(7, 9)\n    println(ys[1] / 2)\n}\n",
       "numeric.div.trunc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastDivision(c.language, c.code), c.want) << c.language << ":\n" << c.code;
  }
}

// A name's kind is the one the function holding the statement declares it
// with, then an enclosing function's, then the program's top level's: an
// integer local of main divides as an integer beside another function's
// text parameter of the same name. A name declared with two kinds in one
// function stays of unknown kind there.
TEST(ValueKinds, EachFunctionDeclaresItsOwnNames) {
  struct Case {
    const char* language;
    const char* code;
    const char* want;
  };
  const Case cases[] = {
      {"java",
       "public class Main {\n    static String label(String p0) {\n        return p0 + \"-\";\n    }\n\n"
       "    public static void main(String[] args) {\n        int p0 = 5;\n"
       "        System.out.println(\"\" + (p0 * 7 / 4));\n    }\n}\n",
       "numeric.div.trunc"},
      // main, read after the functions that follow it, divides its own
      // double.
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        double p0 = 5;\n"
       "        System.out.println(p0 / 2);\n    }\n\n    static int half(int p0) {\n"
       "        return p0 / 2;\n    }\n}\n",
       ""},
      {"java",
       "public class Main {\n    static double half(double p0) {\n        return p0 / 2;\n    }\n\n"
       "    public static void main(String[] args) {\n        int p0 = 5;\n        System.out.println(p0 / 2);\n"
       "    }\n}\n",
       "numeric.div.trunc"},
      // Declared int and double in blocks of one function: no kind known.
      {"java",
       "public class Main {\n    public static void main(String[] args) {\n        if (args.length > 9) {\n"
       "            double p0 = 2.5;\n            System.out.println(p0);\n        }\n        int p0 = 5;\n"
       "        System.out.println(p0 / 2);\n    }\n}\n",
       ""},
      {"c",
       "#include <stdio.h>\nvoid label(const char *p0) {\n    printf(\"%s\\n\", p0);\n}\n"
       "int main(void) {\n    int p0 = 5;\n    printf(\"%d\\n\", p0 * 7 / 4);\n    return 0;\n}\n",
       "numeric.div.trunc"},
      // A header whose body opens on the next line.
      {"c",
       "#include <stdio.h>\nvoid label(const char *p0)\n{\n    printf(\"%s\\n\", p0);\n}\n"
       "int main(void)\n{\n    int p0 = 5;\n    printf(\"%d\\n\", p0 * 7 / 4);\n    return 0;\n}\n",
       "numeric.div.trunc"},
      // A global of the top level read by a function beside another
      // function's text parameter of its name.
      {"c",
       "#include <stdio.h>\nint n = 7;\nvoid label(const char *n) {\n    printf(\"%s\\n\", n);\n}\n"
       "int half(void) {\n    return n / 2;\n}\nint main(void) {\n    printf(\"%d\\n\", half());\n"
       "    return 0;\n}\n",
       "numeric.div.trunc"},
      {"csharp",
       "using System;\nclass Program {\n    static string Label(string p0) {\n        return p0 + \"-\";\n"
       "    }\n    static void Main() {\n        int p0 = 5;\n        Console.WriteLine(p0 * 7 / 4);\n    }\n}\n",
       "numeric.div.trunc"},
      {"kotlin",
       "fun label(p0: String): String = p0 + \"-\"\n\nfun main() {\n    val p0 = 5\n    println(p0 * 7 / 4)\n}\n",
       "numeric.div.trunc"},
      {"go",
       "package main\n\nimport \"fmt\"\n\nfunc label(p0 string) string {\n\treturn p0 + \"-\"\n}\n\n"
       "func main() {\n\tp0 := 5\n\tfmt.Println(p0 * 7 / 4)\n}\n",
       "numeric.div.trunc"},
      {"rust",
       "fn label(p0: &str) -> String {\n    format!(\"{}-\", p0)\n}\n\nfn main() {\n    let p0: i32 = 5;\n"
       "    println!(\"{}\", p0 * 7 / 4);\n}\n",
       "numeric.div.trunc"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastDivision(c.language, c.code), c.want) << c.language << ":\n" << c.code;
  }
  // Python: the kind a print reads in a function, in a function inside it
  // and at the top level, beside a function giving the name a text.
  struct Printed {
    const char* code;
    const char* want;
  };
  const Printed printed[] = {
      {"def f():\n    n = \"ab\"\n    print(n)\n\ndef g():\n    n = 3\n    print(n)\n\ng()\n", "integer"},
      {"def f():\n    n = \"ab\"\n    print(n)\n\nn = 3\nprint(n)\n", "integer"},
      {"n = \"ab\"\n\ndef outer():\n    n = 3\n\n    def inner():\n        print(n)\n\n    inner()\n\nouter()\n",
       "integer"},
      {"def g():\n    n = 3\n\ndef f():\n    n = 3\n    n = \"ab\"\n    print(n)\n\nf()\n", ""},
  };
  for (const Printed& c : printed) EXPECT_EQ(PrintedKind("python", c.code, "n"), c.want) << c.code;
}

// The kind marked on the last "/" of the program ("" for none).
std::string LastDivisionKind(const std::string& language, const std::string& code) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string kind = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    if (e.StructureKind != "binary" || e.Text != "/") continue;
    auto mark = e.Fields.find("value_kind");
    kind = mark == e.Fields.end() ? "" : mark->second;
  }
  return kind;
}

// A quotient printed as it stands: Python's is a float whatever its
// operands hold (a sum of a list printed with its seventeen digits, not a
// number of unknown kind's fifteen); where "/" of operands of unknown kind
// may truncate, the kind stays unknown.
TEST(ValueKinds, PythonQuotientsAreFloats) {
  struct Case {
    const char* language;
    const char* code;
    const char* want;
  };
  const Case cases[] = {
      {"python", "v = [4, 1, 6]\nprint(sum(v) / len(v))\n", "float"},
      {"python", "def f(x):\n    return x\n\nprint(f(g) / f(h))\n", "float"},
      {"python", "print(7 / 7)\n", "float"},
      {"java",
       "public class Main {\n    static int f() { return 3; }\n    public static void main(String[] args) {\n"
       "        System.out.println(Math.abs(f()) / 2);\n    }\n}\n",
       ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastDivisionKind(c.language, c.code), c.want) << c.language << ":\n" << c.code;
  }
}

// The width mark ("value_bits") on the last binary operation of the
// program: "32" where the float it gives is 32 bits wide.
std::string LastOperationBits(const std::string& language, const std::string& code) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << program.error().Text();
  if (!program.ok()) return "?";
  std::string bits = "?";
  for (const CanonicalSemanticEvent& e : program->SemanticEvents) {
    if (e.StructureKind != "binary") continue;
    auto mark = e.Fields.find("value_bits");
    bits = mark == e.Fields.end() ? "" : mark->second;
  }
  return bits;
}

// A float declared 32 bits wide stays so through arithmetic with integers,
// with its own kind and with a literal that takes its type (Rust, Go); a
// double literal of Java makes the result a double.
TEST(ValueKinds, SingleFloatsCarryTheirWidth) {
  struct Case {
    const char* language;
    const char* statements;
    const char* want;
  };
  const Case cases[] = {
      {"java", "float f = 0.1f;\n        System.out.println(f * 3);", "32"},
      {"java", "float f = 0.1f;\n        float g = 2f;\n        System.out.println(f / g);", "32"},
      {"java", "float f = 0.1f;\n        System.out.println(f * 3.0);", ""},
      {"java", "double d = 0.1;\n        System.out.println(d * 3);", ""},
      {"java", "float f = 0.1f;\n        float g = f + 1;\n        System.out.println(g - f);", "32"},
      {"java", "float f = 0.1f;\n        double g = f + 1;\n        System.out.println(g - f);", ""},
      {"rust", "let f: f32 = 0.1;\n    println!(\"{}\", f * 3.0);", "32"},
      {"rust", "let d: f64 = 0.1;\n    println!(\"{}\", d * 3.0);", ""},
      {"go", "var f float32 = 0.1\n\tfmt.Println(f * 3.0)", "32"},
  };
  for (const Case& c : cases) {
    std::string code;
    if (std::string(c.language) == "java") {
      code = std::string("public class Main {\n    public static void main(String[] args) {\n        ") + c.statements +
             "\n    }\n}\n";
    } else if (std::string(c.language) == "rust") {
      code = std::string("fn main() {\n    ") + c.statements + "\n}\n";
    } else {
      code = std::string("package main\n\nimport \"fmt\"\n\nfunc main() {\n\t") + c.statements + "\n}\n";
    }
    EXPECT_EQ(LastOperationBits(c.language, code), c.want) << c.language << ":\n" << code;
  }
}

// Reads each Python program of `cases` into its canonical text: one with a
// wanted text holds it there; one without is refused or keeps its str, never
// read as a value's text.
template <typename Case, std::size_t N>
void ExpectPythonStrTexts(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    auto program = Canonicalize("python", c.code);
    if (std::string(c.want).empty()) {
      EXPECT_FALSE(program.ok() && program->R.find("str(") == std::string::npos &&
                   program->R.find("as.character") == std::string::npos)
          << c.code << program->R;
      continue;
    }
    ASSERT_TRUE(program.ok()) << c.code << ": " << program.error().Text();
    EXPECT_NE(program->R.find(c.want), std::string::npos) << c.code << "\n" << program->R;
  }
}

// Python's str of a truth value joined to a text by + writes True or False,
// as a filled-in f-string does: the canonical text joins the value itself.
// Where a binding of the name gives another value, or the call is an
// operand of something tighter than +, str stays refused (R would write
// TRUE, 2.5 or a product of texts).
TEST(ValueKinds, PythonStrOfATruthValueJoinedByPlusIsTheValue) {
  struct Case {
    const char* code;
    const char* want;  // the canonical print; empty: refused
  };
  const Case cases[] = {
      {"f = 3 > 2\nprint(\"f=\" + str(f))\n", "print(paste0(\"f=\", (f)))"},
      {"f = not (1 == 2)\nprint(str(f) + \"!\")\n", "print(paste0((f), \"!\"))"},
      {"print(\"a\" + str(2 <= 1))\n", "print(paste0(\"a\", (2 <= 1)))"},
      {"print(\"a\" + str(True))\n", "print(paste0(\"a\", (TRUE)))"},
      {"f = 3 > 2\nf = 2.5\nprint(\"f=\" + str(f))\n", ""},
      {"f = 3 > 2\nfor f in xs:\n    print(\"f=\" + str(f))\n", ""},
      {"f = 3 > 2\nf += 1\nprint(\"f=\" + str(f))\n", ""},
      {"f = 3 > 2\ndef g(f):\n    return \"f=\" + str(f)\nprint(g(1.5))\n", ""},
      {"f = 3 > 2\nprint(\"f=\" + str(f) * 2)\n", ""},
      {"f = a > 2 and b\nprint(\"f=\" + str(f))\n", ""},
      {"f = 3 > 2\nprint(str(f))\n", ""},
  };
  ExpectPythonStrTexts(cases);
}

// Python's str of a number the program shows to be an integer or a float
// is its text (the writers give a float's repr): a floor quotient keeps its
// operands' kind, and a call of the program's function gives what its
// returns give, those inside its blocks too, read at the top level where
// every function above is whole. Where the returns differ or one may give
// None, str stays refused.
TEST(ValueKinds, PythonStrOfANumberTheProgramShowsIsItsText) {
  struct Case {
    const char* code;
    const char* want;  // the canonical text's join; empty: refused
  };
  const Case cases[] = {
      {"n = 7 // 2\nprint(\"n=\" + str(n))\n", "paste0(\"n=\", as.character(n))"},
      {"print(\"q\" + str((-2) // 5))\n", "paste0(\"q\", as.character((-2) %/% 5))"},
      {"x = 7.5 // 2\nprint(\"x=\" + str(x))\n", "paste0(\"x=\", as.character(x))"},
      {"n = 1\nn = n + n // 3\nprint(\"n=\" + str(n))\n", "paste0(\"n=\", as.character(n))"},
      {"def pick(p, q):\n    t = p\n    if q > 6:\n        return t\n    return t // 5 * 0 + t\n\n"
       "n = pick(3, 4)\nprint(\"n=\" + str(n))\n",
       "paste0(\"n=\", as.character(n))"},
      {"def pick(p, q):\n    t = p\n    if q > 6:\n        return t\n    return t // 5 * 0 + t\n\n"
       "print(\"n=\" + str(pick(3, 4)))\n",
       "paste0(\"n=\", as.character(pick(3, 4)))"},
      {"def pick(p):\n    t = p\n    if p > 6:\n        return t * 1.5\n    return t\n\nn = pick(3)\n"
       "print(\"n=\" + str(n))\n",
       ""},
      {"def pick(p):\n    t = p\n    if p > 6:\n        return t * 1.5\n    return t\n\n"
       "print(\"n=\" + str(pick(3)))\n",
       ""},
      {"def pick(p):\n    t = p\n    if p > 1:\n        return t\n\nn = pick(3)\nprint(\"n=\" + str(n))\n", ""},
      {"n = 7 // 2\nn = 2.5\nprint(\"n=\" + str(n))\n", ""},
      // A statement in a loop may run after the loop's later statements:
      // the second pass of this one adds 1 to 2.5.
      {"z = 1\nfor i in range(3):\n    w = z + 1\n    z = 2.5\nprint(\"w=\" + str(w))\n", ""},
      {"def f(a):\n    return a + 1\n\nx = 1\nwhile x < 3:\n    y = f(x)\n    x = x + 0.5\n"
       "print(\"y=\" + str(y))\n",
       ""},
      {"z = 1\nfor i in range(3):\n    w = z + 1\n    z = 2\nprint(\"w=\" + str(w))\n", "paste0(\"w=\", as.character(w))"},
  };
  ExpectPythonStrTexts(cases);
}

}  // namespace
}  // namespace qm::matrixir
