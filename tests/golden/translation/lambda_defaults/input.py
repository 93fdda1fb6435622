f = lambda x, y=2: x + y
print(f(1))
print(f(1, 5))
g = lambda a, b=3, c=4: a * b + c
print(g(2))
print(g(2, 1))
