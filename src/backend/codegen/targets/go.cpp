// The Go target: statements in braces, runtime values of type any, the exact
// integer run time after its prelude, its let-expression a function literal
// called in place.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "backend/semantic/exact_integer.h"
#include "support/format.h"

namespace qm::embedded {
// Supplies the descriptor from which Go source is written: a constant table of text patterns,
// whose $1, $2 and so on stand for operands, plus a few functions for forms that depend on a list
// of bindings, helpers or parameters. Those functions write let-expressions, the import block and
// function types, and the table holds their addresses. Much of the rest is Go helper source in
// string constants, set beside the call patterns that use it, so a helper's function name and its
// pattern have to change together. The table is constant and shares no mutable state; GoTarget()
// hands it out by reference.
std::string_view prelude_go();
}

namespace qm::targets {
namespace {

// The first two sets also stand in the Java target's list, so a name added to either reaches both
// targets. The third is what sets Go's list apart from Java's.
constexpr Words kGoRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeGoPythonNames};
// The predicate classes are shared with Java in the same way, while Java completes its list with a
// set of its own.
constexpr Words kGoRuntimeClassSets[] = {kRuntimePredicateClasses, kRuntimeGoPythonClasses};

// The descriptor's prelude entry holds this function's address beside that of prelude_go. The text
// is a std::string made at the call, which a constexpr table could not hold, whereas a function
// pointer can stand in one.
std::string goPreludeTail() { return integerGoPrelude(); }

// A binding is declared and marked used: Go refuses a local never read.
std::string goLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  // A Go declaration is a statement and cannot stand inside an expression, so the bindings go into
  // the body of a function literal. With a bound to 1 and the result a, the whole text is func()
  // any { var a any = 1; _ = a; return a }().
  std::string out = "func() any { ";
  for (const valueBinding& v : bindings) {
    // The bindings keep their order, since a later value may read an earlier name. One without a
    // name is written as a bare statement, run for its effect. The type any is spelled out because
    // var a = 1 would declare an int, and the variable could then hold no other kind of runtime
    // value.
    out += v.Name.empty() ? v.Value + "; " : "var " + v.Name + " any = " + v.Value + "; _ = " + v.Name + "; ";
  }
  // The last pair of parentheses calls the literal on the spot, which makes the text a single
  // expression of type any. A return inside it leaves only the literal, not the function around
  // it.
  return out + "return " + std::string(result) + " }()";
}

// The head of a native Go text: Go refuses an unused import, so each
// package is imported only when the text uses it.
std::string goNativePrefix(std::string_view body, const std::vector<std::string>& helpers) {
  // Helpers are searched together with the body because they bring needs of their own. kGoOrder,
  // for example, calls sort.SliceStable and fmt.Sprintf, so a body that does no more than call
  // uastSorted still needs both packages imported.
  const std::string scanned = std::string(body) + Join(helpers, "\n");
  std::string imports;
  // Only these five packages can be imported. A pattern or helper that starts to use another one
  // needs it added here, or the program fails to compile on an undefined name. The list is
  // alphabetical, and the import block comes out in the same order.
  for (std::string_view package : {"fmt", "math", "sort", "strconv", "strings"}) {
    // The search is for the package name with its dot: math.Floor(x) brings in math, while a
    // variable called mathematics does not. Each package is tested once, so it is imported once
    // however often the text uses it.
    if (scanned.find(std::string(package) + ".") != std::string::npos) {
      imports += "    \"" + std::string(package) + "\"\n";
    }
  }
  // With no package found there is no import block, and the text opens with the package clause and
  // a blank line.
  if (imports.empty()) return "package main\n\n";
  // Go wants the imports after the package clause and before any other declaration, so this head
  // has to stand in front of both the helpers and the body.
  return "package main\n\nimport (\n" + imports + ")\n\n";
}

