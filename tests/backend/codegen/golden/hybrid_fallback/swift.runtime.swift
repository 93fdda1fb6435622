<<prelude>>

var x: Any = RValue.num(4)
var y: Any = rCall("arithmetic", "__binary_*", [x, RValue.num(2)])
rCall("runtime", "print", [y])
var m: Any = rCall("reduction", "max", [rCall("runtime", "c", [x, RValue.num(7)])])
rCall("runtime", "print", [m])
var v: Any = rCall("runtime", "c", [RValue.num(1), RValue.num(2), RValue.num(3)])
rCall("runtime", "print", [rCall("reduction", "sum", [v])])
rCall("runtime", "print", [rCall("arithmetic", "__binary_+", [x, y])])
