<<prelude>>

fun main() {
    var x = RValue.Num(4.0)
    var y = rCall("arithmetic", "__binary_*", arrayOf(x, RValue.Num(2.0)))
    rCall("runtime", "print", arrayOf(y))
    var m = rCall("reduction", "max", arrayOf(rCall("runtime", "c", arrayOf(x, RValue.Num(7.0)))))
    rCall("runtime", "print", arrayOf(m))
    var v = rCall("runtime", "c", arrayOf(RValue.Num(1.0), RValue.Num(2.0), RValue.Num(3.0)))
    rCall("runtime", "print", arrayOf(rCall("reduction", "sum", arrayOf(v))))
    rCall("runtime", "print", arrayOf(rCall("arithmetic", "__binary_+", arrayOf(x, y))))
}
