step <- function(a, b, c) {
  if (a <= 0) {
    return(c %% 4)
  }
  return(step(a - 1, b %/% 3, c - b) + 1)
}
x <- step(2, -7, -5)
y <- step(2, -7, -5)
if (x != y) {
  print("different")
} else {
  print("same")
}
print(x)
print(-7 %/% 2)
s <- paste0("a", x %/% 2)
if (s == "a1") {
  print("joined")
} else {
  print(s)
}
