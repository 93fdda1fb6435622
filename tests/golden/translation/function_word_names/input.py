def apply(fn, v):
    return fn(v)

def sq(x):
    return x * x

def scale(func, proc):
    fun = func * proc
    return fun + 1

print(apply(sq, 3))
print(scale(2, 5))
