v = [10, 20, 30, 40]
print(v[1])
print(len(v))
print(v[0] + v[3])
