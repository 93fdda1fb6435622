
var x = 10.0
var y = 4.0
var z = ((x + y) / y)
print(z)
var w = ((x * y) - 3.0)
print(w)
