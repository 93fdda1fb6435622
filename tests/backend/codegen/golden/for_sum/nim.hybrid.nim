
var zdos76 = @[1.0, 2.0, 3.0]
var zdos73 = 0.0
for zdos78 in zdos76:
    zdos73 = (zdos73 + zdos78)
echo zdos73
