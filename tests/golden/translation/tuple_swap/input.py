a, b = 48, 18
while b != 0:
    a, b = b, a % b
print(a)
x, y = 1, 2
x, y = y, x
print(x)
print(y)
