<<prelude>>

var x: Any = RValue.num(3)
if (rTruth(rCall("relational", "__binary_>", [x, RValue.num(5)]))) {
    rCall("runtime", "print", ["big"])
}
else {
    if (rTruth(rCall("relational", "__binary_>", [x, RValue.num(2)]))) {
        rCall("runtime", "print", ["medium"])
    }
    else {
        rCall("runtime", "print", ["small"])
    }
}
