import math

x = 7.9
y = -7.9
print(math.trunc(x))
print(math.trunc(y))
print(round(2.5))
print(round(-3.5))
print(round(0.125, 2))
print(math.floor(y))
print(math.ceil(y))
print(abs(y))
print(math.sqrt(16))
word = "héllo"
print(len(word))
print(len("abc"))
