<<prelude>>

fun main() {
    var x: Any? = RValue.Num(4.0)
    rCall("runtime", "cat", arrayOf("x="))
    rCall("runtime", "cat", arrayOf(x))
    rCall("runtime", "cat", arrayOf("\n"))
    rCall("runtime", "cat", arrayOf("sum", rCall("arithmetic", "__binary_+", arrayOf(x, RValue.Num(2.5))), "\n"))
}
