twice = lambda x: x * 2
add = lambda a, b: a + b
print(twice(21))
print(add(2, 3))
