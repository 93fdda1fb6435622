force <- 10
add <- function(x) {
  x + force
}
sub <- function(a, b) {
  a - b
}
print(add(1))
print(sub(force, 4))
print(force)
