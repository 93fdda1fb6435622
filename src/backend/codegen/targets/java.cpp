// The Java target: statements in braces, runtime values of the Zdr runtime,
// its let-expression a method of an anonymous object.
#include <set>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"
#include "matrixir/lexer.h"

namespace qm::embedded {
// Supplies the descriptor from which Java source is written: a constant table of patterns with
// numbered operands, Java helper classes held as text, and functions for the forms that depend on
// names or types. Java shapes most of those functions, because a lambda or anonymous object may
// read an outside local only if it is never assigned again. Let-expressions therefore pass such
// values as arguments to a method, and a variable that must change goes into a cell. The runtime
// form boxes its numbers in Zdr.RValue, while the native form works on plain doubles, so many
// entries come in two versions. JavaTarget() hands the finished table out by reference.
std::string_view prelude_java();
}

namespace qm::targets {
namespace {

// The first two sets are the ones Go lists as well, so a change to them touches both targets. The
// third takes the place of the set that Go adds.
constexpr Words kJavaRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames, kRuntimeTruthReductionNames};
// The one class that is listed here for Java itself; the other classes come from the set shared
// with Go.
constexpr std::string_view kJavaRuntimeClasses[] = {"replacement"};
constexpr Words kJavaRuntimeClassSets[] = {kRuntimePredicateClasses, kJavaRuntimeClasses};

// An anonymous object reads only locals never assigned again: the values it
// reads are passed to its method.
std::string javaLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  // This one list writes both the parameters and the arguments of eval, so a name always meets its
  // own value. The result is searched along with the bindings, since it too may read a local from
  // outside.
  const std::vector<std::string> names = letCapturedNames(g, bindings, result, true, true);
  // The method can be called because the expression's type is the anonymous class itself; once
  // stored in an Object variable, eval would be out of reach. A method of such a class may also
  // give its parameters the names of the locals around it, which a lambda may not. The bindings
  // and the result can therefore keep their names as written.
  std::string out = "(new Object(){ Object eval(" + joinedNames(names, "Object ") + "){ ";
  // The bindings become Object locals of the method, placed after its parameters and before the
  // return, so their values can read the names passed in.
  out += letBindingText(bindings, "Object ", " = ", "; ");
  // With a bound to x and the result a, the text is (new Object(){ Object eval(Object x){ Object a
  // = x; return a; } }).eval(x). The argument x is read at the call, so later assignments to the
  // outer x do no harm.
  return out + "return " + std::string(result) + "; } }).eval(" + joinedNames(names, "") + ")";
}

// Opens the block that the first line of kJavaGoPanicTail closes, so neither of the two can be
// written without the other.
constexpr std::string_view kJavaGoPanicHead[] = {"try {"};
// Ends a program as a Go panic does: a message on standard error and exit status 2, where an
// uncaught Java exception would give 1 and a stack trace. Standard output is flushed first, so
// text already printed is not lost or overtaken by the message. String.valueOf turns a null
// message into the text null, which keeps the call of contains from failing. Java reports an
// integer division by zero as "/ by zero", which becomes "panic: runtime error: integer divide by
// zero". An Error, such as a stack overflow, is no RuntimeException and passes through.
constexpr std::string_view kJavaGoPanicTail[] = {
    "} catch (RuntimeException zdoPanic) {",
    "    System.out.flush();",
    "    String zdoMessage = String.valueOf(zdoPanic.getMessage());",
    "    if (zdoMessage.contains(\"by zero\")) zdoMessage = \"integer divide by zero\";",
    "    System.err.println(\"panic: runtime error: \" + zdoMessage);",
    "    System.exit(2);",
    "}"};

