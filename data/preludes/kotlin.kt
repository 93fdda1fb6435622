sealed class RValue {
    object Null : RValue() {
        override fun toString(): String = "null"
    }

    data class Num(val v: Double) : RValue() {
        override fun toString(): String = rNumText(v)
    }
}

fun rNumText(x: Double): String =
    if (!x.isNaN() && !x.isInfinite() && x == Math.floor(x) && Math.abs(x) < 9e15) x.toLong().toString() else x.toString()

fun rNum(v: Any?): Double = when (v) {
    is RValue.Num -> v.v
    is Boolean -> Double.NaN
    is Number -> v.toDouble()
    is RExact -> v.value().toDouble()
    else -> Double.NaN
}

fun rTruth(v: Any?): Boolean = when (v) {
    null, RValue.Null -> false
    is Boolean -> v
    is RValue.Num -> v.v != 0.0 && !v.v.isNaN()
    is Double -> v != 0.0 && !v.isNaN()
    else -> true
}

fun rIter(v: Any?): List<Any?> = when (v) {
    is Array<*> -> v.toList()
    else -> listOf(v)
}

fun rText(v: Any?): String = when (v) {
    is Array<*> -> v.joinToString(", ", "[", "]") { rText(it) }
    is Double -> rNumText(v)
    else -> v.toString()
}

// 7 when the program is an R program: print and cat write a number as R
// does, with at most seven significant digits (the fewest that show it to
// seven), in fixed notation unless the scientific one is narrower.
var rPrintDigits = 0

