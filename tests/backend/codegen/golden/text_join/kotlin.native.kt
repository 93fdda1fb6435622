fun uastText(v: Any?): String = when (v) {
    is Double -> if (v.isNaN()) "NaN" else if (v.isInfinite()) (if (v > 0) "Inf" else "-Inf")
        else if (v == 0.0) "0"
        else java.math.BigDecimal(v).round(java.math.MathContext(15)).stripTrailingZeros().toPlainString()
    is Boolean -> if (v) "TRUE" else "FALSE"
    else -> v.toString()
}

fun uastPaste(sep: String, vararg values: Any?): String = values.joinToString(sep) { uastText(it) }

fun main() {
    var n = 7.0
    var s = uastPaste("", "n=", (n).toLong(), " half=", ((n / 2.0) as Number).toDouble().toString())
    println(s)
    println(uastPaste("", s, "!", s))
    println(uastPaste("", "big=", (((n * 1000000.0) + 0.0)).toLong(), " d=", ((n - 4.0) as Number).toDouble().toString(), " e=", ((n * 1.0E7) as Number).toDouble().toString()))
}
