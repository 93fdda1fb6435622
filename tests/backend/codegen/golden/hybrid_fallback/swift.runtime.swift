<<prelude>>

var x = RValue.num(4)
var y = rCall("arithmetic", "__binary_*", [x, RValue.num(2)])
rCall("runtime", "print", [y])
var m = rCall("reduction", "max", [rCall("runtime", "c", [x, RValue.num(7)])])
rCall("runtime", "print", [m])
var v = rCall("runtime", "c", [RValue.num(1), RValue.num(2), RValue.num(3)])
rCall("runtime", "print", [rCall("reduction", "sum", [v])])
rCall("runtime", "print", [rCall("arithmetic", "__binary_+", [x, y])])
