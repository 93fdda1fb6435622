
fun main() {
    fun add(a: Double, b: Double): Double {
        return (a + b)
    }
    println(run { val __zdo_arg_1 = 1.0; val __zdo_arg_2 = 2.0; (__zdo_arg_1 + __zdo_arg_2) })
    println(run { val __zdo_arg_3 = 3.0; val __zdo_arg_4 = 4.0; (__zdo_arg_3 + __zdo_arg_4) })
}
