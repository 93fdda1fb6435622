<<prelude>>

var x = RValue.num(2)
var y = rCall("arithmetic", "__binary_*", [x, RValue.num(3)])
rCall("runtime", "print", [y])
