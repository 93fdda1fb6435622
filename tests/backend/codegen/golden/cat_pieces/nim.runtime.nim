<<prelude>>

var zdos78 = rNum(float64(4))
rCall("runtime", "cat", @[rStr("x=")])
rCall("runtime", "cat", @[zdos78])
rCall("runtime", "cat", @[rStr("\n")])
rCall("runtime", "cat", @[rStr("sum"), rCall("arithmetic", "__binary_+", @[zdos78, rNum(float64(2.5))]), rStr("\n")])
