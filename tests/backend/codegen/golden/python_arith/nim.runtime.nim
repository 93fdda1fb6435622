<<prelude>>

var zdos78 = rNum(float64(2))
var zdos79 = rCall("arithmetic", "__binary_*", @[zdos78, rNum(float64(3))])
rCall("runtime", "print", @[zdos79])
