<<prelude>>

proc zdos706f6e67(zdoargs: seq[RValue] = @[]): RValue {.discardable.}
proc zdos70696e67(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =
    var zdos6e = (if zdoargs.len > 0: zdoargs[0] else: rNull())
    if rTruth(rCall("relational", "__binary_<=", @[zdos6e, rNum(float64(0))])):
        return rNum(float64(0))
    return (proc (zdotleft1: RValue): RValue = (proc (zdotright2: RValue): RValue = rCall("arithmetic", "__binary_+", @[zdotleft1, zdotright2]))(zdos706f6e67(@[rCall("arithmetic", "__binary_-", @[zdos6e, rNum(float64(1))])])))(rNum(float64(1)))
proc zdos706f6e67(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =
    var zdos6e = (if zdoargs.len > 0: zdoargs[0] else: rNull())
    if rTruth(rCall("relational", "__binary_<=", @[zdos6e, rNum(float64(0))])):
        return rNum(float64(0))
    return (proc (zdotleft3: RValue): RValue = (proc (zdotright4: RValue): RValue = rCall("arithmetic", "__binary_+", @[zdotleft3, zdotright4]))(zdos70696e67(@[rCall("arithmetic", "__binary_-", @[zdos6e, rNum(float64(1))])])))(rNum(float64(2)))
rCall("runtime", "print", @[zdos70696e67(@[rNum(float64(5))])])
rCall("runtime", "print", @[zdos706f6e67(@[rNum(float64(4))])])
