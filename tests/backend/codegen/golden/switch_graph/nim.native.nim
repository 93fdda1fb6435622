
var zdos73 = 3.0
var zdotswitch1 = zdos73
if (zdotswitch1 == 1.0):
    echo 1.0
elif (zdotswitch1 == 2.0) or (zdotswitch1 == 3.0):
    echo 2.0
else:
    echo 0.0
