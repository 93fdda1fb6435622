fun add(a: Int, b: Int): Int {
    return a + b
}

fun main() {
    val x = 10
    val y = x * 2 + 1
    if (x > 5) {
        println("big")
    } else if (x > 2) {
        println("medium")
    } else {
        println("small")
    }
    var i = 0
    while (i < 3) {
        i++
    }
    for (k in 0 until 3) {
        println(k)
    }
    val items = listOf(1, 2, 3)
    for (item in items) {
        println(item)
    }
    println(items[0])
    println(add(x, y))
    var p = 5
    p += 2
    print(p)
    val r = (p - 9) / 2
    val xs: List<Int> = listOf(p, r)
    println("r=" + r)
    println("p=$p, next ${p + 1}")
    val sign = if (r > 0) 1 else if (r < 0) -1 else 0
    println(if (sign > 0) "up" else "down")
}