// An inlined call's typed expansion: numbers are float64.
Result<std::string> goTypedLet(targetGen&, const std::vector<valueBinding>& lets, std::string_view result,
                               bool numeric) {
  // The literal returns float64 whatever numeric says, because that flag settles only the types of
  // the bindings. A result that is no number would be refused by the Go compiler. Neither kind of
  // binding makes this function return an error.
  std::string out = "func() float64 { ";
  for (const valueBinding& v : lets) {
    // An unnamed binding has nothing to declare or to mark as read. Its value becomes a statement
    // at its own place among the others, so effects keep their order.
    if (v.Name.empty()) {
      out += v.Value + "; ";
      continue;
    }
    // The type has to be named for numbers: var a = 2 declares an int, and a * x with a float64 x
    // is then refused. With numeric set, a bound to 2 gives var a float64 = 2; _ = a. Without it
    // Go infers the type from the value, so a text becomes a string variable.
    out += "var " + v.Name + (numeric ? " float64 = " : " = ") + v.Value + "; _ = " + v.Name + "; ";
  }
  // Called in place like the literal of goLet, but the value is a float64 and can enter arithmetic
  // without a type assertion.
  return out + "return " + std::string(result) + " }()";
}

// A parameter holding a function of numbers.
std::string goFunctionType(std::size_t arity) { return "func(" + Join(std::vector<std::string>(arity, "float64"), ", ") + ") float64"; }

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kGoSnapshot =
    "func $1"
    "(value any) any { if value == nil { return []any{} }; if items, ok := value.([]any); ok { copied := "
    "make([]any, len(items)); copy(copied, items); return copied }; return []any{value} }\n";

// Go: one helper over any slice. Texts compare as texts and numbers as
// numbers; a slice holding both (which no native vector does) stops the
// program at the comparison.
constexpr std::string_view kGoOrder =
    "func uastLess(a, b any) bool {\n"
    "\tswitch x := a.(type) {\n"
    "\tcase string:\n"
    "\t\treturn x < b.(string)\n"
    "\tcase float64:\n"
    "\t\treturn x < b.(float64)\n"
    "\tcase bool:\n"
    "\t\treturn !x && b.(bool)\n"
    "\t}\n"
    "\tpanic(fmt.Sprintf(\"cannot order %v\", a))\n"
    "}\n"
    "\n"
    "func uastSorted[T any](v []T, decreasing bool) []T {\n"
    "\tout := append([]T{}, v...)\n"
    "\tsort.SliceStable(out, func(i, j int) bool {\n"
    "\t\tif decreasing {\n"
    "\t\t\treturn uastLess(any(out[j]), any(out[i]))\n"
    "\t\t}\n"
    "\t\treturn uastLess(any(out[i]), any(out[j]))\n"
    "\t})\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastReversed[T any](v []T) []T {\n"
    "\tout := make([]T, len(v))\n"
    "\tfor i, x := range v {\n"
    "\t\tout[len(v)-1-i] = x\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

// Joins the values with sep between them, so one value gets no separator and none at all gives an
// empty text. Numbers are cut to 15 significant digits, which hides the noise of binary fractions:
// 0.1 + 0.2 is written 0.3. Only float64 takes that path; an int falls to the default case and is
// written by fmt.Sprint. The pattern uastPaste(""$1) has no comma of its own, so $1 has to begin
// with one when there are values. uastPasteEach in kGoEach calls this function and needs its text
// in the program too.
constexpr std::string_view kGoPaste =
    "func uastPaste(sep string, values ...any) string {\n"
    "\tout := \"\"\n"
    "\tfor i, v := range values {\n"
    "\t\tif i > 0 {\n"
    "\t\t\tout += sep\n"
    "\t\t}\n"
    "\t\tswitch x := v.(type) {\n"
    "\t\tcase bool:\n"
    "\t\t\tif x {\n"
    "\t\t\t\tout += \"TRUE\"\n"
    "\t\t\t} else {\n"
    "\t\t\t\tout += \"FALSE\"\n"
    "\t\t\t}\n"
    "\t\tcase float64:\n"
    "\t\t\tout += fmt.Sprintf(\"%.15g\", x)\n"
    "\t\tdefault:\n"
    "\t\t\tout += fmt.Sprint(x)\n"
    "\t\t}\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

