
fun main() {
    var x = 3.0
    if ((x > 5.0)) {
        println("big")
    }
    else {
        if ((x > 2.0)) {
            println("medium")
        }
        else {
            println("small")
        }
    }
}
