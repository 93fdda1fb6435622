f = float(-(-2)) / 0.8
n = -7
for k in range(1, 3):
    n = n - 1
print(n % 2)
print(-n % 4)
print(f)
