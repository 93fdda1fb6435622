<<prelude>>

func main() {
    add := func(__args ...any) any {
        a := rBind(__args, 0, nil)
        _ = a
        b := rBind(__args, 1, nil)
        _ = b
        return rCall("arithmetic", "__binary_+", []any{a, b});
        return nil
    }
    _ = add
    rCall("runtime", "print", []any{func() any { var __zdo_arg_1 any = float64(1); _ = __zdo_arg_1; var __zdo_arg_2 any = float64(2); _ = __zdo_arg_2; return rCall("arithmetic", "__binary_+", []any{__zdo_arg_1, __zdo_arg_2}) }()});
    rCall("runtime", "print", []any{func() any { var __zdo_arg_3 any = float64(3); _ = __zdo_arg_3; var __zdo_arg_4 any = float64(4); _ = __zdo_arg_4; return rCall("arithmetic", "__binary_+", []any{__zdo_arg_3, __zdo_arg_4}) }()});
}
