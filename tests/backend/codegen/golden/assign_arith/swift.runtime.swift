<<prelude>>

var x = RValue.num(10)
var y = RValue.num(4)
var z = rCall("arithmetic", "__binary_/", [rCall("arithmetic", "__binary_+", [x, y]), y])
rCall("runtime", "print", [z])
var w = rCall("arithmetic", "__binary_-", [rCall("arithmetic", "__binary_*", [x, y]), RValue.num(3)])
rCall("runtime", "print", [w])
