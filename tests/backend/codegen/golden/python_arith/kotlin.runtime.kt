<<prelude>>
fun uastJoinedDigits(v: Any?): Any? {
    val x = when (v) {
        is RValue.Num -> v.v
        is Double -> v
        else -> return v
    }
    if (!(Math.abs(x) < 9.2e18)) return v
    return x.toLong().toString()
}

fun goFloatText(v: Double): String {
    if (v.isNaN()) return "NaN"
    if (v.isInfinite()) return if (v > 0) "+Inf" else "-Inf"
    if (v == 0.0) return if (1.0 / v < 0) "-0" else "0"
    val a = Math.abs(v)
    val exact = java.math.BigDecimal(a)
    for (p in 1..17) {
        val near = exact.round(java.math.MathContext(p, java.math.RoundingMode.HALF_EVEN))
        val step = java.math.BigDecimal.ONE.scaleByPowerOfTen(-near.scale())
        for (c in listOf(near, near.subtract(step), near.add(step))) {
            if (c.signum() > 0 && c.toDouble() == a) {
                val t = c.stripTrailingZeros()
                val digits = t.unscaledValue().toString()
                val exp = t.precision() - t.scale() - 1
                val sign = if (v < 0) "-" else ""
                val n = digits.length
                if (exp < -4 || exp >= 6) {
                    val head = if (n > 1) digits.substring(0, 1) + "." + digits.substring(1) else digits
                    return sign + head + "e" + (if (exp < 0) "-" else "+") + String.format("%02d", Math.abs(exp))
                }
                if (exp < 0) return sign + "0." + "0".repeat(-exp - 1) + digits
                if (n <= exp + 1) return sign + digits + "0".repeat(exp + 1 - n)
                return sign + digits.substring(0, exp + 1) + "." + digits.substring(exp + 1)
            }
        }
    }
    return v.toString()
}

fun uastPyFloat(v: Double): String {
    if (v.isNaN()) return "nan"
    if (v.isInfinite()) return if (v > 0) "inf" else "-inf"
    var t = goFloatText(v)
    val at = t.indexOf('e')
    if (at >= 0) {
        val e = t.substring(at + 1).toInt()
        if (e < 6 || e >= 16) return t
        t = java.math.BigDecimal(t).toPlainString()
    }
    return if (t.indexOf('.') < 0) t + ".0" else t
}

fun uastJoinedFloat(v: Any?): Any? {
    val x = when (v) {
        is RValue.Num -> v.v
        is Double -> v
        else -> return v
    }
    return uastPyFloat((x as Number).toDouble())
}

fun main() {
    var x: Any? = RValue.Num(2.0)
    var y: Any? = rCall("arithmetic", "__binary_+", arrayOf(rCall("arithmetic", "__binary_*", arrayOf(x, RValue.Num(3.0))), RValue.Num(0.0)))
    rCall("runtime", "print", arrayOf(uastJoinedDigits(y)))
    var d: Any? = RValue.Num(3.0)
    rCall("runtime", "print", arrayOf(uastJoinedFloat(d)))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_/", arrayOf(x, RValue.Num(2.0))))))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_/", arrayOf(x, RValue.Num(3.0))))))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_*", arrayOf(d, RValue.Num(1e16))))))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_/", arrayOf(RValue.Num(1e-7), RValue.Num(2.0))))))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_*", arrayOf(rCall("arithmetic", "__binary_*", arrayOf(RValue.Num(-1.0), d)), RValue.Num(0.0))))))
    var big: Any? = rCall("arithmetic", "__binary_*", arrayOf(RValue.Num(1e308), RValue.Num(10.0)))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(big)))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_-", arrayOf(big, big)))))
    rCall("runtime", "print", arrayOf(uastJoinedFloat(rCall("arithmetic", "__binary_/", arrayOf(d, RValue.Num(8.0))))))
    rCall("runtime", "print", arrayOf(uastJoinedDigits(rCall("arithmetic", "__binary_+", arrayOf(rCall("arithmetic", "__binary_*", arrayOf(y, RValue.Num(1000000.0))), RValue.Num(0.0))))))
}
