<<prelude>>

fun main() {
    var v: Any? = rCall("runtime", "c", arrayOf(RValue.Num(1.0), RValue.Num(2.0), RValue.Num(3.0)))
    var s: Any? = RValue.Num(0.0)
    for (x in rIter(v)) {
        s = rCall("arithmetic", "__binary_+", arrayOf(s, x))
    }
    rCall("runtime", "print", arrayOf(s))
}
