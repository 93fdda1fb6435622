<<prelude>>

x = 2
y = r_call("arithmetic", "__binary_+", Any[r_call("arithmetic", "__binary_*", Any[x, 3]), 0])
r_call("runtime", "print", Any[y])
d = 3.0
r_call("runtime", "print", Any[d])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_/", Any[x, 2])])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_/", Any[x, 3])])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_*", Any[d, 1e16])])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_/", Any[1e-7, 2])])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_*", Any[r_call("arithmetic", "__binary_*", Any[-1, d]), 0.0])])
big = r_call("arithmetic", "__binary_*", Any[1e308, 10])
r_call("runtime", "print", Any[big])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_-", Any[big, big])])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_/", Any[d, 8])])
r_call("runtime", "print", Any[r_call("arithmetic", "__binary_+", Any[r_call("arithmetic", "__binary_*", Any[y, 1000000]), 0])])
