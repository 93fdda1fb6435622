<<prelude>>

func main() {
    var v any = rCall("runtime", "c", []any{float64(1), float64(2), float64(3)})
    var s any = float64(0)
    for _, x := range rIter(v) {
        s = rCall("arithmetic", "__binary_+", []any{s, x});
    }
    rCall("runtime", "print", []any{s});
}
