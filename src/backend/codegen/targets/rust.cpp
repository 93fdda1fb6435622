// The Rust target: statements in braces, runtime values of enum RValue, its
// let-expression a block.
#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/targets/runtime_name_sets.h"
#include "backend/codegen/native/format_writers.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_rust();
}

namespace qm::targets {
namespace {

constexpr Words kRustRuntimeNameSets[] = {kRuntimeCommonNames, kRuntimeTextNames};
constexpr Words kRustRuntimeClassSets[] = {kRuntimePredicateClasses};

std::string rustLet(targetGen&, const std::vector<valueBinding>& bindings, std::string_view result) {
  return "{ " + letBindingText(bindings, "let ", " = ", "; ") + std::string(result) + " }";
}

// A hook rather than lines around the body: Rust stops at a panic.
constexpr std::string_view kRustGoPanicHead[] = {
    "std::panic::set_hook(Box::new(|zdo_panic| {",
    "    let zdo_text = if let Some(s) = zdo_panic.payload().downcast_ref::<&str>() {",
    "        s.to_string()",
    "    } else if let Some(s) = zdo_panic.payload().downcast_ref::<String>() {",
    "        s.clone()",
    "    } else {",
    "        String::new()",
    "    };",
    "    let zdo_by_zero = zdo_text.contains(\"by zero\") || zdo_text.contains(\"divisor of zero\");",
    "    eprintln!(\"panic: runtime error: {}\", if zdo_by_zero { \"integer divide by zero\" } else { zdo_text.as_str() });",
    "    std::process::exit(2);",
    "}));"};

// A parameter holding a function of numbers.
std::string rustFunctionType(std::size_t arity) { return "fn(" + Join(std::vector<std::string>(arity, "f64"), ", ") + ") -> f64"; }

std::string rustCellDeclaration(const targetGen&, std::string_view cell, std::string_view value) {
  return "let " + std::string(cell) + " = std::cell::RefCell::new(" + std::string(value) + ");";
}

// The value first: a read of the cell in it must end before the cell is
// borrowed to be written.
std::string rustCellStore(targetGen& g, std::string_view cell, std::string_view value) {
  const std::string held = g.freshName("cell");
  return "let " + held + " = " + std::string(value) + "; *" + std::string(cell) + ".borrow_mut() = " + held + ";";
}

// The functions the Go math forms call where the target's own answer
// differs from Go's.
constexpr std::string_view kRustGoMath = R"rust(#[allow(dead_code)]
fn go_math_max(x: f64, y: f64) -> f64 {
    if x == f64::INFINITY || y == f64::INFINITY { return f64::INFINITY; }
    if x.is_nan() || y.is_nan() { return f64::NAN; }
    if x == 0.0 && y == 0.0 { return if x.is_sign_negative() { y } else { x }; }
    if x > y { x } else { y }
}
#[allow(dead_code)]
fn go_math_min(x: f64, y: f64) -> f64 {
    if x == f64::NEG_INFINITY || y == f64::NEG_INFINITY { return f64::NEG_INFINITY; }
    if x.is_nan() || y.is_nan() { return f64::NAN; }
    if x == 0.0 && y == 0.0 { return if x.is_sign_negative() { x } else { y }; }
    if x < y { x } else { y }
}
#[allow(dead_code)]
fn go_math_isinf(f: f64, s: f64) -> bool {
    (s >= 0.0 && f == f64::INFINITY) || (s <= 0.0 && f == f64::NEG_INFINITY)
}
)rust";

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kRustSnapshot =
    "fn $1"
    "(value: RValue) -> RValue { match value { RValue::Null => RValue::Vec(Vec::new()), RValue::Vec(items) "
    "=> RValue::Vec(items), scalar => RValue::Vec(vec![scalar]) } }\n";

constexpr std::string_view kRustSequences =
    "#[allow(dead_code)]\n"
    "fn uast_seq_by(from: f64, to: f64, by: f64) -> Vec<f64> {\n"
    "    if by == 0.0 && from == to { return vec![from]; }\n"
    "    if by == 0.0 || (to - from) / by < 0.0 { panic!(\"wrong sign in 'by' argument\"); }\n"
    "    let n = ((to - from) / by + 1e-10).floor() as usize;\n"
    "    (0..=n).map(|i| { let x = from + i as f64 * by; if by > 0.0 { x.min(to) } else { x.max(to) } }).collect()\n"
    "}\n"
    "#[allow(dead_code)]\n"
    "fn uast_seq_to(from: f64, to: f64) -> Vec<f64> {\n"
    "    uast_seq_by(from, to, if from <= to { 1.0 } else { -1.0 })\n"
    "}\n"
    "#[allow(dead_code)]\n"
    "fn uast_seq_length(from: f64, to: f64, length: f64) -> Vec<f64> {\n"
    "    if length < 0.0 { panic!(\"'length.out' must be a non-negative number\"); }\n"
    "    let n = length.ceil() as usize;\n"
    "    let by = (to - from) / (n as f64 - 1.0);\n"
    "    (0..n).map(|i| if i == 0 { from } else if i == n - 1 { to } else { from + i as f64 * by }).collect()\n"
    "}\n"
    "#[allow(dead_code)]\n"
    "fn uast_seq_len(n: f64) -> Vec<f64> {\n"
    "    (1..=(n.floor().max(0.0) as usize)).map(|i| i as f64).collect()\n"
    "}\n";

constexpr std::string_view kRustRepetition =
    "fn uast_rep<T: Clone>(x: &[T], times: f64, each: f64, length: f64) -> Vec<T> {\n"
    "    let e = each as usize;\n"
    "    let base = x.len() * e;\n"
    "    let count = if length >= 0.0 { if base > 0 { length as usize } else { 0 } } else { base * times as usize };\n"
    "    (0..count).map(|i| x[(i % base) / e].clone()).collect()\n"
    "}\n";

// Rust's log takes a base; the natural logarithm is ln.
constexpr MathName kRustMathNames[] = {{"ceiling", "ceil", ""}, {"log", "ln", ""}};

// Runtime helper giving a printed truth value of a Go program as Go writes
// it.
constexpr std::string_view kRustGoPrinted =
    "fn go_printed(v: RValue) -> RValue {\n"
    "    match v {\n"
    "        RValue::Bool(b) => RValue::Str((if b { \"true\" } else { \"false\" }).to_string()),\n"
    "        other => other,\n"
    "    }\n"
    "}\n";

// What the runtime form's format operation calls to read a value as its
// conversion reads it, where the runtime has no reader of its own.
constexpr std::string_view kRustFormatReaders = R"rs(fn uast_runtime_whole(v: &RValue) -> i64 {
    match v {
        RValue::Int(raw, bits, signed) => if *signed { r_exact_signed(*raw, *bits) } else { *raw as i64 },
        RValue::Str(s) => s.chars().next().map_or(0, |c| c as i64),
        other => r_num(other) as i64,
    }
}

