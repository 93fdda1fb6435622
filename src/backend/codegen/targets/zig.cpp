// The Zig target: statements in braces, runtime values of union RValue, its
// let-expression a labelled block.
#include <cctype>

#include "backend/codegen/assembly/generation_state.h"
#include "backend/codegen/native/native_text.h"
#include "backend/codegen/targets/targets.h"
#include "support/format.h"

namespace qm::embedded {
std::string_view prelude_zig();
}

namespace qm::targets {
namespace {

// Zig's runtime knows few functions, of the numeric functions of one
// argument these alone.
constexpr std::string_view kZigRuntimeNames[] = {
    "c",     "list",  "print",   "cat",  "length", "[",     "[[",   "nchar",  "round",  "signif",   "log",  "log10",
    "log2",  "abs",   "floor",   "ceiling", "sqrt", "sign", "trunc", "exp",   "sin",    "cos",      "gamma", "lgamma",
    "digamma", "trigamma"};
constexpr Words kZigRuntimeNameSets[] = {kZigRuntimeNames};

// Zig refuses a local never read: a binding that no later value and not the
// result read is discarded (an effect, an argument the body ignores).
std::string zigLet(targetGen& g, const std::vector<valueBinding>& bindings, std::string_view result) {
  const std::string label = g.freshName("block");
  std::string out = label + ": { ";
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const valueBinding& v = bindings[i];
    bool read = false;
    auto reads = [&](std::string_view text) {
      for (std::size_t at = text.find(v.Name); !read && at != std::string_view::npos; at = text.find(v.Name, at + 1)) {
        auto word = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; };
        const std::size_t end = at + v.Name.size();
        read = (at == 0 || !word(text[at - 1])) && (end == text.size() || !word(text[end]));
      }
    };
    reads(result);
    for (std::size_t k = i + 1; k < bindings.size(); ++k) reads(bindings[k].Value);
    if (v.Name.empty() || !read) {
      out += "_ = " + v.Value + "; ";
    } else {
      out += "const " + v.Name + " = " + v.Value + "; ";
    }
  }
  return out + "break :" + label + " " + std::string(result) + "; }";
}

// A parameter holding a function of numbers.
std::string zigFunctionType(std::size_t arity) { return "fn (" + Join(std::vector<std::string>(arity, "f64"), ", ") + ") f64"; }

// The iteration snapshot helper: $1 its name.
constexpr std::string_view kZigSnapshot =
    "fn $1"
    "(value: RValue) RValue {\n"
    "    switch (value) {\n"
    "        .null => return .{ .vec = &[_]RValue{} },\n"
    "        .vec => |items| return .{ .vec = std.heap.page_allocator.dupe(RValue, items) catch "
    "@panic(\"iteration snapshot allocation failed\") },\n"
    "        else => { const items = std.heap.page_allocator.alloc(RValue, 1) catch @panic(\"iteration "
    "snapshot allocation failed\"); items[0] = value; return .{ .vec = items }; },\n"
    "    }\n"
    "}\n";

