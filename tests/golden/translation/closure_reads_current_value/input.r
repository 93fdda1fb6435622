scaled <- function(k) {
  factor <- k
  times <- function(v) v * factor
  first <- times(3)
  factor <- k + 1
  return(first + times(3))
}
x <- 1
f <- function() x * 10
print(f())
x <- 2
print(f())
print(scaled(2))
total <- 0
add <- function(v) v + total
for (i in 0:2) {
  total <- total + i
  print(add(1))
}
count <- 1
count <- count + 2
show <- function() count * 2
print(show())
count <- count + 1
print(show())
