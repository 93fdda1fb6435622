
fun main() {
    fun fact(n: Double): Double {
        if ((n <= 1.0)) {
            return 1.0
        }
        return (n * fact((n - 1.0)))
    }
    println(fact(5.0))
    println(fact(10.0))
}
