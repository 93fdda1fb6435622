
var zdos78 = 10.0
var zdos79 = 4.0
var zdos7a = ((zdos78 + zdos79) / zdos79)
echo zdos7a
var zdos77 = ((zdos78 * zdos79) - 3.0)
echo zdos77
