<<prelude>>

let fact: ([Any]) -> Any = { __args in
    let n: Any = __args.count > 0 ? __args[0] : RValue.null
    if (rTruth(rCall("relational", "__binary_<=", [n, RValue.num(1)]))) {
        return RValue.num(1)
    }
    return { () -> Any in let __zdo_left_1 = n; let __zdo_right_2 = fact([rCall("arithmetic", "__binary_-", [n, RValue.num(1)])]); return rCall("arithmetic", "__binary_*", [__zdo_left_1, __zdo_right_2]) }()
}
rCall("runtime", "print", [fact([RValue.num(5)])])
rCall("runtime", "print", [fact([RValue.num(10)])])
