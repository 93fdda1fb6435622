<<prelude>>

func main() {
    var x any = float64(2)
    var y any = rCall("arithmetic", "__binary_*", []any{x, float64(3)})
    rCall("runtime", "print", []any{y});
}
