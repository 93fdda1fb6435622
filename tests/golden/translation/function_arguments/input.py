def apply(f, v):
    return f(v)

def combine(op, a, b):
    return op(a, b)

def twice(f, v):
    return apply(f, apply(f, v))

def total(f, n):
    s = 0
    i = 1
    while i <= n:
        s = s + f(i)
        i = i + 1
    return s

def square(x):
    return x * x

def half(x):
    return x / 2

def plus(a, b):
    return a + b

def times(a, b):
    return a * b

print(apply(square, 3))
print(apply(half, 7))
print(combine(plus, 2, 5))
print(combine(times, 4, 6))
print(twice(square, 3))
print(total(square, 4))
print(total(half, 3))
