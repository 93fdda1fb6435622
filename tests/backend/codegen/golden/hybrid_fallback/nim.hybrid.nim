<<prelude>>
import math

var zdos78 = rNum(float64(4))
var zdos79 = rCall("arithmetic", "__binary_*", @[zdos78, rNum(float64(2))])
rCall("runtime", "print", @[zdos79])
var zdos6d = rCall("reduction", "max", @[rCall("runtime", "c", @[zdos78, rNum(float64(7))])])
rCall("runtime", "print", @[zdos6d])
var zdos76 = @[1.0, 2.0, 3.0]
echo sum(zdos76)
rCall("runtime", "print", @[rCall("arithmetic", "__binary_+", @[zdos78, zdos79])])
