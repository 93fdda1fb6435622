<<prelude>>

var x: Any = RValue.num(4)
rCall("runtime", "cat", ["x="])
rCall("runtime", "cat", [x])
rCall("runtime", "cat", ["\n"])
rCall("runtime", "cat", ["sum", rCall("arithmetic", "__binary_+", [x, RValue.num(2.5)]), "\n"])
