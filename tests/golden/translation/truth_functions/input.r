is_prime <- function(n) {
  if (n < 2) {
    return(FALSE)
  }
  i <- 2
  while (i * i <= n) {
    if (n %% i == 0) {
      return(FALSE)
    }
    i <- i + 1
  }
  return(TRUE)
}
primes <- c()
for (k in 2:29) {
  if (is_prime(k)) {
    primes <- c(primes, k)
  }
}
print(length(primes))
print(primes[4])