// An inlined call's typed expansion: an anonymous object's method. Numeric
// lets whose values read no name bound before them are its parameters,
// their values its arguments: the object then reads no local of the method
// around it, which java refuses when the method assigns that local again.
// Otherwise it takes the values it reads that are neither bound here nor
// generated (those are effectively final) as parameters, like the
// generation's own form.
Result<std::string> javaTypedLet(targetGen& g, const std::vector<valueBinding>& lets, std::string_view result,
                                 bool numeric) {
  // Used only by the second form, at the end of the function, where this list in this order writes
  // both the parameters and the arguments.
  const std::vector<std::string> names = expansionCapturedNames(g, lets, result, true);
  // The first form declares its parameters double, so lets that need not be numbers are ruled out
  // from the start.
  bool independent = numeric;
  std::set<std::string> earlier;
  for (const valueBinding& v : lets) {
    // An unnamed let is a statement run for its effect. It cannot be turned into a parameter, so a
    // single one sends the whole expansion to the second form.
    independent = independent && !v.Name.empty();
    // The value is split into tokens rather than searched as text, so that x1 is not taken for a
    // use of x.
    for (const matrixir::Lexeme& lexeme : matrixir::Tokenize(g.target, v.Value)) {
      // Arguments are evaluated outside the object, where the names of earlier lets do not exist.
      // With a = 2 and b = a + 1, the a in the second value is found among the earlier names, and
      // the lets have to become locals of the method instead.
      independent = independent && !(lexeme.Class == matrixir::TokenIdentifier && earlier.contains(lexeme.Text));
    }
    // The name is added only after its own value has been scanned. In x = x + 1 the right-hand x
    // is therefore the local from outside and not an earlier let, so the first form stays
    // possible: x + 1 is evaluated at the call and arrives as the parameter x. Adding the name
    // sooner would rule that out.
    earlier.insert(v.Name);
  }
  if (independent) {
    // The two lists grow in step, since Java matches arguments to parameters by position. Java
    // also evaluates arguments from left to right, which keeps the order of the lets.
    std::vector<std::string> parameters, arguments;
    for (const valueBinding& v : lets) {
      parameters.push_back(v.Name);
      arguments.push_back(v.Value);
    }
    // The lets have become parameters, but the result may read other locals too. No lets are
    // passed to this search, so it can report their names as well as those from outside.
    for (const std::string& name : expansionCapturedNames(g, {}, result, true)) {
      // A let is already a parameter, and Java refuses two parameters of the same name.
      if (earlier.contains(name)) continue;
      parameters.push_back(name);
      arguments.push_back(name);
    }
    // With a = 2.0, b = 3.0 and the result a * b * k, the text is (new Object(){ double
    // eval(double a, double b, double k){ return a * b * k; } }).eval(2.0, 3.0, k). The body reads
    // nothing but its parameters.
    return "(new Object(){ double eval(" + joinEach(parameters, "double ", "") + "){ return " + std::string(result) +
           "; } }).eval(" + joinEach(arguments, "", "") + ")";
  }
  // The values taken from outside are declared double here even when numeric is false; that flag
  // changes only how the lets below are declared.
  std::string out = "(new Object(){ double eval(" + joinEach(names, "double ", "") + "){ ";
  for (const valueBinding& v : lets) {
    // As locals of the method the lets are run in order, so a value can read the names before it,
    // and an unnamed one takes its turn as a statement. Where they are not known to be numbers,
    // var leaves the type to Java.
    out += v.Name.empty() ? v.Value + "; " : (numeric ? "double " : "var ") + v.Name + " = " + v.Value + "; ";
  }
  return out + "return " + std::string(result) + "; } }).eval(" + joinEach(names, "", "") + ")";
}

// A parameter holding a function of numbers: Java's function types take
// one or two arguments through `apply`.
std::string javaFunctionType(std::size_t arity) {
  // The type arguments are the boxed Double because Java generics take no primitive types. Both
  // interfaces are called through apply, which is what the nativeCall pattern $1.apply($2) relies
  // on.
  if (arity == 1) return "java.util.function.Function<Double, Double>";
  if (arity == 2) return "java.util.function.BiFunction<Double, Double, Double>";
  // No type is offered for zero arguments or for three and more, and the empty text says so. Go's
  // counterpart writes a type for any number of arguments, so code that serves both targets has to
  // allow for this answer.
  return "";
}

