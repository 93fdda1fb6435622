def scaled(k):
    times = lambda v: v * k
    k = k + 1
    return times(3)

def shifted(k, n):
    first = k
    shift = lambda v: v + k
    while k < n:
        k = k + 1
    return shift(first)

print(scaled(2))
print(shifted(1, 4))
