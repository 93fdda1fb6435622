<<prelude>>

proc zdos616464(zdos61: float64, zdos62: float64): float64 =
    return (zdos61 + zdos62)
rCall("runtime", "print", @[(proc (zdotarg1: RValue): RValue = (proc (zdotarg2: RValue): RValue = rCall("arithmetic", "__binary_+", @[zdotarg1, zdotarg2]))(rNum(float64(2))))(rNum(float64(1)))])
rCall("runtime", "print", @[(proc (zdotarg3: RValue): RValue = (proc (zdotarg4: RValue): RValue = rCall("arithmetic", "__binary_+", @[zdotarg3, zdotarg4]))(rNum(float64(4))))(rNum(float64(3)))])
