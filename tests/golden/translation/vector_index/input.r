v <- c(10, 20, 30, 40)
print(v[2])
print(length(v))
print(v[1] + v[4])
