<<prelude>>

var x: Any = RValue.num(4)
var y: Any = rCall("arithmetic", "__binary_*", [x, RValue.num(2)])
rCall("runtime", "print", [y])
var m: Any = rCall("reduction", "max", [rCall("runtime", "c", [x, RValue.num(7)])])
rCall("runtime", "print", [m])
var v = [1.0, 2.0, 3.0]
print(v.reduce(0, +))
rCall("runtime", "print", [rCall("arithmetic", "__binary_+", [x, y])])
