<<prelude>>
func uastSumF64(v []float64) float64 { var s float64; for _, x := range v { s += x }; return s }

func main() {
    var x any = float64(4)
    var y any = rCall("arithmetic", "__binary_*", []any{x, float64(2)})
    rCall("runtime", "print", []any{y});
    var m any = rCall("reduction", "max", []any{rCall("runtime", "c", []any{x, float64(7)})})
    rCall("runtime", "print", []any{m});
    var v []float64 = []float64{1.0, 2.0, 3.0}
    fmt.Println(uastSumF64(v));
    rCall("runtime", "print", []any{rCall("arithmetic", "__binary_+", []any{x, y})});
}
