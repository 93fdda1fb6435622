<<prelude>>

x = 4
y = (x * 2)
println(y)
m = r_call("reduction", "max", Any[3, 7])
println(m)
v = [1, 2, 3]
println(sum(v))
println((x + y))
