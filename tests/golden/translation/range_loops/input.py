xs = [4, 5, 6]
total = 0
for i in range(len(xs)):
    total = total + i * xs[i]
print(total)
for i in range(0, 5, 2):
    print(i // 2)
