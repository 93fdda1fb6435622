x <- 42
print(x)
print(3.5)
print("hello")
y <- x + 8
print(y)
