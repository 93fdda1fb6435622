
var zdos78 = 2.0
var zdos79 = (zdos78 * 3.0)
echo int(zdos79)
