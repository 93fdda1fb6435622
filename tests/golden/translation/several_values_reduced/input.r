a <- 4
b <- 9
print(max(a, b))
print(min(a, b))
print(max(3, 1, 7))
print(min(8, 2, 5))
print(sum(1, 2, 3))
xs <- c(6, 11, 2)
print(max(xs))
print(min(xs, 5))
print(max(xs, 20))
