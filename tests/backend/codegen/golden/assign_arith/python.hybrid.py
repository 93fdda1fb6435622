
x = 10
y = 4
z = ((x + y) / y)
print(z)
w = ((x * y) - 3)
print(w)
