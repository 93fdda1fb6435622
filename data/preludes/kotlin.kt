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
        "%%" -> RValue.Num(x % y)
        "%/%" -> RValue.Num(Math.floor(x / y))
        ":" -> rRange(x, y)
        "==", "!=" -> {
            val equal = if (a is String && b is String) a == b else x == y
            if (op == "==") equal else !equal
        }
        "<" -> x < y
        "<=" -> x <= y
        ">" -> x > y
        ">=" -> x >= y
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

fun rCall(kernel: String, n: String, a: Array<Any?>): Any? {
    val first: Any? = if (a.isNotEmpty()) a[0] else RValue.Null
    if (n.startsWith("__binary_") && a.size >= 2) {
        val out = rBinary(n.substring(9), a[0], a[1])
        if (out !== RUnknown) return out
    }
    when (n) {
        "c", "list" -> return a.copyOf()
        "print" -> {
            println(rText(first))
            return first
        }
        "length" -> return RValue.Num(if (a.isEmpty()) 0.0 else rIter(first).size.toDouble())
        "sum", "prod", "mean", "min", "max" -> return rReduce(n, first)
        "sqrt" -> return RValue.Num(Math.sqrt(rNum(first)))
        "abs" -> return RValue.Num(Math.abs(rNum(first)))
    }
    return when (kernel) {
        "predicate", "numeric-predicate", "missingness" -> false
        "random" -> RValue.Num(0.5)
        else -> first
    }
}
