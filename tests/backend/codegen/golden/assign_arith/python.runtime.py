<<prelude>>

x = 10
y = 4
z = r_call("arithmetic", "__binary_/", [r_call("arithmetic", "__binary_+", [x, y]), y])
r_call("runtime", "print", [z])
w = r_call("arithmetic", "__binary_-", [r_call("arithmetic", "__binary_*", [x, y]), 3])
r_call("runtime", "print", [w])