// A number with at most `significant` digits (the fewest that show it to
// that many), in fixed notation unless the scientific one is narrower: 7 as
// print writes it, 15 as as.character and paste do.
fun rDigitsText(x: Double, significant: Int = 7): String {
    if (x.isNaN()) return "NaN"
    if (x.isInfinite()) return if (x > 0) "Inf" else "-Inf"
    if (x == 0.0) return "0"
    val exact = java.math.BigDecimal(x).abs()
    val r = exact.round(java.math.MathContext(significant, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros()
    val digits = r.unscaledValue().toString()
    val nsig = digits.length
    val e = nsig - r.scale() - 1
    val rgt = maxOf(0, nsig - e - 1)
    val fixed = (if (e >= 0) e + 1 else 1) + (if (rgt > 0) rgt + 1 else 0)
    val width = (if (nsig > 1) nsig + 1 else 1) + (if (e >= 100 || e <= -100) 5 else 4)
    val sign = if (x < 0) "-" else ""
    if (fixed <= width) return sign + exact.setScale(rgt, java.math.RoundingMode.HALF_EVEN).toPlainString()
    return sign + digits[0] + (if (nsig > 1) "." + digits.substring(1) else "") + "e" + (if (e < 0) "-" else "+") +
        (if (Math.abs(e) < 10) "0" else "") + Math.abs(e)
}

// R prints a vector of numbers with one layout for all its elements: the
// fewest decimals (or significant digits, in scientific notation) that show
// each element to seven significant digits, the scientific notation when
// the fixed one would be wider, every element right-aligned to one width,
// lines of at most 80 columns, each headed by its first element's index.
fun rVectorText(v: DoubleArray): String {
    var neg = false
    var finite = false
    var nan = false
    var negInf = false
    var rgt = 0
    var mxsl = 1
    var mxl = -999
    var mxns = 1
    var mxe = -999
    var mne = 999
    for (x in v) {
        if (x.isNaN() || x == Double.POSITIVE_INFINITY) { nan = true; continue }
        if (x == Double.NEGATIVE_INFINITY) { negInf = true; continue }
        finite = true
        if (x < 0) neg = true
        var kp = 0
        var nsig = 1
        if (x != 0.0) {
            val exact = java.math.BigDecimal(x).abs()
            val r = exact.round(java.math.MathContext(7, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros()
            nsig = r.unscaledValue().toString().length
            kp = nsig - r.scale() - 1
        }
        val left = kp + 1
        rgt = maxOf(rgt, nsig - left)
        mxl = maxOf(mxl, left)
        mxsl = maxOf(mxsl, (if (x < 0) 1 else 0) + (if (left <= 0) 1 else left))
        mxns = maxOf(mxns, nsig)
        mxe = maxOf(mxe, kp)
        mne = minOf(mne, kp)
    }
    var w = 0
    var d = 0
    var sci = false
    if (finite) {
        if (mxl < 0) mxsl = 1 + (if (neg) 1 else 0)
        val fixed = mxsl + rgt + (if (rgt != 0) 1 else 0)
        d = mxns - 1
        w = (if (neg) 1 else 0) + (if (d > 0) 1 else 0) + d + 4 + (if (mxe >= 100 || mne <= -99) 2 else 1)
        sci = fixed > w
        if (!sci) { d = rgt; w = fixed }
    }
    if (nan) w = maxOf(w, 3)
    if (negInf) w = maxOf(w, 4)
    val label = v.size.toString().length + 2
    val out = StringBuilder("[1]".padStart(label))
    var width = label
    for (i in v.indices) {
        val x = v[i]
        if (i > 0 && width + w + 1 > 80) {
            out.append('\n').append("[${i + 1}]".padStart(label))
            width = label
        }
        val t = when {
            x.isNaN() || x.isInfinite() -> rDigitsText(x)
            x == 0.0 -> "0" + (if (d > 0) "." + "0".repeat(d) else "") + (if (sci) "e+00" else "")
            !sci -> java.math.BigDecimal(x).setScale(d, java.math.RoundingMode.HALF_EVEN).toPlainString()
            else -> {
                val r = java.math.BigDecimal(x).abs().round(java.math.MathContext(d + 1, java.math.RoundingMode.HALF_EVEN))
                val digits = r.unscaledValue().toString().padEnd(d + 1, '0')
                val e = r.unscaledValue().toString().length - r.scale() - 1
                (if (x < 0) "-" else "") + digits[0] + (if (d > 0) "." + digits.substring(1, d + 1) else "") + "e" +
                    (if (e < 0) "-" else "+") + (if (Math.abs(e) < 10) "0" else "") + Math.abs(e)
            }
        }
        out.append(' ').append(t.padStart(w))
        width += w + 1
    }
    return out.toString()
}

// A value as print and cat write it: with R's digits on (an R program), a
// number (alone or in a vector) as R writes it, a truth value as TRUE or
// FALSE.
fun rPrinted(v: Any?): String {
    if (rPrintDigits != 7) return rText(v)
    fun one(x: Any?): String = when (x) {
        is RValue.Num -> rDigitsText(x.v)
        is Boolean -> if (x) "TRUE" else "FALSE"
        is Number -> rDigitsText(x.toDouble())
        else -> rText(x)
    }
    return if (v is Array<*>) v.joinToString(", ", "[", "]") { one(it) } else one(v)
}

fun rCombine(a: Array<Any?>): Array<Any?> {
    val items = a.filter { it != null && it != RValue.Null }.flatMap { rIter(it) }
    val text = items.any { it is String }
    val numbers = items.any { it is RValue.Num || it is Number }
    return items.map {
        when {
            text && it is Boolean -> if (it) "TRUE" else "FALSE"
            text && (it is RValue.Num || it is Number) -> rNumText(if (it is RValue.Num) it.v else (it as Number).toDouble())
            text && it != null && it !is String -> rText(it)
            numbers && it is Boolean -> RValue.Num(if (it) 1.0 else 0.0)
            else -> it
        }
    }.toTypedArray()
}

private fun rRange(x: Double, y: Double): Array<Any?> {
    if (x.isNaN() || y.isNaN() || x.isInfinite() || y.isInfinite()) return arrayOf()
    val count = Math.min(Math.floor(Math.abs(y - x)) + 1, (Int.MAX_VALUE - 8).toDouble()).toInt()
    val step = if (x > y) -1.0 else 1.0
    return Array<Any?>(count) { i -> RValue.Num(x + step * i) }
}

private object RUnknown

private fun rBinary(op: String, a: Any?, b: Any?): Any? {
    val x = rNum(a)
    val y = rNum(b)
    return when (op) {
        "+" -> RValue.Num(x + y)
        "-" -> RValue.Num(x - y)
        "*" -> RValue.Num(x * y)
        "/" -> RValue.Num(x / y)
        "^", "**" -> RValue.Num(Math.pow(x, y))
        // R's remainder takes the sign of the divisor (-7 %% 2 is 1).
        "%%" -> RValue.Num(if (y == 0.0 || x.isInfinite() || x.isNaN() || y.isNaN()) Double.NaN else x - Math.floor(x / y) * y)
        "%/%" -> RValue.Num(Math.floor(x / y))
        ":" -> rRange(x, y)
        "==", "!=" -> {
            val equal = if ((a is String && b is String) || (a is Boolean && b is Boolean)) a == b else x == y
            if (op == "==") equal else !equal
        }
        "<" -> x < y
        "<=" -> x <= y
        ">" -> x > y
        ">=" -> x >= y
        "&", "&&" -> rTruth(a) && rTruth(b)
        "|", "||" -> rTruth(a) || rTruth(b)
        else -> RUnknown
    }
}

private fun rReduce(n: String, v: Any?): Any? {
    val xs = rIter(v).map { rNum(it) }
    return when (n) {
        "sum" -> RValue.Num(xs.fold(0.0) { acc, x -> acc + x })
        "prod" -> RValue.Num(xs.fold(1.0) { acc, x -> acc * x })
        "mean" -> RValue.Num(if (xs.isEmpty()) Double.NaN else xs.fold(0.0) { acc, x -> acc + x } / xs.size)
        "min" -> RValue.Num(if (xs.isEmpty()) Double.NaN else xs.fold(xs[0]) { acc, x -> Math.min(acc, x) })
        else -> RValue.Num(if (xs.isEmpty()) Double.NaN else xs.fold(xs[0]) { acc, x -> Math.max(acc, x) })
    }
}

fun rRoundDigits(x: Double, digits: Double): Double {
    val d = Math.floor(digits + 0.5)
    if (x.isNaN() || x.isInfinite() || d.isNaN() || d > 15) return x
    if (d == 0.0) return Math.rint(x)
    if (d < -308) return x * 0
    val y: Double
    val lo: Double
    val hi: Double
    if (d > 0) {
        val p = Math.pow(10.0, d)
        y = x * p
        if (y.isInfinite()) return x
        lo = Math.floor(y) / p
        hi = Math.ceil(y) / p
    } else {
        val p = Math.pow(10.0, -d)
        y = x / p
        lo = Math.floor(y) * p
        hi = Math.ceil(y) * p
    }
    if (x - lo < hi - x) return lo
    if (hi - x < x - lo) return hi
    return if (Math.floor(y) % 2 == 0.0) lo else hi
}

fun rSignif(x: Double, digits: Double): Double {
    var d = Math.floor(digits + 0.5)
    if (d.isNaN()) return x
    if (d < 1) d = 1.0
    if (x.isNaN() || x.isInfinite() || x == 0.0 || d > 15) return x
    val s = if (x < 0) -1.0 else 1.0
    val ax = Math.abs(x)
    val e = d - 1 - Math.floor(Math.log10(ax))
    if (e > 308) return x
    if (e > 0) {
        val p = Math.pow(10.0, e)
        return s * Math.rint(ax * p) / p
    }
    val p = Math.pow(10.0, -e)
    return s * Math.rint(ax / p) * p
}

fun rLog2(x: Double): Double {
    val r = Math.log(x) / Math.log(2.0)
    val whole = Math.rint(r)
    return if (Math.pow(2.0, whole) == x) whole else r
}

fun rCospi(x: Double): Double {
    val r = Math.abs(x) % 2
    return when {
        r.isNaN() -> r
        r == 0.5 || r == 1.5 -> 0.0
        r == 1.0 -> -1.0
        r == 0.0 -> 1.0
        else -> Math.cos(Math.PI * r)
    }
}

fun rSinpi(x: Double): Double {
    var r = x % 2
    if (r <= -1) r += 2 else if (r > 1) r -= 2
    return when {
        r.isNaN() -> r
        r == 0.0 || r == 1.0 -> 0.0
        r == 0.5 -> 1.0
        r == -0.5 -> -1.0
        else -> Math.sin(Math.PI * r)
    }
}

fun rTanpi(x: Double): Double {
    var r = x % 1
    if (r <= -0.5) r += 1 else if (r > 0.5) r -= 1
    return when {
        r.isNaN() || r == 0.5 -> Double.NaN
        r == 0.0 -> 0.0
        r == 0.25 -> 1.0
        r == -0.25 -> -1.0
        else -> Math.tan(Math.PI * r)
    }
}

// gamma and lgamma by Lanczos' approximation (g = 7, nine terms; a whole
// number's gamma is its factorial), digamma and trigamma by their
// asymptotic series once the recurrence has lifted x to 10 or more; a
// negative x goes through the reflection formulas.
val rLanczos = doubleArrayOf(0.99999999999980993, 676.5203681218851, -1259.1392167224028,
    771.32342877765313, -176.61502916214059, 12.507343278686905, -0.13857109526572012,
    9.9843695780195716e-6, 1.5056327351493116e-7)

fun rLanczosSum(x: Double): Double {
    var a = rLanczos[0]
    for (i in 1 until rLanczos.size) a += rLanczos[i] / (x + i)
    return a
}

fun rGammaAbove(x: Double): Double {
    if (x > 171.7) return Double.POSITIVE_INFINITY
    if (x == Math.floor(x)) {
        var f = 1.0
        var k = 2.0
        while (k < x) {
            f *= k
            k += 1
        }
        return f
    }
    val t = x + 6.5
    val s = Math.pow(t, (x - 0.5) / 2)
    return Math.sqrt(2 * Math.PI) * s * (s * Math.exp(-t)) * rLanczosSum(x - 1)
}

fun rGamma(x: Double): Double = when {
    x.isNaN() -> x
    x <= 0 && x == Math.floor(x) -> Double.NaN
    x < 0.5 -> Math.PI / (Math.sin(Math.PI * x) * rGammaAbove(1 - x))
    else -> rGammaAbove(x)
}

fun rLgammaAbove(x: Double): Double {
    if (x == 1.0 || x == 2.0) return 0.0
    val t = x + 6.5
    return 0.5 * Math.log(2 * Math.PI) + (x - 0.5) * Math.log(t) - t + Math.log(rLanczosSum(x - 1))
}

fun rLgamma(x: Double): Double = when {
    x.isNaN() -> x
    x <= 0 && x == Math.floor(x) -> Double.POSITIVE_INFINITY
    x < 0.5 -> Math.log(Math.PI / Math.abs(Math.sin(Math.PI * x))) - rLgammaAbove(1 - x)
    else -> rLgammaAbove(x)
}

fun rDigamma(v: Double): Double {
    var x = v
    if (x.isNaN()) return x
    if (x <= 0 && x == Math.floor(x)) return Double.NaN
    var r = 0.0
    if (x < 0) {
        r = -Math.PI / Math.tan(Math.PI * x)
        x = 1 - x
    }
    while (x < 10) {
        r -= 1 / x
        x += 1
    }
    val f = 1 / (x * x)
    return r + Math.log(x) - 0.5 / x -
        f * (1.0 / 12 - f * (1.0 / 120 - f * (1.0 / 252 - f * (1.0 / 240 - f * (1.0 / 132 - f * (691.0 / 32760))))))
}

fun rTrigamma(v: Double): Double {
    var x = v
    if (x.isNaN()) return x
    if (x <= 0 && x == Math.floor(x)) return Double.POSITIVE_INFINITY
    var r = 0.0
    var sign = 1.0
    var a = 0.0
    if (x < 0) {
        val s = Math.sin(Math.PI * x)
        r = Math.PI * Math.PI / (s * s)
        sign = -1.0
        x = 1 - x
    }
    while (x < 10) {
        a += 1 / (x * x)
        x += 1
    }
    val f = 1 / (x * x)
    a += 1 / x + f / 2 +
        f / x * (1.0 / 6 - f * (1.0 / 30 - f * (1.0 / 42 - f * (1.0 / 30 - f * (5.0 / 66 - f * (691.0 / 2730))))))
    return r + sign * a
}

// The numeric functions of one argument; round, signif and log take an
// optional second (digits, digits, base). Null for any other name.
fun rMath(n: String, x: Double, hasY: Boolean, y: Double): Double? = when (n) {
    "round" -> rRoundDigits(x, if (hasY) y else 0.0)
    "signif" -> rSignif(x, if (hasY) y else 6.0)
    "log" -> if (!hasY) Math.log(x) else if (y == 10.0) Math.log10(x) else if (y == 2.0) rLog2(x) else Math.log(x) / Math.log(y)
    "log10" -> Math.log10(x)
    "log2" -> rLog2(x)
    "abs" -> Math.abs(x)
    "floor" -> Math.floor(x)
    "ceiling" -> Math.ceil(x)
    "sqrt" -> Math.sqrt(x)
    "sign" -> if (x > 0) 1.0 else if (x < 0) -1.0 else x
    "trunc" -> if (x < 0) Math.ceil(x) else Math.floor(x)
    "exp" -> Math.exp(x)
    "expm1" -> Math.expm1(x)
    "log1p" -> Math.log1p(x)
    "cos" -> Math.cos(x)
    "sin" -> Math.sin(x)
    "tan" -> Math.tan(x)
    "acos" -> Math.acos(x)
    "asin" -> Math.asin(x)
    "atan" -> Math.atan(x)
    "cosh" -> Math.cosh(x)
    "sinh" -> Math.sinh(x)
    "tanh" -> Math.tanh(x)
    "acosh" -> Math.log(x + Math.sqrt(x * x - 1))
    "asinh" -> {
        val a = Math.abs(x)
        val r = Math.log1p(a + a * a / (1 + Math.sqrt(1 + a * a)))
        if (x < 0) -r else r
    }
    "atanh" -> 0.5 * Math.log1p(2 * x / (1 - x))
    "cospi" -> rCospi(x)
    "sinpi" -> rSinpi(x)
    "tanpi" -> rTanpi(x)
    "gamma" -> rGamma(x)
    "lgamma" -> rLgamma(x)
    "digamma" -> rDigamma(x)
    "trigamma" -> rTrigamma(x)
    else -> null
}

// Element by element over a vector.
fun rMathApply(n: String, x: Any?, hasY: Boolean, y: Double): Any? =
    if (x is Array<*>) Array<Any?>(x.size) { rMathApply(n, x[it], hasY, y) } else RValue.Num(rMath(n, rNum(x), hasY, y) ?: Double.NaN)

// The number of characters R writes for a number: up to fifteen significant
// digits, in fixed notation unless the scientific one is shorter.
fun rNumberChars(x: Double): Double {
    if (x.isNaN()) return 3.0
    if (x.isInfinite()) return if (x < 0) 4.0 else 3.0
    if (x == 0.0) return 1.0
    val text = String.format(java.util.Locale.ROOT, "%.14e", Math.abs(x))
    val e = text.indexOf('e')
    val exponent = text.substring(e + 1).replace("+", "").toInt()
    val digits = Math.max(1, (text.substring(0, 1) + text.substring(2, e)).trimEnd('0').length)
    val negative = if (x < 0) 1 else 0
    val whole = if (exponent >= 0) exponent + 1 else 1
    val decimals = digits - exponent - 1
    val fixed = negative + whole + (if (decimals > 0) decimals + 1 else 0)
    val sci = negative + digits + (if (digits > 1) 1 else 0) + (if (Math.abs(exponent) >= 100) 5 else 4)
    return Math.min(fixed, sci).toDouble()
}

// nchar: the characters (Unicode code points) of each element's text.
fun rNchar(x: Any?): Any? = when (x) {
    is Array<*> -> Array<Any?>(x.size) { rNchar(x[it]) }
    is String -> RValue.Num(x.codePointCount(0, x.length).toDouble())
    is Boolean -> RValue.Num(if (x) 4.0 else 5.0)
    is RValue.Num, is Number -> RValue.Num(rNumberChars(rNum(x)))
    null, RValue.Null -> arrayOf<Any?>()
    else -> rText(x).let { RValue.Num(it.codePointCount(0, it.length).toDouble()) }
}

// One element as as.character writes it: a number with up to fifteen
// significant digits, a truth value as TRUE or FALSE.
fun rCharText(v: Any?): String = when (v) {
    is String -> v
    is Boolean -> if (v) "TRUE" else "FALSE"
    is RValue.Num -> rDigitsText(v.v, 15)
    is Number -> rDigitsText(v.toDouble(), 15)
    null, RValue.Null -> "NULL"
    else -> rText(v)
}

// Whether s[from, to) is digits only (true when empty).
private fun rDigitsOnly(s: String, from: Int, to: Int): Boolean = (from until to).all { s[it] in '0'..'9' }

// A text read as a number as as.numeric reads it: blanks around it, a sign,
// a decimal number with an optional exponent, a hexadecimal whole number
// after 0x, Inf, Infinity and NaN; anything else is NA (NaN here).
fun rParseNumber(text: String): Double {
    var t = text.trim()
    val negative = t.startsWith("-")
    if (negative || t.startsWith("+")) t = t.substring(1)
    val lower = t.toLowerCase(java.util.Locale.ROOT)
    val x: Double
    if (lower == "inf" || lower == "infinity") {
        x = Double.POSITIVE_INFINITY
    } else if (lower == "nan") {
        x = Double.NaN
    } else if (lower.startsWith("0x") && lower.length > 2) {
        if (lower.substring(2).any { Character.digit(it, 16) < 0 }) return Double.NaN
        x = java.math.BigInteger(lower.substring(2), 16).toDouble()
    } else {
        val e = lower.indexOf('e')
        val mantissa = if (e < 0) lower else lower.substring(0, e)
        val dot = mantissa.indexOf('.')
        val end = mantissa.length
        val number = if (dot < 0) end > 0 && rDigitsOnly(mantissa, 0, end)
            else end > 1 && rDigitsOnly(mantissa, 0, dot) && rDigitsOnly(mantissa, dot + 1, end)
        if (!number) return Double.NaN
        if (e >= 0) {
            val from = if (e + 1 < lower.length && (lower[e + 1] == '+' || lower[e + 1] == '-')) e + 2 else e + 1
            if (from >= lower.length || !rDigitsOnly(lower, from, lower.length)) return Double.NaN
        }
        x = lower.toDouble()
    }
    return if (negative) -x else x
}

// One element as as.numeric reads it.
fun rNumberOf(v: Any?): Double = when (v) {
    is String -> rParseNumber(v)
    is Boolean -> if (v) 1.0 else 0.0
    else -> rNum(v)
}

private fun rConvertOne(n: String, v: Any?): Any? = when (n) {
    "as.character" -> rCharText(v)
    "toupper" -> rCharText(v).toUpperCase(java.util.Locale.ROOT)
    "tolower" -> rCharText(v).toLowerCase(java.util.Locale.ROOT)
    "as.integer" -> rNumberOf(v).let { RValue.Num(if (it < 0) Math.ceil(it) else Math.floor(it)) }
    else -> RValue.Num(rNumberOf(v))
}

// as.character, as.numeric, as.integer, toupper and tolower: element by
// element over a vector; of null, an empty vector.
fun rConvert(n: String, x: Any?): Any? = when (x) {
    null, RValue.Null -> arrayOf<Any?>()
    is Array<*> -> Array<Any?>(x.size) { if (x[it] is Array<*>) rConvert(n, x[it]) else rConvertOne(n, x[it]) }
    else -> rConvertOne(n, x)
}

// sort: numbers (truth values as 0 and 1) by value, texts by their
// characters' codes; NaN is dropped, as R drops NA. A true second argument
// (R's decreasing) sorts from the largest.
fun rSort(x: Any?, decreasing: Boolean): Any? {
    if (x == null || x == RValue.Null) return arrayOf<Any?>()
    val all = rIter(x)
    val texts = all.any { it is String }
    val items = all.filter { it != null && it != RValue.Null && (texts || !rNumberOf(it).isNaN()) }
    val order: Comparator<Any?> = if (texts) compareBy<Any?> { rCharText(it) } else compareBy<Any?> { rNumberOf(it) }
    val sorted = items.sortedWith(if (decreasing) order.reversed() else order)
    if (x !is Array<*> && sorted.size == 1) return sorted[0]
    return sorted.toTypedArray()
}

// rev: the elements last first; a single value is itself.
fun rRev(x: Any?): Any? = when (x) {
    null, RValue.Null -> arrayOf<Any?>()
    is Array<*> -> Array<Any?>(x.size) { x[x.size - 1 - it] }
    else -> x
}

// paste and paste0: every element of every argument as as.character writes
// it, joined by `sep`; a null or empty argument is one empty text, as R takes
// a zero-length argument.
fun rPaste(a: Array<Any?>, sep: String): String = a.flatMap {
    if (it == null || it == RValue.Null || (it is Array<*> && it.isEmpty())) listOf("") else rIter(it).map { item -> rCharText(item) }
}.joinToString(sep)

private fun rDecreasing(a: Array<Any?>): Boolean {
    if (a.size < 2) return false
    val v = a[1]
    if (v is Boolean) return v
    val x = rNum(v)
    return !x.isNaN() && x != 0.0
}

fun rUnsupported(n: String): Nothing = throw IllegalArgumentException("unsupported runtime operation: " + n)

fun rStoreKind(v: Any?): String? = when (v) {
    is Boolean -> "truth"
    is RValue.Num, is Number, is RExact -> "number"
    is String -> "text"
    else -> null
}

fun rStoreSingle(v: Any?): Any? = if (v is Array<*> && v.size == 1) v[0] else v

// R's x[i] <- v: a new vector, x's elements with the one at i replaced (or
// added after the last); the other names bound to x keep theirs. A position
// past that, below 1 or not one number, a value of another kind than the
// elements (R would convert them all) or of several elements fails.
fun rElementStore(a: Array<Any?>): Any? {
    val out = if (a[0] == null || a[0] == RValue.Null) mutableListOf<Any?>() else rIter(a[0]).toMutableList()
    val at = rStoreSingle(a[1])
    val value = rStoreSingle(a[2])
    val kind = rStoreKind(value)
    val p = if (rStoreKind(at) == "number") rNum(at) else Double.NaN
    if (kind == null || !(p >= 1 && p < out.size + 2) || out.any { rStoreKind(it) != kind }) rUnsupported("[<-")
    val position = p.toInt()
    if (position > out.size) out.add(value) else out[position - 1] = value
    return out.toTypedArray()
}

fun rCall(kernel: String, n: String, a: Array<Any?>): Any? {
    val first: Any? = if (a.isNotEmpty()) a[0] else RValue.Null
    if (n.startsWith("__binary_") && a.size >= 2) {
        val out = rBinary(n.substring(9), a[0], a[1])
        if (out !== RUnknown) return out
    }
    when (n) {
        "c" -> return rCombine(a)
        "list" -> return a.copyOf()
        "print" -> {
            if (rPrintDigits == 7 && a.size == 1 && first is Array<*> && first.isNotEmpty()) {
                val all = first.all { it is RValue.Num || it is Number }
                println(if (all) rVectorText(DoubleArray(first.size) { rNum(first[it]) }) else rPaste(a, " "))
                return first
            }
            println(if (a.size < 2) rPrinted(first) else a.joinToString(" ") { rPrinted(it) })
            return first
        }
        "cat" -> {
            print(a.joinToString(" ") { rPrinted(it) })
            return RValue.Null
        }
        "length" -> return RValue.Num(if (a.isEmpty()) 0.0 else rIter(first).size.toDouble())
        "[", "[[" -> if (a.size >= 2) {
            val at = rNum(a[1])
            return if (first is Array<*> && at >= 1 && at <= first.size) first[at.toInt() - 1] else RValue.Null
        }
        // sum, prod, min and max take every value of every argument; mean
        // reads its first argument only.
        "sum", "prod", "mean", "min", "max" -> return rReduce(n, if (a.size > 1 && n != "mean") rCombine(a) else first)
        "nchar" -> if (a.isNotEmpty()) return rNchar(first)
        "identity", "invisible", "force" -> if (a.isNotEmpty()) return first
        "as.character", "as.numeric", "as.double", "as.integer", "toupper", "tolower" ->
            if (a.isNotEmpty()) return rConvert(n, first)
        "sort" -> if (a.isNotEmpty()) return rSort(first, rDecreasing(a))
        "rev" -> if (a.isNotEmpty()) return rRev(first)
        "paste", "paste0" -> return rPaste(a, if (n == "paste") " " else "")
        "[<-" -> if (a.size == 3) return rElementStore(a)
    }
    if (a.isNotEmpty() && rMath(n, 0.0, false, 0.0) != null) {
        return rMathApply(n, first, a.size > 1, if (a.size > 1) rNum(a[1]) else 0.0)
    }
    return when (kernel) {
        "predicate", "numeric-predicate", "missingness" -> false
        "random" -> RValue.Num(0.5)
        else -> rUnsupported(n)
    }
}

class RExact(val raw: java.math.BigInteger, val bits: Int, val signed: Boolean) {
    fun value(): java.math.BigInteger = if (signed && raw.testBit(bits - 1)) raw.subtract(rExactModulus(bits)) else raw

    override fun toString(): String = value().toString()
}

private fun rExactModulus(bits: Int): java.math.BigInteger = java.math.BigInteger.ONE.shiftLeft(bits)

private fun rExactMake(value: java.math.BigInteger, bits: Int, signed: Boolean): RExact =
    RExact(value.mod(rExactModulus(bits)), bits, signed)

private val rExactUnary = setOf("integer.value", "integer.convert", "integer.format", "integer.negate", "integer.complement")

private val rExactBinary = setOf("integer.shift_left", "integer.shift_right", "integer.divide", "integer.remainder",
    "integer.add", "integer.subtract", "integer.multiply", "integer.and", "integer.or", "integer.xor",
    "integer.and_not", "integer.equal", "integer.not_equal", "integer.less", "integer.less_equal",
    "integer.greater", "integer.greater_equal")

// A finite whole number as an exact integer of the type; null otherwise.
// A whole number, or with `truncate` any finite one cut toward zero.
private fun rExactWhole(x: Double, bits: Int, signed: Boolean, truncate: Boolean): RExact? =
    if (x.isNaN() || x.isInfinite() || (x != Math.floor(x) && !truncate)) null
    else rExactMake(java.math.BigDecimal(x).toBigInteger(), bits, signed)

fun rExact(name: String, bits: Int, signed: Boolean, text: String, args: Array<out Any?>): Any {
    if (bits < 1 || bits > 64) throw IllegalArgumentException("integer type mismatch")
    if (name == "integer.literal") {
        if (!Regex("-?[0-9]+").matches(text)) throw IllegalArgumentException("expected exact integer")
        return rExactMake(java.math.BigInteger(text), bits, signed)
    }
    val arity = if (name in rExactUnary) 1 else if (name in rExactBinary) 2
        else throw IllegalArgumentException("unknown exact integer operation: " + name)
    // A shift count may be of any integer type: its bits are read without sign.
    val shift = name == "integer.shift_left" || name == "integer.shift_right"
    val operands = ArrayList<RExact>()
    // integer.value takes in a whole runtime number; integer.convert any
    // number, truncated toward zero.
    val intake = name == "integer.value" || name == "integer.convert"
    for (given in args) {
        val arg = if (intake && (given is RValue.Num || given is Double)) {
            rExactWhole(rNum(given), bits, signed, name == "integer.convert")
        } else {
            given
        }
        if (arg !is RExact) throw IllegalArgumentException("expected exact integer")
        if (!(shift && operands.size == 1) && name != "integer.convert" && (arg.bits != bits || arg.signed != signed)) {
            throw IllegalArgumentException("integer type mismatch")
        }
        operands.add(arg)
    }
    if (operands.size < arity) throw IllegalArgumentException("expected exact integer")
    val a = operands[0]
    when (name) {
        "integer.value" -> return a
        "integer.convert" -> return rExactMake(a.value(), bits, signed)
        "integer.format" -> return a.value().toString()
        "integer.negate" -> return rExactMake(a.value().negate(), bits, signed)
        "integer.complement" -> return rExactMake(a.value().not(), bits, signed)
    }
    val b = operands[1]
    val x = a.value()
    val y = b.value()
    return when (name) {
        "integer.shift_left", "integer.shift_right" -> {
            val right = name == "integer.shift_right"
            if (b.raw >= java.math.BigInteger.valueOf(bits.toLong())) {
                rExactMake(if (right && x.signum() < 0) java.math.BigInteger.ONE.negate() else java.math.BigInteger.ZERO, bits, signed)
            } else {
                val count = b.raw.toInt()
                rExactMake(if (right) x.shiftRight(count) else x.shiftLeft(count), bits, signed)
            }
        }
        "integer.divide", "integer.remainder" -> {
            if (y.signum() == 0) throw ArithmeticException(name + " by zero")
            rExactMake(if (name == "integer.divide") x.divide(y) else x.remainder(y), bits, signed)
        }
        "integer.add" -> rExactMake(x.add(y), bits, signed)
        "integer.subtract" -> rExactMake(x.subtract(y), bits, signed)
        "integer.multiply" -> rExactMake(x.multiply(y), bits, signed)
        "integer.and" -> rExactMake(x.and(y), bits, signed)
        "integer.or" -> rExactMake(x.or(y), bits, signed)
        "integer.xor" -> rExactMake(x.xor(y), bits, signed)
        "integer.and_not" -> rExactMake(x.andNot(y), bits, signed)
        "integer.equal" -> x == y
        "integer.not_equal" -> x != y
        "integer.less" -> x < y
        "integer.less_equal" -> x <= y
        "integer.greater" -> x > y
        else -> x >= y
    }
}