fn uast_runtime_text(v: &RValue) -> String {
    match v {
        RValue::Int(raw, bits, signed) => r_exact_text(*raw, *bits, *signed),
        other => r_text(other),
    }
}
)rs";

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Rust writes its statements.
constexpr StatementForms kRustStatements = {
    .forEach = "for $2 in $1 {",
    .forEachIndexed = "for ($3, $2) in $1.into_iter().enumerate() {",
    .runtimeIteration = "r_iter($1)",
    .indexNative = "let mut $1 = $2 as f64;",
    .indexRuntime = "let mut $1 = $2;",
    .indexNumber = "RValue::Num($1 as f64)",
    .indexExactText = "&$1.to_string()",
    .nativeEmptyReturn = "return 0.0;",
    .vectorDeclaration = "let mut $1 = $2;",
    .storeDropsClone = true,
    .nativeNull = "None",
    .textTail = ".to_string()",
    .wholeNumberPoint = true,
    .declaration = "let mut $1 = $2;",
    .effect = "$1;",
    .keepsTerminator = true,
    .strictConditions = true,
    .integerDigits = "(($1) as i64)",
};
// R's print shows a text between quotes, its quotes, backslashes and control
// characters escaped (`a\"b`, `\\`, `\n`, `\001`): the helper writes R's escapes
// byte by byte, a character past ASCII as it is.
constexpr std::string_view kRustRShown = R"uast(fn uast_r_shown(s: &str) -> String {
    let mut out: Vec<u8> = Vec::new();
    for &c in s.as_bytes() {
        match c {
            b'"' | b'\\' => { out.push(b'\\'); out.push(c); }
            b'\n' => out.extend_from_slice(b"\\n"),
            b'\t' => out.extend_from_slice(b"\\t"),
            b'\r' => out.extend_from_slice(b"\\r"),
            7 => out.extend_from_slice(b"\\a"),
            8 => out.extend_from_slice(b"\\b"),
            12 => out.extend_from_slice(b"\\f"),
            11 => out.extend_from_slice(b"\\v"),
            c if c < 32 || c == 127 => out.extend_from_slice(format!("\\{:03o}", c).as_bytes()),
            c => out.push(c),
        }
    }
    String::from_utf8(out).unwrap()
}
)uast";

