print(0.00001 * 3)
print(0.1 * 3)
print(1.1 + 2.2)
print((0.1 + 0.2) * 10)
print(-0.7 - 0.1)
x = 0.1 * 3
print(x)
print(3 * 4)
