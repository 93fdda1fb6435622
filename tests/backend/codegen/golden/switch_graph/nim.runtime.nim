<<prelude>>

var zdos73 = rNum(float64(3))
var zdotswitch1 = zdos73
if (rTruth(rCall("relational", "__binary_==", @[zdotswitch1, rNum(float64(1))]))):
    discard rCall("runtime", "print", @[rNum(float64(1))])
elif (rTruth(rCall("relational", "__binary_==", @[zdotswitch1, rNum(float64(2))]))) or (rTruth(rCall("relational", "__binary_==", @[zdotswitch1, rNum(float64(3))]))):
    discard rCall("runtime", "print", @[rNum(float64(2))])
else:
    discard rCall("runtime", "print", @[rNum(float64(0))])