// A cell holding `value`: of the value's own type in the native form, of
// any runtime value in the runtime form (the cell is later set to values of
// other runtime types).
std::string javaCellDeclaration(const targetGen& g, std::string_view cell, std::string_view value) {
  // A lambda may not assign a local from outside, but it may change what an object holds. The
  // variable keeps the same reference for good and only the content moves. In the native form the
  // type argument stays empty and Java infers it, so a cell made from 1.0 holds a Double and takes
  // no text later. In the runtime form Object is named, or the cell would be tied to the type of
  // its first value.
  return "var " + std::string(cell) + " = new java.util.concurrent.atomic.AtomicReference<" +
         std::string(g.nativeDirect ? "" : "Object") + ">(" + std::string(value) + ");";
}

// Writes a complete statement with its semicolon, not an expression. Reads take the matching
// pattern %s.get() from the cells entry of the descriptor; a bare cell name would give the
// AtomicReference and not its value.
std::string javaCellStore(targetGen&, std::string_view cell, std::string_view value) {
  return std::string(cell) + ".set(" + std::string(value) + ");";
}

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kJavaGoMath = R"java(final class GoMath {
    static double max(double x, double y) {
        if (x == Double.POSITIVE_INFINITY || y == Double.POSITIVE_INFINITY) return Double.POSITIVE_INFINITY;
        if (Double.isNaN(x) || Double.isNaN(y)) return Double.NaN;
        if (x == 0 && y == 0) return 1 / x < 0 ? y : x;
        return x > y ? x : y;
    }
    static double min(double x, double y) {
        if (x == Double.NEGATIVE_INFINITY || y == Double.NEGATIVE_INFINITY) return Double.NEGATIVE_INFINITY;
        if (Double.isNaN(x) || Double.isNaN(y)) return Double.NaN;
        if (x == 0 && y == 0) return 1 / x < 0 ? x : y;
        return x < y ? x : y;
    }
    static boolean isInf(double f, double s) {
        return (s >= 0 && f == Double.POSITIVE_INFINITY) || (s <= 0 && f == Double.NEGATIVE_INFINITY);
    }
    static double pow(double x, double y) {
        if (x == 1 || y == 0) return 1;
        if (x == -1 && Double.isInfinite(y)) return 1;
        return Math.pow(x, y);
    }
}
)java";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kJavaSnapshot =
    "final class $1"
    " { static Object call(Object value) { if (value == null) return new Object[0]; if (value instanceof "
    "Object[]) return ((Object[])value).clone(); return new Object[]{value}; } }\n";

// Java: a fresh array of the argument's own element type.
constexpr std::string_view kJavaOrder =
    "final class UastOrder {\n"
    "    static double[] sorted(double[] v, boolean decreasing) {\n"
    "        double[] out = v.clone();\n"
    "        java.util.Arrays.sort(out);\n"
    "        return decreasing ? reversed(out) : out;\n"
    "    }\n"
    "    static String[] sorted(String[] v, boolean decreasing) {\n"
    "        String[] out = v.clone();\n"
    "        java.util.Arrays.sort(out);\n"
    "        return decreasing ? reversed(out) : out;\n"
    "    }\n"
    "    static double[] reversed(double[] v) {\n"
    "        double[] out = new double[v.length];\n"
    "        for (int i = 0; i < v.length; i++) out[v.length - 1 - i] = v[i];\n"
    "        return out;\n"
    "    }\n"
    "    static String[] reversed(String[] v) {\n"
    "        String[] out = new String[v.length];\n"
    "        for (int i = 0; i < v.length; i++) out[v.length - 1 - i] = v[i];\n"
    "        return out;\n"
    "    }\n"
    "}\n";

