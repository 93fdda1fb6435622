<<prelude>>

var zdos6e = rNum(float64(7))
var zdos73 = rCall("character", "paste0", @[rStr("n="), zdos6e, rStr(" half="), rCall("arithmetic", "__binary_/", @[zdos6e, rNum(float64(2.0))])])
rCall("runtime", "print", @[zdos73])
rCall("runtime", "print", @[rCall("character", "paste0", @[zdos73, rStr("!"), zdos73])])
