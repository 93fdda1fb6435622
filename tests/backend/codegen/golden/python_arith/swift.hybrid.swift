
var x = 2.0
var y = ((x * 3.0) + 0.0)
print(y)
var d = 3.0
print(d)
print((x / 2.0))
print((x / 3.0))
print((d * 1e16))
print((1e-7 / 2.0))
print(((-d) * 0.0))
var big = (1e308 * 10.0)
print(big)
print((big - big))
print((d / 8.0))
print(((y * 1000000.0) + 0.0))
