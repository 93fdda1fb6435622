<<prelude>>

fun main() {
    var n: Any? = RValue.Num(7.0)
    var s: Any? = rCall("character", "paste0", arrayOf("n=", n, " half=", rCall("arithmetic", "__binary_/", arrayOf(n, RValue.Num(2.0)))))
    rCall("runtime", "print", arrayOf(s))
    rCall("runtime", "print", arrayOf(rCall("character", "paste0", arrayOf(s, "!", s))))
}