// Membership: Go's vectors are []float64, []string of texts, or []any where
// they mix texts with other values.
constexpr std::string_view kGoMember =
    "func uastIn(x any, v any) bool {\n\tif n, ok := x.(int); ok {\n\t\tx = float64(n)\n\t}\n"
    "\tswitch s := v.(type) {\n\tcase []float64:\n\t\tfor _, y := range s {\n\t\t\tif any(y) == x "
    "{\n\t\t\t\treturn true\n\t\t\t}\n\t\t}\n\tcase []string:\n\t\tfor _, y := range s {\n"
    "\t\t\tif any(y) == x {\n\t\t\t\treturn true\n\t\t\t}\n\t\t}\n\tcase []any:\n\t\tfor _, y := "
    "range s {\n"
    "\t\t\tif y == x {\n\t\t\t\treturn true\n\t\t\t}\n\t\t}\n\t}\n\treturn false\n}\n";

constexpr std::string_view kGoSequences =
    "func uastSeqBy(from, to, by float64) []float64 {\n"
    "\tif by == 0 && from == to {\n"
    "\t\treturn []float64{from}\n"
    "\t}\n"
    "\tif by == 0 || (to-from)/by < 0 {\n"
    "\t\tpanic(\"wrong sign in 'by' argument\")\n"
    "\t}\n"
    "\tn := int(math.Floor((to-from)/by + 1e-10))\n"
    "\tout := make([]float64, n+1)\n"
    "\tfor i := range out {\n"
    "\t\tx := from + float64(i)*by\n"
    "\t\tif (by > 0 && x > to) || (by < 0 && x < to) {\n"
    "\t\t\tx = to\n"
    "\t\t}\n"
    "\t\tout[i] = x\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastSeqTo(from, to float64) []float64 {\n"
    "\tif from <= to {\n"
    "\t\treturn uastSeqBy(from, to, 1)\n"
    "\t}\n"
    "\treturn uastSeqBy(from, to, -1)\n"
    "}\n"
    "\n"
    "func uastSeqLength(from, to, length float64) []float64 {\n"
    "\tif length < 0 {\n"
    "\t\tpanic(\"'length.out' must be a non-negative number\")\n"
    "\t}\n"
    "\tn := int(math.Ceil(length))\n"
    "\tout := make([]float64, n)\n"
    "\tby := (to - from) / float64(n-1)\n"
    "\tfor i := range out {\n"
    "\t\tout[i] = from + float64(i)*by\n"
    "\t}\n"
    "\tif n > 0 {\n"
    "\t\tout[0] = from\n"
    "\t}\n"
    "\tif n > 1 {\n"
    "\t\tout[n-1] = to\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastSeqLen(n float64) []float64 {\n"
    "\tout := []float64{}\n"
    "\tfor i := 1.0; i <= n; i++ {\n"
    "\t\tout = append(out, i)\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastRep[T any](x []T, times, each, length float64) []T {\n"
    "\te := int(each)\n"
    "\tbase := len(x) * e\n"
    "\tcount := base * int(times)\n"
    "\tif length >= 0 {\n"
    "\t\tcount = 0\n"
    "\t\tif base > 0 {\n"
    "\t\t\tcount = int(length)\n"
    "\t\t}\n"
    "\t}\n"
    "\tout := make([]T, count)\n"
    "\tfor i := range out {\n"
    "\t\tout[i] = x[(i%base)/e]\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

// Go exports a function by a capital first letter, so even names that otherwise agree need a row:
// sqrt has to become Sqrt before it fills $1 of the pattern math.$1($2). The name ceiling changes
// altogether and gives math.Ceil(x).
constexpr MathName kGoMathNames[] = {{"abs", "Abs", ""},     {"cos", "Cos", ""},     {"exp", "Exp", ""},
                                     {"log", "Log", ""},     {"sin", "Sin", ""},     {"tan", "Tan", ""},
                                     {"sqrt", "Sqrt", ""},   {"floor", "Floor", ""}, {"log10", "Log10", ""},
                                     {"ceiling", "Ceil", ""}};

