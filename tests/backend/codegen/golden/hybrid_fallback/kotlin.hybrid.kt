<<prelude>>

fun main() {
    var x = 4.0
    var y = (x * 2.0)
    println(y)
    var m = rCall("reduction", "max", arrayOf(RValue.Num(3.0), RValue.Num(7.0)))
    println(m)
    var v = listOf(1.0, 2.0, 3.0)
    println(v.sum())
    println((x + y))
}
