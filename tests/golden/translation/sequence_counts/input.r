n <- 4
first <- seq_len(n)
print(length(first))
print(sum(first))
top <- n + 2
evens <- seq(2, top * 2, by = 2)
print(length(evens))
print(evens[6])
print(sum(evens))
spread <- seq(1, top, length.out = n)
print(spread[2])
print(sum(spread))
k <- 3
repeated <- rep(first, times = k)
print(length(repeated))
print(repeated[5])
stretched <- rep(c(5, 6), each = k)
print(sum(stretched))
print(stretched[4])
back <- seq(n, 1)
print(back[1])
print(sum(seq_along(evens)))
total <- 0
for (v in seq(1, 2, by = 0.25)) {
  total <- total + v
}
print(total)
