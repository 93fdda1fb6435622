
fun main() {
}
