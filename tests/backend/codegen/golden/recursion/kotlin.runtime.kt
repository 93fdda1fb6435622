<<prelude>>

fun main() {
    lateinit var fact: (Array<Any?>) -> Any?
    fact = fun(__args: Array<Any?>): Any? {
        val n = if (__args.size > 0) __args[0] else RValue.Null
        if (rTruth(rCall("relational", "__binary_<=", arrayOf(n, RValue.Num(1.0))))) {
            return RValue.Num(1.0)
        }
        return run { val __zdo_left_1 = n; val __zdo_right_2 = fact(arrayOf(rCall("arithmetic", "__binary_-", arrayOf(n, RValue.Num(1.0))))); rCall("arithmetic", "__binary_*", arrayOf(__zdo_left_1, __zdo_right_2)) }
    }
    rCall("runtime", "print", arrayOf(fact(arrayOf(RValue.Num(5.0)))))
    rCall("runtime", "print", arrayOf(fact(arrayOf(RValue.Num(10.0)))))
}