// What the runtime form's format operation calls to read a value as its
// conversion reads it, where the runtime has no reader of its own.
constexpr std::string_view kGoFormatReaders = R"go(func uastRuntimeWhole(v any) int64 {
	switch x := v.(type) {
	case exactInteger:
		if x.signed {
			return x.signedValue()
		}
		return int64(x.raw)
	case string:
		for _, r := range x {
			return int64(r)
		}
		return 0
	}
	return int64(rNum(v))
}
)go";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Go writes its statements; a vector of texts keeps the slice type it
// is written with.
constexpr std::string_view kGoTypedVectors[] = {"[]string{", "[]any{", "[]bool{"};
// In the loop patterns $1 is the vector, $2 the item and $3 the index. Go ends a statement at a
// line that closes with a brace, so the else has to share the line of that brace. A range index is
// an int, hence float64($1) where a number is wanted. A vector is declared []float64 unless its
// text starts with one of kGoTypedVectors, where $3 takes the type: a vector written []string{"a"}
// is declared var v []string. The blank read _ = $1 satisfies Go's rule that a local has to be
// used.
constexpr StatementForms kGoStatements = {
    .elseLine = "} else {",
    .whileOpen = "for $1 {",
    .forEach = "for _, $2 := range $1 {",
    .forEachIndexed = "for $3, $2 := range $1 {",
    .runtimeIteration = "rIter($1)",
    .nativeIndexInHeader = true,
    .indexRuntime = "var $1 any = $2",
    .indexNumber = "float64($1)",
    .indexExactText = "strconv.Itoa($1)",
    .nativeEmptyReturn = "return 0",
    .vectorDeclaration = "var $1 []float64 = $2",
    .typedVectorPrefixes = kGoTypedVectors,
    .typedVectorDeclaration = "var $1 $3 = $2",
    .blankRead = "_ = $1",
    .nativeNull = "nil",
    .wholeNumberPoint = true,
    .declaration = "$1 := $2",
    .effect = "_ = $1",
    .effectAsIs = "fmt.Print",
    .strictConditions = true,
    .integerDigits = "int64($1)",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kGoRShown = R"uast(func uastRShown(s string) string {
	out := []byte{}
	for i := 0; i < len(s); i++ {
		c := s[i]
		switch c {
		case '"', '\\':
			out = append(out, '\\', c)
		case '\n':
			out = append(out, '\\', 'n')
		case '\t':
			out = append(out, '\\', 't')
		case '\r':
			out = append(out, '\\', 'r')
		case '\a':
			out = append(out, '\\', 'a')
		case '\b':
			out = append(out, '\\', 'b')
		case '\f':
			out = append(out, '\\', 'f')
		case '\v':
			out = append(out, '\\', 'v')
		default:
			if c < 32 || c == 127 {
				out = append(out, '\\', '0'+c>>6, '0'+(c>>3)&7, '0'+c&7)
			} else {
				out = append(out, c)
			}
		}
	}
	return string(out)
}
)uast";

// A held function is converted to any first, since Go allows a type assertion only on an interface
// value. The asserted type has to match the header in runtimeFunctions, or the call panics. Go
// works out constant expressions exactly, so 0.1 + 0.2 written as constants would give 0.3;
// roundedConstant returns a constant through a float64 function, so that arithmetic on the results
// rounds as it does at run time, to 0.30000000000000004. boundOperands passes $4 and $5 as
// arguments, so each is evaluated once even where $3 names its parameter several times.
constexpr ExpressionForms kGoExpressions = {
    .nativeInfinity = "math.Inf(1)",
    .nativeNaN = "math.NaN()",
    .runtimeInfinity = "math.Inf(1)",
    .runtimeNaN = "math.NaN()",
    .heldValueCall = "any($1).(func(...any) any)($2)",
    .numberOfRuntime = "rNum($1)",
    .runtimeOfNumber = "any($1)",
    .rShown = {"uastRShown($1)", "helper.native.r_shown", kGoRShown},
    .infixDoubles = true,
    .roundedConstant = "func() float64 { return $1 }()",
    .boundOperands = "func($1, $2 float64) float64 { return $3 }($4, $5)",
    .runtimeIndexesBySequence = true,
};

