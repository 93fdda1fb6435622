// The target descriptors: one per language, found by id, and each one's
// build-and-run command consistent with its file and tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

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

TEST(TargetDescriptors, FillFormReplacesOnlyItsOwnMarks) {
  struct Row {
    const char* form;
    std::vector<std::string_view> args;
    const char* want;
  };
  const Row rows[] = {
      {"$1[int($2) - 1]", {"v", "i"}, "v[int(i) - 1]"},
      // A mark read twice, and R's own operator left alone.
      {"($1 < 0 ? Math.ceil($1) : Math.floor($1))", {"x"}, "(x < 0 ? Math.ceil(x) : Math.floor(x))"},
      {"($1 %% $2)", {"a", "b"}, "(a %% b)"},
      // An argument holding a mark is not read again.
      {"f($1, $2)", {"$2", "y"}, "f($2, y)"},
      // A mark past the arguments, a lone dollar and one at the end stay.
      {"$1 $3", {"a"}, "a $3"},
      {"$x $", {"a"}, "$x $"},
      {"", {"a"}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.form);
    std::string got;
    switch (row.args.size()) {
      case 1: got = targets::fillForm(row.form, {row.args[0]}); break;
      case 2: got = targets::fillForm(row.form, {row.args[0], row.args[1]}); break;
      default: FAIL();
    }
    EXPECT_EQ(got, row.want);
  }
}

// Every form a descriptor gives reads the operands its writer passes: a
// binary form both, a unary one its value, a return its value; a target
// with closure cells can store into and read them.
// The float-text helper's text: the style's name as the target names
// functions, its words, its first exponent form, and the tail a whole number
// takes in it.
TEST(TargetDescriptors, FloatTextHelperTextFillsTheStyle) {
  const targets::FloatTextStyle style = {.snakeName = "snake_text",
                                         .pascalName = "PascalText",
                                         .nan = "NaN",
                                         .positiveInfinity = "+Inf",
                                         .negativeInfinity = "-Inf",
                                         .negativeZero = "-0",
                                         .zero = "0",
                                         .exponentFrom = 21,
                                         .pointOnWholeNumbers = false};
  targets::FloatTextStyle pointed = style;
  pointed.pointOnWholeNumbers = true;
  targets::FloatTextHelper helper = {.form = "$1 $2 $3 $4 $5 $6 $7 [$8] $9", .pointTail = ".0", .plainTail = ""};
  EXPECT_EQ(targets::floatTextHelperText(helper, style), "snake_text NaN +Inf -Inf -0 0 21 [] $9");
  EXPECT_EQ(targets::floatTextHelperText(helper, pointed), "snake_text NaN +Inf -Inf -0 0 21 [.0] $9");
  helper.pascalNames = true;
  helper.plainTail = "!";
  EXPECT_EQ(targets::floatTextHelperText(helper, style), "PascalText NaN +Inf -Inf -0 0 21 [!] $9");
  // C, C++ and C# write every style; no other target writes one.
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    const bool writes = d->id == LanguageId::C || d->id == LanguageId::Cpp || d->id == LanguageId::CSharp;
    EXPECT_EQ(d->floatText.form.empty(), !writes) << Info(d->id).name;
  }
}

TEST(TargetDescriptors, FormsReadTheirOperands) {
  auto reads = [](std::string_view form, std::string_view mark) { return form.find(mark) != std::string_view::npos; };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::NativeArithmetic& a = d->arithmetic;
    for (std::string_view binary : {a.flooredModulo, a.power, a.flooredDivision, a.truncatedRemainder, a.index}) {
      if (!binary.empty()) {
        EXPECT_TRUE(reads(binary, "$1") && reads(binary, "$2")) << binary;
      }
    }
    EXPECT_NE(a.flooredModulo.empty(), a.flooredModuloFloor.empty());
    EXPECT_TRUE(reads(a.truncation, "$1"));
    EXPECT_FALSE(a.index.empty());
    EXPECT_EQ(a.mathImport.empty(), a.mathCalls.empty());
    EXPECT_TRUE(reads(d->memberAccess, "$1"));
    EXPECT_TRUE(reads(d->runtimeText, "$1"));
    const std::string_view ret = d->functions.returnStatement;
    EXPECT_EQ(ret.find("%s"), ret.rfind("%s")) << ret;
    EXPECT_NE(ret.find("%s"), std::string_view::npos) << ret;
    const targets::CellForms& cells = d->functions.cells;
    if (cells.declare != nullptr) {
      EXPECT_NE(cells.store, nullptr);
      EXPECT_TRUE(reads(cells.read, "%s"));
    }
    EXPECT_EQ(d->functions.textType.empty(), d->functions.truthType.empty());
  }
}

