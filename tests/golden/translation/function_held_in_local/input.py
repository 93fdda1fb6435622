def square(x):
    return x * x

def apply_twice(v):
    op = square
    return op(op(v))

print(apply_twice(3))
