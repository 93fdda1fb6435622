<<prelude>>

func main() {
    var i any = float64(0)
    for rTruth(rCall("relational", "__binary_<", []any{i, float64(3)})) {
        i = rCall("arithmetic", "__binary_+", []any{i, float64(1)});
    }
    rCall("runtime", "print", []any{i});
}
