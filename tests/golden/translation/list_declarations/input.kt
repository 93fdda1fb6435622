fun main() {
    val xs = mutableListOf<Int>()
    for (i in 1..4) {
        xs.add(i * 10)
    }
    println(xs.size)
    println(xs[2])
    val ys = listOf(1, 2, 3)
    var total = 0
    for (y in ys) {
        total += y
    }
    println(total)
    println(xs[0] + xs[3])
}
