<<prelude>>

var zdos76 = rCall("runtime", "c", @[rNum(float64(1)), rNum(float64(2)), rNum(float64(3))])
var zdos73 = rNum(float64(0))
for zdos78 in rIter(zdos76):
    zdos73 = rCall("arithmetic", "__binary_+", @[zdos73, zdos78])
rCall("runtime", "print", @[zdos73])
