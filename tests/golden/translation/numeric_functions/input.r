x <- 7.9
y <- -7.9
print(trunc(x))
print(trunc(y))
print(round(2.5))
print(round(-3.5))
print(round(0.125, 2))
print(floor(y))
print(ceiling(y))
print(abs(y))
print(sqrt(16))
word <- "héllo"
print(nchar(word))
print(nchar("abc"))
