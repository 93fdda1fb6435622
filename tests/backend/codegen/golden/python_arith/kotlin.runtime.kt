<<prelude>>

fun main() {
    var x: Any? = RValue.Num(2.0)
    var y: Any? = rCall("arithmetic", "__binary_*", arrayOf(x, RValue.Num(3.0)))
    rCall("runtime", "print", arrayOf(y))
}
