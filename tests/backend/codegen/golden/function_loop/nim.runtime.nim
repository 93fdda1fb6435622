<<prelude>>

proc zdos746f74616c(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =
    var zdos6e = (if zdoargs.len > 0: zdoargs[0] else: rNull())
    var zdos73 = rNum(float64(0))
    var zdos69 = rNum(float64(0))
    while rTruth(rCall("relational", "__binary_<", @[zdos69, zdos6e])):
        zdos69 = rCall("arithmetic", "__binary_+", @[zdos69, rNum(float64(1))])
        zdos73 = rCall("arithmetic", "__binary_+", @[zdos73, zdos69])
    return zdos73
rCall("runtime", "print", @[zdos746f74616c(@[rNum(float64(4))])])