// The values element by element, each vector recycled to the longest, and
// texts joined by a separator.
constexpr std::string_view kGoEach =
    "func uastPasteEach(sep string, values ...any) []string {\n"
    "\tlists := [][]any{}\n"
    "\tfor _, v := range values {\n"
    "\t\titems := []any{}\n"
    "\t\tswitch x := v.(type) {\n"
    "\t\tcase []float64:\n"
    "\t\t\tfor _, e := range x {\n"
    "\t\t\t\titems = append(items, e)\n"
    "\t\t\t}\n"
    "\t\tcase []string:\n"
    "\t\t\tfor _, e := range x {\n"
    "\t\t\t\titems = append(items, e)\n"
    "\t\t\t}\n"
    "\t\tcase []bool:\n"
    "\t\t\tfor _, e := range x {\n"
    "\t\t\t\titems = append(items, e)\n"
    "\t\t\t}\n"
    "\t\tcase []any:\n"
    "\t\t\titems = x\n"
    "\t\tdefault:\n"
    "\t\t\titems = []any{x}\n"
    "\t\t}\n"
    "\t\tif len(items) > 0 {\n"
    "\t\t\tlists = append(lists, items)\n"
    "\t\t}\n"
    "\t}\n"
    "\tn := 0\n"
    "\tfor _, items := range lists {\n"
    "\t\tif len(items) > n {\n"
    "\t\t\tn = len(items)\n"
    "\t\t}\n"
    "\t}\n"
    "\tout := make([]string, n)\n"
    "\tfor i := range out {\n"
    "\t\tparts := make([]any, len(lists))\n"
    "\t\tfor k, items := range lists {\n"
    "\t\t\tparts[k] = items[i%len(items)]\n"
    "\t\t}\n"
    "\t\tout[i] = uastPaste(sep, parts...)\n"
    "\t}\n"
    "\treturn out\n"
    "}\n"
    "\n"
    "func uastCollapse(sep string, texts []string) string {\n"
    "\tout := \"\"\n"
    "\tfor i, t := range texts {\n"
    "\t\tif i > 0 {\n"
    "\t\t\tout += sep\n"
    "\t\t}\n"
    "\t\tout += t\n"
    "\t}\n"
    "\treturn out\n"
    "}\n";

// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kGoPyListRuntimePrint = R"go(func py_runtime_list_print(v any, kind string) any {
	items, ok := v.([]any)
	if !ok {
		items = []any{}
		if v != nil {
			items = []any{v}
		}
	}
	fmt.Println(py_list_text(items, kind))
	return nil
}
)go";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kGoJavaArrayRuntimeText = R"go(func java_runtime_array_text(v any, kind string) any {
	items, ok := v.([]any)
	if !ok {
		items = []any{}
		if v != nil {
			items = []any{v}
		}
	}
	return java_list_text(items, kind)
}
)go";
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kGoTextCompare = R"uast(func uastStrcmp(a, b string) int {
	n := len(a)
	if len(b) < n {
		n = len(b)
	}
	for i := 0; i < n; i++ {
		if a[i] != b[i] {
			return int(a[i]) - int(b[i])
		}
	}
	if len(a) > n {
		return int(a[n])
	}
	if len(b) > n {
		return -int(b[n])
	}
	return 0
}
)uast";

// The row matches strcmp with two arguments and ties the call pattern to the helper that defines
// uastStrcmp. Comparing "abc" with "abd" gives 99 - 100 = -1, and "ab" with "abc" gives -99, as
// the missing byte counts as 0. The result is a Go int, not a float64.
constexpr NamedCallForm kGoNamedCalls[] = {
    {"strcmp", 2, "uastStrcmp($1, $2)", false, "helper.native.go.strcmp", kGoTextCompare},
};

