steps = 0
total = 0
while steps < 3:
    steps += 1
    total = total + steps * 4194025
    print(steps)
print(total)
print(total * 2)
half = 7 / 2
whole = 6 / 3
print(half)
print(whole)
print(3.0)
print(0.1)
print(1e16)
tiny = 0.00001
print(tiny * 3)