// Zig (the forms of Zig 0.11, as every Zig form we write) joins into a
// buffer of an arena that lives for the whole run: its texts are never
// freed. A number is written into a buffer on the stack first; an array or
// a slice of values is its elements with one blank between two. A program
// writes to standard output (std.debug.print writes to standard error).
constexpr std::string_view kZigPaste =
    "var uast_text_arena = std.heap.ArenaAllocator.init(std.heap.page_allocator);\n"
    "\n"
    "fn uastNumberText(buf: []u8, x: f64) []const u8 {\n"
    "    if (std.math.isNan(x)) return \"NaN\";\n"
    "    if (std.math.isInf(x)) return if (x > 0) \"Inf\" else \"-Inf\";\n"
    "    if (x > -1e15 and x < 1e15 and x == @trunc(x)) {\n"
    "        return std.fmt.bufPrint(buf, \"{d}\", .{@as(i64, @intFromFloat(x))}) catch unreachable;\n"
    "    }\n"
    "    const rounded = std.fmt.parseFloat(f64, std.fmt.bufPrint(buf, \"{e:.14}\", .{x}) catch unreachable) catch x;\n"
    "    return std.fmt.bufPrint(buf, \"{d}\", .{rounded}) catch (std.fmt.bufPrint(buf, \"{e}\", .{rounded}) catch unreachable);\n"
    "}\n"
    "\n"
    "fn uastAppend(out: *std.ArrayList(u8), v: anytype) void {\n"
    "    switch (@typeInfo(@TypeOf(v))) {\n"
    "        .Bool => out.appendSlice(if (v) \"TRUE\" else \"FALSE\") catch @panic(\"out of memory\"),\n"
    "        .Int, .ComptimeInt => out.writer().print(\"{d}\", .{v}) catch @panic(\"out of memory\"),\n"
    "        .Float, .ComptimeFloat => {\n"
    "            var buf: [512]u8 = undefined;\n"
    "            out.appendSlice(uastNumberText(&buf, @as(f64, v))) catch @panic(\"out of memory\");\n"
    "        },\n"
    "        .Array => |info| {\n"
    "            if (info.child == u8) {\n"
    "                out.appendSlice(&v) catch @panic(\"out of memory\");\n"
    "            } else {\n"
    "                for (v, 0..) |item, i| {\n"
    "                    if (i > 0) out.append(' ') catch @panic(\"out of memory\");\n"
    "                    uastAppend(out, item);\n"
    "                }\n"
    "            }\n"
    "        },\n"
    "        .Pointer => |info| {\n"
    "            if (info.size != .Slice) {\n"
    "                uastAppend(out, v.*);\n"
    "            } else if (info.child == u8) {\n"
    "                out.appendSlice(v) catch @panic(\"out of memory\");\n"
    "            } else {\n"
    "                for (v, 0..) |item, i| {\n"
    "                    if (i > 0) out.append(' ') catch @panic(\"out of memory\");\n"
    "                    uastAppend(out, item);\n"
    "                }\n"
    "            }\n"
    "        },\n"
    "        else => @compileError(\"no text form of \" ++ @typeName(@TypeOf(v))),\n"
    "    }\n"
    "}\n"
    "\n"
    "fn uastPaste(values: anytype) []const u8 {\n"
    "    var out = std.ArrayList(u8).init(uast_text_arena.allocator());\n"
    "    inline for (values) |v| uastAppend(&out, v);\n"
    "    return out.toOwnedSlice() catch @panic(\"out of memory\");\n"
    "}\n"
    "\n"
    "fn uastWrite(text: []const u8) void {\n"
    "    std.io.getStdOut().writer().writeAll(text) catch @panic(\"cannot write to standard output\");\n"
    "}\n";

// The builtins of a float (std.math.sqrt of an integer constant is the
// integer square root): the argument is an f64 first.
constexpr MathName kZigMathNames[] = {{"abs", "fabs", ""}, {"ceiling", "ceil", ""}};

