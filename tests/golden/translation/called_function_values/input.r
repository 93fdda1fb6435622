print((function(x) x + 1)(2))
y <- (function(a, b) a * b)(3, 4)
print(y)
print((\(x) x * x)(5) + 1)
