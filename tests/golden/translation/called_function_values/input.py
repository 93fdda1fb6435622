print((lambda x: x + 1)(2))
y = (lambda a, b: a * b)(3, 4)
print(y)
print((lambda x: x * x)(5) + 1)