// NaN and the infinities are answered first because the BigDecimal constructor throws on them.
// Zero has its own line, which also writes -0.0 as 0. Other doubles are rounded to 15 significant
// digits, so 0.1 + 0.2 gives 0.3. Stripping the zeros turns 100000 into 1E+5, and toPlainString
// writes it as 100000 again. Only a Double takes this path: an Integer goes to String.valueOf, and
// a null gives the text null. The paste pattern passes an empty separator, while catPrint passes a
// blank.
constexpr std::string_view kJavaPaste =
    "final class UastText {\n"
    "    static String text(Object v) {\n"
    "        if (v instanceof Double) {\n"
    "            double d = (Double) v;\n"
    "            if (Double.isNaN(d)) return \"NaN\";\n"
    "            if (Double.isInfinite(d)) return d > 0 ? \"Inf\" : \"-Inf\";\n"
    "            if (d == 0) return \"0\";\n"
    "            return new java.math.BigDecimal(d).round(new java.math.MathContext(15)).stripTrailingZeros()"
    ".toPlainString();\n"
    "        }\n"
    "        if (v instanceof Boolean) return ((Boolean) v) ? \"TRUE\" : \"FALSE\";\n"
    "        return String.valueOf(v);\n"
    "    }\n"
    "    static String paste(String sep, Object... values) {\n"
    "        StringBuilder out = new StringBuilder();\n"
    "        for (int i = 0; i < values.length; ++i) {\n"
    "            if (i > 0) out.append(sep);\n"
    "            out.append(text(values[i]));\n"
    "        }\n"
    "        return out.toString();\n"
    "    }\n"
    "}\n";

// Membership: Java's vectors are arrays of doubles or of texts.
constexpr std::string_view kJavaMember =
    "final class UastMembership { static boolean has(double x, double[] v) { for (double y : v) if (y == x) "
    "return true; return false; } static boolean has(String x, String[] v) { for (String y : v) if "
    "(y.equals(x)) return true; return false; } }\n";

// The ends are chosen by index in length: a length of 1 makes the step infinite or NaN, but
// element 0 is from and the step is never read. In by, min or max keeps rounding from passing to;
// from 5 to 1 by -2 gives n = 2 and the values 5, 3, 1. picks works out the positions for both rep
// methods, since one Java generic cannot cover double[] and String[]. Three items with each 1 and
// length 5 give 0,1,2,0,1, whatever times says. An empty base gives a count of 0, so the remainder
// by it is never taken.
constexpr std::string_view kJavaSequences =
    "final class UastSeq {\n"
    "    static double[] by(double from, double to, double by) {\n"
    "        if (by == 0 && from == to) return new double[]{from};\n"
    "        if (by == 0 || (to - from) / by < 0) throw new IllegalArgumentException(\"wrong sign in 'by' argument\");\n"
    "        int n = (int) Math.floor((to - from) / by + 1e-10);\n"
    "        double[] out = new double[n + 1];\n"
    "        for (int i = 0; i <= n; i++) {\n"
    "            double x = from + i * by;\n"
    "            out[i] = by > 0 ? Math.min(x, to) : Math.max(x, to);\n"
    "        }\n"
    "        return out;\n"
    "    }\n"
    "    static double[] to(double from, double to) {\n"
    "        return by(from, to, from <= to ? 1 : -1);\n"
    "    }\n"
    "    static double[] length(double from, double to, double length) {\n"
    "        if (length < 0) throw new IllegalArgumentException(\"'length.out' must be a non-negative number\");\n"
    "        int n = (int) Math.ceil(length);\n"
    "        double[] out = new double[n];\n"
    "        double by = (to - from) / (n - 1);\n"
    "        for (int i = 0; i < n; i++) out[i] = i == 0 ? from : i == n - 1 ? to : from + i * by;\n"
    "        return out;\n"
    "    }\n"
    "    static double[] len(double n) {\n"
    "        double[] out = new double[Math.max(0, (int) Math.floor(n))];\n"
    "        for (int i = 0; i < out.length; i++) out[i] = i + 1;\n"
    "        return out;\n"
    "    }\n"
    "    private static int[] picks(int size, double times, double each, double length) {\n"
    "        int e = (int) each;\n"
    "        int base = size * e;\n"
    "        int count = length >= 0 ? (base > 0 ? (int) length : 0) : base * (int) times;\n"
    "        int[] out = new int[count];\n"
    "        for (int i = 0; i < count; i++) out[i] = (i % base) / e;\n"
    "        return out;\n"
    "    }\n"
    "    static double[] rep(double[] x, double times, double each, double length) {\n"
    "        int[] at = picks(x.length, times, each, length);\n"
    "        double[] out = new double[at.length];\n"
    "        for (int i = 0; i < at.length; i++) out[i] = x[at[i]];\n"
    "        return out;\n"
    "    }\n"
    "    static String[] rep(String[] x, double times, double each, double length) {\n"
    "        int[] at = picks(x.length, times, each, length);\n"
    "        String[] out = new String[at.length];\n"
    "        for (int i = 0; i < at.length; i++) out[i] = x[at[i]];\n"
    "        return out;\n"
    "    }\n"
    "}\n";

