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

fun uastJoinedFloat(v: Any?): Any? {
    val x = when (v) {
        is RValue.Num -> v.v
        is Double -> v
        else -> return v
    }
    return (x).toString()
}

fun main() {
    var n: Any? = RValue.Num(7.0)
    var s: Any? = rCall("character", "paste0", arrayOf("n=", uastJoinedDigits(n), " half=", uastJoinedFloat(rCall("arithmetic", "__binary_/", arrayOf(n, RValue.Num(2.0))))))
    rCall("runtime", "print", arrayOf(s))
    rCall("runtime", "print", arrayOf(rCall("character", "paste0", arrayOf(s, "!", s))))
    rCall("runtime", "print", arrayOf(rCall("character", "paste0", arrayOf("big=", uastJoinedDigits(rCall("arithmetic", "__binary_+", arrayOf(rCall("arithmetic", "__binary_*", arrayOf(n, RValue.Num(1000000.0))), RValue.Num(0.0)))), " d=", uastJoinedFloat(rCall("arithmetic", "__binary_-", arrayOf(n, RValue.Num(4.0)))), " e=", uastJoinedFloat(rCall("arithmetic", "__binary_*", arrayOf(n, RValue.Num(1.0E7))))))))
}
