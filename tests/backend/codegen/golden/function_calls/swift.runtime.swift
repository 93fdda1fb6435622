<<prelude>>

let add: ([Any]) -> Any = { __args in
    let a: Any = __args.count > 0 ? __args[0] : RValue.null
    let b: Any = __args.count > 1 ? __args[1] : RValue.null
    return rCall("arithmetic", "__binary_+", [a, b])
}
rCall("runtime", "print", [{ () -> Any in let __zdo_arg_1 = RValue.num(1); let __zdo_arg_2 = RValue.num(2); return rCall("arithmetic", "__binary_+", [__zdo_arg_1, __zdo_arg_2]) }()])
rCall("runtime", "print", [{ () -> Any in let __zdo_arg_3 = RValue.num(3); let __zdo_arg_4 = RValue.num(4); return rCall("arithmetic", "__binary_+", [__zdo_arg_3, __zdo_arg_4]) }()])