// The Go math forms, the runtime operators, the ordering, vector and
// sequence forms read the operands their writers pass; a target writes every Go math function or
// none, and one whose truth values print as Go's keeps IsInf and IsNaN.
TEST(TargetDescriptors, CallFamilyFormsReadTheirOperands) {
  auto reads = [](std::string_view form, std::string_view mark) { return form.find(mark) != std::string_view::npos; };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::GoMathForms& m = d->goMath;
    EXPECT_TRUE(reads(m.asFloat, "$1"));
    const bool any = !m.ceil.empty();
    for (std::string_view unary : {m.ceil, m.inf, m.isNaN}) {
      EXPECT_EQ(unary.empty(), !any) << unary;
      if (any) { EXPECT_TRUE(reads(unary, "$1") && !reads(unary, "$2")) << unary; }
    }
    for (std::string_view binary : {m.pow, m.max, m.min, m.mod, m.copysign, m.isInf}) {
      EXPECT_EQ(binary.empty(), !any) << binary;
      if (any) { EXPECT_TRUE(reads(binary, "$1") && reads(binary, "$2")) << binary; }
    }
    EXPECT_EQ(m.nan.empty(), !any);
    EXPECT_FALSE(reads(m.nan, "$"));
    if (m.truthPrintsAsGo) { EXPECT_TRUE(any); }

    const targets::RuntimeOperators& o = d->operators;
    EXPECT_TRUE(reads(o.boolean, "$1"));
    EXPECT_TRUE(reads(o.complement, "$1"));
    EXPECT_TRUE(reads(o.conditional, "$1") && reads(o.conditional, "$2") && reads(o.conditional, "$3"));
    EXPECT_TRUE(reads(o.snapshotCall, "$1") && reads(o.snapshotCall, "$2"));
    if (!o.snapshotHelper.empty()) { EXPECT_TRUE(reads(o.snapshotHelper, "$1")); }

    const targets::NativeOrdering& n = d->ordering;
    for (const targets::HelperForm* f : {&n.sorted, &n.sortedDecreasing, &n.reversed, &n.upper, &n.lower}) {
      if (!f->form.empty()) { EXPECT_TRUE(reads(f->form, "$1")) << f->form; }
      EXPECT_EQ(f->helper.empty(), f->helperID.empty()) << f->form;
    }
    EXPECT_EQ(n.sorted.form.empty(), n.sortedDecreasing.form.empty());
    EXPECT_EQ(n.upper.form.empty(), n.lower.form.empty());

    // A runtime function value: written by its forms, at file level, refused,
    // or left to the target's own functions (R), one of them.
    const targets::RuntimeFunctionForms& r = d->runtimeFunctions;
    EXPECT_LE(int(!r.header.empty()) + int(r.fileLevel) + int(r.refused), 1);
    if (!r.header.empty()) {
      EXPECT_TRUE(reads(r.header, "$1"));
      for (std::string_view binding : {r.binding, r.reassignedBinding.empty() ? r.binding : r.reassignedBinding}) {
        EXPECT_TRUE(reads(binding, "$1") && reads(binding, "$3") && reads(binding, "$4")) << binding;
      }
      if (!r.assignedHeader.empty()) { EXPECT_TRUE(reads(r.assignedHeader, "$1")); }
      if (!r.hoistedHeader.empty()) { EXPECT_TRUE(reads(r.hoistedHeader, "$1") && !r.hoistedClose.empty()); }
      // The argument list's own name is written where it carries the depth.
      EXPECT_EQ(r.argumentsByDepth, reads(r.header, "$2") && reads(r.binding, "$2"));
      EXPECT_FALSE(r.nullReturn.empty());
    } else {
      EXPECT_TRUE(r.binding.empty() && r.assignedHeader.empty() && r.hoistedHeader.empty());
    }

    // A function value written in place reads its parameters and, where a
    // path leaves it without a value, returns one.
    const targets::FunctionLiteralForms& l = d->functionLiterals;
    if (l.fileLevel) { EXPECT_TRUE(l.pointer && l.header.empty()); }
    EXPECT_TRUE(reads(l.localValue, "$1"));
    EXPECT_TRUE(reads(l.parameter, "$1"));
    if (!l.header.empty()) {
      EXPECT_TRUE(reads(l.header, "$1"));
      EXPECT_FALSE(l.nullReturn.empty() || l.close.empty());
    }
    EXPECT_EQ(reads(l.parameter, "$2"), !l.number.empty());

    const targets::FloatTextHelper& t = d->floatText;
    EXPECT_TRUE(reads(t.call, "$1") && reads(t.call, "$2"));
    if (!t.form.empty()) {
      for (std::string_view mark : {"$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8"}) {
        EXPECT_TRUE(reads(t.form, mark)) << mark;
      }
    }

    const targets::NativeVectorForms& v = d->vectors;
    EXPECT_TRUE(reads(v.length, "$1"));
    if (!v.sum.empty()) { EXPECT_TRUE(reads(v.sum, "$1")); }
    if (!v.member.empty()) { EXPECT_TRUE(reads(v.member, "$1") && reads(v.member, "$2")); }
    if (!v.sumCounted.empty()) { EXPECT_TRUE(reads(v.sumCounted, "$1") && reads(v.sumCounted, "$2")); }
    if (!v.memberCounted.empty()) { EXPECT_TRUE(reads(v.memberCounted, "$3")); }
    if (!v.lengthCounted.empty()) { EXPECT_TRUE(reads(v.lengthCounted, "$2")); }
    if (!v.elementwise.empty()) {
      EXPECT_TRUE(reads(v.elementwise, "$1") && reads(v.elementwise, "$2") && reads(v.elementwise, "$3"));
    }
    if (v.sum.empty()) { EXPECT_TRUE(v.sumHelper.empty()); }
    if (v.member.empty()) { EXPECT_TRUE(v.memberHelper.empty() && !v.runtimeTestsMembership); }

    // A target writing the sequences through helpers names every one.
    const targets::NativeSequenceForms& q = d->sequences;
    for (std::string_view name : {q.to, q.by, q.length, q.len, q.rep}) { EXPECT_EQ(name.empty(), q.helper.empty()); }
    EXPECT_FALSE(q.constantArrays && !q.helper.empty());
    EXPECT_TRUE(reads(q.asDouble, "$1") && reads(q.repeated, "$1"));
    EXPECT_EQ(q.singleNumber.empty(), q.singleText.empty());
    if (!q.singleNumber.empty()) { EXPECT_TRUE(reads(q.singleNumber, "$1") && reads(q.singleText, "$1")); }
  }
}

