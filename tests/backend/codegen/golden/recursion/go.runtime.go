<<prelude>>

func main() {
    var fact func(...any) any
    fact = func(__args ...any) any {
        n := rBind(__args, 0, nil)
        _ = n
        if (rTruth(rCall("relational", "__binary_<=", []any{n, float64(1)}))) {
            return float64(1);
        }
        return func() any { var __zdo_left_1 any = n; _ = __zdo_left_1; var __zdo_right_2 any = fact(rCall("arithmetic", "__binary_-", []any{n, float64(1)})); _ = __zdo_right_2; return rCall("arithmetic", "__binary_*", []any{__zdo_left_1, __zdo_right_2}) }();
        return nil
    }
    _ = fact
    rCall("runtime", "print", []any{fact(float64(5))});
    rCall("runtime", "print", []any{fact(float64(10))});
}
