<<prelude>>

fun main() {
    var x: Any? = RValue.Num(3.0)
    if (rTruth(rCall("relational", "__binary_>", arrayOf(x, RValue.Num(5.0))))) {
        rCall("runtime", "print", arrayOf("big"))
    }
    else {
        if (rTruth(rCall("relational", "__binary_>", arrayOf(x, RValue.Num(2.0))))) {
            rCall("runtime", "print", arrayOf("medium"))
        }
        else {
            rCall("runtime", "print", arrayOf("small"))
        }
    }
}
