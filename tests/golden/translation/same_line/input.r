n <- 7
s <- 0
if (n > 5) print("big") else print("small")
for (i in 1:4) s <- s + i
print(s)
while (s > 3) s <- s - 3
print(s)
if (n > 10) print("huge") else if (n > 6) print("large") else print("fair")
print("done")
twice <- function(v) v * 2
print(twice(s))
