
x = 2
y = (x * 3)
print(int(y))
