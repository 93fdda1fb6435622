<<prelude>>

fun main() {
    lateinit var ping: (Array<Any?>) -> Any?
    lateinit var pong: (Array<Any?>) -> Any?
    ping = fun(__args: Array<Any?>): Any? {
        val n = if (__args.size > 0) __args[0] else RValue.Null
        if (rTruth(rCall("relational", "__binary_<=", arrayOf(n, RValue.Num(0.0))))) {
            return RValue.Num(0.0)
        }
        return run { val __zdo_left_1 = RValue.Num(1.0); val __zdo_right_2 = pong(arrayOf(rCall("arithmetic", "__binary_-", arrayOf(n, RValue.Num(1.0))))); rCall("arithmetic", "__binary_+", arrayOf(__zdo_left_1, __zdo_right_2)) }
    }
    pong = fun(__args: Array<Any?>): Any? {
        val n = if (__args.size > 0) __args[0] else RValue.Null
        if (rTruth(rCall("relational", "__binary_<=", arrayOf(n, RValue.Num(0.0))))) {
            return RValue.Num(0.0)
        }
        return run { val __zdo_left_3 = RValue.Num(2.0); val __zdo_right_4 = ping(arrayOf(rCall("arithmetic", "__binary_-", arrayOf(n, RValue.Num(1.0))))); rCall("arithmetic", "__binary_+", arrayOf(__zdo_left_3, __zdo_right_4)) }
    }
    rCall("runtime", "print", arrayOf(ping(arrayOf(RValue.Num(5.0)))))
    rCall("runtime", "print", arrayOf(pong(arrayOf(RValue.Num(4.0)))))
}
