
var x = 3.0
if ((x > 5.0)) {
    print("big")
}
else {
    if ((x > 2.0)) {
        print("medium")
    }
    else {
        print("small")
    }
}
