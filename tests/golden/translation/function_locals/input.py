a = 5
b = 6

def f(v):
    a1 = 1
    b1 = 2
    total = v + a1 * b1
    return total

def g(x, y):
    s = x * y
    t = s + x
    print(t)
    return t

def same(a):
    b = a * 10
    return b

def twice(f):
    f = f * 2
    return f

print(f(2))
print(g(2, 5))
print(same(3))
print(twice(4))
print(a)
print(b)