// The operation forms read the operands the emitter passes: a math name is
// renamed to a name or written as a whole call, a print reads its values
// (joined or spaced), a vector combined of vectors folds two parts, and a
// Go print wrapper calls the helper it registers.
TEST(TargetDescriptors, OperationFormsReadTheirOperands) {
  auto reads = [](std::string_view form, std::string_view mark) { return form.find(mark) != std::string_view::npos; };
  auto optional = [&](std::string_view form, std::initializer_list<std::string_view> marks) {
    if (form.empty()) return true;
    for (std::string_view mark : marks) {
      if (!reads(form, mark)) return false;
    }
    return true;
  };
  const std::vector<std::string_view> mathFunctions = {"abs", "cos",   "exp",   "log",  "sin",
                                                       "tan", "sqrt", "floor", "log10", "ceiling"};
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::OperationForms& o = d->operations;
    EXPECT_TRUE(reads(o.logicalAnd, "$1") && reads(o.logicalAnd, "$2")) << o.logicalAnd;
    EXPECT_TRUE(reads(o.logicalOr, "$1") && reads(o.logicalOr, "$2")) << o.logicalOr;
    EXPECT_TRUE(reads(o.logicalNot, "$1") && !reads(o.logicalNot, "$2")) << o.logicalNot;

    EXPECT_TRUE(reads(o.math, "$1") && reads(o.math, "$2")) << o.math;
    for (const targets::MathName& m : o.mathNames) {
      EXPECT_NE(std::find(mathFunctions.begin(), mathFunctions.end(), m.from), mathFunctions.end()) << m.from;
      EXPECT_NE(m.name.empty(), m.form.empty()) << m.from;
      EXPECT_FALSE(reads(m.name, "$")) << m.from;
      EXPECT_TRUE(optional(m.form, {"$1"}) && !reads(m.form, "$2")) << m.form;
    }
    EXPECT_TRUE(optional(o.evenRounding, {"$1"}) && !reads(o.evenRounding, "$2")) << o.evenRounding;

    EXPECT_TRUE(reads(o.vector, "$1")) << o.vector;
    EXPECT_FALSE(reads(o.emptyVector, "$")) << o.emptyVector;
    for (std::string_view form : {o.textVector, o.truthVector, o.mixedVector}) {
      EXPECT_TRUE(optional(form, {"$1"})) << form;
    }
    if (o.mixedRefused) { EXPECT_TRUE(o.mixedVector.empty() && o.mixedMark.empty()); }

    EXPECT_TRUE(optional(o.combined, {"$1"})) << o.combined;
    EXPECT_TRUE(reads(o.combinedVector, "$1") && reads(o.combinedValues, "$1"));
    EXPECT_TRUE(reads(o.combinedFold, "$1") && reads(o.combinedFold, "$2")) << o.combinedFold;
    EXPECT_FALSE(reads(o.combinedStart, "$")) << o.combinedStart;

    if (o.printStyle == targets::PrintStyle::form) {
      for (std::string_view form : {o.printLine, o.printCat}) {
        EXPECT_TRUE(reads(form, "$1") || reads(form, "$2")) << form;
      }
      // A form of several values reads them all; one placeholder a value
      // stands beside the values joined.
      for (std::string_view form : {o.printLine, o.printCat, o.printLineMany, o.printCatMany}) {
        if (reads(form, "$3")) { EXPECT_TRUE(reads(form, "$1")) << form; }
      }
      EXPECT_EQ(o.printLineMany.empty(), o.printCatMany.empty());
    } else {
      EXPECT_TRUE(o.printLine.empty() && o.printCat.empty() && o.printLineMany.empty());
    }
    EXPECT_TRUE(reads(o.spacedValue, "$1"));
    EXPECT_FALSE(o.spacedGlue.empty());

    EXPECT_TRUE(optional(o.indexStore, {"$1", "$2", "$3"})) << o.indexStore;
    EXPECT_TRUE(optional(o.zeros, {"$1"}) && !reads(o.zeros, "$2")) << o.zeros;

    const targets::WrapperForm& w = o.goPrinted;
    EXPECT_EQ(w.form.empty(), w.helperID.empty());
    EXPECT_EQ(w.form.empty(), w.helper.empty());
    if (!w.form.empty()) {
      EXPECT_TRUE(reads(w.form, "$1"));
      const std::string_view called = w.form.substr(0, w.form.find('('));
      EXPECT_TRUE(reads(w.helper, called)) << called;
    }
    EXPECT_TRUE(o.nullReturn.starts_with("return")) << o.nullReturn;

    // A native function value written by its forms names itself and its
    // parameters; a typed parameter reads its type, and a result type read
    // by a header is given.
    const targets::NativeFunctionForms& f = o.nativeFunctions;
    EXPECT_EQ(f.style == targets::NativeFunctionStyle::form, !f.header.empty());
    for (std::string_view header : {f.header, f.assignedHeader, f.hoistedHeader}) {
      EXPECT_TRUE(optional(header, {"$1", "$2"})) << header;
      if (reads(header, "$3")) { EXPECT_FALSE(f.resultNumber.empty()) << header; }
    }
    EXPECT_TRUE(reads(f.parameter, "$1"));
    EXPECT_EQ(reads(f.parameter, "$2"), !f.number.empty()) << f.parameter;
    EXPECT_TRUE(reads(f.calledParameter, "$1"));
    EXPECT_EQ(f.resultNumber.empty(), f.resultText.empty());
    if (!f.resultTruth.empty()) { EXPECT_FALSE(f.resultNumber.empty()); }
    EXPECT_EQ(f.fallbackNumber.empty(), f.fallbackText.empty());
    EXPECT_TRUE(optional(f.markRead, {"$1"}));
    if (f.hoistedAtFileLevel) { EXPECT_FALSE(f.hoistedHeader.empty()); }
    if (f.closedByIndentation) { EXPECT_TRUE(f.close.empty()); }
    EXPECT_TRUE(optional(f.lambda, {"$1", "$2"})) << f.lambda;
    EXPECT_TRUE(reads(f.lambdaParameter, "$1"));
    if (!f.lambdaSingle.empty()) { EXPECT_TRUE(reads(f.lambdaSingle, "$1") && reads(f.lambdaSingle, "$2") && !f.lambda.empty()); }
  }
}

