
x = 2
y = ((x * 3) + 0)
print(y)
d = 3.0
print(d)
print((x / 2))
print((x / 3))
print((d * 1e16))
print((1e-7 / 2))
print(((-d) * 0.0))
big = (1e308 * 10)
print(big)
print((big - big))
print((d / 8))
print(((y * 1000000) + 0))
