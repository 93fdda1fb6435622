a = 4
b = 9
print(max(a, b))
print(min(a, b))
print(max(3, 1, 7))
print(min(8, 2, 5))
print(sum([1, 2, 3]))
xs = [6, 11, 2]
print(max(xs))
print(min(xs))
print(max(max(xs), 20))
