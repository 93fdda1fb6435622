<<prelude>>
func uastSumF64(v []float64) float64 { var s float64; for _, x := range v { s += x }; return s }

func main() {
    x := 4.0
    y := (x * 2.0)
    fmt.Println(y);
    var m any = rCall("reduction", "max", []any{float64(3), float64(7)})
    fmt.Println(m);
    var v []float64 = []float64{1.0, 2.0, 3.0}
    fmt.Println(uastSumF64(v));
    fmt.Println((x + y));
}
