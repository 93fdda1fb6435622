<<prelude>>

x = 4
r_call("runtime", "cat", Any["x="])
r_call("runtime", "cat", Any[x])
r_call("runtime", "cat", Any["\n"])
r_call("runtime", "cat", Any["sum", r_call("arithmetic", "__binary_+", Any[x, 2.5]), "\n"])
