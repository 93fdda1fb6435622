<<prelude>>

func main() {
    var n any = float64(7)
    var s any = rCall("character", "paste0", []any{"n=", n, " half=", rCall("arithmetic", "__binary_/", []any{n, 2.0})})
    rCall("runtime", "print", []any{s});
    rCall("runtime", "print", []any{rCall("character", "paste0", []any{s, "!", s})});
}
