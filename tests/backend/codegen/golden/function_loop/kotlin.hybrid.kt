
fun main() {
    fun total(n: Double): Double {
        var s = 0.0
        var i = 0.0
        while ((i < n)) {
            i = (i + 1.0)
            s = (s + i)
        }
        return s
    }
    println(total(4.0))
}
