<<prelude>>

x = 10
y = 4
z = r_call("arithmetic", "__binary_/", Any[r_call("arithmetic", "__binary_+", Any[x, y]), y])
r_call("runtime", "print", Any[z])
w = r_call("arithmetic", "__binary_-", Any[r_call("arithmetic", "__binary_*", Any[x, y]), 3])
r_call("runtime", "print", Any[w])
