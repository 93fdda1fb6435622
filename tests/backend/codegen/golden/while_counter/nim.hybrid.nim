
var zdos69 = 0.0
while (zdos69 < 3.0):
    zdos69 = (zdos69 + 1.0)
echo zdos69
