<<prelude>>

let total: ([Any]) -> Any = { __args in
    let n: Any = __args.count > 0 ? __args[0] : RValue.null
    var s: Any = RValue.num(0)
    var i: Any = RValue.num(0)
    while (rTruth(rCall("relational", "__binary_<", [i, n]))) {
        i = rCall("arithmetic", "__binary_+", [i, RValue.num(1)])
        s = rCall("arithmetic", "__binary_+", [s, i])
    }
    return s
}
rCall("runtime", "print", [total([RValue.num(4)])])
