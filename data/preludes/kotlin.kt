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
        "%%" -> RValue.Num(x % y)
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
        "c" -> return rCombine(a)
        "list" -> return a.copyOf()
        "print" -> {
            println(if (a.size < 2) rText(first) else a.joinToString(" ") { rText(it) })
            return first
        }
        "cat" -> {
            print(a.joinToString(" ") { rText(it) })
            return RValue.Null
        }
        "length" -> return RValue.Num(if (a.isEmpty()) 0.0 else rIter(first).size.toDouble())
        "[", "[[" -> if (a.size >= 2) {
            val at = rNum(a[1])
            return if (first is Array<*> && at >= 1 && at <= first.size) first[at.toInt() - 1] else RValue.Null
        }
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
    for (arg in args) {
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
