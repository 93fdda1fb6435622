<<prelude>>

func main() {
    var x any = float64(4)
    var y any = rCall("arithmetic", "__binary_*", []any{x, float64(2)})
    rCall("runtime", "print", []any{y});
    var m any = rCall("reduction", "max", []any{rCall("runtime", "c", []any{x, float64(7)})})
    rCall("runtime", "print", []any{m});
    var v any = rCall("runtime", "c", []any{float64(1), float64(2), float64(3)})
    rCall("runtime", "print", []any{rCall("reduction", "sum", []any{v})});
    rCall("runtime", "print", []any{rCall("arithmetic", "__binary_+", []any{x, y})});
}
