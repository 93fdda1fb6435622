<<prelude>>

x = 4
r_call("runtime", "cat", ["x="])
r_call("runtime", "cat", [x])
r_call("runtime", "cat", ["\n"])
r_call("runtime", "cat", ["sum", r_call("arithmetic", "__binary_+", [x, 2.5]), "\n"])
