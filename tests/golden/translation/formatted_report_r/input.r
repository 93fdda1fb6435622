total <- 0
count <- 0
cat(sprintf("%-8s|%6s|%10s\n", "item", "qty", "price"))
for (i in 1:4) {
  price <- i * 2.75 + 0.125
  total <- total + price * i
  count <- count + i
  cat(sprintf("%-8d|%6d|%10.2f\n", i, i * 3, price))
}
line <- sprintf("total %.2f over %d items", total, count)
cat(line)
cat("\n")
cat(sprintf("%e %g %G %5.1f%%\n", total, total / 7, 0.00001234, 99.25))
cat(sprintf("ties %.2f %.1f %+.3e [%05d] [%+d] [%-5s]\n", 1157.625, 0.25, -0.0001234, 42, 42, "ab"))
