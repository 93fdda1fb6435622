total = 0
for k in range(10, 0, -3):
    total = total + k
print(total)
for n in range(2, 10):
    if n % 7 == 0:
        print(n)
        break
else:
    print(0)
m = 0
while m < 3:
    if m > 10:
        break
    m = m + 1
else:
    print(-m)