// Rust's writing of a printed value whose kind the emitter cannot tell: its
// Debug form, except that a text's (quoted, with escapes) is turned back
// into the text's characters. No other value's Debug form starts with a
// double quote. Taking any Debug value, it holds for borrowed ones too.
constexpr std::string_view kRustShown =
    "fn uast_shown<T: std::fmt::Debug + ?Sized>(v: &T) -> String {\n"
    "    let d = format!(\"{:?}\", v);\n"
    "    if d.len() < 2 || !d.starts_with('\"') || !d.ends_with('\"') { return d; }\n"
    "    let mut out = String::new();\n"
    "    let mut it = d[1..d.len() - 1].chars();\n"
    "    while let Some(c) = it.next() {\n"
    "        if c != '\\\\' { out.push(c); continue; }\n"
    "        match it.next() {\n"
    "            Some('n') => out.push('\\n'),\n"
    "            Some('t') => out.push('\\t'),\n"
    "            Some('r') => out.push('\\r'),\n"
    "            Some('0') => out.push('\\0'),\n"
    "            Some('u') => {\n"
    "                let hex: String = it.by_ref().skip(1).take_while(|&h| h != '}').collect();\n"
    "                if let Some(u) = u32::from_str_radix(&hex, 16).ok().and_then(std::char::from_u32) { out.push(u); }\n"
    "            }\n"
    "            Some(other) => out.push(other),\n"
    "            None => {}\n"
    "        }\n"
    "    }\n"
    "    out\n"
    "}\n";

constexpr ExpressionForms kRustExpressions = {
    .nativeInfinity = "f64::INFINITY",
    .nativeNaN = "f64::NAN",
    .runtimeInfinity = "RValue::Num(f64::INFINITY)",
    .runtimeNaN = "RValue::Num(f64::NAN)",
    .numberOfRuntime = "r_num(&($1))",
    .runtimeOfNumber = "RValue::Num($1)",
    .rShown = {"uast_r_shown(&($1))", "helper.native.r_shown", kRustRShown},
    .infixDoubles = true,
    .doubleRemainder = "($1 % $2)",
    .printedText = "format!(\"{}\", $1)",
    .printedUnknown = {"format!(\"{}\", uast_shown(&($1)))", "helper.native.rust.shown", kRustShown},
};
// The runtime form's print of a Python list: the runtime's vector, one value
// alone or its null (an empty list), each item by the native helper's text,
// on a line of its own, giving the runtime's null.
constexpr std::string_view kRustPyListRuntimePrint = R"rs(impl PyListItem for RValue {
    fn py_item_text(&self, kind: &str) -> String {
        match *self {
            RValue::Num(x) => x.py_item_text(kind),
            RValue::Bool(b) => b.py_item_text(kind),
            RValue::Str(ref s) => py_repr_text(s),
            _ => panic!("an item of a Python list of unknown kind"),
        }
    }
}

fn py_runtime_list_print(v: &RValue, kind: &str) -> RValue {
    let text = match *v {
        RValue::Null => "[]".to_string(),
        RValue::Vec(ref items) => py_list_text(items, kind),
        ref one => py_list_text(&[one.clone()], kind),
    };
    println!("{}", text);
    RValue::Null
}
)rs";

// The runtime form's Arrays.toString of a Java array: the runtime's vector,
// one value alone or its null (an empty array) as a list of items, each by
// the native helper, given back as the runtime's text.
constexpr std::string_view kRustJavaArrayRuntimeText = R"rs(impl JavaListItem for RValue {
    fn java_item_text(&self, kind: &str) -> String {
        match *self {
            RValue::Num(x) => x.java_item_text(kind),
            RValue::Bool(b) => b.java_item_text(kind),
            RValue::Str(ref s) => s.to_string(),
            _ => panic!("an item of a Java array of unknown kind"),
        }
    }
}

fn java_runtime_array_text(v: &RValue, kind: &str) -> RValue {
    RValue::Str(match *v {
        RValue::Null => "[]".to_string(),
        RValue::Vec(ref items) => java_list_text(items, kind),
        ref one => java_list_text(&[one.clone()], kind),
    })
}
)rs";
// C's strcmp: the difference of the first two bytes (taken as unsigned)
// that differ, a missing byte counting as 0.
constexpr std::string_view kRustTextCompare = R"uast(fn uast_strcmp(a: &str, b: &str) -> f64 {
    let (x, y) = (a.as_bytes(), b.as_bytes());
    for (p, q) in x.iter().zip(y.iter()) {
        if p != q {
            return *p as f64 - *q as f64;
        }
    }
    if x.len() > y.len() {
        return x[y.len()] as f64;
    }
    if y.len() > x.len() {
        return -(y[x.len()] as f64);
    }
    0.0
}
)uast";

