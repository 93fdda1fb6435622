fun __zdo_snapshot_1(value: Any?): Any { if (value == null || value === RValue.Null) return emptyArray<Any?>(); if (value is Array<*>) return value.copyOf(); return arrayOf(value) }

fun show(label: String, v: Any?) {
    print(label + "\t")
    rCall("runtime", "print", arrayOf(v))
}

fun lit(bits: Int, signed: Boolean, text: String): Any = rExact("integer.literal", bits, signed, text, arrayOf())

fun fails(label: String, f: () -> Any?) {
    try {
        f()
        println(label + "\tno failure")
    } catch (e: RuntimeException) {
        println(label + "\t" + e.javaClass.simpleName + ": " + e.message)
    }
}

fun exactCases() {
    val out = StringBuilder()
    for (line in java.io.File("cases.txt").readLines()) {
        val f = line.trim().split(" ")
        val count = f[4].toInt()
        val values = Array<Any?>(count) { i -> lit(f[5 + 3 * i].toInt(), f[6 + 3 * i] == "1", f[7 + 3 * i]) }
        val r = rExact(f[0], f[1].toInt(), f[2] == "1", if (f[3] == "_") "" else f[3], values)
        when (r) {
            is RExact -> out.append(if (r.signed) "i" else "u").append(r.bits).append(":").append(r).append("\n")
            is Boolean -> out.append(r).append("\n")
            else -> out.append("text:").append(r).append("\n")
        }
    }
    print(out)
}

// An argument of the function tables: "n<number>", "s<text>",
// "v<number>,<number>...", "t<text>|<text>...", "bTRUE"/"bFALSE" or "z".
fun functionArg(text: String): Any? = when (text[0]) {
    's' -> text.substring(1)
    't' -> text.substring(1).split("|").map { it as Any? }.toTypedArray()
    'b' -> text == "bTRUE"
    'z' -> null
    'v' -> text.substring(1).split(",").map { RValue.Num(it.toDouble()) as Any? }.toTypedArray()
    else -> RValue.Num(text.substring(1).toDouble())
}

fun full(v: Any?): String = if (v is Array<*>) v.joinToString(" ") { full(it) } else rNum(v).toString()

fun functionCases() {
    val out = StringBuilder()
    for (line in java.io.File("functions.txt").readLines()) {
        val f = line.split("\t")
        val a = f.drop(3).map { functionArg(it) }.toTypedArray()
        out.append(f[0]).append("\t").append(full(rCall(f[1], f[2], a))).append("\n")
    }
    print(out)
}

// A value of the text table as the test reads it: "[e|e]" for a vector,
// each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE".
fun shown(v: Any?): String = when (v) {
    is Array<*> -> v.joinToString("|", "[", "]") { shown(it) }
    is String -> "s:" + v
    is Boolean -> if (v) "b:TRUE" else "b:FALSE"
    is RValue.Num, is Number -> rNum(v).let { "n:" + if (it.isNaN()) "NaN" else if (it.isInfinite()) (if (it > 0) "Inf" else "-Inf") else it.toString() }
    else -> "other:" + v
}

fun textCases() {
    val out = StringBuilder()
    for (line in java.io.File("texts.txt").readLines()) {
        val f = line.split("\t")
        val a = f.drop(3).map { functionArg(it) }.toTypedArray()
        out.append(f[0]).append("\t").append(shown(rCall(f[1], f[2], a))).append("\n")
    }
    System.out.write(out.toString().toByteArray(Charsets.UTF_8))
    System.out.flush()
}

