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

fun main() {
    var x = 2.0
    var y = ((x * 3.0) + 0.0)
    println((y).toLong())
    var d = 3.0
    println(uastPyFloat((d as Number).toDouble()))
    println(uastPyFloat(((x / 2.0) as Number).toDouble()))
    println(uastPyFloat(((x / 3.0) as Number).toDouble()))
    println(uastPyFloat(((d * 1e16) as Number).toDouble()))
    println(uastPyFloat(((1e-7 / 2.0) as Number).toDouble()))
    println(uastPyFloat((((-d) * 0.0) as Number).toDouble()))
    var big = (1e308 * 10.0)
    println(uastPyFloat((big as Number).toDouble()))
    println(uastPyFloat(((big - big) as Number).toDouble()))
    println(uastPyFloat(((d / 8.0) as Number).toDouble()))
    println((((y * 1000000.0) + 0.0)).toLong())
}
