<<prelude>>

var zdos78 = rNum(float64(10))
var zdos79 = rNum(float64(4))
var zdos7a = rCall("arithmetic", "__binary_/", @[rCall("arithmetic", "__binary_+", @[zdos78, zdos79]), zdos79])
rCall("runtime", "print", @[zdos7a])
var zdos77 = rCall("arithmetic", "__binary_-", @[rCall("arithmetic", "__binary_*", @[zdos78, zdos79]), rNum(float64(3))])
rCall("runtime", "print", @[zdos77])
