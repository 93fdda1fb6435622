<<prelude>>

var zdos78 = 4.0
var zdos79 = (zdos78 * 2.0)
echo zdos79
var zdos6d = rCall("reduction", "max", @[rNum(float64(3)), rNum(float64(7))])
echo zdos6d
var zdos76 = @[1.0, 2.0, 3.0]
echo sum(zdos76)
echo (zdos78 + zdos79)
