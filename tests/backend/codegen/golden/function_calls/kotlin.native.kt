fun uastRDigits(x: Double): String {
    if (x.isNaN()) return "NaN"
    if (x.isInfinite()) return if (x > 0) "Inf" else "-Inf"
    if (x == 0.0) return "0"
    val exact = java.math.BigDecimal(x).abs()
    val r = exact.round(java.math.MathContext(7, java.math.RoundingMode.HALF_EVEN)).stripTrailingZeros()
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

fun main() {
    fun add(a: Double, b: Double): Double {
        return (a + b)
    }
    println(uastRDigits((run { val __zdo_arg_1 = 1.0; val __zdo_arg_2 = 2.0; (__zdo_arg_1 + __zdo_arg_2) }).toDouble()))
    println(uastRDigits((run { val __zdo_arg_3 = 3.0; val __zdo_arg_4 = 4.0; (__zdo_arg_3 + __zdo_arg_4) }).toDouble()))
}