// Designated initializers have to follow the order in which the fields are declared, so a new
// entry goes at its field's place. Indexes turn from one-based to zero-based: for the index 3,
// $1[int($2) - 1] reads element 2. The unsignedZero pattern replaces the default R function; with
// the bound 5e-3 it turns 0.004 into 0, while 0.005 and NaN come back unchanged because neither
// passes both strict comparisons. The two sorts and the reversal share one helper name and one
// text, so they have to go on sharing both.
constexpr TargetDescriptor kGoTarget = {
    .id = LanguageId::Go,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "nil", "%s", "%s", "go_float64_integer"},
    .typedOperations = {"standard", "rExact", "[]any{", "}", "true", "false"},
    .keywords = {"keyword.panic", "panic", "for", "", "loop.iterator", "range"},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_go, &goPreludeTail, "var rPrintDigits = 0"},
    .runtime = {false, true, kGoRuntimeNameSets, kGoRuntimeClassSets},
    .run = {"program.go", "go", "go build -o prog program.go && ./prog"},
    .switches = {.temporary = SwitchTemporary::declared,
                 .jumpEnd = "",
                 .elseOnClosingLine = true,
                 .markUnreadTemporary = true},
    .nativeTypes = {.expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "func main() {", .entryClose = "}", .nativePrefix = &goNativePrefix},
    .typedLetExpression = &goTypedLet,
    .typedFlowConditional = true,
    .variadicPack = {"[]any{", "", "", "}"},
    .closures = {.runtimeLoopClosure = true},
    .letNamesEffects = false,
    .letExpression = &goLet,
    .functions = {.markLocalsRead = true, .declaredFirst = DeclaredFirst::aheadOrRecursive, .functionType = &goFunctionType, .textType = "string", .truthType = "bool"},
    .runtimeFunctions = {.header = "$1 := func(__args ...any) any {",
                         .assignedHeader = "$1 = func(__args ...any) any {",
                         .binding = "$1 := rBind(__args, $3, $4)",
                         .nullReturn = "return nil",
                         .close = "}"},
    .functionLiterals = {.header = "func($1) float64 {", .parameter = "$1 $2", .number = "float64", .nullReturn = "return 0"},
    .aheadDeclarations = {.runtime = "var $1 func(...any) any",
                          .native = "var $1 func($2) $3",
                          .number = "float64",
                          .text = "string",
                          .truth = "bool"},
    .arithmetic = {.flooredModuloFloor = "math.Floor",
                   .power = "math.Pow($1, $2)",
                   .flooredDivision = "math.Floor($1 / $2)",
                   .truncatedRemainder = "math.Mod($1, $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "math.Trunc($1)"},
    .slices = {.plain = "$1[$2:$3]", .address = "(&$1)", .dereference = "(*$1)"},
    .formatWriter = &formatWriters::Go,
    .formats = {.unsignedZero = "func(uast_z float64) float64 {\n\t\tif uast_z < $2 && uast_z > -$2 {\n\t\t\treturn 0\n\t\t}\n\t\treturn uast_z\n\t}($1)",
                .readWhole = "uastRuntimeWhole(",
                .readReal = "rNum(",
                .readText = "rText(",
                .readersHelper = kGoFormatReaders},
    .statements = {.loopForeverOpen = "for {"},
    .statementForms = kGoStatements,
    .runtimeForms = {.declaration = "var $1 any = $2", .effect = "_ = any($1);", .effectAsIs = "fmt.Println(", .dispatch = "rCall($1, $2, []any{$3})", .truth = "rTruth($1)"},
    .goMath = {.ceil = "math.Ceil($1)",
               .pow = "math.Pow($1, $2)",
               .max = "math.Max($1, $2)",
               .min = "math.Min($1, $2)",
               .mod = "math.Mod($1, $2)",
               .copysign = "math.Copysign($1, $2)",
               .inf = "math.Inf($1)",
               .isInf = "math.IsInf($1, $2)",
               .isNaN = "math.IsNaN($1)",
               .nan = "math.NaN()",
               .truthPrintsAsGo = true},
    .operators = {.conditional = "func() any { if $1 { return $2 }; return $3 }()",
                  .snapshotHelper = kGoSnapshot},
    .ordering = {.sorted = {"uastSorted($1, false)", "helper.native.order", kGoOrder},
                 .sortedDecreasing = {"uastSorted($1, true)", "helper.native.order", kGoOrder},
                 .reversed = {"uastReversed($1)", "helper.native.order", kGoOrder},
                 .upper = {"strings.ToUpper($1)"},
                 .lower = {"strings.ToLower($1)"}},
    .text = {.helper = kGoPaste,
             .paste = "uastPaste(\"\"$1)",
             .runtimeJoinsTexts = true,
             .runtimeCombinesElementwise = true},
    .vectors = {.sum = "uastSumF64($1)",
                .sumHelper = "func uastSumF64(v []float64) float64 { var s float64; for _, x := range v { s += x }; return s }\n",
                .member = "uastIn($1, $2)",
                .memberHelper = kGoMember,
                .length = "float64(len($1))",
                .elementwise = "func() []float64 { out := make([]float64, len($1)); for i, v := range $1 { out[i] = v $2 $3 }; return out }()"},
    .sequences = {.helper = kGoSequences,
                  .to = "uastSeqTo",
                  .by = "uastSeqBy",
                  .length = "uastSeqLength",
                  .len = "uastSeqLen",
                  .rep = "uastRep",
                  .singleNumber = "[]float64{$1}",
                  .singleText = "[]string{$1}",
                  .typedElements = true},
    .nativeCalls = {.named = kGoNamedCalls,
                    .pasteEach = {.all = "uastPasteEach($1$2)", .allHelper = kGoEach, .collapse = "uastCollapse($2, $1)"}},
    .operations = {.math = "math.$1($2)",
                   .mathNames = kGoMathNames,
                   .evenRounding = "math.RoundToEven($1)",
                   // A vector of string constants is a slice of texts, which
                   // the ordering helpers and a loop's text variable take.
                   .vector = "[]float64{$1}",
                   .emptyTruthVector = "[]bool{}",
                   .textVector = "[]string{$1}",
                   // One of truth constants is a slice of truth values, whose
                   // elements a condition tests as they are.
                   .truthVector = "[]bool{$1}",
                   .mixedVector = "[]any{$1}",
                   .mixedMark = "nil",
                   // Appended to a fresh slice, so that no vector shares its
                   // elements with the result.
                   .combinedVector = "$1...",
                   .combinedFold = "append($1, $2)",
                   .combinedStart = "[]float64{}",
                   .combined = "$1",
                   // fmt.Print puts a blank only between two operands that
                   // are no texts.
                   .printLine = "fmt.Println($1)",
                   .printCat = "fmt.Print($2)",
                   .indexStore = "($1[int($2) - 1] = $3)",
                   .zeros = "make([]float64, int($1))",
                   // float64 like the other native forms, so arithmetic in
                   // the body compiles.
                   .nativeFunctions = {.numbersOnly = true,
                                       .singleParameters = true,
                                       .header = "$1 := func($2) $3 {",
                                       .assignedHeader = "$1 = func($2) $3 {",
                                       .parameter = "$1 $2",
                                       .number = "float64",
                                       .resultNumber = "float64",
                                       .resultText = "string",
                                       .resultTruth = "bool",
                                       .fallbackNumber = "return 0",
                                       .fallbackText = "return \"\"",
                                       .markRead = "_ = $1"}},
    .expressions = kGoExpressions,
    .runtimePrints = {.pythonListPrint = {kGoPyListRuntimePrint, "py_runtime_list_print($1)"},
                      .javaArrayText = {kGoJavaArrayRuntimeText, "java_runtime_array_text($1)"},
                      .joinedNumbers = {.digitsName = "uastJoinedDigits",
                                        .floatName = "uastJoinedFloat",
                                        .singleName = "uastJoinedSingle",
                                        .open = "func $1(v any) any {\n"
                                                "\tw := v\n"
                                                "\tif items, ok := v.([]any); ok && len(items) == 1 {\n"
                                                "\t\tw = items[0]\n"
                                                "\t}\n"
                                                "\tx, ok := w.(float64)\n"
                                                "\tif !ok {\n"
                                                "\t\treturn v\n"
                                                "\t}\n",
                                        .whole = "\tif !(math.Abs(x) < 9.2e18) {\n"
                                                 "\t\treturn v\n"
                                                 "\t}\n",
                                        .close = "\treturn $1\n"
                                                 "}\n",
                                        .digits = "strconv.FormatInt(int64(x), 10)"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

// The table has static storage, as do the literals and arrays it refers to in this file. A caller
// may therefore keep the reference for the whole run, and repeated calls give the same object.
const TargetDescriptor& GoTarget() { return kGoTarget; }

}  // namespace qm::targets
