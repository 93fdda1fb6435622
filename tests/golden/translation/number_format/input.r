x <- 3.14159
cat(format(x, nsmall = 2), "\n")
y <- 2
print(format(y, nsmall = 2))
z <- 1 / 3
cat(format(z, nsmall = 9), "\n")
cat(format(1234567.25, nsmall = 1), "\n")
cat(format(x), "\n")
cat(format(123456789, nsmall = 2), "\n")
a <- 0.1
b <- 0.2
cat(format(a + b, nsmall = 20), "\n")
cat(format(-2.5, nsmall = 2), format(1e-10, nsmall = 2), "\n")