// A field the descriptor leaves out takes its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// How Zig writes its statements: the loop counts the position beside the
// element (a range `0..` walked with the sequence, a usize); an exact
// index keeps its integer type.
constexpr StatementForms kZigStatements = {
    .declaredTypes = DeclaredTypes::zig,
    .forEach = "for ($1) |$2| {",
    .forEachIndexed = "for ($1, 0..) |$2, $3| {",
    .runtimeIteration = "rIter($1)",
    .indexNative = "var $1: f64 = @floatFromInt($2);",
    .indexNativeExact = "var $1: $3 = @intCast($2);",
    .signedIndexType = "i$1",
    .unsignedIndexType = "u$1",
    .nativeEmptyReturn = "return 0;",
    .runtimeBareAsEffect = true,
    .integersAsFloats = true,
    .wholeNumberPoint = true,
    .effect = "_ = $1;",
    .effectAsIs = "uastWrite(",
    .strictConditions = true,
    .textEmpty = "($1.len == 0)",
    .textNotEmpty = "($1.len != 0)",
};
constexpr ExpressionForms kZigExpressions = {
    .nativeInfinity = "std.math.inf(f64)",
    .nativeNaN = "std.math.nan(f64)",
    .runtimeInfinity = "RValue{ .num = std.math.inf(f64) }",
    .runtimeNaN = "RValue{ .num = std.math.nan(f64) }",
    .selfCallsThroughBinding = true,
    .runtimeHoldsFunctions = false,
};
constexpr TargetDescriptor kZigTarget = {
    .id = LanguageId::Zig,
    .block = {";", "{", "}", false},
    .literals = {"RValue{ .boolean = true }", "RValue{ .boolean = false }", "RValue.null", "RValue{ .str = %s }",
                 "RValue{ .num = %s }", "wrapped"},
    .typedOperations = {"standard", "rExact", "&[_]RValue{", "}", "true", "false"},
    .keywords = {"keyword.panic", "panic", "while", "delimited", "", ""},
    .names = {"__uast_", true},
    .prelude = {&embedded::prelude_zig, nullptr, ""},
    .runtime = {false, false, kZigRuntimeNameSets, {}},
    .run = {"program.zig", "zig", "zig run program.zig"},
    .program = {.entryOpen = "pub fn main() !void {",
                .entryClose = "}",
                .finish = &zigDiscardUnused,
                .nativeHead = "const std = @import(\"std\");\n\n"},
    .letNamesEffects = true,
    .letExpression = &zigLet,
    .functions = {.noShadowing = true, .immutableParameters = true, .selfCallsStayLocal = true, .functionType = &zigFunctionType, .textType = "[]const u8", .truthType = "bool"},
    .runtimeFunctions = {.refused = true},
    .arithmetic = {.flooredModuloFloor = "@floor",
                   .power = "std.math.pow(f64, $1, $2)",
                   .flooredDivision = "std.math.floor($1 / $2)",
                   .truncatedRemainder = "@rem($1, $2)",
                   .index = "$1[int($2) - 1]",
                   .truncation = "@trunc(@as(f64, $1))"},
    // Zig slices from and to positions of type usize (its numbers are f64).
    .slices = {.plain = "$1[$2..$3]",
               .position = "@as(usize, @intFromFloat($1))",
               .absentStart = "0",
               .address = "(&$1)",
               .dereference = "(*$1)"},
    .statements = {.loopForeverOpen = "while (true) {"},
    .statementForms = kZigStatements,
    .runtimeForms = {.declaration = "var $1 = $2;", .effect = "_ = $1;", .dispatch = "rCall($1, $2, &[_]RValue{$3})", .truth = "rTruth($1)"},
    .operators = {.boolean = "RValue{ .boolean = $1 }",
                  .logicalAnd = "and",
                  .logicalOr = "or",
                  .conditional = "(if ($1) $2 else $3)",
                  .snapshotHelper = kZigSnapshot},
    .text = {.helper = kZigPaste,
             .paste = "uastPaste(.{$2})"},
    .vectors = {.sum = "uastSumF64($1[0..])",
                .sumHelper = "fn uastSumF64(v: []const f64) f64 { var s:f64=0; for(v)|x|{s+=x;} return s; }\n",
                .length = "@as(f64, @floatFromInt($1.len))"},
    // The print writes through the text helpers.
    .nativeCalls = {.textHelperCall = "uastWrite("},
    // A vector combined of vectors has no native form (an array of fixed
    // length).
    .operations = {.logicalAnd = "($1 and $2)",
                   .logicalOr = "($1 or $2)",
                   .math = "@$1(@as(f64, $2))",
                   .mathNames = kZigMathNames,
                   .vector = "[_]f64{$1}",
                   .printLine = "uastWrite(uastPaste(.{$1, \"\\n\"}))",
                   .printCat = "uastWrite(uastPaste(.{$1}))",
                   .printLineMany = "uastWrite(uastPaste(.{$2, \"\\n\"}))",
                   .printCatMany = "uastWrite(uastPaste(.{$2}))",
                   .indexStore = "($1[@as(usize, @intFromFloat($2)) - 1] = $3)",
                   // Zig takes a function body only as a value known when
                   // compiling; its local constant is not in scope inside its
                   // own value, where the struct's fn calls itself by its name.
                   .nativeFunctions = {.header = "const $1 = struct { fn call($2) f64 {",
                                       .hoistedHeader = "fn $1($2) f64 {",
                                       .hoistedAtFileLevel = true,
                                       .parameter = "$1: $2",
                                       .calledParameter = "comptime $1",
                                       .number = "f64",
                                       .close = "} }.call;",
                                       .selfName = "call"}},
    .expressions = kZigExpressions,
    .signedZero = {.integerZero = "($1 + 0.0)"},
};
#pragma GCC diagnostic pop

}  // namespace

const TargetDescriptor& ZigTarget() { return kZigTarget; }

}  // namespace qm::targets
