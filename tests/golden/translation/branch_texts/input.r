x <- 3
if (x > 1) s <- "big" else s <- "small"
print(s)
if (x > 5) {
  label <- "high"
  ok <- TRUE
} else {
  label <- paste("low", s)
  ok <- FALSE
}
print(label)
if (ok) print("fine") else print("not fine")
i <- 0
while (i < 3) {
  i <- i + 1
  if (i %% 2 == 0) word <- "even" else word <- "odd"
}
print(word)