constexpr NamedCallForm kRustNamedCalls[] = {
    {"strcmp", 2, "uast_strcmp(&($1), &($2))", false, "helper.native.rust.strcmp", kRustTextCompare},
};

constexpr TargetDescriptor kRustTarget = {
    .id = LanguageId::Rust,
    .block = {";", "{", "}", false},
    .literals = {"RValue::Bool(true)", "RValue::Bool(false)", "RValue::Null", "RValue::Str(%s.to_string())",
                 "RValue::Num(%s)", "rust_number"},
    .typedOperations = {"standard", "r_exact", "vec![", "]", "true", "false"},
    .keywords = {"keyword.panic", "panic", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_rust, nullptr,
                "static R_PRINT_DIGITS: std::sync::atomic::AtomicUsize = std::sync::atomic::AtomicUsize::new(0);"},
    .runtime = {false, true, kRustRuntimeNameSets, kRustRuntimeClassSets},
    .run = {"program.rs", "rustc", "rustc -A warnings program.rs -o prog && ./prog"},
    .switches = {.temporary = SwitchTemporary::declared,
                 .exit = SwitchExit::rustLabel,
                 .cloneRuntimeTemporary = true},
    .nativeTypes = {.valuesMove = true},
    .program = {.entryOpen = "fn main() {", .entryClose = "}", .goPanicHead = kRustGoPanicHead},
    .closures = {.runtimeLoopClosure = true},
    .letNamesEffects = false,
    .letExpression = &rustLet,
    .functions = {.immutableParameters = true, .movedRead = ".clone()", .functionType = &rustFunctionType, .textType = "String", .truthType = "bool", .cells = {&rustCellDeclaration, &rustCellStore, "%s.borrow().clone()"}},
    // A closure cannot call itself, and a later closure is not in scope yet;
    // a nested fn is visible in the whole block.
    .runtimeFunctions = {.header = "let mut $1 = |__args: Vec<RValue>| -> RValue {",
                         .hoistedHeader = "fn $1(__args: Vec<RValue>) -> RValue {",
                         .binding = "let mut $1 = r_bind(&__args, $3, $4);",
                         .nullReturn = "RValue::Null",
                         .close = "};",
                         .hoistedClose = "}"},
    .functionLiterals = {.pointer = true,
                         .header = "|$1| -> f64 {",
                         .parameter = "$1: $2",
                         .number = "f64",
                         .nullReturn = "return 0.0;"},
    .arithmetic = {.flooredModulo = "(($1 as f64) - (($1 as f64)/($2 as f64)).floor()*($2 as f64))",
                   .power = "f64::powf($1, $2)",
                   .flooredDivision = "(($1 as f64) / ($2 as f64)).floor()",
                   .index = "$1[$2 as usize - 1]",
                   .truncation = "(($1) as f64).trunc()"},
    .slices = {.plain = "&$1[$2..$3]",
               .stepped = "$1[$2..$3].iter().step_by($4 as usize).copied().collect::<Vec<_>>()",
               .address = "(&$1)",
               .dereference = "(*$1)"},
    .formatWriter = &formatWriters::Rust,
    .formats = {.unsignedZero = "{ let uast_z = $1; if uast_z < $2 && uast_z > -$2 { 0.0 } else { uast_z } }",
                .readWhole = "uast_runtime_whole(&(",
                .readReal = "r_num(&(",
                .readText = "uast_runtime_text(&(",
                .readClose = "))",
                .readersHelper = kRustFormatReaders},
    .runtimeText = "RValue::Str($1)",
    .statements = {.loopForeverOpen = "loop {"},
    .statementForms = kRustStatements,
    .runtimeForms = {.declaration = "let mut $1 = $2;", .call = "$1(vec![$2])", .dispatch = "r_call($1, $2, vec![$3])", .truth = "r_truth(&$1)"},
    .goMath = {.helper = kRustGoMath,
               .asFloat = "(($1) as f64)",
               .ceil = "$1.ceil()",
               .pow = "$1.powf($2)",
               .max = "go_math_max($1, $2)",
               .min = "go_math_min($1, $2)",
               .mod = "($1 % $2)",
               .copysign = "$1.copysign($2)",
               .inf = "(if $1 >= 0.0 { f64::INFINITY } else { f64::NEG_INFINITY })",
               .isInf = "go_math_isinf($1, $2)",
               .isNaN = "$1.is_nan()",
               .nan = "f64::NAN",
               .truthPrintsAsGo = true},
    .operators = {.boolean = "RValue::Bool($1)",
                  .conditional = "(if $1 { $2 } else { $3 })",
                  .snapshotHelper = kRustSnapshot},
    .ordering = {.sorted = {"{ let mut v = ($1).clone(); v.sort_by(|a, b| a.partial_cmp(b).unwrap()); v }"},
                 .sortedDecreasing = {"{ let mut v = ($1).clone(); v.sort_by(|a, b| b.partial_cmp(a).unwrap()); v }"},
                 .reversed = {"{ let mut v = ($1).clone(); v.reverse(); v }"},
                 .upper = {"($1).to_uppercase()"},
                 .lower = {"($1).to_lowercase()"}},
    .text = {.style = PasteStyle::formatString,
             .runtimeJoinsTexts = true},
    .vectors = {.sum = "uast_sum_f64(&$1)",
                .sumHelper = "fn uast_sum_f64(v: &Vec<f64>) -> f64 { v.iter().copied().sum() }\n",
                .member = "$2.contains(&($1))",
                .length = "($1.len() as f64)",
                .elementwise = "$1.iter().map(|v| *v $2 $3).collect::<Vec<f64>>()"},
    .sequences = {.helper = kRustSequences,
                  .repHelper = kRustRepetition,
                  .to = "uast_seq_to",
                  .by = "uast_seq_by",
                  .length = "uast_seq_length",
                  .len = "uast_seq_len",
                  .rep = "uast_rep",
                  .asDouble = "(($1) as f64)",
                  .singleNumber = "vec![$1]",
                  .singleText = "vec![$1]",
                  .repeated = "&($1)"},
    .nativeCalls = {.named = kRustNamedCalls,
                    .pasteEach = {.map = "($1).iter().map(|$2| $3).collect::<Vec<String>>()",
                                  .collapse = "$1.join(format!(\"{}\", $2).as_str())"}},
    // A float literal has no type of its own until used: the method call
    // needs one. A half rounds away from zero: the even neighbour is twice
    // the rounded half.
    .operations = {.math = "(($2) as f64).$1()",
                   .mathNames = kRustMathNames,
                   .evenRounding = "{ let v: f64 = ($1) as f64; let r = v.round(); if (r - v).abs() == 0.5 { 2.0 * (v / 2.0).round() } else { r } }",
                   .vector = "vec![$1]",
                   .emptyVector = "Vec::<f64>::new()",
                   .emptyTruthVector = "Vec::<bool>::new()",
                   .combinedValues = "vec![$1]",
                   .combined = "[$1].concat()",
                   .printLine = "println!(\"$3\", $1);",
                   .printCat = "print!(\"$3\", $1);",
                   .indexStore = "($1[($2 as usize) - 1] = $3)",
                   .zeros = "vec![0.0; $1]",
                   .goPrinted = {"go_printed($1)", "helper.go.printed.rust", kRustGoPrinted},
                   .exactPrintedAsText = true,
                   // A closure cannot call itself; a nested fn can, when it
                   // reads nothing of the enclosing function.
                   .nativeFunctions = {.singleParameters = true,
                                       .header = "let mut $1 = |$2| {",
                                       .hoistedHeader = "fn $1($2) -> $3 {",
                                       .parameter = "$1: $2",
                                       .number = "f64",
                                       .resultNumber = "f64",
                                       .resultText = "String"}},
    .expressions = kRustExpressions,
    .runtimePrints = {.pythonListPrint = {kRustPyListRuntimePrint, "py_runtime_list_print(&$1)"},
                      .javaArrayText = {kRustJavaArrayRuntimeText, "java_runtime_array_text(&$1)"},
                      .joinedNumbers = {.digitsName = "uast_joined_digits",
                                        .floatName = "uast_joined_float",
                                        .singleName = "uast_joined_single",
                                        .open = "fn $1(v: RValue) -> RValue {\n"
                                                "    let x = match &v {\n"
                                                "        RValue::Num(x) => *x,\n"
                                                "        RValue::Vec(items) if items.len() == 1 && matches!(items[0], RValue::Num(_)) => match items[0] {\n"
                                                "            RValue::Num(x) => x,\n"
                                                "            _ => 0.0,\n"
                                                "        },\n"
                                                "        _ => return v,\n"
                                                "    };\n",
                                        .whole = "    if !(x.abs() < 9.2e18) {\n"
                                                 "        return v;\n"
                                                 "    }\n",
                                        .close = "    RValue::Str($1)\n"
                                                 "}\n",
                                        .digits = "(x as i64).to_string()"}},
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& RustTarget() { return kRustTarget; }

}  // namespace qm::targets
