<<prelude>>

var v: Any = rCall("runtime", "c", [RValue.num(1), RValue.num(2), RValue.num(3)])
var s: Any = RValue.num(0)
for x in rIter(v) {
    s = rCall("arithmetic", "__binary_+", [s, x])
}
rCall("runtime", "print", [s])
