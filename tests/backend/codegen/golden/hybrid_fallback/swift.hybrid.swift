<<prelude>>

var x = RValue.num(4)
var y = rCall("arithmetic", "__binary_*", [x, RValue.num(2)])
rCall("runtime", "print", [y])
var m = rCall("reduction", "max", [rCall("runtime", "c", [x, RValue.num(7)])])
rCall("runtime", "print", [m])
var v = [1.0, 2.0, 3.0]
print(v.reduce(0, +))
rCall("runtime", "print", [rCall("arithmetic", "__binary_+", [x, y])])
