def scaled(k):
    factor = k
    times = lambda v: v * factor
    first = times(3)
    factor = k + 1
    return first + times(3)

x = 1
f = lambda: x * 10
print(f())
x = 2
print(f())
print(scaled(2))
total = 0
add = lambda v: v + total
for i in range(3):
    total = total + i
    print(add(1))
count = 1
count += 2
show = lambda: count * 2
print(show())
count += 1
print(show())
