<<prelude>>

var zdos69 = rNum(float64(0))
while rTruth(rCall("relational", "__binary_<", @[zdos69, rNum(float64(3))])):
    zdos69 = rCall("arithmetic", "__binary_+", @[zdos69, rNum(float64(1))])
rCall("runtime", "print", @[zdos69])
