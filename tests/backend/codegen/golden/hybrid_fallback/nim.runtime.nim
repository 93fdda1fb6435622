<<prelude>>

var zdos78 = rNum(float64(4))
var zdos79 = rCall("arithmetic", "__binary_*", @[zdos78, rNum(float64(2))])
rCall("runtime", "print", @[zdos79])
var zdos6d = rCall("reduction", "max", @[rCall("runtime", "c", @[zdos78, rNum(float64(7))])])
rCall("runtime", "print", @[zdos6d])
var zdos76 = rCall("runtime", "c", @[rNum(float64(1)), rNum(float64(2)), rNum(float64(3))])
rCall("runtime", "print", @[rCall("reduction", "sum", @[zdos76])])
rCall("runtime", "print", @[rCall("arithmetic", "__binary_+", @[zdos78, zdos79])])
