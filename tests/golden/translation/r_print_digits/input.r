one <- 1
three <- 3
third <- one / three
print(third)
print(third * 3)
cat(third, "\n")
cat(pi, 22 / (three + 4), "\n")
cat(100000, 123456, 1234567.8, 0.0001, "\n")
cat(one / 10 + one / 5, 1e15, 123456789, -2.5, "\n")
cat(2^40, 2^40 * 1000, 1e-300, 1.5e300, "\n")
cat(99999.996, 999999.95, 9999999.6, 0.99999996, "\n")
cat(0.000123456789, 1234567.1, 0.12345678, 123456789012, "\n")
cat(1.0000005, 2.0000005, 123456.75, 1234.5675, "\n")
for (i in 1:3) {
  cat(i * 100000, i / 7, -i / 3000000, "\n")
}
print(Inf)
print(-Inf)
print(NaN)
cat(Inf, -Inf, NaN, "\n")
