<<prelude>>

fun main() {
    var x: Any? = RValue.Num(10.0)
    var y: Any? = RValue.Num(4.0)
    var z: Any? = rCall("arithmetic", "__binary_/", arrayOf(rCall("arithmetic", "__binary_+", arrayOf(x, y)), y))
    rCall("runtime", "print", arrayOf(z))
    var w: Any? = rCall("arithmetic", "__binary_-", arrayOf(rCall("arithmetic", "__binary_*", arrayOf(x, y)), RValue.Num(3.0)))
    rCall("runtime", "print", arrayOf(w))
}
