<<prelude>>

fun main() {
    val add: (Array<Any?>) -> Any? = fun(__args: Array<Any?>): Any? {
        val a = if (__args.size > 0) __args[0] else RValue.Null
        val b = if (__args.size > 1) __args[1] else RValue.Null
        return rCall("arithmetic", "__binary_+", arrayOf(a, b))
    }
    rCall("runtime", "print", arrayOf(run { val __zdo_arg_1 = RValue.Num(1.0); val __zdo_arg_2 = RValue.Num(2.0); rCall("arithmetic", "__binary_+", arrayOf(__zdo_arg_1, __zdo_arg_2)) }))
    rCall("runtime", "print", arrayOf(run { val __zdo_arg_3 = RValue.Num(3.0); val __zdo_arg_4 = RValue.Num(4.0); rCall("arithmetic", "__binary_+", arrayOf(__zdo_arg_3, __zdo_arg_4)) }))
}
