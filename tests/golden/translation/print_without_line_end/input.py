total = 0
for i in range(1, 5):
    total = total + i * 2.5
    print("i=", end="")
    print(i, end="")
    print(" ", end="")
    print("sum:", total, end=" ")
    if i % 2 == 0:
        print("even")
    else:
        print("odd", "")
n = 7
print(n, end="")
print("/", end="")
print(n * 3, end="")
print()
print("done", 3, "")
