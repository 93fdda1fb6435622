s = 0
for k in range(1, 5):
    s = s + k * k
    print(k)
print(s)
