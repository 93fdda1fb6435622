
fun main() {
    var i = 0.0
    while ((i < 3.0)) {
        i = (i + 1.0)
    }
    println(i)
}
