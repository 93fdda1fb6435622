x <- 4
y <- x * 2
print(y)
m <- max(c(x, 7))
print(m)
v <- c(1, 2, 3)
print(sum(v))
print(x + y)