// One row is enough here, because the Java class Math already spells abs, sqrt, floor, log10 and
// the other names of Go's table in lower case. Only ceiling differs and has to become Math.ceil.
constexpr MathName kJavaMathNames[] = {{"ceiling", "ceil", ""}};

// What the runtime form's format operation calls to read a value as its
// conversion reads it, where the runtime has no reader of its own.
constexpr std::string_view kJavaFormatReaders = R"java(final class UastRuntimeValue {
    static long whole(Object v) {
        if (v instanceof RExact) return ((RExact) v).value().longValue();
        if (v instanceof String) return ((String) v).isEmpty() ? 0 : ((String) v).codePointAt(0);
        return (long) Zdr.num(v);
    }
}
)java";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Java writes its statements: a native vector is an array of numbers
// or of texts, whose element type the loop's value takes.
constexpr StatementForms kJavaStatements = {
    .forEach = "for (var $2 : $1) {",
    .forEachRuntime = "for (Object $2 : $1) {",
    .indexBefore = "int $3 = -1;",
    .indexStep = "$3++;",
    .runtimeIteration = "Zdr.rIter($1)",
    .underscoreReserved = true,
    .indexNative = "double $1 = $2;",
    .indexRuntime = "Object $1 = $2;",
    .indexNumber = "new Zdr.RValue((double)$1)",
    .indexExactText = "String.valueOf($1)",
    .vectorDeclaration = "var $1 = $2;",
    .wholeNumberPoint = true,
    .declaration = "var $1 = $2;",
    .effect = "Object $2 = $1;",
    .callEffect = "$1;",
    .unbracketsCalls = true,
    .strictConditions = true,
    .textEmpty = "($1).isEmpty()",
    .textNotEmpty = "!($1).isEmpty()",
    .integerDigits = "((Number)($1)).longValue()",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kJavaRShown = R"uast(final class UastRShown {
    static String of(String s) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < s.length(); ++i) {
            char c = s.charAt(i);
            switch (c) {
                case '"': out.append("\\\""); break;
                case '\\': out.append("\\\\"); break;
                case '\n': out.append("\\n"); break;
                case '\t': out.append("\\t"); break;
                case '\r': out.append("\\r"); break;
                case (char) 7: out.append("\\a"); break;
                case '\b': out.append("\\b"); break;
                case '\f': out.append("\\f"); break;
                case (char) 11: out.append("\\v"); break;
                default:
                    if (c < 32 || c == 127) out.append(String.format("\\%03o", (int) c));
                    else out.append(c);
            }
        }
        return out.toString();
    }
}
)uast";

