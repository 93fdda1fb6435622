same <- function(v) v
half <- function(n) n / 2
print(same(27))
print(half(5))
print(same(0.00001))
print(same(-3))
