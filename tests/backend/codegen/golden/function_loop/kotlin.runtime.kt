<<prelude>>

fun main() {
    val total: (Array<Any?>) -> Any? = fun(__args: Array<Any?>): Any? {
        val n = if (__args.size > 0) __args[0] else RValue.Null
        var s: Any? = RValue.Num(0.0)
        var i: Any? = RValue.Num(0.0)
        while (rTruth(rCall("relational", "__binary_<", arrayOf(i, n)))) {
            i = rCall("arithmetic", "__binary_+", arrayOf(i, RValue.Num(1.0)))
            s = rCall("arithmetic", "__binary_+", arrayOf(s, i))
        }
        return s
    }
    rCall("runtime", "print", arrayOf(total(arrayOf(RValue.Num(4.0)))))
}
