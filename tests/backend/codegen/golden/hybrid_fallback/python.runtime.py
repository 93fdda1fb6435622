<<prelude>>

x = 4
y = r_call("arithmetic", "__binary_*", [x, 2])
r_call("runtime", "print", [y])
m = r_call("reduction", "max", [r_call("runtime", "c", [x, 7])])
r_call("runtime", "print", [m])
v = r_call("runtime", "c", [1, 2, 3])
r_call("runtime", "print", [r_call("reduction", "sum", [v])])
r_call("runtime", "print", [r_call("arithmetic", "__binary_+", [x, y])])
