<<prelude>>

fun main() {
    var i: Any? = RValue.Num(0.0)
    while (rTruth(rCall("relational", "__binary_<", arrayOf(i, RValue.Num(3.0))))) {
        i = rCall("arithmetic", "__binary_+", arrayOf(i, RValue.Num(1.0)))
    }
    rCall("runtime", "print", arrayOf(i))
}
