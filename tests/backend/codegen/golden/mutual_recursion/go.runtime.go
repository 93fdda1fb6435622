<<prelude>>

func main() {
    var ping func(...any) any
    var pong func(...any) any
    ping = func(__args ...any) any {
        n := rBind(__args, 0, nil)
        _ = n
        if (rTruth(rCall("relational", "__binary_<=", []any{n, float64(0)}))) {
            return float64(0);
        }
        return func() any { var __zdo_left_1 any = float64(1); _ = __zdo_left_1; var __zdo_right_2 any = pong(rCall("arithmetic", "__binary_-", []any{n, float64(1)})); _ = __zdo_right_2; return rCall("arithmetic", "__binary_+", []any{__zdo_left_1, __zdo_right_2}) }();
        return nil
    }
    _ = ping
    pong = func(__args ...any) any {
        n := rBind(__args, 0, nil)
        _ = n
        if (rTruth(rCall("relational", "__binary_<=", []any{n, float64(0)}))) {
            return float64(0);
        }
        return func() any { var __zdo_left_3 any = float64(2); _ = __zdo_left_3; var __zdo_right_4 any = ping(rCall("arithmetic", "__binary_-", []any{n, float64(1)})); _ = __zdo_right_4; return rCall("arithmetic", "__binary_+", []any{__zdo_left_3, __zdo_right_4}) }();
        return nil
    }
    _ = pong
    rCall("runtime", "print", []any{ping(float64(5))});
    rCall("runtime", "print", []any{pong(float64(4))});
}
