
var zdos78 = 3.0
if (zdos78 > 5.0):
    echo "big"
else:
    if (zdos78 > 2.0):
        echo "medium"
    else:
        echo "small"
