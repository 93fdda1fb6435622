x = 3.14159
print(round(x, ndigits=2))
print(round(2.345, ndigits=1))
v = [4, 1, 6]
print(sum(v))
print(sum(v) / len(v))
print(max(2, 7))
print(5, 8, sep=" ", end="")
print("")
words = ["alpha", "beta"]
for w in words:
    print(w)
print(round(ndigits=2, number=3.14159))
print(round(number=2.7))