// Every statement form reads the operands its writer passes and no mark
// beyond them; a header that opens a brace is closed by one, any other by
// the target's own word or by its indentation alone; a target that walks
// values with an index counts it in one of the lines it writes.
TEST(TargetDescriptors, StatementFormsReadTheirOperands) {
  auto reads = [](std::string_view form, std::string_view text) { return form.find(text) != std::string_view::npos; };
  // The filled form, which must name no operand it was not given.
  auto filled = [](std::string_view form, std::initializer_list<std::string_view> args) {
    const std::string out = targets::fillForm(form, args);
    for (std::size_t at = out.find('$'); at != std::string::npos; at = out.find('$', at + 1)) {
      const char next = at + 1 < out.size() ? out[at + 1] : ' ';
      EXPECT_FALSE(next >= '1' && next <= '9') << form;
    }
    return out;
  };
  auto lastLine = [](const std::string& text) { return text.substr(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1); };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::StatementForms& f = d->statementForms;
    const bool braces = f.close == "}";
    for (std::string_view header : {f.ifOpen, f.whileOpen}) {
      const std::string text = filled(header, {"COND"});
      EXPECT_TRUE(reads(text, "COND")) << header;
      EXPECT_EQ(lastLine(text).ends_with("{"), braces) << header;
    }
    EXPECT_FALSE(f.elseLine.empty());
    EXPECT_EQ(std::string(f.elseLine).starts_with("}"), braces);
    EXPECT_FALSE(f.continueLine.empty());

    const std::initializer_list<std::string_view> loop = {"SEQ", "VAL", "CTR", "FRESH"};
    EXPECT_TRUE(f.forEach.empty() || !f.walksArrays);
    bool freshRead = false;
    bool counterRead = false;
    for (std::string_view header : {f.forEach, f.forEachRuntime, f.forEachIndexed, f.forEachIndexedRuntime,
                                    f.forEachTexts, f.forEachNumbers}) {
      if (header.empty()) continue;
      EXPECT_FALSE(f.forEach.empty()) << header;
      const std::string text = filled(header, loop);
      EXPECT_TRUE(reads(text, "SEQ")) << header;
      // The indexed header of a target that binds the value in a line of its own.
      EXPECT_TRUE(reads(text, "VAL") || reads(filled(f.indexStep, loop), "VAL")) << header;
      EXPECT_EQ(lastLine(text).ends_with("{"), braces) << header;
      freshRead = freshRead || reads(text, "FRESH");
      counterRead = counterRead || reads(text, "CTR");
    }
    for (std::string_view line : {f.indexBefore, f.indexStep}) {
      const std::string text = filled(line, loop);
      EXPECT_EQ(text.empty(), line.empty());
      freshRead = freshRead || reads(text, "FRESH");
      counterRead = counterRead || reads(text, "CTR");
    }
    EXPECT_EQ(freshRead, !f.freshStem.empty());
    EXPECT_TRUE(reads(filled(f.runtimeIteration, {"SEQ"}), "SEQ"));
    const bool indexes = !f.indexNative.empty() || !f.indexRuntime.empty() || f.nativeIndexInHeader;
    if (!f.forEach.empty()) { EXPECT_EQ(counterRead, indexes); }

    if (!f.indexNative.empty()) {
      const std::string text = filled(f.indexNative, {"IDX", "CTR"});
      EXPECT_TRUE(reads(text, "IDX") && reads(text, "CTR")) << f.indexNative;
    }
    if (!f.indexNativeExact.empty()) {
      const std::string text = filled(f.indexNativeExact, {"IDX", "CTR", "TYPE"});
      EXPECT_TRUE(reads(text, "IDX") && reads(text, "CTR") && reads(text, "TYPE")) << f.indexNativeExact;
      EXPECT_FALSE(f.indexNative.empty());
    }
    EXPECT_EQ(f.signedIndexType.empty(), f.unsignedIndexType.empty());
    if (!f.signedIndexType.empty()) {
      EXPECT_NE(filled(f.signedIndexType, {"32"}), filled(f.unsignedIndexType, {"32"}));
      EXPECT_TRUE(reads(filled(f.signedIndexType, {"32"}), "32") && reads(filled(f.unsignedIndexType, {"32"}), "32"));
    }
    EXPECT_EQ(f.indexRuntime.empty(), f.indexNumber.empty());
    EXPECT_EQ(f.indexRuntime.empty(), f.indexExactText.empty());
    if (!f.indexRuntime.empty()) {
      const std::string text = filled(f.indexRuntime, {"IDX", "VALUE"});
      EXPECT_TRUE(reads(text, "IDX") && reads(text, "VALUE")) << f.indexRuntime;
      EXPECT_TRUE(reads(filled(f.indexNumber, {"CTR"}), "CTR"));
      EXPECT_TRUE(reads(filled(f.indexExactText, {"CTR"}), "CTR"));
    }
    if (!f.indexExactSetup.empty()) { EXPECT_TRUE(reads(filled(f.indexExactSetup, {"CTR"}), "CTR")); }

    for (std::string_view ret : {f.voidReturn, f.nativeEmptyReturn, f.emptyReturn}) {
      if (!ret.empty()) { EXPECT_TRUE(ret.starts_with("return")) << ret; }
    }
    EXPECT_FALSE(f.nativeEmptyReturnOmitted && !f.nativeEmptyReturn.empty());

    if (!f.vectorDeclaration.empty()) {
      const std::string text = filled(f.vectorDeclaration, {"NAME", "VALUE"});
      EXPECT_TRUE(reads(text, "NAME") && reads(text, "VALUE")) << f.vectorDeclaration;
    }
    EXPECT_EQ(f.typedVectorPrefixes.empty(), f.typedVectorDeclaration.empty());
    for (std::string_view prefix : f.typedVectorPrefixes) {
      EXPECT_TRUE(prefix.ends_with("{")) << prefix;
      const std::string text = filled(f.typedVectorDeclaration, {"NAME", "VALUE", prefix.substr(0, prefix.size() - 1)});
      EXPECT_TRUE(reads(text, "NAME") && reads(text, "VALUE")) << f.typedVectorDeclaration;
    }
    if (!f.elementStore.empty()) {
      const std::string text = filled(f.elementStore, {"VEC", "AT", "VALUE", "ELEMENT"});
      EXPECT_TRUE(reads(text, "VEC") && reads(text, "VALUE")) << f.elementStore;
      EXPECT_TRUE(reads(text, "AT") || reads(text, "ELEMENT")) << f.elementStore;
    }
    if (!f.blankRead.empty()) { EXPECT_TRUE(reads(filled(f.blankRead, {"VALUE"}), "VALUE")); }
  }
}

