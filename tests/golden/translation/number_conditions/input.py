z = 3
if z:
    print("yes")
n = 3
while n:
    print(n)
    n = n - 1
if not n:
    print("zero")
if z and n == 0:
    print("both")
if n or z > 5:
    print("either")
else:
    print("neither")
i = 0
count = 0
while i < 10:
    i = i + 1
    if i % 3:
        count = count + 1
print(count)
def half(v):
    return v / 2
if half(4) - 2:
    print("odd")
else:
    print("even")
