<<prelude>>

fun main() {
    var x: Any? = RValue.Num(4.0)
    var y: Any? = rCall("arithmetic", "__binary_*", arrayOf(x, RValue.Num(2.0)))
    rCall("runtime", "print", arrayOf(y))
    var m: Any? = rCall("reduction", "max", arrayOf(rCall("runtime", "c", arrayOf(x, RValue.Num(7.0)))))
    rCall("runtime", "print", arrayOf(m))
    var v = listOf(1.0, 2.0, 3.0)
    println(v.sum())
    rCall("runtime", "print", arrayOf(rCall("arithmetic", "__binary_+", arrayOf(x, y))))
}
