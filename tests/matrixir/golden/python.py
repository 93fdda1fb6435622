# Grüße: offsets count code points, not bytes
def add(a, b):
    return a + b

x = 10
y = x * 2 + 1
if x > 5:
    print("big")
elif x > 2:
    print("medium")
else:
    print("small")
i = 0
while i < 3:
    i += 1
for k in range(3):
    print(k)
items = [1, 2, 3]
for item in items:
    print(item)
for item in items:
    if item == 2:
        break
else:
    print("no two")
print(items[0])
print(add(x, y))
p, q = 5, 2
p, q = q, p % q
items[0], items[1] = items[1], items[0]
print(p, q)
print(p, end="")
print(p / q, p // q)
name = "ab"
print(name + "!")
print(f"p={p} q={q}")
big = p if p > q else q
print("big" if big > 3 else "small")
