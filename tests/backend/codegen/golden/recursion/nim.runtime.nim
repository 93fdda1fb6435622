<<prelude>>

proc zdos66616374(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =
    var zdos6e = (if zdoargs.len > 0: zdoargs[0] else: rNull())
    if rTruth(rCall("relational", "__binary_<=", @[zdos6e, rNum(float64(1))])):
        return rNum(float64(1))
    return (proc (zdotleft1: RValue): RValue = (proc (zdotright2: RValue): RValue = rCall("arithmetic", "__binary_*", @[zdotleft1, zdotright2]))(zdos66616374(@[rCall("arithmetic", "__binary_-", @[zdos6e, rNum(float64(1))])])))(zdos6e)
rCall("runtime", "print", @[zdos66616374(@[rNum(float64(5))])])
rCall("runtime", "print", @[zdos66616374(@[rNum(float64(10))])])
