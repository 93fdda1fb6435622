fun row(name: String, qty: Int, price: Double): String {
    return "%-6s|%4d|%9.3f".format(name, qty, price)
}

fun main() {
    var total = 0.0
    for (i in 1..3) {
        val price = i * 1.37 + 0.01
        total = total + price * i
        println(row("item" + i, i * 7, price))
    }
    val line = String.format("total=%.2f (%d%%)", total, 100)
    println(line)
    print(String.format("[%5s] [%-5s]%n", "ab", "cd"))
    val below = 0.5 - total
    println("hex " + "%x/%X/%09.3f".format(255, 48879, below))
    println(String.format("%+d %e|%o", 42, 12345.678, 8))
}