// Every expression form reads each operand its writer passes and names no
// mark beyond them; forms given in pairs are given together, and a helper
// called by a form defines the name the form calls.
TEST(TargetDescriptors, ExpressionFormsReadTheirOperands) {
  auto reads = [](std::string_view form, std::string_view text) { return form.find(text) != std::string_view::npos; };
  // The form filled with the operands, which must all be read and no other
  // (a mark past them reads UNGIVEN).
  auto readsAll = [&](std::string_view form, const std::vector<std::string_view>& args) {
    auto arg = [&](std::size_t i) { return i < args.size() ? args[i] : std::string_view("UNGIVEN"); };
    const std::string out =
        targets::fillForm(form, {arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6), arg(7), arg(8)});
    if (reads(out, "UNGIVEN")) return false;
    for (std::string_view given : args) {
      if (!reads(out, given)) return false;
    }
    return true;
  };
  struct formCase {
    std::string_view name;
    std::string_view form;
    std::vector<std::string_view> operands;
  };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::ExpressionForms& e = d->expressions;
    const formCase optional[] = {
        {"heldValueCall", e.heldValueCall, {"VALUE", "ARGS"}},
        {"numberOfRuntime", e.numberOfRuntime, {"VALUE"}},
        {"runtimeOfNumber", e.runtimeOfNumber, {"NUMBER"}},
        {"numberCast", e.numberCast, {"VALUE"}},
        {"integerCast", e.integerCast, {"VALUE"}},
        {"truthCast", e.truthCast, {"VALUE"}},
        {"doubleText", e.doubleText, {"VALUE"}},
        {"functionReference", e.functionReference, {"NAME"}},
        {"nativeLength", e.nativeLength, {"VALUE"}},
        {"doubleRemainder", e.doubleRemainder, {"LEFT", "RIGHT"}},
        {"textConstantComparison", e.textConstantComparison, {"LEFT", "OP", "RIGHT"}},
        {"roundedConstant", e.roundedConstant, {"CONSTANT"}},
        {"boundOperands", e.boundOperands, {"L1", "R1", "BODY", "LEFT", "RIGHT"}},
        {"rShown", e.rShown.form, {"TEXT"}},
        {"printedText", e.printedText, {"TEXT"}},
        {"printedUnknown", e.printedUnknown.form, {"VALUE"}},
    };
    for (const formCase& c : optional) {
      if (!c.form.empty()) { EXPECT_TRUE(readsAll(c.form, c.operands)) << c.name << ": " << c.form; }
    }
    EXPECT_TRUE(readsAll(e.nativeCall, {"CALLEE", "ARGS"})) << e.nativeCall;

    // The special numbers are constants, the two of each form apart.
    for (std::string_view constant : {e.nativeInfinity, e.nativeNaN, e.runtimeInfinity, e.runtimeNaN, e.positiveZero,
                                      e.negativeZero}) {
      EXPECT_FALSE(reads(constant, "$")) << constant;
    }
    EXPECT_FALSE(e.nativeInfinity.empty() || e.nativeNaN.empty());
    EXPECT_NE(e.nativeInfinity, e.nativeNaN);
    EXPECT_NE(e.runtimeInfinity, e.runtimeNaN);
    EXPECT_EQ(e.positiveZero.empty(), e.negativeZero.empty());
    if (!e.positiveZero.empty()) { EXPECT_NE(e.positiveZero, e.negativeZero); }

    EXPECT_EQ(e.numberOfRuntime.empty(), e.runtimeOfNumber.empty());
    EXPECT_EQ(e.numberCast.empty(), e.integerCast.empty());
    EXPECT_EQ(e.numberCast.empty(), e.truthCast.empty());
    // A runtime holding no function values has no call of one.
    if (!e.runtimeHoldsFunctions) { EXPECT_TRUE(e.heldValueCall.empty()); }

    for (const targets::HelperCallForm* shown : {&e.rShown, &e.printedUnknown}) {
      EXPECT_EQ(shown->form.empty(), shown->helperID.empty());
      EXPECT_EQ(shown->form.empty(), shown->helper.empty());
      if (shown->form.empty()) continue;
      // The first name the form calls that is not the target's own macro.
      std::string_view called = shown->form;
      if (const std::size_t open = called.find(", "); called.starts_with("format!(") && open != std::string_view::npos) {
        called.remove_prefix(open + 2);
      }
      called = called.substr(0, called.find_first_of("(."));
      EXPECT_TRUE(reads(shown->helper, called)) << called;
    }
  }
}

