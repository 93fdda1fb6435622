
func add(_ a: Double, _ b: Double) -> Double {
    return (a + b)
}
print({ () -> Any in let __zdo_arg_1 = 1.0; let __zdo_arg_2 = 2.0; return (__zdo_arg_1 + __zdo_arg_2) }())
print({ () -> Any in let __zdo_arg_3 = 3.0; let __zdo_arg_4 = 4.0; return (__zdo_arg_3 + __zdo_arg_4) }())