// A number passes from native to runtime as new Zdr.RValue((double)x) and back through Zdr.num(x),
// so infinity and NaN need a wrapped version beside the plain one. A held function is cast to
// Object first, because Java refuses a direct cast between types it knows to be unrelated; a value
// that is no function then fails only when the program runs. doubleText goes through Number, so a
// boxed integer 3 is written 3.0. boundOperands hands $4 and $5 to a method, which evaluates each
// once however often $3 names its parameter.
constexpr ExpressionForms kJavaExpressions = {
    .nativeInfinity = "Double.POSITIVE_INFINITY",
    .nativeNaN = "Double.NaN",
    .runtimeInfinity = "new Zdr.RValue(Double.POSITIVE_INFINITY)",
    .runtimeNaN = "new Zdr.RValue(Double.NaN)",
    .nativeCall = "$1.apply($2)",
    .heldValueCall = "((java.util.function.Function<Object[], Object>) (Object) $1).apply(new Object[]{$2})",
    .numberOfRuntime = "Zdr.num($1)",
    .runtimeOfNumber = "new Zdr.RValue((double)$1)",
    .rShown = {"UastRShown.of($1)", "helper.native.r_shown", kJavaRShown},
    .doubleText = "Double.toString(((Number)($1)).doubleValue())",
    .equalityByIdentity = true,
    .boundOperands = "(new Object(){ double eval(double $1, double $2){ return $3; } }).eval($4, $5)",
    .truncationRepeatsOperands = true,
};
// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kJavaPyListRuntimePrint = R"java(final class UastPyRuntimeList {
    static Object print(Object v, String kind) {
        java.util.List<Object> items = new java.util.ArrayList<>();
        for (Object x : v == null ? new Object[0] : v instanceof Object[] ? (Object[]) v : new Object[] {v}) {
            items.add(x instanceof Zdr.RValue ? (Object) Zdr.num(x) : x);
        }
        System.out.println(UastPyList.text(items, kind));
        return null;
    }
}
)java";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kJavaJavaArrayRuntimeText = R"java(final class UastJavaRuntimeArray {
    static Object text(Object v, String kind) {
        java.util.List<Object> items = new java.util.ArrayList<>();
        for (Object x : v == null ? new Object[0] : v instanceof Object[] ? (Object[]) v : new Object[] {v}) {
            items.add(x instanceof Zdr.RValue ? (Object) Zdr.num(x) : x);
        }
        return UastJavaList.text(items, kind);
    }
}
)java";
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kJavaTextCompare = R"uast(final class UastStrcmp {
    static int of(String a, String b) {
        byte[] x = a.getBytes(java.nio.charset.StandardCharsets.UTF_8);
        byte[] y = b.getBytes(java.nio.charset.StandardCharsets.UTF_8);
        int n = Math.min(x.length, y.length);
        for (int i = 0; i < n; i++) {
            if (x[i] != y[i]) return (x[i] & 0xff) - (y[i] & 0xff);
        }
        if (x.length > n) return x[n] & 0xff;
        if (y.length > n) return -(y[n] & 0xff);
        return 0;
    }
}
)uast";

// The texts are compared as UTF-8 bytes, since a Java char is a UTF-16 unit and would give other
// differences. Java bytes are signed, so the helper masks them with 0xff: the first byte of "é" is
// 0xC3, which counts as 195 and not as -61. Against "z", which is 122, the answer is 73.
constexpr NamedCallForm kJavaNamedCalls[] = {
    {"strcmp", 2, "UastStrcmp.of($1, $2)", false, "helper.native.java.strcmp", kJavaTextCompare},
};

