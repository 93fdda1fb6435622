<<prelude>>

x = 2
y = r_call("arithmetic", "__binary_*", Any[x, 3])
r_call("runtime", "print", Any[y])
