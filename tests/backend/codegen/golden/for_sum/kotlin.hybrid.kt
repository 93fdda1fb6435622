
fun main() {
    var v = listOf(1.0, 2.0, 3.0)
    var s = 0.0
    for (x in v) {
        s = (s + x)
    }
    println(s)
}
