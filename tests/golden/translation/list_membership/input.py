xs = [3, 5, 8]
if 5 in xs:
    print("five")
if 4 not in xs:
    print("no four")
if not 8 in xs:
    print("wrong")
count = 0
for v in range(1, 7):
    if v in xs or v == 1:
        count = count + 1
print(count)
found = 7 in [7, 9]
if found:
    print("found")
if 2 + 1 in xs and 9 not in [1, 2]:
    print("both")