// The format forms read their operands: the unsigned-zero form its value
// once (a call's effect happens once) and its bound, a helper it calls
// defining the name it calls; a target whose runtime formats reads every
// kind of value with a reader its helper or runtime defines, each reader
// closed around the value.
TEST(TargetDescriptors, FormatFormsReadTheirOperands) {
  auto count = [](std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  auto balanced = [](std::string_view text) {
    int depth = 0;
    for (char c : text) {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
      if (depth < 0) return false;
    }
    return depth == 0;
  };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::FormatForms& f = d->formats;
    const std::string zero = targets::fillForm(f.unsignedZero, {"g(VALUE)", "5e-3"});
    EXPECT_EQ(count(zero, "g(VALUE)"), 1u) << zero;
    EXPECT_GE(count(zero, "5e-3"), 1u) << zero;
    EXPECT_EQ(count(zero, "$"), 0u) << zero;
    EXPECT_TRUE(balanced(zero)) << zero;
    if (!f.unsignedZeroHelper.empty()) {
      const std::string_view callee = f.unsignedZero.substr(0, f.unsignedZero.find('('));
      EXPECT_GE(count(f.unsignedZeroHelper, callee), 1u) << callee;
    }
    const bool formats = !f.readWhole.empty();
    for (std::string_view reader : {f.readReal, f.readText, f.readersHelper}) {
      EXPECT_EQ(reader.empty(), !formats) << reader;
    }
    if (!formats) continue;
    for (std::string_view reader : {f.readWhole, f.readReal, f.readText}) {
      const std::string read = std::string(reader) + "x" + std::string(f.readClose);
      EXPECT_TRUE(balanced(read)) << read;
      EXPECT_TRUE(read.ends_with(")")) << read;
    }
    // The whole-number reader is the helper's own.
    std::string_view whole = f.readWhole.substr(0, f.readWhole.find('('));
    whole = whole.substr(whole.rfind('.') == std::string_view::npos ? 0 : whole.rfind('.') + 1);
    EXPECT_GE(count(f.readersHelper, std::string(whole) + "("), 1u) << whole;
  }
}

