def apply(f, v):
    return f(v)

def combine(op, a, b):
    return op(a, b)

def square(x):
    return x * x

print(apply(lambda v: v * 2, 3))
print(combine(lambda a, b: a - b, 10, 4))
print(apply(lambda v: square(v) + 1, 5))
print(apply(lambda v: v / 4, 3))
