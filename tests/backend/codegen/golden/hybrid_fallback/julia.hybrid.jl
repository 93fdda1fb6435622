<<prelude>>

x = 4
y = r_call("arithmetic", "__binary_*", Any[x, 2])
r_call("runtime", "print", Any[y])
m = r_call("reduction", "max", Any[r_call("runtime", "c", Any[x, 7])])
r_call("runtime", "print", Any[m])
v = [1, 2, 3]
println(sum(v))
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_+", Any[x, y])])
