
n = 7
s = paste0("n=", n, " half=", (n / 2.0))
print(s)
print(paste0(s, "!", s))
