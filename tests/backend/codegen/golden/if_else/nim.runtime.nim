<<prelude>>

var zdos78 = rNum(float64(3))
if rTruth(rCall("relational", "__binary_>", @[zdos78, rNum(float64(5))])):
    rCall("runtime", "print", @[rStr("big")])
else:
    if rTruth(rCall("relational", "__binary_>", @[zdos78, rNum(float64(2))])):
        rCall("runtime", "print", @[rStr("medium")])
    else:
        rCall("runtime", "print", @[rStr("small")])
