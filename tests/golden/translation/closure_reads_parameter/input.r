scaled <- function(k) {
  times <- function(v) {
    return(v * k)
  }
  k <- k + 1
  return(times(3))
}

shifted <- function(k, n) {
  first <- k
  shift <- function(v) {
    return(v + k)
  }
  while (k < n) {
    k <- k + 1
  }
  return(shift(first))
}

print(scaled(2))
print(shifted(1, 4))
