<<prelude>>

x = 4
y = (x * 2)
print(y)
m = r_call("reduction", "max", [3, 7])
print(m)
v = [1, 2, 3]
print(sum(v))
print((x + y))
