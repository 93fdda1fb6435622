<<prelude>>

let ping: ([Any]) -> Any = { __args in
    let n: Any = __args.count > 0 ? __args[0] : RValue.null
    if (rTruth(rCall("relational", "__binary_<=", [n, RValue.num(0)]))) {
        return RValue.num(0)
    }
    return { () -> Any in let __zdo_left_1 = RValue.num(1); let __zdo_right_2 = pong([rCall("arithmetic", "__binary_-", [n, RValue.num(1)])]); return rCall("arithmetic", "__binary_+", [__zdo_left_1, __zdo_right_2]) }()
}
let pong: ([Any]) -> Any = { __args in
    let n: Any = __args.count > 0 ? __args[0] : RValue.null
    if (rTruth(rCall("relational", "__binary_<=", [n, RValue.num(0)]))) {
        return RValue.num(0)
    }
    return { () -> Any in let __zdo_left_3 = RValue.num(2); let __zdo_right_4 = ping([rCall("arithmetic", "__binary_-", [n, RValue.num(1)])]); return rCall("arithmetic", "__binary_+", [__zdo_left_3, __zdo_right_4]) }()
}
rCall("runtime", "print", [ping([RValue.num(5)])])
rCall("runtime", "print", [pong([RValue.num(4)])])
