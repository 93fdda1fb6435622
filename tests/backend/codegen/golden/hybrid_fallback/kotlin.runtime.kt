<<prelude>>

fun main() {
    var x: Any? = RValue.Num(4.0)
    var y: Any? = rCall("arithmetic", "__binary_*", arrayOf(x, RValue.Num(2.0)))
    rCall("runtime", "print", arrayOf(y))
    var m: Any? = rCall("reduction", "max", arrayOf(rCall("runtime", "c", arrayOf(x, RValue.Num(7.0)))))
    rCall("runtime", "print", arrayOf(m))
    var v: Any? = rCall("runtime", "c", arrayOf(RValue.Num(1.0), RValue.Num(2.0), RValue.Num(3.0)))
    rCall("runtime", "print", arrayOf(rCall("reduction", "sum", arrayOf(v))))
    rCall("runtime", "print", arrayOf(rCall("arithmetic", "__binary_+", arrayOf(x, y))))
}
