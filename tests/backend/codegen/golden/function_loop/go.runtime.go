<<prelude>>

func main() {
    total := func(__args ...any) any {
        n := rBind(__args, 0, nil)
        _ = n
        var s any = float64(0)
        var i any = float64(0)
        for rTruth(rCall("relational", "__binary_<", []any{i, n})) {
            i = rCall("arithmetic", "__binary_+", []any{i, float64(1)});
            s = rCall("arithmetic", "__binary_+", []any{s, i});
        }
        return s;
        return nil
    }
    _ = total
    rCall("runtime", "print", []any{total(float64(4))});
}
