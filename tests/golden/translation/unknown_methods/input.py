s = "a b c"
w = s.split(" ")[1]
print(w)
