<<prelude>>

fun main() {
    var s: Any? = RValue.Num(3.0)
    var __zdo_switch_1: Any? = s
    if ((rTruth(rCall("relational", "__binary_==", arrayOf(__zdo_switch_1, RValue.Num(1.0)))))) {
        rCall("runtime", "print", arrayOf(RValue.Num(1.0)))
    }
    else if ((rTruth(rCall("relational", "__binary_==", arrayOf(__zdo_switch_1, RValue.Num(2.0))))) || (rTruth(rCall("relational", "__binary_==", arrayOf(__zdo_switch_1, RValue.Num(3.0)))))) {
        rCall("runtime", "print", arrayOf(RValue.Num(2.0)))
    }
    else {
        rCall("runtime", "print", arrayOf(RValue.Num(0.0)))
    }
}
