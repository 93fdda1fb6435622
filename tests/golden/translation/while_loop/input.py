i = 1
total = 0
while i <= 5:
    total = total + i
    i = i + 1
print(total)