// The declarations ahead of a function's value name the function once and
// the types their writer passes: the runtime form the name alone, the
// native form its parameters and result type (a delegate type in their
// place), a named parameter its name and type; a native form over the
// given types has a type for every number, text and truth result.
TEST(TargetDescriptors, AheadDeclarationFormsReadTheirOperands) {
  auto count = [](std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::AheadDeclarationForms& f = d->aheadDeclarations;
    if (!f.runtime.empty()) {
      const std::string line = targets::fillForm(f.runtime, {"NAME"});
      EXPECT_EQ(count(line, "NAME"), 1u) << line;
      EXPECT_EQ(count(line, "$"), 0u) << line;
    }
    if (f.native.empty()) continue;
    const std::string line = targets::fillForm(f.native, {"NAME", "PARAMS", "RESULT"});
    EXPECT_EQ(count(line, "NAME"), 1u) << line;
    EXPECT_EQ(count(line, "RESULT"), 1u) << line;
    EXPECT_EQ(count(line, "PARAMS"), f.signature == targets::AheadSignature::arityDelegate ? 0u : 1u) << line;
    EXPECT_EQ(count(line, "$"), 0u) << line;
    if (f.signature == targets::AheadSignature::forms) {
      EXPECT_FALSE(f.number.empty() || f.text.empty() || f.truth.empty());
    }
    if (!f.parameter.empty()) {
      const std::string parameter = targets::fillForm(f.parameter, {"NAME", "TYPE"});
      EXPECT_EQ(count(parameter, "NAME") * count(parameter, "TYPE"), 1u) << parameter;
      EXPECT_EQ(count(parameter, "$"), 0u) << parameter;
    }
  }
}

