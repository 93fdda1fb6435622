
fun main() {
    var x = 2.0
    var y = (x * 3.0)
    println((y).toLong())
}
