<<prelude>>

proc zdos616464(zdoargs: seq[RValue] = @[]): RValue {.discardable.} =
    var zdos61 = (if zdoargs.len > 0: zdoargs[0] else: rNull())
    var zdos62 = (if zdoargs.len > 1: zdoargs[1] else: rNull())
    return rCall("arithmetic", "__binary_+", @[zdos61, zdos62])
rCall("runtime", "print", @[(proc (zdotarg1: RValue): RValue = (proc (zdotarg2: RValue): RValue = rCall("arithmetic", "__binary_+", @[zdotarg1, zdotarg2]))(rNum(float64(2))))(rNum(float64(1)))])
rCall("runtime", "print", @[(proc (zdotarg3: RValue): RValue = (proc (zdotarg4: RValue): RValue = rCall("arithmetic", "__binary_+", @[zdotarg3, zdotarg4]))(rNum(float64(4))))(rNum(float64(3)))])