fun main(args: Array<String>) {
    if (args.isNotEmpty() && args[0] == "texts") {
        textCases()
        return
    }
    if (args.isNotEmpty() && args[0] == "functions") {
        functionCases()
        return
    }
    if (args.isNotEmpty() && args[0] == "exact") {
        exactCases()
        return
    }
    val v = rCall("combine", "c", arrayOf(RValue.Num(1.0), RValue.Num(2.0), RValue.Num(3.0)))
    // An R program's print writes a number with R's seven digits.
    rPrintDigits = 7
    show("rdigits.third", RValue.Num(1.0 / 3.0))
    show("rdigits.pi", RValue.Num(3.141592653589793))
    show("rdigits.1e5", RValue.Num(100000.0))
    show("rdigits.123456", RValue.Num(123456.0))
    show("rdigits.rounded", RValue.Num(1234567.8))
    show("rdigits.small", RValue.Num(0.0001))
    show("rdigits.sum", RValue.Num(0.1 + 0.2))
    show("rdigits.1e15", RValue.Num(1e15))
    show("rdigits.whole", RValue.Num(123456789.0))
    show("rdigits.negative", RValue.Num(-2.5))
    show("rdigits.tie-below", RValue.Num(999999.95))
    show("rdigits.carry", RValue.Num(99999.996))
    show("rdigits.tie-even", RValue.Num(123456.75))
    show("rdigits.huge", RValue.Num(1.5e300))
    show("rdigits.tiny", RValue.Num(-1e-7))
    show("rdigits.fraction", RValue.Num(0.000123456789))
    show("rdigits.zero", RValue.Num(0.0))
    show("rdigits.nan", RValue.Num(Double.NaN))
    show("rdigits.inf", RValue.Num(Double.POSITIVE_INFINITY))
    show("rdigits.-inf", RValue.Num(Double.NEGATIVE_INFINITY))
    // A vector of numbers is laid out as R lays it out.
    show("rvector.decimals", rCall("combine", "c", arrayOf(RValue.Num(1.5), RValue.Num(2.0), RValue.Num(10.0))))
    show("rvector.scientific", rCall("combine", "c", arrayOf(RValue.Num(100000.0), RValue.Num(1.0))))
    show("rvector.sign-nan", rCall("combine", "c", arrayOf(RValue.Num(-0.25), RValue.Num(Double.NaN), RValue.Num(12.0))))
    rPrintDigits = 0
    show("op.+", rCall("arithmetic", "__binary_+", arrayOf(RValue.Num(2.0), RValue.Num(3.0))))
    show("op.-.negation", rCall("arithmetic", "__binary_-", arrayOf(RValue.Num(0.0), RValue.Num(2.5))))
    show("op.*.boolean", rCall("arithmetic", "__binary_*", arrayOf(RValue.Num(2.0), true)))
    show("op./", rCall("arithmetic", "__binary_/", arrayOf(RValue.Num(7.0), RValue.Num(2.0))))
    show("op.^", rCall("arithmetic", "__binary_^", arrayOf(RValue.Num(2.0), RValue.Num(10.0))))
    show("op.**", rCall("arithmetic", "__binary_**", arrayOf(RValue.Num(2.0), RValue.Num(3.0))))
    show("op.%%.negative-dividend", rCall("arithmetic", "__binary_%%", arrayOf(RValue.Num(-7.0), RValue.Num(3.0))))
    show("op.%/%", rCall("arithmetic", "__binary_%/%", arrayOf(RValue.Num(-7.0), RValue.Num(2.0))))
    show("op.:.down", rCall("language", "__binary_:", arrayOf(RValue.Num(5.0), RValue.Num(1.0))))
    show("op.:.fraction", rCall("language", "__binary_:", arrayOf(RValue.Num(1.0), RValue.Num(2.5))))
    show("op.==.strings", rCall("relational", "__binary_==", arrayOf("a", "a")))
    show("op.==.string-number", rCall("relational", "__binary_==", arrayOf("1", RValue.Num(1.0))))
    show("op.!=", rCall("relational", "__binary_!=", arrayOf(RValue.Num(1.0), RValue.Num(2.0))))
    show("op.<", rCall("relational", "__binary_<", arrayOf(RValue.Num(1.0), RValue.Num(2.0))))
    show("op.<=", rCall("relational", "__binary_<=", arrayOf(RValue.Num(3.0), RValue.Num(2.0))))
    show("op.>", rCall("relational", "__binary_>", arrayOf(RValue.Num(3.0), RValue.Num(2.0))))
    show("op.>=", rCall("relational", "__binary_>=", arrayOf(RValue.Num(2.0), RValue.Num(2.0))))
    show("op.&&", rCall("logical", "__binary_&&", arrayOf("first", false)))
    show("op.||", rCall("logical", "__binary_||", arrayOf(RValue.Num(0.0), true)))

    show("name.c", v)
    show("name.c.joins", rCall("runtime", "c", arrayOf(v, RValue.Num(4.0), RValue.Null, v)))
    show("name.c.numbers", rCall("runtime", "c", arrayOf(true, RValue.Num(2.5))))
    show("name.c.texts", rCall("runtime", "c", arrayOf(RValue.Num(2.5), "a", false)))
    show("name.c.texts.length", rCall("matrix", "length", arrayOf(rCall("runtime", "c", arrayOf("a", v)))))
    show("name.list", rCall("runtime", "list", arrayOf("a", true, RValue.Null)))
    show("name.length", rCall("matrix", "length", arrayOf(v)))
    show("name.length.scalar", rCall("matrix", "length", arrayOf("abc")))
    show("name.reductions", arrayOf(rCall("reduction", "sum", arrayOf(v)), rCall("reduction", "prod", arrayOf(v)), rCall("reduction", "mean", arrayOf(v)), rCall("reduction", "min", arrayOf(v)), rCall("reduction", "max", arrayOf(v))))
    show("name.sqrt", rCall("runtime", "sqrt", arrayOf(RValue.Num(16.0))))
    show("name.abs", rCall("runtime", "abs", arrayOf(RValue.Num(-2.5))))
    show("name.[", rCall("subset", "[", arrayOf(v, RValue.Num(2.0))))
    show("name.[[.out-of-range", rCall("subset", "[[", arrayOf(v, RValue.Num(4.0))))
    show("name.[.not-vector", rCall("subset", "[", arrayOf("x", RValue.Num(1.0))))
    print("name.print\t")
    show("name.print.result", rCall("runtime", "print", arrayOf("hi")))
    print("name.print.several\t")
    rCall("runtime", "print", arrayOf("x", RValue.Num(2.5), true, lit(8, true, "-3")))
    show("kernel.predicate", rCall("predicate", "is.function", arrayOf(v)))
    show("kernel.numeric-predicate", rCall("numeric-predicate", "is.finite", arrayOf(v)))
    show("kernel.missingness", rCall("missingness", "is.na", arrayOf(v)))
    show("kernel.random", rCall("random", "runif", arrayOf()))

    val truths = arrayOf<Any?>(null, RValue.Null, false, true, RValue.Num(0.0), "", arrayOf<Any?>(), RValue.Num(Double.NaN))
        .joinToString("") { if (rTruth(it)) "1" else "0" }
    println("truth.values\t" + truths)
    println("num.values\t" + rNum(RValue.Num(2.5)) + " " + rNum(true) + " " + rNum("3") + " " + rNum(null))
    println("iter.values\t" + rIter(v).size + " " + rIter("one").size)
    show("print.number", RValue.Num(3.0))
    show("print.fraction", RValue.Num(0.1))
    show("print.native", arrayOf(37.0, 2.5))
    show("print.nested", rCall("combine", "list", arrayOf(RValue.Num(1.0), v, "s", false)))

    val add: (Array<Any?>) -> Any? = fun(__args: Array<Any?>): Any? {
        val x = if (__args.size > 0) __args[0] else RValue.Null
        val y = if (__args.size > 1) __args[1] else RValue.Num(10.0)
        if (rTruth(rCall("relational", "__binary_<", arrayOf(x, RValue.Num(0.0))))) return RValue.Num(0.0)
        return rCall("arithmetic", "__binary_+", arrayOf(x, y))
    }
    show("function.both", add(arrayOf(RValue.Num(1.0), RValue.Num(2.0))))
    show("function.default", add(arrayOf(RValue.Num(1.0))))
    show("function.early-return", add(arrayOf(RValue.Num(-1.0))))
    var total: Any? = RValue.Num(0.0)
    for (x in rIter(__zdo_snapshot_1(rCall("language", "__binary_:", arrayOf(RValue.Num(1.0), RValue.Num(4.0)))))) {
        if (rTruth(rCall("relational", "__binary_>", arrayOf(x, RValue.Num(1.0))))) {
            total = rCall("arithmetic", "__binary_+", arrayOf(total, x))
        }
    }
    show("snapshot.sum", total)
    show("snapshot.null", __zdo_snapshot_1(RValue.Null))
    show("not", (!(rTruth(false))))
    show("conditional", (if (rTruth(RValue.Null)) "yes" else "no"))

    show("print.exact", lit(8, true, "-5"))
    show("print.exact.unsigned", lit(64, false, "18446744073709551615"))
    show("print.exact.nested", arrayOf(lit(16, true, "-300"), RValue.Num(2.5)))
    show("exact.wrap", rExact("integer.add", 8, true, "", arrayOf(lit(8, true, "127"), lit(8, true, "1"))))
    show("exact.format", rExact("integer.format", 64, false, "", arrayOf(lit(64, false, "18446744073709551615"))))
    show("exact.shift.count", rExact("integer.shift_left", 8, false, "", arrayOf(lit(8, false, "1"), lit(64, true, "7"))))
    show("exact.shift.count.signed", rExact("integer.shift_right", 8, true, "", arrayOf(lit(8, true, "-128"), lit(32, false, "9"))))
    show("exact.shift.count.negative", rExact("integer.shift_left", 8, false, "", arrayOf(lit(8, false, "1"), lit(32, true, "-1"))))
    show("exact.convert.fraction", rExact("integer.convert", 8, true, "", arrayOf(RValue.Num(-7.9))))
    show("exact.truth", rTruth(rExact("integer.less", 32, true, "", arrayOf(lit(32, true, "-1"), lit(32, true, "0")))))
    fails("fail.exact.operand", { rExact("integer.add", 8, true, "", arrayOf(lit(8, true, "1"), RValue.Num(1.0))) })
    fails("fail.exact.mismatch", { rExact("integer.add", 8, true, "", arrayOf(lit(8, true, "1"), lit(16, true, "1"))) })
    fails("fail.exact.divide", { rExact("integer.divide", 8, true, "", arrayOf(lit(8, true, "1"), lit(8, true, "0"))) })
    fails("fail.exact.remainder", { rExact("integer.remainder", 8, false, "", arrayOf(lit(8, false, "1"), lit(8, false, "0"))) })
    // A function the runtime does not know is refused, never answered with its argument.
    fails("fail.function", { rCall("numeric-unary", "besselJ", arrayOf(RValue.Num(1.0))) })
    fails("fail.other", { rCall("io", "sink", arrayOf("first", "second")) })
    fails("fail.none", { rCall("io", "sink", arrayOf()) })
    fails("fail.exact.unknown", { rExact("integer.power", 8, true, "", arrayOf(lit(8, true, "1"), lit(8, true, "1"))) })
    fails("fail.exact.literal", { lit(8, true, "1e3") })
}
