<<prelude>>

var i: Any = RValue.num(0)
while (rTruth(rCall("relational", "__binary_<", [i, RValue.num(3)]))) {
    i = rCall("arithmetic", "__binary_+", [i, RValue.num(1)])
}
rCall("runtime", "print", [i])
