x = 7
if x > 10:
    print("big")
elif x > 5:
    print("medium")
else:
    print("small")
y = 2
if y > 10:
    print("big")
elif y > 5:
    print("medium")
else:
    print("small")