// The slice forms read the sliced value once and each bound and step their
// writer passes (a stepped slice its step, a plain one none), a given
// bound's position reads the bound; a pointer's address and target forms
// read the operand, and a target has both or neither.
TEST(TargetDescriptors, SliceFormsReadTheirOperands) {
  auto count = [](std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  for (const targets::TargetDescriptor* d : targets::RegisteredTargets()) {
    SCOPED_TRACE(std::string(Info(d->id).name));
    const targets::SliceForms& f = d->slices;
    EXPECT_EQ(count(targets::fillForm(f.position, {"BOUND"}), "BOUND"), 1u) << f.position;
    for (std::string_view form : {f.plain, f.stepped}) {
      if (form.empty()) continue;
      const std::string text = targets::fillForm(form, {"VEC", "FIRST", "LAST", "STEP", "GIVEN1", "GIVEN2"});
      EXPECT_EQ(count(text, "VEC"), 1u) << text;
      EXPECT_EQ(count(text, "FIRST"), 1u) << text;
      EXPECT_EQ(count(text, "LAST"), 1u) << text;
      EXPECT_EQ(count(text, "STEP"), form == f.stepped ? 1u : 0u) << text;
      EXPECT_EQ(count(text, "$"), 0u) << text;
    }
    EXPECT_FALSE(f.steppedLoop && !f.stepped.empty());
    EXPECT_FALSE(f.boundsNeeded && f.plain.empty());
    EXPECT_EQ(f.address.empty(), f.dereference.empty());
    for (std::string_view form : {f.address, f.dereference}) {
      if (!form.empty()) { EXPECT_EQ(count(targets::fillForm(form, {"PTR"}), "PTR"), 1u) << form; }
    }
    if (!f.address.empty()) { EXPECT_NE(f.address, f.dereference); }
  }
}

}  // namespace
}  // namespace qm
