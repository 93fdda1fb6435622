<<prelude>>

var x: Any = RValue.num(10)
var y: Any = RValue.num(4)
var z: Any = rCall("arithmetic", "__binary_/", [rCall("arithmetic", "__binary_+", [x, y]), y])
rCall("runtime", "print", [z])
var w: Any = rCall("arithmetic", "__binary_-", [rCall("arithmetic", "__binary_*", [x, y]), RValue.num(3)])
rCall("runtime", "print", [w])
