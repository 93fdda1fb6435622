
n = 7
s = paste0("n=", n, " half=", (n / 2.0))
print(s)
print(paste0(s, "!", s))
print(paste0("big=", ((n * 1000000) + 0), " d=", (n - 4.0), " e=", (n * 1.0E7)))
