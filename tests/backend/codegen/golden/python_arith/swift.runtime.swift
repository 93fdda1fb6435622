<<prelude>>

var x: Any = RValue.num(2)
var y: Any = rCall("arithmetic", "__binary_*", [x, RValue.num(3)])
rCall("runtime", "print", [y])
