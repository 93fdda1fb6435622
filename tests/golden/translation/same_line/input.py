n = 7
s = 0
if n > 5: print("big")
else: print("small")
for i in range(1, 5): s += i
print(s)
while s > 3: s -= 3
print(s)
if n > 10: print("huge")
elif n > 6: print("large")
else: print("fair")
print("done")
def twice(v): return v * 2
print(twice(s))
