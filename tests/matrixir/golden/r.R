add <- function(a, b) {
  return(a + b)
}
x <- 10
y <- x * 2 + 1
if (x > 5) {
  print("big")
} else if (x > 2) {
  print("medium")
} else {
  print("small")
}
i <- 0
while (i < 3) {
  i <- i + 1
}
for (k in 1:3) {
  print(k)
}
items <- c(1, 2, 3)
for (item in items) {
  print(item)
}
print(items[1])
print(add(x, y))
p <- 5; q <- 2
big <- if (p > q) p else q
r <- (p - 9) %/% q
cat(p, q, "\n")
print(paste0("p=", p))