// A runtime function takes its arguments in one Object array, and the binding tests the length
// first, so a missing argument takes its default instead of failing. A function declared ahead
// lives in a one-element array: a lambda can capture the array while element 0 is assigned later,
// which Java would refuse for a plain local. Truncation names its operand three times and sends
// -2.7 to -2 through ceil and 2.7 to 2 through floor. Math.rint rounds halves to the even
// neighbour, so 2.5 gives 2 and 3.5 gives 4.
constexpr TargetDescriptor kJavaTarget = {
    .id = LanguageId::Java,
    .block = {";", "{", "}", false},
    .literals = {"true", "false", "Zdr.RValue.NULL", "%s", "new Zdr.RValue((double)%s)", "wrapped"},
    .typedOperations = {"standard", "RExact.apply", "new Object[]{", "}", "true", "false"},
    .keywords = {"keyword.throw", "throw", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_java, nullptr, "static int printDigits = 0;"},
    .runtime = {false, true, kJavaRuntimeNameSets, kJavaRuntimeClassSets},
    .run = {"Main.java", "javac", "javac -nowarn Main.java && java -cp . Main"},
    .switches = {.temporary = SwitchTemporary::declared, .exit = SwitchExit::labelledBlock},
    .nativeTypes = {.expansionsBindNumbersOnly = true},
    .program = {.entryOpen = "public class Main { public static void main(String[] args) {",
                .entryClose = "} }",
                .goPanicHead = kJavaGoPanicHead,
                .goPanicTail = kJavaGoPanicTail,
                .nativeHead = "import java.util.Arrays;\n\n"},
    .typedLetExpression = &javaTypedLet,
    .variadicPack = {"new Object[]{", "(Object)(", ")", "}"},
    .letNamesEffects = false,
    .letExpression = &javaLet,
    .functions = {.noShadowing = true, .declaredFirst = DeclaredFirst::aheadOrRuntimeRecursive, .runtimeHeldInArray = true, .functionType = &javaFunctionType, .textType = "String", .truthType = "Boolean", .cells = {&javaCellDeclaration, &javaCellStore, "%s.get()"}},
    .runtimeFunctions = {.header = "java.util.function.Function<Object[], Object> $1 = ($2) -> {",
                         .assignedHeader = "$1[0] = ($2) -> {",
                         .argumentsByDepth = true,
                         .binding = "Object $1 = $2.length > $3 ? $2[$3] : $4;",
                         .nullReturn = "return null;",
                         .nullReturnAtEnd = NullReturnAtEnd::withoutReturn,
                         .close = "};"},
    .functionLiterals = {.header = "($1) -> {", .nullReturn = "return 0.0;"},
    .aheadDeclarations = {.runtime = "@SuppressWarnings(\"unchecked\") java.util.function.Function<Object[], Object>[] $1 = "
                                     "new java.util.function.Function[1];"},
    .arithmetic = {.flooredModuloFloor = "Math.floor",
                   .power = "Math.pow($1, $2)",
                   .flooredDivision = "Math.floor($1 / $2)",
                   .index = "$1[(int)($2 - 1)]",
                   .truncation = "($1 < 0 ? Math.ceil($1) : Math.floor($1))"},
    .formatWriter = &formatWriters::Java,
    .formats = {.readWhole = "UastRuntimeValue.whole(",
                .readReal = "Zdr.num(",
                .readText = "Zdr.text(",
                .readersHelper = kJavaFormatReaders},
    .statementForms = kJavaStatements,
    .runtimeForms = {.declaration = "Object $1 = $2;", .effect = "Zdr.discard($1);", .call = "$1.apply(new Object[]{$2})", .dispatch = "Zdr.rCall($1, $2, new Object[]{$3})", .truth = "Zdr.rTruth($1)"},
    .goMath = {.helper = kJavaGoMath,
               .asFloat = "(double)($1)",
               .ceil = "Math.ceil($1)",
               .pow = "GoMath.pow($1, $2)",
               .max = "GoMath.max($1, $2)",
               .min = "GoMath.min($1, $2)",
               .mod = "($1 % $2)",
               .copysign = "Math.copySign($1, $2)",
               .inf = "($1 >= 0 ? Double.POSITIVE_INFINITY : Double.NEGATIVE_INFINITY)",
               .isInf = "GoMath.isInf($1, $2)",
               .isNaN = "Double.isNaN($1)",
               .nan = "Double.NaN",
               .truthPrintsAsGo = true},
    .operators = {.snapshotHelper = kJavaSnapshot,
                  .snapshotCall = "$1.call($2)"},
    .ordering = {.sorted = {"UastOrder.sorted($1, false)", "helper.native.order", kJavaOrder},
                 .sortedDecreasing = {"UastOrder.sorted($1, true)", "helper.native.order", kJavaOrder},
                 .reversed = {"UastOrder.reversed($1)", "helper.native.order", kJavaOrder},
                 .upper = {"($1).toUpperCase(java.util.Locale.ROOT)"},
                 .lower = {"($1).toLowerCase(java.util.Locale.ROOT)"}},
    .text = {.helper = kJavaPaste,
             .paste = "UastText.paste(\"\"$1)",
             .catPrint = "System.out.print(UastText.paste(\" \"$1))",
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "UastHelpers.uast_sum_f64($1)",
                .sumHelper = "final class UastHelpers { static double uast_sum_f64(double[] v) { double s=0; for(double x:v) s+=x; "
                             "return s; } }\n",
                .member = "UastMembership.has($1, $2)",
                .memberHelper = kJavaMember,
                .length = "(double)$1.length",
                .elementwise = "java.util.Arrays.stream($1).map(v -> v $2 $3).toArray()"},
    .sequences = {.helper = kJavaSequences,
                  .to = "UastSeq.to",
                  .by = "UastSeq.by",
                  .length = "UastSeq.length",
                  .len = "UastSeq.len",
                  .rep = "UastSeq.rep",
                  .singleNumber = "new double[]{$1}",
                  .singleText = "new String[]{$1}",
                  .typedElements = true},
    .nativeCalls = {.named = kJavaNamedCalls,
                    .pasteEach = {.map = "java.util.stream.IntStream.range(0, ($1).length).mapToObj($4 -> { var $2 = "
                                         "($1)[$4]; return $3; }).toArray(String[]::new)",
                                  .collapse = "String.join($2, $1)"}},
    // A vector of string constants is an array of texts; one mixing texts
    // with other values has no native form.
    .operations = {.math = "Math.$1($2)",
                   .mathNames = kJavaMathNames,
                   .evenRounding = "Math.rint($1)",
                   .vector = "new double[]{$1}",
                   .textVector = "new String[]{$1}",
                   .truthVector = "new boolean[]{$1}",
                   .mixedRefused = true,
                   .combinedVector = "java.util.Arrays.stream($1)",
                   .combinedValues = "java.util.stream.DoubleStream.of($1)",
                   .combinedFold = "java.util.stream.DoubleStream.concat($1, $2)",
                   .combined = "$1.toArray()",
                   .combinedNumbersOnly = true,
                   .printLine = "System.out.println($1)",
                   .printCat = "System.out.print($1)",
                   .printLineMany = "System.out.println($2)",
                   .printCatMany = "System.out.print($2)",
                   .spacedValue = "($1)",
                   .spacedGlue = " + \" \" + ",
                   .indexStore = "($1[(int)($2) - 1] = $3)",
                   .zeros = "new double[$1]",
                   .nativeFunctions = {.style = NativeFunctionStyle::javaFunctional,
                                       .numbersOnly = true,
                                       .singleParameters = true,
                                       .fallbackNumber = "return 0.0;",
                                       .fallbackText = "return \"\";"}},
    .expressions = kJavaExpressions,
    .runtimePrints = {.pythonListPrint = {kJavaPyListRuntimePrint, "UastPyRuntimeList.print($1)"},
                      .javaArrayText = {kJavaJavaArrayRuntimeText, "UastJavaRuntimeArray.text($1)"},
                      .joinedNumbers = {.digitsName = "UastJoinedDigits",
                                        .floatName = "UastJoinedFloat",
                                        .singleName = "UastJoinedSingle",
                                        .open = "final class $1 {\n"
                                                "    static Object of(Object v) {\n"
                                                "        double x;\n"
                                                "        if (v instanceof Zdr.RValue && ((Zdr.RValue) v).n != null) x = ((Zdr.RValue) v).n;\n"
                                                "        else if (v instanceof Double) x = (Double) v;\n"
                                                "        else return v;\n",
                                        .whole = "        if (!(Math.abs(x) < 9.2e18)) return v;\n",
                                        .close = "        return $1;\n"
                                                 "    }\n"
                                                 "}\n",
                                        .digits = "Long.toString((long) x)",
                                        .call = "$1.of($2)",
                                        .javaText = "Double.toString($1)"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

// Gives the same constant object at each call. It has static storage, so a caller may hold on to
// the reference and has nothing to release.
const TargetDescriptor& JavaTarget() { return kJavaTarget; }

}  // namespace qm::targets
