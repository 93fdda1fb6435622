<<prelude>>

func main() {
    var x any = float64(10)
    var y any = float64(4)
    var z any = rCall("arithmetic", "__binary_/", []any{rCall("arithmetic", "__binary_+", []any{x, y}), y})
    rCall("runtime", "print", []any{z});
    var w any = rCall("arithmetic", "__binary_-", []any{rCall("arithmetic", "__binary_*", []any{x, y}), float64(3)})
    rCall("runtime", "print", []any{w});
}
