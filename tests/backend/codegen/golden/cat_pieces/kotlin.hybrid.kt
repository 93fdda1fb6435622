fun uastText(v: Any?): String = when (v) {
    is Double -> if (v.isNaN()) "NaN" else if (v.isInfinite()) (if (v > 0) "Inf" else "-Inf")
        else if (v == 0.0) "0"
        else java.math.BigDecimal(v).round(java.math.MathContext(15)).stripTrailingZeros().toPlainString()
    is Boolean -> if (v) "TRUE" else "FALSE"
    else -> v.toString()
}

fun uastPaste(sep: String, vararg values: Any?): String = values.joinToString(sep) { uastText(it) }

fun main() {
    var x = 4.0
    print("x=")
    print(uastPaste(" ", x))
    print("\n")
    print(uastPaste(" ", "sum", (x + 2.5), "\n"))
}
