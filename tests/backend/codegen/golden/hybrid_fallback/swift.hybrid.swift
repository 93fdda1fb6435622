<<prelude>>

var x = 4.0
var y = (x * 2.0)
print(y)
var m = rCall("reduction", "max", [RValue.num(3), RValue.num(7)])
print(m)
var v = [1.0, 2.0, 3.0]
print(v.reduce(0, +))
print((x + y))
